/*
 * Builds the download window and maps transfer state onto its widgets. Initialize_Progress ties
 * the shared window to one transfer and arms the cancel button, whose click reaches doCancel and
 * from there the host. The bar setters work on widgets that loadWindow creates, and do nothing
 * while there is no bar.
 */
#include "update_content/windows/NQLDownloadProgress.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "update_content/windows/Update_Window_Frame.h"
#include "update_content/windows/Update_Windows_Host.h"

namespace update_content {

NQLDownloadProgress::NQLDownloadProgress() : app::NQLWindowController(nibName()) {}

NQLDownloadProgress& NQLDownloadProgress::sharedWindowController() {
  // Kept for the life of the program.
  static NQLDownloadProgress* shared = new NQLDownloadProgress();
  return *shared;
}

// The instance is reused between transfers, so the abort flag of the previous one must be cleared
// here or the new transfer could not be cancelled.
void NQLDownloadProgress::Initialize_Progress(std::uint64_t identifier) {
  progress_Is_Valid = true;
  abort_Issued = false;
  semi_Unique_Identifier = identifier;
}

void NQLDownloadProgress::updateProgressBar(float percent) {
  if (!mProgressBar) return;
  // Clamping keeps the value within the bar's range: 150 percent becomes 100 and fills all the
  // steps, -5 becomes 0, and 50 gives half the steps. The cast drops any fraction of a step.
  const double clamped = std::clamp(static_cast<double>(percent), 0.0, 100.0);
  mProgressBar->setValue(static_cast<int>(clamped * kProgress_Bar_Steps / 100.0));
}

void NQLDownloadProgress::setIndeterminateProgressBar(bool indeterminate) {
  // Qt shows a busy indicator when minimum and maximum are both 0; restoring the step count brings
  // back the normal bar.
  if (mProgressBar) mProgressBar->setRange(0, indeterminate ? 0 : kProgress_Bar_Steps);
}

void NQLDownloadProgress::doCancel() {
  Update_Windows_Host* host = Windows_Host();
  // Returning before the flag is set means that a press made without a host does not use up the
  // one abort request.
  if (!host || !progress_Is_Valid || abort_Issued) return;
  // Set before the call, so a press arriving while the host handles the request is already
  // ignored. The host's answer is not used, and the flag stays set until the next
  // Initialize_Progress.
  abort_Issued = true;
  host->Register_Abort_For_Primary_Download(semi_Unique_Identifier);
}

// The window is the Qt parent of the widgets and deletes them with itself; the QPointer members
// then turn null, which is what the bar setters test for.
QWidget* NQLDownloadProgress::loadWindow() {
  auto* window = new Update_Window_Frame();
  window->setWindowTitle(QString::fromStdString(Update_Text("Download_Progress_Title", "Downloading Update")));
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
  m_File_Size = new QLabel(window);
  m_File_Update_Date = new QLabel(window);
  for (QLabel* label : {m_Download_Category_Type.data(), m_Current_Server_Filename.data()}) label->setMinimumWidth(320);
  column->addWidget(m_Download_Category_Type);
  column->addWidget(m_Current_Server_Filename);
  auto* facts = new QHBoxLayout();
  facts->addWidget(m_File_Size);
  facts->addStretch();
  facts->addWidget(m_File_Update_Date);
  column->addLayout(facts);
  mProgressBar = new QProgressBar(window);
  mProgressBar->setRange(0, kProgress_Bar_Steps);
  mProgressBar->setValue(0);
  mProgressBar->setTextVisible(false);
  column->addWidget(mProgressBar);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  mCancelButton = new QPushButton(QString::fromStdString(Update_Text("Button_Cancel", "Cancel")), window);
  buttons->addWidget(mCancelButton);
  column->addLayout(buttons);
  layout->addLayout(column, 1);
  // With the window as context, the connection ends when the window is destroyed. The lambda holds
  // this, so the controller must live as long as the window can be clicked.
  QObject::connect(mCancelButton, &QPushButton::clicked, window, [this] { doCancel(); });
  window->resize(460, 150);
  // windowDidLoad
  setApplicationIcon(mLogoIcon);
  return window;
}

}  // namespace update_content
