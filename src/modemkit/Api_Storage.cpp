// Card storage, port configuration, raw requests and the vendor feature of the exported interface.
#include <strings.h>

#include <cstring>
#include <memory>
#include <mutex>

#include "modemkit/Api_Common.h"
#include "modemkit/Diag_Commands.h"
#include "modemkit/NV_Items.h"
#include "platform/StorageDevices.h"

namespace {

constexpr uint16_t kCardVendor = 0x1410;
const char kBrisklane[] = "CRLD_Brisklane";

// Guards both pointers below and is also held while volumes are ejected.
std::mutex g_storage_mutex;
platform::StorageDevices* g_storage = nullptr;  // a test's, or the system's
std::unique_ptr<platform::StorageDevices> g_system_storage;

// Call with g_storage_mutex held. A device set from outside takes precedence; otherwise the system
// one is created on first use and kept for later calls.
platform::StorageDevices& storage() {
  if (g_storage) return *g_storage;
  if (!g_system_storage) g_system_storage = platform::StorageDevices::system();
  return *g_system_storage;
}

// Kind 0 takes every volume, 1 only memory cards, 2 only volumes that are not memory cards.
// Another value matches nothing.
bool kind_matches(int kind, const platform::StorageVolume& v) {
  switch (kind) {
    case 0: return true;
    case 1: return v.memory_card;
    case 2: return !v.memory_card;
    default: return false;
  }
}

}  // namespace

void Modemkit_Set_Storage_Devices(platform::StorageDevices* devices) {
  std::lock_guard<std::mutex> g(g_storage_mutex);
  // Only the pointer is stored, so the object must stay alive until it is replaced. Passing null
  // goes back to the system devices.
  g_storage = devices;
}

// Ejects the volumes of the one card whose serial port is the port this library opened.
int ejectMediaIfDeviceMatchesSerialPort(int kind, const platform::UsbStorageDevice& device, const char* port,
                                        platform::StorageDevices& devices) {
  bool ours = false;
  for (const auto& p : device.serial_ports)
    if (::strcasecmp(p.c_str(), port) == 0) ours = true;
  // 1 tells the caller to try the next device. 0 means this was the right card, even if none of
  // its volumes qualified for ejecting.
  if (!ours) return 1;
  for (const auto& v : device.volumes)
    if (v.ejectable && kind_matches(kind, v)) devices.eject(v);
  return 0;
}

