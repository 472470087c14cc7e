/*
 * Adapts a text formatter to Qt's validator interface: a refused edit is reported as Invalid, and
 * a replacement text from the formatter overwrites the input.
 */
#include "app_services/Formatter_Validator.h"

namespace app {

QValidator::State Formatter_Validator::validate(QString& input, int&) const {
  if (!formatter_) return Acceptable;
  std::optional<std::string> replacement;
  const QByteArray utf8 = input.toUtf8();
  if (!formatter_->isPartialStringValid(std::string(utf8.constData(), size_t(utf8.size())), &replacement, nullptr))
    return Invalid;
  if (replacement) input = QString::fromUtf8(replacement->data(), qsizetype(replacement->size()));
  return Acceptable;
}

void Set_Formatter(QLineEdit* field, std::shared_ptr<const Text_Formatter> formatter) {
  if (!field) return;
  const QValidator* old = field->validator();
  field->setValidator(formatter ? new Formatter_Validator(std::move(formatter), field) : nullptr);
  // Deleted only after its successor is installed, and only when the field is its parent.
  if (old && old->parent() == field) delete old;
}

}  // namespace app
