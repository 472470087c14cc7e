/*
 * Shows a launcher list in a modal table window and edits it in memory. doModalForKey builds the
 * window, loads the list under its settings key and runs it; the actions then change mGPSApps and
 * redraw the table from it. Table rows and array indexes correspond one to one, so each change to
 * the array has to be followed by reloadTable. That redraw silences selection signals, which is
 * why callers refresh the buttons themselves when the selection may have changed. Saving writes
 * the array, reads it back and updates the matching icons.
 */
#include "profiles_and_gps/windows/NQLGPSAppsWindowController.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QVBoxLayout>

#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/KeyedArchive.h"
#include "profiles_and_gps/windows/Launcher_Entry.h"
#include "profiles_and_gps/windows/NQLAppConfigureWindowController.h"
#include "profiles_and_gps/windows/NQLMonitorDetailsWindowController.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

namespace {

// These numbers must match the order of the header labels set in loadWindow.
constexpr int kIconColumn = 0;
constexpr int kApplicationColumn = 1;
constexpr int kLaunchOnConnectColumn = 2;

// A text of the edition's "InfoPlist" strings, "No translation" when it has none.
std::string Edition_Text(const std::string& key) {
  auto bundle = fnd::Bundle::mainBundle();
  if (!bundle) return "No translation";
  return bundle->localizedStringForKey(key, "No translation", "InfoPlist");
}

}  // namespace

// Drops of dragged rows on the table.
class NQLGPSAppsWindowController::Drop_Watcher : public QObject {
 public:
  explicit Drop_Watcher(NQLGPSAppsWindowController* owner) : owner_(owner) {}
  // Filters the events of the table's viewport. Returning true for drag and drop events keeps the
  // table's own handling from running, so rows move only through acceptDrop; other events pass on.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasFormat(kAppsTableEntryDataType)) drag->acceptProposedAction();
        else drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QTableWidget* table = owner_->mGPSAppTable;
        const QPoint at = drop->position().toPoint();
        // rowAt gives -1 below the last row, and such a drop counts as one after the end.
        int row = table->rowAt(at.y());
        bool on = false;
        if (row < 0) {
          row = table->rowCount();
        } else {
          const QRect rect = table->visualRect(table->model()->index(row, 0));
          // The top and bottom quarters of a row mean between rows, the middle means on the row.
          // For a row 24 pixels high starting at 0 the margin is 6: y 0 to 6 inserts before it, 7
          // to 16 drops on it, and 17 or more inserts after it.
          const int margin = rect.height() / 4;
          if (at.y() >= rect.bottom() - margin) row += 1;
          else if (at.y() > rect.top() + margin) on = true;
        }
        if (owner_->acceptDrop(drop->mimeData(), row, on)) drop->acceptProposedAction();
        else drop->ignore();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  NQLGPSAppsWindowController* owner_;
};

NQLGPSAppsWindowController::NQLGPSAppsWindowController() : WiMAXDialogWindowController("NQLGPSApps") {}

NQLGPSAppsWindowController::~NQLGPSAppsWindowController() {
  // The watcher has no QObject parent, so it is deleted here, after it is detached from the
  // viewport. If the window was never built, both pointers are null and nothing happens.
  if (mGPSAppTable) mGPSAppTable->viewport()->removeEventFilter(mWatcher);
  delete mWatcher;
}

