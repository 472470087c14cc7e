// SierraDeviceController: identity and versions, the per-NAM values, the Mobile IP profiles and
// the profile dictionary, NAI and password, A-key, lock and unlock, MSL, manual activation, resets,
// PRL and ERI writes, the work mode and the 3G/4G switches, service type, connection mode and
// roaming preference. No MSL, A-key, password or shared secret is written to a log.

#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/SierraDeviceController.h"

namespace devices {
namespace {

// Reads and writes the modem's identity, provisioning and mode settings through blocking SDK
// calls. Readers turn a failed call into a fallback such as an empty text, "Unknown", 0 or -1,
// while lock and provisioning methods mostly hand the SDK's code to the caller.
// createProfileForIndex gathers many of the readers into one dictionary, and setProfile writes the
// Mobile IP part of those keys back. The factory reset and the ERI write need the saved MSL and
// unlock the modem with it first. PRL and ERI writes and manual activation finish by resetting the
// device.
void Log(const std::string& line) { app::Controller_Log(line); }

// NSString intValue: the leading decimal integer, 0 for none.
std::int64_t intValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// At most `maxBytes` of `text`, cut before an incomplete UTF-8 sequence.
std::string cutUTF8(const std::string& text, size_t maxBytes) {
  // Besides skipping needless work, this guarantees that the byte at maxBytes, which the loop
  // below looks at, exists.
  if (text.size() <= maxBytes) return text;
  // Steps back while the first byte to be dropped continues a character. With a limit of 255 and a
  // two-byte character at positions 254 and 255, the cut moves to 254 and the whole character
  // goes.
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// strnlen keeps the read inside the buffer even when the SDK left no terminating zero.
std::string bufferText(const char* buffer, size_t size) { return std::string(buffer, strnlen(buffer, size)); }

fnd::Value number(std::int64_t v) { return fnd::Value(v); }

// The Mobile IP general settings of one profile.
struct GenUser {
  // One byte larger than the 255 passed to the SDK, so a full-length text still ends in a zero.
  char nai[256] = {};
  std::uint16_t haSsEnabled = 0;
  std::uint32_t haSpi = 0;
  std::uint16_t aaaSsEnabled = 0;
  std::uint32_t aaaSpi = 0;
  std::uint16_t reverseTunneling = 0;
  std::uint32_t homeAddress = 0, primaryHa = 0, secondaryHa = 0;

  // Fills all fields in one call. They are meaningful only when this answers SWI_RCODE_OK, so
  // callers check the result before using them.
  SWI_RCODE read(std::uint16_t index) {
    return SwiPstGetDsMipGenUser(index, 255, nai, &haSsEnabled, &haSpi, &aaaSsEnabled, &aaaSpi, &reverseTunneling,
                                 &homeAddress, &primaryHa, &secondaryHa, 1000);
  }
};

// The two shared secrets of one profile. They come with explicit lengths, which setNai needs in
// order to write the HA secret back unchanged.
struct SsUser {
  char ha[256] = {};
  char aaa[256] = {};
  std::uint16_t haLength = 0, aaaLength = 0;

  SWI_RCODE read(std::uint16_t index) { return SwiPstGetDsMipSsUserProf(index, ha, &haLength, 255, aaa, &aaaLength, 255, 1000); }
  // Goes by the reported length rather than a terminating zero, limited to the 255 bytes that were
  // asked for.
  std::string haText() const { return std::string(ha, std::min<size_t>(haLength, 255)); }
  std::string aaaText() const { return std::string(aaa, std::min<size_t>(aaaLength, 255)); }
};

}  // namespace

// --- identity

std::string SierraDeviceController::privateFirmwareVersion() {
  char text[1024] = {};
  if (SwiGetFirmwareVersion(text, 1023, 1000) != SWI_RCODE_OK) return "Unknown";
  return bufferText(text, sizeof text);
}

// The first successful answer is kept for the life of the controller. Failures are not kept, so a
// later call asks the modem again.
std::string SierraDeviceController::hardwareVersion() {
  if (mHardwareVersion) return *mHardwareVersion;
  // The modem may be asked while the session runs and also during SDK startup, when isSDKStarted()
  // does not have to be true yet.
  if (!((isSDKStarted() && !isShuttingDownSDK()) || connectionState() == kStateSDKStartup)) return "Unknown";
  char text[1024] = {};
  const SWI_RCODE rc = SwiGetHardwareVersion(text, 1023, 1000);
  if (rc == SWI_RCODE_OK) {
    mHardwareVersion = bufferText(text, sizeof text);
    return *mHardwareVersion;
  }
  if (rc == SWI_RCODE_REQUEST_TIMEOUT) Log("Sierra : Error calling SwiGetHardwareVersion : Timeout (causing app delay)");
  return "Unknown";
}

// Known product IDs have a fixed name; others use the first word of the hardware version, so "X1
// Rev 2" gives "X1". When the version cannot be read the answer is "Unknown", not an empty
// optional.
std::optional<std::string> SierraDeviceController::deviceModel() {
  switch (mProductID) {
    case 0x0021: return std::string("AC597E");
    case 0x0019: return std::string("AC595");
    case 0x0020: return std::string("MC5725");
    case 0x0120: return std::string("AC595U");
    case 0x0301: return std::string("AC250U");
    default: break;
  }
  const std::string version = hardwareVersion();
  const size_t blank = version.find(' ');
  if (blank == std::string::npos) return version;
  return version.substr(0, blank);
}

std::string SierraDeviceController::ESN() {
  std::uint32_t esn = 0;
  if (SwiGetESN(&esn, 1000) != SWI_RCODE_OK) return {};
  // Upper-case hex without padding: 0x00AB12CD becomes "AB12CD", so the text can be shorter than
  // eight digits.
  return fmt::format("{:X}", esn);
}

std::string SierraDeviceController::MDNwithDashes(bool withDashes) {
  char text[1024] = {};
  if (SwiGetPhoneNumber(text, 1023, 1000) != SWI_RCODE_OK) return {};
  // formatPhoneNumber gets the plain buffer without a length, so the terminating zero has to be
  // certain.
  text[sizeof text - 1] = '\0';
  return withDashes ? formatPhoneNumber(text) : bufferText(text, sizeof text);
}

std::string SierraDeviceController::IMSI() {
  char text[1024] = {};
  if (SwiGetIMSI(0, text, 1023, 1000) != SWI_RCODE_OK) return {};
  return bufferText(text, sizeof text);
}

// A failed read gives an empty text inside the optional, so callers must test for emptiness and
// not just for a value. Only a time-out is logged.
std::optional<std::string> SierraDeviceController::PRLVersion() {
  std::uint16_t version = 0;
  const SWI_RCODE rc = SwiGetPRLVersion(&version, 1000);
  if (rc == SWI_RCODE_OK) return fmt::format("{}", version);
  if (rc == SWI_RCODE_REQUEST_TIMEOUT)
    Log("NOTE : PRLVersion : Timeout getting modem information. Perhaps SDK threads blocked or needs infinite time. ****");
  return std::string();
}

std::string SierraDeviceController::PRIVersion() {
  std::uint8_t major = 0, minor = 0;
  if (SwiGetPRIVersion(&major, &minor, 1000) != SWI_RCODE_OK) return "N/A";
  // fmt prints these 8-bit values as numbers, not characters: 1 and 7 give "1.7".
  return fmt::format("{}.{}", major, minor);
}

std::string SierraDeviceController::getRefurbishDate() {
  char text[128] = {};
  // A successful read with an empty date is treated like a failed one.
  if (SwiGetProvisioningDate(0, text, 127, 1000) != SWI_RCODE_OK || text[0] == '\0') return "N/A";
  return bufferText(text, sizeof text);
}

int SierraDeviceController::lastMIPError() {
  std::uint16_t code = 32768, extended = 32768;
  if (SwiGetMipErrCodeEx(&code, &extended, 1000) != SWI_RCODE_OK) return 0;
  // Code 89 stands in for the extended code: 89 with extended 67 gives 67. The values 1 and 65535
  // count as no error and give 0, as does a failed read.
  const std::uint16_t error = code == 89 ? extended : code;
  return error == 1 || error == 65535 ? 0 : error;
}

// An empty optional means the WiMAX subscription could not be read; a realm that is merely blank
// comes back as an empty text.
std::optional<std::string> SierraDeviceController::getDeviceRealm() {
  SWI_STRUCT_WimaxSubscription record{};
  record.sizeStruct = sizeof record;
  if (SwiGetWimaxSubscriptionParameters(&record, 2000) != SWI_RCODE_OK) return std::nullopt;
  return bufferText(record.szRealm, sizeof record.szRealm);
}

bool SierraDeviceController::isProductName(const std::string& name) {
  if (!mProductName) return false;
  // The given name may carry one trailing blank that the stored product name lacks.
  return name == *mProductName || name == *mProductName + " ";
}

bool SierraDeviceController::supportsDualModeWhileUnlocked() {
  // 255 marks the mode as not known yet. A successful read is kept. After a failed one only the
  // dual-mode product assumes mode 1, and other products stay at 255 and are asked again next
  // time.
  if (mDeviceMode == 255) {
    std::int32_t mode = 255;
    if (SwiGetDeviceMode(&mode, 1000) == SWI_RCODE_OK)
      mDeviceMode = mode;
    else if (mProductID == kDualModeProductID)
      mDeviceMode = 1;
  }
  return mDeviceMode == 1;
}

// --- per-NAM values

std::string SierraDeviceController::NamName(int nam) {
  char text[1024] = {};
  if (SwiPstGetNamName(static_cast<std::uint16_t>(nam), text, 1023, 1000) != SWI_RCODE_OK) return {};
  return bufferText(text, sizeof text);
}

// Generates readers for one 16-bit value of a NAM, given as decimal text. A failed read gives an
// empty text, which keeps it apart from a stored 0.
#define SIERRA_NAM_NUMBER(NAME, CALL)                                               \
  std::string SierraDeviceController::NAME(int nam) {                               \
    std::uint16_t value = 0;                                                        \
    if (CALL(static_cast<std::uint16_t>(nam), &value, 1000) != SWI_RCODE_OK) return {}; \
    return fmt::format("{}", value);                                                \
  }
SIERRA_NAM_NUMBER(IMSI_1112, SwiPstGetImsi1112)
SIERRA_NAM_NUMBER(MobileCountryCode, SwiPstGetImsiMcc)
SIERRA_NAM_NUMBER(ForeignNID, SwiPstGetTermNid)
SIERRA_NAM_NUMBER(ForeignSID, SwiPstGetTermSid)
#undef SIERRA_NAM_NUMBER

std::string SierraDeviceController::HomeSID(int nam) {
  SWI_STRUCT_HomeSidNid record{};
  if (SwiPstGetHomeSidNid(static_cast<std::uint16_t>(nam), &record, 1000) != SWI_RCODE_OK) return {};
  // The call fetches SID and NID together; only the SID is used here.
  return fmt::format("{}", record.nHomeSid);
}

// --- Mobile IP values

#define SIERRA_MIP_VALUE(NAME, CALL, FALLBACK)        \
  int SierraDeviceController::NAME() {                \
    std::uint16_t value = 0;                          \
    if (CALL(&value, 1000) != SWI_RCODE_OK) return FALLBACK; \
    return value;                                     \
  }
// The last argument is the answer after a failed read. A fallback of -1 cannot be mistaken for a
// real value, which lies between 0 and 65535, but a fallback of 0 can.
SIERRA_MIP_VALUE(has2002bis, SwiPstGetDsMip2002BisMnHaAuth, 0)
SIERRA_MIP_VALUE(reRegistrationExpiry, SwiPstGetDsMipPrereRrqTime, 0)
SIERRA_MIP_VALUE(registrationRetries, SwiPstGetDsMipRetries, 0)
SIERRA_MIP_VALUE(reRegisterSinceLastPRQ, SwiPstGetDsMipRrqIfTfrk, 0)
SIERRA_MIP_VALUE(qcOptimized, SwiPstGetDsMipQcDrsOpt, 0)
SIERRA_MIP_VALUE(getMIPRetryInterval, SwiPstGetDsMipRetryInt, -1)
SIERRA_MIP_VALUE(MIPPrefMode, SwiPstGetDsQcMip, -1)
SIERRA_MIP_VALUE(getActiveProfile, SwiPstGetDsMipActiveProf, 0)
#undef SIERRA_MIP_VALUE

void SierraDeviceController::setActiveProfile(int index) {
  // The result is not passed on, so a caller that must be sure has to read getActiveProfile()
  // afterwards.
  SwiPstSetDsMipActiveProf(static_cast<std::uint16_t>(index), 1000);
}

// --- profiles

fnd::Value SierraDeviceController::createProfileForIndex(int index) {
  std::uint16_t qcMip = 0;
  SwiPstGetDsQcMip(&qcMip, 1000);
  // With Mobile IP at 0 there is no profile to show, and the caller gets a null value instead of a
  // dictionary.
  if (qcMip == 0) return {};
  const auto i = static_cast<std::uint16_t>(index);
  fnd::Value profile = fnd::Value(fnd::Value::Dictionary{});
  profile.set("Profile Number", number(index));
  profile.set("Editable Secrets", fnd::Value("Yes"));

  SWI_STRUCT_MipEnableProf enable{};
  enable.sizeStruct = sizeof enable;
  // The range check protects bEnabled, which is indexed with 0 to 5. For other indexes, or when
  // the read fails, the profile is reported as enabled.
  const bool enableRead = SwiPstGetDsMipEnableProf(&enable, 1000) == SWI_RCODE_OK && index >= 0 && index < 6;
  profile.set("Enabled", number(enableRead ? enable.bEnabled[index] : 1));

  GenUser gen;
  // After a failed read these keys are missing altogether, rather than present with zeros.
  if (gen.read(i) == SWI_RCODE_OK) {
    const std::string nai = bufferText(gen.nai, sizeof gen.nai);
    if (!nai.empty()) profile.set("User NAI", fnd::Value(nai));
    // The addresses stay plain 32-bit numbers, not dotted text, because setProfile reads them back
    // as numbers.
    profile.set("Home IP Address", number(gen.homeAddress));
    profile.set("Primary IP Address", number(gen.primaryHa));
    profile.set("Secondary IP Address", number(gen.secondaryHa));
    profile.set("HA Shared Secret Enabled", number(gen.haSsEnabled));
    profile.set("AAA Shared Secret Enabled", number(gen.aaaSsEnabled));
    profile.set("Reverse Tunneling", number(gen.reverseTunneling));
    profile.set("HA Security Parameter Index", number(gen.haSpi));
    profile.set("AAA Security Parameter Index", number(gen.aaaSpi));
  }
  SsUser secrets;
  if (secrets.read(i) == SWI_RCODE_OK) {
    // From here on the dictionary holds both shared secrets as plain text, so it must not be
    // logged as a whole.
    profile.set("HA Shared Secret", fnd::Value(secrets.haText()));
    profile.set("AAA Shared Secret", fnd::Value(secrets.aaaText()));
  }

  // The values from here to the MDN belong to the device and are the same for every index. Many of
  // the getters make their own blocking SDK call, so one profile can hold up the loop for the sum
  // of their time-outs.
  profile.set("Access Overload Class", number(getAccessOverloadClass()));
  profile.set("Slot Cycle Index", number(getSlotCycleIndex()));
  profile.set("Station Class Mark", number(getStationClassMark()));
  profile.set("Hardware Version", fnd::Value(hardwareVersion()));
  profile.set("Firmware Version", fnd::Value(firmwareVersion()));
  profile.set("ESN", fnd::Value(ESN()));
  profile.set("PRL Version", fnd::Value(PRLVersion().value_or("")));
  profile.set("IMSI", fnd::Value(IMSI()));
  profile.set("MSID", fnd::Value(MSID()));
  profile.set("MDN", fnd::Value(MDNwithDashes(false)));
  // The profile index doubles as the NAM number for the next six values.
  profile.set("Home SID", fnd::Value(HomeSID(index)));
  profile.set("Foreign SID", fnd::Value(ForeignSID(index)));
  profile.set("Foreign NID", fnd::Value(ForeignNID(index)));
  profile.set("Mobile Country Code", fnd::Value(MobileCountryCode(index)));
  profile.set("IMSI 1112", fnd::Value(IMSI_1112(index)));
  profile.set("Nam Name", fnd::Value(NamName(index)));
  profile.set("Service Connection Type", fnd::Value(serviceConnectMode()));
  profile.set("Mobile IP Behavior", fnd::Value(mobileIPBehavior()));
  profile.set("Initial Registration Retry Interval", number(getMIPRetryInterval()));
  profile.set("RFC2002bis", number(has2002bis()));
  profile.set("QC Optimized", number(qcOptimized()));
  profile.set("ReRegister Since Last PRQ", number(reRegisterSinceLastPRQ()));
  profile.set("Registration Retries", number(registrationRetries()));
  profile.set("Pre Lifetime Expiry ReRegistration", number(reRegistrationExpiry()));
  // Adds its keys to the same dictionary whatever the SDK answers, so its result is not needed
  // here.
  getEVDOSCPSettings(profile);
  return profile;
}

SWI_RCODE SierraDeviceController::getEVDOSCPSettings(fnd::Value& dictionary) {
  std::uint8_t custom = 0;
  std::uint16_t revA = 0;
  std::uint32_t protocol = 0, broadcast = 0, application = 0;
  const SWI_RCODE rc = SwiGetEVDOSCPSettings(&custom, &revA, &protocol, &broadcast, &application, 1000);
  // The order is the bit order of the protocol mask, so entries must not be moved. A mask of 0x05
  // has bits 0 and 2 set and turns on "Subtype 2 Physical Layer" and "Enhanced ACMAC".
  static const char* const kProtocolKeys[] = {"Subtype 2 Physical Layer", "Enhanced CCMAC", "Enhanced ACMAC",
                                              "Enhanced FTCMAC", "Subtype 3 RTCMAC", "Subtype 1 RTCMAC",
                                              "Enhanced Idle", "Generic Multimode Capable Disk Port"};
  // Without a custom configuration the masks are ignored and their keys are all written as false,
  // so the dictionary has the same keys in both branches.
  if (custom == 0) {
    dictionary.set("EVDO Rev A Enabled", fnd::Value(revA != 0));
    dictionary.set("Custom Config Is Active", fnd::Value(false));
    for (const char* key : kProtocolKeys) dictionary.set(key, fnd::Value(false));
    dictionary.set("Generic Broadcast Is Enabled", fnd::Value(false));
    dictionary.set("SN Multiflow Packet Application", fnd::Value(false));
    return rc;
  }
  dictionary.set("EVDO Rev A Enabled", fnd::Value(true));
  dictionary.set("Custom Config Is Active", fnd::Value(revA != 0));
  for (int bit = 0; bit < 8; ++bit) dictionary.set(kProtocolKeys[bit], fnd::Value(((protocol >> bit) & 1) != 0));
  // Only bit 0 of the broadcast and application masks is looked at.
  dictionary.set("Generic Broadcast Is Enabled", fnd::Value((broadcast & 1) != 0));
  dictionary.set("SN Multiflow Packet Application", fnd::Value((application & 1) != 0));
  return rc;
}

void SierraDeviceController::setProfile(int index, const fnd::Value& from) {
  const auto i = static_cast<std::uint16_t>(index);
  // Numbers are cut to the width of the SDK field: 65537 would arrive as 1 in a 16-bit one.
  auto u16 = [&](const char* key) { return static_cast<std::uint16_t>(from[key].toInteger()); };
  auto u32 = [&](const char* key) { return static_cast<std::uint32_t>(from[key].toInteger()); };
  auto text = [&](const char* key) {
    const std::string* s = from[key].string();
    // A missing key or one that is not a text is written as an empty text.
    return s ? *s : std::string();
  };

  SWI_STRUCT_MipEnableProf enable{};
  enable.sizeStruct = sizeof enable;
  // The SDK takes the enable flags of all profiles together, so they are read, changed at one
  // place and written back. If the read fails nothing is written, which keeps the other profiles'
  // flags intact.
  if (SwiPstGetDsMipEnableProf(&enable, 1000) == SWI_RCODE_OK && index >= 0 && index < 6) {
    enable.bEnabled[index] = u16("Enabled");
    SwiPstSetDsMipEnableProf(&enable, 1000);
  }
  // The mere presence of this key ends the work here; its value is not looked at.
  if (from.contains("Only Update Enable")) return;

  const std::string nai = cutUTF8(text("User NAI"), 255);
  // All general settings go out in one call, so the dictionary has to carry every one of them, not
  // just those that changed.
  const SWI_RCODE rc = SwiPstSetDsMipGenUser(
      i, static_cast<std::uint16_t>(nai.size()), nai.c_str(), u16("HA Shared Secret Enabled"),
      u32("HA Security Parameter Index"), u16("AAA Shared Secret Enabled"), u32("AAA Security Parameter Index"),
      u16("Reverse Tunneling"), u32("Home IP Address"), u32("Primary IP Address"), u32("Secondary IP Address"), 3000);
  if (rc != SWI_RCODE_OK) showInfoString(fmt::format("SwiPstSetDsMipGenUser error {}", rc));
  const std::string ha = cutUTF8(text("HA Shared Secret"), 255);
  const std::string aaa = cutUTF8(text("AAA Shared Secret"), 255);
  // Sent even when the general settings were refused. A dictionary without the secrets overwrites
  // the stored ones with empty texts.
  SwiPstSetDsMipSsUserProf(i, static_cast<std::uint16_t>(ha.size()), ha.c_str(), static_cast<std::uint16_t>(aaa.size()),
                           aaa.c_str(), 3000);
}

std::string SierraDeviceController::getNaiFromProfile(int index) {
  if (!isSDKStarted() || isShuttingDownSDK()) return "Unknown";
  GenUser gen;
  const SWI_RCODE rc = gen.read(static_cast<std::uint16_t>(index));
  if (rc != SWI_RCODE_OK) {
    Log(fmt::format("SwiPstGetDsMipGenUser error: {}", rc));
    return "Unknown";
  }
  const std::string nai = bufferText(gen.nai, sizeof gen.nai);
  // A profile without an NAI looks the same to the caller as a failed read or a closed session.
  return nai.empty() ? "Unknown" : nai;
}

void SierraDeviceController::setNai(const std::string& nai, const std::string& andPassword) {
  GenUser gen;
  SsUser secrets;
  // Both records must be read before anything is written: the SDK takes whole records, and writing
  // after a failed read would replace the remaining settings with zeros. Profile 1 is also the one
  // getNai() reads.
  if (gen.read(1) != SWI_RCODE_OK || secrets.read(1) != SWI_RCODE_OK) return;
  // The device fields hold 255 bytes: longer texts are cut there.
  const std::string newNai = cutUTF8(nai, 255);
  SwiPstSetDsMipGenUser(1, static_cast<std::uint16_t>(newNai.size()), newNai.c_str(), gen.haSsEnabled, gen.haSpi,
                        gen.aaaSsEnabled, gen.aaaSpi, gen.reverseTunneling, gen.homeAddress, gen.primaryHa,
                        gen.secondaryHa, 1000);
  const std::string password = cutUTF8(andPassword, 255);
  // The password is stored as the AAA secret, while the HA secret goes back with the length it was
  // read with.
  SwiPstSetDsMipSsUserProf(1, secrets.haLength, secrets.ha, static_cast<std::uint16_t>(password.size()),
                           password.c_str(), 3000);
}

// --- provisioning

void SierraDeviceController::setAKey(const std::string& akey) {
  if (akey.empty()) return;
  SwiSetAKey(akey.c_str(), 1000);
}

void SierraDeviceController::readModemLockedState() {
  std::uint16_t status = 0;
  // A failed read keeps the last known state. Only status 1 counts as locked.
  if (SwiGetLockStatus(&status, 1000) == SWI_RCODE_OK) mModemLocked = status == 1;
}

int SierraDeviceController::lockModem(const std::string& code) {
  std::uint16_t status = 0;
  const SWI_RCODE read = SwiGetLockStatus(&status, 1000);
  if (read != SWI_RCODE_OK) return static_cast<int>(read);
  // Nothing needs locking unless the status is 0, and that counts as success.
  if (status != 0) return 0;
  std::uint16_t newStatus = 0;
  const SWI_RCODE rc = SwiLockModem(code.c_str(), &newStatus, 1000);
  // The status reported after the call decides, not its result code: still 0 means the lock did
  // not take hold, and the caller gets 5.
  if (newStatus == 0) return 5;
  mModemLocked = true;
  return static_cast<int>(rc);
}

int SierraDeviceController::unlockModem(const std::string& text) {
  // The code may follow the word UNLOCK, whose six letters are skipped: "UNLOCK1234" gives "1234".
  // Text without that word is used whole.
  const size_t at = text.find("UNLOCK");
  const std::string code = at == std::string::npos ? text : text.substr(at + 6);
  std::uint16_t status = 0;
  const SWI_RCODE read = SwiGetLockStatus(&status, 1000);
  if (read != SWI_RCODE_OK) return static_cast<int>(read);
  // The same SDK call serves for locking and unlocking, so it may only be made when the modem
  // really is locked.
  if (status != 1) return 0;
  std::uint16_t newStatus = 0;
  const SWI_RCODE rc = SwiLockModem(code.c_str(), &newStatus, 1000);
  if (newStatus == 1) return 5;
  mModemLocked = false;
  return static_cast<int>(rc);
}

// Without the flag the MSL is first tried on the modem and saved only if accepted; with the flag
// it is saved untested. The saved MSL is what resetToFactorySettings and writeERI use later.
int SierraDeviceController::changeMSLLock(const std::string& msl, bool withLockFlag) {
  if (!withLockFlag) {
    // The SDK takes the MSL as a number, so leading zeros drop out: "012345" is sent as 12345.
    const SWI_RCODE rc = SwiPstUnlock(static_cast<std::uint32_t>(intValue(msl)), 1000);
    if (rc != SWI_RCODE_OK) return static_cast<int>(rc);
  }
  saveMSL(msl);
  return 0;
}

int SierraDeviceController::setPhoneNumber(const std::string& number) {
  return static_cast<int>(SwiSetMobileDirNum(0, number.c_str(), 1000));
}

// The MSID is stored as the IMSI, matching MSID(), which answers what IMSI() reads.
int SierraDeviceController::setMSID(const std::string& msid) { return static_cast<int>(SwiSetIMSI(0, msid.c_str(), 1000)); }

int SierraDeviceController::privateManualActivationForMSL(const std::string& msl, const std::string& withMDN,
                                                          const std::string& withMSID, const std::string& withIMSI) {
  // The number and the MSID are written before SwiPstLock and the reset. If either write fails,
  // the method returns its code at once and the modem is not reset.
  if (int rc = setPhoneNumber(withMDN); rc != 0) return rc;
  if (int rc = setMSID(withMSID); rc != 0) return rc;
  std::uint16_t status1 = 0, status2 = 0;
  const SWI_RCODE rc = SwiPstLock(1, 0, &status1, &status2, 1000);
  // The reset runs whatever SwiPstLock answered, and that answer is what the caller gets.
  resetDevice();
  return static_cast<int>(rc);
}

int SierraDeviceController::privateResetDevice() { return static_cast<int>(SwiResetModem(1000)); }

void SierraDeviceController::resetToFactorySettings() {
  // Without a saved MSL the modem cannot be unlocked, so nothing is reset and the delegate hears
  // nothing.
  if (!mSavedMSL) return;
  SwiPstUnlock(static_cast<std::uint32_t>(intValue(*mSavedMSL)), 1000);
  Log("Factory Reset");
  // The delegate has to know of the reset before the modem starts it.
  if (mDelegate) mDelegate->queueDeviceReset(true);
  SwiRtnReset(2, 1000);
  privateResetDevice();
  if (mDelegate) {
    mDelegate->queueDeviceReset(true);
    mDelegate->setDeviceResetting_deviceIsDualValid(true, true, supportsDualMode());
    mDelegate->setDeviceResettingBeforeOMA();
    // The device is reported as gone and then as back under the same IDs and session number.
    // Members are read again for the second report, so the controller must outlive the first.
    mDelegate->deviceDisappeared(fnd::Value::arrayOf({number(static_cast<int>(mVenderID)),
                                                      number(static_cast<int>(mProductID)), number(mSessionID),
                                                      fnd::Value(false)}));
    mDelegate->deviceAppeared(fnd::Value::arrayOf({number(static_cast<int>(mVenderID)),
                                                   number(static_cast<int>(mProductID)),
                                                   fnd::Value(mProductName.value_or("")), number(mSessionID),
                                                   fnd::Value(false)}));
  }
}

// The delegate gets 0 at the start, then 2 for success or 3 for failure. A missing buffer or one
// that is too long takes the failure path without reaching the SDK.
void SierraDeviceController::writePRL(const std::uint8_t* bytes, std::size_t withLength) {
  if (mDelegate) mDelegate->Inform_GUI_Update_PRL_Result(0);
  // A PRL holds at most 65535 bytes; a longer one is refused rather than cut.
  const SWI_RCODE rc = bytes && withLength <= 0xFFFF
                           ? SwiSetPRLEx(0, bytes, static_cast<std::uint16_t>(withLength), 5000)
                           : static_cast<SWI_RCODE>(SWI_RCODE_INVALID_PAR);
  if (rc == SWI_RCODE_OK) {
    if (mDelegate) mDelegate->Inform_GUI_Update_PRL_Result(2);
  } else {
    Log(fmt::format("Error in writePRL : error code : {}", rc));
    if (mDelegate) mDelegate->Inform_GUI_Update_PRL_Result(3);
  }
  // The device is reset after a failed write as well.
  resetDevice();
}

void SierraDeviceController::writeERI(const std::uint8_t* bytes, std::size_t withLength) {
  // The unlock below needs the saved MSL; without one neither the write nor the reset takes place.
  if (!mSavedMSL) return;
  SwiPstUnlock(static_cast<std::uint32_t>(intValue(*mSavedMSL)), 1000);
  // An ERI longer than the SDK's 16-bit length is refused rather than cut.
  if (bytes && withLength <= 0xFFFF) SwiSetERI(bytes, static_cast<std::uint16_t>(withLength), 1000);
  resetDevice();
}

// --- work mode and the two sides

void SierraDeviceController::readWorkMode() {
  std::uint32_t mode = 255;
  const SWI_RCODE rc = SwiGetOMADMWorkMode(&mode, 1000);
  if (rc != SWI_RCODE_OK) {
    Log(fmt::format("SwiGetOMADMWorkMode error: {}", rc));
    // Set again in case the failed call changed the variable; 255 stands for an unknown work mode.
    mode = 255;
  }
  mWorkMode = static_cast<int>(mode);
  Log(fmt::format("readWorkMode: SwiGetOMADMWorkMode: [{}]", mWorkMode));
}

int SierraDeviceController::workMode() {
  // Mode 1 is reported as 2 while the delegate says a connection exists. deviceTrueWorkMode()
  // gives the mode without this change.
  if (mWorkMode == 1 && mDelegate && mDelegate->hasConnected()) return 2;
  return mWorkMode;
}

void SierraDeviceController::switch4gOn() {
  const SWI_RCODE rc = SwiSetWimaxOperatingMode(2, 1000);
  if (rc != SWI_RCODE_OK) Log(fmt::format("SwiSetWimaxOperatingMode error: {}", rc));
  // Puts the remembered LED mode back to its initial -1, whereas switch4gOff sets it to 0.
  mLastLEDMode = -1;
  if (!mDelegate) return;
  DeviceController* other = mDelegate->findSiblingDevice(this);
  // The sibling becomes the current device only if its SDK runs or it is asleep. Otherwise the
  // current device and the waiting state stay as they are.
  if (other && (other->isSDKStarted() || other->isSleeping())) {
    mDelegate->setCurrentDevice(other);
    mDelegate->setWaitForWiMAXDevice(false);
    mDelegate->resetSearchMessageToggle();
  }
}

void SierraDeviceController::switch4gOff() {
  const SWI_RCODE rc = SwiSetWimaxOperatingMode(0, 1000);
  if (rc != SWI_RCODE_OK) Log(fmt::format("SwiSetWimaxOperatingMode error: {}", rc));
  mLastLEDMode = 0;
}

void SierraDeviceController::switch3gOn() {
  const SWI_RCODE rc = SwiSetPower(SWI_TYPE_PowerFull);
  if (rc != SWI_RCODE_OK) Log(fmt::format("SwiSetPower(SWI_TYPE_PowerFull) error: {}", rc));
  // isEnabled() answers from this field, which follows the request and not the result of the SDK
  // call.
  mDeviceEnabled = 1;
}

void SierraDeviceController::switch3gOff() {
  const SWI_RCODE rc = SwiSetPower(SWI_TYPE_RFPowerOff);
  if (rc != SWI_RCODE_OK) Log(fmt::format("SwiSetPower(SWI_TYPE_RFPowerOff) error: {}", rc));
  mDeviceEnabled = 0;
  mLastLEDMode = -1;
}

// --- service and modes

std::string SierraDeviceController::serviceType(int& iconType) {
  iconType = 0;
  std::uint16_t hdr = 0;
  // The result is not checked: if hdr stays 0, the service is shown as 1xRTT.
  SwiGetHdrSrvState(&hdr, 1000);
  std::uint16_t protocol = 0;
  // Without a base station the caller gets an empty text and icon 0.
  if (SwiGetCurrentBaseStation(&protocol, 1000) != SWI_RCODE_OK) return {};
  std::string name;
  switch (protocol) {
    case 1: name = "JSTD-008 (PCS Japan)"; break;
    case 2: name = "IS-95"; break;
    case 3: name = "IS-95A (Cellular)"; break;
    case 4: name = "IS-95B minimum req."; break;
    case 5: name = "IS-95B full requirements"; break;
    default: break;
  }
  const char* tail = "1xRTT";
  iconType = 1;
  if (hdr == 2) {
    tail = "EVDO Rev 0";
    iconType = 2;
  } else if (hdr == 4) {
    tail = "EVDO Rev A";
    iconType = 3;
  }
  // Protocol 3 with hdr 4 gives "IS-95A (Cellular) EVDO Rev A" and icon 3. A protocol outside 1 to
  // 5 gives the tail alone, without a leading blank.
  if (!name.empty()) name += " ";
  return name + tail;
}

std::string SierraDeviceController::serviceConnectMode() {
  std::uint16_t mode = 0;
  // "Unknown" means the read failed, while "UNKNOWN" below means the modem reported a mode that is
  // not listed.
  if (SwiPstGetPrefMode(0, &mode, 1000) != SWI_RCODE_OK) return "Unknown";
  switch (mode) {
    case 1: return "CDMA";
    case 4: return "CDMA+HDR";
    case 6: return "HOME";
    case 7: return "PCS";
    case 8: return "CELL";
    case 10: return "HDR";
    default: return "UNKNOWN";
  }
}

// Reduces the modem's preference to the three modes of privateSetConnectionMode, whose written
// values 4, 9 and 10 read back as 0, 1 and 2. A failed read and an unlisted value also give 0, but
// only the latter is logged.
int SierraDeviceController::getConnectionMode() {
  std::uint16_t mode = 0;
  if (SwiPstGetPrefMode(0, &mode, 1000) != SWI_RCODE_OK) return 0;
  switch (mode) {
    case 4: return 0;
    case 7: case 8: case 9: return 1;
    case 10: return 2;
    default:
      app::Console_Log("SERIOUS WARNING : " +
                       fmt::format("getConnectionMode: Unsupported Mode Returned From SwiPstGetPrefMode: {}", mode));
      return 0;
  }
}

void SierraDeviceController::privateSetConnectionMode(int mode) {
  // These defaults serve mode 0 and any number other than 1 and 2. Only they keep the hybrid
  // preference on.
  std::uint16_t hybrid = 1, preferred = 4;
  if (mode == 1) {
    hybrid = 0;
    preferred = 9;
  } else if (mode == 2) {
    hybrid = 0;
    preferred = 10;
  }
  if (SWI_RCODE rc = SwiSetHdrHybrPref(hybrid, 5000); rc != SWI_RCODE_OK)
    app::Console_Log(fmt::format("SERIOUS WARNING : setConnectionMode: SwiSetHdrHybrPref failed: {}", rc));
  // Tried even when the hybrid preference was refused; each failure is logged on its own.
  if (SWI_RCODE rc = SwiPstSetPrefMode(0, preferred, 5000); rc != SWI_RCODE_OK)
    app::Console_Log(fmt::format("SERIOUS WARNING : setConnectionMode: SwiPstSetPrefMode failed: {}", rc));
}

int SierraDeviceController::getRoamPref() {
  std::uint16_t preference = 0;
  if (SwiPstGetSystemPref(0, &preference, 1000) != SWI_RCODE_OK) return 0;
  // Stored preference 2 reads as 1 and 10 reads as 2; anything else, like a failed read, is 0.
  return preference == 2 ? 1 : preference == 10 ? 2 : 0;
}

void SierraDeviceController::setRoamPref(int preference) {
  // These values belong to a different SDK call than those in getRoamPref, so the two mappings
  // cannot be swapped. Any preference other than 1 or 2 is sent as 255.
  const std::uint16_t mapped = preference == 1 ? 1 : preference == 2 ? 2 : 255;
  SwiSetTempModePref(15, 0, 0, 0x10000, mapped, 1000);
}

}  // namespace devices
