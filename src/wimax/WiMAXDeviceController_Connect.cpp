// The connect road of the WiMAX controller: the network service made sure of through the helper
// tool, the sync to the chosen base station, network entry with EAP, the connection's address
// watched through the dynamic store, the connection state the rest of the program sees, the
// connect time-out, the disconnect watchdog and the failure rules with the fall-back to 3G.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fmt/format.h>
#include <openssl/crypto.h>

#include "authcore/EapInterface.h"
#include "controller_api/Controller_Device_Services.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/HardwareDataSourceServices.h"
#include "devices/HardwareNodeServices.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Bundle.h"
#include "platform/NetworkServiceStore.h"
#include "wimax/WiMAXDeviceController.h"
#include "wimax/WiMAX_Credential_Sources.h"
#include "wimax/WiMAX_EAP_Supplicant.h"
#include "devices/WiMAX_Interface_Tree_Services.h"
#include "wimax/WiMAX_Log.h"

namespace wimax {

namespace {

// The helper tool's result text carries the new service's ID between two copies of this marker;
// connect() cuts it out.
constexpr const char* kServiceIDMarker = "XXZZXXVV";
// Passed to failedToConnect when the EAP preflight fails or no rights are obtained. It is not one
// of the retried codes there, so it is counted and stops the automatic retries.
constexpr int kAuthenticationFailure = 67;
// How long after the return to Idle the device manager checks a queued reconnect.
constexpr double kReconnectCheckDelay = 1.0;
// The dual-mode product whose split signing is unlocked with the 3G side's ESN, not the MAC text.
constexpr uint32_t kESNSigningProductID = 769;

// Null when no device is registered or the registered one is not a WiMAX controller, so callers
// have to test the result.
WiMAXDeviceController* currentController() { return dynamic_cast<WiMAXDeviceController*>(gWiMAXDevice.load()); }

fnd::Value wimaxProfileNow() {
  if (devices::ProfileManagerServices* pm = devices::ProfileManagerServices::shared())
    return pm->findProfileForTechnology("WiMAX", false);
  return {};
}

// Decodes UTF-8 into one wchar_t per code point. The lead byte supplies the high bits and the
// number of following bytes, and each of those adds six bits: C3 A9 gives 0x03 with n = 1, then
// 0x03 << 6 | 0x29 = 0xE9.
std::wstring wideText(const std::string& utf8) {
  std::wstring out;
  for (size_t i = 0; i < utf8.size();) {
    uint8_t c = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = c;
    size_t n = 0;
    if (c >= 0xF0) { cp = c & 0x07; n = 3; }
    else if (c >= 0xE0) { cp = c & 0x0F; n = 2; }
    else if (c >= 0xC0) { cp = c & 0x1F; n = 1; }
    ++i;
    // This loop moves i as well, which is why the outer loop has no increment. The size test ends
    // a sequence cut off at the end of the string instead of reading past it.
    for (size_t k = 0; k < n && i < utf8.size(); ++k, ++i) cp = cp << 6 | (static_cast<uint8_t>(utf8[i]) & 0x3F);
    out.push_back(static_cast<wchar_t>(cp));
  }
  return out;
}

// Reduces a dynamic store key to the bare service ID: "State:/Network/Service/ABC/IPv4" becomes
// "ABC". A key with neither part comes back unchanged, so a bare ID may be passed too.
std::string stripFromInterfaceKey(std::string key) {
  for (const char* part : {"State:/Network/Service/", "/IPv4"}) {
    size_t at = key.find(part);
    if (at != std::string::npos) key.erase(at, std::strlen(part));
  }
  return key;
}

}  // namespace

// The EAP glue's and the credential sources' view of the controller.
struct WiMAXDeviceController::Connect_Road : public WiMAX_EAP_Host, public WiMAX_Credential_Host {
  // Both helpers receive this object as their host, and the glue is then published as the current
  // supplicant.
  explicit Connect_Road(WiMAXDeviceController& c) : controller(c), sources(*this), glue(*this) {
    WiMAX_EAP_Supplicant::setCurrent(&glue);
  }
  // The authentication threads are waited for first, while the sources, locks and controller
  // reference they can reach through the host calls still exist. The current supplicant is cleared
  // only if it is still this glue, so that one registered later stays in place.
  ~Connect_Road() override {
    glue.waitForAuthThreads();
    for (std::shared_ptr<fnd::Timer>* t : {&ipMonitorTimer, &connectionTimeout, &disconnectingTimeoutTimer, &ipRetry})
      if (*t) (*t)->invalidate();
    if (WiMAX_EAP_Supplicant::current() == &glue) WiMAX_EAP_Supplicant::setCurrent(nullptr);
  }

