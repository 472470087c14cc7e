/*
 * Shows the event log as a filtered table with totals, dates and a reset. A changed filter drops
 * the loaded text and resets the table model; the view then asks for its row count, and that
 * request reads, splits and filters the log again. Cells are parsed from their line on demand,
 * with one record kept between calls. The lines are views into the text held in mLog, so both are
 * dropped together. The single controller lives in a static slot from its first request until its
 * window closes.
 */
#include "settings_and_logs/NQLEventHistoryManagerWindowController.h"

#include <fmt/format.h>

#include <QAbstractTableModel>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/HardwareTreeServices.h"
#include "foundation/DateFormat.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "settings_and_logs/Flushing_Text_Logs.h"
#include "settings_and_logs/NQLEventDetailWindowController.h"
#include "settings_and_logs/NQLSettings.h"

namespace sal {

namespace {

// text() takes this answer from localise(), like an empty one, to mean that the key has no
// translation.
constexpr const char* kNoText = "#####";

// The slot itself is on the heap and is never deleted, so no controller or widget is destroyed
// during static destruction at exit.
std::unique_ptr<NQLEventHistoryManagerWindowController>& sharedSlot() {
  static auto* slot = new std::unique_ptr<NQLEventHistoryManagerWindowController>();
  return *slot;
}

// Hands back the lookup's raw answer, kNoText included; text() is the variant with a fallback. It
// is also passed as a callback to the record filter and to eventTypeText().
std::string localise(const std::string& key) { return app::Controller_Text(key); }

// The localised text of `key`, or `fallback` when no table holds it.
std::string text(const char* key, const char* fallback) {
  std::string t = localise(key);
  return t == kNoText || t.empty() ? fallback : t;
}

// False when no object fills the role. When true, applyCurrentFilter() recomputes the totals on
// every pass.
bool kestrelEdition() {
  auto* c = app::Controller_Role<app::Controller_Main_Window_Services>();
  return c && c->Is_Skin_Choice_Kestrel_Canada();
}

// Keeps the calendar day only; the time of day is lost, which is why the controller keeps its own
// fnd::Date beside each field.
QDate qDate(fnd::Date date) {
  const fnd::DateComponents c = fnd::components(date);
  return QDate(c.year, c.month, c.day);
}

// The day of `day` at noon, local time.
fnd::Date noonOf(const QDate& day) {
  fnd::DateComponents c;
  c.year = day.year();
  c.month = day.month();
  c.day = day.day();
  // Noon is twelve hours from either midnight, so a clock change of an hour cannot push the result
  // into a neighbouring day when qDate() converts it back.
  c.hour = 12;
  return fnd::dateFromComponents(c);
}

}  // namespace

// ---- the table's data source ---------------------------------------------------------------------

class NQLEventHistoryManagerWindowController::Table_Model : public QAbstractTableModel {
 public:
  explicit Table_Model(NQLEventHistoryManagerWindowController* owner) : owner_(owner) {}
  int rowCount(const QModelIndex& parent) const override {
    // The table is flat, so a valid parent has no children. For the root this call may read the
    // whole log, as numberOfRowsInTableView() loads lazily.
    return parent.isValid() ? 0 : owner_->numberOfRowsInTableView();
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
  }
  // The column number picks an identifier from columns(), and the owner turns that and the row
  // into text. No value gives an invalid QVariant, which the view draws as a blank cell.
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    std::optional<std::string> v = owner_->tableView_objectValueForTableColumn_row(columns()[index.column()], index.row());
    return v ? QVariant(QString::fromStdString(*v)) : QVariant();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Titles match columns() by position, six of each: a column added, removed or moved there
    // needs the same change here.
    static const char* const kTitles[] = {"Date", "Type", "Event", "Technology", "Duration", "Data"};
    return QString::fromUtf8(kTitles[section]);
  }
  // Nothing changes between the two calls because the caller has already dropped the data. The
  // reset alone makes the view forget its rows and selection and ask for the row count again.
  void reload() {
    beginResetModel();
    endResetModel();
  }

 private:
  // Not owned. It must outlive every request the view can make through the model.
  NQLEventHistoryManagerWindowController* owner_;
};

