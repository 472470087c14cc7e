#pragma once
// NQLMonitorDetailsWindowController: the modal window of a launcher entry's launch and monitor
// details: when to launch ("Auto", "Prompt", "Manual"), what to do when the launched program ends,
// the delay before launching and the interval between checks. OK replaces the entry's content with
// the edited copy; Cancel and the close box change nothing; a built-in entry is shown locked.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "foundation/Value.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLMonitorDetailsWindowController : public wimax::WiMAXDialogWindowController {
 public:
  NQLMonitorDetailsWindowController();
  std::string Class_Name() const override { return "NQLMonitorDetailsWindowController"; }

  // The window on `entry` (must outlive it), run modally; the instance is forgotten afterwards.
  static int sharedWindowController(fnd::Value* entry);

  void setOriginalDictionary(fnd::Value* entry);
  void updateStaticValues();
  void doOK();
  void doCancel();
  void releaseDictionaries();

  // --- outlets
  QComboBox* mLaunchOptions = nullptr;
  QComboBox* mMonitorOptions = nullptr;
  QLineEdit* mLaunchDelay = nullptr;
  QLineEdit* mMonitorFrequencey = nullptr;
  QSpinBox* mDelayStepper = nullptr;
  QSpinBox* mMonitorStepper = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  fnd::Value* mOriginalDict = nullptr;
  fnd::Value mCurrentDict;
  bool mReadOnly = false;
};

}  // namespace pgs
