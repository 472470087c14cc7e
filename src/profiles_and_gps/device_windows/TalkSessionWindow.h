#pragma once
// TalkSessionWindow: the conversation window of one peer of the GPS data stream ("Conversation"):
// the conversation's text, the message field and Send. Titled and placed as its session says
// (`Setup_Window:withOffset:`), and shown again whenever the conversation changes. The program
// makes one for every session whose window is set up (Open_For). Main thread only.

#include "app_services/NQLWindowController.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pgs {

class TalkSession;

class TalkSessionWindow : public app::NQLWindowController {
 public:
  explicit TalkSessionWindow(TalkSession& session);
  ~TalkSessionWindow() override;
  std::string Class_Name() const override { return "TalkSessionWindow"; }

  // Installs the opener that makes a window for every session set up from now on, and the closer
  // that drops a session's window when the session ends.
  static void Install_Window_Opener();
  // The window of `session`, when one was opened.
  static TalkSessionWindow* Existing(const TalkSession& session);
  static TalkSessionWindow* Open_For(TalkSession& session);

  void refresh();
  void Send_Message_Button();

  QPlainTextEdit* conversation = nullptr;
  QLineEdit* curmsg = nullptr;
  QPushButton* send = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  TalkSession* session_;
};

}  // namespace pgs
