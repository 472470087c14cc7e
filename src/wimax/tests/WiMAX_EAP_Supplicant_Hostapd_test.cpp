// The EAP glue, the device credential source and the simulated base station's authenticator
// against a real authenticator: hostapd's EAP server as the RADIUS server on 127.0.0.1. The chip
// is the simulated one behind the chip maker's API; a small host routes its messages the way the
// WiMAX controller does (4 to the glue, 34 to the credential source).
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "authcore/tests/EapTestSupport.h"
#include "foundation/UserDefaults.h"
#include "sim/wimaxapi/SimulatedAuthenticator.h"
#include "sim/wimaxapi/SimulatedChip.h"
#include "sim/wimaxapi/SimulatedDeviceCredentials.h"
#include "sim/wimaxapi/WiMaxApi.h"
#include "wimax/WiMAX_Credential_Sources.h"
#include "wimax/WiMAX_EAP_Supplicant.h"
#include "wimax/WiMAX_Message.h"
#include "wimax/WiMAX_Trust_Anchors.h"

namespace {

using eaptest::Bytes;
using sim::wimax::SimulatedAuthenticator;
using sim::wimax::SimulatedChip;

// Routes the chip's messages like the controller; answers the glue's and the source's questions
// from plain fields.
class Chip_Host : public wimax::WiMAX_EAP_Host, public wimax::WiMAX_Credential_Host {
 public:
  // Passing `*this` to the two members here is sound because they are declared after the fields
  // that the host interface answers from, so those fields already exist when either constructor
  // runs.
  Chip_Host() : sources(*this), glue(*this) {
    handle = OpenWiMAXDevice();
    RegisterCallback(handle, &Chip_Host::callback, this);
    wimax::WiMAX_EAP_Supplicant::setCurrent(&glue);
  }
  // The authentication threads call back into this host, so they have to finish before any member
  // goes away. The device is closed before the wait, and the current-glue pointer is cleared last
  // so that it does not outlive the object.
  ~Chip_Host() override {
    CloseWiMAXDevice();
    glue.waitForAuthThreads();
    wimax::WiMAX_EAP_Supplicant::setCurrent(nullptr);
  }

  // The context is the `this` given to RegisterCallback. The message is copied into a byte vector
  // before dispatch, so the handlers work on their own copy and not on the chip's buffer.
  static void callback(void* context, void* message, uint32_t length) {
    auto* self = static_cast<Chip_Host*>(context);
    fnd::Bytes m(static_cast<uint8_t*>(message), static_cast<uint8_t*>(message) + length);
    switch (wimax::WM_MessageType(m)) {
      case wimax::TYPE_AUTHENTICATION:
        self->glue.callbackTYPE_AUTHENTICATION(m);
        break;
      case wimax::TYPE_SECURITY:
        self->sources.callbackTYPE_SECURITY(m);
        break;
      // The service flow message marks the successful end of a network entry, and the notification
      // wakes enterNetwork.
      case wimax::TYPE_SERVICE_FLOW: {
        std::lock_guard<std::mutex> lock(self->mu);
        self->serviceFlow = true;
        self->changed.notify_all();
        break;
      }
      // Only subtype 2 with a non-zero status at offset 4, right after the two 16-bit header
      // fields, ends the wait as a failure. A zero status is ignored here, because success is
      // signalled by the service flow.
      case wimax::TYPE_NETWORK_ENTRY: {
        uint32_t status = 0;
        if (wimax::WM_MessageSubtype(m) == 2 && wimax::WM_ReadU32(m, 4, status) && status != 0) {
          std::lock_guard<std::mutex> lock(self->mu);
          self->entryFailure = status;
          self->changed.notify_all();
        }
        break;
      }
      default:
        break;
    }
  }

  // Network entry as the connect road asks for it, then wait for its end.
  void enterNetwork() {
    // The EAP session is prepared before the entry request goes out, so the base station's first
    // request finds it ready.
    glue.reEap();
    uint8_t payload[4] = {};
    wimax::WM_SendRequest("WM_EntryRequest", handle, wimax::TYPE_NETWORK_ENTRY, 2, payload, 4);
    // The predicate is tested under the lock before the first sleep, so an outcome that arrived
    // before this point is not missed. After 60 seconds the wait simply ends, and RunCase's
    // expectations report what did not happen.
    std::unique_lock<std::mutex> lock(mu);
    changed.wait_for(lock, std::chrono::seconds(60),
                     [&] { return serviceFlow || entryFailure != 0 || failureDisconnects > 0; });
  }

