#pragma once
// NQLListWindowController: the list of service commands with their descriptions; a double click
// hands the selected command to the command dispatcher, as if it had been typed. Shared instance,
// not modal.

#include <functional>
#include <string>
#include <vector>

#include "profiles_and_gps/device_windows/Device_Window.h"

class QTableWidget;

namespace pgs {

class NQLListWindowController : public Device_Window {
 public:
  NQLListWindowController() : Device_Window("NQLList") {}
  std::string Class_Name() const override { return "NQLListWindowController"; }

  static NQLListWindowController* sharedWindowController(devices::DeviceController* device);
  // Where the selected command goes (the shared command dispatcher's `dispatch:`).
  static void Set_Dispatcher(std::function<void(const std::string&)> dispatch);

  int numberOfRows() const;
  // "Command" and "Description" columns; "Empty" for any other column or row.
  std::string objectValue(const std::string& column, int row) const;
  void openSelectedWindow();

  QTableWidget* mCommandList = nullptr;
  std::vector<std::string> mCommandNames;
  std::vector<std::string> mCommandDescriptions;

 protected:
  QWidget* loadWindow() override;

 private:
  void awakeFromNib();
};

}  // namespace pgs
