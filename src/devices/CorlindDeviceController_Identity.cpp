// CorlindDeviceController: identity and status readers, field-test values, Mobile IP profiles, lock
// and MSL handling, A-key, PRL and ERI writes, preferred mode, roaming preference and factory reset.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "devices/CorlindDeviceController.h"
#include "foundation/Strings.h"

namespace devices {
namespace {

// Answers questions about the modem's identity and state, and writes its settings. Readers draw on
// the device properties filled by refreshDeviceInformation, the network record mNetProperties, the
// last field-test table, or a modemkit query made on the spot. Until the records are filled, their
// readers give empty texts, zeros or fallback words. Several writers pass the saved MSL to
// modemkit, and changes that need a restart either call resetDevice or set mNeedsReset, which
// makes isActivated answer false. createProfileForIndex and setProfile share one set of dictionary
// keys, so a key renamed in one must be renamed in the other.
void Log(const std::string& line) { app::Controller_Log(line, ""); }

// Reads up to the first NUL or the field's full width, whichever comes first, so a field filled to
// its last byte is not read past its end.
template <size_t N>
std::string Field_Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// Copies `text` into a fixed field, cut to its width minus one and NUL-terminated.
template <size_t N>
void Copy_Field(char (&field)[N], const std::string& text) {
  // A 40-character text in a 32-byte field keeps 31 characters. The rest of the field is zeroed,
  // so no tail of a longer earlier value survives.
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, N - n);
}

// Adjacent blanks produce an empty part, which shifts the positions after it; getDRCRequest picks
// its value by position.
std::vector<std::string> Split_Blanks(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t blank = text.find(' ', at);
    parts.push_back(text.substr(at, blank == std::string::npos ? std::string::npos : blank - at));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  return parts;
}

// Starts each profile call from a zeroed record with version and index already set, as GetProfile
// and UpdateProfile receive it. The index is cut to one byte, so 257 would become 1.
Modemkit_MIP_Profile_Record Profile_Record(int index) {
  Modemkit_MIP_Profile_Record record{};
  record.version = 2;
  record.index = static_cast<std::uint8_t>(index);
  return record;
}

}  // namespace

// --- identity

void CorlindDeviceController::refreshDeviceInformation() {
  std::memset(&mDeviceProperties, 0, sizeof mDeviceProperties);
  // Set after the clearing, which would wipe it, and before the call that receives the record.
  mDeviceProperties.version = 2;
  GetDeviceProperties(&mDeviceProperties);
}

std::optional<std::string> CorlindDeviceController::productNameForDisplay() {
  // A missing product name prints as "(null)", and an empty model leaves a blank at the end.
  return fmt::format("{} {}", mProductName.value_or("(null)"), deviceModel().value_or(""));
}

// Holds a value even before the properties are read; it is then an empty string, not nullopt.
std::optional<std::string> CorlindDeviceController::deviceModel() { return Field_Text(mDeviceProperties.deviceModel); }

std::string CorlindDeviceController::manufacturer() {
  std::string text = Field_Text(mDeviceProperties.manufacturer);
  // The fallback covers both an unread record and a modem that reports no maker.
  return text.empty() ? "Corlind Wireless Inc." : text;
}

std::string CorlindDeviceController::privateFirmwareVersion() {
  std::string text = Field_Text(mDeviceProperties.firmwareVersion);
  return text.empty() ? "Unknown" : text;
}

std::string CorlindDeviceController::hardwareVersion() {
  std::string text = Field_Text(mDeviceProperties.hardwareVersion);
  return text.empty() ? "Unknown" : text;
}

std::string CorlindDeviceController::ESN() { return fnd::uppercased(Field_Text(mDeviceProperties.ESN)); }

// Taken from the MIN field. An empty field returns early, so formatPhoneNumber is not asked to
// format an empty text.
std::string CorlindDeviceController::MSID() {
  std::string text = Field_Text(mDeviceProperties.MIN);
  return text.empty() ? std::string() : formatPhoneNumber(text.c_str());
}

std::string CorlindDeviceController::MDNwithDashes(bool withDashes) {
  std::string text = Field_Text(mDeviceProperties.MDN);
  if (text.empty()) return {};
  return withDashes ? formatPhoneNumber(text.c_str()) : text;
}