  // WiMAX_EAP_Host
  int32_t sendEAPMessage(const char* name, const uint8_t* message, uint32_t length) override {
    return SendWiMAXMessage(handle, message, length);
  }
  fnd::Value wimaxProfile() override { return profile; }
  // RunCase sets an empty realm, which makes this the plain user name that it later compares with
  // the identity seen by the authenticator.
  std::optional<std::string> nai() override { return sources.getUserName() + sources.getRealm(); }
  std::string userName() override { return sources.getUserName(); }
  uint16_t useDeviceCertAndRelated() override { return sources.useDeviceCertAndRelated(); }
  uint16_t useKeychainCertAndRelated() override { return sources.useKeychainCertAndRelated(); }
  bool hasServiceToDial() override { return true; }
  bool isScanning() override { return false; }
  int connectionState() override { return state; }
  void setConnectionStateOnMainThread(int s) override { state = s; }
  void setMIPError(int e) override { mipError = e; }
  // The counter is part of enterNetwork's wait condition, so it changes under the mutex and is
  // followed by a notification. The connection state and the error are outside that condition and
  // are atomics instead.
  void wimaxFailureDisconnectOnMainThread() override {
    std::lock_guard<std::mutex> lock(mu);
    ++failureDisconnects;
    changed.notify_all();
  }
  bool isSupplicantTypeSet() override { return typeSet; }
  void setSupplicantTypeSet() override { typeSet = true; }
  bool isSupplicantPending() override { return false; }
  void setSupplicantPending() override {}
  bool signingPassphraseBlock(uint8_t[32]) override { return false; }  // no sibling: no split signing

  // WiMAX_Credential_Host
  int32_t sendSecurityMessage(const char*, const uint8_t* message, uint32_t length) override {
    return SendWiMAXMessage(handle, message, length);
  }
  uint32_t vendorID() override { return 0x198F; }
  std::optional<std::string> macAddressAscii() override { return std::string("001DE1102030"); }
  void requestSSInfo() override {}
  bool usingSplitSupplicant() override { return false; }
  std::string resourceFolder() override { return ""; }

