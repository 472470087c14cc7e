// EAP packets through an outer-method session (EAP-TLS, TTLS, PEAP, FAST) in each of its states,
// through the method table's RasEapMakeMessageTls as the supplicant calls it.
//
// Input: byte 0 picks the method (bits 0-1) and the state the packets meet (bits 2-3: 0 fresh,
// 1 after a Start, 2 handshake finished, 3 phase 2 finished; the last two are set on the session
// after the Start, since no server completes a handshake here); byte 1 picks the reply room;
// then packets, each a 2-byte big-endian size and that many bytes. A packet's header length never
// exceeds its bytes (the caller's guarantee); each packet sits in a buffer of its own size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "authcore/EapInterface.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"
#include "authcore/UserData.h"

namespace {

void Quiet(const char *) {}

std::vector<uint8_t> StartPacket(uint8_t type) { return {1, 1, 0, 6, type, kEapTlsFlagStart}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 2) return 0;
  static const uint32_t kTypes[] = {13, 21, 25, 43};
  const uint32_t type = kTypes[data[0] & 3];
  const uint32_t wantedState = (data[0] >> 2) & 3;
  static const uint32_t kReplySizes[] = {1024, 1400, 64, 16, 4096, 300, 9, 2000};
  const uint32_t replySize = kReplySizes[data[1] & 7];
  data += 2;
  size -= 2;

  std::wstring identity = L"fuzz@example.net", password = L"secret";
  std::vector<uint8_t> user(kUserDataDefaultSize), connection(kConnectionDataDefaultSize);
  FillDefaultUserData(user.data());
  FillDefaultConnectionData(connection.data(), type);
  PPP_EAP_INPUT input{};
  input.dwSizeInBytes = kEapInputSize;
  input.pwszIdentity = identity.data();
  input.pwszPassword = password.data();
  input.bInitialId = 1;
  input.pConnectionData = connection.data();
  input.dwSizeOfConnectionData = static_cast<uint32_t>(connection.size());
  input.pUserData = user.data();
  input.dwSizeOfUserData = static_cast<uint32_t>(user.size());
  void *session = nullptr;
  if (RasEapCustomBegin(&session, &input, type) != 0) return 0;
  std::vector<uint8_t> reply(replySize);
  PPP_EAP_OUTPUT output{};
  output.dwSizeInBytes = kEapOutputSize;
  auto send = [&](std::vector<uint8_t> &packet) {
    output = PPP_EAP_OUTPUT{};
    output.dwSizeInBytes = kEapOutputSize;
    uint32_t rc = authcore_table::RasEapMakeMessageTls(session, reinterpret_cast<PPP_EAP_PACKET *>(packet.data()),
                                                       reinterpret_cast<PPP_EAP_PACKET *>(reply.data()),
                                                       replySize, &output, &input);
    if (rc == 0 && (output.Action == kEapActionSend || output.Action == kEapActionSendAndDone)) {
      uint32_t length = static_cast<uint32_t>(reply[2]) << 8 | reply[3];
      if (replySize >= 4 && length > replySize) __builtin_trap();
    }
    return rc;
  };
  if (wantedState >= 1) {
    std::vector<uint8_t> start = StartPacket(static_cast<uint8_t>(type));
    if (send(start) == 0 && wantedState >= 2) EapSession::From(session)->state = wantedState;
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
    send(packet);
  }
  authcore_table::RasEapEndTls(session);
  return 0;
}