std::string CorlindDeviceController::IMSI() {
  // The parts are joined by dots in the order S0, S1, S2, so the result is not a plain string of
  // digits.
  return fmt::format("{}.{}.{}", mDeviceProperties.IMSI_S0, mDeviceProperties.IMSI_S1, mDeviceProperties.IMSI_S2);
}

std::optional<std::string> CorlindDeviceController::PRLVersion() {
  // Gives "0", not nullopt, while the properties are unread.
  return fmt::format("{}", static_cast<long>(mDeviceProperties.PRLVersion));
}

int CorlindDeviceController::homeSystemID() { return static_cast<int>(mDeviceProperties.SID); }
// Comes from the network record, while homeSystemID comes from the device properties. The two are
// refreshed by different calls and can differ in age.
int CorlindDeviceController::systemID() { return mNetProperties.sid; }
int CorlindDeviceController::getNID() { return mNetProperties.nid; }
std::optional<std::string> CorlindDeviceController::homeCarrier() { return Field_Text(mNetProperties.carrierName); }

std::string CorlindDeviceController::PRIVersion() {
  unsigned char version = 0;
  return GetPRIVersion(&version) == 0 ? fmt::format("{}", static_cast<int>(version)) : std::string();
}

std::string CorlindDeviceController::PRIChecksum() {
  unsigned short checksum = 0;
  // Uppercase hex without leading zeros: a checksum of 0x00AB prints as "0xAB".
  return GetPRIChecksum(&checksum) == 0 ? fmt::format("0x{:X}", checksum) : std::string();
}

std::string CorlindDeviceController::getActivationDate() {
  int date = 0;
  // The number is printed as modemkit returns it, with no date formatting.
  return GetActivationDate(&date) == 0 ? fmt::format("{}", date) : "N/A";
}

std::string CorlindDeviceController::getRefurbishDate() {
  int date = 0;
  return GetRefurbishDate(&date) == 0 ? fmt::format("{}", date) : "N/A";
}

std::string CorlindDeviceController::getRefurbishStatus() {
  char status = 0;
  // A status that cannot be read gives "No", the same as a modem that was not refurbished.
  return GetRefurbishStatus(&status) == 0 && status == 1 ? "Yes" : "No";
}

std::uint64_t CorlindDeviceController::getLifetimeBytes() {
  int sent = 0, received = 0;
  if (GetDataSentCount(&sent) != 0) sent = 0;
  if (GetDataReceiveCount(&received) != 0) received = 0;
  // Both counters are taken as unsigned and the sum stays within 32 bits, so it wraps: 0xFFFFFFFF
  // sent and 2 received give 1. A counter that fails to read adds 0.
  return static_cast<std::uint32_t>(static_cast<std::uint32_t>(sent) + static_cast<std::uint32_t>(received));
}

// --- status

bool CorlindDeviceController::isRoaming() { return mNetProperties.bRoaming != 0; }

// The answer 1 stands for not roaming. A roaming modem whose indicator is 1 therefore gives 0,
// which keeps the two apart; other indicators pass through, so 2 stays 2.
int CorlindDeviceController::getERI() {
  if (!isRoaming()) return 1;
  if (mNetProperties.nRoamingIndicator == 1) return 0;
  return mNetProperties.nRoamingIndicator;
}

// Joins a network name from eServiceType to a revision from eDORev, which alone picks the icon.
// Type 4096 with revision 2 gives "EVDO Rev A" and icon 3; type 2 with revision 0 gives "GSM
// 1xRTT" and icon 1.
std::string CorlindDeviceController::serviceType(int& iconType) {
  std::string text;
  switch (mNetProperties.eServiceType) {
    case 0:
    case 1024:
    case 4096: break;
    case 1: text = "Analog"; break;
    case 2: text = "GSM"; break;
    case 4: text = "GPRS"; break;
    case 8: text = "EDGE"; break;
    case 16: text = "UMTS"; break;
    case 256: text = "HSDPA"; break;
    default: text = "Unknown"; break;
  }
  // Avoids a leading blank for the service types that have no name of their own.
  const std::string gap = text.empty() ? "" : " ";
  switch (mNetProperties.eDORev) {
    case 1:
      iconType = 2;
      return text + gap + "EVDO Rev 0";
    case 2:
      iconType = 3;
      return text + gap + "EVDO Rev A";
    default:
      iconType = 1;
      return text + gap + "1xRTT";
  }
}

