// The outer-method session the EAP fuzz targets drive, begun through the exported entry as the
// supplicant begins it: the given user-data blob (in a buffer of its own size; empty: none), the
// type's default connection data. Ended when the object goes. Each packet sent is checked: a reply
// never claims more than its room, and the user data handed back is never larger than the blob
// the session holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "authcore/EapInterface.h"
#include "authcore/EapSession.h"
#include "authcore/Log.h"
#include "authcore/UserData.h"

namespace eapfuzz {

inline void Quiet(const char *) {}

class Session {
 public:
  Session(uint32_t type, std::vector<uint8_t> userData) : user(std::move(userData)), connection(kConnectionDataDefaultSize) {
    gSupplicantLog = &Quiet;
    FillDefaultConnectionData(connection.data(), type);
    input.dwSizeInBytes = kEapInputSize;
    input.pwszIdentity = identity.data();
    input.pwszPassword = password.data();
    input.bInitialId = 1;
    input.pConnectionData = connection.data();
    input.dwSizeOfConnectionData = static_cast<uint32_t>(connection.size());
    input.pUserData = user.empty() ? nullptr : user.data();
    input.dwSizeOfUserData = static_cast<uint32_t>(user.size());
    if (RasEapCustomBegin(&session, &input, type) != 0) session = nullptr;
  }
  ~Session() {
    if (session) authcore_table::RasEapEndTls(session);
  }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  bool Begun() const { return session != nullptr; }
  EapSession *Handler() const { return EapSession::From(session); }

  // One packet through RasEapMakeMessageTls with `replySize` bytes of room; its result.
  uint32_t Send(std::vector<uint8_t> &packet, uint32_t replySize) {
    reply.assign(replySize, 0);
    output = PPP_EAP_OUTPUT{};
    output.dwSizeInBytes = kEapOutputSize;
    uint32_t rc = authcore_table::RasEapMakeMessageTls(session, reinterpret_cast<PPP_EAP_PACKET *>(packet.data()),
                                                       reinterpret_cast<PPP_EAP_PACKET *>(reply.data()), replySize,
                                                       &output, &input);
    if (rc == 0 && (output.Action == kEapActionSend || output.Action == kEapActionSendAndDone)) {
      uint32_t length = static_cast<uint32_t>(reply[2]) << 8 | reply[3];
      if (replySize >= 4 && length > replySize) __builtin_trap();
    }
    if (rc == 0 && output.fSaveUserData) {
      if (output.dwSizeOfUserData > Handler()->userDataSize) __builtin_trap();
      volatile uint8_t last = output.pUserData[output.dwSizeOfUserData - 1];
      (void)last;
    }
    return rc;
  }

  PPP_EAP_OUTPUT output{};

 private:
  std::wstring identity = L"fuzz@example.net", password = L"secret";
  std::vector<uint8_t> user, connection, reply;
  PPP_EAP_INPUT input{};
  void *session = nullptr;
};

}  // namespace eapfuzz
