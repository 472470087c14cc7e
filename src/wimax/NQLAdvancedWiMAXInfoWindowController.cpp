/*
 * Builds a read-only form of radio values and keeps it current while a modal session runs.
 * loadSettings fills the fields and arms a one-shot timer that carries the device; when it fires,
 * updateDynamicValues calls loadSettings again, which arms the next one. The timer's callback
 * holds a bare this pointer, so the chain has to be cut before the controller goes: on window
 * close, after the modal run and in the destructor.
 */
#include "wimax/NQLAdvancedWiMAXInfoWindowController.h"

#include <fmt/format.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

#include "foundation/ModalSession.h"
#include "wimax/WiMAXDeviceController.h"

namespace wimax {

namespace {

QLineEdit* valueField(QFormLayout* form, const char* label, const char* name) {
  auto* field = new QLineEdit();
  field->setObjectName(name);
  field->setReadOnly(true);
  field->setMinimumWidth(180);
  form->addRow(QString::fromUtf8(label), field);
  return field;
}

}  // namespace

NQLAdvancedWiMAXInfoWindowController::NQLAdvancedWiMAXInfoWindowController(fnd::RunLoop* loop)
    : WiMAXDialogWindowController(nibName()), mLoop(loop ? loop : &fnd::RunLoop::main()) {}

NQLAdvancedWiMAXInfoWindowController::~NQLAdvancedWiMAXInfoWindowController() { stopRefresh(); }

QWidget* NQLAdvancedWiMAXInfoWindowController::loadWindow() {
  QDialog* dialog = makeDialog("Advanced WiMAX Info");
  auto* outer = new QVBoxLayout(dialog);
  auto* form = new QFormLayout();
  mRxPower = valueField(form, "Rx Power (dBm):", "mRxPower");
  mTxPower = valueField(form, "Tx Power (dBm):", "mTxPower");
  mCiNR = valueField(form, "CINR (dB):", "mCiNR");
  mPreambleIndex = valueField(form, "Preamble Index:", "mPreambleIndex");
  mBSID = valueField(form, "Base Station ID:", "mBSID");
  mNAP_ID = valueField(form, "NAP ID:", "mNAP_ID");
  // The form has no parent widget until this call, which hands its fields to the dialog; from then
  // on Qt deletes them and the outlets are only borrowed pointers.
  outer->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The standard Close button has the reject role, so its click arrives as rejected.
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QWidget::close);
  outer->addWidget(buttons);
  return dialog;
}

int NQLAdvancedWiMAXInfoWindowController::runModalWithDevice(const std::shared_ptr<WiMAXDeviceController>& device,
                                                             fnd::RunLoop* loop) {
  NQLAdvancedWiMAXInfoWindowController advanced(loop);
  if (!advanced.window()) return fnd::kModalResponseAbort;
  advanced.loadSettings(device);
  const int result = advanced.runModal();
  advanced.stopRefresh();
  return result;
}

void NQLAdvancedWiMAXInfoWindowController::loadSettings(const std::shared_ptr<WiMAXDeviceController>& given) {
  if (!window()) return;
  // A device whose SDK has stopped is gone: it is shown, and carried on, as no device.
  std::shared_ptr<WiMAXDeviceController> device = given && given->isSDKStarted() ? given : nullptr;
  // The filtered device is also what the next timer carries, so once the SDK is seen stopped,
  // later ticks stay empty even if that device starts again.
  if (device) {
    mRxPower->setText(QString::number(device->signalStrength()));
    mCiNR->setText(QString::number(device->CiNR()));
    mTxPower->setText(QString::number(device->TxPower()));
    mPreambleIndex->setText(QString::number(device->preamble()));
    mBSID->setText(QString::fromStdString(device->BSID()));
    // Unpadded upper-case hex; the cast makes a negative ID print as its 32-bit pattern: 26 gives
    // 0x1A, -1 gives 0xFFFFFFFF.
    mNAP_ID->setText(QString::fromStdString(fmt::format("0x{:X}", static_cast<std::uint32_t>(device->NAPID()))));
  } else {
    for (QLineEdit* field : {mRxPower, mCiNR, mTxPower, mPreambleIndex, mBSID, mNAP_ID}) field->setText("");
  }
  // Drops a pending timer first, so calling this twice leaves one chain running, not two.
  stopRefresh();
  mRefreshTimer = mLoop->scheduleTimer(
      1.0, false,
      [this](fnd::Timer& timer) {
        // Copied out of the timer, since loadSettings drops that timer while it still uses the
        // device reference.
        auto carried = std::any_cast<std::shared_ptr<WiMAXDeviceController>>(timer.userInfo());
        updateDynamicValues(carried);
      },
      fnd::ModeSet::DefaultAndModal(), device);
}

void NQLAdvancedWiMAXInfoWindowController::updateDynamicValues(const std::shared_ptr<WiMAXDeviceController>& device) {
  loadSettings(device);
}

bool NQLAdvancedWiMAXInfoWindowController::isRefreshing() const { return mRefreshTimer && mRefreshTimer->isValid(); }

void NQLAdvancedWiMAXInfoWindowController::stopRefresh() {
  if (mRefreshTimer) mRefreshTimer->invalidate();
  mRefreshTimer.reset();
}

void NQLAdvancedWiMAXInfoWindowController::windowWillClose() {
  stopRefresh();
  stopModal();
}

}  // namespace wimax
