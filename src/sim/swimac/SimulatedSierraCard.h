#pragma once
// The simulated 3G card behind the swimac stand-in (SwiApi.h), and the scripting interface that
// tests and the simulated device world use to shape it. One card per process; every call is
// thread-safe.
//
// The card answers every Swi call from its state below. Notifications (signal, roaming, call,
// IOTA, OMA-DM and FUMO progress, position data) are queued and delivered to the registered
// callback on the library's own notification thread, which runs while the SDK is open; a
// notification is delivered only when the program has enabled it with SwiNotify (or, for the
// call, IOTA, EV-DO and position groups, the group's switch: 33, 92, 60, location-notify status 1).
//
// What the card plays by itself:
//   SwiStartOMADMSession   an in-progress state, then the end state of `omaOutcome` (PRL sessions
//                          also take the new PRL version); FUMO sessions with a package announce it
//                          with a download alert (135) after their end; the alert answer 1 runs the
//                          install (136, install state 2).
//   SwiStartIOTASession    IOTA states 1 then 8 (38).
//   SwiSetPdsmPdGetPos     one fix: position data ready (95).
//   SwiSetPdsmPdTrack      a fix per tracking step (stepTracking), each with 95 and an NMEA
//                          sentence pair (GGA, RMC) on the NMEA stream.
//   SwiResetModem          the card drops its session state (power on, call idle).
// A card that is unplugged (setPresent(false)) answers every call but SwiApiClose and
// SwiUnregisterCallback with the `absentResult` code and delivers nothing more.
//
// Persisted state: what a firmware update wrote into the card outlives the process that wrote it
// (the updater is a program of its own). It is kept in the property list named by the environment
// variable AIRDECK_SIM_CARD_STATE, else in var/lib/airdeck/sim/sierra_card.plist below AIRDECK_ROOT
// (no persisted state without either); key "Firmware Version". It is read when the card is reset
// and each time the SDK is opened, over the scenario's values.
//
// Scenario: the "Sierra Card" dictionary of the scenario property list named by the environment
// variable AIRDECK_SCENARIO is applied when the card is reset (loadScenario reads any file).
// Keys (all optional): "ESN" (number), "MDN", "IMSI", "NAM Name", "Firmware Version",
// "Hardware Version", "Driver Version" (texts), "PRL Version", "RSSI", "Ec/Io", "HDR State",
// "Roaming Status", "Work Mode", "Device Mode", "Lock Status", "SPC", "Base Station Protocol",
// "Pref Mode", "System Pref" (numbers), "Lock Code", "Realm" (texts), "Activated", "LED",
// "OMA-DM" (booleans), "Mobile IP Profiles" (array of dictionaries "NAI", "HA Secret",
// "AAA Secret", "Enabled"), "GPS Fix" (dictionary "Latitude", "Longitude" raw values, "Altitude",
// "Satellites", "HEPE").

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/swimac/SwiApi.h"

namespace sim::swimac {

struct Mip_Profile {
  std::string nai;
  std::string haSecret, aaaSecret;
  std::uint16_t enabled = 1;
  std::uint16_t haSsEnabled = 1, aaaSsEnabled = 1, reverseTunneling = 0;
  std::uint32_t haSpi = 1234, aaaSpi = 2, homeAddress = 0, primaryHa = 0xFFFFFFFF, secondaryHa = 0xFFFFFFFF;
};

// How the card ends the next OMA-DM session it runs.
struct Oma_Outcome {
  std::int32_t result = 0;     // session result (0 success)
  std::int32_t committed = 1;  // 1 committed / package available
  bool startRefused = false;   // SwiStartOMADMSession answers 1100
};

struct Card_State {
  // --- session
  std::string sdkVersion = "SWI SDK 3.0.14 (simulated)";
  std::string driverVersion = "2.0.6";
  std::uint32_t powerState = SWI_TYPE_PowerFull;
  std::uint32_t hwPowerState = 1;
  // --- identity
  std::uint32_t esn = 0x8B12ABCD;
  std::string firmwareVersion = "p2005600 [Jan 12 2009 10:21:33]";
  std::string hardwareVersion = "MC5725 1.0";
  std::string mdn = "2125551234";
  std::string imsi = "310004125551234";
  std::string namName = "Sim Wireless";
  std::string provisioningDate = "01/12/2009";
  std::string realm = "sim.example.net";
  std::uint16_t prlVersion = 51021;
  std::uint8_t priMajor = 3, priMinor = 7;
  std::uint16_t imsi1112 = 0, mcc = 310, termNid = 1, termSid = 1;
  std::uint16_t homeSid = 4183, homeNid = 0;
  std::int32_t deviceMode = 0;  // 1: dual-mode capable
  std::uint32_t workMode = 1;
  bool activated = true;
  // --- radio
  std::uint16_t hdrState = 0;   // 0, 1: no EV-DO service
  std::uint16_t rssi = 80;      // dB below 0 dBm
  std::uint16_t ecio1x = 10, ecioHdr = 12, rssiHdr = 82;
  std::uint16_t roamingStatus = 0;
  std::uint16_t baseStationProtocol = 2;
  std::int32_t temperature = 41;
  std::uint32_t channel = 283;
  std::uint16_t techNid = 4, packetZone = 12, techSid = 4183;
  std::uint8_t stationClassMark = 0x2A;
  std::uint16_t sci = 2, accolc = 5;
  std::uint32_t bytesSent = 0, bytesReceived = 0;
  bool macIndexAvailable = true;
  std::uint8_t macIndex = 17;
  std::uint32_t frameErrors = 3, frames = 1000;
  std::int32_t carrierID = 2;
  std::vector<std::pair<std::int32_t, std::int32_t>> activeSet{{120, -7}, {240, -14}};
  std::uint16_t mipError = 0, mipErrorExtended = 0;
  // --- features and switches
  std::uint32_t generalFeatures = 0x4;  // bit 0x4: extended LED calls
  bool ledPresent = true;
  bool ledEnabled = true;
  std::uint32_t wimaxOperatingMode = 0;
  std::uint16_t prefMode = 4, hybridPref = 1, systemPref = 0, tempRoamPref = 255;
  // --- provisioning
  std::uint16_t lockStatus = 0;
  std::string lockCode = "1234";
  std::uint32_t spc = 0;  // the MSL the store unlocks with
  bool storeUnlocked = false;
  std::string akey;  // the last A-key written
  std::vector<std::uint8_t> prl, eri;
  std::uint16_t qcMip = 1;  // 0 simple IP only
  std::uint16_t mip2002bis = 1, mipPrereRrqTime = 5, mipRetries = 2, mipRrqIfTfrk = 0, mipQcDrsOpt = 1,
                mipRetryInt = 4;
  std::uint16_t activeProfile = 1;
  std::vector<Mip_Profile> profiles = std::vector<Mip_Profile>(6);
  std::uint8_t evdoCustom = 0;
  std::uint16_t evdoRevA = 1;
  std::uint32_t evdoProtocolMask = 0, evdoBroadcastMask = 0, evdoApplicationMask = 0;
  // --- OMA-DM, FUMO, IOTA
  bool omadmEnabled = true;
  std::uint32_t omadmServerConfig = 0, omadmSessionMask = 0;
  SWI_STRUCT_OMADM_SESSION_STATE session{};
  Oma_Outcome omaOutcome;
  std::uint8_t installState = 0;
  std::uint16_t installStatusCode = 0;
  bool iotaDisabled = false;
  // --- GPS
  bool gpsSupported = true;
  std::uint32_t locNotifyStatus = 0;
  std::uint32_t gpsLock = 0;
  std::uint32_t pdePort = 0, pdeAddress = 0;
  SWI_STRUCT_PDSM_PD_Data fix{};
  bool tracking = false;
  std::uint32_t clearedAssistance = 0;
};

class SimulatedSierraCard {
 public:
  static SimulatedSierraCard& instance();

