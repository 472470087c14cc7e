// The simulated 3G card: its state, failures, recorded calls, notification thread, NMEA stream and
// scenario.

#include "sim/swimac/SimulatedSierraCard.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "sim/swimac/SwiCardImpl.h"

namespace sim::swimac {

namespace {

// Raw coordinate units in one degree; defaults() multiplies by it and nmeaCoordinate() divides.
// 40.7484 degrees becomes 7596052 after the cast drops the fraction.
constexpr double kRawPerDegree = 186413.5111;
// Subtracted from Unix time in writeFixLocked(), so the fix's time stamp counts seconds from 6
// January 1980 UTC.
constexpr std::uint32_t kCdmaEpochOffset = 315964800;
constexpr size_t kMaxSentencesKept = 1000;

// The checksum is the XOR of the body's bytes alone; the leading "$" and the "*" stay outside it.
// Body "AB" gives 0x41 ^ 0x42 = 0x03, so the sentence is "$AB*03" followed by CR and LF.
std::string nmeaChecksummed(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

// "ddmm.mmmm,H" of a raw coordinate.
std::string nmeaCoordinate(std::int32_t raw, bool latitude) {
  // The sign is dropped here and comes back only as the hemisphere letter. Converting to double
  // before taking the absolute value keeps even the most negative 32-bit raw value in range.
  const double degrees = std::fabs(static_cast<double>(raw)) / kRawPerDegree;
  const int whole = static_cast<int>(degrees);
  const double minutes = (degrees - whole) * 60.0;
  char text[32];
  // Minutes are zero-padded to seven characters so that the degree digits can be told apart from
  // them. Raw latitude 7596052 is 40 degrees and 44.9039 minutes, giving "4044.9039,N"; a
  // longitude takes three degree digits.
  std::snprintf(text, sizeof text, latitude ? "%02d%07.4f,%c" : "%03d%07.4f,%c", whole, minutes,
                latitude ? (raw < 0 ? 'S' : 'N') : (raw < 0 ? 'W' : 'E'));
  return text;
}

}  // namespace

// --- the implementation record

bool Card_Impl::isEnabledLocked(std::uint32_t eNotify) const {
  // A notification passes if it was enabled by its own number; otherwise the switch of its group
  // decides. Numbers outside the groups below need their own entry in `enabled`.
  if (enabled.count(eNotify)) return true;
  auto group = [&](std::uint32_t sw) { return enabled.count(sw) != 0; };
  switch (eNotify) {
    case 10: case 11: case 12: case 15: case 16: case 34:
      return group(SWI_NOTIFY_CallNotificationStatus);
    case 38:
      return group(SWI_NOTIFY_IOTA_Status);
    case 19: case 61: case 62: case 63: case 64: case 65: case 66: case 67: case 68: case 69: case 70:
    case 120: case 121: case 122: case 123: case 124:
      return group(SWI_NOTIFY_TechHdrNotificationStatus);
    // The position group depends on the card state rather than on an entry in `enabled`, so a
    // script() change to locNotifyStatus switches it too.
    case 95: case 96: case 97: case 98: case 99:
      return st.locNotifyStatus == 1;
    default:
      return false;
  }
}

// The caller holds `mu`. The filter runs when the record is queued, not when it is delivered: a
// record refused here is lost, and one already queued is still delivered if its notification is
// disabled afterwards.
void Card_Impl::queueLocked(std::uint32_t eNotify, const std::vector<std::uint8_t>& data) {
  if (!open || !present || !isEnabledLocked(eNotify)) return;
  SWI_STRUCT_Notify record{};
  record.eNotify = eNotify;
  // Data longer than the record's field is cut off, and shorter data leaves the rest zero from the
  // initialization above.
  if (!data.empty()) std::memcpy(record.data, data.data(), std::min(data.size(), sizeof record.data));
  queue.push_back(record);
  // The delivery thread and waitUntilDelivered() sleep on the same condition variable, so waking
  // just one waiter could wake the wrong one.
  cv.notify_all();
}

void Card_Impl::queueU32Locked(std::uint32_t eNotify, std::uint32_t value) {
  // `data` starts at offset 4 of the notification, so index 4 here puts the value at offset 8; the
  // four bytes before it stay zero.
  std::vector<std::uint8_t> data(8, 0);
  std::memcpy(&data[4], &value, 4);
  queueLocked(eNotify, data);
}

// The state is stored in st.session even when queueLocked() drops the notification, so the card's
// state changes whether or not the program listens.
void Card_Impl::queueSessionLocked(std::int32_t state, std::int32_t type, std::int32_t result, std::int32_t committed) {
  SWI_STRUCT_OMADM_SESSION_STATE s{};
  s.sizeStruct = sizeof s;
  s.nState = state;
  s.nSessionType = type;
  s.nSessionResult = result;
  s.nCommitted = committed;
  st.session = s;
  std::vector<std::uint8_t> data(sizeof s);
  std::memcpy(data.data(), &s, sizeof s);
  queueLocked(SWI_NOTIFY_OMADM_State, data);
}

// The whole session is queued under one hold of `mu`, so the callback sees none of it until the
// caller releases the lock. The order is 1 (network-started sessions only), 3, the download
// progress for types 3, 5 and 6, then 0 with the scripted result.
void Card_Impl::playSessionLocked(std::int32_t type, bool networkStarted) {
  const Oma_Outcome outcome = st.omaOutcome;
  if (networkStarted) queueSessionLocked(1, type, 0, 0);
  queueSessionLocked(3, type, 0, 0);
  const bool fumo = type == 3 || type == 5 || type == 6;
  if (fumo)
    for (std::uint32_t percent : {25u, 50u, 100u}) queueU32Locked(SWI_NOTIFY_DM_DL_Progress, percent);
  queueSessionLocked(0, type, outcome.result, outcome.committed);
  // The card's own session record is cleared at once, while the queued notifications carry their
  // own copies. A callback that reads the state during playback therefore may not find the step it
  // is being told about.
  st.session = SWI_STRUCT_OMADM_SESSION_STATE{};
  st.session.sizeStruct = sizeof st.session;
  // Both conditions are needed: a session that succeeds with committed 0 changes nothing. On a
  // commit, type 2 moves the default PRL version from 51021 to 51022, and a download type queues
  // its alert after the end state.
  if (outcome.result == 0 && outcome.committed == 1) {
    if (type == 2) ++st.prlVersion;
    if (fumo) queueLocked(SWI_NOTIFY_DM_DL_Alert, {});
  }
}

// Stamps the current fix and announces it; the caller has already set the position. A single fix
// stops after the notification, and the NMEA pair is produced only while tracking.
void Card_Impl::writeFixLocked() {
  st.fix.sizeStruct = sizeof st.fix;
  st.fix.iTimeStamp = static_cast<std::uint32_t>(std::time(nullptr)) - kCdmaEpochOffset;
  queueLocked(SWI_NOTIFY_PositionDataReady, {});
  if (!st.tracking) return;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char hms[32], date[32];
  std::snprintf(hms, sizeof hms, "%02d%02d%02d.00", utc.tm_hour, utc.tm_min, utc.tm_sec);
  // The date is day, month, two-digit year, and tm_mon counts from 0: 17 December 2026 becomes
  // "171226".
  std::snprintf(date, sizeof date, "%02d%02d%02d", utc.tm_mday, utc.tm_mon + 1, utc.tm_year % 100);
  const std::string lat = nmeaCoordinate(st.fix.iLatitude, true);
  const std::string lon = nmeaCoordinate(st.fix.iLongitude, false);
  char gga[160];
  // iAltitude is stored with 500 added, so the default 512 is printed as 12.0.
  std::snprintf(gga, sizeof gga, "GPGGA,%s,%s,%s,1,%02u,1.0,%d.0,M,,M,,", hms, lat.c_str(), lon.c_str(),
                static_cast<unsigned>(st.fix.iSatelliteNum), static_cast<int>(st.fix.iAltitude) - 500);
  char rmc[160];
  // Speed is stored in quarter metres per second and printed in knots: 8 is 2 m/s, or 3.9. Heading
  // units are 0.3515625 degrees, so 256 prints as 90.0.
  std::snprintf(rmc, sizeof rmc, "GPRMC,%s,A,%s,%s,%.1f,%.1f,%s,,", hms, lat.c_str(), lon.c_str(),
                st.fix.iVelHoriz * 0.25 * 1.943844, st.fix.iHeading * 0.3515625, date);
  for (const std::string& sentence : {nmeaChecksummed(gga), nmeaChecksummed(rmc)}) {
    // The oldest sentence goes once 1000 are kept, which bounds memory in a long tracking run.
    // nmeaSentences() therefore returns the latest ones, not necessarily the full history.
    if (nmeaSentences.size() >= kMaxSentencesKept) nmeaSentences.erase(nmeaSentences.begin());
    nmeaSentences.push_back(sentence);
    if (nmeaMaster >= 0) {
      // The master is non-blocking, so with no reader and a full buffer the write fails or falls
      // short instead of stalling under `mu`. The sentence is still kept in nmeaSentences.
      ssize_t ignored = ::write(nmeaMaster, sentence.data(), sentence.size());
      (void)ignored;
    }
  }
}

// The caller holds `mu`, so the new thread waits at its first lock until the pseudo-terminal is
// set up too. `stopping` has to be cleared before the thread starts, or its loop would end at
// once.
void Card_Impl::startLocked() {
  stopping = false;
  thread = std::thread([this] { deliverLoop(); });
  nmeaMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (nmeaMaster >= 0 && (::grantpt(nmeaMaster) != 0 || ::unlockpt(nmeaMaster) != 0)) {
    ::close(nmeaMaster);
    // Without a pseudo-terminal the card still runs: -1 makes writeFixLocked() skip the write, and
    // the path stays empty.
    nmeaMaster = -1;
  }
  nmeaPath.clear();
  if (nmeaMaster >= 0) {
    char name[128];
    if (::ptsname_r(nmeaMaster, name, sizeof name) == 0) nmeaPath = name;
    // Bytes pass verbatim, as on the card's serial port.
    termios raw{};
    if (::tcgetattr(nmeaMaster, &raw) == 0) {
      ::cfmakeraw(&raw);
      ::tcsetattr(nmeaMaster, TCSANOW, &raw);
    }
  }
}

// Expects `lock` to be held and returns with it held, but may release it while joining, so callers
// must not rely on state they read before the call.
void Card_Impl::stopLocked(std::unique_lock<std::mutex>& lock) {
  stopping = true;
  cv.notify_all();
  if (thread.joinable()) {
    // A thread cannot join itself, so a stop made from inside the notification callback detaches
    // the thread instead.
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();
    } else {
      // deliverLoop() needs `mu` to see `stopping` and return, so joining with the lock held would
      // deadlock. The join also waits for a callback that is still running.
      lock.unlock();
      thread.join();
      lock.lock();
    }
  }
  // Records not yet delivered are discarded and do not count as delivered.
  queue.clear();
  if (nmeaMaster >= 0) ::close(nmeaMaster);
  nmeaMaster = -1;
  nmeaPath.clear();
}

// Takes one record at a time in queue order, holding `mu` except while the callback runs.
void Card_Impl::deliverLoop() {
  std::unique_lock lock(mu);
  for (;;) {
    cv.wait(lock, [this] { return stopping || !queue.empty(); });
    // Tested before the queue is touched, so a stop wins over records still waiting.
    if (stopping) break;
    // Copied out of the queue because the callback gets a pointer to it while the lock is free and
    // the queue may change.
    SWI_STRUCT_Notify record = queue.front();
    queue.pop_front();
    SWI_CALLBACK target = callback;
    // With no callback or no card the record is dropped without being counted. Waiters are still
    // woken, because the queue may just have become empty.
    if (!target || !present) {
      cv.notify_all();
      continue;
    }
    // The record has already left the queue, so this flag is what keeps waitUntilDelivered() from
    // reporting completion while the callback is still running.
    delivering = true;
    // The callback runs without the lock so that it can call back into the card, whose methods
    // take the same mutex.
    lock.unlock();
    target(&record);
    lock.lock();
    delivering = false;
    ++delivered;
    cv.notify_all();
  }
  delivering = false;
  cv.notify_all();
}

// Records the call, then picks its result in a fixed order: absent card, scripted failure, SDK not
// open, success. Calls that fail are recorded as well.
SWI_RCODE Card_Impl::enter(const char* name, std::string arguments, bool needsOpen) {
  calls.push_back(std::string(name) + "(" + arguments + ")");
  const std::string fn(name);
  // The two exempt functions go on to the checks below, so a scripted failure can still reach
  // them. For the others an absent card answers first and uses up no failure count.
  if (!present && fn != "SwiApiClose" && fn != "SwiUnregisterCallback") return absentResult;
  auto f = failures.find(fn);
  if (f != failures.end() && f->second.second != 0) {
    const SWI_RCODE code = f->second.first;
    // Only positive counts run down: with a count of 2, two calls fail and the third goes on. A
    // negative count is left alone and fails every call, while 0 stays in the map without effect.
    if (f->second.second > 0) --f->second.second;
    return code;
  }
  if (needsOpen && !open) return SWI_RCODE_API_NOT_OPEN;
  return SWI_RCODE_OK;
}

// Replaces the whole Card_State, including scripted outcomes, but leaves callback, queue, failures
// and recorded calls to reset().
void Card_Impl::defaults() {
  st = Card_State();
  st.profiles[0].nai = "sim-user0@sim.example.net";
  st.profiles[1].nai = "sim-user@sim.example.net";
  st.profiles[1].haSecret = "ha-secret";
  st.profiles[1].aaaSecret = "aaa-secret";
  st.session.sizeStruct = sizeof st.session;
  st.fix.sizeStruct = sizeof st.fix;
  st.fix.iLatitude = static_cast<std::int32_t>(40.7484 * kRawPerDegree);
  st.fix.iLongitude = static_cast<std::int32_t>(-73.9857 * kRawPerDegree);
  st.fix.iHeightIncl = 1;
  // Twelve metres plus the 500 offset that writeFixLocked() takes off again.
  st.fix.iAltitude = 500 + 12;
  st.fix.iVelocityIncl = 1;
  st.fix.iHeading = 256;
  st.fix.iVelHoriz = 8;
  st.fix.iHEPE = 25;
  st.fix.iSatelliteNum = 7;
}

// --- scenario

namespace {

// Borrows its node and frees nothing, so it must not be used after the root is freed. A null
// dictionary simply yields no values.
struct Plist_Reader {
  plist_t dict;
  plist_t item(const char* key) const { return dict ? plist_dict_get_item(dict, key) : nullptr; }
  // Accepts integers, reals and booleans; a missing key or another type gives no value, which lets
  // take() leave the field as it was.
  std::optional<std::int64_t> number(const char* key) const {
    plist_t n = item(key);
    if (!n) return std::nullopt;
    if (plist_get_node_type(n) == PLIST_UINT) {
      uint64_t v = 0;
      plist_get_uint_val(n, &v);
      return static_cast<std::int64_t>(v);
    }
    if (plist_get_node_type(n) == PLIST_REAL) {
      double v = 0;
      plist_get_real_val(n, &v);
      // A real outside the integers (or not a number) is no value.
      if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::nullopt;
      // The fraction is cut toward zero: 3.9 reads as 3 and -3.9 as -3.
      return static_cast<std::int64_t>(v);
    }
    if (plist_get_node_type(n) == PLIST_BOOLEAN) {
      uint8_t v = 0;
      plist_get_bool_val(n, &v);
      return v;
    }
    return std::nullopt;
  }
  std::optional<std::string> text(const char* key) const {
    plist_t n = item(key);
    if (!n || plist_get_node_type(n) != PLIST_STRING) return std::nullopt;
    // Read with its length: a text may hold NUL bytes.
    uint64_t length = 0;
    const char* v = plist_get_string_ptr(n, &length);
    return v ? std::string(v, static_cast<size_t>(length)) : std::string();
  }
};

// Converts to the field's own type without a range check: 65537 stored in a 16-bit field becomes
// 1, and a nonzero number makes a bool true.
template <typename T>
void take(const Plist_Reader& r, const char* key, T& into) {
  if (auto v = r.number(key)) into = static_cast<T>(*v);
}
// An empty text that is present replaces the old value; only a missing or non-text entry leaves it
// alone.
void takeText(const Plist_Reader& r, const char* key, std::string& into) {
  if (auto v = r.text(key)) into = *v;
}

}  // namespace

// Overlays the file on the current state, so keys it lacks keep their values and several scenarios
// can be stacked. A parsed file without a "Sierra Card" dictionary changes nothing and still
// returns true.
bool Card_Impl::applyScenarioLocked(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return false;
  plist_t card = plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, "Sierra Card") : nullptr;
  if (card && plist_get_node_type(card) == PLIST_DICT) {
    Plist_Reader r{card};
    take(r, "ESN", st.esn);
    takeText(r, "MDN", st.mdn);
    takeText(r, "IMSI", st.imsi);
    takeText(r, "NAM Name", st.namName);
    takeText(r, "Firmware Version", st.firmwareVersion);
    takeText(r, "Hardware Version", st.hardwareVersion);
    takeText(r, "Driver Version", st.driverVersion);
    takeText(r, "Lock Code", st.lockCode);
    takeText(r, "Realm", st.realm);
    take(r, "PRL Version", st.prlVersion);
    take(r, "RSSI", st.rssi);
    take(r, "Ec/Io", st.ecio1x);
    take(r, "HDR State", st.hdrState);
    take(r, "Roaming Status", st.roamingStatus);
    take(r, "Work Mode", st.workMode);
    take(r, "Device Mode", st.deviceMode);
    take(r, "Lock Status", st.lockStatus);
    take(r, "SPC", st.spc);
    take(r, "Base Station Protocol", st.baseStationProtocol);
    take(r, "Pref Mode", st.prefMode);
    take(r, "System Pref", st.systemPref);
    take(r, "Activated", st.activated);
    take(r, "LED", st.ledEnabled);
    take(r, "OMA-DM", st.omadmEnabled);
    if (plist_t list = r.item("Mobile IP Profiles"); list && plist_get_node_type(list) == PLIST_ARRAY) {
      // Bounded by the existing profile slots, six by default; further entries are ignored and the
      // list does not grow.
      for (uint32_t i = 0; i < plist_array_get_size(list) && i < st.profiles.size(); ++i) {
        Plist_Reader p{plist_array_get_item(list, i)};
        // A malformed entry is skipped but still uses up its position, so later entries keep their
        // profile numbers.
        if (!p.dict || plist_get_node_type(p.dict) != PLIST_DICT) continue;
        takeText(p, "NAI", st.profiles[i].nai);
        takeText(p, "HA Secret", st.profiles[i].haSecret);
        takeText(p, "AAA Secret", st.profiles[i].aaaSecret);
        take(p, "Enabled", st.profiles[i].enabled);
      }
    }
    if (plist_t fix = r.item("GPS Fix"); fix && plist_get_node_type(fix) == PLIST_DICT) {
      Plist_Reader f{fix};
      take(f, "Latitude", st.fix.iLatitude);
      take(f, "Longitude", st.fix.iLongitude);
      // The scenario gives the altitude without the offset: 12 is stored as 512. The addition is
      // unsigned so that an extreme value wraps instead of overflowing a signed integer.
      if (auto altitude = f.number("Altitude"))
        st.fix.iAltitude = static_cast<std::int16_t>(static_cast<std::uint64_t>(*altitude) + 500u);
      take(f, "Satellites", st.fix.iSatelliteNum);
      take(f, "HEPE", st.fix.iHEPE);
    }
  }
  plist_free(root);
  return true;
}