int CorlindDeviceController::getFrameErrorRate() {
  Modemkit_Connection_Info info{};
  info.version = 2;
  if (GetConnectionInfo(&info) != 0) return 0;
  // The rate is a fraction: 0.025 becomes 2.5 and is returned as 2.
  const double rate = static_cast<double>(info.frameErrorRate) * 100.0;
  // Written as a negated test so that a NaN also ends here; converting a NaN to int is undefined.
  if (!(rate > 0)) return 0;
  return static_cast<int>(std::min(rate, 100.0));
}

int CorlindDeviceController::privateSessionState() {
  int state = 0;
  // A failed query gives 0, which callers cannot tell from a real state 0.
  return GetHDRSessionState(&state) == 0 ? state : 0;
}

int CorlindDeviceController::getDominantPN() {
  std::int16_t pn = 0;
  return GetDominantPN(&pn) == 0 ? pn : 0;
}

// Takes the first entry of the neighbor PN list kept from field testing, unlike getDominantPN,
// which asks the modem. Without a list the starting 0 is returned.
int CorlindDeviceController::getPN() {
  int channel = 0, pn = 0, signal = 0;
  getServicePilotChannel(channel, pn, signal, 0);
  return pn;
}

int CorlindDeviceController::MIPPrefMode() {
  int mode = 0;
  // Failure is -1 here, so it stays distinct from mode 0.
  return GetMIPPrefMode(&mode) == 0 ? mode : -1;
}

int CorlindDeviceController::lastMIPError() {
  char error = 0;
  GetLastMIPError(&error);
  // Goes through unsigned char so that codes above 127 stay positive: 200 would read as -56 where
  // char is signed.
  const int value = static_cast<unsigned char>(error);
  // 0 and 255 are returned like other codes but not logged.
  if (value >= 1 && value <= 254) Log(fmt::format("GetLastMIPError Error: {}", value));
  return value;
}

namespace {
// Shared by the Mobile IP getters below, which all fill one char. Values come back as 0 to 255,
// and a failed read gives 0, the same as a stored 0.
int Mip_Byte(int (*getter)(char*)) {
  char value = 0;
  return getter(&value) == 0 ? static_cast<unsigned char>(value) : 0;
}
}  // namespace

int CorlindDeviceController::getMIPRetryInterval() { return Mip_Byte(GetMIPRetryInterval); }
int CorlindDeviceController::qcOptimized() { return Mip_Byte(GetMIPQCOptimizedDormantHandoff); }
int CorlindDeviceController::has2002bis() { return Mip_Byte(GetMIPBisMNHAAuthenticatorCalculation); }
int CorlindDeviceController::reRegistrationExpiry() { return Mip_Byte(GetMIPPreLifetimeExpiryReRegistration); }
int CorlindDeviceController::reRegisterSinceLastPRQ() { return Mip_Byte(GetMIPReRegistrationRecentTrafficPolicy); }
int CorlindDeviceController::registrationRetries() { return Mip_Byte(GetMIPRegistrationRetries); }

// Asks the modem, whereas isModemLocked answers from mModemLocked, which lockModem and unlockModem
// maintain. If the call writes nothing, the zeroed status reads as unlocked.
bool CorlindDeviceController::isModemLocked_DeviceStatus() {
  Modemkit_Device_Status status{};
  status.version = 1;
  GetDeviceStatus(&status);
  return status.locked != 0;
}

bool CorlindDeviceController::isActivated() {
  // While a reset is due or an activation is running, the answer is false without asking the
  // modem.
  if (mNeedsReset || mPerformingActivation) return false;
  char activated = 0;
  if (IsModemActivated(&activated) != 0 || activated != 1) return false;
  // Even a modem that reports itself activated counts as not activated while it can still be
  // activated via DSA.
  return !isActivatableViaDSA();
}

bool CorlindDeviceController::hasLED() {
  char on = 0;
  // The presence of an LED is inferred from whether its status can be read; whether it is lit does
  // not matter.
  return GetLEDStatus(&on) == 0;
}

bool CorlindDeviceController::isLED_Enabled() {
  char on = 0;
  return GetLEDStatus(&on) == 0 && on != 0;
}

