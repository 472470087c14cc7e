// DeviceController: dialing the device's network service, with the service made (or refreshed) by
// the privileged helper tool when dialing the saved one is not possible; the network-service
// template steps; the dial's status callback.

#include <unistd.h>

#include <cstring>

#include <fmt/format.h>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "devices/BASAuthorizationClientInterface.h"
#include "devices/DeviceController.h"
#include "devices/HardwareDataSourceServices.h"
#include "devices/ProfileManagerServices.h"
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "platform/NetworkConnection.h"
#include "platform/Paths.h"
#include "privhelper/CommandSet.h"
#include "settings_and_logs/NQLSettings.h"

namespace devices {
namespace {

constexpr const char* kServiceIDMarker = "XXZZXXVV";

// The application's preferences domain: the main bundle's identifier.
std::string applicationID() {
  if (auto bundle = app::NS_Bundle_Approve::mainBundle()) {
    std::string id = bundle->bundleIdentifier();
    if (!id.empty()) return id;
  }
  // Reached without a main bundle or with an empty identifier. Reading and saving the service ID
  // both go through here, so they use the same domain.
  return privhelper::kBundleIdentifier;
}

// The dial's connection object as the base class holds it.
class DialedConnection : public DeviceNetworkConnection {
 public:
  explicit DialedConnection(std::shared_ptr<platform::NetworkConnection> connection)
      : connection_(std::move(connection)) {}
  // Turns the platform's true/false answer into the base class's convention: 0 for success,
  // otherwise the connection's last error.
  int stop() override { return connection_->stop(true) ? 0 : connection_->lastError(); }
  std::string errorText(int error) override { return platform::NetworkConnection::errorString(error); }
  fnd::Value extendedStatus() override { return connection_->copyExtendedStatus(); }
  fnd::Value statistics() override { return connection_->copyStatistics(); }
  void unscheduleFromRunLoop() override { connection_->unscheduleFromRunLoop(); }

