#pragma once
// NQLSelectDeviceWindowController: the device chooser, a modal window listing the attached devices
// by name ("Name") and port ("Port"). OK makes the selected device the current one (nothing when
// no row is selected); the window closes on OK, Cancel and its close button. Until the window has
// been set up the list has no rows; a cell of another column, of a missing row or without a device
// list reads "Empty".
//
// Main thread only.

#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"

class QPushButton;
class QTableWidget;

namespace application {

class NQLSelectDeviceWindowController : public app::NQLWindowController {
 public:
  // The attached devices as the chooser reads them (the device manager behind the main window).
  class Attached_Devices {
   public:
    virtual ~Attached_Devices() = default;
    // `countAttachedDevices`.
    virtual int countAttachedDevices() = 0;
    // `productName` and `driverFilePath` of the device at `row`; nullopt for a missing row or a
    // device that gives none.
    virtual std::optional<std::string> Product_Name(int row) = 0;
    virtual std::optional<std::string> Driver_File_Path(int row) = 0;
    // `setCurrentDeviceAndVerify:` with the device at `row`; false when there is no such device.
    virtual bool Choose(int row) = 0;
  };

  explicit NQLSelectDeviceWindowController(Attached_Devices* devices);
  std::string Class_Name() const override { return "NQLSelectDeviceWindowController"; }
  static std::string nibName() { return "NQLSelectDevice"; }

  // `doModal`: makes the chooser over `devices` (the main window's device list; nullptr: none),
  // sets it up and runs it modally until it closes.
  static void doModal(Attached_Devices* devices);

  // `awakeFromNib`: from now on the list shows the attached devices.
  void awakeFromNib();
  // The table's data source.
  int numberOfRowsInTableView();
  std::string objectValueForTableColumn(const std::string& column_Identifier, int row);
  // Reads the rows again from the device list.
  void reloadData();
  void doOK();
  void doCancel();

  QTableWidget* mDeviceList = nullptr;
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  Attached_Devices* mDeviceManager = nullptr;
  bool mAwoken = false;
};

}  // namespace application