// --- persisted state

std::string SimulatedSierraCard::stateFilePath() {
  // A variable set to an empty string counts as unset, so the next source is tried.
  if (const char* path = std::getenv("AIRDECK_SIM_CARD_STATE"); path && *path) return path;
  if (const char* root = std::getenv("AIRDECK_ROOT"); root && *root)
    return std::string(root) + "/var/lib/airdeck/sim/sierra_card.plist";
  return {};
}

// Run after the defaults and the scenario so that a flashed firmware version overrides both. A
// missing or unparsable file leaves the version as it is.
void Card_Impl::loadPersistedLocked() {
  const std::string path = SimulatedSierraCard::stateFilePath();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return;
  if (plist_get_node_type(root) == PLIST_DICT) takeText(Plist_Reader{root}, "Firmware Version", st.firmwareVersion);
  plist_free(root);
}

// Needs the card present but not open. The file is replaced first and the in-memory version
// changed last, so a reported failure leaves the running card's version unchanged.
bool SimulatedSierraCard::flashFirmware(const std::string& version) {
  std::lock_guard lock(impl_->mu);
  if (!impl_->present) return false;
  const std::string path = stateFilePath();
  if (path.empty()) return false;
  std::error_code ignored;
  // An error here is ignored because a missing directory makes opening the temporary file fail
  // below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "Firmware Version", plist_new_string(version.c_str()));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root, &xml, &length);
  plist_free(root);
  if (!xml) return false;
  // Placed beside the target so that the rename stays in one directory and replaces the old file
  // in one step; a reader finds the old or the new file, not a partial one.
  const std::string temporary = path + ".new";
  bool written = false;
  {
    // The inner scope closes the stream, and so flushes it, before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(xml, length);
    written = static_cast<bool>(out);
  }
  ::free(xml);
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) return false;
  impl_->st.firmwareVersion = version;
  return true;
}

