#pragma once
// Puts a Text_Formatter in charge of what a text field accepts: each edit is offered to the
// formatter's isPartialStringValid, and an edit it refuses is undone (the field keeps its text).

#include <QLineEdit>
#include <QValidator>
#include <memory>

#include "app_services/Text_Formatter.h"

namespace app {

class Formatter_Validator : public QValidator {
 public:
  Formatter_Validator(std::shared_ptr<const Text_Formatter> formatter, QObject* parent = nullptr)
      : QValidator(parent), formatter_(std::move(formatter)) {}
  State validate(QString& input, int& pos) const override;
  const std::shared_ptr<const Text_Formatter>& formatter() const { return formatter_; }

 private:
  std::shared_ptr<const Text_Formatter> formatter_;
};

// `setFormatter:` on a text field: the field's edits go through `formatter` from now on (a null
// formatter removes the limit).
void Set_Formatter(QLineEdit* field, std::shared_ptr<const Text_Formatter> formatter);

}  // namespace app
