/*
 * Keeps one conversation window per talk session in a map keyed by the session's address. The
 * session reaches its window only through callbacks: an opener that makes or reuses it, a closer
 * that drops it, and a change observer that calls refresh. Refresh copies the whole conversation
 * into the view, and typed text goes back through the session.
 */
#include "profiles_and_gps/device_windows/TalkSessionWindow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>
#include <memory>

#include "profiles_and_gps/TalkSession.h"

namespace pgs {

namespace {
constexpr int k_Offset_Step = 22;  // pixels a window is moved down and right per offset step

// Kept past the end of the program: a window must not be destroyed after the application object.
std::map<const TalkSession*, std::unique_ptr<TalkSessionWindow>>& Windows() {
  static auto* windows = new std::map<const TalkSession*, std::unique_ptr<TalkSessionWindow>>();
  return *windows;
}
}  // namespace

TalkSessionWindow::TalkSessionWindow(TalkSession& session) : app::NQLWindowController("Conversation"), session_(&session) {
  session_->Set_Change_Observer([this] { refresh(); });
}

TalkSessionWindow::~TalkSessionWindow() {
  // The pointer is null when the closer has run; otherwise the observer, which captures this
  // window, has to be removed.
  if (session_) session_->Set_Change_Observer(nullptr);
}

void TalkSessionWindow::Install_Window_Opener() {
  TalkSession::Set_Window_Opener([](TalkSession& session) { Open_For(session); });
  TalkSession::Set_Window_Closer([](TalkSession& session) {
    auto it = Windows().find(&session);
    if (it == Windows().end()) return;
    // The window leaves the map before it is closed, so nothing can find it there while close()
    // runs, and erasing the entry does not delete it.
    TalkSessionWindow* window = it->second.release();
    Windows().erase(it);
    // Cleared so that neither a late refresh nor the destructor touches the session that is
    // ending.
    window->session_ = nullptr;
    window->close();
    delete window;
  });
}

TalkSessionWindow* TalkSessionWindow::Existing(const TalkSession& session) {
  auto it = Windows().find(&session);
  return it == Windows().end() ? nullptr : it->second.get();
}

TalkSessionWindow* TalkSessionWindow::Open_For(TalkSession& session) {
  TalkSessionWindow* window = Existing(session);
  if (!window) {
    auto made = std::make_unique<TalkSessionWindow>(session);
    window = made.get();
    Windows()[&session] = std::move(made);
  }
  if (QWidget* w = window->window()) {
    w->setWindowTitle(QString::fromStdString(session.Window_Title()));
    // An offset of 3 gives 66 pixels, so the window goes to (146, 146). A reused window is moved
    // there again too.
    const int step = session.Window_Offset() * k_Offset_Step;
    w->move(80 + step, 80 + step);
  }
  window->refresh();
  // Refresh shows the window only when it is hidden; this call also covers one that is already
  // visible.
  window->showWindow();
  return window;
}

void TalkSessionWindow::refresh() {
  if (!window() || !session_) return;
  conversation->setPlainText(QString::fromStdString(session_->Conversation()));
  // Setting the text puts the cursor at the start, so it is moved to keep the newest lines in
  // view.
  conversation->moveCursor(QTextCursor::End);
  if (!window()->isVisible()) showWindow();
}

void TalkSessionWindow::Send_Message_Button() {
  const std::string text = curmsg->text().toStdString();
  if (text.empty() || !session_) return;
  // The text was copied above, so the field can be emptied before sending.
  curmsg->clear();
  session_->Send_Message_Button(text);
}

QWidget* TalkSessionWindow::loadWindow() {
  auto* dialog = new QWidget(nullptr, Qt::Window);
  dialog->setObjectName("Conversation");
  auto* layout = new QVBoxLayout(dialog);
  conversation = new QPlainTextEdit();
  conversation->setObjectName("conversation");
  conversation->setReadOnly(true);
  conversation->setMinimumSize(360, 220);
  layout->addWidget(conversation);
  auto* row = new QHBoxLayout();
  curmsg = new QLineEdit();
  curmsg->setObjectName("curmsg");
  send = new QPushButton("Send");
  send->setObjectName("send");
  send->setDefault(true);
  QObject::connect(send, &QPushButton::clicked, [this] { Send_Message_Button(); });
  // This window is a plain QWidget, and default buttons answer Return only in a QDialog, so the
  // field is connected itself.
  QObject::connect(curmsg, &QLineEdit::returnPressed, curmsg, [this] { Send_Message_Button(); });
  row->addWidget(curmsg, 1);
  row->addWidget(send);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