QWidget* NQLGPSAppsWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Application Launcher");
  auto* outer = new QVBoxLayout(dialog);
  mInstructions = new QLabel();
  mInstructions->setObjectName("mInstructions");
  mInstructions->setWordWrap(true);
  outer->addWidget(mInstructions);
  mGPSAppTable = new QTableWidget(0, 3);
  mGPSAppTable->setObjectName("mGPSAppTable");
  mGPSAppTable->setHorizontalHeaderLabels({"", "Application", "Launch on Connect"});
  mGPSAppTable->verticalHeader()->hide();
  mGPSAppTable->setColumnWidth(kIconColumn, 24);
  mGPSAppTable->horizontalHeader()->setSectionResizeMode(kApplicationColumn, QHeaderView::Stretch);
  mGPSAppTable->horizontalHeader()->setSectionResizeMode(kLaunchOnConnectColumn, QHeaderView::ResizeToContents);
  mGPSAppTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mGPSAppTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mGPSAppTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mGPSAppTable->setIconSize(QSize(16, 16));
  outer->addWidget(mGPSAppTable, 1);
  auto* buttons = new QHBoxLayout();
  // Creates a button and adds it to whichever layout `buttons` points to at the time of the call,
  // since the lambda captures that variable by reference.
  auto button = [&](QPushButton*& b, const char* title, const char* name, std::function<void()> action) {
    b = new QPushButton(title);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default otherwise, and Enter could then press one of
    // them.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, std::move(action));
    buttons->addWidget(b);
  };
  button(mAddButton, "Add…", "mAddButton", [this] { doAdd(); });
  button(mEditButton, "Edit…", "mEditButton", [this] { doEdit(); });
  button(mDetailsButton, "Details…", "mDetailsButton", [this] { doDetails(); });
  button(mRemoveButton, "Remove", "mRemoveButton", [this] { doRemove(); });
  buttons->addStretch(1);
  outer->addLayout(buttons);
  auto* closing = new QHBoxLayout();
  closing->addStretch(1);
  // The swap makes the helper fill the closing row for Apply, Cancel and OK. The second swap
  // restores the names, so that addLayout below gets the right row.
  std::swap(buttons, closing);
  button(mApplyButton, "Apply", "mApplyButton", [this] { doApply(); });
  button(mCancelButton, "Cancel", "mCancelButton", [this] { doCancel(); });
  button(mOKButton, "OK", "mOKButton", [this] { doOK(); });
  std::swap(buttons, closing);
  outer->addLayout(closing);
  // mObserving is false until doModalForKey sets it and again once the window closes, so selection
  // signals outside that span do not touch the buttons.
  QObject::connect(mGPSAppTable->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    if (mObserving) selectionChanged();
  });
  mWatcher = new Drop_Watcher(this);
  mGPSAppTable->viewport()->installEventFilter(mWatcher);
  dialog->resize(460, 360);
  // reloadTable returns early until this is set, because the table does not exist before.
  mAwoken = true;
  return dialog;
}

// The controller lives on the stack for just this modal run. The explicit selectionChanged call is
// needed because loading redraws the table with selection signals blocked, and the buttons would
// otherwise keep their initial state.
int NQLGPSAppsWindowController::doModalForKey(const std::string& key) {
  NQLGPSAppsWindowController controller;
  if (!controller.window()) return controller.runModal();
  controller.mObserving = true;
  controller.setupDoubleAction();
  controller.loadApplicationData(key);
  controller.selectionChanged();
  return controller.runModal();
}

// Call it once per window: a second call would add a second connection, and one double click would
// then run doEdit twice.
void NQLGPSAppsWindowController::setupDoubleAction() {
  QObject::connect(mGPSAppTable, &QTableWidget::cellDoubleClicked, [this](int, int) { doEdit(); });
  mGPSAppTable->setAcceptDrops(true);
  mGPSAppTable->viewport()->setAcceptDrops(true);
}

void NQLGPSAppsWindowController::loadApplicationData(const std::string& key) {
  // Makes sure the widgets exist before the title and instructions are set.
  window();
  mPrefKey = key;
  if (key == Launcher_Entry::kGPS_Applications) {
    is_GPS_List = true;
    window()->setWindowTitle("GPS");
    mInstructions->setText(QString::fromStdString(Edition_Text("GPS_APP_CONFIG_INSTRUCTIONS")));
  } else {
    is_GPS_List = false;
    std::string title = app::Controller_Text("kProfileApplicationLauncherLabel");
    // An empty text or "#####" counts as no translation and gives way to the built-in title.
    if (title.empty() || title == "#####") title = "Application Launcher";
    window()->setWindowTitle(QString::fromStdString(title));
    mInstructions->setText(QString::fromStdString(Edition_Text("APP_CONFIG_INSTRUCTIONS")));
  }
  mGPSApps = sal::NQLSettings::getDictionaryArrayForKey(mPrefKey);
  reloadTable();
}

