/*
 * Fills a table of text entries with card readings and hands it to the host from a background
 * thread, and separately follows an activation to its end. Switching field testing on allocates
 * the tables and starts the thread; each timed pass queries the card, writes the answers by entry
 * number and calls the host. Switching it off clears the enabled flag, wakes and joins the thread,
 * and only then frees the tables. An activation notes the signal count, sends the carrier's
 * command, then starts a detached monitor that raises codes until an event or the card's call
 * state settles the outcome.
 */
#include "modemkit/Field_Test.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "modemkit/Diag_Commands.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/NV_Items.h"
#include "foundation/ByteOrder.h"

// The position in this list is the entry number: set_entry(41, ...) writes the value that belongs
// to "Tx Power". Inserting or moving a name therefore means renumbering the set_entry calls.
// InitFieldTestEntries indexes the list up to kFieldTestEntryCount, which must not exceed 89.
const char* const pFieldEntries[89] = {
    "Warranty Date", "Slot Cycle Index", "Current NAM", "Auto NAM", "SPC Change Enabled", "NAM Name",
    "Directory Number", "Access Overload Class", "MCC", "MNC", "Channel Primary A", "Channel Primary B",
    "Channel Secondary A", "Channel Secondary B", "Home SID Table", "Terminated Reg Home SID",
    "Terminated Reg Foreign SID", "Terminated Reg Foreign NID", "System Preferred Mode", "PRL Version Number",
    "DNS Primary", "DNS Secondary", "Packet Dial String", "MDR Mode", "Data SCRM", "MIP HA SPI Value",
    "MIP Reverse Tunneling", "MIP Home", "MIP Primary HA Address", "MIP Secondary HA Address", "MIP Behaviour",
    "MIP Pre Registration Timeout", "MIP Registration Retries", "DMU Key Exchange Indicator", "NID", "FER", "RSSI",
    "EC_IO", "Channel", "Latitude", "Longitude", "Tx Power", "Rx Power", "Band Class", "P Rev", "Packet Zone ID",
    "Last Call Error", "Service Options In Use", "Call State", "Dormant State", "MAC Index", "Subnet Mask",
    "Color Code", "UATI024", "1x Finger Info PN_Offsets", "1x Finger Info Walsh_Codes", "1x Finger Info RSSI",
    "1x Active Set Count", "1x Active Set PN Offsets", "1x Active Set EC IO dBm", "1x Active Set Channel",
    "1x Neighbor Set Count", "1x Neighbor Set PN Offsets", "1x Neighbor Set EC IO dBm", "1x Neighbor Set Channel",
    "1x Candidate Set Count", "1x Candidate Set PN Offsets", "1x Candidate Set EC IO dBm",
    "1x Candidate Set Channel", "HDR Finger Info PN_Offsets", "HDR Finger Info Walsh_Codes", "HDR Finger Info RSSI",
    "HDR Active Set Count", "HDR Active Set PN Offsets", "HDR Active Set EC IO dBm", "HDR Active Set Channel",
    "HDR Neighbor Set Count", "HDR Neighbor Set PN Offsets", "HDR Neighbor Set EC IO dBm",
    "HDR Neighbor Set Channel", "HDR Candidate Set Count", "HDR Candidate Set PN Offsets",
    "HDR Candidate Set EC IO dBm", "HDR Candidate Set Channel", "Sector ID", "EVDO Temperature", "EVDO PRI Info",
    "EVDO AN AAA Status", "PER"};

namespace {

// Used with fieldTesting_cond, and held while the enabled flag is cleared. The reporting thread
// keeps it locked except while it waits, so switching off is held up until the pass in progress,
// host callback included, is over.
std::mutex fieldTestingEnabled_mutex;
std::condition_variable fieldTesting_cond;
// A thread still running at exit is let go rather than ending the process.
struct Test_Thread {
  std::thread t;
  ~Test_Thread() {
    if (t.joinable()) t.detach();
  }
};
// Has to be joined before another thread is assigned to it, since assigning over a joinable
// std::thread terminates the process.
Test_Thread g_field_test_thread;
char* g_pFieldTestNames = nullptr;  // under field_testing_shared_data_mutex

void set_entry(int index, const std::string& text) { Field_Test_Set_Entry(index, text.c_str()); }

// Narrows to int before printing, so the text is at most 11 characters long and fits the buffer.
std::string dec(long v) {
  char b[32];
  std::snprintf(b, sizeof b, "%d", static_cast<int>(v));
  return b;
}

// Nothing is swapped here: the byte at the lowest address is printed first, so the word has to be
// stored in network order already.
std::string ip_text(uint32_t a) {
  char b[32];
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&a);  // the four bytes in stored order
  std::snprintf(b, sizeof b, "%d.%d.%d.%d", p[0], p[1], p[2], p[3]);
  return b;
}