void SimulatedSierraCard::setResetObserver(std::function<void()> observer) {
  std::lock_guard lock(impl_->mu);
  impl_->resetObserver = std::move(observer);
}

// --- the scripting interface

SimulatedSierraCard& SimulatedSierraCard::instance() {
  // Never destroyed: the notification thread may still be running while the process exits.
  static SimulatedSierraCard* card = new SimulatedSierraCard();
  return *card;
}

// Going through reset() means the first instance() call already reads the environment's scenario
// and the persisted firmware.
SimulatedSierraCard::SimulatedSierraCard() : impl_(new Impl()) { reset(); }

void SimulatedSierraCard::reset() {
  std::unique_lock lock(impl_->mu);
  // The thread is stopped before the fields below are cleared, so that the loop does not run
  // against a half-reset card.
  if (impl_->open) impl_->stopLocked(lock);
  impl_->open = false;
  impl_->callback = nullptr;
  impl_->enabled.clear();
  impl_->present = true;
  impl_->absentResult = SWI_RCODE_REQUEST_TIMEOUT;
  impl_->failures.clear();
  impl_->calls.clear();
  impl_->openedPath.clear();
  impl_->nmeaSentences.clear();
  impl_->delivered = 0;
  impl_->defaults();
  // The order matters: defaults() would wipe anything applied earlier, and the persisted firmware
  // must come last to win over the scenario. A scenario that cannot be read is ignored.
  if (const char* path = std::getenv("AIRDECK_SCENARIO"); path && *path) impl_->applyScenarioLocked(path);
  impl_->loadPersistedLocked();
}

