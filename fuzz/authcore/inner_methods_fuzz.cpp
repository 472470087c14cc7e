// EAP packets through the inner methods (EAP-MD5, EAP-MSCHAPv2, EAP-GTC) as the tunnel hands them
// over, through the method table's RasEapMakeMessage.
//
// Input: byte 0 picks the method (bits 0-1), whether the tunnel is verified (bit 2) and whether
// the packets come with an answer of the interactive UI (bit 3; bits 4-5 its size); then packets,
// each a 2-byte big-endian size and that many bytes (header length never above the bytes, each
// packet in a buffer of its own size).
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

#include "authcore/EapInterface.h"
#include "authcore/InnerMethods.h"
#include "authcore/Log.h"

namespace {
void Quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  gSupplicantLog = &Quiet;
  if (size < 1) return 0;
  static const uint32_t kTypes[] = {kEapTypeMd5, kEapTypeMsChapV2, kEapTypeGtc, kEapTypeMsChapV2};
  static const uint32_t kUiSizes[] = {2052, 1024, 8192, 7};
  const uint8_t mode = data[0];
  ++data;
  --size;
  PPP_EAP_INFO info{};
  if (RasEapGetInfoChap(kTypes[mode & 3], &info) != 0 || !info.RasEapBegin) return 0;
  InnerUserCredentials credentials{};
  wcscpy(credentials.userName, L"fuzz");
  wcscpy(credentials.password, L"secret");
  std::wstring identity = L"fuzz", password = L"secret";
  std::vector<uint8_t> ui(8192, 0);
  PPP_EAP_INPUT input{};
  input.dwSizeInBytes = kEapInputSize;
  input.fFlags = (mode & 4) ? static_cast<uint32_t>(kEapFlagVerifiedTunnel) : 0u;
  input.pwszIdentity = identity.data();
  input.pwszPassword = password.data();
  input.pUserData = reinterpret_cast<uint8_t *>(&credentials);
  input.dwSizeOfUserData = sizeof credentials;
  input.fDataReceivedFromInteractiveUI = (mode & 8) != 0;
  input.pDataFromInteractiveUI = ui.data();
  input.dwSizeOfDataFromInteractiveUI = kUiSizes[(mode >> 4) & 3];
  void *session = nullptr;
  if (info.RasEapBegin(&session, &input) != 0) return 0;
  std::vector<uint8_t> reply(700);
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
    PPP_EAP_OUTPUT output{};
    info.RasEapMakeMessage(session, reinterpret_cast<PPP_EAP_PACKET *>(packet.data()),
                           reinterpret_cast<PPP_EAP_PACKET *>(reply.data()), static_cast<uint32_t>(reply.size()),
                           &output, &input);
    if (output.Action == kEapActionSend) {
      uint32_t length = static_cast<uint32_t>(reply[2]) << 8 | reply[3];
      if (length > reply.size()) __builtin_trap();
    }
  }
  info.RasEapEnd(session);
  return 0;
}