// Needs the snapshot because its band class selects the transmit offset. Without a snapshot or a
// gain record it returns early, and entries 41 and 42 keep their earlier text.
void fill_power(const Diag_Snapshot_Record& snap, bool have_snap) {
  Diag_Gain_Record gain{};
  if (!have_snap || Diag_TAGraph_Read(&gain) != kMKSuccess) return;
  uint8_t band = snap.bytes[19];
  double tx;
  // The division is an integer one, so the remainder is dropped before the offset applies: a raw
  // 100 gives 33 - 52.25 = -19.25 in band 0 and 33 - 55.25 = -22.25 in band 1. A band above 9
  // gives 0.
  switch (band) {
    case 0: case 2: case 3: case 5: case 7: case 9: tx = gain.bytes[1] / 3 - 52.25; break;
    case 1: case 4: case 6: case 8: tx = gain.bytes[1] / 3 - 55.25; break;
    default: tx = 0; break;
  }
  // This byte is read as signed: 0xEC is -20, which gives -6 - 63.248 = -69.248.
  double rx = static_cast<int8_t>(gain.bytes[0]) / 3 - 63.248;
  Diag_RSSI_Record rssi{};
  // On cards with this capability the RSSI reading replaces the figure just derived. It is negated
  // to become a negative level; if the read fails, the derived figure stands.
  if (Card().capabilities().receive_power_from_rssi && Diag_Get_RSSI(&rssi) == kMKSuccess) rx = -static_cast<double>(rssi.signal_1x);
  float pw[6];
  {
    // Only the copy is made under the lock; formatting and set_entry come after its release.
    std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
    std::memcpy(pw, Card().field_test.power, sizeof pw);
  }
  char b[kFieldTestEntrySize];
  std::snprintf(b, sizeof b, "1X: %.2f: HDR: Open Loop: %.2f Closed Loop: %.2f Pilot: %.2f Total: %.2f", tx,
                static_cast<double>(pw[0]), static_cast<double>(pw[1]), static_cast<double>(pw[2]),
                static_cast<double>(pw[3]));
  set_entry(41, b);
  std::snprintf(b, sizeof b, "1X: %.2f: HDR: Ant0: %.2f Ant1: %.2f", rx, static_cast<double>(pw[4]),
                static_cast<double>(pw[5]));
  set_entry(42, b);
}

void fill_snapshot(const Diag_Snapshot_Record& s) {
  set_entry(46, dec(s.bytes[16]));
  uint8_t mac = s.bytes[10];
  // Entry 50 is rewritten only when the MAC index differs from the last one stored; otherwise its
  // text stays as it is.
  if (mac != Card().field_test.last_mac_index.load()) {
    Card().field_test.last_mac_index.store(mac);
    char b[96];
    std::snprintf(b, sizeof b, "Pilot: %d DRC: %d MAC: %d", 0, Card().field_test.mac_index.load(), mac);
    set_entry(50, b);
  }
  set_entry(43, dec(s.bytes[19]));
  set_entry(45, dec(s.bytes[17]));
  set_entry(44, dec(s.bytes[18]));
  // Yields 1 exactly when entry 48 reads DORMANT, the name at index 4 below.
  set_entry(49, dec(s.bytes[38] == 4));
  static const char* const kStates[] = {"IDLE", "CONNECTING", "AUTHENTICATING", "CONNECTED", "DORMANT",
                                        "DISCONNECTING"};
  set_entry(48, s.bytes[38] <= 5 ? kStates[s.bytes[38]] : "UNKNOWNN");
}

