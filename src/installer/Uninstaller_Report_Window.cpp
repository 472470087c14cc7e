/*
 * Builds and drives the report window. The widgets exist only once loadWindow has run, so the
 * setters call window() before touching them, while the getters test the pointers and answer empty
 * or false for a window not yet built.
 */
#include "installer/Uninstaller_Report_Window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace installer {

Uninstaller_Report_Window::Uninstaller_Report_Window() : app::NQLWindowController("Uninstaller") {}

QWidget* Uninstaller_Report_Window::loadWindow() {
  auto* w = new QWidget;
  w->setWindowTitle("airdeck Uninstaller");
  auto* layout = new QVBoxLayout(w);
  auto* heading = new QLabel("airdeck removal");
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  layout->addWidget(heading);
  toolOutput_ = new QPlainTextEdit;
  toolOutput_->setReadOnly(true);
  toolOutput_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  toolOutput_->setMinimumSize(640, 480);
  layout->addWidget(toolOutput_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  quitButton_ = new QPushButton("Quit");
  quitButton_->setEnabled(false);
  // The action is looked up at click time, so it can be set or cleared after the window is built;
  // the Uninstaller clears it in its destructor.
  QObject::connect(quitButton_, &QPushButton::clicked, [this] {
    if (quitAction_) quitAction_();
  });
  buttons->addWidget(quitButton_);
  layout->addLayout(buttons);
  return w;
}

void Uninstaller_Report_Window::setReport(const std::string& text) {
  window();
  // The explicit length keeps text after a null byte, and a UTF-8 character cut by the report
  // limit shows as a replacement character.
  toolOutput_->setPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  toolOutput_->setReadOnly(true);
}

std::string Uninstaller_Report_Window::report() const {
  return toolOutput_ ? toolOutput_->toPlainText().toStdString() : std::string();
}

void Uninstaller_Report_Window::setQuitEnabled(bool enabled) {
  window();
  quitButton_->setEnabled(enabled);
}

bool Uninstaller_Report_Window::quitEnabled() const { return quitButton_ && quitButton_->isEnabled(); }

void Uninstaller_Report_Window::orderFront() {
  showWindow();
  window()->raise();
  window()->activateWindow();
}

}  // namespace installer
