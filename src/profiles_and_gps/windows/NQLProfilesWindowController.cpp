/*
 * Builds the profiles window in code and keeps three things in step: mProfilesArray, the list
 * widget and the button states. A table row number is also an index into the array, so an action
 * that changes the array saves it and then refreshes buttons and tables. Event_Watcher filters the
 * events of the dialog and the list, turning modifier keys into flagsChanged and mouse drags into
 * writeRows, validateDrop and acceptDrop. mObserving mutes the table handlers outside the span
 * from loadSettings to windowWillClose; mReloading mutes the selection handler while reloadTables
 * refills the list or acceptDrop reselects. The device must be set before loadSettings, which
 * works out the Connect state from it.
 */
#include "profiles_and_gps/windows/NQLProfilesWindowController.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Services.h"
#include "foundation/KeyedArchive.h"
#include "profiles_and_gps/NQLProfileManager.h"
#include "profiles_and_gps/windows/NQLChooseProfileTechnology.h"
#include "profiles_and_gps/windows/NQLEditProfileWindowController.h"
#include "profiles_and_gps/windows/Profile_Texts.h"
#include "profiles_and_gps/windows/Profiles_Window_Services.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

namespace {

// These positions must match the order of the header labels set in loadWindow.
constexpr int kIcon1Column = 0;
constexpr int kIcon2Column = 1;
constexpr int kNameColumn = 2;

// A missing key and an empty value both give an empty string; callers that must tell a real text
// apart ask Has_Text as well.
std::string Value_Text(const fnd::Value& profile, const char* key) {
  const fnd::Value* v = profile.find(key);
  return v ? v->toString() : std::string();
}

bool Has_Text(const fnd::Value& profile, const char* key) {
  const fnd::Value* v = profile.find(key);
  return v && v->isString();
}

}  // namespace

// The window's keyboard modifiers (the hidden Add button) and the profile list's drags and drops.
class NQLProfilesWindowController::Event_Watcher : public QObject {
 public:
  explicit Event_Watcher(NQLProfilesWindowController* owner) : owner_(owner) {}

