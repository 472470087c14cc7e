#pragma once
// NQLGPSAppsWindowController: the list window of a launcher list of the settings ("Regular
// Applications" or "GPS Applications"): add, edit (NQLAppConfigureWindowController), details
// (NQLMonitorDetailsWindowController), remove and reorder by dragging. It works on a copy of the
// list: additions, edits and removals reach the settings through Apply or OK, a reorder is saved at
// once. Built-in entries ("Read Only" "true") cannot be removed. Main thread only.

#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <memory>
#include <set>
#include <string>

#include "foundation/Value.h"
#include "wimax/WiMAXDialogWindowController.h"

namespace pgs {

class NQLGPSAppsWindowController : public wimax::WiMAXDialogWindowController {
 public:
  static constexpr const char* kAppsTableEntryDataType = "AppsTableEntryDataType";

  NQLGPSAppsWindowController();
  ~NQLGPSAppsWindowController() override;
  std::string Class_Name() const override { return "NQLGPSAppsWindowController"; }
  std::optional<std::string> getHelpAnchor() const override { return "Application_Launcher_Window"; }

  // A new window on the list `key` ("GPS Applications" or "Regular Applications"), run modally.
  static int doModalForKey(const std::string& key);

  void loadApplicationData(const std::string& key);
  void saveApplicationData();
  void setupDoubleAction();
  void selectionChanged();
  void reloadTable();

  // --- actions
  void doAdd();
  void doEdit();
  void doDetails();
  void doRemove();
  void doApply() { saveApplicationData(); }
  void doOK();
  void doCancel();
  void windowWillClose() override;

  // --- reordering by drag
  static std::unique_ptr<QMimeData> writeRows(const std::set<int>& rows);
  bool acceptDrop(const QMimeData* data, int row, bool dropOn);

  const fnd::Value::Array& applications() const { return mGPSApps; }

  // --- outlets
  QTableWidget* mGPSAppTable = nullptr;
  QLabel* mInstructions = nullptr;
  QPushButton* mAddButton = nullptr;
  QPushButton* mEditButton = nullptr;
  QPushButton* mDetailsButton = nullptr;
  QPushButton* mRemoveButton = nullptr;
  QPushButton* mApplyButton = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  class Drop_Watcher;
  int selectedRow() const;

  fnd::Value::Array mGPSApps;
  std::string mPrefKey;
  bool is_GPS_List = false;
  bool mAwoken = false;
  bool mObserving = false;
  Drop_Watcher* mWatcher = nullptr;
};

}  // namespace pgs