  // WiMAX_EAP_Host
  int32_t sendEAPMessage(const char* name, const uint8_t* message, uint32_t length) override {
    return WM_SendWiMAXMessage(name, controller.getWiMAXDevice(), message, length);
  }
  fnd::Value wimaxProfile() override { return wimaxProfileNow(); }
  // The realm is appended directly to the user name; no separator is added here.
  std::optional<std::string> nai() override { return sources.getUserName() + sources.getRealm(); }
  std::string userName() override { return sources.getUserName(); }
  uint16_t useDeviceCertAndRelated() override { return sources.useDeviceCertAndRelated(); }
  uint16_t useKeychainCertAndRelated() override { return sources.useKeychainCertAndRelated(); }
  bool hasServiceToDial() override {
    std::lock_guard<std::mutex> lock(serviceLock);
    return hasService;
  }
  bool isScanning() override {
    WiMAXScanner* scanner = controller.scanner();
    return scanner && scanner->isScanning();
  }
  int connectionState() override { return controller.getConnectionState(); }
  void setConnectionStateOnMainThread(int state) override {
    // The hop may run after the chip's next message has arrived: what it is about to become is
    // remembered for the service-flow handler.
    if (state == 8) authenticationRequested = true;
    controller.performOnMainThread([c = &controller, state] { c->setConnectionStateWithNumber(state); });
  }
  void setMIPError(int error) override { controller.setMIPError(error); }
  // By the time the hop runs another device may be registered, so c is used only after it has been
  // compared with the current controller.
  void wimaxFailureDisconnectOnMainThread() override {
    controller.performOnMainThread([c = &controller] {
      if (WiMAXDeviceController* current = currentController(); current == c) c->wimaxFailureDisconnect();
    });
  }
  bool isSupplicantTypeSet() override { return controller.isSupplicantTypeSet(); }
  void setSupplicantTypeSet() override { controller.setSupplicantTypeSet(); }
  bool isSupplicantPending() override { return controller.isSupplicantPending(); }
  void setSupplicantPending() override { controller.setSupplicantPending(); }
  // Fills the whole 32-byte block, with zeros after the text. Without a sibling device it returns
  // false and leaves the block untouched.
  bool signingPassphraseBlock(uint8_t block[32]) override {
    devices::DeviceController* sibling = controller.siblingDeviceController();
    if (!sibling) return false;
    std::memset(block, 0, 32);
    if (sibling->productID() == kESNSigningProductID) {
      // The sibling's ESN as text, at most the whole block.
      const std::string esn = sibling->ESN();
      // An ESN of 11 characters leaves 21 zero bytes behind it; one of 32 or more fills the block
      // with no terminator, so the block must not be read as a C string.
      std::memcpy(block, esn.data(), std::min<size_t>(esn.size(), 32));
    } else {
      // The modem's MAC address text: its first 12 bytes.
      char mac[32] = {};
      uint32_t size = sizeof mac;
      sources.getPassPhrase(1, mac, size);
      std::memcpy(block, mac, std::min<size_t>(std::strlen(mac), 12));
      // OPENSSL_cleanse is used because a plain memset on a buffer about to go out of scope may be
      // optimised away.
      OPENSSL_cleanse(mac, sizeof mac);
    }
    return true;
  }

  // WiMAX_Credential_Host
  int32_t sendSecurityMessage(const char* name, const uint8_t* message, uint32_t length) override {
    return WM_SendWiMAXMessage(name, controller.getWiMAXDevice(), message, length);
  }
  uint32_t vendorID() override { return controller.venderID(); }
  std::optional<std::string> macAddressAscii() override {
    std::lock_guard<std::mutex> lock(macLock);
    return controller.mMACAddress_Ascii;
  }
  void requestSSInfo() override { controller.requestSSInfo(); }
  bool usingSplitSupplicant() override { return glue.areWeUsingSplitSupplicant(); }
  std::string resourceFolder() override {
    if (auto bundle = fnd::Bundle::mainBundle()) return bundle->resourcePath();
    return "";
  }

  // Takes the same lock as hasServiceToDial(), which the chip message handler calls before it asks
  // for network entry.
  void setHasService(bool on) {
    std::lock_guard<std::mutex> lock(serviceLock);
    hasService = on;
  }