bool SimulatedSierraCard::loadScenario(const std::string& path) {
  std::lock_guard lock(impl_->mu);
  return impl_->applyScenarioLocked(path);
}

// Unplugging discards queued records, though a callback already running finishes. The open flag,
// enabled set and card state remain, so plugging back in resumes with them.
void SimulatedSierraCard::setPresent(bool present) {
  std::lock_guard lock(impl_->mu);
  impl_->present = present;
  if (!present) impl_->queue.clear();
}

bool SimulatedSierraCard::isPresent() const {
  std::lock_guard lock(impl_->mu);
  return impl_->present;
}

void SimulatedSierraCard::setAbsentResult(SWI_RCODE code) {
  std::lock_guard lock(impl_->mu);
  impl_->absentResult = code;
}

// Replaces an earlier entry for the same function. The name must match the one passed to enter()
// exactly, without arguments.
void SimulatedSierraCard::failCall(const std::string& name, SWI_RCODE code, int count) {
  std::lock_guard lock(impl_->mu);
  impl_->failures[name] = {code, count};
}

void SimulatedSierraCard::clearFailures() {
  std::lock_guard lock(impl_->mu);
  impl_->failures.clear();
}

// `change` runs with `mu` held, so it must not call the card's other methods, which would
// deadlock. Editing the state this way queues no notification.
void SimulatedSierraCard::script(const std::function<void(Card_State&)>& change) {
  std::lock_guard lock(impl_->mu);
  change(impl_->st);
}

