/*
 * Edits one connection profile in a tabbed dialog through two dictionaries: the profile as it was
 * read and a modified copy. The window is built with every tab, then loadSettings removes the tabs
 * that don't fit the technology and fills the rest. Each user action writes its key into the
 * modified copy at once and ends in checkUI, which compares the two dictionaries to enable Save
 * and brings dependent controls into line. While mLoading is set, the handlers ignore changes made
 * by code. The list tables are views of arrays in the modified copy and are rebuilt after entries
 * are added, removed or moved.
 */
#include "profiles_and_gps/windows/NQLEditProfileWindowController.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemDelegate>
#include <QMimeData>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/ProfileAdditions.h"
#include "profiles_and_gps/windows/Profile_Texts.h"
#include "wimax/NQLAuthConfigurationWindowController.h"
#include "wimax/NQLAuthIdentityWindowController.h"
#include "wimax/ZVCertificateSelectionWindowController.h"

namespace pgs {

namespace {

// The type under which dragged row numbers travel. Drags that lack it are refused, so text or
// files from elsewhere can't land in the table.
constexpr const char* kDNSRearrangeType = "DNS_TABLE_REARRANGE_TYPE";
// The stored names of the modes. The index here is also the item data in the mode pop-up, so the
// order must stay in step with doChangeMode.
constexpr const char* kModes[] = {"Automatic", "Prompt", "Manual"};

// A missing key and an empty text look the same here. Code that must tell them apart uses find
// instead.
std::string Text_Of(const fnd::Value& dict, const char* key) {
  const fnd::Value* v = dict.find(key);
  return v ? v->toString() : std::string();
}

// The comparison is exact: a missing key, "YES" or "true" all count as no.
bool Is_Yes(const fnd::Value& dict, const char* key) { return Text_Of(dict, key) == "Yes"; }

// The value of `key` as a list: an array unchanged, a single value as a list of one, a missing
// key as an empty list.
fnd::Value::Array As_List(const fnd::Value& dict, const char* key) {
  // The result is a copy. Callers change it and must store it back with set for the change to
  // count.
  const fnd::Value* v = dict.find(key);
  if (!v) return {};
  if (const fnd::Value::Array* a = v->array()) return *a;
  return {*v};
}

QLineEdit* Line(const char* name) {
  auto* f = new QLineEdit();
  f->setObjectName(name);
  return f;
}

QCheckBox* Check(const char* title, const char* name) {
  auto* b = new QCheckBox(QString::fromUtf8(title));
  b->setObjectName(name);
  return b;
}

QPushButton* Button(const char* title, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(title));
  b->setObjectName(name);
  // Keeps Enter for the Save button, which is made the default one in loadWindow.
  b->setAutoDefault(false);
  return b;
}

QTableWidget* Table(const char* name, const QStringList& columns) {
  auto* t = new QTableWidget(0, static_cast<int>(columns.size()));
  t->setObjectName(name);
  t->setHorizontalHeaderLabels(columns);
  t->verticalHeader()->hide();
  t->horizontalHeader()->setStretchLastSection(true);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  // selectedRow reports just the first selected row, which is enough for a table that allows one.
  // The DNS table switches to a wider mode after it is made.
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  return t;
}

// Edits the cells of a WiMAX list with a field that takes only the list's characters, up to its
// maximum length.
class Limited_Delegate : public QItemDelegate {
 public:
  Limited_Delegate(QObject* parent, QString pattern) : QItemDelegate(parent), pattern_(std::move(pattern)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QItemDelegate::createEditor(parent, option, index);
    // The validator must match the whole text, so the pattern needs no anchors. It belongs to the
    // editor and goes away with it, and an editor that is not a line edit is left unrestricted.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern_), line));
    return editor;
  }

 private:
  QString pattern_;
};

}  // namespace

// Drags and drops of DNS rows on the DNS table.
class NQLEditProfileWindowController::DNS_Drop_Watcher : public QObject {
 public:
  // The watcher has no Qt parent; the controller that creates it also deletes it.
  explicit DNS_Drop_Watcher(NQLEditProfileWindowController* owner) : owner_(owner) {}
  // The pasteboard data of the table's selected rows: their numbers joined by ",".
  static QByteArray Rows_Data(QTableWidget* table) {
    // The numbers come in the order the selection reports them, perhaps "2,0". The drop sorts them
    // again.
    QByteArrayList rows;
    for (const QModelIndex& index : table->selectionModel()->selectedRows()) rows << QByteArray::number(index.row());
    return rows.join(',');
  }
  // Sits on the table's viewport, so mouse and drop positions are in the coordinates that rowAt
  // and visualRect use. Returning true keeps an event from the table, and false lets the table
  // handle it as well.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The press is noted but passed on, so clicking still selects rows.
        if (mouse->button() == Qt::LeftButton) pressAt_ = mouse->position().toPoint();
        return false;
      }
      case QEvent::MouseMove: {
        // Dragging rows puts their numbers on the pasteboard under the DNS table's own type.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A null point means that no press is waiting or that its drag has already begun.
        if (!(mouse->buttons() & Qt::LeftButton) || pressAt_.isNull()) return false;
        // The distance is the sum of both directions: 4 across and 6 down count as 10. Shorter
        // moves are left to the table, so a slightly shaky click does not become a drag.
        if ((mouse->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return false;
        // Cleared before the drag starts, because exec runs its own event loop and a further move
        // must not start a second drag.
        pressAt_ = QPoint();
        auto* data = new QMimeData();
        data->setData(kDNSRearrangeType, Rows_Data(owner_->mDNS_ServersTable));
        // With no row selected there is nothing to move. No QDrag has taken over the data yet, so
        // it has to be deleted here.
        if (data->data(kDNSRearrangeType).isEmpty()) {
          delete data;
          return false;
        }
        auto* drag = new QDrag(owner_->mDNS_ServersTable);
        // From here the drag object owns the data.
        drag->setMimeData(data);
        drag->exec(Qt::MoveAction);
        return true;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        // The enter event derives from the move event, so one cast serves both. The enter event
        // must be accepted too, or no drop would follow.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasFormat(kDNSRearrangeType)) {
          drag->setDropAction(Qt::MoveAction);
          drag->accept();
        } else {
          drag->ignore();
        }
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Returning true here keeps the table's own drop handling away from data it should not
        // insert.
        if (!drop->mimeData() || !drop->mimeData()->hasFormat(kDNSRearrangeType)) return true;
        // The set sorts the numbers and removes duplicates, so "2,0,2" becomes 0 and 2. Parts that
        // are not numbers are skipped.
        std::set<int> rows;
        for (const QByteArray& part : drop->mimeData()->data(kDNSRearrangeType).split(','))
          if (bool ok = false; part.toInt(&ok), ok) rows.insert(part.toInt());
        QTableWidget* table = owner_->mDNS_ServersTable;
        // A drop always falls between rows, at the proposed row.
        int row = table->rowAt(drop->position().toPoint().y());
        // Below the last row the drop goes to the end. On a row, the lower half means after it: if
        // row 1 covers y 30 to 59, a drop at 35 gives 1 and a drop at 50 gives 2.
        if (row < 0) row = table->rowCount();
        else if (drop->position().toPoint().y() > table->visualRect(table->model()->index(row, 0)).center().y()) ++row;
        // Both the row numbers and the target count positions before the move; moveDNSServers
        // allows for the shifts.
        owner_->moveDNSServers(rows, row);
        drop->setDropAction(Qt::MoveAction);
        drop->accept();
        return true;
      }
      default:
        return false;
    }
  }

 private:
  NQLEditProfileWindowController* owner_;
  // Where the left button went down, in viewport coordinates, or null.
  QPoint pressAt_;
};

