#pragma once
// The simulated WiMAX chip behind the stand-in API (WiMaxApi.h), and the scripting interface that
// tests use to shape it. One chip per process; every call is thread-safe.
//
// What the chip answers out of the box:
//   7/1  SS info request          -> 7/1 with the 180-byte SS info record
//   13/3 temperature request      -> 13/3 with the baseband temperature (32-bit)
//   24/2 one MIB entry            -> 24/2 with the answer entry (identifier, length, value)
//   24/4 a block of MIB entries   -> 24/4 with a 16-bit count and the answer entries
// Other message types are accepted and not answered unless a handler is installed for them
// (setHandler), which is how further parts of the chip's protocol are added.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/wimaxapi/WiMaxApi.h"

namespace sim::wimax {

// Message types and subtypes the chip knows by name.
enum : uint16_t {
  kTypeNetworkSearch = 1,
  kTypeNetworkEntry = 2,
  kTypeAuthentication = 4,
  kTypeServiceFlow = 6,
  kTypeSSInfo = 7,
  kTypeDeviceResetUnload = 12,
  kTypeDeviceConfig = 13,
  kTypeStatistics = 17,
  kTypeHandoffMessage = 23,
  kTypeMib = 24,
  kTypeShutdown = 30,
  kTypeSecurity = 34,
};
enum : uint16_t {
  kSubtypeSSInfoRequest = 1,
  kSubtypeTemperature = 3,
  kSubtypeMibGet = 2,
  kSubtypeMultipleMibGet = 4,
};

// Layout of one MIB entry (request and answer): identifier (32-bit) at 0, value length (32-bit) at
// 21, value at 26.
constexpr size_t kMibHeaderSize = 26;
constexpr size_t kMibLengthOffset = 21;
constexpr size_t kSSInfoSize = 180;

struct Message {
  uint16_t type = 0;
  uint16_t subtype = 0;
  std::vector<uint8_t> payload;

  std::vector<uint8_t> bytes() const;
  // Nullopt for fewer than 4 bytes.
  static std::optional<Message> parse(const void* data, size_t length);
};

// Little-endian helpers for building payloads.
void putU16(std::vector<uint8_t>& out, size_t offset, uint16_t v);
void putU32(std::vector<uint8_t>& out, size_t offset, uint32_t v);
uint16_t getU16(const uint8_t* p);
uint32_t getU32(const uint8_t* p);
std::vector<uint8_t> u32Value(uint32_t v);
// One MIB answer entry for (identifier, value).
std::vector<uint8_t> mibEntry(uint32_t id, const std::vector<uint8_t>& value);

// The fields of the SS info record.
struct SSInfo {
  uint32_t firmware[3] = {1, 2, 3};
  std::string driverVersion = "5.2.7";
  uint32_t library[3] = {4, 5, 6};
  uint32_t basebandChipVersion = 0xbece0120;
  uint32_t rfChipVersion = 0x0300;
  uint8_t mac[6] = {0x00, 0x1d, 0xe1, 0x10, 0x20, 0x30};
  uint8_t calibration = 1;

  std::vector<uint8_t> encode() const;  // the 180-byte record
};

enum class AnswerTiming {
  Async,              // answers are queued for the API thread; send returns at once
  BeforeSendReturns,  // send returns only after its answers went through the callback
  Held,               // answers wait until releaseHeldAnswers()
};

class SimulatedChip {
 public:
  static SimulatedChip& instance();

  // Back to the default chip: plugged in, closed, default values, no scripts, nothing recorded.
  void reset();

  // --- presence and API results
  void setPresent(bool present);              // absent: OpenWiMAXDevice answers the open failure
  bool isPresent() const;
  void setOpenFailureCode(int32_t code);      // default -1
  void setRegisterResult(int32_t code);       // default 0
  // Refuse sends of `type` (and `subtype`, or any when negative) with `code`, `count` times
  // (negative: always).
  void refuseSends(uint16_t type, int subtype, int32_t code, int count = -1);
  void clearRefusals();
  void setAnswerTiming(AnswerTiming timing);
  void releaseHeldAnswers();
  // Blocks until every queued answer has gone through the callback.
  void waitUntilIdle();

  // --- chip state
  void setSSInfo(const SSInfo& info);
  SSInfo ssInfo() const;
  void setTemperature(int32_t celsius);
  void setMib(uint32_t id, std::vector<uint8_t> value);
  void setMibU32(uint32_t id, uint32_t value);
  void silenceMib(uint32_t id);  // no answer for this identifier (single requests; left out of blocks)
  std::optional<std::vector<uint8_t>> mib(uint32_t id) const;
  // Replaces the answer entry sent for `id` with raw bytes (to send malformed entries).
  void setRawMibAnswer(uint32_t id, std::vector<uint8_t> entry);

  // --- indications and faults
  void inject(const Message& message);               // delivered if a callback is registered
  void injectRaw(const std::vector<uint8_t>& bytes);  // any bytes, any length
  void resetDevice();                                // reset/unload indication, then closed
  void unplug();                                     // reset/unload indication, closed and absent

  // A handler answers a message of its type instead of the built-in answers; the messages it
  // returns are delivered like answers. Installed handlers survive until reset().
  using Handler = std::function<std::vector<Message>(SimulatedChip&, const Message&)>;
  void setHandler(uint16_t type, Handler handler);
  // --- added for the network's authenticator (SimulatedAuthenticator.h): the handler installed for
  // `type` (empty when none), so that a later handler can pass on what it does not take itself.
  Handler handler(uint16_t type) const;

  // --- observation
  std::vector<Message> sentMessages() const;
  void clearSentMessages();
  int openCount() const;
  int closeCount() const;
  bool isOpen() const;

  // --- the API entry points
  int32_t apiOpen();
  int32_t apiRegister(int32_t handle, WiMAXCallback callback, void* context);
  int32_t apiSend(int32_t handle, const void* message, uint32_t length);
  int32_t apiClose();

  ~SimulatedChip();
  SimulatedChip(const SimulatedChip&) = delete;
  SimulatedChip& operator=(const SimulatedChip&) = delete;

 private:
  SimulatedChip();
  struct Impl;
  Impl* d;
};

// The identifiers the default chip answers, with their default values.
const std::map<uint32_t, std::vector<uint8_t>>& defaultMibValues();

}  // namespace sim::wimax