// Notices the date picker going away (a click elsewhere, Escape).
class NQLEventHistoryManagerWindowController::Picker_Watcher : public QObject {
 public:
  explicit Picker_Watcher(NQLEventHistoryManagerWindowController* owner) : owner_(owner) {}
  // Only observes: the base class answers false, so the event still reaches the picker. Hiding by
  // code, as in windowWillClose(), passes through here as well.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) owner_->pickerClosed();
    return QObject::eventFilter(watched, event);
  }

 private:
  NQLEventHistoryManagerWindowController* owner_;
};

// ---- the shared window ---------------------------------------------------------------------------

NQLEventHistoryManagerWindowController::NQLEventHistoryManagerWindowController() : app::NQLWindowController(nibName()) {
  // The default range is the last 86400 seconds, one day. awakeFromNib() sets it afresh when the
  // window is built; these values serve callers that ask for the dates before that.
  mToDate = fnd::Date::now();
  mFromDate = mToDate.adding(-86400.0);
}

// The picker is a top-level widget without a parent, so nothing else deletes it. The filter is
// taken off first, found by the object name given in loadWindow(), so that a Hide event raised by
// the deletion cannot call pickerClosed() on a controller being destroyed.
NQLEventHistoryManagerWindowController::~NQLEventHistoryManagerWindowController() {
  if (mPickerWindow) {
    mPickerWindow->removeEventFilter(mPickerWindow->findChild<QObject*>("Picker_Watcher"));
    delete mPickerWindow;
  }
}

// These strings are also the keys looked up in a record. Their order fixes the table's columns,
// the titles in headerData() and the widths in loadWindow(), which go by index.
const std::vector<std::string>& NQLEventHistoryManagerWindowController::columns() {
  static const std::vector<std::string> c = {"localTimeStamp", "messageType", "eventtype",
                                             "technology",     "duration",    "totalBytes"};
  return c;
}

// Null before the first request, and again as soon as windowWillClose() has emptied the slot.
NQLEventHistoryManagerWindowController* NQLEventHistoryManagerWindowController::existing() { return sharedSlot().get(); }

// The window is not built here, so the widget pointers of a new controller are still null; that is
// why many methods test them.
NQLEventHistoryManagerWindowController& NQLEventHistoryManagerWindowController::sharedWindowControllerWithoutShowing() {
  if (!sharedSlot()) sharedSlot() = std::make_unique<NQLEventHistoryManagerWindowController>();
  return *sharedSlot();
}

NQLEventHistoryManagerWindowController& NQLEventHistoryManagerWindowController::sharedWindowController() {
  NQLEventHistoryManagerWindowController& c = sharedWindowControllerWithoutShowing();
  // Comes first because the steps below work on the widgets. updateLastResetDisplay() then marks
  // the totals stale, and updateTotals() does nothing unless the log is already loaded; otherwise
  // the totals are filled in by the first load.
  c.window();
  c.setupSessionsInterface();
  c.updateLastResetDisplay();
  c.updateTotals();
  c.updateTechnologyMenu();
  c.setupDoubleAction();
  app::NQLAlert::displayAlert_withInfo(
      text("kWarning", "Warning"),
      text("WARNING_ByteTotals", "The data totals shown here are estimates and may differ from the totals on your bill."),
      true, false);
  // The alert may have run a modal loop in which the window was closed.
  if (NQLEventHistoryManagerWindowController* open = existing(); open == &c) c.showWindow();
  return c;
}