NQLEditProfileWindowController::NQLEditProfileWindowController() : WiMAXDialogWindowController("NQLEditProfile") {}

NQLEditProfileWindowController::~NQLEditProfileWindowController() {
  // The table pointer is null if the window was never loaded. The watcher is taken off the
  // viewport before it is deleted.
  if (mDNS_ServersTable) mDNS_ServersTable->viewport()->removeEventFilter(mDNSWatcher);
  delete mDNSWatcher;
}

// Builds every tab whatever the profile is, since none is known yet. The connections made here
// stay valid for tabs that are later removed, because their widgets live on.
QWidget* NQLEditProfileWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Profile");
  auto* outer = new QVBoxLayout(dialog);
  mTabs = new QTabWidget();
  mTabs->setObjectName("mTabs");
  outer->addWidget(mTabs);

  // --- General
  mGeneralTab = new QWidget();
  mGeneralTab->setObjectName("General");
  {
    auto* v = new QVBoxLayout(mGeneralTab);
    auto* form = new QFormLayout();
    mProfileName = Line("mProfileName");
    form->addRow("Profile Name:", mProfileName);
    mMode = new QComboBox();
    mMode->setObjectName("mMode");
    // The item data records the place in kModes. It survives both translation of the text and
    // removal of the "Prompt" item, which changes the item positions.
    for (int i = 0; i < 3; ++i) mMode->addItem(QString::fromStdString(Profile_Texts::Localised(kModes[i])), i);
    form->addRow("Connection Mode:", mMode);
    v->addLayout(form);
    mAutoLaunchVPN = Check("Launch VPN after connecting", "mAutoLaunchVPN");
    mDisableProxyButton = Check("Disable proxy settings", "mDisableProxyButton");
    mAutoLaunchBrowser = Check("Open the web browser after connecting", "mAutoLaunchBrowser");
    v->addWidget(mAutoLaunchVPN);
    v->addWidget(mDisableProxyButton);
    v->addWidget(mAutoLaunchBrowser);
    mURLBox = new QGroupBox("Start Page");
    mURLBox->setObjectName("mURLBox");
    auto* urlRow = new QHBoxLayout(mURLBox);
    mStartURL = Line("mStartURL");
    urlRow->addWidget(mStartURL);
    v->addWidget(mURLBox);
    mAppLauncherBox = new QGroupBox("Application Launcher");
    mAppLauncherBox->setObjectName("mAppLauncherBox");
    auto* appRow = new QVBoxLayout(mAppLauncherBox);
    mAutoLaunchApps = Check("Launch applications after connecting", "mAutoLaunchApps");
    appRow->addWidget(mAutoLaunchApps);
    v->addWidget(mAppLauncherBox);
    mVisibilityBox = new QGroupBox("Visibility");
    mVisibilityBox->setObjectName("mVisibilityBox");
    auto* visRow = new QVBoxLayout(mVisibilityBox);
    mVisibilityButton = Check("Show this profile", "mVisibilityButton");
    visRow->addWidget(mVisibilityButton);
    v->addWidget(mVisibilityBox);
    v->addStretch(1);
  }
  mTabs->addTab(mGeneralTab, "General");

  // --- CDMA
  mCDMATab = new QWidget();
  mCDMATab->setObjectName("CDMA");
  {
    auto* form = new QFormLayout(mCDMATab);
    // Name and type are for display: loadSettings fills in the profile's display name and
    // "Packet", and neither is connected to a handler.
    mServiceName = Line("mServiceName");
    mServiceName->setReadOnly(true);
    mServiceType = Line("mServiceType");
    mServiceType->setReadOnly(true);
    mDialedNumber = Line("mDialedNumber");
    mMIP_ProfileNumberLabel = new QLabel("Mobile IP Profile:");
    mMIP_ProfileNumberLabel->setObjectName("mMIP_ProfileNumberLabel");
    mMIP_ProfileNumber = Line("mMIP_ProfileNumber");
    mUsername = Line("mUsername");
    mPassword = Line("mPassword");
    mPassword->setEchoMode(QLineEdit::Password);
    mAccessPointNameLabel = new QLabel("Access Point Name:");
    mAccessPointNameLabel->setObjectName("mAccessPointNameLabel");
    mAccessPointName = Line("mAccessPointName");
    form->addRow("Service Name:", mServiceName);
    form->addRow("Service Type:", mServiceType);
    form->addRow("Number:", mDialedNumber);
    form->addRow(mMIP_ProfileNumberLabel, mMIP_ProfileNumber);
    form->addRow("User Name:", mUsername);
    form->addRow("Password:", mPassword);
    form->addRow(mAccessPointNameLabel, mAccessPointName);
  }
  mTabs->addTab(mCDMATab, "CDMA");

  // --- IP settings
  mIPSettingsTab = new QWidget();
  mIPSettingsTab->setObjectName("IP Settings");
  {
    auto* v = new QVBoxLayout(mIPSettingsTab);
    mIPBox = new QGroupBox("IP Address");
    mIPBox->setObjectName("mIPBox");
    auto* ipForm = new QFormLayout(mIPBox);
    mIP_Radio = new QButtonGroup(mIPBox);
    auto* ipAuto = new QRadioButton("Obtain an IP address automatically");
    ipAuto->setObjectName("mIP_Radio_0");
    auto* ipManual = new QRadioButton("Use the following IP address:");
    ipManual->setObjectName("mIP_Radio_1");
    // Id 0 stands for automatic and 1 for manual. The DNS group uses the same ids, and radioRow,
    // setRadioRow and the mode handlers depend on them.
    mIP_Radio->addButton(ipAuto, 0);
    mIP_Radio->addButton(ipManual, 1);
    ipForm->addRow(ipAuto);
    ipForm->addRow(ipManual);
    mIPAddress = Line("mIPAddress");
    mSubnetMask = Line("mSubnetMask");
    mRouter = Line("mRouter");
    ipForm->addRow("IP Address:", mIPAddress);
    ipForm->addRow("Subnet Mask:", mSubnetMask);
    ipForm->addRow("Router:", mRouter);
    v->addWidget(mIPBox);
    mDNSBox = new QGroupBox("DNS Servers");
    mDNSBox->setObjectName("mDNSBox");
    auto* dns = new QVBoxLayout(mDNSBox);
    mDNS_Radio = new QButtonGroup(mDNSBox);
    auto* dnsAuto = new QRadioButton("Obtain DNS server addresses automatically");
    dnsAuto->setObjectName("mDNS_Radio_0");
    auto* dnsManual = new QRadioButton("Use the following DNS servers:");
    dnsManual->setObjectName("mDNS_Radio_1");
    mDNS_Radio->addButton(dnsAuto, 0);
    mDNS_Radio->addButton(dnsManual, 1);
    dns->addWidget(dnsAuto);
    dns->addWidget(dnsManual);
    mDNS_ServersTable = Table("mDNS_ServersTable", {"dns"});
    mDNS_ServersTable->horizontalHeader()->hide();
    // Several servers can be removed or dragged together, so this table replaces the single
    // selection set by Table.
    mDNS_ServersTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without this the viewport gets no drag and drop events, and the watcher would have nothing
    // to act on.
    mDNS_ServersTable->viewport()->setAcceptDrops(true);
    dns->addWidget(mDNS_ServersTable);
    auto* dnsButtons = new QHBoxLayout();
    mDNS_AddButton = Button("+", "mDNS_AddButton");
    mDNS_RemoveButton = Button("-", "mDNS_RemoveButton");
    dnsButtons->addWidget(mDNS_AddButton);
    dnsButtons->addWidget(mDNS_RemoveButton);
    dnsButtons->addStretch(1);
    dns->addLayout(dnsButtons);
    v->addWidget(mDNSBox);
  }
  mTabs->addTab(mIPSettingsTab, "IP Settings");

  // --- WiMAX
  mWiMAXTab = new QWidget();
  mWiMAXTab->setObjectName("WiMAX");
  {
    auto* v = new QVBoxLayout(mWiMAXTab);
    auto* identityRow = new QHBoxLayout();
    identityRow->addWidget(new QLabel("Identity:"));
    mIdentity = Line("mIdentity");
    mIdentity->setReadOnly(true);
    identityRow->addWidget(mIdentity, 1);
    mIdentityButton = Button("Identity…", "mIdentityButton");
    identityRow->addWidget(mIdentityButton);
    v->addLayout(identityRow);
    auto* authRow = new QHBoxLayout();
    mOverrideIdentity = Check("Override identity", "mOverrideIdentity");
    authRow->addWidget(mOverrideIdentity);
    authRow->addStretch(1);
    mCertificatesButton = Button("Certificates…", "mCertificatesButton");
    mPropertiesButton = Button("EAP Options…", "mPropertiesButton");
    authRow->addWidget(mCertificatesButton);
    authRow->addWidget(mPropertiesButton);
    v->addLayout(authRow);
    auto* lists = new QHBoxLayout();
    auto* napColumn = new QVBoxLayout();
    mUseNapFiltering = Check("Use NAP filtering", "mUseNapFiltering");
    napColumn->addWidget(mUseNapFiltering);
    mNapTable = Table("mNapTable", {"NAP ID"});
    napColumn->addWidget(mNapTable);
    auto* napButtons = new QHBoxLayout();
    mAddNapIdButton = Button("+", "mAddNapIdButton");
    mRemoveNapIdButton = Button("-", "mRemoveNapIdButton");
    mRemoveAllNapIdsButton = Button("Remove All", "mRemoveAllNapIdsButton");
    napButtons->addWidget(mAddNapIdButton);
    napButtons->addWidget(mRemoveNapIdButton);
    napButtons->addWidget(mRemoveAllNapIdsButton);
    napColumn->addLayout(napButtons);
    lists->addLayout(napColumn);
    auto* freqColumn = new QVBoxLayout();
    freqColumn->addWidget(new QLabel("Center Frequencies (kHz):"));
    mfreqTable = Table("mfreqTable", {"Frequency", "band"});
    freqColumn->addWidget(mfreqTable);
    auto* freqButtons = new QHBoxLayout();
    mAddFreqIdButton = Button("+", "mAddFreqIdButton");
    mRemoveFreqIdButton = Button("-", "mRemoveFreqIdButton");
    mRemoveAllFreqsButton = Button("Remove All", "mRemoveAllFreqsButton");
    freqButtons->addWidget(mAddFreqIdButton);
    freqButtons->addWidget(mRemoveFreqIdButton);
    freqButtons->addWidget(mRemoveAllFreqsButton);
    freqColumn->addLayout(freqButtons);
    lists->addLayout(freqColumn, 1);
    v->addLayout(lists);
  }
  mTabs->addTab(mWiMAXTab, "WiMAX");

  // --- Wi-Fi
  mWiFiTab = new QWidget();
  mWiFiTab->setObjectName("Wi-Fi");
  {
    auto* form = new QFormLayout(mWiFiTab);
    mSSID = Line("mSSID");
    mClosedNetwork = Check("Closed Network", "mClosedNetwork");
    mClosedNetwork->setEnabled(false);
    form->addRow("Network Name (SSID):", mSSID);
    form->addRow(mClosedNetwork);
  }
  mTabs->addTab(mWiFiTab, "Wi-Fi");

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  mCancelButton = Button("Cancel", "mCancelButton");
  mSaveButton = Button("Save", "mSaveButton");
  mSaveButton->setDefault(true);
  buttons->addWidget(mCancelButton);
  buttons->addWidget(mSaveButton);
  outer->addLayout(buttons);

  // --- actions
  for (QLineEdit* f : {mSSID, mProfileName, mStartURL, mUsername, mPassword, mAccessPointName, mDialedNumber,
                       mMIP_ProfileNumber, mIPAddress, mSubnetMask, mRouter})
    QObject::connect(f, &QLineEdit::textEdited, [this, f] {
      // textEdited comes from typing and not from setText, so fieldHasBeenChanged can update a
      // second field without being called again for it.
      if (!mLoading) fieldHasBeenChanged(f);
    });
  // The lambda keeps the bare key pointer, so the keys must outlive the window; string literals
  // do. The clicked signal does not come from setChecked, so filling the boxes changes no profile
  // value.
  auto toggle = [this](QCheckBox* box, const char* key) {
    QObject::connect(box, &QCheckBox::clicked, [this, box, key] { doToggle(key, box); });
  };
  toggle(mAutoLaunchVPN, "Veldra Profile Auto Launch VPN");
  toggle(mDisableProxyButton, "Disable Proxy Settings");
  toggle(mAutoLaunchApps, "Veldra Profile Enable Application Launcher");
  toggle(mAutoLaunchBrowser, "Veldra Profile Auto Launch Browser");
  toggle(mVisibilityButton, "Veldra Profile Visibility");
  QObject::connect(mUseNapFiltering, &QCheckBox::clicked, [this] { useNapFilteringChanged(); });
  QObject::connect(mOverrideIdentity, &QCheckBox::clicked, [this] { overrideIdentityChanged(); });
  // idClicked reports user clicks only. Code that selects a button through setRadioRow must call
  // the mode handler itself, as doAddDNSServer does.
  QObject::connect(mIP_Radio, &QButtonGroup::idClicked, [this](int) { doChangeIPMode(); });
  QObject::connect(mDNS_Radio, &QButtonGroup::idClicked, [this](int) { doChangeDNSMode(); });
  QObject::connect(mMode, QOverload<int>::of(&QComboBox::activated), [this](int) { doChangeMode(); });
  QObject::connect(mIdentityButton, &QPushButton::clicked, [this] { clickIdentityConfigure(); });
  QObject::connect(mCertificatesButton, &QPushButton::clicked, [this] { clickCertificates(); });
  QObject::connect(mPropertiesButton, &QPushButton::clicked, [this] { clickProperties(); });
  QObject::connect(mAddNapIdButton, &QPushButton::clicked, [this] { addNap(); });
  QObject::connect(mRemoveNapIdButton, &QPushButton::clicked, [this] { removeNap(); });
  QObject::connect(mRemoveAllNapIdsButton, &QPushButton::clicked, [this] { removeAllNaps(); });
  QObject::connect(mAddFreqIdButton, &QPushButton::clicked, [this] { addFrq(); });
  QObject::connect(mRemoveFreqIdButton, &QPushButton::clicked, [this] { removeFreq(); });
  QObject::connect(mRemoveAllFreqsButton, &QPushButton::clicked, [this] { removeAllFreqs(); });
  QObject::connect(mDNS_AddButton, &QPushButton::clicked, [this] { doAddDNSServer(); });
  QObject::connect(mDNS_RemoveButton, &QPushButton::clicked, [this] { doRemoveDNSServer(); });
  QObject::connect(mSaveButton, &QPushButton::clicked, [this] { doSave(); });
  QObject::connect(mCancelButton, &QPushButton::clicked, [this] { doCancel(); });
  QObject::connect(mNapTable, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    // itemChanged is also sent when code fills cells, so without the mLoading test a reload would
    // write its own texts back and run checkUI for each cell.
    if (!mLoading) setObjectValue("napids", item->row(), item->text().toStdString());
  });
  QObject::connect(mfreqTable, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    // The second column only repeats the bandwidths of the profile and is not stored.
    if (!mLoading && item->column() == 0) setObjectValue("centerfrequency", item->row(), item->text().toStdString());
  });
  QObject::connect(mDNS_ServersTable, &QTableWidget::itemChanged, [this](QTableWidgetItem* item) {
    if (mLoading) return;
    fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
    // A cell without a matching list entry is ignored. Otherwise just the "dns" key of the entry
    // is replaced, and its other keys stay.
    if (!list || !list->array() || item->row() >= static_cast<int>(list->array()->size())) return;
    (*list->array())[item->row()].set("dns", item->text().toStdString());
    checkUI();
  });
  for (QTableWidget* t : {mNapTable, mfreqTable, mDNS_ServersTable})
    QObject::connect(t->selectionModel(), &QItemSelectionModel::selectionChanged, [this, t] {
      if (mLoading) return;
      // A selection change matters for the Remove buttons. The NAP and frequency tables take part
      // only when loadSettings has found a WiMAX profile.
      if (t == mDNS_ServersTable || mObservingTables) checkUI();
    });
  mDNSWatcher = new DNS_Drop_Watcher(this);
  mDNS_ServersTable->viewport()->installEventFilter(mDNSWatcher);

  updateStaticValues();
  dialog->resize(560, 460);
  // Set last, because checkUI and reloadListTable use widgets made above and return at once until
  // this is true.
  mAwoken = true;
  return dialog;
}