Card_State SimulatedSierraCard::state() const {
  std::lock_guard lock(impl_->mu);
  return impl_->st;
}

bool SimulatedSierraCard::isOpen() const {
  std::lock_guard lock(impl_->mu);
  return impl_->open;
}

std::string SimulatedSierraCard::openedPath() const {
  std::lock_guard lock(impl_->mu);
  return impl_->openedPath;
}

std::set<std::uint32_t> SimulatedSierraCard::enabledNotifications() const {
  std::lock_guard lock(impl_->mu);
  return impl_->enabled;
}

void SimulatedSierraCard::notify(std::uint32_t eNotify, const std::vector<std::uint8_t>& data) {
  std::lock_guard lock(impl_->mu);
  impl_->queueLocked(eNotify, data);
}

void SimulatedSierraCard::notifyU16(std::uint32_t eNotify, std::uint16_t value) {
  // The record from offset 4: its size field, then the value at offset 8 of the notification.
  std::vector<std::uint8_t> data(8, 0);
  // Only bytes 4 and 5 are filled; the rest of the eight stay zero.
  std::memcpy(&data[4], &value, 2);
  // notify() takes the lock itself, so this method must not hold it.
  notify(eNotify, data);
}

void SimulatedSierraCard::notifyU32(std::uint32_t eNotify, std::uint32_t value) {
  std::lock_guard lock(impl_->mu);
  impl_->queueU32Locked(eNotify, value);
}

