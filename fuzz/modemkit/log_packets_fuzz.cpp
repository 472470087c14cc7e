// Event reports and log packets from the card through Process_Diag_Response, with the state the
// packets feed set by the input: byte 0 the card identity, byte 1 bit 0 the field-test table
// present, bit 1 an SMS read waiting for its log packet, bit 2 a request in progress.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "ModemkitFuzzSupport.h"
#include "modemkit/Diag_Dispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  modemkitfuzz::setCardIdentity(data[0]);
  const uint8_t flags = data[1];
  std::vector<char> table(kFieldTestEntryCount * kFieldTestEntrySize, '\0');
  if (flags & 1) {
    std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
    Card().field_test.values = table.data();
    Card().field_test.enabled.store(true);
  }
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    Card().waiting_sms_read = flags & 2;
  }
  Card().send_in_process.store(flags & 4);
  // The payload in a buffer of its own size.
  std::vector<uint8_t> payload(data + 2, data + size);
  Process_Diag_Response(payload.data(), static_cast<uint32_t>(payload.size()));
  Card().send_in_process.store(false);
  Card().packets.flush_list();
  {
    std::lock_guard<std::mutex> g(Card().sms_read_mutex);
    Card().waiting_sms_read = false;
  }
  {
    std::lock_guard<std::recursive_mutex> g(Card().field_test.mutex);
    Card().field_test.values = nullptr;
    Card().field_test.enabled.store(false);
  }
  return 0;
}