void NQLEditProfileWindowController::updateStaticValues() {
  // NAP IDs take up to six hexadecimal digits, which is 24 bits, and frequencies up to seven
  // decimal digits, so 2597000 fits. A view does not own its delegate, so the table is given as
  // the parent.
  mNapTable->setItemDelegate(new Limited_Delegate(mNapTable, "[0-9a-fA-F]{0,6}"));
  mfreqTable->setItemDelegateForColumn(0, new Limited_Delegate(mfreqTable, "[0-9]{0,7}"));
}

int NQLEditProfileWindowController::doModalWithProfile(long index, fnd::Value::Array& profiles) {
  NQLEditProfileWindowController editor;
  if (!editor.window()) return editor.runModal();
  editor.loadSettings(index, profiles);
  return editor.runModal();
}

// Takes the page out of the tab bar without deleting it. The fields on it can still be filled
// safely, as loadSettings does with the SSID. A tab that is already gone is ignored.
void NQLEditProfileWindowController::removeTab(QWidget* tab) {
  const int i = mTabs->indexOf(tab);
  if (i >= 0) mTabs->removeTab(i);
}

void NQLEditProfileWindowController::setRadioRow(QButtonGroup* group, int row) {
  if (QAbstractButton* b = group->button(row)) b->setChecked(true);
}