// Builds every widget first, then connects the signals, and calls awakeFromNib() last, since that
// uses the date fields, the buttons, the model and the labels.
QWidget* NQLEventHistoryManagerWindowController::loadWindow() {
  auto* window = new QWidget();
  window->setObjectName(QString::fromStdString(nibName()));
  window->setWindowTitle("Event History");
  auto* outer = new QVBoxLayout(window);

  mLastResetLabel = new QLabel();
  mLastResetLabel->setObjectName("mLastResetLabel");
  outer->addWidget(mLastResetLabel);

  auto* filters = new QHBoxLayout();
  filters->addWidget(new QLabel("Technology:"));
  mTechPopup = new QComboBox();
  mTechPopup->setObjectName("mTechPopup");
  mTechPopup->addItem(QString::fromStdString(text("All", "All")));
  filters->addWidget(mTechPopup);
  filters->addWidget(new QLabel("Type:"));
  mTypePopup = new QComboBox();
  mTypePopup->setObjectName("mTypePopup");
  // The visible text doubles as the filter value: applyCurrentFilter() passes on the chosen item's
  // localised text, and no separate key is stored with the item.
  for (const char* type : {"All", "Start", "End", "Error"}) mTypePopup->addItem(QString::fromStdString(text(type, type)));
  filters->addWidget(mTypePopup);
  mUseDateRange = new QCheckBox("Use date range");
  mUseDateRange->setObjectName("mUseDateRange");
  filters->addWidget(mUseDateRange);
  // Adds a date field and its calendar button to the filter row. The button comes back through the
  // reference and the field as the result.
  auto dateField = [&](const char* name, QToolButton*& button, const char* buttonName) {
    auto* field = new QDateEdit();
    field->setObjectName(name);
    field->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    filters->addWidget(field);
    button = new QToolButton();
    button->setObjectName(buttonName);
    button->setText("...");
    // Checkable so that the button stays pressed while its picker is open; pickerClosed() releases
    // it.
    button->setCheckable(true);
    filters->addWidget(button);
    return field;
  };
  filters->addWidget(new QLabel("From:"));
  mFromDateField = dateField("mFromDateField", mFromCalendarButton, "mFromCalendarButton");
  filters->addWidget(new QLabel("To:"));
  mToDateField = dateField("mToDateField", mToCalendarButton, "mToCalendarButton");
  filters->addStretch(1);
  outer->addLayout(filters);

  mEventTable = new QTableView();
  mEventTable->setObjectName("mEventTable");
  mModel = new Table_Model(this);
  // A view does not take ownership of its model, so the table is made the parent and deletes it.
  mModel->setParent(mEventTable);
  mEventTable->setModel(mModel);
  mEventTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  mEventTable->setSelectionMode(QAbstractItemView::SingleSelection);
  mEventTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  mEventTable->verticalHeader()->setVisible(false);
  // Every row has the one height: the view never measures the rows of a long log.
  mEventTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // One text line plus 6 pixels: a font 14 pixels high gives rows of 20.
  mEventTable->verticalHeader()->setDefaultSectionSize(mEventTable->fontMetrics().height() + 6);
  mEventTable->horizontalHeader()->setStretchLastSection(true);
  // Index 2 is the event text and index 0 the time stamp. The first five columns take 150 + 90 +
  // 300 + 90 + 90 = 720 pixels; the last one stretches over what remains of the table's width.
  for (int i = 0; i < static_cast<int>(columns().size()); ++i)
    mEventTable->setColumnWidth(i, i == 2 ? 300 : i == 0 ? 150 : 90);
  outer->addWidget(mEventTable, 1);

  auto* bottom = new QHBoxLayout();
  auto* totals = new QGroupBox("Totals");
  auto* totalsLayout = new QVBoxLayout(totals);
  auto label = [](const char* name, QVBoxLayout* layout) {
    auto* l = new QLabel();
    l->setObjectName(name);
    layout->addWidget(l);
    return l;
  };
  mSessionsLabel = label("mSessionsLabel", totalsLayout);
  mDurationLabel = label("mDurationLabel", totalsLayout);
  mBytesLabel = label("mBytesLabel", totalsLayout);
  bottom->addWidget(totals);
  mWiMAXBox = new QGroupBox("WiMAX");
  mWiMAXBox->setObjectName("mWiMAXBox");
  auto* wimaxLayout = new QVBoxLayout(mWiMAXBox);
  mWiMAXSessionsLabel = label("mWiMAXSessionsLabel", wimaxLayout);
  mWiMAXDurationLabel = label("mWiMAXDurationLabel", wimaxLayout);
  mWiMAXBytesLabel = label("mWiMAXBytesLabel", wimaxLayout);
  bottom->addWidget(mWiMAXBox);
  mUsageBox = new QGroupBox("Usage");
  mUsageBox->setObjectName("mUsageBox");
  auto* usageLayout = new QVBoxLayout(mUsageBox);
  mUsageButton = new QPushButton("View Usage Online...");
  mUsageButton->setObjectName("mUsageButton");
  usageLayout->addWidget(mUsageButton);
  bottom->addWidget(mUsageBox);
  bottom->addStretch(1);
  outer->addLayout(bottom);

  auto* buttons = new QHBoxLayout();
  auto* help = new QPushButton("?");
  help->setObjectName("mHelpButton");
  buttons->addWidget(help);
  buttons->addStretch(1);
  mResetButton = new QPushButton("Reset...");
  mResetButton->setObjectName("mResetButton");
  buttons->addWidget(mResetButton);
  mUpdateButton = new QPushButton("Update");
  mUpdateButton->setObjectName("mUpdateButton");
  buttons->addWidget(mUpdateButton);
  outer->addLayout(buttons);

  // As a Qt::Popup it closes by itself on a click outside it. Having no parent, it is deleted by
  // the destructor.
  mPickerWindow = new QWidget(nullptr, Qt::Popup);
  mPickerWindow->setObjectName("mPickerWindow");
  auto* pickerLayout = new QVBoxLayout(mPickerWindow);
  pickerLayout->setContentsMargins(0, 0, 0, 0);
  mDatePicker = new QCalendarWidget();
  mDatePicker->setObjectName("mDatePicker");
  pickerLayout->addWidget(mDatePicker);
  mPickerWindow->adjustSize();
  // A child of the picker, so it is deleted with it. The object name matters: the destructor finds
  // the filter by it.
  auto* watcher = new Picker_Watcher(this);
  watcher->setObjectName("Picker_Watcher");
  watcher->setParent(mPickerWindow);
  mPickerWindow->installEventFilter(watcher);

  // Connected only now because adding the first item to a popup changes its current index, which
  // would have started a reload during construction.
  QObject::connect(help, &QPushButton::clicked, [this] { performHelp(); });
  QObject::connect(mResetButton, &QPushButton::clicked, [this] { doResetClick(); });
  QObject::connect(mUpdateButton, &QPushButton::clicked, [this] { doUpdateClick(); });
  QObject::connect(mUsageButton, &QPushButton::clicked, [this] { doSelfServeUsageClick(); });
  // The date controls are enabled or disabled first, then the list is loaded again with or without
  // the range.
  QObject::connect(mUseDateRange, &QCheckBox::toggled, [this] {
    doDateRangeClick();
    doUpdateClick();
  });
  QObject::connect(mTechPopup, &QComboBox::currentIndexChanged, [this] { doUpdateClick(); });
  QObject::connect(mTypePopup, &QComboBox::currentIndexChanged, [this] { doUpdateClick(); });
  QObject::connect(mFromCalendarButton, &QToolButton::clicked, [this] { doCalendarButtonClick(mFromCalendarButton); });
  QObject::connect(mToCalendarButton, &QToolButton::clicked, [this] { doCalendarButtonClick(mToCalendarButton); });
  // dateChanged also fires when showDateInField() sets the field. Without the test, showing a date
  // of 15:30 today would come back as noon today and start a reload; only an edit by the user may
  // do that.
  QObject::connect(mFromDateField, &QDateEdit::dateChanged, [this](const QDate& d) {
    if (mSettingDate) return;
    setFromDate(noonOf(d));
    doUpdateClick();
  });
  QObject::connect(mToDateField, &QDateEdit::dateChanged, [this](const QDate& d) {
    if (mSettingDate) return;
    setToDate(noonOf(d));
    doUpdateClick();
  });
  // The button that opened the picker decides which date is set. With no picker button the click
  // is ignored. The picker stays open after a choice.
  QObject::connect(mDatePicker, &QCalendarWidget::clicked, [this](const QDate& d) {
    if (mPickerButton == mFromCalendarButton) setFromDate(noonOf(d));
    else if (mPickerButton == mToCalendarButton) setToDate(noonOf(d));
    else return;
    doUpdateClick();
  });
  window->resize(900, 560);
  awakeFromNib();
  return window;
}