  // Sees each event before its widget does: returning true consumes the event, false lets the
  // widget handle it as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers m = key->modifiers();
        const bool press = event->type() != QEvent::KeyRelease;
        // The modifiers of an event may not yet reflect the key that caused it, so that key's own
        // flag is set by hand. With Control held, pressing Shift gives (true, true) even if the
        // event lists Control alone; releasing Shift clears its flag in the same way.
        if (key->key() == Qt::Key_Shift) m.setFlag(Qt::ShiftModifier, press);
        if (key->key() == Qt::Key_Control) m.setFlag(Qt::ControlModifier, press);
        owner_->flagsChanged(m.testFlag(Qt::ShiftModifier), m.testFlag(Qt::ControlModifier));
        return false;
      }
      default:
        break;
    }
    // The filter also sits on the dialog and the list itself, but the positions used below are
    // viewport coordinates, as rowAt and visualRect expect.
    if (!owner_->mProfileList || watched != owner_->mProfileList->viewport()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) pressAt_ = mouse->position().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A null pressAt_ means that no drag can start: there was no left press yet, or it has
        // already been used for a drag.
        if (!(mouse->buttons() & Qt::LeftButton) || pressAt_.isNull()) return false;
        // Small movements stay ordinary clicks. With a drag distance of 10, a press at (10, 10)
        // moved to (13, 14) measures 3 + 4 = 7 and starts nothing.
        if ((mouse->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
        std::set<int> rows;
        for (const QModelIndex& index : owner_->mProfileList->selectionModel()->selectedRows()) rows.insert(index.row());
        // Cleared before exec, which runs its own event loop, so that one press starts at most one
        // drag.
        pressAt_ = QPoint();
        if (rows.empty()) return false;
        auto* drag = new QDrag(owner_->mProfileList);
        // setMimeData takes ownership of the data, hence the release.
        drag->setMimeData(writeRows(rows).release());
        drag->exec(Qt::MoveAction | Qt::CopyAction);
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (validateDrop(drag->mimeData())) drag->acceptProposedAction();
        else drag->ignore();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QPoint at = drop->position().toPoint();
        QTableWidget* table = owner_->mProfileList;
        int row = table->rowAt(at.y());
        bool on = false;
        // Below the last row there is nothing to hit, so the drop goes to the end of the list.
        if (row < 0) {
          row = table->rowCount();
        } else {
          const QRect rect = table->visualRect(table->model()->index(row, 0));
          // The outer quarters of a row mean "between rows" and the middle means "onto the row".
          // For a row 24 pixels high with its top at 0 the margin is 6: y from 0 to 6 drops above
          // it, 7 to 16 onto it, and 17 or more above the next row.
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
  NQLProfilesWindowController* owner_;
  // Where the left button went down, in viewport coordinates.
  QPoint pressAt_;
};

NQLProfilesWindowController::NQLProfilesWindowController() : WiMAXDialogWindowController("NQLProfiles") {}

// Handlers are muted before anything is taken apart. isWindowLoaded is asked first so that
// window() is not called for a window that was never loaded; in that case mWatcher is still null
// and deleting it does nothing.
NQLProfilesWindowController::~NQLProfilesWindowController() {
  mObserving = false;
  if (QWidget* w = isWindowLoaded() ? window() : nullptr) w->removeEventFilter(mWatcher);
  if (mProfileList) mProfileList->viewport()->removeEventFilter(mWatcher);
  delete mWatcher;
}

// Creates the widgets and wires them up, but leaves the tables empty: the handlers connected here
// do nothing until loadSettings sets mObserving.
QWidget* NQLProfilesWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Profiles");
  auto* outer = new QVBoxLayout(dialog);

  mProfileList = new QTableWidget(0, 3);
  mProfileList->setObjectName("mProfileList");
  mProfileList->setHorizontalHeaderLabels({"", "", "Name"});
  mProfileList->verticalHeader()->hide();
  mProfileList->horizontalHeader()->setSectionResizeMode(kIcon1Column, QHeaderView::Fixed);
  mProfileList->horizontalHeader()->setSectionResizeMode(kIcon2Column, QHeaderView::Fixed);
  mProfileList->setColumnWidth(kIcon1Column, 24);
  mProfileList->setColumnWidth(kIcon2Column, 24);
  mProfileList->horizontalHeader()->setStretchLastSection(true);
  mProfileList->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With single selection a drag started in this list carries one row.
  mProfileList->setSelectionMode(QAbstractItemView::SingleSelection);
  mProfileList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mProfileList->setIconSize(QSize(16, 16));
  mProfileList->setAcceptDrops(true);
  mProfileList->viewport()->setAcceptDrops(true);
  outer->addWidget(mProfileList, 3);

  mProfileInfo = new QTableWidget(0, 2);
  mProfileInfo->setObjectName("mProfileInfo");
  mProfileInfo->horizontalHeader()->hide();
  mProfileInfo->verticalHeader()->hide();
  mProfileInfo->horizontalHeader()->setStretchLastSection(true);
  mProfileInfo->setColumnWidth(0, 150);
  mProfileInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mProfileInfo->setSelectionMode(QAbstractItemView::NoSelection);
  outer->addWidget(mProfileInfo, 2);

  auto* buttons = new QHBoxLayout();
  // Stores the new button in the given outlet, connects it to the member function and appends it
  // to the row, so the calls below also fix the order from left to right.
  auto button = [&](QPushButton*& b, const char* title, const char* name, void (NQLProfilesWindowController::*action)()) {
    b = new QPushButton(title);
    b->setObjectName(name);
    // Buttons in a QDialog are auto-default otherwise, and Enter could then trigger one of them.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, [this, action] { (this->*action)(); });
    buttons->addWidget(b);
  };
  button(mAddButton, "Add", "mAddButton", &NQLProfilesWindowController::doAddProfile);
  button(mRemoveButton, "Remove", "mRemoveButton", &NQLProfilesWindowController::doRemoveProfile);
  button(mEditButton, "Edit", "mEditButton", &NQLProfilesWindowController::doEditProfile);
  buttons->addStretch(1);
  button(mImportButton, "Import…", "mImportButton", &NQLProfilesWindowController::doImportAllProfilesFromIEFfile);
  button(mExportButton, "Export…", "mExportButton", &NQLProfilesWindowController::doExportAllProfilesToIEFfile);
  button(mConnectButton, "Connect", "mConnectButton", &NQLProfilesWindowController::doConnectWithProfile);
  outer->addLayout(buttons);

  QObject::connect(mProfileList, &QTableWidget::cellDoubleClicked, [this](int, int) {
    if (mObserving) doEditProfile();
  });
  QObject::connect(mProfileList->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
    // reloadTables itself changes the selection; without the mReloading test it would call itself
    // again through this handler.
    if (!mObserving || mReloading) return;
    selectionChangedUpdateUI();
    reloadTables();
  });
  // The watcher has no QObject parent, so the destructor deletes it. It is installed on three
  // objects because keys go to the focused widget, while mouse and drag events arrive at the
  // list's viewport.
  mWatcher = new Event_Watcher(this);
  dialog->installEventFilter(mWatcher);
  mProfileList->installEventFilter(mWatcher);
  mProfileList->viewport()->installEventFilter(mWatcher);
  dialog->resize(460, 420);
  // reloadTables returns at once until this is set, so it cannot run on a half-built window.
  mAwoken = true;
  return dialog;
}