// A group with no button checked reports -1, which is read as 0, the automatic choice.
int NQLEditProfileWindowController::radioRow(QButtonGroup* group) { return group->checkedId() < 0 ? 0 : group->checkedId(); }

// Gives -1 when nothing is selected, which the callers use as "no row".
int NQLEditProfileWindowController::selectedRow(QTableWidget* table) {
  const QModelIndexList rows = table->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void NQLEditProfileWindowController::loadSettings(long index, fnd::Value::Array& profiles) {
  // Loads the window if needed, so that the widgets used below exist.
  window();
  // Held while the widgets are filled, so that their change handlers don't treat the profile's own
  // values as edits.
  mLoading = true;
  // 1. The mode pop-up offers no "Prompt".
  const int prompt = mMode->findText("Prompt", Qt::MatchExactly | Qt::MatchCaseSensitive);
  // The items left keep their data 0 and 2, so doChangeMode still finds the right names. On a
  // second load the item is already gone and nothing is removed.
  if (prompt >= 0) mMode->removeItem(prompt);

  // 2. The application launcher box, as the feature file says.
  if (app::Controller_Services* controller = app::tarvelCMAppDelegate()) {
    if (auto supported = controller->Get_Feature("fm ::group ::feature :>id :=AppLauncher ::setting :>id :=FeatureSupported"))
      mAppLauncherBox->setVisible(isTrue(fnd::Value(*supported)));
    // Read second, so where both settings exist this one decides. With neither, the box stays as
    // it was built.
    if (auto setting = controller->Get_Feature("fm ::group ::feature :>id :=AppManager ::setting :>id :=DefaultProfileSetting"))
      mAppLauncherBox->setVisible(isTrue(fnd::Value(*setting)));
  }
  // 3.
  mTabs->setCurrentWidget(mGeneralTab);
  // 4.
  mProfileArray = &profiles;
  mProfileIndex = index;
  // An index outside the list means a new profile: with 3 profiles, 0 to 2 edit one of them, while
  // 3 and -1 start from an empty dictionary.
  if (index < 0 || index >= static_cast<long>(profiles.size())) mProfileIndex = -1;
  mNewProfile = mProfileIndex == -1;
  // This copy keeps the state at loading and is what checkUI compares the modified copy with.
  mProfileDictionary = mNewProfile ? fnd::Value(fnd::Value::Dictionary{}) : profiles[mProfileIndex];
  // An element that is not a dictionary is treated as an empty profile, so the key lookups below
  // have something to work on.
  if (!mProfileDictionary.isDictionary()) mProfileDictionary = fnd::Value(fnd::Value::Dictionary{});
  // 6.
  mModifiedProfileDictionary = mProfileDictionary;
  mDisableProxyButton->setChecked(Is_Yes(mModifiedProfileDictionary, "Disable Proxy Settings"));

  // 7. The tabs by technology.
  const fnd::Value* technology = mModifiedProfileDictionary.find("Veldra Profile Technology");
  // A carrier profile loses its technology's own tab and its name becomes read-only. Tabs are
  // removed below and not put back, so each profile needs a fresh window, as doModalWithProfile
  // gives it.
  const bool carrier = Text_Of(mModifiedProfileDictionary, "Veldra Profile Type") == "Carrier";
  mObservingTables = false;
  if (technology && technology->toString() == "CDMA Devices") {
    window()->setWindowTitle(QString::fromStdString(Profile_Texts::Localised("CDMA Profile")));
    for (QWidget* tab : {mIPSettingsTab, mWiMAXTab, mWiFiTab}) removeTab(tab);
    if (carrier) removeTab(mCDMATab);
    if (hasTab(mCDMATab))
      for (QWidget* w : std::initializer_list<QWidget*>{mDisableProxyButton, mAccessPointName, mAccessPointNameLabel,
                                                        mVisibilityBox})
        w->hide();
  } else if (technology && technology->toString() == "WiMAX") {
    window()->setWindowTitle("WiMAX Profile");
    for (QWidget* tab : {mCDMATab, mIPSettingsTab, mWiFiTab}) removeTab(tab);
    if (carrier) removeTab(mWiMAXTab);
    mObservingTables = true;
    if (carrier) mURLBox->hide();
  } else if (!technology) {
    // A profile with no technology, which includes a new one, keeps the General, IP Settings and
    // Wi-Fi tabs.
    for (QWidget* tab : {mCDMATab, mWiMAXTab}) removeTab(tab);
  } else {
    // For a technology not handled above, General is all that remains.
    for (QWidget* tab : {mCDMATab, mIPSettingsTab, mWiMAXTab, mWiFiTab}) removeTab(tab);
  }

  // 8. The bandwidths.
  mBandwidthString.clear();
  // The flags set to "1" are joined in this order: with bw10MHz and bw7MHz set, the text is
  // "10MHz, 7MHz". It must be ready before the frequency table is filled, which shows it in each
  // row.
  const std::pair<const char*, const char*> bands[] = {
      {"bw10MHz", "10MHz"}, {"bw5MHz", "5MHz"}, {"bw7MHz", "7MHz"}, {"bw875MHz", "8.75MHz"}};
  for (const auto& [key, text] : bands)
    if (Text_Of(mModifiedProfileDictionary, key) == "1")
      mBandwidthString += (mBandwidthString.empty() ? "" : ", ") + std::string(text);

  // 9. General.
  const std::string name = Profile_Texts::Display_Name(mModifiedProfileDictionary);
  mProfileName->setText(QString::fromStdString(name));
  // Renaming is open to profiles the user made and closed to carrier profiles, even if they carry
  // the user mark. The code can still set the text.
  mProfileName->setReadOnly(carrier || !Is_Yes(mModifiedProfileDictionary, "Veldra User Generated Profile"));
  mStartURL->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Veldra Profile Auto Launch Browser URL")));
  mSSID->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "SSID")));
  mAutoLaunchVPN->setChecked(Is_Yes(mModifiedProfileDictionary, "Veldra Profile Auto Launch VPN"));
  mUseNapFiltering->setChecked(Is_Yes(mModifiedProfileDictionary, "UseNapFiltering"));
  mAutoLaunchApps->setChecked(Is_Yes(mModifiedProfileDictionary, "Veldra Profile Enable Application Launcher"));
  mAutoLaunchBrowser->setChecked(Is_Yes(mModifiedProfileDictionary, "Veldra Profile Auto Launch Browser"));
  mVisibilityButton->setChecked(Is_Yes(mModifiedProfileDictionary, "Veldra Profile Visibility"));
  // A missing mode is shown as "Automatic" but is not written to the profile, so merely opening
  // the editor does not change it.
  const fnd::Value* mode = mModifiedProfileDictionary.find("Veldra Profile Mode");
  const int modeItem =
      mMode->findText(QString::fromStdString(Profile_Texts::Localised(mode ? mode->toString() : "Automatic")));
  // A mode that has no item, such as a stored "Prompt", leaves the pop-up where it is. The stored
  // value stays until the user picks another.
  if (modeItem >= 0) mMode->setCurrentIndex(modeItem);
  // 10.
  mURLBox->hide();
  // 11. CDMA.
  if (hasTab(mCDMATab)) {
    mServiceName->setText(QString::fromStdString(name));
    mServiceType->setText("Packet");
    mDialedNumber->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Dialed Number")));
    mMIP_ProfileNumber->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Veldra Profile MIP Index")));
    mUsername->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "identity.username")));
    mPassword->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "identity.password")));
    mAccessPointName->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Access Point Name")));
  }
  // 12. Wi-Fi.
  if (hasTab(mWiFiTab)) {
    mSSID->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "SSID")));
    mClosedNetwork->setChecked(Is_Yes(mModifiedProfileDictionary, "Closed Network"));
  }
  // 13. WiMAX.
  mLoading = false;
  if (hasTab(mWiMAXTab)) reloadWiMAXTables();
  mLoading = true;
  // 14. IP settings.
  if (hasTab(mIPSettingsTab)) {
    if (hasTab(mWiMAXTab)) {
      setRadioRow(mIP_Radio, Is_Yes(mModifiedProfileDictionary, "Obtain IP Manually") ? 1 : 0);
      mIPBox->show();
      for (QAbstractButton* b : mIP_Radio->buttons()) b->setEnabled(true);
      mIPAddress->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "IP Address")));
      mSubnetMask->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Subnet Address")));
      mRouter->setText(QString::fromStdString(Text_Of(mModifiedProfileDictionary, "Gateway Address")));
    } else {
      // Without a WiMAX tab the address part is reset to automatic, emptied and hidden. This
      // touches the widgets alone; address values in the profile stay as they are.
      setRadioRow(mIP_Radio, 0);
      for (QAbstractButton* b : mIP_Radio->buttons()) b->setEnabled(false);
      for (QLineEdit* f : {mIPAddress, mSubnetMask, mRouter}) f->clear();
      mIPBox->hide();
    }
    setRadioRow(mDNS_Radio, Is_Yes(mModifiedProfileDictionary, "Obtain DNS Manually") ? 1 : 0);
    // Entries that are not dictionaries are dropped, because the DNS table reads and writes the
    // "dns" key of each entry.
    fnd::Value::Array servers;
    if (const fnd::Value* stored = mModifiedProfileDictionary.find("DNS Servers"); stored && stored->array())
      for (const fnd::Value& entry : *stored->array())
        if (entry.isDictionary()) servers.push_back(entry);
    // Storing the filtered list makes table rows and list positions agree, which the edit, remove
    // and move code relies on.
    mModifiedProfileDictionary.set("DNS Servers", fnd::Value(servers));
    reloadDNSTable();
  }
  // Lowered before the final check, so user edits count from here on.
  mLoading = false;
  // 15.
  checkUI();
}

