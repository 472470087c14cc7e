#pragma once
// NQLAppConfigureWindowController: the modal window of one launcher entry: name, application
// (browsed), parameters, icon (browsed, dropped or the default), tooltip and toolbar position,
// launch on connect, and a test launch through the drawer. OK writes the fields into the working
// copy and then replaces the edited entry's content with it, or appends it to the list for a new
// entry; Cancel and the close box change nothing. A built-in entry ("Read Only" "true") is shown
// locked and OK writes nothing. The list (and the edited entry in it) must outlive the window.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <optional>

#include "foundation/Value.h"
#include "profiles_and_gps/windows/Image_Drop_View.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLAppConfigureWindowController : public wimax::WiMAXDialogWindowController {
 public:
  // The open panel: one file, no folders, starting in `folder`, of the file `types` (empty: any);
  // the chosen path, or nullopt when the user cancels. Qt's file dialog unless replaced (tests).
  using Open_Panel = std::function<std::optional<std::string>(const std::string& folder, const QStringList& types)>;
  static Open_Panel& openPanel();
  // Where the application panel starts: the system's applications folder.
  static constexpr const char* kApplicationsFolder = "/usr/share/applications";

  NQLAppConfigureWindowController();
  std::string Class_Name() const override { return "NQLAppConfigureWindowController"; }
  std::optional<std::string> getHelpAnchor() const override { return "Application_Configuration_Window"; }

  // The window on `entry` (an element of `list`; nullptr: a new entry that OK appends to `list`),
  // run modally; the instance is forgotten afterwards. Answers 0.
  static int sharedWindowController(fnd::Value* entry, fnd::Value::Array& list, bool is_GPS_List);

  void setOriginalDictionary(fnd::Value* entry, fnd::Value::Array* list);
  void addProfileNameFieldNotification();
  void updateStaticValues();
  void saveValuesIntoMutableDictionary(fnd::Value& entry) const;
  void saveValuesToDictionary();
  void setIsGpsItem(bool flag) { isGpsItem = flag; }
  // Stores `file` (an image file) as the working copy's icon.
  void setIcon(const std::string& file);

  // --- actions
  void doBrowseApplication();
  void doTestApplication();
  void doBrowseIcon();
  void doDefaultIcon();
  void doOK();
  void doCancel();
  void releaseDictionaries();

  const fnd::Value& workingCopy() const { return mCurrentDict; }

  // --- outlets
  QLineEdit* mProfileName = nullptr;
  QLineEdit* mFileName = nullptr;
  QLineEdit* mParameters = nullptr;
  QCheckBox* mLaunchOnConnect = nullptr;
  Image_Drop_View* mAppIcon = nullptr;
  QLineEdit* mTooltip = nullptr;
  QLineEdit* mToolbarPosition = nullptr;
  QGroupBox* mToolbarBox = nullptr;
  QPushButton* mBrowseApplication = nullptr;
  QPushButton* mBrowseIcon = nullptr;
  QPushButton* mDefaultIcon = nullptr;
  QPushButton* mTestButton = nullptr;
  QSpinBox* mStepper = nullptr;
  QPushButton* mCancelButton = nullptr;
  QPushButton* mOkButton = nullptr;
  QPushButton* mHelpButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  bool mReadOnly = false;
  fnd::Value* mOriginalDict = nullptr;
  fnd::Value mCurrentDict;
  bool mHasWorkingCopy = false;
  fnd::Value::Array* mAppArray = nullptr;
  bool isGpsItem = false;
  bool mProfileNameFieldChanged = false;
};

}  // namespace pgs
