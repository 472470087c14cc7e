/*
 * Sends the close box, Escape and close() down one path, closeEvent, where the two hooks decide
 * and react, and supplies the windows with their controller role and texts.
 */
#include "update_content/windows/Update_Window_Frame.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>

#include "controller_api/Controller_Services.h"
#include "update_content/windows/Update_Windows_Host.h"

namespace update_content {

Update_Windows_Host* Windows_Host() { return app::Controller_Role<Update_Windows_Host>(); }

Update_Window_Frame::Update_Window_Frame(QWidget* parent) : QWidget(parent, Qt::Dialog) {
  // Escape is the close box, as in every dialog: the window decides whether it may close.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  QObject::connect(escape, &QShortcut::activated, this, [this] { close(); });
}

void Update_Window_Frame::closeEvent(QCloseEvent* event) {
  // An unset should_Close counts as consent, so a bare frame closes freely.
  if (should_Close && !should_Close()) {
    event->ignore();
    return;
  }
  event->accept();
  if (will_Close) will_Close();
}

std::string Update_Text(const std::string& key, const std::string& fallback) {
  if (!app::tarvelCMAppDelegate()) return fallback;
  std::string text = app::Controller_Text(key);
  return text.empty() || text == "#####" ? fallback : text;
}

std::string Replace_Zeros(const std::string& text, std::uint32_t count) {
  const std::string number = std::to_string(count);
  std::string out;
  // Works digit by digit on the input only: "0" with 10 gives "10", but "100" with 3 gives "133",
  // so the text needs a lone 0 as its placeholder.
  for (char c : text) {
    if (c == '0') out += number;
    else out += c;
  }
  return out;
}

}  // namespace update_content