// --- text fields ----------------------------------------------------------------------------------------

void NQLEditProfileWindowController::fieldHasBeenChanged(QLineEdit* field) {
  // The value is stored on each keystroke, so the modified copy is current at any moment and
  // nothing has to be collected from these fields later.
  const std::string text = field->text().toStdString();
  fnd::Value& copy = mModifiedProfileDictionary;
  if (field == mSSID) copy.set("SSID", text);
  else if (field == mProfileName) copy.set("Veldra Profile Name", text);
  else if (field == mUsername) copy.set("identity.username", text);
  else if (field == mPassword) copy.set("identity.password", text);
  else if (field == mAccessPointName) copy.set("Access Point Name", text);
  else if (field == mIPAddress) copy.set("IP Address", text);
  else if (field == mSubnetMask) copy.set("Subnet Address", text);
  else if (field == mRouter) copy.set("Gateway Address", text);
  else if (field == mDialedNumber) {
    copy.set("Dialed Number", text);
    // The last but one character of the dial string is the profile digit: "123#" gives "3". A
    // string of one or two characters has no such place and leaves the index alone.
    if (text.size() > 2) {
      const std::string index(1, text[text.size() - 2]);
      copy.set("Veldra Profile MIP Index", index);
      mMIP_ProfileNumber->setText(QString::fromStdString(index));
    }
  } else if (field == mMIP_ProfileNumber) {
    std::string number = text;
    // The field holds a single character. Typing "4" after "3" makes "34", of which the last one
    // is kept, so a new digit replaces the old.
    if (number.size() > 1) {
      number = number.substr(number.size() - 1);
      mMIP_ProfileNumber->setText(QString::fromStdString(number));
    }
    copy.set("Veldra Profile MIP Index", number);
    // Only a number takes the place of the dial string's profile digit: a cleared field leaves the
    // dial string whole, so the next number typed still lands on that digit.
    std::string dial = mDialedNumber->text().toStdString();
    // Puts the digit back into the dial string, the reverse of the case above: "123#" with "5"
    // becomes "125#".
    if (dial.size() > 2 && number.size() == 1) {
      dial.replace(dial.size() - 2, 1, number);
      copy.set("Dialed Number", dial);
      mDialedNumber->setText(QString::fromStdString(dial));
    }
  } else if (field == mStartURL) {
    if (!text.empty())
      copy.set("Veldra Profile Auto Launch Browser URL",
               text.find("://") != std::string::npos ? text : fnd::substitute("http://%@", text));
  }
  checkUI();
}