  WiMAXDeviceController& controller;
  std::mutex serviceLock, macLock;
  bool hasService = false;
  // Members are built in declaration order and destroyed in reverse, so the sources exist before
  // the glue and outlive it.
  WiMAX_Credential_Sources sources;
  WiMAX_EAP_Supplicant glue;
  std::shared_ptr<fnd::Timer> ipMonitorTimer;
  std::shared_ptr<fnd::Timer> connectionTimeout;
  std::shared_ptr<fnd::Timer> disconnectingTimeoutTimer;
  std::shared_ptr<fnd::Timer> ipRetry;
  // Limits the counted failure handling to once per attempt: attemptConnection clears it,
  // failedToConnect sets it and drops later reports while it is set.
  bool errorsProcesedForConnection = false;
  // True from the moment state 8 is requested, before the main thread has applied it. The
  // service-flow handler consumes it; a new attempt or a disconnect clears it.
  std::atomic<bool> authenticationRequested{false};
  // Between the return to Idle with a reconnect queued and the device manager's check of it.
  std::shared_ptr<fnd::Timer> reconnectCheckWindow;
};

// Creates the road on first use, under the lock so that two threads cannot build two. Callers hold
// the shared pointer while they work with it.
std::shared_ptr<WiMAXDeviceController::Connect_Road> WiMAXDeviceController::connectRoad() {
  std::lock_guard<std::mutex> lock(mConnectRoadLock);
  if (!mConnectRoad) mConnectRoad = std::make_shared<Connect_Road>(*this);
  return mConnectRoad;
}

// The temporary shared pointer ends with the statement; the reference stays good because
// mConnectRoad still owns the road.
WiMAX_EAP_Supplicant& WiMAXDeviceController::eapSupplicant() { return connectRoad()->glue; }
WiMAX_Credential_Sources& WiMAXDeviceController::credentialSources() { return connectRoad()->sources; }

std::optional<std::string> WiMAXDeviceController::getUserName() { return credentialSources().getUserName(); }
std::optional<std::string> WiMAXDeviceController::getRealm() { return credentialSources().getRealm(); }
std::optional<std::string> WiMAXDeviceController::getPassword() { return credentialSources().getPassword(); }

// ------------------------------------------------------------------------------ chip messages

void WiMAXDeviceController::callbackDefault(const fnd::Bytes& message) {
  WiMAX_Callback_Target::callbackDefault(message);
  switch (WM_MessageType(message)) {
    case TYPE_AUTHENTICATION:
      callbackTYPE_AUTHENTICATION(message);
      break;
    case TYPE_SECURITY:
      callbackTYPE_SECURITY(message);
      break;
    case TYPE_SERVICE_FLOW:
      callbackTYPE_SERVICE_FLOW(message);
      break;
    case TYPE_NETWORK_ENTRY: {
      // The connect road's reactions to sync and entry statuses; the statuses' logs and sync
      // flags are the network-entry handler's.
      uint32_t status = 0;
      // A message from which no status can be read at offset 4 is ignored.
      if (!WM_ReadU32(message, 4, status)) break;
      const uint16_t subtype = WM_MessageSubtype(message);
      const bool scanning = mScanner && mScanner->isScanning();
      // A successful sync leads on to network entry only when there is a service to dial and no
      // scan is running, so a sync made by the scanner does not join the network.
      if (subtype == 1 && status == 0) {
        if (connectRoad()->hasServiceToDial() && !scanning) WM_EntryRequest();
      } else if (subtype == 2) {
        if (status == 1 || status == 2) {
          WM_Disconnect();
        } else if (status == 3 && !scanning) {
          // Every sync down reported back outside a scan, the SDK start's own too: disconnected,
          // then the start is over (its first report ends the start-up animation) and a new
          // search begins.
          performOnMainThread([this] {
            // The order matters: Disconnected is set first, then the initial-disconnect rule may
            // move it on to state 0, and the old best station is cleared before the new search
            // starts.
            setConnectionStateWithNumber(4);
            skipTimeoutForInitialDisconnect();
            clearBestBaseInfo();
            startNetworkSearch();
          });
        } else if (status == 4) {
          WM_Log("Ranging Failure; formerly do a disconnect");
          WM_Disconnect();
        }
      }
      break;
    }
    default:
      break;
  }
}

void WiMAXDeviceController::callbackTYPE_AUTHENTICATION(const fnd::Bytes& message) {
  eapSupplicant().callbackTYPE_AUTHENTICATION(message);
}

void WiMAXDeviceController::callbackTYPE_SECURITY(const fnd::Bytes& message) {
  credentialSources().callbackTYPE_SECURITY(message);
}

void WiMAXDeviceController::callbackTYPE_SERVICE_FLOW(const fnd::Bytes&) {
  const bool scanning = mScanner && mScanner->isScanning();
  // exchange reads and clears in one step, so one authentication request accounts for one service
  // flow. The flag covers the gap in which state 8 has been asked for but getConnectionState()
  // still returns the older state.
  const bool authenticating = connectRoad()->authenticationRequested.exchange(false);
  if (scanning || getConnectionState() == 8 || authenticating) {
    performOnMainThread([this] {
      // State 9 comes before the monitor because ipHasChanged ignores calls in other states.
      setConnectionStateWithNumber(9);
      startIPMonitorTimer();
    });
  } else {
    // Outside a connection attempt the service flow is taken as the end of a re-authentication,
    // which leaves the connection state alone.
    reAuthComplete();
  }
}

// ------------------------------------------------------------------------------ connecting

int WiMAXDeviceController::connect() {
  // State 1 is set by attemptConnection, so a second call during an attempt changes nothing. The
  // return value is 0 on failure too; failures are reported through failedToConnect and the
  // connection state.
  if (mConnectionState == 1 || mConnectionState == 2) return 0;
  if (!devices::HardwareDataSourceServices::shared()) return 0;
  // Without a chosen base station there is nothing to sync to, and the call ends before it touches
  // timers, scan or EAP.
  if (BSID().empty()) return 0;

  stopNetworkSearchTimer();
  if (mScanner && mScanner->isScanning()) {
    // A scan with a search out ends at the chip's next search answer; wait for it, but not for good.
    mScanner->stopScan();
    // Blocks the calling thread for up to about five seconds, asking the scanner to stop every 10
    // ms. After the deadline the connect goes on even if the scan still reports itself running.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (mScanner->isScanning() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      mScanner->stopScan();
    }
  }
  mUserDisconnect = false;
  std::shared_ptr<Connect_Road> road = connectRoad();
  // A session left from an earlier attempt is closed here so that reEap() below can start a fresh
  // one.
  if (RasEapInitialized()) {
    WM_Log("connect - EapTeardown");
    EapTeardown();
  }