// The controller lives on the stack for just this modal run. If the window could not be loaded,
// loadSettings is skipped, because it uses the outlets without checking them.
int NQLProfilesWindowController::doModalWithDevice(std::shared_ptr<Profiles_Window_Device> device) {
  NQLProfilesWindowController controller;
  if (!controller.window()) return controller.runModal();
  controller.setCurrentDevice(std::move(device));
  controller.loadSettings();
  return controller.runModal();
}

// The instance is allocated once and not deleted here, so the returned reference stays usable.
// Each call replaces the device and rereads the store, which also drops the previous selection.
NQLProfilesWindowController& NQLProfilesWindowController::sharedWindowController(
    std::shared_ptr<Profiles_Window_Device> device) {
  static NQLProfilesWindowController* shared = new NQLProfilesWindowController();
  shared->window();
  shared->setCurrentDevice(std::move(device));
  shared->loadSettings();
  shared->checkUI();
  shared->showWindow();
  return *shared;
}

// Starts a session of the window, and is run again after an import. It calls window() first
// because the outlets exist only once the window is loaded.
void NQLProfilesWindowController::loadSettings() {
  window();
  mAddButton->setEnabled(false);
  mInfoLabels = {"Profile Technology", "Profile Name", "Profile Type", "Profile Mode"};
  mObserving = true;
  // The manager's start-up may add or remove profiles; it runs before the window takes its copy, so
  // that the window's first save cannot drop what it added.
  NQLProfileManager::sharedProfileManager();
  mOriginalProfilesArray = NQLProfileManager::Read_Profiles();
  mProfilesArray = mOriginalProfilesArray;
  // The old selection is a bare row number and could point at a different profile in the list just
  // read.
  deselectAll();
  selectionChangedUpdateUI();
  reloadTables();
}

// Writes the complete array, so whatever is in the store but not in this copy is lost; reread the
// store with loadSettings after anything else has changed it.
void NQLProfilesWindowController::saveProfiles() {
  NQLProfileManager::Write_Profiles(mProfilesArray);
}

void NQLProfilesWindowController::flagsChanged(bool shift, bool control) {
  if (mAddButton) mAddButton->setEnabled(shift && control);
}

// The row is checked against the array as well as the table, because between an erase and the next
// reloadTables the table still has the old number of rows. With 3 profiles left, a selected row 3
// gives -1.
int NQLProfilesWindowController::selectedRow() const {
  if (!mProfileList) return -1;
  const QModelIndexList rows = mProfileList->selectionModel()->selectedRows();
  if (rows.isEmpty()) return -1;
  const int row = rows.first().row();
  return row < static_cast<int>(mProfilesArray.size()) ? row : -1;
}