void fill_pilots() {
  Diag_Pilot_Set_Record p{};
  if (ReadPilotOffset(&p) != kMKSuccess) return;
  // Counts at 2 (active), 3 (candidate) and 4 (neighbour); from 5 records of PN offset and
  // strength, active set first, then neighbour, then candidate.
  const uint8_t* b = p.bytes;
  // The three counts come as active, candidate, neighbour, but the records that follow put the
  // neighbours before the candidates. The arrays below are in record order, so all three must be
  // reordered together.
  uint8_t active = b[2], candidate = b[3], neighbour = b[4];
  set_entry(57, dec(active));
  set_entry(61, dec(neighbour));
  set_entry(65, dec(candidate));
  size_t at = 5;
  int pn_entries[3] = {58, 62, 66}, ec_entries[3] = {59, 63, 67};
  uint8_t counts[3] = {active, neighbour, candidate};
  for (int set = 0; set < 3; ++set) {
    std::string pns, ecs;
    // Each record takes 4 bytes and the offset runs on across the sets: with 2 active and 1
    // neighbour, the active records start at 5 and 9, the neighbour at 13 and the candidates at
    // 17. The size test stops the walk when the counts promise more records than the buffer holds.
    for (uint8_t i = 0; i < counts[set] && at + 4 <= sizeof p.bytes; ++i, at += 4) {
      pns += dec(fnd::getLE16(b + at)) + " ";
      // The strength is stored as a positive number of half units: 15 becomes 7 by integer
      // division and is shown as -7.
      ecs += dec(-(fnd::getLE16(b + at + 2) / 2)) + " ";
    }
    set_entry(pn_entries[set], pns);
    set_entry(ec_entries[set], ecs);
  }
}

}  // namespace

// Answers 1 on success and 0 when memory runs out, not a Modemkit_Status. It must not run while
// the reporting thread is alive, because that thread's record keeps the table pointers it picked
// up on its first pass.
int InitFieldTestEntries() {
  std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
  // Both tables are allocated before the old ones are touched, so a failure leaves the old pair in
  // place. The trailing parentheses zero the memory, which makes each value an empty string until
  // it is first written.
  char* names = new (std::nothrow) char[kFieldTestEntryCount * kFieldTestEntrySize]();
  char* values = new (std::nothrow) char[kFieldTestEntryCount * kFieldTestEntrySize]();
  if (names == nullptr || values == nullptr) {
    delete[] names;
    delete[] values;
    return 0;
  }
  for (int i = 0; i < kFieldTestEntryCount; ++i)
    std::snprintf(names + i * kFieldTestEntrySize, kFieldTestEntrySize, "%s", pFieldEntries[i]);
  delete[] g_pFieldTestNames;
  delete[] Card().field_test.values;
  g_pFieldTestNames = names;
  Card().field_test.values = values;
  return 1;
}

