// DeviceController: what the device manager, the main window and the device dialogs show of a
// device -- its state key, status lines, signal bars, byte counts, connect time, roaming and
// carrier names, and a few engineering values as text.

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "controller_api/Controller_Device_Services.h"
#include "controller_api/Controller_Services.h"
#include "devices/DeviceController.h"
#include "devices/DeviceTexts.h"
#include "devices/HardwareNodeServices.h"
#include "devices/ProfileManagerServices.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {

namespace {

// Turns a device's live values into the state keys and texts the interface shows.
// connectionStateString tests conditions in order of precedence and returns at the first match, so
// the plain connection state counts only once nothing more pressing applies. The status lines
// choose a text key by skin, roaming and signal, and take the profile name from the live
// connection or, failing that, from the profile manager. hasSignal also writes: it feeds the flag
// that separates "no network" from "searching". Connect times rest on the start tick that
// setConnected keeps.
app::Controller_Device_Services* Controller() { return app::Controller_Role<app::Controller_Device_Services>(); }

bool isOstrowave() {
  auto* c = Controller();
  return c && c->Is_Skin_Choice_Product_Ostrowave();
}

bool isKestrelCanada() {
  auto* c = app::tarvelCMAppDelegate();
  return c && c->Is_Skin_Choice_Kestrel_Canada();
}

constexpr double kStartSDKTextSeconds = 3.5;
// Seconds from 1 January 1970 to 6 January 1980, the start of CDMA system time.
constexpr double kCDMAEpochFrom1970 = 315964800.0;

}  // namespace

// --- the state key

std::string DeviceController::connectionStateString() {
  HardwareNodeServices* node = getNodeForDevice();
  // The hardware node decides whether the device is disabled; the stored setting is consulted only
  // when there is no node. This comes first, so a disabled device shows as such even during a
  // reset or a network switch.
  if ((node && !node->isChildInUse()) || (!node && isDeviceDisabledSettingSet())) return "_DeviceDisabled";
  if (mDelegate && (mDelegate->isDeviceResetting() || mDelegate->isWaitingForReset())) return "_reseting_device";
  if (mDelegate && mDelegate->isWaitingForWiMAX()) return "_switching_Deviceto4G";
  if (mDelegate && mDelegate->isWaitingFor3g()) return "_switching_Deviceto3G";
  const bool blocking = mDelegate && mDelegate->isBlockingOpenSdkAnimation();
  const int state = connectionState();

  if (!isSDKStarted()) {
    if (state == kStateSDKStartup) return blocking ? "_switching_Deviceto4G" : "_starting_device";
    if (mDelegate && mDelegate->isAirplaneModeOn()) return "_Radio_Off";
    return "_noDevice";
  }

  if (!isEnabled()) {
    switch (state) {
      case kStateSDKStartup: return blocking ? "_off" : "_starting_device";
      // The device can report itself disabled while a call is still up or changing. The connection
      // state is believed over that report, and the mismatch is logged.
      case kStateConnected:
        app::Controller_Log("Device Reporting Disabled When Connected");
        return "_connected";
      case kStateConnecting:
        app::Controller_Log("Device Reporting Disabled When Connecting");
        return "_connecting";
      case kStateDisconnected:
        app::Controller_Log("Device Reporting Disabled When Disconnected");
        return "_disconnecting";
      case kStateDisconnecting:
        app::Controller_Log("Device Reporting Disabled When Disconnecting");
        return "_disconnecting";
      default:
        return supportsDualMode() && (isWiMAXEnabled() || siblingDeviceController()) ? "_Radio_Off" : "_off";
    }
  }

  if (performingIOTA()) return "_updating_profile";
  if (performingOMA() || performingActivation() || performingHandsFree()) return "_activating";
  if (isModemLocked()) return "_DeviceDisabled";
  // A weak signal outranks the connection state unless the device is connected, so even a
  // connecting device can show as searching. Whether a signal was seen before decides between the
  // two keys.
  if (!isConnected() && mDelegate && signalStrength() < mDelegate->minSignalStrength())
    return mHasHadSignal ? "_nonetwork" : "_searchingnetwork";
  switch (state) {
    case kStateIdle: return mHasHadSignal ? "_ready" : "_searchingnetwork";
    case kStateConnecting:
    case kStateAuthentication:
    case kStateGettingIP: return "_connecting";
    case kStateConnected: return "_connected";
    case kStateDisconnecting:
    case kStateDisconnected:
      // While another connection is waiting, the disconnect is just a step towards it, so the key
      // already says connecting.
      return mQueuedConnection || (mDelegate && mDelegate->isQuickConnectSet()) ? "_connecting" : "_disconnecting";
    case kStateSDKStartup: return blocking ? "_searchingnetwork" : "_starting_device";
    case kStateSDKShutdown: return "_off";
    case kStateSearchingForNetwork:
    case kStateNotReady:
      return mSearchPaused || (mDelegate && mDelegate->searchMessageToggle()) ? "_nonetwork" : "_searchingnetwork";
    default: return "_noDevice";
  }
}