  std::optional<std::string> saved = savedServiceID();
  fnd::Value duplicates = findDuplicateNodes(saved);

  WM_Log("Trying To Connect");
  if (!RasEapInitialized()) road->glue.reEap();
  // Checked before the service work, so that an attempt which cannot authenticate creates no
  // network service and asks for no rights.
  if (!road->glue.preflight()) {
    failedToConnect(kAuthenticationFailure);
    return 0;
  }
  WM_Log("Preflight Succeeded");
  std::string templatePath;
  if (auto bundle = fnd::Bundle::mainBundle()) templatePath = bundle->pathForResource("beceem", "xml");
  const std::string completed = checkXML(templatePath);

  std::string oldKey;
  if (saved) {
    WM_Log("theServiceToDial: " + *saved);
    platform::NetworkServiceStore store;
    fnd::Value entities;
    // The saved ID counts only if the system's network settings still hold that service. If the
    // lookup fails the ID is forgotten and oldKey stays empty when the helper is called.
    int error = store.copyEntitiesDict(*saved, entities);
    if (error == platform::NetworkServiceStore::kOk) {
      oldKey = saved->substr(0, 2046);
      setServiceToDial(saved);
      road->setHasService(true);
      // The short road: the service exists and has no duplicates, so neither rights nor the helper
      // tool are needed. With duplicates the code goes on to the helper, passing the saved ID as
      // oldKey.
      if (duplicates.size() == 0) {
        attemptConnection(1);
        return 0;
      }
    } else {
      WM_Log(fmt::format("MoreSCCopyEntitiesDict error: {}", error));
      saveServiceID("");
    }
  }

  // With no delegate the reference is empty, which ends the attempt just like refused rights.
  devices::AuthorizationRef rights = mDelegate ? mDelegate->acquireRights() : devices::AuthorizationRef{};
  if (!rights) {
    failedToConnect(kAuthenticationFailure);
    return 0;
  }
  WM_Log("WiMAX Rights Acquired");
  // At most five rounds. A failed call waits two seconds before the next, a reply without a marker
  // is tried again at once, and a new service ID ends the loop.
  for (int round = 0; round < 5; ++round) {
    fnd::Value reply =
        devices::BASAuthorizationClientInterface::createServiceWithRights(rights, completed.c_str(), oldKey.c_str(), false, false);
    const fnd::Value* code = reply.find("ResultCode");
    const fnd::Value* data = reply.find("ResultData");
    // The default of -1 makes a result code that is not a number count as a failure.
    if (reply.isNull() || !code || code->toInteger(-1) != 0 || !data) {
      WM_Log("Service Creation Tool Error");
      std::this_thread::sleep_for(std::chrono::seconds(2));
      continue;
    }
    // The text is cut before the search, so a closing marker beyond the first 2047 characters
    // counts as no ID.
    std::string text = data->toString().substr(0, 2047);
    size_t first = text.find(kServiceIDMarker);
    if (first == std::string::npos) {
      WM_Log("-------------------------------------");
      WM_Log("Service Not Created. Start of Results");
      WM_Log(text);
      WM_Log("Service Not Created. End of Results");
      WM_Log("-------------------------------------");
      continue;
    }
    // For a text of "OK", marker, "abc", marker: first is 2, begin is 2 + 8 = 10, second is 13,
    // and the ID is the 3 characters from 10, "abc".
    size_t begin = first + std::strlen(kServiceIDMarker);
    size_t second = text.find(kServiceIDMarker, begin);
    std::vector<std::string> toDelete;
    if (second == std::string::npos) {
      // No ID: the leftovers found before are removed all the same.
      if (const fnd::Value::Array* nodes = duplicates.array())
        for (const fnd::Value& n : *nodes) toDelete.push_back(stripFromInterfaceKey(n["Interface Key"].toString()));
    }
    std::string newID;
    if (second != std::string::npos) {
      newID = text.substr(begin, std::min<size_t>(second - begin, 127));
      saveServiceID(newID);
      WM_Log("Service Created: " + newID);
      // The tree is read again with the new ID, so WiMAX nodes with a different ID, the previously
      // saved one included, land on the delete list.
      fnd::Value fresh = findDuplicateNodes(newID);
      if (const fnd::Value::Array* nodes = fresh.array())
        for (const fnd::Value& n : *nodes) toDelete.push_back(stripFromInterfaceKey(n["Interface Key"].toString()));
    }
    for (const std::string& id : toDelete) {
      if (id.empty()) continue;
      // For a removal, "DELETE" takes the place of the service XML and the ID that of the old key.
      // A failed removal does not stop the others.
      fnd::Value r = devices::BASAuthorizationClientInterface::createServiceWithRights(rights, "DELETE", id.c_str(), false, false);
      const fnd::Value* rc = r.find("ResultCode");
      const fnd::Value* rd = r.find("ResultData");
      if (rc && rc->toInteger(-1) == 0 && rd) {
        WM_Log("-------------------------------------");
        WM_Log("Duplicate Service Results. Start of Results");
        WM_Log(rd->toString());
        WM_Log("Duplicate Service Results. End of Results");
        WM_Log("-------------------------------------");
      }
    }
    if (!newID.empty()) break;
  }
  if (mDelegate) mDelegate->relinquishRights();
  // Reached after five fruitless rounds as well. The attempt is still made with whatever ID is
  // saved; if there is none, a sync will not be followed by an entry request.
  setServiceToDial(savedServiceID());
  road->setHasService(serviceToDial().has_value());
  attemptConnection(2);
  return 0;
}