// Each item is asked for on its own and written only if its read succeeds; a failed read leaves
// the text of an earlier pass standing and does not stop the rest. The names and values pointers
// in data are not set here; the reporting thread does that.
void FillInFieldTestData(Modemkit_Field_Test_Data* data) {
  if (data == nullptr) return;
  data->version = 1;
  data->entryCount = kFieldTestEntryCount;
  char text[kFieldTestEntrySize];
  uint8_t u8 = 0;
  uint16_t u16 = 0, a = 0, b = 0;
  uint32_t u32 = 0;

  // The buffer is shared by all the text items and cleared before each read, so that no tail of
  // the previous item can show behind a shorter one.
  std::memset(text, 0, sizeof text);
  if (warranty_code_read(text, 6) == kMKSuccess) set_entry(0, std::string(text, strnlen(text, 5)));
  Diag_Version_Record ver{};
  if (Diag_Get_Software_Version(&ver) == kMKSuccess) set_entry(1, dec(ver.bytes[51]));
  set_entry(2, dec(0));
  set_entry(3, dec(0));
  set_entry(4, "1");
  Diag_Device_Info_Record info{};
  // The name is taken from the first 16 bytes and the length is capped, as a full field would have
  // no terminating NUL.
  if (Diag_Read_Device_Info(&info) == kMKSuccess)
    set_entry(5, std::string(reinterpret_cast<const char*>(info.bytes), strnlen(reinterpret_cast<const char*>(info.bytes), 16)));
  std::memset(text, 0, sizeof text);
  if (nam_directory_number_read(0, text, sizeof text) == kMKSuccess) set_entry(6, text);
  if (nam_accolc_read(0, &u8) == kMKSuccess) set_entry(7, dec(u8));
  std::memset(text, 0, sizeof text);
  if (nam_mcc_read(0, text, sizeof text) == kMKSuccess) set_entry(8, text);
  std::memset(text, 0, sizeof text);
  if (nam_11_12_read(0, text, sizeof text) == kMKSuccess) set_entry(9, text);
  if (nam_pcdmach_read(0, &a, &b) == kMKSuccess) {
    set_entry(10, dec(a));
    set_entry(11, dec(b));
  }
  if (nam_scdmach_read(0, &a, &b) == kMKSuccess) {
    set_entry(12, dec(a));
    set_entry(13, dec(b));
  }
  uint16_t sids[20] = {}, nids[20] = {};
  if (nam_home_sid_nid_read(0, sids, nids) == kMKSuccess) {
    std::string t;
    // All 20 slots are listed, zeros included. The longest text is 20 times "[65535] ", which is
    // 160 characters.
    for (uint16_t s : sids) t += "[" + dec(s) + "] ";
    set_entry(14, t);
  }
  if (nam_hsid_flag_get(0, &u8) == kMKSuccess) set_entry(15, dec(u8));
  if (nam_fsid_flag_get(0, &u8) == kMKSuccess) set_entry(16, dec(u8));
  if (nam_fnid_flag_get(0, &u8) == kMKSuccess) set_entry(17, dec(u8));
  if (nam_system_pref_get(0, &u16) == kMKSuccess) set_entry(18, dec(u16));
  if (Diag_Read_PRL_Version(&u16) == kMKSuccess) set_entry(19, dec(u16));
  if (primary_dns_get(&u32) == kMKSuccess) set_entry(20, ip_text(u32));
  if (secondary_dns_get(&u32) == kMKSuccess) set_entry(21, ip_text(u32));
  std::memset(text, 0, sizeof text);
  if (pkt_orig_string_read(text, sizeof text) == kMKSuccess) set_entry(22, text);
  if (get_mdr_mode(&u8) == kMKSuccess) set_entry(23, dec(u8));
  if (get_scrm_enabling_flag(&u8) == kMKSuccess) set_entry(24, dec(u8));
  Mip_Gen_User_Profile prof{};
  if (mip_gen_user_prof_read(0, &prof) == kMKSuccess) {
    set_entry(25, dec(static_cast<long>(prof.mn_ha_spi)));
    set_entry(26, dec(prof.reverse_tunneling));
    set_entry(27, dec(static_cast<long>(prof.home_address)));
    set_entry(28, dec(static_cast<long>(prof.primary_ha_address)));
    set_entry(29, dec(static_cast<long>(prof.secondary_ha_address)));
  }
  if (mip_qcmip_read(&u8) == kMKSuccess) set_entry(30, dec(u8));
  if (mip_pre_re_rrq_time_read(&u8) == kMKSuccess) {
    set_entry(31, dec(u8));
    set_entry(32, dec(u8));
  }
  Diag_Status_Record status{};
  if (Diag_Get_Status(&status) == kMKSuccess) {
    set_entry(34, dec(fnd::getLE16(&status.bytes[40])));
    set_entry(38, dec(fnd::getLE16(&status.bytes[33])));
  }
  uint32_t fer[16] = {};
  if (Diag_FER_Read(fer) == kMKSuccess) {
    char t[kFieldTestEntrySize];
    // Words 0 to 6 are divided by the words 8 places further on: 3 in fer[0] and 150 in fer[8]
    // print as "FCH:2". A zero divisor prints 0 instead of dividing.
    int at = std::snprintf(t, sizeof t, "FCH:%d - ", static_cast<int>(fer[8] ? fer[0] * 100 / fer[8] : 0));
    // snprintf returns the length it wanted to write, so the offset can pass the end of the
    // buffer. Testing it before each round keeps the remaining size from wrapping round to a huge
    // number.
    for (int k = 1; k <= 6 && at > 0 && static_cast<size_t>(at) < sizeof t; ++k)
      at += std::snprintf(t + at, sizeof t - static_cast<size_t>(at), "SCH%d:%d%%\t", k,
                          static_cast<int>(fer[k + 8] ? fer[k] * 100 / fer[k + 8] : 0));
    set_entry(35, t);
  }
  Diag_Gain_Record gain{};
  if (Diag_TAGraph_Read(&gain) == kMKSuccess) {
    double v = static_cast<int8_t>(gain.bytes[0]) / 3 - 63.248;
    // Shown as a magnitude without its sign or fraction: -69.248 becomes "69 dBm".
    set_entry(36, dec(static_cast<long>(v < 0 ? -v : v)) + " dBm");
  }
  set_entry(39, "Not Supported");
  set_entry(40, "Not Supported");
  Diag_Snapshot_Record snap{};
  // One snapshot serves both helpers, so the band used for the transmit power is the same one that
  // entry 43 shows.
  bool have_snap = Diag_Get_New_Snapshot(&snap) == kMKSuccess;
  fill_power(snap, have_snap);
  if (have_snap) fill_snapshot(snap);
  uint8_t amp[43] = {};
  if (get_hdramp_address_data(amp) == kMKSuccess) {
    set_entry(51, dec(amp[42]));
    set_entry(52, dec(amp[41]));
    char t[128];
    // Sixteen numbers of up to 3 digits and 15 dashes need 63 characters, well within the buffer.
    std::snprintf(t, sizeof t,
                  "%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu-%hhu", amp[25],
                  amp[26], amp[27], amp[28], amp[29], amp[30], amp[31], amp[32], amp[33], amp[34], amp[35], amp[36],
                  amp[37], amp[38], amp[39], amp[40]);
    set_entry(53, t);
  }
  fill_pilots();
  if (Diag_Read_Temperature(0, &u32) == kMKSuccess) set_entry(85, dec(static_cast<long>(u32)) + " C");
  uint8_t pri = 0;
  uint16_t sum = 0;
  // Version and checksum share one entry, so it is written only when both reads succeed.
  if (pri_version_num_get(&pri) == kMKSuccess && pri_checksum_get(&sum) == kMKSuccess) {
    char t[64];
    std::snprintf(t, sizeof t, "Version: %d; Checksum: %d", pri, sum);
    set_entry(86, t);
  }
  if (ppp_an_auth_status_get(&u8) == kMKSuccess) set_entry(87, u8 ? "1" : "0");
}

