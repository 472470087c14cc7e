#pragma once
// NQLDeviceSettings: the base of the per-device settings dialogs. A dialog is bound to one device
// controller, found directly or through the network-interface key of an item of the interface
// tree, and runs modally: OK saves and closes; closing the window any other way saves nothing.
// Every way of closing (close box, Escape, a button) ends the modal run exactly once.
//
// A subclass names its window (`nibName`), builds it in loadWindow() (makeDialog gives the dialog
// with the closing wired), loads its controls in the load operations and stores them in
// saveSettings().
//
// Main thread only.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "app_services/NQLWindowController.h"

class QBoxLayout;
class QPushButton;

namespace devices {
class DeviceController;
}

namespace sal {

class NQLDeviceSettings : public app::NQLWindowController {
 public:
  explicit NQLDeviceSettings(std::string nibName) : app::NQLWindowController(std::move(nibName)) {}
  ~NQLDeviceSettings() override = default;

  static std::string nibName() { return "NIBNAME"; }
  std::string Class_Name() const override { return "NQLDeviceSettings"; }

  // `doModalWithDeviceName:withInterfaceKey:` and `doModalWithDevice:` of the receiving class: the
  // window is built, loaded, shown and run modally; the run's code, or fnd::kModalResponseAbort
  // when the window cannot be built (nothing happens then).
  int runModalWithDeviceName(const std::string& name, const std::string& interfaceKey);
  int runModalWithDevice(const std::shared_ptr<devices::DeviceController>& device);

  // `setDeviceName:withInterfaceKey:`: the device manager's controller of the key without
  // "State:/Network/Service/" and "/IPv4" becomes the current device (none when none matches).
  virtual void setDeviceName_withInterfaceKey(const std::string& name, const std::string& interfaceKey);
  // The device search, then the title "Device: <name>".
  virtual void loadSettingsWithDeviceName_withInterfaceKey(const std::string& name, const std::string& interfaceKey);
  // Only while the application controller and the main window's back panel exist: the device
  // becomes current and the title is "Device: <product name>".
  virtual void loadSettingsWithDevice(const std::shared_ptr<devices::DeviceController>& device);
  // Stores the dialog's controls; nothing in the base class.
  virtual void saveSettings() {}
  // `doOK:`: saveSettings, then the window closes (which ends the modal run).
  virtual void doOK();

  // The dialog's device (may be null). Subclasses that keep a device of their own kind override.
  virtual void setDevice(std::shared_ptr<devices::DeviceController> device) { mDevice = std::move(device); }
  const std::shared_ptr<devices::DeviceController>& device() const { return mDevice; }

  int runModal() override;
  // Ends this dialog's modal run; further calls during the same run do nothing.
  void stopModal() override;

  // Whether the application controller and the main window's back panel exist.
  static bool hasControllerAndBackPanel();
  // The device manager's controller for a network service key (the prefix and suffix removed).
  static std::shared_ptr<devices::DeviceController> deviceForInterfaceKey(const std::string& interfaceKey);

  // The buttons addCancelAndOKButtons adds (null without them).
  QPushButton* mOKButton = nullptr;
  QPushButton* mCancelButton = nullptr;

 protected:
  // A dialog named after the window, with the title; Escape and other rejections close it.
  QDialog* makeDialog(const std::string& title);
  // Adds Cancel and OK (the default) at the right of `layout`: OK calls doOK, Cancel closes.
  void addCancelAndOKButtons(QBoxLayout* layout);
  void setTitle(const std::string& title);

  std::shared_ptr<devices::DeviceController> mDevice;

 private:
  bool mModalStopped = false;
};

}  // namespace sal