void NQLGPSAppsWindowController::saveApplicationData() {
  sal::NQLSettings::changeDictionaryArray(mGPSApps, mPrefKey);
  // Reading the list back makes the table show what the settings now hold, not what was sent to
  // them.
  mGPSApps = sal::NQLSettings::getDictionaryArrayForKey(mPrefKey);
  reloadTable();
  if (Profiles_Window_Services* services = Profiles_Window_Services::shared()) {
    // Any key other than the regular list's is treated as the GPS list.
    if (mPrefKey == Launcher_Entry::kRegular_Applications) services->Swap_Programmable_Apps_Icons_If_User_Defined();
    else services->Swap_Programmable_Gps_Icons_If_User_Defined();
  }
}

int NQLGPSAppsWindowController::selectedRow() const {
  const QModelIndexList rows = mGPSAppTable->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  // The table can briefly have more rows than the array, for example after doRemove erases an
  // entry or windowWillClose empties the array. Such a row gives -1, so callers can index mGPSApps
  // with any result from 0 up.
  return row < static_cast<int>(mGPSApps.size()) ? row : -1;
}

void NQLGPSAppsWindowController::reloadTable() {
  if (!mAwoken) return;
  // The selection is kept by row number, not by entry: after a reorder the same position is
  // selected, even if another entry now stands there.
  const int selected = selectedRow();
  const QSignalBlocker block(mGPSAppTable->selectionModel());
  mGPSAppTable->setRowCount(static_cast<int>(mGPSApps.size()));
  for (int row = 0; row < static_cast<int>(mGPSApps.size()); ++row) {
    const fnd::Value& entry = mGPSApps[row];
    auto* icon = new QTableWidgetItem();
    const QImage image = Launcher_Entry::getCurrentIcon(entry);
    if (!image.isNull()) icon->setIcon(QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio))));
    mGPSAppTable->setItem(row, kIconColumn, icon);
    mGPSAppTable->setItem(row, kApplicationColumn,
                          new QTableWidgetItem(QString::fromStdString(Launcher_Entry::text(entry, Launcher_Entry::kProfileName))));
    auto* launch = new QTableWidgetItem();
    // Without Qt::ItemIsUserCheckable the box only displays the launch type; clicking it changes
    // nothing. It is checked for exactly "auto".
    launch->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    launch->setCheckState(Launcher_Entry::text(entry, Launcher_Entry::kLaunchType) == "auto" ? Qt::Checked : Qt::Unchecked);
    mGPSAppTable->setItem(row, kLaunchOnConnectColumn, launch);
  }
  if (selected >= 0 && selected < mGPSAppTable->rowCount()) mGPSAppTable->selectRow(selected);
  else mGPSAppTable->clearSelection();
}

void NQLGPSAppsWindowController::selectionChanged() {
  const int row = selectedRow();
  mEditButton->setEnabled(row >= 0);
  mDetailsButton->setEnabled(row >= 0);
  // A read-only entry blocks only removal; Edit and Details stay enabled for it.
  mRemoveButton->setEnabled(row >= 0 && !Launcher_Entry::isReadOnly(mGPSApps[row]));
}

void NQLGPSAppsWindowController::doAdd() {
  // Clearing first keeps reloadTable from selecting the earlier row again after the editor
  // returns.
  mGPSAppTable->clearSelection();
  NQLAppConfigureWindowController::sharedWindowController(nullptr, mGPSApps, is_GPS_List);
  reloadTable();
  selectionChanged();
}

void NQLGPSAppsWindowController::doEdit() {
  const int row = selectedRow();
  if (row < 0) return;
  // The pointer refers to the element inside mGPSApps, so it holds only until the array is
  // restructured. It is therefore taken afresh from the selected row on each call.
  NQLAppConfigureWindowController::sharedWindowController(&mGPSApps[row], mGPSApps, is_GPS_List);
  reloadTable();
}

void NQLGPSAppsWindowController::doDetails() {
  const int row = selectedRow();
  if (row < 0) return;
  // OK in the details window writes through this pointer into the window's copy of the list; the
  // settings do not change until that list is saved.
  NQLMonitorDetailsWindowController::sharedWindowController(&mGPSApps[row]);
  reloadTable();
}

