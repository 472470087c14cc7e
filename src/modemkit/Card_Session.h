// The card session: everything the library knows about the one card it serves (one card per
// process). The loader, the command builders, the dispatcher of what the card sends, the GPS
// session, the field test and the NV items all work on this one object, reached through Card();
// the exported C functions keep their signatures and reach it the same way.
//
//   identity      what start-up read from the card (model number, firmware, build base, carrier);
//                 capabilities() is what that model and firmware can do, a record filled once
//                 from the identity (fill_capabilities), so model numbers and firmware edges are
//                 tested in one place (Card_Capabilities.cpp)
//   port          the descriptor, the reader flags, the request lock and the received-packet list
//   gps, field_test, activation, SMS read, event mask
//                 the state that the card's event reports and log packets feed
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "modemkit/Card_Capabilities.h"
#include "modemkit/Modemkit.h"

inline constexpr size_t kMaxQueuedPackets = 128;

// One reply waiting for its requester: the unescaped payload.
struct Received_Packet {
  std::vector<uint8_t> data;
};

// The received-packet list: at most 128 replies in arrival order.
class Received_Packet_List {
 public:
  void init();
  bool add(const uint8_t* bytes, size_t length);  // false when full or length 0
  void flush_list();
  void lock() { list_lock.lock(); }
  void unlock() { list_lock.unlock(); }
  void reset_current_index() { current_index = 0; }
  const Received_Packet* get_current_packet();  // caller holds the lock
  size_t get_current_index() const { return current_index; }
  size_t get_size() const { return size; }

 private:
  std::mutex list_lock;
  Received_Packet slots[kMaxQueuedPackets];
  size_t size = 0;
  size_t current_index = 0;
};

// Activation state shared with the activation monitor.
struct Activation_State {
  bool successful = false;
  bool finalised = false;
  int failures = 0;
  uint64_t signals = 0;  // counts the wake-ups that end the activation monitor
};

// Field-test table shared with the field-test thread. The value table exists only while field
// testing is on; writes take the mutex and are skipped without a table.
inline constexpr int kFieldTestEntryCount = 89;
inline constexpr int kFieldTestEntrySize = 512;

struct Card_Field_Test_State {
  std::atomic<bool> enabled{false};
  std::recursive_mutex mutex;
  char* values = nullptr;  // kFieldTestEntryCount * kFieldTestEntrySize bytes, or null
  std::atomic<uint8_t> mac_index{0};       // DRC nibble of the last log 0x1066
  std::atomic<uint8_t> last_mac_index{0};  // MAC index shown with it
  float power[6] = {};  // open loop, closed loop, pilot, total, antenna 0, antenna 1
};

// GPS figures set by log packets.
struct Card_GPS_State {
  std::atomic<uint8_t> satellite_count{0};
  std::atomic<bool> got_valid_fix{false};
};

class Card_Session {
 public:
  Card_Identity identity;
  const Card_Capabilities& capabilities() const { return capabilities_; }
  // Fills the capability record from the identity: start-up calls it once the card is identified
  // (and a test that changes the identity by hand).
  void fill_capabilities() { capabilities_ = Capabilities_Of(identity); }

  // The port and the request cycle.
  int fd = -1;
  char device_path[256] = {};
  std::atomic<bool> loader_initialized{false};
  std::atomic<bool> exit_read_thread{false};
  std::atomic<bool> exit_gps_read_thread{false};
  std::atomic<bool> send_in_process{false};
  bool packet_ready = false;  // guarded by packet_mutex
  std::mutex write_mutex;
  std::mutex packet_mutex;
  std::condition_variable packet_arrived;
  Received_Packet_List packets;
  std::atomic<Modemkit_Callback> callbacks[kModemkitCallbackSlots];

  // What the card's reports feed.
  Card_GPS_State gps;
  Card_Field_Test_State field_test;
  std::mutex activation_mutex;
  std::condition_variable activation_cond;
  Activation_State activation;  // guarded by activation_mutex
  std::mutex sms_read_mutex;
  bool waiting_sms_read = false;  // set while an SMS read waits for its log packet
  // The local event mask (never allocated in this system).
  uint8_t* event_mask = nullptr;
  uint32_t event_mask_length = 0;

 private:
  Card_Capabilities capabilities_ = Capabilities_Of(Card_Identity{});
};

// The process's card session.
Card_Session& Card();