namespace {

void FieldTestDataReportingThread() {
  // Taken before the first look at the flag and given up only inside wait_until.
  // EnableFieldTesting(false) can therefore not slip its notification in between the test of the
  // flag and the start of the wait.
  std::unique_lock<std::mutex> lk(fieldTestingEnabled_mutex);
  Modemkit_Callback_Record* record = nullptr;
  Modemkit_Field_Test_Data* data = nullptr;
  while (Card().field_test.enabled.load()) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Modemkit_Time_Unit_Ms());
    // Only a full period without a wake-up leads to a report. A notification or a spurious wake-up
    // goes back to test the flag and then starts a new period.
    if (fieldTesting_cond.wait_until(lk, deadline) != std::cv_status::timeout) continue;
    if (!Card().field_test.enabled.load()) break;
    // With no host callback installed the card is not queried at all.
    if (Card().callbacks[kModemkitCallbackFieldTest].load() == nullptr) continue;
    // Built on the first pass that has a callback and reused afterwards. If either allocation
    // fails both are dropped and the next pass tries again.
    if (record == nullptr) {
      record = new (std::nothrow) Modemkit_Callback_Record();
      data = new (std::nothrow) Modemkit_Field_Test_Data();
      if (record == nullptr || data == nullptr) {
        delete record;
        delete data;
        record = nullptr;
        data = nullptr;
        continue;
      }
      record->version = 1;
      record->callbackType = kModemkitCallbackFieldTest;
      std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
      data->names = g_pFieldTestNames;
      data->values = Card().field_test.values;
      record->lengthOrValue.pointer = data;
    }
    FillInFieldTestData(data);
    // The slot is loaded again because the host may have cleared its callback while the card was
    // being read.
    if (Modemkit_Callback cb = Card().callbacks[kModemkitCallbackFieldTest].load()) cb(record);
  }
  delete data;
  delete record;
}

}  // namespace

Modemkit_Status EnableFieldTesting(bool on) {
  if (on && Card().field_test.enabled.load()) return kMKFieldTestOn;
  if (!on && !Card().field_test.enabled.load()) return kMKFieldTestOff;
  static const uint16_t kCodes[8] = {0x1069, 0x1068, 0x10C5, 0x1066, 0x107C, 0x108B, 0x108A, 0x10C4};
  for (uint16_t c : kCodes) Diag_Set_Log_Mask(c, on);
  if (on) {
    if (!InitFieldTestEntries()) return kMKNoMemory;
    // Has to be set before the thread starts, as the thread leaves its loop at once when it finds
    // the flag false.
    Card().field_test.enabled.store(true);
    try {
      g_field_test_thread.t = std::thread(FieldTestDataReportingThread);
    } catch (...) {
      // Without this a later call would answer kMKFieldTestOn although no thread is running.
      Card().field_test.enabled.store(false);
      return kMKFailure;
    }
    return kMKSuccess;
  }
  {
    std::lock_guard<std::mutex> g(fieldTestingEnabled_mutex);
    Card().field_test.enabled.store(false);
  }
  fieldTesting_cond.notify_all();
  // The join must come before the deletes below: until it ends, the thread may write to the value
  // table or have the host read it.
  if (g_field_test_thread.t.joinable()) g_field_test_thread.t.join();
  std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
  delete[] g_pFieldTestNames;
  delete[] Card().field_test.values;
  g_pFieldTestNames = nullptr;
  Card().field_test.values = nullptr;
  return kMKSuccess;
}