extern "C" {

MODEMKIT_API int detectDeviceAndUnmountMedia(int kind) {
  // One byte longer than the stored path, so the copy is terminated even when the path fills its
  // field. An empty path means there is no port to match, and the call returns 1.
  char port[sizeof Card().device_path + 1] = {};
  std::memcpy(port, Card().device_path, sizeof Card().device_path);
  if (port[0] == '\0') return 1;
  // Held through the whole search and the ejecting, so the device object can't be swapped while it
  // is in use. The mutex is not recursive, so the device code must not call
  // Modemkit_Set_Storage_Devices from here.
  std::lock_guard<std::mutex> g(g_storage_mutex);
  platform::StorageDevices& devices = storage();
  // The loop stops at the first device whose serial port matches. The result is 0 whether or not
  // one was found.
  for (const auto& d : devices.devices(kCardVendor, {0x4100, 0x6000}))
    if (ejectMediaIfDeviceMatchesSerialPort(kind, d, port, devices) == 0) break;
  return 0;
}

MODEMKIT_API int IsMassStorageEnabled(char* enabled) {
  if (!Loader_Started()) return 201;
  if (enabled == nullptr) return 209;
  uint8_t v = 0;
  Modemkit_Status st = diag_mass_storage_enable_flag_get(&v);
  // This status gets its own code so that callers can tell a model without the flag (212) from a
  // failed request (204).
  if (st == kMKNotOnModel) return 212;
  if (st != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int EnableMassStorage(int enable) {
  if (!Loader_Started()) return 201;
  Modemkit_Status st = diag_mass_storage_enable_flag_set(enable ? 1 : 0);
  if (st == kMKNotOnModel) return 212;
  if (st != kMKSuccess) return 204;
  if (enable) return 104;
  // Volumes are ejected only after the card has accepted the new flag, so a refused request leaves
  // them mounted. Kind 2 leaves memory cards alone.
  detectDeviceAndUnmountMedia(2);
  return 0;
}

// Target 0 covers the memory card slot and the mass storage flag, 1 only the slot, 2 only the
// flag; 3 is answered with 212 and larger values with 209.
MODEMKIT_API int SetMassStorageMode(uint32_t target, int enable) {
  if (!Loader_Started()) return 201;
  if (target > 3) return 209;
  if (target == 3) return 212;
  if (target == 2) return EnableMassStorage(enable);
  Modemkit_Status st = enable_external_memory_card_slot(enable ? 1 : 0);
  int slot;
  if (st == kMKSuccess) {
    // Kind 1 limits the ejecting to memory cards, matching the slot that was just switched off.
    if (!enable) detectDeviceAndUnmountMedia(1);
    slot = enable ? 104 : 0;
  } else {
    slot = st == kMKNotOnModel ? 212 : 204;
  }
  if (target == 1) return slot;
  // For target 0 the flag is set even if the slot step failed, and in that case its result becomes
  // the answer.
  int storage_result = EnableMassStorage(enable);
  if (st == kMKSuccess) return enable ? 104 : 0;
  return storage_result;
}

MODEMKIT_API int GetMassStorageMode(Modemkit_Mass_Storage_State* state) {
  if (!Loader_Started()) return 201;
  if (state == nullptr) return 209;
  // Clearing first gives each field three states: 1 for on, 2 for off, and 0 when the card could
  // not be asked. Failed reads do not change the return value, so callers have to check for 0.
  std::memset(state, 0, sizeof *state);
  uint8_t slot = 0;
  if (get_external_memory_card_slot_status(&slot) == kMKSuccess) state->memoryCardSlot = slot ? 1 : 2;
  char ms = 0;
  if (IsMassStorageEnabled(&ms) == 0) state->massStorage = ms ? 1 : 2;
  return 0;
}

MODEMKIT_API int EnableAutoInstall(int enable) {
  if (!Loader_Started()) return 201;
  return diag_autoinstall_enable_set(enable ? 1 : 0) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int IsAutoInstallEnabled(char* enabled) {
  if (!Loader_Started()) return 201;
  if (enabled == nullptr) return 209;
  uint8_t v = 0;
  if (diag_autoinstall_enable_get(&v) != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int SetAutoInstallEnableTimeout(uint32_t timeout) {
  if (!Loader_Started()) return 201;
  return diag_autoinstall_disable_timeout_set(static_cast<uint8_t>(timeout & 0xFF)) == kMKSuccess ? 0 : 204;
}

MODEMKIT_API int GetAutoInstallEnableTimeout(char* timeout) {
  if (!Loader_Started()) return 201;
  if (timeout == nullptr) return 209;
  uint8_t v = 0;
  if (diag_autoinstall_disable_timeout_get(&v) != kMKSuccess) return 204;
  *timeout = static_cast<char>(v);
  return 0;
}

MODEMKIT_API int EnableDMInterface(int enable) {
  return enable_dm_interface(enable ? 1 : 0) == kMKSuccess ? 104 : 204;
}

MODEMKIT_API int IsDMInterfaceEnabled(char* enabled) {
  if (enabled == nullptr) return 209;
  uint8_t v = 0;
  if (is_dm_interface_enabled(&v) != kMKSuccess) return 204;
  *enabled = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int UseDMInterface(int use) {
  uint8_t dm = 0;
  if (is_dm_interface_enabled(&dm) != kMKSuccess) return 0;
  if (!dm) return 1;
  uint8_t f1 = 0, f2 = 0;
  Modemkit_Status st = diag_multiport_event_filter_get(1, &f1, &f2);
  // Filter failures are returned as the raw Modemkit_Status, not as one of the interface's result
  // codes.
  if (st != kMKSuccess) return st;
  uint8_t want = use ? 1 : 0;
  // The filter is written only when one of its two bytes differs from the wanted value; if both
  // already match, no set request goes out.
  if (f1 == want && f2 == want) return 0;
  return diag_multiport_event_filter_set(1, want, want);
}

MODEMKIT_API int IsUsingDMInterface(char* using_) {
  if (using_ == nullptr) return 209;
  *using_ = 0;
  uint8_t dm = 0;
  Modemkit_Status st = is_dm_interface_enabled(&dm);
  if (st != kMKSuccess) return st;
  if (!dm) return 0;
  uint8_t f1 = 0, f2 = 0;
  st = diag_multiport_event_filter_get(1, &f1, &f2);
  // Both filter bytes must be exactly 1, the value UseDMInterface writes to turn this on. If only
  // one is set, the interface counts as not in use.
  if (st != kMKSuccess) return st;
  *using_ = (f1 == 1 && f2 == 1) ? 1 : 0;
  return 0;
}

MODEMKIT_API int SendDMRequest(const uint8_t* bytes, int count) {
  if (!Loader_Started()) return 201;
  // The sign is checked before the cast, as a negative count would become a huge unsigned length.
  if (bytes == nullptr || count <= 0) return 209;
  return diag_prepare_n_send_req(bytes, static_cast<uint32_t>(count)) == kMKSuccess ? 0 : 405;
}

MODEMKIT_API int SendHDLCDMRequest(const uint8_t* bytes, int length) {
  if (!Loader_Started()) return 201;
  if (bytes == nullptr || length <= 0) return 209;
  return diag_send_hdlc_dm_req(bytes, static_cast<uint32_t>(length)) == kMKSuccess ? 0 : 405;
}

MODEMKIT_API int GetVendorFeature(const char* name, int* value) {
  if (!Loader_Started()) return 201;
  if (name == nullptr || value == nullptr) return 209;
  // The checks run from cheap to costly: an unknown name gives 700 and another carrier 701, both
  // before the feature itself is queried on the card.
  if (std::strcmp(name, kBrisklane) != 0) return 700;
  if (GetCarrierID() != 1) return 701;
  uint8_t v = 0;
  Modemkit_Status st = is_brisklane_enabled(&v);
  if (st == kMKNotOnModel) return 212;
  if (st != kMKSuccess) return 204;
  *value = v ? 1 : 0;
  return 0;
}

MODEMKIT_API int SetVendorFeature(const char* name, int value) {
  if (!Loader_Started()) return 201;
  if (name == nullptr) return 209;
  if (std::strcmp(name, kBrisklane) != 0) return 700;
  if (GetCarrierID() != 1) return 701;
  uint8_t changed = 0;
  Modemkit_Status st = enable_brisklane(value ? 1 : 0, &changed);
  if (st == kMKNotOnModel) return 212;
  if (st != kMKSuccess) return 204;
  // 104 is returned only when the card layer reports a real change; setting the value it already
  // had gives 0.
  return changed ? 104 : 0;
}

}  // extern "C"
