// SDK start and stop over the chip API, sleep, wake and the chip's shutdown mode, enable and disable.
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>

#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "authcore/EapInterface.h"
#include "foundation/Strings.h"
#include "settings_and_logs/NQLSettings.h"
#include "sim/wimaxapi/WiMaxApi.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAXScannerDefault.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

namespace {

// The interface whose link-level address is `mac`; nullopt when none is. A MAC address not known
// yet (all zeros) names no interface: the loopback's address is all zeros too.
std::optional<std::string> interfaceWithMAC(const uint8_t mac[6]) {
  static const uint8_t kUnknown[6] = {};
  if (std::memcmp(mac, kUnknown, 6) == 0) return std::nullopt;
  struct ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (struct ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs may leave ifa_addr null, so that is tested before the family is read. AF_PACKET
    // entries carry the link-level address; the IPv4 and IPv6 entries of the same interface are
    // passed over.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_PACKET || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const struct sockaddr_ll*>(i->ifa_addr);
    // The loop runs on after a hit, so if two interfaces share the address, the later one in the
    // list wins. The name is copied into a string and stays valid after freeifaddrs.
    if (ll->sll_halen == 6 && std::memcmp(ll->sll_addr, mac, 6) == 0) found = i->ifa_name;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

// Returns 0 once the device is open and -1 when no handle is given. A null manager keeps the
// delegate set earlier. The scan count and the MAC addresses are reset even when the open then
// fails.
int WiMAXDeviceController::startSDK(devices::DeviceManagerDelegate* manager) {
  if (manager) setDelegate(manager);
  resetScanCount();
  mMACAddress.reset();
  mMACAddress_Ascii.reset();
  getTMPDIR();
  if (mWiMAXDevice != 0) WM_Log(fmt::format("Driver Already Open: {:x}", static_cast<uint32_t>(mWiMAXDevice.load())));

  // The controller is the current one before the chip's callback is registered: answers to what
  // is sent while the start goes on (the SS info asked for by the credential sources, say) arrive
  // on the API thread at once and would otherwise be dropped.
  WiMAX_Callback_Target* const previous = gWiMAXDevice.exchange(static_cast<WiMAX_Callback_Target*>(this));
  const int32_t handle = WM_OpenWiMAXDevice(WM_Callback, static_cast<WiMAX_Callback_Target*>(this));
  if (handle == -1) {
    WiMAX_Callback_Target* self = this;
    // Puts the earlier target back only while this controller is still the current one; a target
    // installed by another thread in the meantime stays. The local copy is needed because the
    // exchange overwrites its expected value when it fails.
    gWiMAXDevice.compare_exchange_strong(self, previous);
    mWiMAXDevice = 0;
    WM_Log("WiMax Device Not Found");
    return -1;
  }
  mWiMAXDevice = handle;
  WM_Log("Found WiMax Device");
  mIsRoaming = false;
  mInitialDisconnect = true;
  const auto roaming = WM_Feature("fm ::group ::feature :>id :=WiMax ::setting :>id :=EnableWimaxRoamingFeature");
  // Both the setting and a true value are needed. Otherwise setNAPID leaves mIsRoaming false
  // whatever the NAP ID is.
  mWimaxRoamingSupported = roaming && WiMAX_IsTrue(fnd::Value(*roaming));
  const std::string name = mProductName.value_or("");
  // The model is the product name up to its first blank: "ABC 100" gives "ABC", a name without a
  // blank is used whole, and an unset name gives an empty model.
  const size_t blank = name.find(' ');
  setDeviceModel(blank == std::string::npos ? name : name.substr(0, blank));
  setSDKStarted(true);
  if (devices::WiMAX_Device_Manager_Services* m = wimaxManager()) m->setWaitForWiMAXDevice(false);
  gWiMAXDevice = static_cast<WiMAX_Callback_Target*>(this);
  requestSSInfo();

  // Without a matching interface both names keep the values they had.
  if (auto ifname = interfaceWithMAC(mMACAddressRaw)) {
    mManufacturerShortName = "4G WiMAX";
    mXMLDeviceName = *ifname;
  }
  setBSID(std::string());
  setNAPID(0);
  setPreamble(0);
  if (!(mDelegate && mDelegate->isWaitingForWiMAX())) mEndAnimationAfterDisconnect = true;

  WM_Disconnect();
  setIdleDisconnect();
  mUserDisconnect = true;
  if (mDelegate) mDelegate->resetSearchMessageToggle();
  sal::NQLSettings::setPreference("Auto Connect", true);
  // The manager is looked up again when the delay ends, not captured now, and a missing one is
  // tolerated.
  performAfterDelay(2.5, [this] {
    if (devices::WiMAX_Device_Manager_Services* m = wimaxManager()) m->setAutoConnectOn();
  });
  clearSupplicantTypeSet();
  startStatsTimer();
  return 0;
}

// Stopping a connected device takes two calls. The first stops the timers, disconnects and returns
// -1, with the SDK still marked as started and the shutting-down flag left set. A call that finds
// the state Disconnected goes on to close the device and returns 0.
int WiMAXDeviceController::stopSDK() {
  stopNetworkSearchTimer();
  stopStatsTimer();
  stopIPMonitorTimer();
  stopConnectionTimeout();
  setShuttingDownSDK(true);
  if (isConnected() && getConnectionState() != devices::kStateDisconnected) {
    disconnect();
    setConnectionState(devices::kStateDisconnected);
    return -1;
  }
  if (RasEapInitialized()) {
    WM_Log("stopSDK - EapTeardown");
    EapTeardown();
  }
  WM_Log("WiMAX Device Controller - SDK Stopped");
  setSDKStarted(false);
  setShuttingDownSDK(false);
  if (mScanner) mScanner->stopScan();
  waitAroundClose();
  // The callback target is dropped before the device is closed, and only if it is this controller,
  // so another controller that has taken over keeps receiving its callbacks.
  if (gWiMAXDevice.load() == static_cast<WiMAX_Callback_Target*>(this)) gWiMAXDevice = nullptr;
  mWiMAXDevice = 0;
  CloseWiMAXDevice();
  waitAroundClose();
  if (mDelegate) mDelegate->deviceDisconnected(this);
  mMACAddress.reset();
  mMACAddress_Ascii.reset();
  return 0;
}

// Blocks the calling thread. stopSDK calls it before and after the close, so a full stop takes at
// least two seconds.
void WiMAXDeviceController::waitAroundClose() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

// --- sleep, wake and shutdown mode -------------------------------------------------------------------

bool WiMAXDeviceController::sleepDevice() {
  stopStatsTimer();
  stopNetworkSearchTimer();
  if (mScanner) mScanner->stopScan();
  // With a sibling controller the timers and the scan stop, but the base class's sleep is not run
  // and mSleeping keeps its value.
  if (siblingDeviceController()) return false;
  mSleeping = DeviceController::sleepDevice();
  return mSleeping;
}

void WiMAXDeviceController::wakeDevice() {
  // Read before the base class's wake runs, so the choice below rests on the state this call
  // found.
  const bool started = isSDKStarted();
  DeviceController::wakeDevice();
  mSleeping = false;
  if (!started) return;
  requestWakeup();
  performAfterDelay(1.0, [this] {
    if (mDelegate) mDelegate->resetSearchMessageToggle();
  });
  performAfterDelay(1.0, [this] { startStatsTimer(); });
}

void WiMAXDeviceController::stopWake() {
  DeviceController::stopWake();
  mSleeping = false;
}

bool WiMAXDeviceController::deviceInShutdownMode() {
  requestShutdownStatus();
  // Gives what the member holds when the request returns; there is no wait here for a later
  // answer.
  return mDeviceInShutdownMode;
}

void WiMAXDeviceController::requestWakeup() {
  if (gWiMAXDevice.load() != static_cast<WiMAX_Callback_Target*>(this) || !deviceInShutdownMode()) return;
  // Set before WM_Sync so that an answer arriving during the call finds it. While it is set,
  // searchForNetworkIfNeeded starts no scan; stopWaitForWake or the failure branch below clears
  // it.
  mWaitForWake = true;
  const int32_t result = WM_Sync(0.0f, 100, 900);
  if (result != 0) {
    mWaitForWake = false;
    WM_Log(fmt::format("requestWakeup failed. (Error #{})", result));
    return;
  }
  // Captures no controller: the one that is current a second later gets the request, and the cast
  // gives null if there is none.
  performAfterDelay(1.0, [] {
    if (auto* current = dynamic_cast<WiMAXDeviceController*>(gWiMAXDevice.load())) current->requestSSInfo();
  });
}

void WiMAXDeviceController::stopWaitForWake() {
  WM_Log("Done Waiting For Sync");
  mWaitForWake = false;
  setSyncPending(false);
  startStatsTimer();
}

// --- enable and disable --------------------------------------------------------------------------------

void WiMAXDeviceController::enableDevice() {
  wakeDevice();
  // searchForNetworkIfNeeded and performLowPowerScan both refuse to scan while this is false, so
  // enabling the device lets them run before a first signal sample.
  mCheckedSignal = true;
  m4gConnectionErrors = 0;
}

void WiMAXDeviceController::disableDevice() {
  forceDisconnect();
  sleepDevice();
  mInitialDisconnect = false;
  mLowPowerScan = false;
  // Left set, this would hold back searches after the next enable for as long as a BSID is stored.
  mConnectingAfterLowPowerScan = false;
}

bool WiMAXDeviceController::isEnabled() { return isSDKStarted() && !mSleeping; }

void WiMAXDeviceController::privatePeriodicTask() {
  if (sal::NQLSettings::getAirplaneMode() || !isSDKStarted()) return;
}

}  // namespace wimax