// --- status lines

namespace {
// The profile name with the roaming mark while roaming.
std::string nameWithRoaming(const std::string& name, bool roaming) {
  return roaming ? name + DeviceTexts::infoPlistText("SDS_Roaming") : name;
}
}  // namespace

std::string DeviceController::connectingStatusText() {
  if (isOstrowave()) {
    if (auto name = profileName())
      return DeviceTexts::fillPattern(DeviceTexts::infoPlistText("SDS_ConnectingTo"), nameWithRoaming(*name, isRoaming()));
    return DeviceTexts::infoPlistText("SDS_Connecting");
  }
  if (isKestrelCanada()) return DeviceTexts::infoPlistText("SDS_Connecting");
  return DeviceTexts::infoPlistText("SDS_Connecting_3G");
}

std::string DeviceController::connectedStatusText() { return DeviceTexts::infoPlistText("SDS_Connected_3G"); }

std::string DeviceController::idleStatusText() {
  if (isOstrowave())
    if (auto name = profileName())
      return DeviceTexts::fillPattern(DeviceTexts::infoPlistText("SDS_Idle_Ostro"), nameWithRoaming(*name, isRoaming()));
  return DeviceTexts::infoPlistText("SDS_Idle");
}

// The argument is ignored. With the radio on, a SIM problem outranks the roaming limit, and that
// outranks the signal. With it off, a pending switch replaces the radio text, and the 3G switch
// wins if both are waiting.
std::string DeviceController::searchingStatusText(bool) {
  std::string key;
  if (isEnabled()) {
    if (!isSIMok())
      key = "SDS_DeviceNoSIM";
    else if (isKestrelCanada() && isRoaming() && !isRoamingAllowed())
      key = "SDS_DeviceHomeOnly";
    else
      key = mHasHadSignal ? "SDS_NoNetwork" : "SDS_Searching3G";
  } else {
    key = "SDS_DeviceRadioOff";
    if (mDelegate && mDelegate->isWaitingForWiMAX()) key = "SDS_SwitchingTo4G";
    if (mDelegate && mDelegate->isWaitingFor3g()) key = "SDS_SwitchingTo3G";
  }
  return sdkStartingString(DeviceTexts::infoPlistText(key));
}

// Replaces the given status for the first 3.5 seconds after the SDK start: at 2.0 seconds the
// start text shows, at 3.6 the status itself. Without a start time the status passes through
// unchanged.
std::string DeviceController::sdkStartingString(const std::string& status) {
  if (mStartSDKTime && now().since(*mStartSDKTime) <= kStartSDKTextSeconds) return DeviceTexts::infoPlistText("SDS_StartSDK");
  return status;
}

fnd::Value DeviceController::getProfileManagerProfile() { return isConnected() ? mProfileUsedForConnection : fnd::Value(); }

// While connected, the profile used for the connection is asked first. Without a connection
// getProfileManagerProfile is empty, so the profile manager's choice for this technology is used.
// An empty name counts as none.
std::optional<std::string> DeviceController::profileName() {
  auto nameOf = [](const fnd::Value& profile) -> std::optional<std::string> {
    auto name = profile["Veldra Profile Name"].getString();
    if (name && name->empty()) return std::nullopt;
    return name;
  };
  if (auto name = nameOf(getProfileManagerProfile())) return name;
  if (auto* profiles = ProfileManagerServices::shared())
    return nameOf(profiles->findProfileForTechnology(getHardwareCatagory(), false));
  return std::nullopt;
}

// --- signal

bool DeviceController::hasSignal() {
  bool signal = privateHasSignal();
  // Only a present signal is recorded; losing it leaves mHasHadSignal set. The fallback check
  // below hears of both cases.
  if (signal) setHasSeenSignal(true);
  checkFallBackTo4g(signal);
  return signal;
}

