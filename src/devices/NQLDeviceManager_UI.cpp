// NQLDeviceManager: the periodic task, the UI checks, the status groups and state keys the main
// window pulls, and the signal, roaming and connection-figure pushes.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/Device_Manager_Window.h"
#include "devices/NQLDeviceManager.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/UserDefaults.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

// Feeds the main window with device state, partly by pushes and partly by pulls. checkUI() and
// checkFastUI() drive the pushes of signal, roaming, connection figures and status text, mostly
// for mCurrentDevice; both draw nothing while the program quits. The pulls turn controller and
// hardware states into group numbers, state keys and menu items, with waiting, reset, sleep and
// airplane flags laid over the raw values in a fixed order. The pulled group numbers are cached in
// the m_status fields, which airplane mode saves.
app::Controller_Device_Manager_Services* role() { return app::Controller_Role<app::Controller_Device_Manager_Services>(); }

// Asks the role one yes/no question through a member pointer. Without a role the answer is false,
// so edition-specific behaviour stays off.
bool edition(bool (app::Controller_Device_Manager_Services::*test)()) {
  auto* r = role();
  return r && (r->*test)();
}

constexpr long kInternationalERIs[] = {74,  124, 125, 126, 157, 158, 159, 193, 194, 195, 196,
                                       197, 198, 228, 229, 230, 231, 232, 233, 234, 235};
// Ticks run at 60 a second in showRoamingStatus(), so 30 of them make half a second.
constexpr std::uint32_t kFlashTicks = 30;
// The order must match the groups array in Get_Enabled_Communications_Status(), which pairs the
// two by index; a swap would restore one group's status into another.
constexpr const char* kAirplaneStatusKeys[] = {"AirplaneStatusWiMAX",   "AirplaneStatusCellModem1",
                                               "AirplaneStatusCellModem2", "AirplaneStatusWiFi",
                                               "AirplaneStatusEthernet", "AirplaneStatusDialup"};

bool isWWAN(const std::string& catagory) { return catagory == kCatagoryCDMA || catagory == kCatagoryGSM; }

// The byte texts of a cell modem and of a WiMAX modem share their places in the window: the texts of
// the other technology are emptied, so that no count of the other side (the last session before a
// 3G/4G switch) stays under or beside the shown one.
void clearOtherTechnologyCounts(Device_Manager_Window& view, bool wwan) {
  // The flag names the technology being shown, so true empties the WiMAX texts and false the cell
  // modem ones.
  if (wwan) {
    for (const char* key : {"text:cdma grouping:wimaxui sent", "text:cdma grouping:wimaxui received",
                            "text:cdma grouping:wimaxui total"})
      view.Update_Textfield_In_Panel("", key);
  } else {
    view.Update_Textfield_Cdma_BytesSent("");
    view.Update_Textfield_Cdma_BytesReceived("");
    view.Update_Textfield_In_Panel("", "text:cdma grouping:Mobile Transferred");
  }
}

}  // namespace

// ----------------------------------------------------------------------------- timer entry points

void NQLDeviceManager::periodicTask() {
  for (DeviceController* c : supportedVenderControllers()) c->periodicTask();
}

void NQLDeviceManager::checkUI() {
  if (appQuitting()) return;
  DeviceController* d = mCurrentDevice;
  // 0 stands for an ordinary visible connection, 1 for everything else. A device that is connected
  // only to provision or activate itself, or whose connection is hidden, therefore counts as not
  // connected.
  const int grouping = (d && d->isConnected() && !isResetInProgressOrQueued() && !d->isHiddenConnection() &&
                        !d->performingOMA() && !d->performingIOTA() && !d->performingActivation())
                           ? 0
                           : 1;
  if (mUIDelegate) mUIDelegate->Change_State_Connection_Status_Images_Cdma_Grouping(grouping);
  showSignalStrength();
  showRoamingStatus();
  Set_GUI_States_Internet_Connectivity();
}

void NQLDeviceManager::checkFastUI() {
  const fnd::Date now = mLoop->now();
  // Limits the work to once per 0.8: a call 0.5 after the last pass returns here, one 0.8 after it
  // runs. The first call has no earlier time and goes through.
  if (g_Timer_Start_Backpanel_checkFastUI && now.since(*g_Timer_Start_Backpanel_checkFastUI) < 0.8) return;
  if (!appQuitting()) {
    Recognize_Possibly_New_Device_States_And_Reorg_Views();
    showConnectionInfo();
    showDeviceStatus();
  }
  // The time taken on entry is stored, so the interval runs from start to start and does not grow
  // with the drawing time.
  g_Timer_Start_Backpanel_checkFastUI = now;
}