// --- check boxes, radio buttons, mode ------------------------------------------------------------------

void NQLEditProfileWindowController::doToggle(const char* key, QAbstractButton* button) {
  // Stored as the texts that Is_Yes reads. Unticking writes "No" rather than removing the key, so
  // a key that was absent at first now exists.
  mModifiedProfileDictionary.set(key, button->isChecked() ? "Yes" : "No");
  checkUI();
}

void NQLEditProfileWindowController::useNapFilteringChanged() {
  mModifiedProfileDictionary.set("UseNapFiltering", mUseNapFiltering->isChecked() ? "Yes" : "No");
  checkUI();
}

void NQLEditProfileWindowController::doChangeIPMode() {
  mModifiedProfileDictionary.set("Obtain IP Manually", radioRow(mIP_Radio) == 0 ? "No" : "Yes");
  checkUI();
}

void NQLEditProfileWindowController::doChangeDNSMode() {
  // Manual does not last while the server list is empty: checkUI sets the choice back to
  // automatic.
  mModifiedProfileDictionary.set("Obtain DNS Manually", radioRow(mDNS_Radio) == 0 ? "No" : "Yes");
  checkUI();
}

void NQLEditProfileWindowController::doChangeMode() {
  const int item = mMode->currentIndex();
  if (item < 0) return;
  const fnd::Value info = fnd::Bundle::mainBundle() ? fnd::Bundle::mainBundle()->infoDictionary() : fnd::Value();
  // With localized names the item text may be a translation, so the fixed name is taken from
  // kModes by the item's number. Otherwise the text itself is stored.
  if (info.contains("LSHasLocalizedDisplayName")) {
    // The item's place among "Automatic", "Prompt" and "Manual" as the pop-up was made.
    const int mode = mMode->itemData(item).toInt();
    if (mode >= 0 && mode <= 2) mModifiedProfileDictionary.set("Veldra Profile Mode", kModes[mode]);
  } else {
    mModifiedProfileDictionary.set("Veldra Profile Mode", mMode->itemText(item).toStdString());
  }
  checkUI();
}

void NQLEditProfileWindowController::overrideIdentityChanged() {
  const bool alt = mOverrideIdentity->isChecked();
  const fnd::Value* user = mModifiedProfileDictionary.find(alt ? "identity.username.alt" : "identity.username.orig");
  const fnd::Value* realm = mModifiedProfileDictionary.find(alt ? "identity.realm.alt" : "identity.realm.orig");
  // Name and realm are replaced together or not at all, so an alternative name is not paired with
  // the original realm. If one is missing, checkUI sets the box again from the actual values.
  if (user && realm) {
    // Both pointers lead into the dictionary that the next lines change, so the values are copied
    // out first.
    const fnd::Value u = *user, r = *realm;
    mModifiedProfileDictionary.set("identity.username", u);
    mModifiedProfileDictionary.set("identity.realm", r);
  }
  checkUI();
}