void NQLEventHistoryManagerWindowController::awakeFromNib() {
  // The view already asks for its row count in setModel(), while loadWindow() is still building.
  // Until this flag is set the answer is 0 and the log is not read.
  mAwoken = true;
  mToDate = fnd::Date::now();
  mFromDate = mToDate.adding(-86400.0);
  showDateInField(mFromDateField, mFromDate);
  showDateInField(mToDateField, mToDate);
  mFromCalendarButton->setChecked(false);
  mToCalendarButton->setChecked(false);
  doDateRangeClick();
  // The view was told 0 rows before; the reset makes it ask again, now that the log may be read.
  reloadTable();
  if (app::Controller_Services* c = app::tarvelCMAppDelegate()) {
    std::optional<std::string> hide =
        c->Get_Feature("fm ::group ::feature :>id :=EventHistory ::setting :>id :=HideBytesTxRxOnly");
    // Hides both byte labels when the setting reads as true; a missing setting leaves them
    // visible. The table's data column is not affected.
    if (hide && app::isTrue(fnd::Value(*hide))) {
      mBytesLabel->setHidden(true);
      mWiMAXBytesLabel->setHidden(true);
    }
  }
}

void NQLEventHistoryManagerWindowController::setupSessionsInterface() {
  if (mWiMAXBox) mWiMAXBox->setHidden(true);
}

