#pragma once
// NQLChooseProfileTechnology: the small modal chooser that starts a new profile. It lists the
// technologies "3G" and "WiMAX"; Add (or a double click on a row) appends a new profile of the
// chosen technology to the caller's list and closes: row 0 makes a "CDMA Devices" profile, any
// other choice, no selection included, a "WiMAX" profile. Closing it any other way adds nothing.
// The list stays the caller's; it must outlive the chooser. Main thread only.

#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "foundation/Value.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLChooseProfileTechnology : public wimax::WiMAXDialogWindowController {
 public:
  NQLChooseProfileTechnology();
  std::string Class_Name() const override { return "NQLChooseProfileTechnology"; }

  // Makes the chooser on `profiles`, shows it and runs it modally; the run's code.
  static int doModalWithProfileArray(fnd::Value::Array& profiles);

  void setProfileArray(fnd::Value::Array* profiles) { mProfilesArray = profiles; }
  // The Add button's action.
  void clickAdd();
  void clickCancel();
  // The new profile for the chosen row (see above), appended to the list.
  void createProfileForTechnology(int row);

  // --- outlets
  QTableWidget* mTechTable = nullptr;
  QPushButton* mAddButton = nullptr;
  QPushButton* mCancelButton = nullptr;
  const std::vector<std::string> mTechList{"3G", "WiMAX"};

 protected:
  QWidget* loadWindow() override;

 private:
  fnd::Value::Array* mProfilesArray = nullptr;
};

}  // namespace pgs