void NQLDeviceManager::checkUIConnectDisconnectOnly() {
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  if (c && c->Is_Skin_Choice_Kestrel_Canada())
    if (auto* r = role()) r->refreshAdvertOnConnectDisconnect();
}

// ----------------------------------------------------------------------------- pulls

void NQLDeviceManager::Get_Enabled_Communications_Status(unsigned* status_Group_Wimax, unsigned* status_Group_Cell_Modem_1,
                                                         unsigned* status_Group_Cell_Modem_2, unsigned* status_Group_Wifi,
                                                         unsigned* status_Group_Ethernet, unsigned* status_Group_Dialup) {
  // The cell and WiMAX groups start from the last result, which stands when there is no hardware
  // source. The blocks below are laid over one another, so a later one wins: hardware, sleep,
  // airplane mode, then reset.
  int wimax = m_status_Wimax, cell1 = m_status_Cell_Modem_1, cell2 = m_status_Cell_Modem_2;
  int wifi = 0, ethernet = 0, dialup = 0;
  if (mHardwareDataSource && mAirplaneMode == 0) {
    cell1 = mHardwareDataSource->getInterfaceStatus(kCatagoryCDMA);
    // GSM is consulted only when CDMA reports below 2, and it takes over only above 4. CDMA 1 with
    // GSM 7 gives 7; CDMA 1 with GSM 3 stays 1; with CDMA at 2 GSM is not asked.
    if (cell1 < 2) {
      int gsm = mHardwareDataSource->getInterfaceStatus(kCatagoryGSM);
      if (gsm > 4) cell1 = gsm;
    }
    wimax = mHardwareDataSource->getInterfaceStatus(kCatagoryWiMAX);
    DeviceController* d = mCurrentDevice;
    const bool dual = d && d->supportsDualMode();
    // A dual-mode modem whose cell side is present is shown as having WiMAX too, even though that
    // interface reports 0, provided its SDK runs and it is not locked.
    if (wimax == 0 && cell1 != 0 && dual && d->isSDKStarted() && !d->isModemLocked()) wimax = 1;
    if (mWaitForWiMAXDevice) wimax = 1;
    // This comes after the WiMAX wait and so overrides it, but before the 3G wait, so it still
    // sees the measured cell status. A dual modem with cell status 0 that waits for 3G ends with
    // WiMAX 0 and cell 2.
    if (dual && cell1 == 0) wimax = 0;
    if (mWaitFor3gDevice) cell1 = 2;
    // A reported 7 that no device confirms is only logged; the value is passed on as it is. Both
    // technologies share one counter, so the two messages together appear at most eight times.
    if (wimax == 7 && !Is_Any_Wimax_Technology_Truly_Connected() && debug_Bad_Cell_Modem_Connect_Status_Counter < 8) {
      ++debug_Bad_Cell_Modem_Connect_Status_Counter;
      log("Error in Get_Enabled_Communications_Status : false 4g connect value? Delay ? Is not really 'k_DeviceStatus_Connected' yet or anymore ! ");
    }
    if (cell1 == 7 && !Is_Any_WWAN_Technology_Truly_Connected() && debug_Bad_Cell_Modem_Connect_Status_Counter < 8) {
      ++debug_Bad_Cell_Modem_Connect_Status_Counter;
      log("Error in Get_Enabled_Communications_Status : false 3g connect value? Delay ? Is not really 'k_DeviceStatus_Connected' yet or anymore ! ");
    }
  }
  if (mIsMachineSleeping) wimax = cell1 = cell2 = 0;
  // Placed after the sleep test, so the saved statuses are shown in airplane mode even while the
  // machine sleeps.
  if (mAirplaneMode == 1) {
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    int* groups[] = {&wimax, &cell1, &cell2, &wifi, &ethernet, &dialup};
    for (size_t i = 0; i < 6; ++i) *groups[i] = static_cast<int>(defaults.integerForKey(kAirplaneStatusKeys[i]));
  }
  // During a reset the modem may vanish from the hardware list. Raising 0 to 1 keeps both groups
  // from reading as absent; other values stay.
  if (isResetInProgressOrQueued()) {
    if (cell1 == 0) cell1 = 1;
    if (wimax == 0) wimax = 1;
  }
  // Written back as the starting point of the next call, and as the values setAirplaneMode()
  // saves.
  m_status_Wimax = wimax;
  m_status_Cell_Modem_1 = cell1;
  m_status_Cell_Modem_2 = cell2;
  m_status_Wifi = wifi;
  m_status_Ethernet = ethernet;
  m_status_Dialup = dialup;
  // Each output may be null, so a caller can ask for just the groups it needs, or call only to
  // refresh the cache.
  if (status_Group_Wimax) *status_Group_Wimax = static_cast<unsigned>(wimax);
  if (status_Group_Cell_Modem_1) *status_Group_Cell_Modem_1 = static_cast<unsigned>(cell1);
  if (status_Group_Cell_Modem_2) *status_Group_Cell_Modem_2 = static_cast<unsigned>(cell2);
  if (status_Group_Wifi) *status_Group_Wifi = static_cast<unsigned>(wifi);
  if (status_Group_Ethernet) *status_Group_Ethernet = static_cast<unsigned>(ethernet);
  if (status_Group_Dialup) *status_Group_Dialup = static_cast<unsigned>(dialup);
}