// Runs on every request for the window, so findText() keeps an item from being added twice.
// Signals are blocked so that filling the popup cannot start a reload.
void NQLEventHistoryManagerWindowController::updateTechnologyMenu() {
  if (!mTechPopup) return;
  const QSignalBlocker block(mTechPopup);
  for (const char* item : {"CDMA", "WiMAX"})
    if (mTechPopup->findText(item) < 0) mTechPopup->addItem(item);
}

void NQLEventHistoryManagerWindowController::setupDoubleAction() {
  if (mEventTable)
    QObject::connect(mEventTable, &QTableView::doubleClicked, [this](const QModelIndex&) { doDisplayEventDetail(); });
}

// Only tells the view to ask again. To read the log afresh, call releaseLogData() first, as
// doUpdateClick() does.
void NQLEventHistoryManagerWindowController::reloadTable() {
  if (mModel) mModel->reload();
}

// ---- the list ------------------------------------------------------------------------------------

int NQLEventHistoryManagerWindowController::numberOfRowsInTableView() {
  if (!mAwoken) return 0;
  // The first request after a release does the reading. If the log cannot be read, mLoaded stays
  // false, so the answer is 0 and the next request tries again.
  if (!mLoaded) {
    int count = getFilteredEventLog();
    app::Controller_Log(fmt::format("Filtered: Number of rows: {}, {}", mLogLines.size(), count));
    return count;
  }
  const int count = static_cast<int>(mLogLines.size());
  app::Controller_Log(fmt::format("All: Number of rows: {}, {}", mLogLines.size(), count));
  return count;
}

// Replaces the text and the lines with a fresh, filtered copy. Without a log or its bytes the list
// stays empty and counts as not loaded.
int NQLEventHistoryManagerWindowController::getFilteredEventLog() {
  releaseLogData();
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  Event_Text_Logs* log = c ? c->Get_Event_Log() : nullptr;
  std::optional<fnd::Bytes> bytes = log ? log->Fetch_Entire_Active_Log() : std::nullopt;
  if (!log || !bytes) return 0;
  // ASCII text: a byte outside it stands for itself, as the decoder would not read it.
  mLog.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // The lines are string_views into mLog, so mLog must not change while they are in use.
  mLogLines = Event_History_Records::splitLines(mLog, Flushing_Text_Logs::Get_Newline_String());
  // Set before filtering because updateTotals(), reached through applyCurrentFilter(), returns at
  // once while nothing is loaded.
  mLoaded = true;
  applyCurrentFilter();
  return static_cast<int>(mLogLines.size());
}

// The lines go before the text they point into. The kept record goes too, or a row of the next
// list could be answered with the old row's values.
void NQLEventHistoryManagerWindowController::releaseLogData() {
  mLogLines.clear();
  mLog.clear();
  mLoaded = false;
  mCurrentLineDictionary.reset();
  mCurrentRow = -1;
}

// Narrows mLogLines in place: rejected lines are gone until the log is read again. A wider filter
// therefore needs doUpdateClick(), not just another call here. A popup left on the "All" text sets
// no condition.
void NQLEventHistoryManagerWindowController::applyCurrentFilter() {
  Event_Filter filter;
  if (mUseDateRange && mUseDateRange->isChecked()) {
    filter.from = mFromDate;
    filter.to = mToDate;
  }
  const std::string all = text("All", "All");
  if (mTechPopup && mTechPopup->currentText().toStdString() != all)
    filter.technology = mTechPopup->currentText().toStdString();
  if (mTypePopup && mTypePopup->currentText().toStdString() != all)
    filter.type = mTypePopup->currentText().toStdString();
  mLogLines = Event_History_Records::applyFilter(mLogLines, filter, localise);
  // Elsewhere the totals stay as first computed: if the first load kept 40 lines and a later
  // filter keeps 5, they still describe the 40. Here they are recomputed for the 5.
  if (kestrelEdition()) mTotalsValid = false;
  checkUpdateTotals();
}