// The number only feeds the status line: 1 for a service found ready, 2 after the helper tool has
// run.
int WiMAXDeviceController::attemptConnection(int attempt) {
  std::shared_ptr<Connect_Road> road = connectRoad();
  // Both flags belong to a single attempt. Left set, the first would swallow this attempt's
  // failure and the second would let a stray service flow pass for its success.
  road->errorsProcesedForConnection = false;
  road->authenticationRequested = false;
  road->setHasService(serviceToDial().has_value());
  showInfoString(fmt::format("Attempting To Connect To WiMAX (Attempt {})", attempt));
  setMIPError(0);
  std::wstring name = wideText(road->sources.getUserName());
  EapSetUserName(name.c_str());
  EapSetPassword(name.c_str());
  // With no scan result no sync is sent, and the connection state and time-out stay as they were.
  if (!mScanner || mScanner->result().isNull()) return 0;
  connectToBS();
  setConnectionState(1);
  startConnectionTimeout();
  return 0;
}

fnd::Value WiMAXDeviceController::findDuplicateNodes(const std::optional<std::string>& serviceID) {
  devices::HardwareDataSourceServices* tree = devices::HardwareDataSourceServices::shared();
  // The tree is refreshed first, so that services just created or removed through the helper are
  // taken into account.
  if (tree) tree->interfaceChanged(std::nullopt);
  if (!mXMLDeviceName || mXMLDeviceName->empty()) return {};
  fnd::Value::Array nodes;
  // A dynamic_cast of a null tree gives null, so a missing tree ends in an empty array.
  if (auto* nodesOf = dynamic_cast<devices::WiMAX_Interface_Tree_Services*>(tree)) {
    auto describe = [](devices::HardwareNodeServices* n) {
      return fnd::Value::dictionaryOf({{"Interface Key", n->itemInterfaceKey()}, {"BSD Name", n->deviceName().value_or("")}});
    };
    // Nodes under "Other" are matched by device name, those under WiMAX by service ID. With ID "A"
    // and WiMAX nodes "A" and "B" only "B" is listed; with no ID, both are.
    for (devices::HardwareNodeServices* n : nodesOf->nodesInCatagory("Other"))
      if (n && n->deviceName() == mXMLDeviceName) nodes.push_back(describe(n));
    for (devices::HardwareNodeServices* n : nodesOf->nodesInCatagory(devices::kCatagoryWiMAX)) {
      if (!n) continue;
      std::string id = stripFromInterfaceKey(n->itemInterfaceKey());
      if (!serviceID || id != *serviceID) nodes.push_back(describe(n));
    }
  }
  for (size_t i = 0; i < nodes.size(); ++i)
    WM_Log(fmt::format("other node: {}, {}, {}", i, nodes[i].description(),
                       stripFromInterfaceKey(nodes[i]["Interface Key"].toString())));
  return fnd::Value(std::move(nodes));
}

void WiMAXDeviceController::privateCheckXML(fnd::Value& xml) {
  setManualIPAssignmentIntoXML(xml);
  setUserVisibleNames(mManufacturerShortName.empty() ? std::string("4G WiMAX") : mManufacturerShortName, xml);
  if (!xml.isDictionary()) return;
  if (mMACAddress) {
    fnd::Value* interface = xml.find("Interface");
    // A missing or wrongly typed entry is replaced by an empty dictionary. It is then looked up
    // again, because the pointer has to refer to the value stored in xml.
    if (!interface || !interface->isDictionary()) {
      xml.set("Interface", fnd::Value(fnd::Value::Dictionary{}));
      interface = xml.find("Interface");
    }
    interface->set(platform::NetworkServiceStore::kMACAddress, fnd::Value(*mMACAddress));
  }
}