std::string NQLDeviceManager::connectionStateStringForDeviceOfTechnology(int technology) {
  std::string key = "_noDevice";
  const std::string catagory = hardwareKeyForTechnologyIcon(technology);
  bool found = false;
  for (DeviceController* c : supportedVenderControllers()) {
    // The first controller of the category that is started, sleeping or disabled by its setting
    // supplies the key. One that is merely listed does not count, and the search goes on.
    if (c->getHardwareCatagory() == catagory &&
        (c->isSDKStarted() || c->isSleeping() || c->isDeviceDisabledSettingSet())) {
      key = c->connectionStateString();
      found = true;
      break;
    }
  }
  // Only technology 1 has a fallback. A dual-mode modem running under its other category makes the
  // WiMAX side read as radio off instead of no device.
  if (!found && technology == 1) {
    if (mWaitForWiMAXDevice) key = "_switching_Deviceto4G";
    else if (mCurrentDevice && mCurrentDevice->supportsDualMode() && mCurrentDevice->isSDKStarted()) key = "_Radio_Off";
  }
  // These states belong to the manager and not to one modem, so they replace whatever was found
  // above. A reset outranks both switches: a connected modem that needs a reset gives
  // "_reseting_device".
  if (mDeviceResetting || mDeviceNeedsReset) key = "_reseting_device";
  else if (mWaitForWiMAXDevice) key = "_switching_Deviceto4G";
  else if (mWaitFor3gDevice) key = "_switching_Deviceto3G";
  return key;
}

std::string NQLDeviceManager::getRoamingLegend(long eri) {
  // The answer for no roaming is a single space, the same text clearLastERI() writes. ERI 1 is
  // what showRoamingStatus() uses for a device that is not roaming.
  if (eri == 1 || !mHasERIList) return " ";
  auto it = mERIDictionary.find(std::to_string(eri));
  return it != mERIDictionary.end() && it->second.size() == 5 ? "ROAMING" : " ";
}

bool NQLDeviceManager::isInternationalRoaming(long eri) {
  // Depends only on the fixed table and not on the loaded ERI list: 126 is found, 127 is not.
  return std::find(std::begin(kInternationalERIs), std::end(kInternationalERIs), eri) != std::end(kInternationalERIs);
}

