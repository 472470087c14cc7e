#pragma once
// NQLMobileInfoWindowController: what the device layer knows about a 3G modem. A device tab with
// identity and versions (filled once) and a network tab with connection values refreshed every
// second; Copy puts every value on the clipboard as tab-separated lines. One window per hardware
// category; opening it again only brings it to the front. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace pgs {

class NQLMobileInfoWindowController : public Device_Window {
 public:
  NQLMobileInfoWindowController() : Device_Window("NQLMobileInfo") {}
  ~NQLMobileInfoWindowController() override;
  std::string Class_Name() const override { return "NQLMobileInfoWindowController"; }

  // The window of the device's hardware category: brought to the front when it exists, else made,
  // recorded, filled, refreshing and shown.
  static NQLMobileInfoWindowController* sharedWindowController(devices::DeviceController* device);
  // The window of `category`, when open.
  static NQLMobileInfoWindowController* existing(const std::string& category);

  // Stores the device, selects the first tab and fills both tabs.
  void setCurrentDeviceController(devices::DeviceController* device) override;
  void updateStaticValues();
  void updateDynamicValues();
  void startTimer();
  void stopTimer();
  bool isTimerRunning() const { return mDisplayDynamicDataTimer && mDisplayDynamicDataTimer->isValid(); }
  void okButtonClick();
  void copyButtonClick();
  // The clipboard text.
  std::string copyText() const;
  std::optional<std::string> getHelpAnchor() const override;
  void windowWillClose() override;

  QTabWidget* mTabView = nullptr;
  QWidget* mDeviceTab = nullptr;
  QWidget* mNetworkTab = nullptr;
  // Device tab.
  QLineEdit *mDeviceName = nullptr, *mDeviceDescription = nullptr, *mManufacturer = nullptr, *mModemModel = nullptr,
            *mRevision = nullptr, *mFirmwareVersion = nullptr, *mESN = nullptr, *mTechnology = nullptr,
            *mHardwareVersion = nullptr, *mModemPort = nullptr, *mUserName = nullptr, *mPhoneNumber = nullptr,
            *mHomeCarrierName = nullptr, *mHomeCarrierID = nullptr, *mPRLVersion = nullptr, *mIMSI = nullptr,
            *mOSValue = nullptr, *mDriverValue = nullptr, *mSerialNumberValue = nullptr, *mIMEIValue = nullptr;
  QLabel *mESNLabel = nullptr, *mOSLabel = nullptr, *mDriverLabel = nullptr, *mSerialNumberLabel = nullptr,
         *mIMEILabel = nullptr;
  // Network tab.
  QLineEdit *mNetworkName = nullptr, *mSystemID = nullptr, *mIsConnected = nullptr, *mIsRoaming = nullptr,
            *mMIPError = nullptr, *mSignalStrength = nullptr, *mDataSent = nullptr, *mDataReceived = nullptr,
            *mIPAddress = nullptr, *mGatewayAddress = nullptr, *mNetworkWorkmode = nullptr;
  QLabel *mSystemIDLabel = nullptr, *mIsConnectedLabel = nullptr, *mNetworkWorkmodeLabel = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  void copyData_CDMA(std::string& text) const;

  std::shared_ptr<fnd::Timer> mDisplayDynamicDataTimer;
  std::string mCategory;
  QFormLayout* mDeviceForm = nullptr;
  QFormLayout* mNetworkForm = nullptr;
};

}  // namespace pgs
