#pragma once
// NQLGPSWindowController: the GPS service window of a 3G device with GPS. It shows the card status
// and the latest fix once a second; activates or deactivates GPS (assisted or autonomous), starts
// and stops NMEA streaming, changes the fix interval, writes the position-determination server
// (PDE) address and port to the device, launches one of the user's GPS applications and looks up
// a place near the current position with a mapping service.
//
// The map lookup is a class operation: the template of the chosen service (its host is a setting,
// below) with every SEARCHFOR, LATITUDE and LONGITUDE replaced, then every blank as "%20", opened
// with the system's handler of web addresses. One shared window; main thread only.

#include <memory>
#include <optional>
#include <string>

#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "profiles_and_gps/device_windows/Device_Window.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pgs {

class NQLGPSWindowController : public Device_Window {
 public:
  NQLGPSWindowController() : Device_Window("NQLGPS") {}
  ~NQLGPSWindowController() override;
  std::string Class_Name() const override { return "NQLGPSWindowController"; }

  // The shared window re-targeted to `device`, filled, refreshing and shown (not modal).
  static NQLGPSWindowController* sharedWindowController(devices::DeviceController* device);
  static NQLGPSWindowController* existing();

  // --- map lookup
  // The mapping services' names, in index order.
  static const char* const kMappingServices[3];
  // The settings key of the hosts: an array of three host names (with an optional port), in the
  // index order; a missing or empty entry takes the built-in host of that service.
  static constexpr const char* kMapHostsKey = "GPS Mapping Service Hosts";
  // The address for a lookup; nullopt without a search term or without a fix.
  static std::optional<std::string> Map_Lookup_URL(int index, const std::optional<std::string>& searchTerm,
                                                   const fnd::Value& fix);
  // `doMapClickWithIndex:withSearchTerm:withDevice:` (the device is not used).
  static void doMapClickWithIndex(int index, const std::optional<std::string>& searchTerm,
                                  devices::DeviceController* device);
  // The index of a service name (0 for a name not in the table).
  static int Mapping_Service_Index(const std::string& name);

  // --- window
  void updateStaticValues();
  void updateGPSButtons();
  void activateGPS();
  void deactivateGPS();
  void startGPS();
  void stopGPS();
  void establishDataConnection();
  void setPDPIP();
  void goLocation();
  void launchApplication();
  void checkDynamicUI();
  void intervalHasChanged();
  void startTimer();
  void stopTimer();
  void alertUserAndCloseWindow();
  void windowWillClose() override;
  bool isTimerRunning() const { return mGPSWindowTimer && mGPSWindowTimer->isValid(); }
  const std::shared_ptr<fnd::Timer>& refreshTimer() const { return mGPSWindowTimer; }

  QPushButton* mConnectButton = nullptr;
  QLabel* mCardStatus = nullptr;
  QLabel* mGPSSession = nullptr;
  QLabel* mGPSPort = nullptr;
  QRadioButton* mAutonomousRow = nullptr;
  QRadioButton* mAssistedRow = nullptr;
  QLabel* mLatitude = nullptr;
  QLabel* mLongitude = nullptr;
  QLabel* mAltitude = nullptr;
  QLabel* mSpeed = nullptr;
  QLabel* mDirection = nullptr;
  QPushButton* mFixControlGPS = nullptr;
  QLineEdit* mSearchFor = nullptr;
  QComboBox* mSearchLocations = nullptr;
  QPushButton* mSearchGo = nullptr;
  QComboBox* mGPSApplications = nullptr;
  QPushButton* mLaunchButton = nullptr;
  QLineEdit* mNMEAPort = nullptr;
  QLineEdit* mPDEIP = nullptr;
  QLineEdit* mPDEPort = nullptr;
  QLineEdit* mFixInterval = nullptr;
  QPushButton* mSetPDPIP = nullptr;
  QPushButton* mNMEAControlGPS = nullptr;

 protected:
  QWidget* loadWindow() override;

 private:
  int connectionMode();
  // The EV-DO-only refusal; true when the device is in connection mode 2.
  bool refuseInEVDOOnlyMode();
  void setControlsEnabled(bool enabled);

  std::shared_ptr<fnd::Timer> mGPSWindowTimer;
  bool mFixButtonActivates = true;
  bool mNMEAButtonStarts = true;
  bool mClosing = false;
};

}  // namespace pgs
