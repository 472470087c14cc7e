/*
 * Builds and keeps a single prompt window that names the running program and a device. The first
 * call of sharedWindowController creates the controller with its product name, and window() then
 * has loadWindow lay out the prompt, device name and code field. Later calls hand back the same
 * object.
 */
#include "profiles_and_gps/device_windows/NQLApplyPRLUpdateWindowController.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app_services/Resource_Path.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"

namespace pgs {

namespace {
// Kept past the end of the program: a window must not be destroyed after the application object.
std::unique_ptr<NQLApplyPRLUpdateWindowController>& Shared() {
  // Only the pointer's holder is allocated here, and it is never deleted, so no static destructor
  // reaches the window at exit.
  static auto* shared = new std::unique_ptr<NQLApplyPRLUpdateWindowController>();
  return *shared;
}
}

NQLApplyPRLUpdateWindowController* NQLApplyPRLUpdateWindowController::sharedWindowController(
    const std::string& productName) {
  // A product name passed on a later call is ignored: after a first call with "A", a call with "B"
  // still shows "A".
  if (!Shared()) Shared() = std::make_unique<NQLApplyPRLUpdateWindowController>(productName);
  Shared()->window();
  return Shared().get();
}

std::string NQLApplyPRLUpdateWindowController::Prompt_Text(const std::string& productName) {
  auto bundle = app::NS_Bundle_Approve::mainBundle();
  // A missing bundle and a missing or empty entry both end as an empty string, which the next line
  // turns into "Unknown".
  std::string executable = bundle ? bundle->infoDictionary()["CFBundleExecutable"].toString() : std::string();
  if (executable.empty()) executable = "Unknown";
  // The format's "%@" tokens take the two names in order; nothing else in it is read.
  return fnd::substitute(InfoPlist_String("NQLApplyPRLUpdate"), executable, productName);
}

QWidget* NQLApplyPRLUpdateWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Apply PRL Update");
  auto* layout = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout();
  mLogoIcon = new QLabel();
  mLogoIcon->setObjectName("mLogoIcon");
  setApplicationIcon(mLogoIcon);
  top->addWidget(mLogoIcon, 0, Qt::AlignTop);
  // The text is fixed when the window is built, from the stored name rather than from the device.
  mPromptText = new QLabel(QString::fromStdString(Prompt_Text(mProductName)));
  mPromptText->setObjectName("mPromptText");
  mPromptText->setWordWrap(true);
  // A word-wrapped label has no natural width, so the minimum keeps the prompt from being laid out
  // as a narrow, tall column.
  mPromptText->setMinimumWidth(320);
  top->addWidget(mPromptText, 1);
  layout->addLayout(top);
  auto* form = new QFormLayout();
  mDeviceName = new QLabel(QString::fromStdString(mProductName));
  mDeviceName->setObjectName("mDeviceName");
  form->addRow("Device:", mDeviceName);
  mMSLCode = new QLineEdit();
  mMSLCode->setObjectName("mMSLCode");
  mMSLCode->setEchoMode(QLineEdit::Password);
  form->addRow("MSL Code:", mMSLCode);
  layout->addLayout(form);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Apply PRL Update", "mApplyButton", [this] { doApplyPRLUpdateClick(); }));
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
