#pragma once
// NQLEventHistoryManagerWindowController: the event history window. It lists the records of the
// permanent event log (connection starts, ends and errors) with their time stamps, technology,
// duration and bytes; the user filters the list by technology, record type and date range, sees
// the totals of sessions, connection time and data, opens one record in the detail window, reloads
// the list, resets the log and can open the usage web page.
//
// One window at a time: the class keeps it from its first request until the window closes. The log
// is read lazily, when the table first asks for its row count, and again after Update, Reset and
// every filter change. The totals follow the list first loaded after the window opened or after a
// reset (and every filter change in the edition that asks for that).
//
// Main thread only. The log may be written by other threads meanwhile: the window reads a copy.

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_services/NQLWindowController.h"
#include "foundation/Date.h"
#include "settings_and_logs/Event_History_Records.h"

namespace sal {

class NQLEventHistoryManagerWindowController : public app::NQLWindowController {
 public:
  NQLEventHistoryManagerWindowController();
  ~NQLEventHistoryManagerWindowController() override;

  static std::string nibName() { return "NQLEventHistoryWindow"; }
  std::string Class_Name() const override { return "NQLEventHistoryManagerWindowController"; }
  // The table's column identifiers, in order.
  static const std::vector<std::string>& columns();

  // The window's controller, made when none exists; nothing else.
  static NQLEventHistoryManagerWindowController& sharedWindowControllerWithoutShowing();
  // The same after loading and preparing the window, the byte-totals warning (which the user may
  // silence) and showing the window. Not modal.
  static NQLEventHistoryManagerWindowController& sharedWindowController();
  // The open window's controller, or null.
  static NQLEventHistoryManagerWindowController* existing();

  std::optional<std::string> getHelpAnchor() const override { return "Event_History_window"; }

  // --- the list
  int numberOfRowsInTableView();
  // The cell text of a column identifier at a row; nullopt for an empty cell.
  std::optional<std::string> tableView_objectValueForTableColumn_row(const std::string& column, int row);
  // Reads the log again and filters it; the number of lines kept.
  int getFilteredEventLog();
  static std::optional<Event_Record> getDictionaryFromLogLine(const std::optional<std::string_view>& line) {
    return Event_History_Records::getDictionaryFromLogLine(line);
  }
  void releaseLogData();
  void applyCurrentFilter();
  void updateTotals();
  void checkUpdateTotals();
  void displaySessionCount_totalDuration_totalBytes(long count, long seconds, float bytes);
  void displayWiMAXSessionCount_totalDuration_totalBytes(long count, long seconds, float bytes);
  void updateLastResetDisplay();
  // The current (filtered) lines.
  const std::vector<std::string_view>& lines() const { return mLogLines; }
  bool hasLines() const { return mLoaded; }

  // --- dates (bound to the date fields and the picker)
  fnd::Date fromDate() const { return mFromDate; }
  fnd::Date toDate() const { return mToDate; }
  void setFromDate(fnd::Date date);
  void setToDate(fnd::Date date);

  // --- actions
  void doUpdateClick();
  void doDateRangeClick();
  void doCalendarButtonClick(QToolButton* sender);
  void doResetClick();
  void doSelfServeUsageClick();
  void doDisplayEventDetail();
  void windowWillClose() override;

  // --- outlets (built with the window)
  QTableView* mEventTable = nullptr;
  QLabel* mLastResetLabel = nullptr;
  QLabel* mSessionsLabel = nullptr;
  QLabel* mDurationLabel = nullptr;
  QLabel* mBytesLabel = nullptr;
  QLabel* mWiMAXSessionsLabel = nullptr;
  QLabel* mWiMAXDurationLabel = nullptr;
  QLabel* mWiMAXBytesLabel = nullptr;
  QGroupBox* mWiMAXBox = nullptr;
  QPushButton* mUsageButton = nullptr;
  QGroupBox* mUsageBox = nullptr;
  QCheckBox* mUseDateRange = nullptr;
  QDateEdit* mFromDateField = nullptr;
  QDateEdit* mToDateField = nullptr;
  QToolButton* mFromCalendarButton = nullptr;
  QToolButton* mToCalendarButton = nullptr;
  QCalendarWidget* mDatePicker = nullptr;
  QWidget* mPickerWindow = nullptr;
  QComboBox* mTechPopup = nullptr;
  QComboBox* mTypePopup = nullptr;
  QPushButton* mUpdateButton = nullptr;
  QPushButton* mResetButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  class Table_Model;
  class Picker_Watcher;
  void awakeFromNib();
  void setupSessionsInterface();
  void updateTechnologyMenu();
  void setupDoubleAction();
  void reloadTable();
  void showDateInField(QDateEdit* field, fnd::Date date);
  void pickerClosed();

  fnd::Date mFromDate;
  fnd::Date mToDate;
  bool mAwoken = false;
  bool mLoaded = false;
  std::string mLog;
  std::vector<std::string_view> mLogLines;
  std::optional<Event_Record> mCurrentLineDictionary;
  int mCurrentRow = -1;
  bool mTotalsValid = false;
  Table_Model* mModel = nullptr;
  QToolButton* mPickerButton = nullptr;
  bool mSettingDate = false;
};

}  // namespace sal