void CorlindDeviceController::setLED_Enabled(bool enabled) { SetLEDStatus(enabled ? 1 : 0); }

// --- field-test values

std::optional<std::vector<std::string>> CorlindDeviceController::fieldTestParts(const char* entry) const {
  const fnd::Value* value = mFieldTestDict.find(entry);
  if (!value || !value->isString()) return std::nullopt;
  return Split_Blanks(*value->string());
}

int CorlindDeviceController::fieldTestInteger(const char* entry) const {
  const fnd::Value* value = mFieldTestDict.find(entry);
  // Entries must be text: a value stored as a number reads as 0, like a missing one.
  if (!value || !value->isString()) return 0;
  return fnd::intValue(*value->string());
}

// This and the readers after it depend on the exact entry names of the field-test table. A renamed
// entry gives 0 and no error.
int CorlindDeviceController::getChannel() { return fieldTestInteger("Channel"); }
int CorlindDeviceController::getPacketZoneID() { return fieldTestInteger("Packet Zone ID"); }
int CorlindDeviceController::getAA_ANA() { return fieldTestInteger("EVDO AN AAA Status"); }
int CorlindDeviceController::getSubnetID() { return fieldTestInteger("Subnet Mask"); }
int CorlindDeviceController::getPRev() { return fieldTestInteger("P Rev"); }
int CorlindDeviceController::getSubnetColorCode() { return fieldTestInteger("Color Code"); }
int CorlindDeviceController::getAccessOverloadClass() { return fieldTestInteger("Access Overload Class"); }
int CorlindDeviceController::getSlotCycleIndex() { return fieldTestInteger("Slot Cycle Index"); }

int CorlindDeviceController::getMACIndex() {
  auto parts = fieldTestParts("MAC Index");
  if (!parts || parts->empty()) return 0;
  // The index is the last part of the entry, while getDRCRequest takes the fourth part of the same
  // text: "1 2 3 4 5" gives 5 here and 4 there.
  return fnd::intValue(parts->back());
}

int CorlindDeviceController::getDRCRequest() {
  auto parts = fieldTestParts("MAC Index");
  // Fewer than four parts means there is no fourth value to read.
  if (!parts || parts->size() < 4) return 0;
  return fnd::intValue((*parts)[3]);
}

