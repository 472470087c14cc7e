/*
 * Builds the pane's window from Qt widgets and copies the pane's state into it. loadWindow creates
 * the labels and buttons, show fills them in, and clicks leave through the two callbacks given at
 * construction. Whether a click may move the installation on is decided by those callbacks, not
 * here.
 */
#include "installer/ExitRequestStep_Window.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace installer {

ExitRequestStep_Window::ExitRequestStep_Window(std::function<void()> next, std::function<void()> previous)
    : app::NQLWindowController("ExitRequestStep"), onNext_(std::move(next)), onPrevious_(std::move(previous)) {}

QWidget* ExitRequestStep_Window::loadWindow() {
  auto* w = new QWidget;
  // Widgets added to this layout become children of w and are deleted with it; the QPointer
  // members then turn null instead of dangling.
  auto* layout = new QVBoxLayout(w);
  title_ = new QLabel;
  QFont f = title_->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 3);
  title_->setFont(f);
  layout->addWidget(title_);
  pleaseQuit_ = new QLabel;
  pleaseQuit_->setWordWrap(true);
  layout->addWidget(pleaseQuit_);
  appNames_ = new QLabel;
  appNames_->setIndent(24);
  appNames_->setMinimumHeight(90);
  appNames_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Stretch factor 1 gives this label the spare height when the window grows, and the top
  // alignment keeps a short list under the request text.
  layout->addWidget(appNames_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  previous_ = new QPushButton("Go Back");
  next_ = new QPushButton("Continue");
  next_->setDefault(true);
  // The handlers hold this, so the controller has to live as long as the buttons can be clicked.
  QObject::connect(previous_, &QPushButton::clicked, [this] {
    if (onPrevious_) onPrevious_();
  });
  QObject::connect(next_, &QPushButton::clicked, [this] {
    if (onNext_) onNext_();
  });
  buttons->addWidget(previous_);
  buttons->addWidget(next_);
  layout->addLayout(buttons);
  w->resize(520, 300);
  return w;
}

void ExitRequestStep_Window::show(const ExitRequestStep& pane, const std::string& title, bool nextEnabled,
                                  bool previousEnabled) {
  // The label and button pointers are null until loadWindow has run, so the lines below depend on
  // the window having been built.
  window()->setWindowTitle(QString::fromStdString(title));
  title_->setText(QString::fromStdString(title));
  pleaseQuit_->setText(QString::fromStdString(pane.mLabelPleaseQuit));
  appNames_->setText(QString::fromStdString(pane.mLabelAppNames));
  next_->setEnabled(nextEnabled);
  previous_->setEnabled(previousEnabled);
  showWindow();
}

}  // namespace installer