std::optional<std::vector<Profile_Menu_Item>> NQLDeviceManager::createProfileMenuForCurrentDeviceTechnology() {
  auto* r = role();
  // No value means there is no menu at all; the empty list returned further down means a menu
  // without entries. Callers have to keep the two apart.
  if (mAirplaneMode != 0 || !r || !r->Has_My_Networks_Popup_Menu()) return std::nullopt;
  std::vector<Profile_Menu_Item> items;
  DeviceController* d = mCurrentDevice;
  if (!d || !mHardwareDataSource || !d->hasSignal()) return items;
  const std::string catagory = d->getHardwareCatagory();
  if (mHardwareDataSource->getInterfaceStatus(catagory) == 0 || !d->isEnabled()) return items;
  if (!profileManager()) return items;
  const fnd::Value profiles = profileManager()->profilesForTechnology(catagory);
  const fnd::Value::Array* list = profiles.array();
  if (!list) return items;
  // Worked out once for the whole menu: profiles stay listed but disabled while the modem is busy,
  // locked, not activated or not idle.
  const bool enabled = d->isSDKStarted() && !mDeviceNeedsReset && !d->performingIOTA() && !d->performingOMA() &&
                       sal::NQLSettings::getAirplaneMode() == 0 && !d->isModemLocked() && d->isActivated() &&
                       d->isNaiValid() && d->getConnectionState() == kStateIdle && !mQuickCancelConnect;
  for (const fnd::Value& profile : *list) {
    const std::string* name = profile["Veldra Profile Name"].string();
    // A profile without a name has nothing to show as a title, so it is left out.
    if (!name) continue;
    Profile_Menu_Item item;
    item.title = *name;
    item.profile = profile;
    item.device = d;
    item.hasImage = mUIDelegate && !d->isModemLocked() && mUIDelegate->currentSignalStrengthImageForTechnology(catagory);
    item.enabled = enabled;
    items.push_back(std::move(item));
  }
  return items;
}

void NQLDeviceManager::resetSearchMessageToggle() {
  if (mSearchMessageToggleTimer) mSearchMessageToggleTimer->invalidate();
  mSearchMessageToggleTimer.reset();
  mSearchMessageToggle = false;
  // The search belongs to the WiMAX side: either the current device itself or, when that is a cell
  // modem, its sibling. Without a current device or sibling only the toggle is reset and the UI
  // checked.
  DeviceController* wimax = nullptr;
  if (mCurrentDevice && mCurrentDevice->getHardwareCatagory() == kCatagoryWiMAX) wimax = mCurrentDevice;
  else if (mCurrentDevice) wimax = findSiblingDevice(mCurrentDevice);
  if (wimax) {
    wimax->resetScanCount();
    wimax->startNetworkSearch();
  }
  checkUI();
}

std::string NQLDeviceManager::resettingMessage() {
  // After OMA the reset is part of a successful activation and gets that text; any other reset
  // gets the plain one.
  return DeviceTexts::infoPlistText(mResettingAfterOMA ? "SDS_ActivationSuccessful" : "SDS_DeviceResetting");
}

int NQLDeviceManager::remapDeviceConnectState(int state) {
  // Translates persistent connect states into the numbers the caller expects, for example 1 into
  // 7. Only state 4 depends on the edition. An unknown state is logged and becomes 0, which is
  // also the result for state 2, so the return value alone does not reveal the error.
  switch (state) {
    case 0: return 4;
    case 1: return 7;
    case 2: return 0;
    case 3: return 3;
    case 4: return edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_Product_Fenwick_Cellular) ? 3 : 8;
    case 5: return 99;
    case 6: return 3;
    default:
      log(fmt::format("Error : remapDeviceConnectState: Illegal common persistent state selected ! = {}", state));
      return 0;
  }
}

std::string NQLDeviceManager::computeElapsedTimeString(unsigned milliseconds) {
  // Dividing by 1000.0 keeps the fraction: 1500 gives "1.5 seconds", whereas an integer division
  // would lose the half.
  return fmt::format("{:.1f} seconds", milliseconds / 1000.0);
}

// ----------------------------------------------------------------------------- signal

void NQLDeviceManager::showSignalStrength() { showSignalStrength(mCurrentDevice); }

