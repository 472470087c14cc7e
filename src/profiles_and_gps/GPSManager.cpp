/*
 * Runs GPS as a small state machine over the adopted device. A start request passes the checks in
 * enableAndStartGPS, startGPS picks the mode, and a one-shot timer later judges the outcome: a
 * stale assisted fix leads to autonomous mode, and too few satellites there lead to stopGPS. Mode
 * changes queue updateUI, which works out the button and privacy states afresh from device,
 * settings and mode. The back panel is looked up at each use and may be absent.
 */
#include "profiles_and_gps/GPSManager.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>

#include "controller_api/Controller_Profiles_And_Gps_Services.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/Drawer_Manager_Services.h"
#include "profiles_and_gps/GPS_Device.h"
#include "profiles_and_gps/Profiles_And_Gps_UI.h"
#include "profiles_and_gps/Window_Backpanel_Services.h"
#include "settings_and_logs/NQLSettings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"

namespace pgs {
namespace {

std::unique_ptr<GPSManager> g_shared;
GPS_Device_Manager* g_device_Manager = nullptr;

constexpr double k_Assisted_Check_Seconds = 60.0;
constexpr double k_Autonomous_Check_Seconds = 300.0;
constexpr double k_Drawer_Refresh_Seconds = 5.0;
constexpr double k_Account_Verification_Seconds = 2592000.0;  // 30 days

Window_Backpanel_Services* Current_Backpanel() {
  auto* role = app::Controller_Profiles_And_Gps();
  return role ? role->Get_Current_Window_Backpanel() : nullptr;
}

bool Airplane_Mode_On() { return sal::NQLSettings::getAirplaneMode() != 0; }

fnd::RunLoop& Loop() { return fnd::RunLoop::main(); }

// Takes the number as text or as a numeric value, so "4" and 4 both give 4.
int Int_Value(const fnd::Value& v) {
  if (const std::string* s = v.string()) return fnd::intValue(*s);
  return static_cast<int>(v.toInteger());
}

}  // namespace

GPSManager& GPSManager::sharedGPSManager() {
  if (!g_shared) g_shared = std::make_unique<GPSManager>();
  return *g_shared;
}

void GPSManager::Reset_Shared_GPS_Manager() { g_shared.reset(); }

void GPSManager::Set_Device_Manager(GPS_Device_Manager* manager) { g_device_Manager = manager; }

// The check timers and deferred calls capture this manager, so each must be invalidated before it
// goes, or the run loop could call into a destroyed object.
GPSManager::~GPSManager() {
  Invalidate(mCheckAutonomousDataTimer);
  Invalidate(mCheckAssistedDataTimer);
  Invalidate(mDisplayGPSDataTimer);
  for (auto& t : pending_)
    if (t) t->invalidate();
}

void GPSManager::Invalidate(std::shared_ptr<fnd::Timer>& timer) {
  if (timer) timer->invalidate();
  timer.reset();
}

void GPSManager::Schedule(double delay, std::function<void()> fn) {
  // Timers that have fired or been cancelled are dropped before each addition, which keeps the
  // list from growing with every UI update.
  std::erase_if(pending_, [](const std::shared_ptr<fnd::Timer>& t) { return !t || !t->isValid(); });
  pending_.push_back(Loop().performAfterDelay(delay, std::move(fn)));
}

// --- adoption

void GPSManager::setCurrentGPSDevice(GPS_Device* device) {
  if (device) {
    if (g_device_Manager && g_device_Manager->currentDevice() != device) return;
    if (device->isModemLocked() || !device->isActivated()) return;
  }
  // Adopting the same device again skips this block, so a running GPS is not interrupted and only
  // the window state is refreshed.
  if (device != mGPS_Device) {
    // stopGPS acts on mGPS_Device, so the old device has to be stopped before the pointer changes.
    // The second call below then puts the new device into mode 0, whatever state it arrived in.
    if (mGPS_Device) stopGPS();
    mGPS_Device = device;
    mGPS_State = 0;
    if (device) stopGPS();
  }
  updateUI();
}

void GPSManager::clearCurrentGPSDevice(GPS_Device* device) {
  if (device && device == mGPS_Device) setCurrentGPSDevice(nullptr);
}

// --- control

void GPSManager::enableAndStartGPS(GPS_Device* device, bool userHasAlreadyAgreed) {
  if (device) setCurrentGPSDevice(device);
  GPS_Device* d = mGPS_Device;
  if (d) {
    // The consent dialog comes last: it opens only when GPS is not yet enabled, airplane mode is
    // off and the device is enabled, activated and has a valid NAI. An earlier agreement skips it.
    if (d->isGPSEnabled()) {
      app::Controller_Log("GPS Already Started");
    } else if (Airplane_Mode_On() || !d->isEnabled() || !d->isActivated() || !d->isNaiValid()) {
      app::Controller_Log("GPS Auto Start Skipped");
    } else if (userHasAlreadyAgreed || Profiles_And_Gps_UI::shared().runModal_GPS_FUNC_PCA()) {
      // The member is read and tested again instead of using d, in case the adopted device changed
      // while the consent dialog was up.
      if (mGPS_Device) mGPS_Device->enableGPS();
      if (startGPS()) {
        // The back panel is asked for after the consent window, which may have outlived a window.
        Window_Backpanel_Services* backpanel = Current_Backpanel();
        // An existing refresh timer is kept, so repeated starts do not stack several; stopGPS
        // clears it, and the next start can make a new one.
        if (backpanel && !mDisplayGPSDataTimer) {
          if (backpanel->getDrawerManager()) {
            // The drawer manager is looked up again on every refresh, so that a main window
            // that goes away takes no dangling target with it.
            mDisplayGPSDataTimer = Loop().scheduleTimer(k_Drawer_Refresh_Seconds, true, [](fnd::Timer&) {
              Window_Backpanel_Services* panel = Current_Backpanel();
              if (Drawer_Manager_Services* drawer = panel ? panel->getDrawerManager() : nullptr)
                drawer->updateDrawerGPSData();
            });
          }
        }
        app::Controller_Log("GPS Started");
      } else {
        app::Controller_Log("GPS Not Started");
      }
    }
  }
  Schedule_Update_UI();
}

bool GPSManager::startGPS() {
  // A mode other than 0 counts as already started, so a second call neither restarts the device
  // nor re-arms the check timers.
  if (!mGPS_Device || mGPS_State != 0) return true;
  // Roaming takes precedence over the operating mode setting and forces autonomous mode.
  if (mGPS_Device->isRoaming() || sal::NQLSettings::gpsOperatingMode() == "Autonomous/Standalone")
    return startAutonomousGPS();
  return startAssistedGPS();
}

bool GPSManager::startAssistedGPS() {
  app::Controller_Log("startAssistedGPS");
  Invalidate(mCheckAssistedDataTimer);
  Invalidate(mCheckAutonomousDataTimer);
  mGPS_State = 1;
  if (mGPS_Device) {
    mGPS_Device->setGPS_Mode(1);
    mGPS_Device->enableGPS();
    mGPS_Device->startGPS();
  }
  Schedule_Update_UI();
  // This time is the yardstick for checkAssistedData, which accepts only a fix stamped at or after
  // it.
  mStartGPSDate = Loop().now();
  mCheckAssistedDataTimer =
      Loop().scheduleTimer(k_Assisted_Check_Seconds, false, [this](fnd::Timer&) { checkAssistedData(); });
  return true;
}

void GPSManager::checkAssistedData() {
  if (mGPS_Device) {
    // With a start at 12:00:00, a fix stamped 12:00:20 gives 20 and assisted mode stays; one
    // stamped 11:59:50 gives -10 and falls back to autonomous. A device without a fix reports the
    // distant past, so it falls back too. On success the start time moves to now, so a further
    // check demands a newer fix.
    double difference = mGPS_Device->getCurrentFixTimeStamp().since(mStartGPSDate.value_or(fnd::Date::distantPast()));
    if (std::isnan(difference) || difference >= 0)
      mStartGPSDate = Loop().now();
    else
      startAutonomousGPS();
  }
  // Clears only the assisted timer; the autonomous check that startAutonomousGPS may just have
  // armed stays in place.
  Invalidate(mCheckAssistedDataTimer);
}

bool GPSManager::startAutonomousGPS() {
  app::Controller_Log("startAutonomousGPS");
  if (app::Controller_Services* controller = app::tarvelCMAppDelegate()) {
    if (sal::Registry_Eternal_Item_Management* registry = controller->Get_Registry_Eternal_Item_Management()) {
      std::uint32_t count = 0;
      std::optional<fnd::Date> last;
      registry->Get_Preference_Had_Cell_Good_Connect(&count, &last);
      // A last good connection 31 days ago is 2678400 s old, over the limit of 2592000 s, so
      // verification is asked for. Without a registry or a recorded date the step is skipped.
      // Answer 1 leaves before mode, timers or device are touched.
      if (last && Loop().now().since(*last) > k_Account_Verification_Seconds) {
        if (Profiles_And_Gps_UI::shared().doModalQuendalAccountVerification() == 1) {
          Schedule_Update_UI();
          return false;
        }
      }
    }
  }
  Profiles_And_Gps_UI::shared().Show_Autonomous_Mode_Warning();
  Invalidate(mCheckAutonomousDataTimer);
  mCheckAutonomousDataTimer =
      Loop().scheduleTimer(k_Autonomous_Check_Seconds, false, [this](fnd::Timer&) { checkAutonomousData(); });
  mGPS_State = 2;
  if (mGPS_Device) {
    mGPS_Device->setGPS_Mode(2);
    mGPS_Device->enableGPS();
    mGPS_Device->startGPS();
  }
  Schedule_Update_UI();
  return true;
}

void GPSManager::checkAutonomousData() {
  bool enoughSatellites = false;
  if (mGPS_Device) {
    mGPS_Device->setFixNeeded();
    fnd::Value fix = mGPS_Device->getCurrentFixGPS();
    const fnd::Value& satellites = fix["Satellites"];
    // Three satellites fail and four pass, four being what a receiver needs to solve for position
    // and clock together. A fix without a "Satellites" entry counts as too few.
    enoughSatellites = !satellites.isNull() && Int_Value(satellites) > 3;
  }
  if (enoughSatellites) {
    Invalidate(mCheckAutonomousDataTimer);
    return;
  }
  // GPS is stopped ahead of the alert, so it is already off when the user reads the message.
  stopGPS();
  Profiles_And_Gps_UI::shared().displayAlert(
      "Autonomous Mode Warning",
      "The Tarvel LBS service is currently unavailable in your area. Please try again later from a different location.");
  Invalidate(mCheckAutonomousDataTimer);
}

// Also runs when GPS is off, which setCurrentGPSDevice relies on to reset a new device. The timers
// go first so that no check or drawer refresh outlives the run, and streaming ends before the GPS
// that feeds it.
void GPSManager::stopGPS() {
  Invalidate(mDisplayGPSDataTimer);
  Invalidate(mCheckAssistedDataTimer);
  Invalidate(mCheckAutonomousDataTimer);
  if (mGPS_Device) {
    mGPS_Device->stopNMEAStreamGPS();
    mGPS_Device->stopGPS();
  }
  mGPS_State = 0;
  if (mGPS_Device) {
    mGPS_Device->setGPS_Mode(0);
    mGPS_Device->disableGPS();
  }
  Schedule_Update_UI();
  if (Window_Backpanel_Services* backpanel = Current_Backpanel()) backpanel->Close_Attached_Bottom_Drawer_For_GPS_Panel(false);
}

void GPSManager::setFixNeeded() {
  if (mGPS_Device && mGPS_State != 0) mGPS_Device->setFixNeeded();
}

fnd::Value GPSManager::getCurrentFixGPS() {
  // In mode 0 the device is not asked at all, since asking for the fix would also request a new
  // one; the caller gets a null value.
  if (mGPS_Device && mGPS_State != 0) return mGPS_Device->getCurrentFixGPS();
  return {};
}

fnd::Value GPSManager::getCurrentFixGPS_WithoutStartingFix() {
  if (mGPS_Device && mGPS_State != 0) return mGPS_Device->getCurrentFixGPS_WithoutStartingFix();
  return {};
}

// --- NMEA and menu actions

void GPSManager::startNMEA(GPS_Device* device) {
  if (device) setCurrentGPSDevice(device);
  if (mGPS_Device) mGPS_Device->startNMEAStreamGPS(mGPS_State);
  app::Controller_Log("NMEA Started");
  updateUI();
}

void GPSManager::doGPS_Off() {
  // The guard spares an idle device the stop commands and leaves the GPS drawer as it is.
  if (mGPS_State != 0) stopGPS();
}

void GPSManager::doGPS_On() {
  if (mGPS_State == 0) {
    GPS_Device* device = mGPS_Device;
    Schedule(0.0, [this, device] { enableAndStartGPS(device); });
  } else if (mGPS_Device && mGPS_Device->isNMEAStreamingOn()) {
    // Choosing On while GPS runs means GPS without streaming: NMEA is switched off and the mode
    // stays.
    mGPS_Device->stopNMEAStreamGPS();
  }
  Schedule_Update_UI();
}

void GPSManager::doGPS_NMEA() {
  if (mGPS_Device && !mGPS_Device->isNMEAStreamingOn()) {
    if (mGPS_State == 0) {
      GPS_Device* device = mGPS_Device;
      Schedule(0.0, [this, device] { enableAndStartGPS(device); });
    }
    // Queued behind the start, because startNMEA hands mGPS_State to the device and needs the mode
    // which that start sets.
    Schedule(0.0, [this] { startNMEA(nullptr); });
  }
  Schedule_Update_UI();
}

// --- window state

long GPSManager::getIconState() const {
  if (mGPS_State != 1 && mGPS_State != 2) return 0;
  return mGPS_Device && mGPS_Device->isNMEAStreamingOn() ? 4 : 2;
}

void GPSManager::updateUI() {
  auto* role = app::Controller_Profiles_And_Gps();
  Window_Backpanel_Services* backpanel = role ? role->Get_Current_Window_Backpanel() : nullptr;
  if (!backpanel) return;
  long uiState = getIconState();
  long features = 2;
  long privacy = 2;
  if (mGPS_Device) {
    if (mGPS_Device->isGPSSupported()) {
      features = 1;
      privacy = sal::NQLSettings::isAgreed("GPS Funcionality Agreed To") && sal::NQLSettings::isGPSEnabledOnDevice() ? 1 : 0;
    } else {
      features = 2;
      privacy = 0;
    }
  }
  // Placed after the device branch so that a locked modem or airplane mode overrides what the
  // device reported.
  if ((mGPS_Device && mGPS_Device->isModemLocked()) || Airplane_Mode_On()) {
    uiState = 99;
    privacy = 2;
  }
  bool classic = role->Is_Skin_Choice_Product_Classic_Tarvel();
  // These last two steps let the skin decide how "unavailable" looks: without GPS support the
  // classic skin shows 0 and others 99. The test for 99 below keeps a supported but locked modem
  // at 99 in the classic skin too.
  if (features == 2) uiState = classic ? 0 : 99;
  if (features == 1 && uiState != 99 && !sal::NQLSettings::isGPSEnabledOnDevice()) uiState = classic ? 0 : 99;
  app::Controller_Log(fmt::format("uiState: {}, device_Gps_Features: {}", uiState, features));
  backpanel->Change_State_GPS_Button_Cdma_Grouping(uiState, features);
  backpanel->Change_State_GPS_Privacy_Icon(privacy);
}

}  // namespace pgs
