#pragma once
// NQLPrompt: a modal single-entry prompt for a "$Prompt" template token. The token's parameter
// text is split at every ","; with more than four parts the first names the window title and the
// second the prompt text, each used only when longer than 4 characters and without its first and
// last character (the quotes around it). OK answers the entered text; Cancel or closing answers
// nothing.

#include <functional>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace application {

class NQLPrompt : public app::NQLWindowController {
 public:
  NQLPrompt() : app::NQLWindowController(nibName()) {}
  std::string Class_Name() const override { return "NQLPrompt"; }
  static std::string nibName() { return "NQLPrompt"; }

  // Builds, fills and runs a prompt; the entered text, or nullopt after Cancel or closing.
  static std::optional<std::string> doModalWithString(const std::string& field_List);
  // Applies the field list; the answer goes to `answer`.
  void setupWindowWithString(const std::string& field_List, std::optional<std::string>* answer);
  void doEntry();
  void doCancel();

  QLabel* mLogoIcon = nullptr;
  QLabel* mPrompt = nullptr;
  QLineEdit* mEntry = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;
  std::optional<std::string>* mStringPtr = nullptr;

  // Called once the prompt shows, before its modal run waits (tests answer it here).
  static void Set_Shown_Hook(std::function<void(NQLPrompt&)> hook);

 protected:
  QWidget* loadWindow() override;
};

}  // namespace application