void DeviceController::setSignalStrengthWithNumber(std::int64_t number) {
  mSignalStrength = static_cast<std::int16_t>(number);
}

int DeviceController::bars() {
  const int dBm = mSignalStrength;
  // Zero must be caught first, since it is greater than -75 and would otherwise give six bars. The
  // limits are exclusive: -75 gives 5 bars, -74 gives 6, and -105 gives none.
  if (dBm == 0) return 0;
  if (dBm > -75) return 6;
  if (dBm > -85) return 5;
  if (dBm > -90) return 4;
  if (dBm > -95) return 3;
  if (dBm > -100) return 2;
  if (dBm > -105) return 1;
  return 0;
}

std::string DeviceController::barsAsPercentString() {
  // Keeps the division valid if maxBars() returns 0. The percentage is cut, not rounded: 5 bars of
  // 6 give 83.
  const long most = std::max(1, maxBars());
  return fmt::format("({}%)", static_cast<long>(bars()) * 100 / most);
}

std::string DeviceController::signalStrengthAsString() { return fmt::format("{} dBm", signalStrength()); }

// --- counters and time

std::string DeviceController::computeStorageString(std::uint64_t bytes) {
  // The unit is chosen from the exact integer and the float is used just for the printed figure.
  // 1536 bytes give "1.5 KB", and 1048575 bytes still count as KB and round up to "1024.0 KB".
  const float value = static_cast<float>(bytes);
  if (bytes <= 1023) return fmt::format("{} B", bytes);
  if (bytes <= 1048575) return fmt::format("{:.1f} KB", static_cast<double>(value / 1024.0f));
  if (bytes <= 1073741823) return fmt::format("{:.1f} MB", static_cast<double>(value / 1048576.0f));
  return fmt::format("{:.1f} GB", static_cast<double>(value / 1073741824.0f));
}

std::string DeviceController::getBytesSentAsString() { return mConnected ? computeStorageString(mBytesSent) : ""; }

std::string DeviceController::getBytesReceivedAsString() {
  return mConnected ? computeStorageString(mBytesReceived) : "";
}

std::string DeviceController::getBytesTotalAsString() {
  if (!app::tarvelCMAppDelegate()) return "";
  auto* c = Controller();
  // Unlike the separate sent and received texts, the total may stay visible after a disconnect if
  // the skin asks for it.
  if ((c && c->Is_Skin_Choice_Showing_Disconnected_Total_Bytes()) || mConnected)
    return computeStorageString(mBytesSent + mBytesReceived);
  return "";
}

std::uint32_t DeviceController::getConnectTime() {
  // Zero is the "not connected" mark, which is why setConnected stores 1 when the tick count
  // happens to be 0. The result is in ticks, not seconds.
  if (!mConnected || mConnectionTimeInTicks == 0) return 0;
  return tickCount() - mConnectionTimeInTicks;
}

std::uint32_t DeviceController::getRecentConnectionConnectTime() {
  if (mConnectionTimeInTicks == 0) return 0;
  return tickCount() - mConnectionTimeInTicks;
}

void DeviceController::setRecentConnectTime() { recentConnectTime = now(); }

// --- roaming and carrier

bool DeviceController::isRoamingAllowed() { return sal::NQLSettings::roamAllowedSetting().toInteger() != 39; }

// The two fixed settings decide at once. Any other setting compares the ERI with the guard range,
// both ends included, so a minimum above the maximum never asks.
bool DeviceController::shouldShowRoamGuardDialog() {
  if (!isRoaming()) return false;
  const std::string setting = sal::NQLSettings::roamGuardSetting();
  if (setting == "Always Ask") return true;
  if (setting == "Never Ask") return false;
  const int eri = getERI();
  return eri >= mRoamGuardMin && eri <= mRoamGuardMax;
}

std::string DeviceController::roamingStatus() {
  if (!isRoaming()) return "No";
  switch (getERI()) {
    case 160: return "Domestic";
    case 228: return "International";
    default: return "Yes";
  }
}

std::string DeviceController::isRoamingAsString() {
  if (!isRoaming()) return app::Controller_Text("No");
  const int eri = getERI();
  // An ERI of 1 is displayed as 0, giving "Yes (0)" in English; other values appear unchanged.
  return fmt::format("{} ({})", app::Controller_Text("Yes"), eri == 1 ? 0 : eri);
}