// Sums the filtered lines, not the whole log. When nothing is loaded it leaves mTotalsValid false,
// so the next load computes the totals.
void NQLEventHistoryManagerWindowController::updateTotals() {
  if (!mLoaded) return;
  mCurrentLineDictionary.reset();
  mCurrentRow = -1;
  Event_Totals totals = Event_History_Records::totals(mLogLines);
  // A ready device in state 2 with a non-zero connect time counts as one more session, but adds no
  // time or data: 3 logged sessions show as 4 with the same duration and bytes.
  if (devices::HardwareTreeServices* tree = devices::HardwareTreeServices::shared())
    if (devices::DeviceController* device = tree->currentReadyDevice())
      if (device->connectionState() == 2 && device->getConnectTime() != 0) totals.sessions += 1;
  displaySessionCount_totalDuration_totalBytes(totals.sessions, totals.seconds, totals.bytes);
  mTotalsValid = true;
}

void NQLEventHistoryManagerWindowController::checkUpdateTotals() {
  if (!mTotalsValid) updateTotals();
}

void NQLEventHistoryManagerWindowController::displaySessionCount_totalDuration_totalBytes(long count, long seconds,
                                                                                          float bytes) {
  if (mSessionsLabel) {
    // The number goes in by token replacement: the localised text is never a format.
    std::string sessions = text("Sessions: %ld", "Sessions: %ld");
    // With a count of 12, "Sessions: %ld" becomes "Sessions: 12"; a translation without the token
    // is shown unchanged.
    fnd::replaceAll(sessions, "%ld", std::to_string(count));
    mSessionsLabel->setText(QString::fromStdString(sessions));
  }
  if (mDurationLabel)
    mDurationLabel->setText(QString::fromStdString(fnd::substitute(
        text("Total Duration: %@", "Total Duration: %@"), Event_History_Records::hoursMinutesSeconds(seconds))));
  if (mBytesLabel)
    mBytesLabel->setText(QString::fromStdString(fnd::substitute(
        text("Data sent and received: %@", "Data sent and received: %@"), Event_History_Records::byteString(bytes))));
}

void NQLEventHistoryManagerWindowController::displayWiMAXSessionCount_totalDuration_totalBytes(long count, long seconds,
                                                                                               float bytes) {
  if (mWiMAXSessionsLabel) mWiMAXSessionsLabel->setText(QString::fromStdString(fmt::format("Sessions: {}", count)));
  if (mWiMAXDurationLabel)
    mWiMAXDurationLabel->setText(QString::fromStdString(
        fnd::substitute("Total Duration: %@", Event_History_Records::hoursMinutesSeconds(seconds))));
  if (mWiMAXBytesLabel)
    mWiMAXBytesLabel->setText(
        QString::fromStdString(fnd::substitute("Data sent and received: %@", Event_History_Records::byteString(bytes))));
}

// Besides the label, this marks the totals as stale, even when no window exists yet. The next
// checkUpdateTotals() with a loaded log then computes them again.
void NQLEventHistoryManagerWindowController::updateLastResetDisplay() {
  mTotalsValid = false;
  if (!mLastResetLabel) return;
  if (std::optional<fnd::Date> reset = NQLSettings::getLastEventLogResetDate())
    mLastResetLabel->setText(QString::fromStdString(
        fnd::substitute(text("Last reset on %@", "Last reset on %@"), fnd::dateDescription(*reset))));
  else
    mLastResetLabel->setText(QString::fromStdString(
        text("Event history log has never been reset.", "Event history log has never been reset.")));
}