  // Back to the default card: plugged in, closed, default values (then the scenario's), no
  // failures, nothing recorded.
  void reset();
  // Applies the "Sierra Card" dictionary of a scenario property list; false when it cannot be read.
  bool loadScenario(const std::string& path);

  // --- presence and failures
  void setPresent(bool present);
  bool isPresent() const;
  void setAbsentResult(SWI_RCODE code);  // default SWI_RCODE_REQUEST_TIMEOUT
  // The next `count` calls of the function `name` (negative: every call) answer `code`.
  void failCall(const std::string& name, SWI_RCODE code, int count = -1);
  void clearFailures();

  // --- persisted state
  // The file of the persisted state; empty when there is none.
  static std::string stateFilePath();
  // Writes a new firmware into the card (as a flash tool does): the card reports `version` from
  // now on, in this process and in every process that opens the SDK later. False when the card is
  // unplugged or the state cannot be written.
  bool flashFirmware(const std::string& version);

  // Called (on the caller's thread, without the card's lock) each time the card is reset
  // (SwiResetModem), as a real card leaves the USB bus and comes back; nullptr: nobody. Kept across
  // reset().
  void setResetObserver(std::function<void()> observer);

  // --- state
  void script(const std::function<void(Card_State&)>& change);
  Card_State state() const;
  bool isOpen() const;
  std::string openedPath() const;
  std::set<std::uint32_t> enabledNotifications() const;

  // --- notifications and plays (queued for the notification thread)
  // A notification with the record `data` from offset 4 (dropped unless enabled and open).
  void notify(std::uint32_t eNotify, const std::vector<std::uint8_t>& data = {});
  void notifyU16(std::uint32_t eNotify, std::uint16_t value);
  void notifyU32(std::uint32_t eNotify, std::uint32_t value);
  // The network starts an OMA-DM session of `type`: state 1, then an in-progress state, then the
  // end state of `omaOutcome`.
  void networkInitiatedSession(std::int32_t type);
  // One OMA-DM session-state notification.
  void notifySessionState(std::int32_t state, std::int32_t type, std::int32_t result, std::int32_t committed);
  // While tracking: a new fix (moved by `dLatitude`, `dLongitude` raw units), 95 and NMEA.
  void stepTracking(std::int32_t dLatitude = 0, std::int32_t dLongitude = 0);
  // Waits (real time, at most `ms`) until the notification thread has delivered everything queued;
  // false on time-out. Not from a thread that the callback waits for.
  bool waitUntilDelivered(int ms = 2000);
  // Notifications delivered to the callback so far.
  std::uint64_t deliveredCount() const;

  // --- NMEA stream
  // The device file of the NMEA stream (a pseudo-terminal opened with the SDK); empty when closed.
  std::string nmeaDevicePath() const;
  // Every NMEA sentence written so far.
  std::vector<std::string> nmeaSentences() const;

  // --- recorded calls: "Name(arg,arg,...)" in order
  std::vector<std::string> calls() const;
  bool called(const std::string& call) const;
  // Calls whose text begins with `prefix`.
  std::vector<std::string> callsStartingWith(const std::string& prefix) const;
  void clearCalls();

  // --- used by the C functions
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  SimulatedSierraCard();
  Impl* impl_;
};

}  // namespace sim::swimac
