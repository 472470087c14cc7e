#pragma once
// NQLProfilesWindowController: the window that lists every stored connection profile in priority
// order and lets the user connect with one, edit it (NQLEditProfileWindowController), delete it,
// add one (hidden: Add is enabled only while Shift and Control are held), reorder the list by
// dragging, and export or import the whole store.
//
// The window works on its own copy of the store and writes the whole copy back after every change
// it makes (saveProfiles), so the list order becomes the store's priority order. Virgin and hidden
// profiles are listed like the others. Main thread only.

#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "profiles_and_gps/windows/Profiles_Window_Device.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLProfilesWindowController : public wimax::WiMAXDialogWindowController {
 public:
  // The pasteboard type of dragged profile rows.
  static constexpr const char* kProfileTableEntryDataType = "ProfileTableEntryDataType";

  NQLProfilesWindowController();
  ~NQLProfilesWindowController() override;
  std::string Class_Name() const override { return "NQLProfilesWindowController"; }
  std::optional<std::string> getHelpAnchor() const override { return "Network_Profiles_Dialog"; }

  // A new window on `device` (may be null): loaded, set up, shown and run modally until it closes.
  static int doModalWithDevice(std::shared_ptr<Profiles_Window_Device> device);
  // The one shared window, made on first use, reloaded from the store each time; shown without a
  // modal run.
  static NQLProfilesWindowController& sharedWindowController(std::shared_ptr<Profiles_Window_Device> device);

  // Reads the store into the window's list (and its original copy) and sets up the window.
  void loadSettings();
  // Writes the window's list to the store.
  void saveProfiles();
  void checkUI() { selectionChangedUpdateUI(); }
  // Button states for the current selection.
  void selectionChangedUpdateUI();
  // Refills both tables from the window's list.
  void reloadTables();
  // The hidden Add button: enabled exactly while Shift and Control are both held.
  void flagsChanged(bool shift, bool control);

  // --- actions
  void doConnectWithProfile();
  void doEditProfile();
  void doRemoveProfile();
  void doAddProfile();
  void doExportAllProfilesToIEFfile();
  void doImportAllProfilesFromIEFfile();

  // --- reordering by drag
  // The pasteboard data of dragging `rows`: the keyed archive of the row numbers.
  static std::unique_ptr<QMimeData> writeRows(const std::set<int>& rows);
  // Whether a drop of `data` is accepted.
  static bool validateDrop(const QMimeData* data);
  // The drop at `row`, onto that row (`dropOn`) or above it; false when the data cannot be decoded.
  bool acceptDrop(const QMimeData* data, int row, bool dropOn);

  void windowWillClose() override;

  // The selected row of the profile list, or -1.
  int selectedRow() const;
  const fnd::Value::Array& profiles() const { return mProfilesArray; }

  // --- outlets
  QPushButton* mAddButton = nullptr;
  QPushButton* mRemoveButton = nullptr;
  QPushButton* mEditButton = nullptr;
  QPushButton* mConnectButton = nullptr;
  QPushButton* mExportButton = nullptr;
  QPushButton* mImportButton = nullptr;
  QTableWidget* mProfileList = nullptr;
  QTableWidget* mProfileInfo = nullptr;
  std::vector<std::string> mInfoLabels;

 protected:
  QWidget* loadWindow() override;

 private:
  class Event_Watcher;
  void deselectAll();
  void selectRow(int row);
  std::string displayName(const fnd::Value& profile) const;

  fnd::Value::Array mOriginalProfilesArray;
  fnd::Value::Array mProfilesArray;
  bool mAwoken = false;
  bool mReloading = false;
  bool mObserving = false;
  Event_Watcher* mWatcher = nullptr;
};

}  // namespace pgs
