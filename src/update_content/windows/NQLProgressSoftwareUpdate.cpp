/*
 * Runs the progress window of a transfer, with a bar that shows either a share done or a busy
 * movement. Initialize_Progress must come first for each transfer: it stores the identifier,
 * clears the flags left by the last one and closes the old shared window. The bar setters then
 * keep two flags that Apply_Bar_Range turns into a range. A click on the button ends in doCancel,
 * which closes the window or registers an abort for the stored identifier with the host. The
 * widgets exist only after loadWindow, so earlier bar calls are dropped.
 */
#include "update_content/windows/NQLProgressSoftwareUpdate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "update_content/windows/NQLDownloadProgress.h"
#include "update_content/windows/Update_Window_Frame.h"
#include "update_content/windows/Update_Windows_Host.h"

namespace update_content {

namespace {
NQLProgressSoftwareUpdate* g_shared = nullptr;
}

NQLProgressSoftwareUpdate::NQLProgressSoftwareUpdate() : app::NQLWindowController(nibName()) {}

NQLProgressSoftwareUpdate& NQLProgressSoftwareUpdate::sharedWindowController() {
  // Kept for the life of the program.
  if (!g_shared) g_shared = new NQLProgressSoftwareUpdate();
  return *g_shared;
}

NQLProgressSoftwareUpdate* NQLProgressSoftwareUpdate::sharedWindowControllerIfMade() { return g_shared; }

void NQLProgressSoftwareUpdate::Initialize_Progress(std::uint64_t identifier) {
  progress_Is_Valid = true;
  abort_Issued = false;
  // Without this reset, the button would merely close the window of the new transfer instead of
  // aborting it.
  ignore_Cancel_Close_Instead = false;
  semi_Unique_Identifier = identifier;
  // A window closed while its bar was busy (a failed end) must not bring that bar to the new transfer.
  indeterminate = false;
  animating = false;
  Apply_Bar_Range();
  if (mProgressBar) mProgressBar->setValue(0);
  // Asks for the instance only if it was made, so starting a transfer never creates one. The
  // pending automatic close is dropped as well as the window closed, or it could later close the
  // window shown for the new transfer.
  if (NQLProgressSoftwareUpdate* shared = sharedWindowControllerIfMade()) {
    if (Update_Windows_Host* host = Windows_Host()) host->Cancel_Autoclose_Software_Update_Window();
    if (shared->isWindowLoaded()) shared->close();
  }
}

// QProgressBar takes the range 0 to 0 as its busy display. Both flags are needed for it, so
// setIndeterminateProgressBar(true) alone changes nothing visible until the animation starts.
void NQLProgressSoftwareUpdate::Apply_Bar_Range() {
  if (!mProgressBar) return;
  // An indeterminate bar moves only while animated; stopped, it shows empty.
  if (indeterminate && animating) mProgressBar->setRange(0, 0);
  else mProgressBar->setRange(0, kProgress_Bar_Steps);
}

void NQLProgressSoftwareUpdate::updateProgressBar(float percent) {
  if (!mProgressBar) return;
  // Values outside 0 to 100 are held at the ends: 120 fills the bar, -5 empties it and 50 gives
  // half of kProgress_Bar_Steps. The cast drops any fraction of a step.
  const double clamped = std::clamp(static_cast<double>(percent), 0.0, 100.0);
  mProgressBar->setValue(static_cast<int>(clamped * kProgress_Bar_Steps / 100.0));
}

void NQLProgressSoftwareUpdate::setIndeterminateProgressBar(bool on) {
  // Before the window is loaded the mode is not remembered, so the caller must set it after
  // loading.
  if (!mProgressBar) return;
  indeterminate = on;
  Apply_Bar_Range();
}

void NQLProgressSoftwareUpdate::startAnimationProgressBar() {
  if (!mProgressBar) return;
  animating = true;
  Apply_Bar_Range();
}

void NQLProgressSoftwareUpdate::stopAnimationProgressBar() {
  if (!mProgressBar) return;
  animating = false;
  Apply_Bar_Range();
}

void NQLProgressSoftwareUpdate::doCancel() {
  Update_Windows_Host* host = Windows_Host();
  // Tested before the abort conditions, so the button still closes the window after an earlier
  // abort.
  if (ignore_Cancel_Close_Instead) {
    if (host) host->Cancel_Autoclose_Software_Update_Window();
    close();
    return;
  }
  // Nothing happens before the first Initialize_Progress or on a second click. The flag is set
  // ahead of the host call, so one transfer gets at most one abort request from here, and the
  // window stays open.
  if (!host || !progress_Is_Valid || abort_Issued) return;
  abort_Issued = true;
  host->Register_Abort_For_Primary_Download(semi_Unique_Identifier);
}

QWidget* NQLProgressSoftwareUpdate::loadWindow() {
  auto* window = new Update_Window_Frame();
  window->setWindowTitle(QString::fromStdString(Update_Text("Software_Update_Progress_Title", "Software Update")));
  auto* layout = new QHBoxLayout(window);
  mLogoIcon = new QLabel(window);
  mLogoIcon->setFixedSize(64, 64);
  mLogoIcon->setScaledContents(true);
  layout->addWidget(mLogoIcon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  m_Download_Category_Type = new Update_Text_Field(window);
  QFont bold = m_Download_Category_Type->font();
  bold.setBold(true);
  m_Download_Category_Type->setFont(bold);
  m_Current_Server_Filename = new Update_Text_Field(window);
  for (QLabel* label : {m_Download_Category_Type.data(), m_Current_Server_Filename.data()}) label->setMinimumWidth(320);
  column->addWidget(m_Download_Category_Type);
  column->addWidget(m_Current_Server_Filename);
  mProgressBar = new QProgressBar(window);
  mProgressBar->setRange(0, kProgress_Bar_Steps);
  mProgressBar->setValue(0);
  mProgressBar->setTextVisible(false);
  column->addWidget(mProgressBar);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  m_Primary_Button = new QPushButton(QString::fromStdString(Update_Text("Button_Cancel", "Cancel")), window);
  buttons->addWidget(m_Primary_Button);
  column->addLayout(buttons);
  layout->addLayout(column, 1);
  // The window is the connection's context object, so the connection ends when the window is
  // destroyed.
  QObject::connect(m_Primary_Button, &QPushButton::clicked, window, [this] { doCancel(); });
  window->resize(460, 130);
  setApplicationIcon(mLogoIcon);
  return window;
}

}  // namespace update_content