// ---- activation ----

namespace {

// Goes up before a monitor thread is started and comes down once on each way out of it, so a new
// exit path in the monitor needs its own decrement.
std::atomic<int> g_monitors{0};

void raise_activation(uint16_t code) { Raise_Callback(kModemkitCallbackActivation, code, 0, nullptr); }

// start: the signal count when the activation began, so that an outcome reported before the
// first wait is not missed.
void actvnMonThread(uint32_t carrier, uint64_t start) {
  int failed_reads = 0;
  // Starts unlocked because the mutex is held only for the wait and for copying the two flags; the
  // card is queried and the host called without it.
  std::unique_lock<std::mutex> lk(Card().activation_mutex, std::defer_lock);
  for (;;) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(static_cast<uint64_t>(kActivationPassSeconds) * Modemkit_Time_Unit_Ms());
    lk.lock();
    // The predicate makes an outcome signalled before the wait return at once and hides spurious
    // wake-ups. False therefore means that a full pass went by with no new signal.
    bool timed_out = !Card().activation_cond.wait_until(lk, deadline, [&] { return Card().activation.signals != start; });
    if (!timed_out) break;  // the event that signalled has reported the outcome
    bool finalised = Card().activation.finalised, successful = Card().activation.successful;
    lk.unlock();
    Diag_CM_State_Record cm{};
    if (Diag_Subsys_Get_CM_State_Info(&cm) != kMKSuccess) {
      // Counts failures over the monitor's whole life, as a good read does not reset it. The third
      // one raises code 13 and ends the monitor; the first two just wait for another pass.
      if (++failed_reads >= 3) {
        raise_activation(13);
        g_monitors.fetch_sub(1);
        return;
      }
      continue;
    }
    // Carrier 2 is reported as in progress (code 1) on each pass and is left once the activation
    // is finalised. The call state plays no part for it.
    if (carrier == 2) {
      raise_activation(1);
      if (finalised) break;
      continue;
    }
    if (carrier == 1) {
      // For carrier 1 a nonzero first field means that the call is still up, so progress is raised
      // and the wait resumes. Zero means it has ended, and code 12 is raised unless success was
      // recorded.
      if (cm.fields[0] != 0) {
        raise_activation(1);
        continue;
      }
      if (!successful) raise_activation(12);
      g_monitors.fetch_sub(1);
      return;
    }
  }
  // Reached with the lock held after a signal, but without it after a finalised pass, hence the
  // test.
  if (lk.owns_lock()) lk.unlock();
  g_monitors.fetch_sub(1);
}

}  // namespace

int Activation_Monitors_Running() { return g_monitors.load(); }

Modemkit_Status ActivateDevice(const char* dial_string) {
  uint64_t start;
  {
    // The reset and the reading of the signal count come before the command is sent, so an event
    // that arrives straight after the command already differs from start.
    std::lock_guard<std::mutex> g(Card().activation_mutex);
    Card().activation.successful = false;
    Card().activation.finalised = false;
    Card().activation.failures = 0;
    start = Card().activation.signals;
  }
  uint32_t carrier = Card().identity.carrier;
  Modemkit_Status st;
  if (carrier == 1) {
    if (dial_string == nullptr) return kMKBadArgument;
    st = Diag_Start_Origination_Call(dial_string, static_cast<uint32_t>(strnlen(dial_string, 33)), 11);
  } else if (carrier == 2) {
    uint8_t result[256];
    st = Diag_IOTA_CMD(2, result);
  } else if (carrier == 0) {
    return kMKNoCarrier;
  } else {
    return kMKFailure;
  }
  if (st != kMKSuccess) return st;
  // Counted before the thread exists, so that Activation_Monitors_Running cannot read 0 while a
  // monitor is just starting; the catch takes it back.
  g_monitors.fetch_add(1);
  try {
    // Nobody joins this thread, so it gets its arguments by value. Success here means only that
    // the command was accepted; the outcome reaches the host through callbacks.
    std::thread(actvnMonThread, carrier, start).detach();
  } catch (...) {
    g_monitors.fetch_sub(1);
    return kMKThreadFailed;
  }
  return kMKSuccess;
}

Modemkit_Status ActivateDeviceOMADM() { return kMKFailure; }
