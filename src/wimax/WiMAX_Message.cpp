/*
 * Builds and sends requests to the WiMAX device and routes the messages that come back to handlers
 * found by name. On the way out, WM_SendRequest has FillWiMAXMsg write the header, copies the
 * payload behind it and sends through WM_SendWiMAXMessage, which logs errors. On the way in,
 * WM_Callback turns the message type into a selector such as "callbackTYPE_STATISTICS:" and calls
 * that handler on the target passed as context. The target's names and its two fallback handlers
 * come from initBeceemCallbackTypeNames, so that has to run before messages can be told apart.
 * Numbers in messages are stored low byte first.
 */
#include "wimax/WiMAX_Message.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "sim/wimaxapi/WiMaxApi.h"

namespace wimax {

// Acts as a gate for WM_Callback, which drops messages while this is null. The handler is called
// on the context pointer, not on this one.
std::atomic<WiMAX_Callback_Target*> gWiMAXDevice{nullptr};

// Does no bounds check; the caller must make sure that offset + 1 lies inside the buffer.
// WM_PutU32 likewise needs four bytes.
void WM_PutU16(uint8_t* buffer, size_t offset, uint16_t value) {
  buffer[offset] = static_cast<uint8_t>(value);
  buffer[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void WM_PutU32(uint8_t* buffer, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WM_ReadU32(const uint8_t* data, size_t length, size_t offset, uint32_t& out) {
  // Testing the offset first keeps the unsigned subtraction from wrapping. On failure `out` keeps
  // its old value.
  if (!data || offset > length || length - offset < 4) return false;
  out = static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
        (static_cast<uint32_t>(data[offset + 2]) << 16) | (static_cast<uint32_t>(data[offset + 3]) << 24);
  return true;
}

bool WM_ReadS32(const uint8_t* data, size_t length, size_t offset, int32_t& out) {
  uint32_t u;
  if (!WM_ReadU32(data, length, offset, u)) return false;
  // Takes the same 32 bits as a signed number, so FFFFFFFF is read as -1.
  out = static_cast<int32_t>(u);
  return true;
}

bool WM_ReadU8(const fnd::Bytes& message, size_t offset, uint8_t& out) {
  if (offset >= message.size()) return false;
  out = message[offset];
  return true;
}

bool WM_ReadU16(const fnd::Bytes& message, size_t offset, uint16_t& out) {
  if (offset > message.size() || message.size() - offset < 2) return false;
  out = static_cast<uint16_t>(message[offset] | (message[offset + 1] << 8));
  return true;
}

bool WM_ReadU32(const fnd::Bytes& message, size_t offset, uint32_t& out) {
  return WM_ReadU32(message.data(), message.size(), offset, out);
}

bool WM_ReadS32(const fnd::Bytes& message, size_t offset, int32_t& out) {
  return WM_ReadS32(message.data(), message.size(), offset, out);
}

// Returns 0 for a message shorter than the header, so a result of 0 can also mean that there was
// no complete header.
uint16_t WM_MessageType(const fnd::Bytes& message) {
  uint16_t v = 0;
  if (message.size() < kWiMAXHeaderSize) return 0;
  WM_ReadU16(message, 0, v);
  return v;
}

uint16_t WM_MessageSubtype(const fnd::Bytes& message) {
  uint16_t v = 0;
  if (message.size() < kWiMAXHeaderSize) return 0;
  WM_ReadU16(message, 2, v);
  return v;
}

// Returns the number of bytes to send, header included: a payload of 8 gives 12. The payload
// length is neither stored in the message nor checked here. Since the whole buffer is cleared, the
// payload must be copied in after this call, as WM_SendRequest does.
int32_t FillWiMAXMsg(WiMAX_Message_Buffer* buffer, uint16_t type, uint16_t subtype, uint32_t payloadLength) {
  if (!buffer) return -1;
  std::memset(buffer->bytes, 0, sizeof buffer->bytes);
  WM_PutU16(buffer->bytes, 0, type);
  WM_PutU16(buffer->bytes, 2, subtype);
  return static_cast<int32_t>(payloadLength + 4);
}

// --- the receiver ----------------------------------------------------------------------------------

void WiMAX_Callback_Target::initBeceemCallbackTypeNames() {
  // A filled table means setup has been done. Returning here also keeps a later call from
  // replacing handlers registered since under the two selectors below.
  if (!mBeceemCallbackTypeNames.empty()) return;
  mBeceemCallbackTypeNames = {
      {1, "TYPE_NETWORK_SEARCH"},
      {2, "TYPE_NETWORK_ENTRY"},
      {4, "TYPE_AUTHENTICATION"},
      {6, "TYPE_SERVICE_FLOW"},
      {7, "TYPE_SS_INFO"},
      {8, "TYPE_START_LOG"},
      {10, "TYPE_VENDOR_SPECIFIC_INFO"},
      {11, "TYPE_MACADDRESS"},
      {12, "DEVICE_RESET_UNLOAD_TYPE"},
      {13, "TYPE_DEVICE_CONFIG"},
      {16, "TYPE_CHIPSET_CONTROL"},
      {17, "TYPE_STATISTICS"},
      {19, "TYPE_IDLE_MODE"},
      {21, "TYPE_MACMGMT"},
      {22, "TYPE_GPIO"},
      {23, "TYPE_HANDOFF_MESSAGE"},
      {24, "TYPE_MIB"},
      {25, "TYPE_NETWORK_LAYER_CONTROL"},
      {26, "TYPE_SLEEP_MODE"},
      {27, "TYPE_MAC_LOGING_INFO"},
      {28, "TYPE_ANTENNA_SWITCHING_SELECTION"},
      {29, "TYPE_SET_WIMAX_OPTIONS"},
      {30, "TYPE_SHUTDOWN"},
      {31, "TYPE_PHY_LOGING_INFO"},
      {33, "TYPE_OMADM"},
      {34, "TYPE_SECURITY"},
      {41, "TYPE_CID_TRACKING_LOG_CONTROL"},
  };
  // The handlers capture `this`, so they must not be called after this object is gone.
  addCallback("callbackDefault:", [this](const fnd::Bytes& m) { callbackDefault(m); });
  addCallback("callbackUnknown:", [this](const fnd::Bytes& m) { callbackUnknown(m); });
}

std::string WiMAX_Callback_Target::nameForCallbackType(uint32_t type) const {
  auto it = mBeceemCallbackTypeNames.find(type);
  return it == mBeceemCallbackTypeNames.end() ? std::string("Unknown") : it->second;
}

void WiMAX_Callback_Target::addCallback(const std::string& selector, Handler handler) {
  // Registering a selector again replaces its earlier handler.
  mHandlers[selector] = std::move(handler);
}

bool WiMAX_Callback_Target::respondsToCallback(const std::string& selector) const {
  return mHandlers.count(selector) != 0;
}

void WiMAX_Callback_Target::performCallback(const std::string& selector, const fnd::Bytes& message) {
  auto it = mHandlers.find(selector);
  if (it != mHandlers.end())
    it->second(message);
  else
    callbackDefault(message);
}

void WiMAX_Callback_Target::callbackDefault(const fnd::Bytes& message) {
  (void)nameForCallbackType(WM_MessageType(message));
}

// --- the API wrappers ------------------------------------------------------------------------------

int32_t WM_OpenWiMAXDevice(void (*callback)(void*, void*, uint32_t), void* context) {
  // Opening is tried twice, with -1 meaning failure. The first failure is announced only by the
  // retry text, and the callback is registered only once a handle has been obtained.
  int32_t handle = OpenWiMAXDevice();
  if (handle == -1) {
    std::fputs("\n Opening device handle... ", stdout);
    handle = OpenWiMAXDevice();
    if (handle == -1) {
      std::fputs(" Failed", stdout);
      std::fputs("\n Error opening device handle !!!, exiting...", stdout);
      std::fflush(stdout);
      return -1;
    }
    std::fputs(" Success", stdout);
    std::fflush(stdout);
  }
  RegisterCallback(handle, callback, context);
  return handle;
}

int32_t WM_SendWiMAXMessage(const char* callerName, int32_t device, const void* buffer, uint32_t length) {
  const int32_t result = SendWiMAXMessage(device, buffer, length);
  // Any result other than 0 counts as an error; it is logged with the caller's name and still
  // returned, so the caller can react.
  if (result != 0)
    app::Controller_Log(
        fmt::format("Error calling SendWiMAXMessage from {}: {}", callerName ? callerName : "(null)", result));
  return result;
}

int32_t WM_SendRequest(const char* callerName, int32_t device, uint16_t type, uint16_t subtype,
                       const uint8_t* payload, uint32_t payloadLength) {
  // Must come before the copy below, which relies on this limit to stay inside the buffer.
  if (payloadLength > kWiMAXMaxPayload) return -1;
  // The nothrow form reports lack of memory as null, so the caller gets -1 and no exception.
  std::unique_ptr<WiMAX_Message_Buffer> buffer(new (std::nothrow) WiMAX_Message_Buffer);
  if (!buffer) return -1;
  const int32_t length = FillWiMAXMsg(buffer.get(), type, subtype, payloadLength);
  // With a null payload and a length above 0, the message goes out with that many zero bytes, left
  // by FillWiMAXMsg.
  if (payload && payloadLength) std::memcpy(buffer->bytes + kWiMAXHeaderSize, payload, payloadLength);
  return WM_SendWiMAXMessage(callerName, device, buffer->bytes, static_cast<uint32_t>(length));
}

void WM_Callback(void* context, void* message, uint32_t length) {
  // A flag is used so that both checks run, and both problems are logged when they occur together.
  bool dispatch = true;
  if (!context) {
    app::Controller_Log("***** Appcallback called with null device controller *****");
    dispatch = false;
  }
  if (!gWiMAXDevice.load(std::memory_order_acquire)) {
    app::Controller_Log("***** WM_Callback called with NULL global device controller *****");
    dispatch = false;
  }
  if (!dispatch) return;
  if (!message) {
    app::Controller_Log("***** Appcallback called with null buffer *****");
    return;
  }
  // The cast from void* is unchecked, so the context given to WM_OpenWiMAXDevice must have been a
  // WiMAX_Callback_Target pointer when it was converted.
  auto* target = static_cast<WiMAX_Callback_Target*>(context);
  const auto* bytes = static_cast<const uint8_t*>(message);
  // Handlers work on this copy and not on the memory passed in by the caller.
  const fnd::Bytes data(bytes, bytes + length);
  uint16_t type = 0;
  // A message of under two bytes keeps type 0. That has no name in the table, so the selector
  // becomes "callbackUnknown:". The bytes 11 00 give 17 and "callbackTYPE_STATISTICS:".
  if (length >= 2) type = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  const std::string selector = "callback" + target->nameForCallbackType(type) + ":";
  if (target->respondsToCallback(selector))
    target->performCallback(selector, data);
  else
    target->callbackDefault(data);
}

}  // namespace wimax