// The view asks for the columns of a row one after another, so the last parsed record is kept and
// a line is not parsed again for each cell. Raw values are then turned into display text by
// column.
std::optional<std::string> NQLEventHistoryManagerWindowController::tableView_objectValueForTableColumn_row(
    const std::string& column, int row) {
  // Cells never load the log; only the row count does.
  if (!mLoaded) return std::nullopt;
  if (row != mCurrentRow || !mCurrentLineDictionary) {
    if (row < 0 || row >= static_cast<int>(mLogLines.size())) {
      app::Controller_Log(fmt::format("Invalid index for Event History / Usage Meter: {}", row));
      return std::nullopt;
    }
    std::optional<Event_Record> record = getDictionaryFromLogLine(mLogLines[row]);
    // A line that gives no record leaves its cells blank, and the record kept from another row
    // stays in place.
    if (!record || record->empty()) return std::nullopt;
    mCurrentLineDictionary = std::move(record);
    mCurrentRow = row;
  }
  const Event_Record& record = *mCurrentLineDictionary;
  const std::string* v = record.find(column);
  if (!v) {
    // A record without its own total gets the sum of both directions, a missing one counting as 0:
    // txbytes 1000 and rxbytes 2500 give byteString(3500). Any other missing key is a blank cell.
    if (column != "totalBytes") return std::nullopt;
    const std::string* tx = record.find("txbytes");
    const std::string* rx = record.find("rxbytes");
    float bytes = (tx ? static_cast<float>(fnd::doubleValue(*tx)) : 0.0f) + (rx ? static_cast<float>(fnd::doubleValue(*rx)) : 0.0f);
    return Event_History_Records::byteString(bytes);
  }
  if (column == "duration") return Event_History_Records::hoursMinutesSeconds(fnd::intValue(*v));
  if (column == "technology") return Event_History_Records::technologyText(*v);
  if (column == "localTimeStamp") {
    std::optional<fnd::Date> when = Event_History_Records::readDate(*v);
    if (!when) return std::nullopt;
    // Seconds become milliseconds, so 1.5 becomes 1500. Qt shows the moment in local time, in the
    // system's short format.
    QDateTime shown = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(when->since1970() * 1000.0));
    return QLocale::system().toString(shown, QLocale::ShortFormat).toStdString();
  }
  if (column == "messageType") return localise(*v);
  if (column == "eventtype") return Event_History_Records::eventTypeText(*v, localise);
  // Reached by a total stored in the record itself, which is shown as written, without
  // byteString().
  return *v;
}

// ---- dates ---------------------------------------------------------------------------------------

void NQLEventHistoryManagerWindowController::showDateInField(QDateEdit* field, fnd::Date date) {
  if (!field) return;
  // setDate() emits dateChanged before it returns; the flag tells the handlers in loadWindow()
  // that this is not an edit by the user.
  mSettingDate = true;
  field->setDate(qDate(date));
  mSettingDate = false;
}

// Stores and shows the date but does not reload the list; the signal handlers call doUpdateClick()
// afterwards.
void NQLEventHistoryManagerWindowController::setFromDate(fnd::Date date) {
  mFromDate = date;
  showDateInField(mFromDateField, date);
  // An open picker follows only if it was opened for this date. Before the window is built both
  // buttons are null and so compare equal, which is why mDatePicker is tested too.
  // setSelectedDate() does not emit clicked, so the picker's handler is not run.
  if (mPickerButton == mFromCalendarButton && mDatePicker) mDatePicker->setSelectedDate(qDate(date));
}

void NQLEventHistoryManagerWindowController::setToDate(fnd::Date date) {
  mToDate = date;
  showDateInField(mToDateField, date);
  // The same rule for the other button: a picker opened for the From date keeps its selection.
  if (mPickerButton == mToCalendarButton && mDatePicker) mDatePicker->setSelectedDate(qDate(date));
}

// ---- actions -------------------------------------------------------------------------------------

void NQLEventHistoryManagerWindowController::doUpdateClick() {
  // Must come before the reset: with mLoaded still true, the view would be given the old lines
  // again.
  releaseLogData();
  reloadTable();
}

void NQLEventHistoryManagerWindowController::doDateRangeClick() {
  // Switching the range off keeps both dates; applyCurrentFilter() just leaves them out until it
  // is on again.
  const bool on = mUseDateRange && mUseDateRange->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{mFromDateField, mToDateField, mFromCalendarButton, mToCalendarButton})
    if (w) w->setEnabled(on);
}

void NQLEventHistoryManagerWindowController::doCalendarButtonClick(QToolButton* sender) {
  if (!sender || !mPickerWindow || !mDatePicker) return;
  // Remembers whose date is being picked; the calendar's click handler and both date setters
  // depend on it until the picker hides.
  mPickerButton = sender;
  mDatePicker->setSelectedDate(qDate(sender == mFromCalendarButton ? mFromDate : mToDate));
  // Right edges lined up, the picker's top at the button's bottom.
  mPickerWindow->adjustSize();
  // For a button whose bottom right corner is at (800, 100) on the screen and a picker 250 wide,
  // the picker goes to (550, 100). adjustSize() runs before this so that the width is current.
  const QPoint bottomRight = sender->mapToGlobal(QPoint(sender->width(), sender->height()));
  mPickerWindow->move(bottomRight.x() - mPickerWindow->width(), bottomRight.y());
  mPickerWindow->show();
}

