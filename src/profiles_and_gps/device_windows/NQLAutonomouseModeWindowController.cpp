/*
 * Shows a non-modal warning that takes itself down. sharedWindowController creates the one
 * instance, fills in its text and starts a one-shot timer; the timer, the buttons and the close
 * box all lead to stopping the timer and dropping the shared instance. The object is deleted later
 * from the run loop, because the closing calls run inside its own methods. All of it shares one
 * static pointer without locking.
 */
#include "profiles_and_gps/device_windows/NQLAutonomouseModeWindowController.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "profiles_and_gps/GPSManager.h"
#include "profiles_and_gps/device_windows/Gps_Window_Support.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

namespace {
// Kept past the end of the program: a window must not be destroyed after the application object.
std::unique_ptr<NQLAutonomouseModeWindowController>& Shared() {
  static auto* shared = new std::unique_ptr<NQLAutonomouseModeWindowController>();
  return *shared;
}
constexpr double k_Close_Seconds = 30.0;
// The same key is written by doDontShowClick and read by sharedWindowController; if the two
// differed, the box would have no effect.
constexpr const char* k_Dont_Show_Key = "Do Not Show Autonomous Warning";

// Drops the shared instance after the current call has returned.
void Forget_Shared() {
  // Releasing the pointer before the delayed delete empties the shared slot at once, so a new
  // warning can be made meanwhile and a second call finds nothing to delete. The mode set lets the
  // delete run during a modal loop too.
  if (!Shared()) return;
  auto* old = Shared().release();
  Dialog_Loop().performAfterDelay(0.0, [old] { delete old; }, fnd::ModeSet::DefaultAndModal());
}
}  // namespace

// The timer's callback holds a bare `this`, so it must be invalidated before the object goes.
NQLAutonomouseModeWindowController::~NQLAutonomouseModeWindowController() { stopTimer(); }

NQLAutonomouseModeWindowController* NQLAutonomouseModeWindowController::existing() { return Shared().get(); }

NQLAutonomouseModeWindowController* NQLAutonomouseModeWindowController::sharedWindowController() {
  if (!Shared()) Shared() = std::make_unique<NQLAutonomouseModeWindowController>();
  NQLAutonomouseModeWindowController* controller = Shared().get();
  // With the warning switched off, the controller is still made and returned, but its window is
  // not built here and no timer starts.
  if (!sal::NQLSettings::isAgreed(k_Dont_Show_Key)) {
    controller->window();
    controller->showWindow();
    // Stays unset when the mode is another one and no device service exists; setWarningMessage
    // then leaves the label as it is.
    std::optional<std::string> text;
    if (sal::NQLSettings::gpsOperatingMode() == "Autonomous/Standalone") {
      text = InfoPlist_String("AUTOGPS_SELECTED");
    } else if (auto* device = app::Controller_Role<app::Controller_Device_Services>()) {
      text = device->Get_Multilanguage_String_Insert_Vender_Name("AUTOGPS_SWITCH");
    }
    controller->setWarningMessage(text);
    // A repeated call while the warning is up starts the full 30 seconds again.
    controller->startTimer();
  }
  return controller;
}

void NQLAutonomouseModeWindowController::doDontShowClick() {
  // Unticking the box stores false, so the choice can be taken back while the window is open.
  sal::NQLSettings::setPreference(k_Dont_Show_Key, mDontShow && mDontShow->isChecked());
}

void NQLAutonomouseModeWindowController::doCloseClick() {
  stopTimer();
  close();
  // close() may already have come through windowWillClose and emptied the slot; the comparison
  // then fails and the object is not queued for deletion twice.
  if (Shared().get() == this) Forget_Shared();
}

void NQLAutonomouseModeWindowController::windowWillClose() {
  stopTimer();
  if (Shared().get() == this) Forget_Shared();
}

void NQLAutonomouseModeWindowController::doAbortClick() {
  GPSManager::sharedGPSManager().stopGPS();
  // The object is still alive after this call, since its deletion waits for the run loop.
  doCloseClick();
  Close_GPS_Drawer_Panel(true);
}

void NQLAutonomouseModeWindowController::setWarningMessage(const std::optional<std::string>& text) {
  if (!text || !mWarningMessage) return;
  mWarningMessage->setText(QString::fromStdString(*text));
  // The window shows before its text comes: it was laid out for none and takes the height the
  // wrapped text needs now.
  if (QWidget* window = mWarningMessage->window()) {
    if (QLayout* layout = window->layout()) layout->activate();
    window->adjustSize();
  }
}

void NQLAutonomouseModeWindowController::startTimer() {
  // Cancelling first keeps at most one timer pending, so an older one cannot close the window
  // early.
  stopTimer();
  mCloseWindowTimer = Dialog_Loop().scheduleTimer(k_Close_Seconds, false, [this](fnd::Timer&) { doCloseClick(); });
}

void NQLAutonomouseModeWindowController::stopTimer() {
  if (mCloseWindowTimer) mCloseWindowTimer->invalidate();
  mCloseWindowTimer.reset();
}

QWidget* NQLAutonomouseModeWindowController::loadWindow() {
  QWidget* dialog = makeDialog("Autonomous Mode");
  auto* layout = new QVBoxLayout(dialog);
  auto* top = new QHBoxLayout();
  mLogoIcon = new QLabel();
  mLogoIcon->setObjectName("mLogoIcon");
  setApplicationIcon(mLogoIcon);
  top->addWidget(mLogoIcon, 0, Qt::AlignTop);
  mWarningMessage = new QLabel();
  mWarningMessage->setObjectName("mWarningMessage");
  mWarningMessage->setWordWrap(true);
  mWarningMessage->setMinimumWidth(360);
  top->addWidget(mWarningMessage, 1);
  layout->addLayout(top);
  mDontShow = new QCheckBox("Do not show this warning again");
  mDontShow->setObjectName("mDontShow");
  QObject::connect(mDontShow, &QCheckBox::toggled, [this] { doDontShowClick(); });
  layout->addWidget(mDontShow);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(makeButton("Stop GPS", "mAbortButton", [this] { doAbortClick(); }));
  QPushButton* ok = makeButton("Close", "mCloseButton", [this] { doCloseClick(); });
  ok->setDefault(true);
  row->addWidget(ok);
  layout->addLayout(row);
  return dialog;
}

}  // namespace pgs