// --- WiMAX dialogs --------------------------------------------------------------------------------------

void NQLEditProfileWindowController::clickIdentityConfigure() {
  // The dialog works on the modified copy, and the check afterwards picks up whatever it changed.
  // The two dialogs below are used in the same way.
  wimax::NQLAuthIdentityWindowController::doModalWithProfile(mModifiedProfileDictionary);
  checkUI();
}

void NQLEditProfileWindowController::clickCertificates() {
  wimax::ZVCertificateSelectionWindowController::doModalWithProfile(mModifiedProfileDictionary);
  checkUI();
}

void NQLEditProfileWindowController::clickProperties() {
  wimax::NQLAuthConfigurationWindowController::doModalWithProfile(mModifiedProfileDictionary);
  checkUI();
}

// --- NAP ID and frequency lists ---------------------------------------------------------------------------

void NQLEditProfileWindowController::reloadListTable(const char* key, QTableWidget* table) {
  if (!mAwoken) return;
  // The former state is put back at the end, so a reload during loading does not switch the
  // handlers on too early.
  const bool loading = mLoading;
  mLoading = true;
  const int selected = selectedRow(table);
  const fnd::Value* value = mModifiedProfileDictionary.find(key);
  // A missing key or a single value is shown as one row, blank or holding that value. An array
  // gets one row per element, so an empty array shows none.
  int rows = 1;
  if (value && value->array()) rows = static_cast<int>(value->array()->size());
  table->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    std::string text;
    if (value && value->array()) text = (*value->array())[row].toString();
    else if (value) text = value->toString();
    table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(text)));
    if (table->columnCount() > 1) {
      auto* band = new QTableWidgetItem(QString::fromStdString(mBandwidthString));
      // The bandwidth cell is the same in each row and can't be edited.
      band->setFlags(band->flags() & ~Qt::ItemIsEditable);
      table->setItem(row, 1, band);
    }
  }
  // Rebuilding keeps the selected row number, not the entry: after an insertion the new entry has
  // that number. A row past the end is not selected.
  if (selected >= 0 && selected < rows) table->selectRow(selected);
  mLoading = loading;
}

void NQLEditProfileWindowController::reloadWiMAXTables() {
  reloadListTable("napids", mNapTable);
  reloadListTable("centerfrequency", mfreqTable);
}

void NQLEditProfileWindowController::addEntry(const char* key, QTableWidget* table) {
  fnd::Value::Array list = As_List(mModifiedProfileDictionary, key);
  const int row = selectedRow(table);
  // A new "0" goes before the selected row: adding at row 1 of A, B gives A, 0, B. A row equal to
  // the size is allowed because a missing key shows one blank row over an empty list.
  if (row >= 0 && row <= static_cast<int>(list.size())) list.insert(list.begin() + row, fnd::Value("0"));
  else list.push_back(fnd::Value("0"));
  mModifiedProfileDictionary.set(key, fnd::Value(list));
  reloadListTable(key, table);
  checkUI();
}

void NQLEditProfileWindowController::removeEntry(const char* key, QTableWidget* table) {
  const int row = selectedRow(table);
  if (row < 0) return;
  fnd::Value::Array list = As_List(mModifiedProfileDictionary, key);
  // For the blank row of a missing key there is nothing to erase, but the empty array stored next
  // makes that row disappear.
  if (row < static_cast<int>(list.size())) list.erase(list.begin() + row);
  mModifiedProfileDictionary.set(key, fnd::Value(list));
  reloadListTable(key, table);
  checkUI();
}

void NQLEditProfileWindowController::removeAllEntries(const char* key, QTableWidget* table) {
  // Stores an empty array instead of removing the key, since a missing key would be shown as one
  // blank row.
  mModifiedProfileDictionary.set(key, fnd::Value(fnd::Value::Array{}));
  reloadListTable(key, table);
  checkUI();
}

void NQLEditProfileWindowController::setObjectValue(const char* key, int row, const std::string& text) {
  fnd::Value* value = mModifiedProfileDictionary.find(key);
  // In an array the edited element is replaced, and a row past its end is ignored except for the
  // first frequency of an empty list. A missing or single value becomes a single text, not a list
  // of one.
  if (value && value->array()) {
    fnd::Value::Array& list = *value->array();
    if (row >= 0 && row < static_cast<int>(list.size())) list[row] = fnd::Value(text);
    else if (std::string(key) == "centerfrequency" && list.empty()) list.insert(list.begin(), fnd::Value(text));
  } else {
    mModifiedProfileDictionary.set(key, text);
  }
  checkUI();
}

// --- DNS servers ------------------------------------------------------------------------------------------

void NQLEditProfileWindowController::reloadDNSTable() {
  const bool loading = mLoading;
  mLoading = true;
  const fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
  // Unlike the NAP and frequency tables, a missing list gives no rows here, so a new server starts
  // with the add button.
  const int rows = list && list->array() ? static_cast<int>(list->array()->size()) : 0;
  mDNS_ServersTable->setRowCount(rows);
  for (int row = 0; row < rows; ++row)
    mDNS_ServersTable->setItem(row, 0,
                               new QTableWidgetItem(QString::fromStdString((*list->array())[row]["dns"].toString())));
  mLoading = loading;
}