std::string CorlindDeviceController::getUAT1024() {
  // The key is spelled with a letter I, unlike the method's name, and must match the table's entry
  // exactly.
  const fnd::Value* value = mFieldTestDict.find("UATI024");
  if (!value || !value->isString()) return "0x00";
  fnd::Value::Array parts;
  size_t at = 0;
  const std::string& text = *value->string();
  while (true) {
    size_t dash = text.find('-', at);
    // Cuts the text at its dashes: "0A-1B" gives two parts, and a text without a dash gives one.
    // getUAT1024FromArray builds the result from them.
    parts.emplace_back(text.substr(at, dash == std::string::npos ? std::string::npos : dash - at));
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  return getUAT1024FromArray(fnd::Value(std::move(parts)));
}

std::optional<std::string> CorlindDeviceController::NamName() {
  const fnd::Value* value = mFieldTestDict.find("NAM Name");
  // nullopt means there is no such text entry; an entry with an empty text is returned as an empty
  // string.
  if (!value || !value->isString()) return std::nullopt;
  return *value->string();
}

// --- Mobile IP

int CorlindDeviceController::getActiveProfile() {
  // If the call leaves the index unwritten, profile 1 is the answer, the same profile that getNai
  // and setNai use.
  char index = 1;
  GetActiveMIPProfile(&index);
  return static_cast<unsigned char>(index);
}

void CorlindDeviceController::setActiveProfile(int index) { SelectActiveMIPProfile(index); }

std::string CorlindDeviceController::getNaiFromProfile(int index) {
  Modemkit_MIP_Profile_Record record = Profile_Record(index);
  // "Unknown" marks a failed read, while a profile without an NAI gives an empty text.
  if (GetProfile(&record) != 0) return "Unknown";
  return Field_Text(record.NAI);
}

// Builds the dictionary that setProfile can take back. If the profile cannot be read, it holds
// just the number and the "Editable Secrets" entry, so callers must not count on the other keys.
fnd::Value CorlindDeviceController::createProfileForIndex(int index) {
  fnd::Value profile = fnd::Value::dictionaryOf({{"Profile Number", fnd::Value(index)}, {"Editable Secrets", "No"}});
  Modemkit_MIP_Profile_Record record = Profile_Record(index);
  // Writes into the shared mNetProperties, so systemID, isRoaming, serviceType and the other
  // network readers answer from this call's data afterwards. The EV-DO Rev A entry below uses it
  // too.
  GetNetworkServiceInfo(&mNetProperties);
  if (GetProfile(&record) != 0) return profile;

  char enabled = 0;
  IsMIPProfileEnabled(index, &enabled);
  profile.set("Enabled", fnd::Value(static_cast<int>(static_cast<unsigned char>(enabled))));
  profile.set("System ID", fnd::Value(record.homeSID));
  profile.set("HA Security Parameter Index", fnd::Value(record.mnHaSPI));
  profile.set("AAA Security Parameter Index", fnd::Value(record.mnAaaSPI));
  profile.set("HA Shared Secret Enabled", fnd::Value(static_cast<int>(record.mnHaSPISet)));
  profile.set("AAA Shared Secret Enabled", fnd::Value(static_cast<int>(record.mnAaaSPISet)));
  profile.set("Reverse Tunneling", fnd::Value(static_cast<int>(record.reverseTunneling)));
  profile.set("Phone Number", fnd::Value(Field_Text(record.MDN)));
  profile.set("min", fnd::Value(Field_Text(record.MIN)));
  profile.set("User NAI", fnd::Value(Field_Text(record.NAI)));
  profile.set("HA Shared Secret", fnd::Value(Field_Text(record.mnHaSharedSecret)));
  profile.set("AAA Shared Secret", fnd::Value(Field_Text(record.mnAaaSharedSecret)));
  // Addresses are stored as 32-bit numbers, not dotted text, and setProfile reads them back as
  // numbers.
  profile.set("Home IP Address", fnd::Value(record.homeAddress));
  profile.set("Primary IP Address", fnd::Value(record.primaryHAAddress));
  profile.set("Secondary IP Address", fnd::Value(record.secondaryHAAddress));

  // The entries from here on describe the modem as a whole, so they do not depend on the index.
  profile.set("Access Overload Class", fnd::Value(getAccessOverloadClass()));
  profile.set("Slot Cycle Index", fnd::Value(getSlotCycleIndex()));
  profile.set("Hardware Version", fnd::Value(hardwareVersion()));
  profile.set("Firmware Version", fnd::Value(firmwareVersion()));
  profile.set("ESN", fnd::Value(ESN()));
  profile.set("PRL Version", fnd::Value(PRLVersion().value_or("")));
  profile.set("IMSI", fnd::Value(IMSI()));
  profile.set("MSID", fnd::Value(MSID()));
  profile.set("MDN", fnd::Value(MDNwithDashes(false)));
  profile.set("Service Connection Type", fnd::Value(serviceConnectMode()));
  profile.set("Mobile IP Behavior", fnd::Value(mobileIPBehavior()));
  // True just for service type 4096 together with revision 2; type 4096 with revision 1 gives
  // false.
  profile.set("EVDO Rev A Enabled",
              fnd::Value(mNetProperties.eServiceType == 4096 && mNetProperties.eDORev == 2));
  profile.set("Initial Registration Retry Interval", fnd::Value(getMIPRetryInterval()));
  profile.set("RFC2002bis", fnd::Value(has2002bis()));
  profile.set("QC Optimized", fnd::Value(qcOptimized()));
  profile.set("ReRegister Since Last PRQ", fnd::Value(reRegisterSinceLastPRQ()));
  profile.set("Registration Retries", fnd::Value(registrationRetries()));
  profile.set("Pre Lifetime Expiry ReRegistration", fnd::Value(reRegistrationExpiry()));
  return profile;
}

void CorlindDeviceController::setProfile(int index, const fnd::Value& dictionary) {
  EnableMIPProfile(index, static_cast<int>(dictionary["Enabled"].toInteger()));
  // The presence of this key is what counts, not its value: the profile is switched on or off and
  // nothing else is written.
  if (dictionary.contains("Only Update Enable")) return;

  // Starts from an empty record rather than from the modem's profile. A text missing from the
  // dictionary is sent as empty, so callers should pass a complete dictionary such as
  // createProfileForIndex returns.
  Modemkit_MIP_Profile_Record record = Profile_Record(index);
  if (const std::string* t = dictionary["Phone Number"].string()) Copy_Field(record.MDN, *t);
  if (const std::string* t = dictionary["min"].string()) Copy_Field(record.MIN, *t);
  if (const std::string* t = dictionary["User NAI"].string()) Copy_Field(record.NAI, *t);
  if (const std::string* t = dictionary["HA Shared Secret"].string()) Copy_Field(record.mnHaSharedSecret, *t);
  if (const std::string* t = dictionary["AAA Shared Secret"].string()) Copy_Field(record.mnAaaSharedSecret, *t);
  auto u32 = [&](const char* key) { return static_cast<std::uint32_t>(dictionary[key].toInteger()); };
  // Keeps the low byte: 1 stays 1, but 256 would become 0.
  auto u8 = [&](const char* key) { return static_cast<std::uint8_t>(dictionary[key].toInteger()); };
  record.homeSID = u32("System ID");
  record.mnHaSPI = u32("HA Security Parameter Index");
  record.mnHaSPISet = u8("HA Shared Secret Enabled");
  record.mnAaaSPI = u32("AAA Security Parameter Index");
  record.mnAaaSPISet = u8("AAA Shared Secret Enabled");
  record.homeAddress = u32("Home IP Address");
  record.primaryHAAddress = u32("Primary IP Address");
  record.secondaryHAAddress = u32("Secondary IP Address");
  record.reverseTunneling = u8("Reverse Tunneling");

  const std::string msl = savedMSL();
  UpdateProfile(msl.c_str(), &record);
  // The record held the shared secrets: leave nothing of them behind.
  std::memset(&record, 0, sizeof record);
  // Set whatever UpdateProfile answered; from here isActivated returns false for as long as the
  // flag stands.
  mNeedsReset = true;
}

void CorlindDeviceController::setNai(const std::string& nai, const std::string& andPassword) {
  Modemkit_MIP_Profile_Record record = Profile_Record(1);
  // The profile is read first so that its other fields are written back unchanged, unlike in
  // setProfile. If the read fails nothing is written, but the device is still reset.
  if (GetProfile(&record) == 0) {
    Copy_Field(record.NAI, nai);
    Copy_Field(record.mnAaaSharedSecret, andPassword);
    const std::string msl = savedMSL();
    UpdateProfile(msl.c_str(), &record);
    std::memset(&record, 0, sizeof record);
  }
  resetDevice();
}

// --- lock, MSL, A-key, PRL, ERI

int CorlindDeviceController::lockModem(const std::string& code) {
  const int result = LockDevice(code.c_str(), 1);
  // Result 402 is accepted like 0 and reported to the caller as 0. Other codes are passed on and
  // leave mModemLocked as it was.
  if (result != 0 && result != 402) return result;
  mModemLocked = true;
  return 0;
}

int CorlindDeviceController::unlockModem(const std::string& text) {
  const size_t at = text.find("UNLOCK");
  // Takes what follows the first "UNLOCK", six letters long: "UNLOCK1234" gives "1234". A text
  // without the word is used whole, and the search is case-sensitive.
  const std::string code = at == std::string::npos ? text : text.substr(at + 6);
  const int result = LockDevice(code.c_str(), 0);
  // The counterpart of lockModem's 402: unlocking accepts 403 as success.
  if (result != 0 && result != 403) return result;
  mModemLocked = false;
  return 0;
}

int CorlindDeviceController::changeMSLLock(const std::string& msl, bool) {
  Modemkit_MIP_Profile_Record record = Profile_Record(3);
  // Profile 3 is read so that the update below writes its own values back. The write serves to try
  // the given MSL.
  GetProfile(&record);
  const int result = UpdateProfile(msl.c_str(), &record);
  if (result != 0 && result != 104) return result;
  // Stored after the modem accepted the code with 0 or 104, so a refused MSL does not replace the
  // saved one.
  saveMSL(msl);
  return 0;
}

void CorlindDeviceController::setAKey(const std::string& akey) {
  // Without a key or a saved MSL nothing is sent, and the caller gets no sign of it.
  if (akey.empty() || !mSavedMSL) return;
  Log("Setting the A-key");
  WriteAKey(akey.c_str(), mSavedMSL->c_str());
}

void CorlindDeviceController::writePRL(const std::uint8_t* bytes, std::size_t withLength) {
  // The delegate gets 0 before the write, then 2 for success or 3 for failure. The device is reset
  // in both cases.
  if (mDelegate) mDelegate->Inform_GUI_Update_PRL_Result(0);
  // A length too large for int is passed as -1 instead of being cut: 4294967297 would otherwise
  // turn into 1.
  const int length = withLength > static_cast<std::size_t>(INT32_MAX) ? -1 : static_cast<int>(withLength);
  const int result = WritePRLDataEx(bytes, length);
  if (result != 0) Log(fmt::format("Error in writePRL : error code : {}", result));
  if (mDelegate) mDelegate->Inform_GUI_Update_PRL_Result(result != 0 ? 3 : 2);
  resetDevice();
}

void CorlindDeviceController::writeERI(const std::uint8_t* bytes, std::size_t withLength) {
  // Without a saved MSL there is neither a write nor a reset.
  if (!mSavedMSL) return;
  const int length = withLength > static_cast<std::size_t>(INT32_MAX) ? -1 : static_cast<int>(withLength);
  WriteERIData(mSavedMSL->c_str(), bytes, length);
  resetDevice();
}

void CorlindDeviceController::resetToFactorySettings() {
  // The delegate is told before the command is sent, so it already expects the device to go away.
  if (mDelegate) mDelegate->setDeviceResetting(true);
  const std::string msl = savedMSL();
  ResetDeviceToFactoryDefaults(msl.c_str());
}

int CorlindDeviceController::privateResetDevice() {
  // The radio is switched off before the reset. A failure here is just logged, and the caller sees
  // the result of ResetDevice alone.
  Log(SetDeviceRadioOffline() == 0 ? "OMA : Radio set off" : "OMA : Radio FAILED to set to off!");
  return ResetDevice();
}

// --- modes and roaming

int CorlindDeviceController::getConnectionMode() {
  // Stays 0 if the call writes nothing, which serviceConnectMode shows as "Automatic".
  int mode = 0;
  GetPrefMode(&mode);
  return mode;
}

std::string CorlindDeviceController::serviceConnectMode() {
  switch (getConnectionMode()) {
    case 1: return "1xRTT";
    case 2: return "EVDO";
    default: return "Automatic";
  }
}

void CorlindDeviceController::privateSetConnectionMode(int mode) {
  if (mode == getConnectionMode()) return;
  // Result 104 marks a reset as needed; other results leave mNeedsReset unchanged.
  if (SetPrefModeEx(static_cast<std::uint32_t>(mode)) == 104) mNeedsReset = true;
}

int CorlindDeviceController::getRoamPref() {
  int pref = 0;
  if (GetRoamPref(&pref) != 0) return 0;
  // The controller's values swap 0 and 1 against modemkit's and keep 2. setRoamPref applies the
  // reverse mapping, so the two must change together.
  switch (pref) {
    case 1: return 0;
    case 0: return 1;
    case 2: return 2;
    default: return 0;
  }
}

void CorlindDeviceController::setRoamPref(int value) {
  // 1 becomes 0, 2 stays 2 and everything else becomes 1: a value of 5 is written as 1 and later
  // reads back as 0.
  const int wanted = value == 1 ? 0 : value == 2 ? 2 : 1;
  // Equals no wanted value.
  int current = -1;
  if (GetRoamPref(&current) == 0 && current == wanted) return;
  if (SetRoamPrefEx(static_cast<std::uint32_t>(wanted)) == 104) mNeedsReset = true;
}

void CorlindDeviceController::setPDE_IP(const std::string& address, int andPort) {
  if (address.empty() || andPort == 0) return;
  SetGpsServerPortNumber(static_cast<std::uint32_t>(andPort));
  std::vector<std::string> parts;
  size_t at = 0;
  while (true) {
    size_t dot = address.find('.', at);
    parts.push_back(address.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  // An address that does not have four parts, such as a host name, is not sent; the port has been
  // set by then.
  if (parts.size() != 4) return;
  auto octet = [&](int i) { return static_cast<std::uint32_t>(fnd::intValue(parts[i])); };
  SetGpsServerIPAddress(octet(0) << 24 | octet(1) << 16 | octet(2) << 8 | octet(3));
}

}  // namespace devices