// ------------------------------------------------------------------------------ disconnecting

int WiMAXDeviceController::disconnect() {
  // Cleared so that a service flow arriving late is not taken for the success of the attempt being
  // ended.
  connectRoad()->authenticationRequested = false;
  showInfoString("4G Disconnecting...\n");
  int32_t result = WM_Disconnect();
  WM_Log(fmt::format("WM_Disconnect result: [{}]\n", result));
  // State 3 is entered whatever the chip call returned. The move to 4 comes from the chip's
  // sync-down report or, failing that, from the watchdog that setConnectionState arms.
  setConnectionState(3);
  return result;
}

// Forgets the chosen station, so connect() returns early until another is set. mRealDisconnect
// makes connectionState() skip its special case for a running scan.
void WiMAXDeviceController::startUserDisconnect() {
  setBSID(std::string());
  setNAPID(0);
  setPreamble(0);
  mRealDisconnect = true;
}

void WiMAXDeviceController::wimaxFailureDisconnect() {
  disconnect();
  mUserDisconnect = false;
  failedToConnect(mLastMIPError);
}

void WiMAXDeviceController::setQueuedConnection(bool queued) {
  DeviceController::setQueuedConnection(queued);
  if (queued && mScanner) mScanner->stopScan();
}

// Reached once the address and gateway are known. The base class is told only if this is the
// delegate's current device, while the EAP session and the error count are dealt with in either
// case.
void WiMAXDeviceController::pppConnectionIsUp() {
  setQueuedConnection(false);
  mConnectingAfterLowPowerScan = false;
  if (RasEapInitialized()) {
    WM_Log("pppConnectionIsUp - EapTeardown");
    EapTeardown();
  }
  if (mDelegate && mDelegate->currentDevice() == this) DeviceController::pppConnectionIsUp();
  // A success clears the count, so failures must follow one another to bring on the fall-back to
  // 3G.
  m4gConnectionErrors = 0;
}

// ------------------------------------------------------------------------------ radio requests

void WiMAXDeviceController::connectToBS() {
  WM_Sync(mFrequency, static_cast<int32_t>(mPreamble.load()), mBandwidth);
  mLastConnectedBandwidth = mBandwidth;
  mLastConnectedFrequency = 1000.0f * mFrequency;
}

// Sends the same request as connectToBS but leaves the last connected frequency and bandwidth
// unrecorded.
void WiMAXDeviceController::trySyncUp() { WM_Sync(mFrequency, static_cast<int32_t>(mPreamble.load()), mBandwidth); }

int32_t WiMAXDeviceController::WM_EntryRequest() {
  WiMAXDeviceController* current = currentController();
  if (!current) return -1;
  WM_Log("WM_EntryRequest");
  uint8_t payload[4] = {};
  int32_t result = WM_SendRequest("WM_EntryRequest", current->getWiMAXDevice(), TYPE_NETWORK_ENTRY, 2, payload, 4);
  // For these two results a new sync is requested; when the chip reports it successful,
  // callbackDefault asks for entry again.
  if (result == -28 || result == -29) current->trySyncUp();
  return result;
}

// ------------------------------------------------------------------------------ connection state

void WiMAXDeviceController::setConnectionState(int state) {
  std::shared_ptr<Connect_Road> road = connectRoad();
  invalidateTimer(road->disconnectingTimeoutTimer);
  // Each state change restarts the five seconds, but the handler acts only in state 3, so it
  // matters only when a disconnect hangs.
  road->disconnectingTimeoutTimer =
      scheduleTimer(5.0, false, [this] { timeoutDisconnectingState(); }, fnd::ModeSet::DefaultAndModal());
  // Has to run before the base class call below, while connectionState() still gives the state
  // being left.
  if (connectionState() == 2 && (state == 3 || state == 4)) mScanRecentFrequencies = true;
  if (state == 3) resetScanCount();
  // The return to Idle asks the device manager to check a queued reconnect a second later (the
  // base class's rule); until then the network search that Idle starts leaves the retry alone.
  const bool reconnectQueued = state == devices::kStateIdle && mDelegate && mDelegate->reconnectCount() > 0;
  DeviceController::setConnectionState(state);
  // The state is tested again because the base class call may have left the controller in a state
  // other than Idle.
  if (reconnectQueued && mConnectionState == devices::kStateIdle) {
    invalidateTimer(road->reconnectCheckWindow);
    // A one-shot that does nothing: the window is open while it is valid.
    road->reconnectCheckWindow = scheduleTimer(kReconnectCheckDelay, false, [] {}, fnd::ModeSet::DefaultAndModal());
  }
  // While asleep, Disconnected goes straight on to 0. The nested call stops there because the
  // state is then no longer 4.
  if (isSleeping() && connectionState() == 4) setConnectionState(0);
}