  int32_t handle = -1;
  fnd::Value profile;
  std::atomic<int> state{1};
  std::atomic<int> mipError{0};
  std::atomic<bool> typeSet{false};
  // Guards serviceFlow, entryFailure and failureDisconnects, which callbacks write while the test
  // thread waits on them.
  std::mutex mu;
  std::condition_variable changed;
  bool serviceFlow = false;
  uint32_t entryFailure = 0;
  int failureDisconnects = 0;
  // Keep these two last: they are built after the state above and destroyed before it.
  wimax::WiMAX_Credential_Sources sources;
  wimax::WiMAX_EAP_Supplicant glue;
};

// The CA of the network, hostapd's server certificate and the modem's certificate ("client") under
// it; a second CA with a modem certificate of its own ("stranger").
struct Fixture {
  // Each folder is declared before the Pki built on it, so it exists first and is removed last.
  tlstest::TempFolder dir;
  tlstest::Pki pki{dir};
  tlstest::TempFolder otherDir;
  tlstest::Pki other{otherDir};
  // The conversion reads client.key, so it must follow `pki.Make`. Only the network's own client
  // gets a DER key; the stranger has none.
  Fixture() {
    pki.Make("radius.example.net");
    other.Make("other.example.net");
    tlstest::RunOk({"openssl", "rsa", "-in", dir / "client.key", "-outform", "DER", "-out", dir / "client.key.der"});
  }
};

// Built on first use and kept for the whole process, so the keys and certificates are generated
// once for all cases.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The tables fill this positionally, so a new field belongs at the end with a default, as caFolder
// has, or every row must change.
struct Case {
  const char* name;
  std::string user;
  int64_t eapType;
  std::string password;
  bool strangerCertificate = false;
  bool derKey = false;
  bool trustNetworkCA = true;
  std::string serverConfig;
  // Outcome.
  bool admitted;
  // The rows expect 0 on admission, 67 when the RADIUS server rejects and 199 when the device
  // itself refuses the server's certificate.
  int mipError;
  // "reject" when the RADIUS server said no. It stays empty on success and also when the device
  // gave up first, since then no reject was received.
  const char* authenticatorFailure;
  // A CA folder below the fixture's folder, used instead of a CA file.
  const char* caFolder = nullptr;
};

// Runs one complete network entry with its own hostapd, chip state and host. User defaults, chip
// and framework session are shared by the process, so they are set at the start and put back at
// the end.
void RunCase(const Case& c) {
  SCOPED_TRACE(c.name);
  Fixture& f = Shared();
  tlstest::TempFolder runDir;
  for (const char* name : {"ca.pem", "server.pem", "server.key"})
    tlstest::WriteText(runDir / name, tlstest::ReadText(f.dir / name));
  eaptest::Hostapd server(runDir, c.serverConfig);

  // The trust anchor location is what decides whether the server certificate is accepted; the
  // stranger's CA makes that check fail.
  fnd::UserDefaults::standardUserDefaults().setObject(
      wimax::WiMAX_Trust_Anchors::kLocationsKey, fnd::Value(c.trustNetworkCA ? f.dir / "ca.pem" : f.otherDir / "ca.pem"));
  if (c.caFolder)
    fnd::UserDefaults::standardUserDefaults().setObject(wimax::WiMAX_Trust_Anchors::kLocationsKey,
                                                        fnd::Value(f.dir / c.caFolder));
  SimulatedChip& chip = SimulatedChip::instance();
  chip.reset();
  // Credentials and authenticator are installed after the reset and before the host opens the
  // device.
  auto credentials = sim::wimax::SimulatedDeviceCredentials::install(chip);
  // Certificate and key come from the same folder so that they form a pair.
  const tlstest::TempFolder& certDir = c.strangerCertificate ? f.otherDir : f.dir;
  credentials->setCertificate(1, tlstest::ReadBytes(certDir / "client.der"));
  credentials->setPrivateKey(1, c.derKey ? tlstest::ReadBytes(f.dir / "client.key.der")
                                         : tlstest::ReadBytes(certDir / "client.key"));
  sim::wimax::RadiusServerSettings radius;
  radius.port = static_cast<uint16_t>(server.port);
  radius.secret = server.secret;
  auto authenticator = SimulatedAuthenticator::install(chip, radius);

  {
    // The inner block destroys the host, and with it the authentication threads, before the
    // framework and the chip are reset below.
    Chip_Host host;
    host.profile = fnd::Value::dictionaryOf({{"Veldra Profile Name", "Test Network"},
                                             {"identity.username", c.user},
                                             {"identity.realm", ""},
                                             {"NorquillEapMethod.Type", std::to_string(c.eapType)}});
    // Without a password the key is left out of the profile altogether, not stored as an empty
    // text.
    if (!c.password.empty()) host.profile.set("identity.password", fnd::Value(c.password));
    host.enterNetwork();
    // Waiting twice is deliberate: a finishing thread may still have sent the chip a message, and
    // the chip's answer may start another thread. Only after the second wait are the results
    // final.
    host.glue.waitForAuthThreads();
    chip.waitUntilIdle();
    host.glue.waitForAuthThreads();
    std::lock_guard<std::mutex> lock(host.mu);
    EXPECT_EQ(host.serviceFlow, c.admitted) << server.Log();
    EXPECT_EQ(host.mipError.load(), c.mipError);
    // Both ends must agree: the device's service flow and the base station's own state.
    EXPECT_EQ(authenticator->state() == SimulatedAuthenticator::State::Admitted, c.admitted);
    EXPECT_EQ(authenticator->failureReason(), c.authenticatorFailure);
    EXPECT_EQ(authenticator->identity(), c.user);
    // The key reached the chip and left the framework: the session is gone after success.
    if (c.admitted) EXPECT_EQ(RasEapInitialized(), 0);
  }
  // A failed entry may leave a session open; it is closed here so that the next case starts
  // without one.
  EapTeardown();
  chip.reset();
  fnd::UserDefaults::standardUserDefaults().removeObjectForKey(wimax::WiMAX_Trust_Anchors::kLocationsKey);
}

TEST(WiMAXEAPSupplicantAgainstHostapd, NetworkEntryOutcomes) {
  // The 300-byte fragment_size forces the server to split its flights. The untrusted CA and the
  // missing folder both end in 199 with no authenticator failure, while the foreign device
  // certificate, the unknown user and the wrong password end in 67 with "reject".
  const Case cases[] = {
      {"EAP-TLS with the device certificate", "tlsuser", 13, "", false, false, true, "", true, 0, ""},
      {"fragmented flights both ways, DER device key", "tlsuser", 13, "", false, true, true, "fragment_size=300\n", true,
       0, ""},
      {"device certificate of another CA", "tlsuser", 13, "", true, false, true, "", false, 67, "reject"},
      {"server certificate not trusted", "tlsuser", 13, "", false, false, false, "", false, 199, ""},
      {"RADIUS reject of an unknown user", "nobody", 13, "", false, false, true, "", false, 67, "reject"},
      {"TTLS with PAP and the profile's credentials", "ttlsuser", 21, "ttls password", false, false, true, "", true, 0,
       ""},
      {"TTLS with a wrong password", "ttlsuser", 21, "not it", false, false, true, "", false, 67, "reject"},
      {"CA location missing: the server check fails closed", "tlsuser", 13, "", false, false, true, "", false, 199, "",
       "no-such-folder"},
  };
  for (const Case& c : cases) RunCase(c);
}

TEST(WiMAXEAPSupplicantAgainstHostapd, CAFolderFilledLaterIsUsedFromTheNextEntry) {
  Fixture& f = Shared();
  const std::string folder = f.dir / "carrier-ca-later";
  // The folder exists but holds no certificate yet, which must fail just like a missing one.
  std::filesystem::create_directories(folder);
  RunCase({"CA folder still empty", "tlsuser", 13, "", false, false, true, "", false, 199, "", "carrier-ca-later"});
  // Only the folder's content changes between the two runs; the configured path is the same.
  // Success in the second therefore shows that the folder is read again for a new entry.
  tlstest::WriteText(folder + "/ca.pem", tlstest::ReadText(f.dir / "ca.pem"));
  RunCase({"CA folder filled", "tlsuser", 13, "", false, false, true, "", true, 0, "", "carrier-ca-later"});
}

}  // namespace
