// EAP packets through an outer-method session (EAP-TLS, TTLS, PEAP, FAST) in each of its states,
// through the method table's RasEapMakeMessageTls as the supplicant calls it.
//
// Input: byte 0 picks the method (bits 0-1) and the state the packets meet (bits 2-3: 0 fresh,
// 1 after a Start, 2 handshake finished, 3 phase 2 finished; the last two are set on the session
// after the Start, since no server completes a handshake here); with bit 4 set, the caller's
// user-data blob follows byte 1 (a 2-byte big-endian size and that many bytes; else the default
// blob); byte 1 picks the reply room; then packets, each a 2-byte big-endian size and that many
// bytes. A packet's header length never exceeds its bytes (the caller's guarantee); each packet
// sits in a buffer of its own size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "authcore/EapFuzzSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  static const uint32_t kTypes[] = {13, 21, 25, 43};
  const uint32_t type = kTypes[data[0] & 3];
  const uint32_t wantedState = (data[0] >> 2) & 3;
  static const uint32_t kReplySizes[] = {1024, 1400, 64, 16, 4096, 300, 9, 2000};
  const uint32_t replySize = kReplySizes[data[1] & 7];
  const bool callersUserData = data[0] & 0x10;
  data += 2;
  size -= 2;

  std::vector<uint8_t> user(kUserDataDefaultSize);
  FillDefaultUserData(user.data());
  if (callersUserData) {
    if (size < 2) return 0;
    size_t n = static_cast<size_t>(data[0]) << 8 | data[1];
    if (n > size - 2) n = size - 2;
    user.assign(data + 2, data + 2 + n);
    data += 2 + n;
    size -= 2 + n;
  }
  eapfuzz::Session session(type, std::move(user));
  if (!session.Begun()) return 0;
  if (wantedState >= 1) {
    std::vector<uint8_t> start = {1, 1, 0, 6, static_cast<uint8_t>(type), kEapTlsFlagStart};
    if (session.Send(start, replySize) == 0 && wantedState >= 2) session.Handler()->state = wantedState;
  }
  size_t at = 0;
  while (size - at >= 2) {
    size_t n = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    if (n > size - at) n = size - at;
    if (n < 4) {
      at += n;
      continue;
    }
    std::vector<uint8_t> packet(data + at, data + at + n);
    at += n;
    uint32_t claimed = static_cast<uint32_t>(packet[2]) << 8 | packet[3];
    if (claimed > n) {
      packet[2] = static_cast<uint8_t>(n >> 8);
      packet[3] = static_cast<uint8_t>(n);
    }
    session.Send(packet, replySize);
  }
  return 0;
}