 private:
  std::shared_ptr<platform::NetworkConnection> connection_;
};

// Cuts to at most maxBytes without splitting a character. With maxBytes 4, "abcéd" has the second
// byte of "é" at index 4, so end steps back to 3 and the result is "abc".
std::string truncatedUTF8(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The entity dictionary `name` of the template, made when missing.
fnd::Value& entity(fnd::Value& xml, const std::string& name) {
  // An entry of another type is replaced by an empty dictionary as well, so the setters below can
  // write keys into the result without checking it. The returned reference points into xml, so
  // changes land in the template itself.
  if (!xml.find(name) || !xml.find(name)->isDictionary()) xml.set(name, fnd::Value(fnd::Value::Dictionary{}));
  return *xml.find(name);
}

}  // namespace

// --- saved service ID

std::optional<std::string> DeviceController::savedServiceID() {
  // A missing key name, a value that is not a string and an empty string all come back as nullopt,
  // so callers have one "no saved service" case to handle.
  std::optional<std::string> key = getXMLKeyName();
  if (!key || key->empty()) return std::nullopt;
  fnd::Value v = fnd::UserDefaults::valueForKeyInDomain(*key, applicationID());
  const std::string* s = v.string();
  if (!s || s->empty()) return std::nullopt;
  return *s;
}

// Without a key name nothing is stored, and a later savedServiceID() then finds nothing either.
void DeviceController::saveServiceID(const std::string& serviceID) {
  std::optional<std::string> key = getXMLKeyName();
  if (!key || key->empty()) return;
  fnd::UserDefaults::setValueForKeyInDomain(*key, fnd::Value(serviceID), applicationID());
}

// Sets the ID that attemptConnection() dials; nullopt makes that call return 2. The device name is
// looked up for the log alone.
void DeviceController::setServiceToDial(const std::optional<std::string>& serviceID) {
  app::Controller_Log(fmt::format("setServiceToDial: {}", serviceID.value_or("(null)")));
  mServiceToDial = serviceID;
  if (serviceID)
    if (auto device = readDeviceNameFromNetworkService(*serviceID))
      app::Controller_Log(fmt::format("Communications Device: {}", *device));
}

// --- connect

int DeviceController::connect() {
  // Only the delegate's current device may dial. The 0 returned here means nothing was started,
  // although a started dial also returns 0.
  if (!mDelegate || mDelegate->currentDevice() != this) return 0;

  // Filled in only when both the saved service and the modem have a device name. The wait after
  // service creation compares against it.
  std::optional<std::string> expectedDeviceName;
  std::optional<std::string> saved = savedServiceID();
  setServiceToDial(saved);
  if (saved) {
    std::optional<std::string> serviceDevice = readDeviceNameFromNetworkService(*saved);
    const std::optional<std::string>& ours = deviceNameForService();
    if (serviceDevice && ours) {
      if (*serviceDevice != *ours) {
        app::Controller_Log("File name in /dev changed, refreshing service");
        app::Controller_Log(fmt::format("Old File Name: {}, New File Name: {}", *serviceDevice, *ours));
        refreshService();
      }
      expectedDeviceName = ours;
    }
  }

  // A hidden connection that is already up is not dialed again, just marked as queued. One that is
  // not up loses its hidden flag and the normal dial goes on.
  if (mHiddenConnection) {
    if (isConnected()) {
      setQueuedConnection(true);
      return 0;
    }
    setHiddenConnection(false);
  }

  showInfoString("Connecting...\n");
  mUserDisconnect = false;
  clearByteCounts();
  // The ID set above and the previous connection object are dropped before a new attempt; the ID
  // to dial is chosen again from the saved value below.
  mServiceToDial.reset();
  releaseConnectionObject();
  showInfoString(getXMLServiceFileName());
  showInfoString("");
  showInfoString(getXMLKeyName().value_or("(null)"));
  showInfoString("");

  saved = savedServiceID();
  // Self-activation ignores the saved service: attemptConnection(2) then has no ID and returns 2,
  // which leads to service creation with an empty old ID.
  if (performingDeviceSelfActivation()) saved.reset();

  int result = 0;
  bool create = false;
  std::string oldServiceID;
  // A requested refresh skips attempt 2 and passes the saved ID to the helper tool as the old
  // service. Without a saved ID there is nothing to refresh, so the ordinary attempt runs and
  // fails with 2.
  if (mRefreshService && saved) {
    oldServiceID = saved->substr(0, 2047);
    create = true;
  } else {
    setServiceToDial(saved);
    result = attemptConnection(2);
    // The sign decides what follows. A positive code, such as 2 (no ID) or 6 (invalid service),
    // leads to service creation. 0 means the dial has started, and a negative code, such as -35
    // for a busy service, is returned to the caller.
    create = result > 0;
  }
  // Cleared on both paths, so one refresh request does not rebuild the service again on the next
  // connect().
  mRefreshService = false;
  if (!create) {
    if (result != 0)
      showInfoString(fmt::format("\tError: {}, {}\n", result, platform::NetworkConnection::errorString(result)));
    return result;
  }

  // The completed template for the helper tool.
  std::string templatePath;
  if (auto bundle = app::NS_Bundle_Approve::mainBundle()) {
    const std::string file = getXMLServiceFileName();
    const size_t dot = file.rfind('.');
    // Splits at the last dot: "a.b.xml" gives "a.b" and "xml". Without a dot, substr(0, npos)
    // keeps the whole name and the extension is empty.
    templatePath = bundle->pathForResource(file.substr(0, dot), dot == std::string::npos ? "" : file.substr(dot + 1));
  }
  const std::string completed = checkXML(templatePath);

  // Rights are needed before the helper tool can be called. Once they are granted, no path returns
  // before relinquishRights() below, and an early return added in between would have to give them
  // up too.
  AuthorizationRef rights = mDelegate ? mDelegate->acquireRights() : nullptr;
  if (!rights) {
    if (result != 0)
      showInfoString(fmt::format("\tError: {}, {}\n", result, platform::NetworkConnection::errorString(result)));
    return result;
  }

  fnd::Value reply = BASAuthorizationClientInterface::createServiceWithRights(
      rights, completed.c_str(), oldServiceID.c_str(), false, performingDeviceSelfActivation());
  const fnd::Value* code = reply.find("ResultCode");
  const fnd::Value* data = reply.find("ResultData");
  // A failed reply does not end the dial: control still reaches attempt 3, which uses whatever ID
  // is saved.
  if (reply.isNull() || !code || code->toInteger(-1) != 0 || !data) {
    app::Controller_Log(fmt::format("Service Creation Tool Error: {}\n", -1));
  } else {
    const std::string text = truncatedUTF8(data->toString(), 2047);
    app::Controller_Log(fmt::format("START[{}]END", text));
    // The new ID stands between two markers. In "okXXZZXXVVABC-1XXZZXXVV" the first marker is at
    // 2, begin is 10 and the second marker is at 15, so the ID is "ABC-1". With a single marker no
    // ID is saved.
    const size_t first = text.find(kServiceIDMarker);
    if (first == std::string::npos) {
      app::Controller_Log("-------------------------------------");
      app::Controller_Log("Service Not Created. Start of Results");
      app::Controller_Log(text);
      app::Controller_Log("Service Not Created. End of Results");
      app::Controller_Log("-------------------------------------");
    } else {
      const size_t begin = first + std::strlen(kServiceIDMarker);
      const size_t second = text.find(kServiceIDMarker, begin);
      if (second != std::string::npos) {
        const std::string newID = text.substr(begin, second - begin);
        if (newID.empty() || newID.size() > kMaxServiceIDLength) {
          // The saved ID has room for 111 characters: a longer (or empty) one is not kept.
          app::Controller_Log(fmt::format("Service ID Refused: {}", newID));
        } else {
          // Stored before the wait because attempt 3 takes its ID from savedServiceID(), not from
          // newID.
          saveServiceID(newID);
          app::Controller_Log(fmt::format("Service Created: {}", newID));
          // Let the new service settle: its device name should be the one the modem has now.
          for (int check = 0; check < 5; ++check) {
            // At most five reads, each mismatch followed by a 1000 microsecond pause. Without an
            // expected name all five run. Running out of checks is not an error; the dial goes
            // ahead.
            std::optional<std::string> device = readDeviceNameFromNetworkService(newID);
            if (expectedDeviceName && device && *device == *expectedDeviceName) break;
            app::Controller_Log("Waiting for Service File To Update");
            ::usleep(1000);
          }
          if (auto* tree = HardwareDataSourceServices::shared()) tree->interfaceChanged(std::nullopt);
        }
      }
    }
  }

  if (mDelegate) mDelegate->relinquishRights();
  // Read again after the helper has run: this is the new ID if one was accepted, otherwise the one
  // saved before.
  setServiceToDial(savedServiceID());
  result = attemptConnection(3);
  // Only a positive code counts as the last attempt failing and puts the state back to idle. A
  // negative one, such as -35 when the service is already connecting, leaves the state alone but
  // is still shown and returned.
  if (result > 0) {
    app::Controller_Log(fmt::format("Connection 3 (MIP) Error {}", lastMIPError()));
    app::Console_Log("SERIOUS WARNING : All 3 Connection Attempts Have Failed");
    app::Controller_Log("All 3 Connection Attempts Have Failed");
    setConnectionState(kStateIdle);
    resetScanCount();
  }
  if (result != 0)
    showInfoString(fmt::format("\tError: {}, {}\n", result, platform::NetworkConnection::errorString(result)));
  return result;
}

// Dials mServiceToDial once and returns 0 when the start was accepted; the outcome arrives later
// through networkConnectionStatusChanged(). The attempt number serves only the message. The sign
// of other codes matters to connect(), so a new return value must be chosen with that in mind.
int DeviceController::attemptConnection(int attempt) {
  showInfoString(fmt::format("Attempting Connection {} to Service ID: {}\n", attempt, mServiceToDial.value_or("(null)")));
  if (!mServiceToDial) return 2;

  // Status tracking starts afresh for each attempt. forcePrintStatus makes the first callback
  // print its status even if it equals the zeroed last values.
  mParams.magic = CallbackParams::magicValue();
  mParams.forcePrintStatus = true;
  mParams.lastMajorStatus = 0;
  mParams.lastMinorStatus = 0;
  mParams.currentDevice = this;
  mParams.disconnected = false;

  // Weak because the controller holds the connection through mConnection: a strong pointer in the
  // callback would let the two keep each other alive.
  std::weak_ptr<DeviceController> weak = weak_from_this();
  int error = 0;
  auto connection = platform::NetworkConnection::createWithServiceID(
      *mServiceToDial,
      [weak](platform::NetworkConnection& c, int status) {
        // The context is the controller's mParams: nothing once the controller is gone.
        if (auto self = weak.lock()) self->networkConnectionStatusChanged(status, c.copyExtendedStatus());
      },
      &error);
  if (!connection) {
    showInfoString(fmt::format("SCNetworkConnectionCreateWithServiceID Error: {}, {}\n", error,
                               platform::NetworkConnection::errorString(error)));
    // kFailed replaces an error code of 0, which connect() would take for a started dial.
    return error != 0 ? error : static_cast<int>(platform::NetworkConnection::kFailed);
  }
  // Scheduled before the start so that status changes have a run loop to arrive on. From here on,
  // each path that does not start the dial unschedules the connection again.
  if (!connection->scheduleWithRunLoop(runLoop(), fnd::Mode::Default())) {
    error = connection->lastError();
    showInfoString(fmt::format("SCNetworkConnectionScheduleWithRunLoop Error: {}, {}\n", error,
                               platform::NetworkConnection::errorString(error)));
    return error != 0 ? error : static_cast<int>(platform::NetworkConnection::kFailed);
  }

  // Only a disconnected service is started. The busy states return -35, which is negative, so
  // connect() does not create another service in place of one already in use.
  switch (connection->status()) {
    case platform::NetworkConnection::kInvalid:
      showInfoString("Service is invalid.\n");
      connection->unscheduleFromRunLoop();
      return 6;
    case platform::NetworkConnection::kDisconnected:
      showInfoString("SCNetworkConnectionStart\n");
      if (connection->start(mOptionsForDial, false)) {
        // mConnection keeps the connection alive after this function returns; the local pointer
        // would otherwise be its last owner here.
        mConnection = std::make_shared<DialedConnection>(connection);
        return 0;
      }
      error = connection->lastError();
      showInfoString(fmt::format("SCNetworkConnectionStart Error: {}, {}\n", error,
                                 platform::NetworkConnection::errorString(error)));
      connection->unscheduleFromRunLoop();
      return error;
    case platform::NetworkConnection::kConnecting:
      showInfoString("Service is already connecting.\n");
      connection->unscheduleFromRunLoop();
      return -35;
    case platform::NetworkConnection::kConnected:
      showInfoString("Service is already connected.\n");
      connection->unscheduleFromRunLoop();
      return -35;
    case platform::NetworkConnection::kDisconnecting:
      showInfoString("Service is disconnecting.\n");
      connection->unscheduleFromRunLoop();
      return -35;
  }
  showInfoString("Unexpected status.\n");
  connection->unscheduleFromRunLoop();
  return -89;
}

// Handles one status callback: reads the PPP status, logs what changed, then moves the controller
// to disconnecting or reports the link as up. The finish-disconnect timer is started on the main
// thread.
void DeviceController::networkConnectionStatusChanged(int majorStatus, const fnd::Value& extendedStatus) {
  mParams.magic = CallbackParams::magicValue();
  // Once the disconnect is marked complete, later callbacks are not interpreted; they just set the
  // disconnected state again.
  if (mParams.disconnected) {
    mParams.lastMajorStatus = 0;
    mParams.lastMinorStatus = 0;
    performOnMainThread([this] { setConnectionStateWithNumber(kStateDisconnected); });
    return;
  }
  // Stays -1 when the extended status has no PPP dictionary or no integer Status in it.
  std::int32_t minor = -1;
  if (const fnd::Value* ppp = extendedStatus.find("PPP"); ppp && ppp->isDictionary())
    if (const fnd::Value* status = ppp->find("Status"); status && status->isInteger())
      minor = static_cast<std::int32_t>(status->toInteger());

  bool printed = false;
  if (mParams.forcePrintStatus || majorStatus != mParams.lastMajorStatus) {
    showInfoString(fmt::format("Major Status: {} ({})\n", platform::NetworkConnection::statusName(majorStatus), majorStatus));
    mParams.forcePrintStatus = false;
    printed = true;
  }
  // A new major status prints the minor one along with it, even if unchanged. With the same major
  // status, the minor line appears only when its value differs from the last.
  if (printed || minor != mParams.lastMinorStatus)
    showInfoString(fmt::format("Minor Status: {} ({})\n", platform::NetworkConnection::pppStatusName(minor), minor));
  mParams.lastMajorStatus = majorStatus;
  mParams.lastMinorStatus = minor;

  // The state changes before the timer is requested, so a repeated disconnected callback fails
  // this test and does not start the timer twice.
  if (majorStatus == platform::NetworkConnection::kDisconnected && connectionState() != kStateDisconnecting) {
    setConnectionState(kStateDisconnecting);
    performOnMainThread([this] { startFinishDisconnectTimer(); });
  }
  // Both levels must report connected, since the major status alone does not show that PPP is up.
  // Outside self-activation the state must also be connecting, so repeats after that state are
  // ignored.
  if (majorStatus == platform::NetworkConnection::kConnected && minor == platform::NetworkConnection::kPPPConnected &&
      (connectionState() == kStateConnecting || performingDeviceSelfActivation()))
    pppConnectionIsUp();
}

// --- network-service template

std::string DeviceController::checkXML(const std::string& templatePath) {
  // Fills a copy of the template in memory and returns the path of the saved result. If reading or
  // saving fails, the original path is returned, so the helper tool gets the unfilled template.
  fnd::Value xml = getNetworkServiceTemplateXML(templatePath);
  if (xml.isNull()) return templatePath;
  setManualDNSServersIntoXML(xml);
  setConnectionTimerValuesIntoXML(xml);
  setServiceNames(deviceNameForService(), xml);
  setUserVisibleNames(fmt::format("{} {}", mProductName.value_or("(null)"), mDeviceModel.value_or("(null)")), xml);
  // Runs after the common steps, so it sees their values and can replace them before the file is
  // written.
  privateCheckXML(xml);
  std::optional<std::string> saved = saveCompletedNetworkServiceXML(xml);
  return saved ? *saved : templatePath;
}

// Returns null for an empty path, a failed read or a root that is not a dictionary; checkXML()
// tests for this before it changes anything.
fnd::Value DeviceController::getNetworkServiceTemplateXML(const std::string& templatePath) {
  fnd::Value xml;
  fnd::Status st = templatePath.empty() ? fnd::Status{false, 0, "no template"} : fnd::plist::readFile(templatePath, xml);
  if (!st || !xml.isDictionary()) {
    app::Console_Log(fmt::format("SERIOUS WARNING : Cannot read xml template service: {}",
                                 st ? std::string("not a dictionary") : st.message));
    return fnd::Value();
  }
  return xml;
}

void DeviceController::setManualDNSServersIntoXML(fnd::Value& xml) {
  if (!xml.isDictionary()) return;
  auto* profiles = ProfileManagerServices::shared();
  if (!profiles) return;
  fnd::Value profile = profiles->getCurrentProfile();
  // The comparison is exact: a missing entry or another spelling leaves the template's DNS
  // settings as they are.
  if (profile["Obtain DNS Manually"].toString() != "Yes") return;
  fnd::Value servers(fnd::Value::Array{});
  if (const fnd::Value::Array* list = profile["DNS Servers"].array())
    for (const fnd::Value& entry : *list)
      if (const std::string* dns = entry["dns"].string(); dns && !dns->empty()) servers.append(*dns);
  // Entries without a non-empty "dns" string were skipped above. If none remain, the template
  // keeps its own DNS entry instead of getting an empty server list.
  if (servers.size() > 0) entity(xml, "DNS").set("ServerAddresses", servers);
}

// Both idle keys are written whatever the preference, replacing the template's values. Disabled
// gives 0 and 1800; enabled with nothing stored gives 1 and 1799; enabled with 600 stored gives 1
// and 600.
void DeviceController::setConnectionTimerValuesIntoXML(fnd::Value& xml) {
  if (!xml.isDictionary()) return;
  const bool enabled = sal::NQLSettings::isPreferenceSet("Inactivity Timeout Enabled", false);
  std::int64_t idle = 1800;
  if (enabled) {
    fnd::Value stored = fnd::UserDefaults::standardUserDefaults().objectForKey("Inactivity Timeout");
    idle = stored.isNull() ? 1799 : fnd::UserDefaults::standardUserDefaults().integerForKey("Inactivity Timeout");
  }
  fnd::Value& ppp = entity(xml, "PPP");
  ppp.set("DisconnectOnIdle", enabled ? 1 : 0);
  ppp.set("DisconnectOnIdleTimer", idle);
}

// The name goes both to the top level and to the Interface entity, and the two should stay equal.
// Without a name, the template's own values remain.
void DeviceController::setServiceNames(const std::optional<std::string>& name, fnd::Value& intoXML) {
  if (!name || !intoXML.isDictionary()) return;
  intoXML.set("DeviceName", *name);
  entity(intoXML, "Interface").set("DeviceName", *name);
}

void DeviceController::setUserVisibleNames(const std::string& name, fnd::Value& intoXML) {
  if (!intoXML.isDictionary()) return;
  intoXML.set("UserDefinedName", name);
  entity(intoXML, "Interface").set("UserDefinedName", name);
}

void DeviceController::setManualIPAssignmentIntoXML(fnd::Value& xml) {
  if (!xml.isDictionary()) return;
  auto* profiles = ProfileManagerServices::shared();
  if (!profiles) return;
  fnd::Value profile = profiles->getCurrentProfile();
  if (profile["Obtain IP Manually"].toString() != "Yes") return;
  const std::string ip = profile["IP Address"].toString();
  const std::string subnet = profile["Subnet Address"].toString();
  const std::string gateway = profile["Gateway Address"].toString();
  // Address, subnet and gateway are applied together or not at all, so a half-filled profile does
  // not switch the service to manual addressing.
  if (ip.empty() || subnet.empty() || gateway.empty()) return;
  fnd::Value& ipv4 = entity(xml, "IPv4");
  ipv4.set("ConfigMethod", "Manual");
  ipv4.set("Addresses", fnd::Value::arrayOf({ip}));
  ipv4.set("SubnetMasks", fnd::Value::arrayOf({subnet}));
  ipv4.set("Router", gateway);
}

// The file takes the template's name in the temporary directory, so a later save under that name
// replaces it. nullopt makes checkXML() fall back to the template path.
std::optional<std::string> DeviceController::saveCompletedNetworkServiceXML(const fnd::Value& xml) {
  const std::string path = platform::Paths::temporaryDir() + "/" + getXMLServiceFileName();
  // Readable by the user only: a template may carry account details.
  if (!fnd::plist::writeFile(path, xml, fnd::plist::Format::Xml, 0600)) return std::nullopt;
  return path;
}

}  // namespace devices