void NQLProfilesWindowController::deselectAll() {
  if (!mProfileList) return;
  mProfileList->clearSelection();
}

// Rows the table does not have yet are ignored, so a new profile can be selected only after
// reloadTables.
void NQLProfilesWindowController::selectRow(int row) {
  if (!mProfileList || row < 0 || row >= mProfileList->rowCount()) return;
  mProfileList->selectRow(row);
}

std::string NQLProfilesWindowController::displayName(const fnd::Value& profile) const {
  return Profile_Texts::Display_Name(profile);
}

// Works from the array and the device's present state. Without a selected row, Edit, Remove and
// Connect are all disabled.
void NQLProfilesWindowController::selectionChangedUpdateUI() {
  if (!mEditButton) return;
  const int row = selectedRow();
  if (row < 0) {
    mEditButton->setEnabled(false);
    mRemoveButton->setEnabled(false);
    mConnectButton->setEnabled(false);
    return;
  }
  const fnd::Value& profile = mProfilesArray[row];
  mEditButton->setEnabled(true);
  // Carrier profiles and those marked with "Veldra Profile Disable Remove" cannot be deleted.
  if (Has_Text(profile, "Veldra Profile Type"))
    mRemoveButton->setEnabled(Value_Text(profile, "Veldra Profile Type") != "Carrier" &&
                              Value_Text(profile, "Veldra Profile Disable Remove") != "Yes");

  bool connect = false;
  // The cast gives null when there is no device or it is of another kind, and Connect then stays
  // disabled.
  auto device = std::dynamic_pointer_cast<Profiles_Window_Device>(mCurrentDevice);
  if (device && device->isSDKStarted() && device->hasSignal() && !device->isConnected() && !device->isLocked()) {
    const std::string technology = Value_Text(profile, "Veldra Profile Technology");
    // Asked now, not when the window opened: the device may have arrived since.
    const std::string hardware = device->getHardwareCatagory().value_or("");
    // The profile's technology must match the hardware. WiMAX also needs exactly one WiMAX profile
    // in the manager's count: with two, Connect is disabled for both.
    if (technology == "CDMA Devices" && hardware == "CDMA Devices") connect = true;
    else if (technology == "WiMAX" && hardware == "WiMAX" &&
             NQLProfileManager::sharedProfileManager().countProfilesForTechnology(std::string("WiMAX")) == 1)
      connect = true;
  }
  mConnectButton->setEnabled(connect);
}

// Refills the list from the array, puts the selection back by row number, then fills the details
// table for that row.
void NQLProfilesWindowController::reloadTables() {
  if (!mAwoken || !mProfileList) return;
  mReloading = true;
  // Read before the row count changes, since removing rows can also remove the selection.
  const int selected = selectedRow();
  mProfileList->setRowCount(static_cast<int>(mProfilesArray.size()));
  for (int row = 0; row < static_cast<int>(mProfilesArray.size()); ++row) {
    const fnd::Value& profile = mProfilesArray[row];
    auto* icon = new QTableWidgetItem();
    const std::string path = Value_Text(profile, "Veldra Profile Icon Path 1");
    if (!path.empty()) {
      // A path that cannot be read as an image leaves the cell blank. Scaling keeps the
      // proportions: 32 by 16 pixels become 16 by 8.
      QImage image(QString::fromStdString(path));
      if (!image.isNull())
        icon->setIcon(QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
    }
    mProfileList->setItem(row, kIcon1Column, icon);
    mProfileList->setItem(row, kIcon2Column, new QTableWidgetItem());
    mProfileList->setItem(row, kNameColumn, new QTableWidgetItem(QString::fromStdString(displayName(profile))));
  }
  if (selected >= 0 && selected < mProfileList->rowCount()) mProfileList->selectRow(selected);
  else mProfileList->clearSelection();
  mReloading = false;

  // The details of the selected profile.
  const int row = selectedRow();
  if (row < 0) {
    mProfileInfo->setRowCount(0);
    return;
  }
  const fnd::Value& profile = mProfilesArray[row];
  std::string type = Value_Text(profile, "Veldra Profile Type");
  // A profile that may not be removed is shown as "Carrier", whatever its stored type.
  if (Value_Text(profile, "Veldra Profile Disable Remove") == "Yes") type = "Carrier";
  // The order must follow mInfoLabels, and there must be at least as many values as labels,
  // because the loop below indexes this array by label.
  const std::string values[] = {Profile_Texts::Localised(Value_Text(profile, "Veldra Profile Technology")),
                                displayName(profile), Profile_Texts::Localised(type),
                                Profile_Texts::Localised(Value_Text(profile, "Veldra Profile Mode"))};
  mProfileInfo->setRowCount(static_cast<int>(mInfoLabels.size()));
  for (int i = 0; i < static_cast<int>(mInfoLabels.size()); ++i) {
    mProfileInfo->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(mInfoLabels[i])));
    mProfileInfo->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(values[i])));
  }
}

