#pragma once
// The channel between the WiMAX chip maker's API (sim/wimaxapi/WiMaxApi.h) and the WiMAX device
// controller.
//
// Every message, request or answer, is a `WiMAX_Message`: a 16-bit type at 0, a 16-bit subtype at 2
// and up to 10,240 payload bytes, little-endian. A request is built in a zero-filled 10,244-byte
// buffer; the length handed to the API is payload + 4.
//
// Answers arrive on the API's own thread through `WM_Callback`, which copies the message once and
// calls the handler named "callback" + the type's name + ":" on the context object (a
// `WiMAX_Callback_Target`), or its `callbackDefault` when it has no such handler. Handlers run on
// the API's thread; whatever touches timers, state or windows is handed to the main thread by the
// handler itself.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "foundation/Bytes.h"

namespace wimax {

// Sizes of the envelope.
constexpr size_t kWiMAXHeaderSize = 4;
constexpr size_t kWiMAXMaxPayload = 10240;
constexpr size_t kWiMAXBufferSize = kWiMAXHeaderSize + kWiMAXMaxPayload;  // 10,244

// The message types that have a name (`WiMAX_Message_Type_Names`), and type 3 (sync down and
// de-registration), which is sent but has none.
enum : uint16_t {
  TYPE_NETWORK_SEARCH = 1,
  TYPE_NETWORK_ENTRY = 2,
  TYPE_SYNC_DOWN = 3,
  TYPE_AUTHENTICATION = 4,
  TYPE_SERVICE_FLOW = 6,
  TYPE_SS_INFO = 7,
  TYPE_START_LOG = 8,
  TYPE_VENDOR_SPECIFIC_INFO = 10,
  TYPE_MACADDRESS = 11,
  DEVICE_RESET_UNLOAD_TYPE = 12,
  TYPE_DEVICE_CONFIG = 13,
  TYPE_CHIPSET_CONTROL = 16,
  TYPE_STATISTICS = 17,
  TYPE_IDLE_MODE = 19,
  TYPE_MACMGMT = 21,
  TYPE_GPIO = 22,
  TYPE_HANDOFF_MESSAGE = 23,
  TYPE_MIB = 24,
  TYPE_NETWORK_LAYER_CONTROL = 25,
  TYPE_SLEEP_MODE = 26,
  TYPE_MAC_LOGING_INFO = 27,
  TYPE_ANTENNA_SWITCHING_SELECTION = 28,
  TYPE_SET_WIMAX_OPTIONS = 29,
  TYPE_SHUTDOWN = 30,
  TYPE_PHY_LOGING_INFO = 31,
  TYPE_OMADM = 33,
  TYPE_SECURITY = 34,
  TYPE_CID_TRACKING_LOG_CONTROL = 41,
};

// One request buffer: 10,244 zero-filled bytes.
struct WiMAX_Message_Buffer {
  uint8_t bytes[kWiMAXBufferSize];
};

// Little-endian field access. The readers answer false (and leave `out` alone) when the field does
// not lie wholly inside `length` bytes, so no handler reads past a message's end.
void WM_PutU16(uint8_t* buffer, size_t offset, uint16_t value);
void WM_PutU32(uint8_t* buffer, size_t offset, uint32_t value);
bool WM_ReadU8(const fnd::Bytes& message, size_t offset, uint8_t& out);
bool WM_ReadU16(const fnd::Bytes& message, size_t offset, uint16_t& out);
bool WM_ReadU32(const fnd::Bytes& message, size_t offset, uint32_t& out);
bool WM_ReadS32(const fnd::Bytes& message, size_t offset, int32_t& out);
bool WM_ReadU32(const uint8_t* data, size_t length, size_t offset, uint32_t& out);
bool WM_ReadS32(const uint8_t* data, size_t length, size_t offset, int32_t& out);
// The type and subtype of a message; 0 when it is shorter than its header.
uint16_t WM_MessageType(const fnd::Bytes& message);
uint16_t WM_MessageSubtype(const fnd::Bytes& message);

// `FillWiMAXMsg`: -1 for a null buffer; otherwise zero-fills all 10,244 bytes, sets type and
// subtype and answers payload length + 4.
int32_t FillWiMAXMsg(WiMAX_Message_Buffer* buffer, uint16_t type, uint16_t subtype, uint32_t payloadLength);

// The receiver of the chip's messages: the WiMAX device controller, and test doubles. It owns the
// type-name table and the dispatch by handler name.
class WiMAX_Callback_Target {
 public:
  using Handler = std::function<void(const fnd::Bytes& message)>;

  virtual ~WiMAX_Callback_Target() = default;

  // `initBeceemCallbackTypeNames`: builds the 27-row table once.
  void initBeceemCallbackTypeNames();
  // `nameForCallbackType:`: the table's name, or "Unknown".
  std::string nameForCallbackType(uint32_t type) const;
  // Whether the target answers the handler name (e.g. "callbackTYPE_MIB:").
  bool respondsToCallback(const std::string& selector) const;
  // Calls the handler of `selector`, or `callbackDefault` when there is none.
  void performCallback(const std::string& selector, const fnd::Bytes& message);

  // `callbackDefault:`: looks the type's name up and does nothing else.
  virtual void callbackDefault(const fnd::Bytes& message);
  // `callbackUnknown:`: the handler of types outside the table; does nothing.
  virtual void callbackUnknown(const fnd::Bytes& message) {}

 protected:
  // Registers the handler of one name ("callback" + type name + ":").
  void addCallback(const std::string& selector, Handler handler);

 private:
  std::map<uint32_t, std::string> mBeceemCallbackTypeNames;
  std::map<std::string, Handler> mHandlers;
};

// `gWiMAXDevice`: the current WiMAX controller, set at its SDK start and reset at its SDK stop (on
// the main thread); read on every thread. Not owned.
extern std::atomic<WiMAX_Callback_Target*> gWiMAXDevice;

// `WM_OpenWiMAXDevice`: opens the device (a second try after a failure) and registers the callback
// with the context; the handle, or -1 without registering anything.
int32_t WM_OpenWiMAXDevice(void (*callback)(void*, void*, uint32_t), void* context);
// `WM_SendWiMAXMessage`: sends and, on a result other than 0, logs
// "Error calling SendWiMAXMessage from %s: %d" with the caller's name. Answers the API's result.
int32_t WM_SendWiMAXMessage(const char* callerName, int32_t device, const void* buffer, uint32_t length);
// Builds a request of `type`/`subtype` with `payload` (at most 10,240 bytes) in a fresh buffer and
// sends it under `callerName`; -1 when the buffer cannot be made or the payload is too long.
int32_t WM_SendRequest(const char* callerName, int32_t device, uint16_t type, uint16_t subtype,
                       const uint8_t* payload = nullptr, uint32_t payloadLength = 0);
// `WM_Callback`: the callback registered with the API (context: a WiMAX_Callback_Target).
void WM_Callback(void* context, void* message, uint32_t length);

}  // namespace wimax