// Moves the text of an open cell editor into the list. Adding and removing rebuild the table, and
// text still in the editor would be lost with it.
void NQLEditProfileWindowController::finalizeAnyInlineDNSEditing() {
  if (!mDNS_ServersTable) return;
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  // The focus widget counts only if it is a visible line edit inside this table; a field elsewhere
  // in the window must not be committed here.
  if (!editor || !editor->isVisible() || !mDNS_ServersTable->viewport()->isAncestorOf(editor)) return;
  // Read before the editor closes, since closing may change the current cell.
  const QModelIndex index = mDNS_ServersTable->currentIndex();
  // These two are protected slots of the view, so they are called by name through the meta-object
  // system.
  QMetaObject::invokeMethod(mDNS_ServersTable, "commitData", Q_ARG(QWidget*, editor));
  QMetaObject::invokeMethod(mDNS_ServersTable, "closeEditor", Q_ARG(QWidget*, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
  // Looked up after the commit, whose handlers can change the dictionary. The text is then written
  // directly as well, so the list has it even if the commit did not get there. Closing merely
  // schedules the editor's deletion, so its text is still readable.
  fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
  if (list && list->array() && index.isValid() && index.row() < static_cast<int>(list->array()->size()))
    (*list->array())[index.row()].set("dns", editor->text().toStdString());
}

void NQLEditProfileWindowController::doAddDNSServer() {
  // Must come first: the reload below replaces the cell being edited.
  finalizeAnyInlineDNSEditing();
  fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
  if (!list || !list->array()) {
    mModifiedProfileDictionary.set("DNS Servers", fnd::Value(fnd::Value::Array{}));
    // The old pointer was null or led to a value that is not an array, so the new array is looked
    // up again.
    list = mModifiedProfileDictionary.find("DNS Servers");
  }
  list->array()->push_back(fnd::Value::dictionaryOf({{"dns", ""}}));
  reloadDNSTable();
  const int row = mDNS_ServersTable->rowCount() - 1;
  mDNS_ServersTable->selectRow(row);
  // Adding a server implies manual mode. This comes after the entry is in the list, because
  // checkUI turns manual off while the list is empty. Setting the button sends no click, so the
  // handler is called directly.
  setRadioRow(mDNS_Radio, 1);
  doChangeDNSMode();
  // Editing starts last, on the item made by the reload, so the user can type the server at once.
  mDNS_ServersTable->editItem(mDNS_ServersTable->item(row, 0));
}

void NQLEditProfileWindowController::doRemoveDNSServer() {
  finalizeAnyInlineDNSEditing();
  fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
  std::set<int> rows;
  for (const QModelIndex& index : mDNS_ServersTable->selectionModel()->selectedRows()) rows.insert(index.row());
  // Goes from the highest row down, so an erased entry does not shift those still to be erased:
  // for rows 1 and 3, entry 3 goes first and 1 is still in place.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if (list && list->array() && *it < static_cast<int>(list->array()->size()))
      list->array()->erase(list->array()->begin() + *it);
  mDNS_ServersTable->clearSelection();
  reloadDNSTable();
  checkUI();
}

void NQLEditProfileWindowController::moveDNSServers(const std::set<int>& rows, int row) {
  fnd::Value* stored = mModifiedProfileDictionary.find("DNS Servers");
  if (!stored || !stored->array() || rows.empty()) return;
  fnd::Value::Array& list = *stored->array();
  // One row number outside the list cancels the whole move before anything has changed.
  for (int r : rows)
    if (r < 0 || r >= static_cast<int>(list.size())) return;
  if (row < 0) row = 0;
  int insertion = std::min(row, static_cast<int>(list.size()));
  int movedAtOrAfter = 0;
  // Works from the last row up, which keeps the moved entries in their order. Moving rows 0 and 3
  // of A B C D to 2: D goes to 2, giving A B D C; then A is taken out and put in at 1, giving B A
  // D C.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const int index = *it;
    if (index >= insertion) {
      // Each entry already lifted from below pushes the ones not yet handled down by one. For rows
      // 2 and 3 moved to 0, the entry from row 2 is at 3 by its turn.
      const int from = index + movedAtOrAfter;
      fnd::Value entry = list[from];
      list.erase(list.begin() + from);
      list.insert(list.begin() + insertion, entry);
      ++movedAtOrAfter;
    } else {
      // Taking out an entry above the target closes its gap, so the target moves up by one. The
      // next entry then lands just before this one.
      --insertion;
      fnd::Value entry = list[index];
      list.erase(list.begin() + index);
      list.insert(list.begin() + insertion, entry);
    }
  }
  // Counts the moved rows that stood above the target. In the example above that is one, so the
  // moved block begins at 2 - 1 = 1.
  int above = 0;
  for (int r : rows)
    if (r < row) ++above;
  reloadDNSTable();
  const int first = row - above;
  mDNS_ServersTable->clearSelection();
  // In extended mode each selectRow replaces the selection, so the table is switched to a mode
  // that adds rows for the length of the loop.
  mDNS_ServersTable->setSelectionMode(QAbstractItemView::MultiSelection);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) mDNS_ServersTable->selectRow(first + i);
  mDNS_ServersTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
  checkUI();
}

// --- interface check --------------------------------------------------------------------------------------

void NQLEditProfileWindowController::checkUI() {
  // Nothing can be checked before the widgets exist. Save is then enabled when the copy differs
  // from the loaded profile, so undoing an edit by hand disables it again; a profile marked
  // "Virgin Profile" can be saved unchanged.
  if (!mAwoken) return;
  // 1.
  mSaveButton->setEnabled(!(mModifiedProfileDictionary == mProfileDictionary) ||
                          Is_Yes(mModifiedProfileDictionary, "Virgin Profile"));
  // 2.
  mStartURL->setEnabled(mAutoLaunchBrowser->isChecked());
  // 3.
  if (hasTab(mIPSettingsTab)) {
    // The three address fields follow the radio choice and can be filled in just for manual.
    const bool manual = radioRow(mIP_Radio) != 0;
    for (QLineEdit* f : {mIPAddress, mSubnetMask, mRouter}) f->setEnabled(manual);
  }
  // 4.
  if (hasTab(mWiMAXTab)) {
    mRemoveNapIdButton->setEnabled(selectedRow(mNapTable) >= 0);
    mRemoveFreqIdButton->setEnabled(selectedRow(mfreqTable) >= 0);
    const fnd::Value* user = mModifiedProfileDictionary.find("identity.username");
    const fnd::Value* realm = mModifiedProfileDictionary.find("identity.realm");
    const fnd::Value* userOrig = mModifiedProfileDictionary.find("identity.username.orig");
    const fnd::Value* realmOrig = mModifiedProfileDictionary.find("identity.realm.orig");
    // The box reflects the values: it is ticked when name or realm differs from its stored
    // original, and cleared when one of the four values is missing. Setting it sends no click, so
    // overrideIdentityChanged does not run.
    mOverrideIdentity->setChecked(user && realm && userOrig && realmOrig &&
                                  (!(*user == *userOrig) || !(*realm == *realmOrig)));
    // Name and realm are joined without a separator, and a missing part is left out.
    mIdentity->setText(QString::fromStdString((user ? user->toString() : "") + (realm ? realm->toString() : "")));
  }
  // 5.
  if (hasTab(mIPSettingsTab)) {
    const fnd::Value* list = mModifiedProfileDictionary.find("DNS Servers");
    const bool empty = !list || !list->array() || list->array()->empty();
    // Manual DNS without any server is turned back to automatic, in the button and in the profile.
    // This happens after the last server is removed and also when manual is chosen with an empty
    // list.
    if (empty && radioRow(mDNS_Radio) != 0) {
      setRadioRow(mDNS_Radio, 0);
      mModifiedProfileDictionary.set("Obtain DNS Manually", "No");
      // The line above may have changed the copy after Save was first set, so the comparison is
      // made again.
      mSaveButton->setEnabled(!(mModifiedProfileDictionary == mProfileDictionary) ||
                              Is_Yes(mModifiedProfileDictionary, "Virgin Profile"));
    }
  }
}

}  // namespace pgs
