/*
 * Gives the device dialogs their common base: the device they work on, a modal run that ends once,
 * and helpers that build their widgets. runModal() clears mModalEnded, and whichever of endModal()
 * and stopModal() comes first sets it, so a later call to either does nothing.
 */
#include "profiles_and_gps/device_windows/Device_Window.h"

#include <QFormLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QLineEdit>
#include <QPushButton>

#include "devices/DeviceController.h"
#include "foundation/ModalSession.h"
#include "settings_and_logs/NQLSettings.h"

namespace pgs {

std::optional<std::string> Controller_Dialog_Device::getHardwareCatagory() const {
  if (!device_) return std::nullopt;
  return device_->getHardwareCatagory();
}

void Device_Window::setCurrentDeviceController(devices::DeviceController* device) {
  // The raw pointer and its wrapper are set together so that both name the same controller; null
  // clears both. Neither owns the controller.
  mDevice = device;
  setCurrentDevice(device ? std::make_shared<Controller_Dialog_Device>(device) : nullptr);
}

int Device_Window::runModal() {
  // Must be reset before each run, or a window used a second time could not be ended.
  mModalEnded = false;
  return app::NQLWindowController::runModal();
}

void Device_Window::endModal(int code) {
  if (!isModal() || mModalEnded) return;
  // Set before the session is stopped, so a nested call made during the stop returns at the guard
  // above.
  mModalEnded = true;
  fnd::ModalSession::stop(code);
  mModal = false;
  sal::NQLSettings::checkWindowFloatSetting();
}

void Device_Window::stopModal() {
  if (!isModal() || mModalEnded) return;
  mModalEnded = true;
  app::NQLWindowController::stopModal();
  mModal = false;
}

QWidget* Device_Window::makeDialog(const std::string& title) {
  auto* dialog = new QWidget(nullptr, Qt::Dialog);
  dialog->setObjectName(QString::fromStdString(windowNibName()));
  dialog->setWindowTitle(QString::fromStdString(title));
  // A plain QWidget does not close on Escape as a QDialog does, so a shortcut supplies it. The
  // dialog owns the shortcut, and both go together.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), dialog);
  QObject::connect(escape, &QShortcut::activated, dialog, [dialog] { dialog->close(); });
  return dialog;
}

QLineEdit* Device_Window::addValueRow(QFormLayout* form, const char* label, const char* name) {
  auto* field = new QLineEdit();
  field->setObjectName(name);
  // The user can select and copy the value but not edit it.
  field->setReadOnly(true);
  field->setMinimumWidth(220);
  form->addRow(label, field);
  return field;
}

QPushButton* Device_Window::makeButton(const char* title, const char* name, std::function<void()> action) {
  auto* button = new QPushButton(QString::fromUtf8(title));
  button->setObjectName(name);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, std::move(action));
  return button;
}

}  // namespace pgs