bool WiMAXDeviceController::isReconnectCheckDue() {
  std::shared_ptr<Connect_Road> road = connectRoad();
  return road->reconnectCheckWindow && road->reconnectCheckWindow->isValid();
}

void WiMAXDeviceController::setConnectionStateWithNumber(int state) {
  // During a quick connect, a report of Disconnected that arrives once the new attempt is at state
  // 1 would end that attempt, so it is ignored unless a scan is running.
  if (state == 4 && mConnectionState == 1 && mDelegate && mDelegate->isQuickConnectSet() &&
      !(mScanner && mScanner->isScanning()))
    return;
  DeviceController::setConnectionStateWithNumber(state);
}

void WiMAXDeviceController::timeoutDisconnectingState() {
  std::shared_ptr<Connect_Road> road = connectRoad();
  road->disconnectingTimeoutTimer.reset();
  if (mConnectionState == 3) setConnectionState(4);
}

// Refines the base class's state for display. With a base state of 0, no disabling under way and a
// scan running, it returns 10 without a chosen station and 0 with one. States such as 1, 3 or 9
// pass through unchanged.
int WiMAXDeviceController::connectionState() {
  const int b = DeviceController::connectionState();
  const bool scanning = mScanner && mScanner->isScanning();
  const bool noStation = BSID().empty();
  if (scanning && !mRealDisconnect) {
    if (b != 0 && b != 10) return b;
    if (b == 0 && mPrepareForDisable) return 11;
    return noStation ? 10 : 0;
  }
  if (b != 0) return b;
  // This query also writes: an idle device whose node has no child in use is marked as having seen
  // a signal, and the signal display is switched off.
  if (devices::HardwareNodeServices* node = getNodeForDevice(); node && !node->isChildInUse()) {
    setHasSeenSignal(true);
    mShowSignal = false;
    return 11;
  }
  if (mPrepareForDisable) return 11;
  return noStation ? 10 : 0;
}

void WiMAXDeviceController::failedToConnect(int error) {
  std::shared_ptr<Connect_Road> road = connectRoad();
  mConnectingAfterLowPowerScan = false;
  if (error == -41) WM_Log("hit a -41 error in failedToConnect");
  if (error == -41 || error == -40 || error == 199) {
    setMIPError(0);
    // Retried, not counted and not alerted; the status line still says why the attempt ended.
    if (mDelegate) mDelegate->setDisconnectStatusMessage(connectErrorStatusText(error));
    // Both states are passed through in turn, so that the actions tied to 3, such as the scan
    // count reset, run as well as those tied to 4.
    setConnectionState(3);
    setConnectionState(4);
    if (mDelegate) mDelegate->queueReconnectAttempt();
    return;
  }
  // One attempt can fail by several routes; only the first is counted and shown. The retried
  // errors above return before this test.
  if (road->errorsProcesedForConnection) return;
  road->errorsProcesedForConnection = true;
  setMIPError(error);
  // The drop to Disconnected may already have shown this failure's error (the lost-line check of
  // the state change): it is shown once.
  const std::uint32_t shown = connectErrorsShown();
  setConnectionState(3);
  setConnectionState(4);
  // An error of 0 leaves automatic connection on, though the failure still counts towards the
  // fall-back.
  if (error != 0 && mDelegate) mDelegate->stopConnectionRetriesAndTurnOffAutoConnect();
  if (connectErrorsShown() == shown) checkForConnectError();
  ++m4gConnectionErrors;
  WM_Log(fmt::format("4g Connection Failure Number {}", m4gConnectionErrors));
  // The third failure in a row triggers this: counts 1 and 2 pass, 3 is greater than 2. The count
  // then restarts, so another switch needs three more.
  if (m4gConnectionErrors > 2) {
    WM_Log("Falling back to 3g");
    if (auto* services = app::Controller_Role<app::Controller_Device_Services>()) services->switchToCDMA();
    mSearchCounter = 0;
    m4gConnectionErrors = 0;
    performAfterDelay(2.5, [this] {
      if (mDelegate) mDelegate->checkAutoConnect();
    });
  }
}

void WiMAXDeviceController::failedToConnectWithError(const std::optional<int>& error) {
  if (error) failedToConnect(*error);
}

// Both flags are one-shots, cleared before they act, so later sync-down reports go through here
// without effect.
void WiMAXDeviceController::skipTimeoutForInitialDisconnect() {
  if (mInitialDisconnect) {
    mInitialDisconnect = false;
    setConnectionState(0);
  }
  if (mEndAnimationAfterDisconnect) {
    mEndAnimationAfterDisconnect = false;
    if (mDelegate) mDelegate->setBlockingOpenSdkAnimation(true);
  }
}