void SimulatedSierraCard::networkInitiatedSession(std::int32_t type) {
  std::lock_guard lock(impl_->mu);
  impl_->playSessionLocked(type, true);
}

void SimulatedSierraCard::notifySessionState(std::int32_t state, std::int32_t type, std::int32_t result,
                                             std::int32_t committed) {
  std::lock_guard lock(impl_->mu);
  impl_->queueSessionLocked(state, type, result, committed);
}

void SimulatedSierraCard::stepTracking(std::int32_t dLatitude, std::int32_t dLongitude) {
  std::lock_guard lock(impl_->mu);
  // Without tracking the step is ignored entirely and the position does not move.
  if (!impl_->st.tracking) return;
  // Steps add up from the last position; a step of 0, 0 sends the same place again with a new time
  // stamp.
  impl_->st.fix.iLatitude += dLatitude;
  impl_->st.fix.iLongitude += dLongitude;
  impl_->writeFixLocked();
}

// Returns true at once when nothing is pending. Called from inside the callback it can only time
// out, because `delivering` stays set until the callback returns.
bool SimulatedSierraCard::waitUntilDelivered(int ms) {
  std::unique_lock lock(impl_->mu);
  return impl_->cv.wait_for(lock, std::chrono::milliseconds(ms),
                            [this] { return impl_->queue.empty() && !impl_->delivering; });
}

