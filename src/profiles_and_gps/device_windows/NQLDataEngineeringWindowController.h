#pragma once
// NQLDataEngineeringWindowController: one Mobile IP profile, its eight editable values and the
// read-only rest. Edits go to a working copy; Apply hands it to the data window (which writes it
// to the device on its Save); OK applies and closes. Profile 0 is editable only when the Option
// (Alt) key is held while the window opens. Shared instance, run modally over the data window.

#include <memory>
#include <string>

#include "foundation/Value.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace app {
class NQLTextField;
}

namespace pgs {

class NQLDataWindowController;

class NQLDataEngineeringWindowController : public Device_Window {
 public:
  NQLDataEngineeringWindowController() : Device_Window("NQLDataEngineering") {}
  std::string Class_Name() const override { return "NQLDataEngineeringWindowController"; }

  // Field data types.
  static constexpr int kText = 1, kInteger = 2, kAddress = 3;

  // Opens the shared window for `profile` over `dataWindow` and runs it modally; answers 0.
  static int sharedWindowController(devices::DeviceController* device, const fnd::Value& profile,
                                    NQLDataWindowController* dataWindow);
  // The same without the modal run.
  static NQLDataEngineeringWindowController* Prepare(devices::DeviceController* device, const fnd::Value& profile,
                                                     NQLDataWindowController* dataWindow, bool optionKeyHeld);
  static NQLDataEngineeringWindowController* existing();

  void setProfileDictionary(const fnd::Value& profile);
  void checkForProfileZeroEdit(bool optionKeyHeld);
  void updateStaticValues();
  // Writes the field's text into the working copy under its key, by its data type.
  void changeField(app::NQLTextField* field);
  void doEnableClick();
  void doReverseTunnelClick();
  bool checkDirty() const;
  void checkUI();
  void doApply();
  void doApplyAndExit();
  void doCancel();
  void resetFactoryButtonClick();
  void doExit();
  const fnd::Value& workingCopy() const { return mModifiedProfile; }
  // The address number of "a.b.c.d" (a in the highest byte); nullopt for any other form.
  static std::optional<std::uint32_t> Address_From_Text(const std::string& text);

  QTabWidget* mProfileTabView = nullptr;
  QPushButton *mCancelButton = nullptr, *mOKButton = nullptr, *mApplyButton = nullptr, *mResetFactoryButton = nullptr;
  app::NQLTextField *mUserNAI = nullptr, *mAAASharedSecret = nullptr, *mAAASPI = nullptr, *mHASPI = nullptr,
                    *mHomeAddress = nullptr, *mPrimaryAddress = nullptr, *mSecondaryAddress = nullptr,
                    *mHASecret = nullptr;
  QCheckBox* mReverseTunnelingCheckBox = nullptr;
  QCheckBox* mHAEnabledCheckBox = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void tagFields();
  void setupNotifications();
  void removeNotifications();

  fnd::Value mModifiedProfile;
  fnd::Value mOriginalProfile;
  NQLDataWindowController* mDataWindow = nullptr;
  bool mAllowProfileZeroEdit = false;
  bool mNotificationsSetup = false;
  bool mChangesApplied = false;
  bool mExiting = false;
  app::NQLTextField* mFieldBeingEdited = nullptr;
  std::vector<std::pair<std::string, QLineEdit*>> mDisplayFields;
  std::vector<std::pair<std::string, QCheckBox*>> mDisplayChecks;
};

}  // namespace pgs