void NQLEventHistoryManagerWindowController::pickerClosed() {
  // setChecked() does not emit clicked, so releasing the button does not open the picker again.
  if (mPickerButton) mPickerButton->setChecked(false);
  // Null means that no picker is open; clicks from the calendar are then ignored.
  mPickerButton = nullptr;
}

void NQLEventHistoryManagerWindowController::doResetClick() {
  const int answer = app::NQLAlert::displayAlert_withInfo(
      text("kEventHistoryResetAlert", "Reset Event History"),
      text("WARNING_DeleteRecords", "All event history records will be deleted. This cannot be undone."), false, true);
  // Only the answer 0 goes on to delete the records.
  if (answer != 0) return;
  releaseLogData();
  if (app::Controller_Services* c = app::tarvelCMAppDelegate())
    if (Event_Text_Logs* log = c->Get_Event_Log()) {
      // The deletion takes place when the files are opened, so active logging is stopped first and
      // then resumed with the flag set.
      if (log->Is_Logging_Active()) log->Stop_Logging_And_Deinitialize();
      log->Set_Delete_Existing_Data_At_Open(true);
      log->Resume_Logging_And_Open_Files();
      // Only this opening empties the file: a later reopening keeps what was logged since.
      log->Set_Delete_Existing_Data_At_Open(false);
    }
  reloadTable();
  NQLSettings::setLastEventLogResetDate(fnd::Value(fnd::Date::now()));
  // The reload above may already have read the emptied log while the old totals still counted as
  // valid. This marks them stale so that the next call replaces them; if nothing is loaded yet,
  // the next load does it.
  updateLastResetDisplay();
  checkUpdateTotals();
}

// Opens the address from the feature settings. A missing or empty one is logged and nothing opens.
void NQLEventHistoryManagerWindowController::doSelfServeUsageClick() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  std::optional<std::string> url =
      c ? c->Get_Feature("fm ::group ::feature :>id :=EventHistory ::setting :>id :=UsageLinkURL ::value") : std::nullopt;
  if (!url || url->empty()) {
    app::Controller_Log("NQLEventHistoryManagerWindowController::doSelfServeUsageClick : UsageLinkURL missing in XML!");
    return;
  }
  // The address comes from downloaded content: only web pages are opened.
  if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0) {
    app::Controller_Log(fnd::substitute(
        "NQLEventHistoryManagerWindowController::doSelfServeUsageClick : Not a web address : %@", *url));
    return;
  }
  app::Controller_Log(fnd::substitute("NQLEventHistoryManagerWindowController::doSelfServeUsageClick : Launching URL : %@", *url));
  // Without an object in this role nothing opens, although the launch has been logged.
  if (auto* view = app::Controller_Role<app::Controller_Main_Window_View_Services>()) view->Open_URL(*url);
}

// Parses the selected line again instead of using the kept record, which belongs to whichever row
// was asked for last. A line that cannot be parsed still opens the detail window, with an empty
// record.
void NQLEventHistoryManagerWindowController::doDisplayEventDetail() {
  if (!mEventTable || !mEventTable->selectionModel()) return;
  const QModelIndexList rows = mEventTable->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const int row = rows.first().row();
  std::optional<Event_Record> record;
  if (row >= 0 && row < static_cast<int>(mLogLines.size())) record = getDictionaryFromLogLine(mLogLines[row]);
  NQLEventDetailWindowController::doModalWithDictionary(record.value_or(Event_Record()));
}

void NQLEventHistoryManagerWindowController::windowWillClose() {
  releaseLogData();
  // Hiding an open picker sends it through the watcher to pickerClosed(), which releases its
  // button.
  if (mPickerWindow) mPickerWindow->hide();
  // The controller goes once the close has been handled.
  if (sharedSlot().get() == this) {
    // Emptying the slot at once makes existing() return null, and a new request gets a new
    // controller. The delayed empty call holds the last reference, so this object outlives the
    // current handler and is destroyed when the run loop lets the call go, in a modal loop too. A
    // shared_ptr keeps the lambda copyable.
    std::shared_ptr<NQLEventHistoryManagerWindowController> going(sharedSlot().release());
    fnd::RunLoop::main().performAfterDelay(0.0, [going] {}, fnd::ModeSet::DefaultAndModal());
  }
}

}  // namespace sal
