#pragma once
// NQLTextField: a text field that carries a key naming its value and a data-type code telling how
// the value is to be read (codes chosen by the dialog that uses it).
//
// setStringValue: the text setter every text field of the application goes through; nil (nullopt)
// shows an empty field.

#include <QLabel>
#include <QLineEdit>
#include <cstdint>
#include <optional>
#include <string>

namespace app {

class NQLTextField : public QLineEdit {
 public:
  explicit NQLTextField(QWidget* parent = nullptr) : QLineEdit(parent) {}

  void setTitle(const std::optional<std::string>& title) { mTitle = title; }
  const std::optional<std::string>& getTitle() const { return mTitle; }
  void setDataType(std::int32_t dataType) { mDataType = dataType; }
  std::int32_t dataType() const { return mDataType; }

 private:
  std::optional<std::string> mTitle;
  std::int32_t mDataType = 0;
};

void setStringValue(QLineEdit* field, const std::optional<std::string>& value);
void setStringValue(QLabel* field, const std::optional<std::string>& value);

}  // namespace app
