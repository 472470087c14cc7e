/*
 * Turns an optional UTF-8 string into the text of a line edit or label, ignoring a null widget.
 */
#include "app_services/NQLTextField.h"

namespace app {
namespace {
QString textOf(const std::optional<std::string>& value) {
  return value ? QString::fromUtf8(value->data(), qsizetype(value->size())) : QString();
}
}  // namespace

void setStringValue(QLineEdit* field, const std::optional<std::string>& value) {
  if (field) field->setText(textOf(value));
}

void setStringValue(QLabel* field, const std::optional<std::string>& value) {
  if (!field) return;
  // Otherwise the label could render HTML-like text as markup.
  field->setTextFormat(Qt::PlainText);
  field->setText(textOf(value));
}

}  // namespace app
