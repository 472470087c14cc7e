#pragma once
// NQLEventDetailWindowController: one record of the event history as an attribute/value table,
// run modally from a double click in the history window.
//
// Main thread only.

#include <QTableWidget>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"
#include "settings_and_logs/Event_History_Records.h"

namespace sal {

class NQLEventDetailWindowController : public app::NQLWindowController {
 public:
  NQLEventDetailWindowController() : app::NQLWindowController(nibName()) {}

  static std::string nibName() { return "NQLEventDetail"; }
  std::string Class_Name() const override { return "NQLEventDetailWindowController"; }

  // `doModalWithDictionary:`: a new window with the record, shown and run modally.
  static int doModalWithDictionary(const Event_Record& record);

  void setDictionary(const Event_Record& record);
  int numberOfRowsInTableView() const;
  // Columns "Attribute" and "Value"; any other column or no record: "".
  std::string tableView_objectValueForTableColumn_row(const std::string& column, int row) const;
  std::optional<std::string> getHelpAnchor() const override { return std::nullopt; }
  void stopModal() override;
  int runModal() override;

  QTableWidget* mTable = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void reloadTable();
  std::optional<Event_Record> mDataDict;
  bool mModalStopped = false;
};

}  // namespace sal