// Counts callbacks that have returned, so one in progress is not yet included.
std::uint64_t SimulatedSierraCard::deliveredCount() const {
  std::lock_guard lock(impl_->mu);
  return impl_->delivered;
}

std::string SimulatedSierraCard::nmeaDevicePath() const {
  std::lock_guard lock(impl_->mu);
  return impl_->nmeaPath;
}

std::vector<std::string> SimulatedSierraCard::nmeaSentences() const {
  std::lock_guard lock(impl_->mu);
  return impl_->nmeaSentences;
}

std::vector<std::string> SimulatedSierraCard::calls() const {
  std::lock_guard lock(impl_->mu);
  return impl_->calls;
}

// Compares the whole recorded text, parentheses and arguments included: "SwiApiClose" does not
// match "SwiApiClose()".
bool SimulatedSierraCard::called(const std::string& call) const {
  std::lock_guard lock(impl_->mu);
  for (const auto& c : impl_->calls)
    if (c == call) return true;
  return false;
}

// Keeps the recorded order. Ending the prefix with "(" avoids matching functions whose longer
// names start the same way; an empty prefix returns every call.
std::vector<std::string> SimulatedSierraCard::callsStartingWith(const std::string& prefix) const {
  std::lock_guard lock(impl_->mu);
  std::vector<std::string> out;
  for (const auto& c : impl_->calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

void SimulatedSierraCard::clearCalls() {
  std::lock_guard lock(impl_->mu);
  impl_->calls.clear();
}

}  // namespace sim::swimac