// ------------------------------------------------------------------------------ timers and IP

void WiMAXDeviceController::startConnectionTimeout() {
  stopConnectionTimeout();
  double seconds = 0;
  if (std::optional<std::string> v = WM_Feature("fm ::group ::feature :>id :=WiMAX ::setting :>id :=AuthTimeout"))
    seconds = std::atof(v->c_str()) / 1000.0;
  // The feature value is in milliseconds: "45000" gives 45 seconds. A missing, zero or non-numeric
  // value ends up as 0 and falls back to 30.
  if (seconds <= 0) seconds = 30.0;
  WM_Log(fmt::format("Connection Timeout Timer.  timeoutSeconds: {:f}", seconds));
  std::shared_ptr<Connect_Road> road = connectRoad();
  road->connectionTimeout = scheduleTimer(seconds, false, [this] { cancelAuth(); }, fnd::ModeSet::DefaultAndModal());
  WM_Log(road->connectionTimeout ? "Connection Timeout Timer started" : "Connection Timeout Timer Failed To Start");
}

void WiMAXDeviceController::stopConnectionTimeout() {
  std::shared_ptr<Connect_Road> road = connectRoad();
  if (road->connectionTimeout) {
    invalidateTimer(road->connectionTimeout);
    WM_Log("Connection Timeout Timer Stopped");
  }
}

void WiMAXDeviceController::startIPMonitorTimer() {
  std::shared_ptr<Connect_Road> road = connectRoad();
  // A running monitor is kept, so a repeated call neither adds a second timer nor restarts the
  // ten-second period.
  if (road->ipMonitorTimer) return;
  road->ipMonitorTimer = scheduleTimer(10.0, true, [this] { ipMonitor(); }, fnd::ModeSet::DefaultAndModal());
  WM_Log(road->ipMonitorTimer ? "IP Monitor Started" : "IP Monitor Failed To Start");
}

void WiMAXDeviceController::stopIPMonitorTimer() {
  std::shared_ptr<Connect_Road> road = connectRoad();
  if (road->ipMonitorTimer) {
    invalidateTimer(road->ipMonitorTimer);
    WM_Log("IP Monitor Stopped");
  }
}

void WiMAXDeviceController::ipMonitor() {
  if (devices::HardwareDataSourceServices* tree = devices::HardwareDataSourceServices::shared())
    tree->interfaceChanged(std::nullopt);
  // The tree reports a changed service through ipHasChanged; the dialled service is also looked
  // at here, so that an address that appeared without a tree event is seen.
  if (mServiceToDial) ipHasChanged(*mServiceToDial);
}

void WiMAXDeviceController::ipHasChanged(const std::string& serviceID) {
  // State 9 is set when the service flow is up. This test also ends the retry chain below once the
  // connection has come up or been dropped.
  if (mConnectionState != 9) return;
  std::shared_ptr<Connect_Road> road = connectRoad();
  std::optional<std::string> dialled = mServiceToDial;
  // readNetworkAddresses() takes no argument, so the changed service is put in the member for the
  // reading and the dialled one restored after it. The change becomes lasting only below, once
  // both address and gateway are found.
  mServiceToDial = serviceID;
  readNetworkAddresses();
  mServiceToDial = dialled;
  if (mIPAddress && mGatewayAddress) {
    WM_Log(fmt::format("WiMAX Device Is Active, IP Address: {}, Gateway: {}", *mIPAddress, *mGatewayAddress));
    setServiceToDial(serviceID);
    invalidateTimer(road->ipRetry);
    performOnMainThread([this] {
      pppConnectionIsUp();
      stopIPMonitorTimer();
      // The connect time-out runs until this point, so it covers the wait for an address as well
      // as authentication.
      stopConnectionTimeout();
    });
  } else {
    WM_Log("WiMAX Device IP Address is not yet available from OS, deferring");
    // Tree events, the monitor and the retry itself can all lead here; cancelling the pending
    // retry first keeps a single half-second chain going.
    invalidateTimer(road->ipRetry);
    road->ipRetry = performAfterDelay(0.5, [this, serviceID] { ipHasChanged(serviceID); });
  }
}

void WiMAXDeviceController::cancelAuth() {
  WM_Log("cancelAuth");
  const int state = getConnectionState();
  // Only an attempt in progress is broken off. In another state, such as connected, a late
  // time-out merely stops its timer.
  if (state == 1 || state == 8 || state == 9) performOnMainThread([this] { disconnect(); });
  stopConnectionTimeout();
}

// Closes the EAP session and stops both connect timers without a state change, so an established
// connection carries on.
void WiMAXDeviceController::reAuthComplete() {
  if (RasEapInitialized()) {
    WM_Log("reAuthComplete - EapTeardown");
    EapTeardown();
  }
  performOnMainThread([this] {
    stopIPMonitorTimer();
    stopConnectionTimeout();
  });
}

}  // namespace wimax
