// The reply parsers of Diag_Replies.h called directly, as pure functions of the reply's bytes.
//
// Input: byte 0 picks the parser (ReplyParsers.h), byte 1 is its parameter; the rest is the reply,
// in a buffer of its own size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ReplyParsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const auto& parsers = modemkitfuzz::replyParsers();
  const auto& parser = parsers[data[0] % parsers.size()];
  std::vector<uint8_t> reply(data + 2, data + size);
  parser.parse(Reply_Bytes(reply.data(), reply.size()), data[1]);
  return 0;
}
