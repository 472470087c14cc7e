// The card's replies to the host's DIAG commands, through the real request cycle: each command
// writes its request (to /dev/null here) and the raw-request hook answers it with the next
// replies of the input, handed in through Process_Diag_Response as the reader thread would; the
// command then checks and decodes its reply.
//
// Input: byte 0 picks the command, byte 1 the card identity; then replies, each one control byte
// (bits 0-2: how many leading bytes to copy from the request, so that the reply echoes it; bit 3:
// another reply follows for the same request; bits 4-5: the size's high bits), one byte of size
// and the bytes. A request without a
// reply left times out after a few milliseconds.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ModemkitFuzzSupport.h"
#include "modemkit/Diag_Dispatcher.h"
#include "modemkit/Diag_Frame.h"
#include "modemkit/Diag_Loader.h"
#include "ReplyCommands.h"

namespace {

struct Reply {
  uint8_t copy;
  bool more;
  std::vector<uint8_t> bytes;
};

std::vector<Reply> g_replies;
size_t g_next = 0;

void OnRequest(Modemkit_Callback_Record* record) {
  if (!record || !record->data) return;
  // The request's payload, unframed.
  std::vector<uint8_t> request;
  modemkit::Diag_Frame_Decoder decoder(modemkit::kAssemblySize);
  decoder.feed(static_cast<const uint8_t*>(record->data), record->lengthOrValue.value,
               [&](const uint8_t* payload, size_t length) { request.assign(payload, payload + length); });
  while (g_next < g_replies.size()) {
    Reply& reply = g_replies[g_next++];
    std::vector<uint8_t> bytes = reply.bytes;
    for (size_t i = 0; i < reply.copy && i < bytes.size() && i < request.size(); ++i) bytes[i] = request[i];
    if (!bytes.empty()) Process_Diag_Response(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (!reply.more) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    Modemkit_Set_Time_Unit_Ms(1);
    Card().fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    Card().callbacks[kModemkitCallbackRawRequest].store(&OnRequest);
    return Card().fd >= 0;
  }();
  if (!ready || size < 2) return 0;
  const auto& commands = modemkitfuzz::replyCommands();
  const size_t which = data[0] % commands.size();
  modemkitfuzz::setCardIdentity(data[1]);
  g_replies.clear();
  g_next = 0;
  size_t at = 2;
  while (size - at >= 2) {
    Reply reply;
    reply.copy = data[at] & 7;
    reply.more = data[at] & 8;
    size_t n = data[at + 1] | static_cast<size_t>(data[at] & 0x30) << 4;
    at += 2;
    if (n > size - at) n = size - at;
    reply.bytes.assign(data + at, data + at + n);
    at += n;
    g_replies.push_back(std::move(reply));
  }
  commands[which]();
  Card().packets.flush_list();
  return 0;
}
