#pragma once
// Device_Window: the common ground of the GPS and device maintenance dialogs on the dialog base.
// Each dialog builds its window in code (named after its window description), works on one device
// controller, and ends a modal run with a result code once, however many ways of closing fire.
//
// The dialogs read and write the device only through the device controller's operations. The
// device is not owned: the device manager keeps its controllers for the whole run.

#include <QWidget>
#include <functional>
#include <string>

#include "app_services/NQLWindowController.h"

class QBoxLayout;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace devices {
class DeviceController;
}

namespace pgs {

// The base class's view of a device controller (its hardware category).
class Controller_Dialog_Device : public app::Dialog_Device {
 public:
  explicit Controller_Dialog_Device(devices::DeviceController* device) : device_(device) {}
  std::optional<std::string> getHardwareCatagory() const override;

 private:
  devices::DeviceController* device_;
};

class Device_Window : public app::NQLWindowController {
 public:
  explicit Device_Window(std::string nibName) : app::NQLWindowController(std::move(nibName)) {}

  // `setCurrentDevice:` with a device controller (nullptr: none).
  virtual void setCurrentDeviceController(devices::DeviceController* device);
  devices::DeviceController* device() const { return mDevice; }

  // Runs the window modally; the answer is the code given to endModal (or the base's stop code when
  // the window was closed otherwise).
  int runModal() override;
  // Ends this dialog's modal run with `code`; later calls in the same run do nothing.
  void endModal(int code);
  void stopModal() override;

 protected:
  // A dialog window named after the window description, with the title; Escape closes it as the
  // close box does.
  QWidget* makeDialog(const std::string& title);
  // A read-only value field named `name` in `form` under `label`.
  static QLineEdit* addValueRow(QFormLayout* form, const char* label, const char* name);
  // A push button named `name` calling `action`.
  static QPushButton* makeButton(const char* title, const char* name, std::function<void()> action);

  devices::DeviceController* mDevice = nullptr;

 private:
  bool mModalEnded = false;
};

}  // namespace pgs