void NQLDeviceManager::showSignalStrength(DeviceController* d) {
  int strength = 0, bars = 0;
  if (d) {
    // A dual-mode modem is read whatever its interface status says; another one must report above
    // 1. Otherwise both figures stay 0.
    const bool usable = d->supportsDualMode() ||
                        (mHardwareDataSource && mHardwareDataSource->getInterfaceStatus(d->getHardwareCatagory()) > 1);
    if (usable) {
      strength = d->signalStrength();
      bars = d->bars();
      if (mAirplaneMode != 0 || d->isModemLocked() || !d->isSDKStarted()) strength = bars = 0;
    }
  }
  if (edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_Using_Fractional_Powerbars)) {
    const int t = Determine_Service(d);
    const int m = mUIDelegate ? mUIDelegate->Get_Maximum_Enum_For_Signal_Strength(t) : 5;
    // The divisor is one more than the maximum, so it is at least 1 for a device and exactly 1
    // without one, and the division cannot fail. With 3 bars of 5 it is 6 and the fraction 0.501;
    // a single bar uses the window's maximum, so with 5 it gives 1/6 + 0.001, about 0.168.
    const int D = bars == 1 ? m + 1 : std::max(0, d ? d->maxBars() : 0) + 1;
    const double fraction = static_cast<double>(bars) / D + 0.001;
    // This tally and the one below only count, up to 20 and 6; neither changes what is drawn.
    if (bars != 1 && D != m && mDeviatingPowerbarsDebugTotal < 20) ++mDeviatingPowerbarsDebugTotal;
    if (t == 1 || t == 2) {
      // Service 1 remembers its bars in the wimax slot and service 2 in modem_1, so switching
      // between them does not count as a change of bars.
      int& previous = t == 1 ? mPreviousPowerbars.wimax : mPreviousPowerbars.modem_1;
      int& previousMax = t == 1 ? mPreviousMaxPowerbars.wimax : mPreviousMaxPowerbars.modem_1;
      if ((bars != previous || D != previousMax) && mPreviousPowerbarsDebugTotal < 6) ++mPreviousPowerbarsDebugTotal;
      previous = bars;
      previousMax = D;
    }
    if (mUIDelegate) mUIDelegate->Change_State_With_Fraction_For_Signal_Strength(fraction, bars, t);
  } else {
    if (d) {
      strength = d->signalStrength();
      bars = d->bars();
    }
    if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_Signal_Strength_Cdma_Grouping(bars);
  }
  // Strength 0 means no reading here, so the text is emptied instead of showing "0 dBm".
  if (mUIDelegate) mUIDelegate->Update_Textfield_Cdma_SignalValue(strength == 0 ? std::string() : fmt::format("{} dBm", strength));
}

// ----------------------------------------------------------------------------- roaming

void NQLDeviceManager::clearLastERI() {
  if (mUIDelegate) {
    mUIDelegate->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(0);
    mUIDelegate->Update_Textfield_Cdma_Roaming_Banner(" ", false);
  }
  // -1 differs from the 1 used when not roaming, so the next showRoamingStatus() that finds a
  // record draws it afresh.
  mLastERI = -1;
}

void NQLDeviceManager::showRoamingStatus() {
  DeviceController* d = mCurrentDevice;
  // A missing or non-roaming device is treated as ERI 1, so the home state goes through the same
  // table lookup as a roaming one.
  const long e = d && d->isRoaming() ? d->getERI() : 1;
  if (mAirplaneMode != 0 || (d && (d->isModemLocked() || !d->hasSignal()))) {
    clearLastERI();
    return;
  }
  if (!mHasERIList) return;
  auto it = mERIDictionary.find(std::to_string(e));
  // An ERI without a complete record of five fields leaves the last display as it is; the fields
  // read below rely on this check.
  if (it == mERIDictionary.end() || it->second.size() != 5) return;
  const std::vector<std::string>& record = it->second;
  // A one-time request to redraw. Clearing the last ERI makes the comparison below see a change
  // even if the number is the same.
  if (mCachedEriNeedsRedrawFlush) {
    mCachedEriNeedsRedrawFlush = false;
    clearLastERI();
  }
  const bool flashes = record[4] == "FI" &&
                       edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_With_Flashing_Roaming_String);
  const auto ticks = static_cast<std::uint32_t>(std::llround(mLoop->now().since(mTickOrigin) * 60.0));
  if (e != mLastERI) {
    mLastERI = e;
    if (mUIDelegate) {
      // Other values of this field leave the indicator unchanged.
      if (record[1] == "NS") mUIDelegate->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(2);
      else if (record[1] == "FS") mUIDelegate->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(0);
      else if (record[1] == "NO") mUIDelegate->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(1);
    }
    if (!role()) return;
    // A flashing record begins in the off half of its cycle and returns before the banner is
    // written.
    if (flashes) {
      mFlashState = false;
      mTimeForNextFlashStateChange = ticks + kFlashTicks;
      return;
    }
    // Written only when the ERI changes, so a steady state costs no text update on the following
    // passes.
    if (edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_With_Any_Roaming_String) && mUIDelegate)
      mUIDelegate->Update_Textfield_Cdma_Roaming_Banner(getRoamingLegend(e), false);
    return;
  }
  if (flashes && ticks > mTimeForNextFlashStateChange) {
    // The next change is counted from the planned time and not from now. Set at tick 600 it is due
    // after 630; a check at 640 flips the indicator and plans 660, so late checks do not stretch
    // the rhythm. Each pass flips at most once.
    mTimeForNextFlashStateChange += kFlashTicks;
    mFlashState = !mFlashState;
    if (mUIDelegate) mUIDelegate->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(mFlashState ? 2 : 0);
  }
}