std::optional<std::string> DeviceController::homeCarrier() { return homeCarrierName(homeCarrierID()); }

// The ID is the position in the table, so names must not be inserted or reordered. IDs 0 to 29 use
// the first table and 9994 to 9999 the second, where 9997 lands on index 3. A slot left without a
// name would be null and could not become a string.
std::string DeviceController::homeCarrierName(int carrierID) {
  static const std::array<const char*, 30> kLow = {
      "Reserved",           "",                       "Ostrowave",          "Harrowgate Cable",
      "Kestrel Mobile",     "Veldra Wireless",        "Northline Cellular", "Bluefen Telecom",
      "Marrow Valley PCS",  "Tessel Communications",  "(Calyx) Ostrowave",  "(Calyx) Harrowgate",
      "(Calyx) Kestrel",    "(Calyx) Veldra",         "Greyport Wireless",  "Amberline",
      "Coastal Reach",      "Pinecrest Cellular",     "Redhollow Mobile",   "Stonebridge PCS",
      "Lakeshore Wireless", "Midland Air",            "Silverrun Telecom",  "Eastgate Cellular",
      "Westmere Mobile",    "Highplain Wireless",     "Riverbend PCS",      "Summit Cellular",
      "Brightwater Mobile", "Fairhaven Wireless"};
  static const std::array<const char*, 6> kHigh = {"Roaming Partner A", "Roaming Partner B", "Roaming Partner C",
                                                   "Test Network",      "Lab Network",       "Demo Network"};
  if (carrierID >= 0 && carrierID < static_cast<int>(kLow.size())) return kLow[static_cast<size_t>(carrierID)];
  if (carrierID >= 9994 && carrierID <= 9999) return kHigh[static_cast<size_t>(carrierID - 9994)];
  return "Unknown Carrier";
}

std::string DeviceController::networkName() {
  if (auto* c = Controller()) {
    std::string text = c->Get_Multilanguage_String_Insert_Vender_Name("Container_String");
    // An empty text or the "#####" marker means there is no usable name, so the general "unknown"
    // text is used.
    if (!text.empty() && text != "#####") return text;
  }
  return app::Controller_Text("kUnknown");
}

// --- values

std::string DeviceController::formatPhoneNumber(const char* number) {
  if (!number) return "";
  const std::string text(number);
  if (text.find('-') != std::string::npos) return text;
  // Eleven characters get a leading group of one: "12345678901" becomes "1-234-567-8901". Other
  // lengths use 3-3-4, and a text that already has a dash was returned unchanged above.
  std::vector<size_t> groups = text.size() == 11 ? std::vector<size_t>{1, 3, 3, 4} : std::vector<size_t>{3, 3, 4};
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i > 0) out += '-';
    // The test keeps substr from throwing when the text ends early. Separators are still written,
    // so "12345" becomes "123-45-".
    if (at < text.size()) out += text.substr(at, groups[i]);
    at += groups[i];
  }
  return out;
}

// Expects exactly 16 numbers and prints them as hex in two lines of eight. One wrong item discards
// the whole result for "0x00". 7 prints as "07", while a negative number takes eight digits
// because it is formatted as 32 bits.
std::string DeviceController::getUAT1024FromArray(const fnd::Value& array) {
  const fnd::Value::Array* items = array.array();
  if (!items || items->size() != 16) return "0x00";
  std::string out;
  for (size_t i = 0; i < items->size(); ++i) {
    const fnd::Value& item = (*items)[i];
    if (!item.isNumber()) return "0x00";
    if (i == 8) out += '\n';
    out += fmt::format("{:02x}", static_cast<std::uint32_t>(static_cast<std::int32_t>(item.toInteger())));
  }
  return out;
}

std::string DeviceController::getSessionState() {
  switch (privateSessionState()) {
    case 1: return "AMP Setup State";
    case 2: return "AT initiated State";
    case 3: return "AN initiated State";
    case 4: return "Open state";
    default: return "Inactive State";
  }
}

std::optional<fnd::Date> DeviceController::getDateFromCDMATime(std::uint32_t seconds) {
  // The offset is 3657 days of 86400 seconds, so input 0 means 6 January 1980. A date more than
  // one day in the past is refused, as a zero or stale count would give; future dates pass.
  fnd::Date date = fnd::Date::from1970(static_cast<double>(seconds) + kCDMAEpochFrom1970);
  if (now().since(date) > 86400.0) return std::nullopt;
  return date;
}

}  // namespace devices