// Adding is recognised by the array having grown; otherwise nothing is saved. The new profile is
// taken to be the last one: going from 3 to 4 entries selects row 3, which doEditProfile then
// opens.
void NQLProfilesWindowController::doAddProfile() {
  const size_t before = mProfilesArray.size();
  NQLChooseProfileTechnology::doModalWithProfileArray(mProfilesArray);
  if (mProfilesArray.size() <= before) return;
  saveProfiles();
  reloadTables();
  deselectAll();
  selectRow(static_cast<int>(mProfilesArray.size()) - 1);
  doEditProfile();
}

// The editor works on the array itself. A profile that still has the "Virgin Profile" key
// afterwards is taken out again, so a new profile stays only if editing removed that key.
void NQLProfilesWindowController::doEditProfile() {
  const int row = selectedRow();
  if (row < 0) return;
  NQLEditProfileWindowController::doModalWithProfile(row, mProfilesArray);
  // The bounds are checked again because the editor had access to the whole array.
  if (row < static_cast<int>(mProfilesArray.size()) && mProfilesArray[row].contains("Virgin Profile")) {
    mProfilesArray.erase(mProfilesArray.begin() + row);
    // Otherwise the profile that moves up into this row would appear selected.
    deselectAll();
  }
  saveProfiles();
  selectionChangedUpdateUI();
  reloadTables();
}

void NQLProfilesWindowController::doRemoveProfile() {
  app::Controller_Services* controller = app::tarvelCMAppDelegate();
  // Only this edition asks first, and any answer but 1 leaves the list untouched.
  if (controller && controller->Is_Skin_Choice_Kestrel_Canada()) {
    const int answer = app::NQLAlert::displayAlert_withInfo(
        Profile_Texts::Localised("Are you sure you want to permanently delete the selected item?"), "", false, true,
        Profile_Texts::Localised("Button_Cancel"), Profile_Texts::Localised("Button_Delete"));
    if (answer != 1) return;
  }
  // Read after the alert, so that the index fits the selection at the moment of erasing.
  const int row = selectedRow();
  if (row >= 0) mProfilesArray.erase(mProfilesArray.begin() + row);
  deselectAll();
  saveProfiles();
  selectionChangedUpdateUI();
  reloadTables();
}

// The window closes only when the connection attempt has started; otherwise it stays open for
// another choice.
void NQLProfilesWindowController::doConnectWithProfile() {
  Profiles_Window_Services* services = Profiles_Window_Services::shared();
  if (!app::tarvelCMAppDelegate() || !services || !services->Has_Window_Backpanel()) return;
  const int row = selectedRow();
  if (row < 0) return;
  const fnd::Value& profile = mProfilesArray[row];
  std::string technology = Value_Text(profile, "Veldra Profile Technology");
  // A technology that is missing or not a text counts as "CDMA Devices".
  if (!Has_Text(profile, "Veldra Profile Technology")) technology = "CDMA Devices";
  if (services->connectWithProfile(profile, true, technology)) close();
}

void NQLProfilesWindowController::doExportAllProfilesToIEFfile() {
  NQLProfileManager::sharedProfileManager().exportAllProfilesToIEFfile();
}