// ----------------------------------------------------------------------------- connection figures

void NQLDeviceManager::showConnectionInfo() { showConnectionInfo(mCurrentDevice); }

void NQLDeviceManager::showConnectionInfo(DeviceController* d) {
  Device_Manager_Window* view = mUIDelegate;
  auto* r = role();
  const int t = Determine_Service(d);
  const std::string zeroTime = r ? r->Get_Zero_Seconds_String_For_Loaded_Skin() : std::string();
  int timeIcon = 1, statusIcon = 1;
  // Decides between live figures and the offline layout. A device that is disconnecting,
  // provisioning, activating or hidden gets the offline layout although it may still report a
  // connection, and so does any device while an OMA message is up.
  const bool connectedForm = !isResetInProgressOrQueued() && !mDisplayOMAMessage && d && d->isConnected() &&
                             !d->isHiddenConnection() && !d->performingOMA() && !d->performingIOTA() &&
                             !d->performingActivation() && !d->isDisconnecting();
  // Without a device this is false, so the texts below fall to the WiMAX keys.
  const bool wwan = d && isWWAN(d->getHardwareCatagory());
  // A modem of the other technology connected at the same time keeps its own counts.
  const bool otherSideConnected =
      d && (wwan ? Is_Any_Wimax_Technology_Truly_Connected() : Is_Any_WWAN_Technology_Truly_Connected());
  if (connectedForm) {
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    // The timer is hidden only by an explicit 0. The key test matters because integerForKey() also
    // gives 0 for a key that was never set, which would hide the timer by default.
    if (defaults.hasKey("Display Connection Timer") && defaults.integerForKey("Display Connection Timer") == 0) {
      if (view) view->Update_Connection_Time_Text(zeroTime, t);
      timeIcon = 1;
    } else {
      if (view) view->Update_Connection_Tickcount_Time(d, t);
      timeIcon = 0;
    }
    if (view) {
      // The other side's texts are emptied only when nothing is connected there; otherwise live
      // counts would be wiped on each pass.
      if (!otherSideConnected) clearOtherTechnologyCounts(*view, wwan);
      if (wwan) {
        view->Update_Textfield_Cdma_BytesSent(d->getBytesSentAsString());
        view->Update_Textfield_Cdma_BytesReceived(d->getBytesReceivedAsString());
        view->Update_Textfield_In_Panel(d->getBytesTotalAsString(), "text:cdma grouping:Mobile Transferred");
      } else {
        view->Update_Textfield_In_Panel(d->getBytesSentAsString(), "text:cdma grouping:wimaxui sent");
        view->Update_Textfield_In_Panel(d->getBytesReceivedAsString(), "text:cdma grouping:wimaxui received");
        view->Update_Textfield_In_Panel(d->getBytesTotalAsString(), "text:cdma grouping:wimaxui total");
      }
      // serviceType() takes iconType by reference, so it must run before the icon is used.
      int iconType = 0;
      const std::string type = d->serviceType(iconType);
      view->Update_Cdma_Connection_Type_Fields(type, iconType, t);
      view->Update_Textfield_In_Panel(type, wwan ? "scrollingtext:cdma grouping:GPRS connection type"
                                                 : "scrollingtext:cdma grouping:wimaxui StandardType");
    }
    statusIcon = 0;
  } else {
    auto* devices = app::Controller_Role<app::Controller_Device_Services>();
    const bool showTotals = devices && devices->Is_Skin_Choice_Showing_Disconnected_Total_Bytes();
    const std::string offlineTotal = r ? r->Get_Disconnected_Total_Bytes_String_For_Loaded_Skin() : std::string();
    // In these editions 3G and 4G share one offline field. The flags survive only if the other
    // side is connected or there is no device, and then the field is left alone. With a WiMAX
    // modem offline and 3G connected, the shared total keeps its 3G content; once 3G drops, the
    // flags fall and the offline text is written.
    bool sharedBytes = edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Bytes_Field);
    bool sharedTime = edition(&app::Controller_Device_Manager_Services::Is_Skin_Choice_Sharing_3G_4G_Offline_Total_Time_Field);
    if (d && wwan && !Is_Any_Wimax_Technology_Truly_Connected()) sharedBytes = sharedTime = false;
    if (d && d->getHardwareCatagory() == kCatagoryWiMAX && !Is_Any_WWAN_Technology_Truly_Connected())
      sharedBytes = sharedTime = false;
    if (view) {
      // Without a device it is not known which side is the other one, so nothing is emptied.
      if (d && !otherSideConnected) clearOtherTechnologyCounts(*view, wwan);
      // A WiMAX modem's counts went to texts of their own while connected: the same texts leave
      // them, so no count of the last connection stays beside the offline total.
      auto sentAndReceived = [&](const std::string& sent, const std::string& received) {
        view->Update_Textfield_Cdma_BytesSent(sent);
        view->Update_Textfield_Cdma_BytesReceived(received);
        if (!wwan) {
          view->Update_Textfield_In_Panel(sent, "text:cdma grouping:wimaxui sent");
          view->Update_Textfield_In_Panel(received, "text:cdma grouping:wimaxui received");
        }
      };
      // Editions that show totals keep the device's last counts after the connection ends. The
      // others blank sent and received and put the skin's own offline text in the total.
      if (showTotals && d) {
        sentAndReceived(d->getBytesSentAsString(), d->getBytesReceivedAsString());
        if (!sharedBytes) view->Update_Textfield_Cdma_Bytes_Total(d->getBytesTotalAsString());
      } else {
        sentAndReceived("", "");
        if (!sharedBytes) {
          view->Update_Textfield_Cdma_Bytes_Total(offlineTotal);
          view->Update_Textfield_In_Panel(offlineTotal, wwan ? "text:cdma grouping:Mobile Transferred"
                                                             : "text:cdma grouping:wimaxui total");
        }
      }
      if (!sharedTime) view->Update_Connection_Time_Text(zeroTime, t);
    }
    // The service type can be named without a connection, but only for a modem that is present,
    // activated and has a valid NAI, and not under an OMA message or in airplane mode. Otherwise
    // the type texts are emptied.
    const bool typeKnown = d && mHardwareDataSource &&
                           mHardwareDataSource->getInterfaceStatus(d->getHardwareCatagory()) != 0 && d->isActivated() &&
                           d->isNaiValid() && !mDisplayOMAMessage && mAirplaneMode == 0;
    if (typeKnown) {
      int iconType = 0;
      const std::string type = d->serviceType(iconType);
      if (view) {
        view->Update_Cdma_Connection_Type_Fields(type, iconType, t);
        view->Update_Textfield_In_Panel(type, wwan ? "scrollingtext:cdma grouping:GPRS connection type"
                                                   : "scrollingtext:cdma grouping:wimaxui StandardType");
      }
      // The status icon follows the known service type and not the connection, so an offline modem
      // can have the same 0 as a connected one. The time icon still goes to 1.
      statusIcon = 0;
    } else {
      if (view) {
        view->Update_Cdma_Connection_Type_Fields("", 11, t);
        view->Update_Textfield_In_Panel("", wwan ? "scrollingtext:cdma grouping:GPRS connection type"
                                                 : "scrollingtext:cdma grouping:wimaxui StandardType");
      }
      statusIcon = 1;
    }
    timeIcon = 1;
  }
  if (view) {
    view->Change_State_Connection_Time_Icon(timeIcon);
    // The time icon is set for each skin, the status icon only for this one.
    if (Is_Skin_Choice_Product_Classic_Tarvel()) view->Change_State_Connection_Status_Icon(statusIcon);
  }
}

void NQLDeviceManager::showDeviceStatus() {
  if (appQuitting()) return;
  // During a switch to 4G the modem disappears for a while. Returning here keeps the text already
  // on screen instead of replacing it with that for no device.
  if (mWaitForWiMAXDevice && !mCurrentDevice) return;
  showDeviceStatus(mCurrentDevice);
}

void NQLDeviceManager::showDeviceStatus(DeviceController* device) { Device_Status_Texts::showDeviceStatus(device, *this); }

}  // namespace devices