void NQLGPSAppsWindowController::doRemove() {
  const int row = selectedRow();
  // Tests again what selectionChanged uses for the button, so a direct call cannot remove a
  // built-in entry either.
  if (row < 0 || Launcher_Entry::isReadOnly(mGPSApps[row])) return;
  mGPSApps.erase(mGPSApps.begin() + row);
  // Without this, reloadTable would select the same row number again, which now belongs to the
  // entry after the removed one.
  mGPSAppTable->clearSelection();
  reloadTable();
  selectionChanged();
}

void NQLGPSAppsWindowController::doOK() {
  // Saving has to come before close(), because windowWillClose empties mGPSApps and an empty list
  // would be stored.
  doApply();
  close();
}

void NQLGPSAppsWindowController::doCancel() { close(); }

void NQLGPSAppsWindowController::windowWillClose() {
  mObserving = false;
  WiMAXDialogWindowController::windowWillClose();
  mGPSApps.clear();
}

// Packs the dragged row numbers, not the entries, into an archive; the set makes them unique and
// ascending. If archiving fails, the result is an object without the data type, not null, and
// acceptDrop refuses it.
std::unique_ptr<QMimeData> NQLGPSAppsWindowController::writeRows(const std::set<int>& rows) {
  fnd::Value::Array indexes;
  for (int row : rows) indexes.push_back(fnd::Value(row));
  fnd::Bytes archive;
  auto data = std::make_unique<QMimeData>();
  if (!fnd::KeyedArchive::archivedDataWithRootObject(fnd::Value(indexes), archive).ok) return data;
  data->setData(kAppsTableEntryDataType,
                QByteArray(reinterpret_cast<const char*>(archive.data()), static_cast<qsizetype>(archive.size())));
  return data;
}

// Checks the whole payload before changing anything, so a refused drop leaves the list as it was.
// `row` is the insertion row, or the row under the pointer when `dropOn` is set.
bool NQLGPSAppsWindowController::acceptDrop(const QMimeData* data, int row, bool dropOn) {
  if (!data || !data->hasFormat(kAppsTableEntryDataType)) return false;
  const QByteArray raw = data->data(kAppsTableEntryDataType);
  fnd::Value decoded;
  if (!fnd::KeyedArchive::unarchiveObjectWithData(fnd::Bytes(raw.begin(), raw.end()), decoded).ok) return false;
  const fnd::Value::Array* list = decoded.array();
  if (!list || list->empty()) return false;
  std::set<size_t> rows;
  for (const fnd::Value& v : *list) {
    // One index that is not an integer or lies outside the current list refuses the entire drop.
    if (!v.isInteger() || v.toInteger() < 0 || v.toInteger() >= static_cast<std::int64_t>(mGPSApps.size())) return false;
    rows.insert(static_cast<size_t>(v.toInteger()));
  }
  fnd::Value::Array dragged, rest;
  // Splits the list in two, each part keeping its order, so that the dragged entries can go back
  // in as one block.
  for (size_t i = 0; i < mGPSApps.size(); ++i) (rows.count(i) ? dragged : rest).push_back(mGPSApps[i]);
  long target = row;
  // `row` counts positions in the full list, while the insertion is into `rest`. Dragging A in A B
  // C D to row 3 gives 3 - 1 = 2, and inserting at 2 into B C D yields B C A D.
  if (row > static_cast<long>(*rows.begin())) target -= static_cast<long>(rows.size());
  // A drop on a row lands after it: A dropped on C (row 2) gives 2 - 1 + 1 = 2, again B C A D.
  if (dropOn) target += 1;
  // Keeps the insertion point within `rest`, whose size is the last valid position.
  target = std::clamp<long>(target, 0, static_cast<long>(rest.size()));
  rest.insert(rest.begin() + target, dragged.begin(), dragged.end());
  mGPSApps = std::move(rest);
  // This saves the entire array, so additions, edits and removals not yet applied go to the
  // settings with the new order, and Cancel no longer drops them.
  saveApplicationData();
  return true;
}

}  // namespace pgs