void NQLProfilesWindowController::doImportAllProfilesFromIEFfile() {
  NQLProfileManager::sharedProfileManager().importAllProfilesFromIEFfile();
  // The import goes through the manager, not through mProfilesArray. Without rereading, the next
  // saveProfiles would write the old list over the imported one.
  loadSettings();
  reloadTables();
  if (QWidget* w = window()) {
    w->raise();
    w->activateWindow();
  }
}

std::unique_ptr<QMimeData> NQLProfilesWindowController::writeRows(const std::set<int>& rows) {
  fnd::Value::Array indexes;
  for (int row : rows) indexes.push_back(fnd::Value(row));
  fnd::Bytes archive;
  auto data = std::make_unique<QMimeData>();
  // If archiving fails the data has no format set, and validateDrop then refuses it.
  if (!fnd::KeyedArchive::archivedDataWithRootObject(fnd::Value(indexes), archive).ok) return data;
  data->setData(kProfileTableEntryDataType,
                QByteArray(reinterpret_cast<const char*>(archive.data()), static_cast<qsizetype>(archive.size())));
  return data;
}

bool NQLProfilesWindowController::validateDrop(const QMimeData* data) {
  return data && data->hasFormat(kProfileTableEntryDataType);
}

// Checks everything before changing anything: one entry that is not an integer or is out of range
// rejects the whole drop, and duplicate rows collapse in the set.
bool NQLProfilesWindowController::acceptDrop(const QMimeData* data, int row, bool dropOn) {
  if (!validateDrop(data)) return false;
  const QByteArray raw = data->data(kProfileTableEntryDataType);
  fnd::Value decoded;
  if (!fnd::KeyedArchive::unarchiveObjectWithData(fnd::Bytes(raw.begin(), raw.end()), decoded).ok) return false;
  const fnd::Value::Array* list = decoded.array();
  if (!list || list->empty()) return false;
  std::set<size_t> rows;
  for (const fnd::Value& v : *list) {
    if (!v.isInteger() || v.toInteger() < 0 || v.toInteger() >= static_cast<std::int64_t>(mProfilesArray.size()))
      return false;
    rows.insert(static_cast<size_t>(v.toInteger()));
  }
  fnd::Value::Array dragged, rest;
  // Splits the array into moved and remaining profiles, each keeping its relative order.
  for (size_t i = 0; i < mProfilesArray.size(); ++i)
    (rows.count(i) ? dragged : rest).push_back(mProfilesArray[i]);
  long target = row;
  // Taking a row out shifts those below it up. In A B C D, dragging A above C (row 2) gives target
  // 1 in B C D, so B A C D; dropping it onto C adds one and gives B C A D.
  if (row > static_cast<long>(*rows.begin())) target -= static_cast<long>(rows.size());
  if (dropOn) target += 1;
  if (target < 0) target = 0;
  // A drop past the end appends: with 4 profiles, dragging row 1 to row 4 gives target 3, the size
  // of the rest.
  if (target >= static_cast<long>(rest.size())) target = static_cast<long>(rest.size());
  rest.insert(rest.begin() + target, dragged.begin(), dragged.end());
  mProfilesArray = std::move(rest);
  saveProfiles();
  deselectAll();
  // The table still shows the old order here, so the selection handler is muted until the explicit
  // refresh below.
  mReloading = true;
  selectRow(static_cast<int>(target));
  mReloading = false;
  selectionChangedUpdateUI();
  reloadTables();
  return true;
}

// Handlers are muted before the base class closes the window. The service panels are refreshed
// once per session: a second close, or one without loadSettings, finds mObserving false and stops
// early.
void NQLProfilesWindowController::windowWillClose() {
  const bool wasObserving = mObserving;
  mObserving = false;
  WiMAXDialogWindowController::windowWillClose();
  if (!wasObserving) return;
  if (Profiles_Window_Services* services = Profiles_Window_Services::shared())
    services->Change_State_Via_Enum_For_All_Service_Panels();
}

}  // namespace pgs
