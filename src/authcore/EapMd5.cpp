// EAP-MD5 (type 4): the RFC 1994 challenge answered with the stored password.
#include "authcore/InnerMethods.h"

#include <cstring>
#include <new>
#include <string>

#include "authcore/EapMethod.h"
#include "authcore/InnerMethodSupport.h"
#include "authcore/Log.h"
#include "authcore/Md5.h"

using namespace inner_method;

namespace {

// Answers an EAP-MD5 challenge with a password taken from the caller's credential blob. A session
// holds only that password: Begin tries to read it, MakeMessage tries again if it is still
// missing, and End wipes and frees it. Nothing records how far the exchange has come, so each
// packet is judged on its own by code and type. A reply goes into the caller's buffer, and
// output->Action tells the caller whether to send it or to finish.
struct Md5Session {
  std::string password;
  bool hasPassword = false;
};

// Gives false and leaves *out alone when the blob is missing or shorter than InnerUserCredentials;
// the tail of a longer blob is ignored. The copy to a local avoids relying on the alignment of a
// plain byte pointer.
bool PasswordFromUserData(const PPP_EAP_INPUT *input, std::string *out) {
  if (!input || !input->pUserData || input->dwSizeOfUserData < sizeof(InnerUserCredentials))
    return false;
  InnerUserCredentials credentials;
  memcpy(&credentials, input->pUserData, sizeof(credentials));
  std::wstring wide = WideField(credentials.password, 128);
  *out = mschap::Utf8(wide);
  Wipe(wide);
  memset(&credentials, 0, sizeof(credentials));
  return true;
}

}  // namespace

extern "C" {

uint32_t EapMD5Begin(void **session, PPP_EAP_INPUT *input) {
  Log("Supplicant release: %d, %d, %d, %d", kReleaseMajor, kReleaseMinor, kReleasePatch,
      kReleaseBuild);
  if (!session) return 87;
  auto *s = new (std::nothrow) Md5Session;
  if (!s) return 8;
  // A missing password does not fail Begin, because EapMD5MakeMessage looks in its own input again
  // before it needs one.
  if (!input || !input->pUserData) {
    Log("%s", "EapMD5Challenge: RasEapBegin(): EAP input or pUserData is NULL.\n");
  } else {
    s->hasPassword = PasswordFromUserData(input, &s->password);
  }
  *session = s;
  return 0;
}

uint32_t EapMD5End(void *session) {
  if (!session) {
    Log("%s", "EapMD5Challenge: RasEapEnd(): received NULL work buffer\n");
    return 87;
  }
  auto *s = static_cast<Md5Session *>(session);
  Wipe(s->password);
  delete s;
  return 0;
}

uint32_t EapMD5MakeMessage(void *session, PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                           uint32_t replySize, PPP_EAP_OUTPUT *output, PPP_EAP_INPUT *input) {
  auto *s = static_cast<Md5Session *>(session);
  if (!output || !reply) {
    Log("%s", "EapMD5Challenge: EAP output or send packet is NULL.\n");
    return 87;
  }
  if (input) {
    if (input->fFlags & kEapFlagRouter) {
      Log("%s", "EapMD5Challenge: Routing not supported. Breaking authentication.\n");
      return 50;
    }
    if (input->fAuthenticator) {
      Log("%s", "EapMD5Challenge: Authenticator not supported. Breaking authentication.\n");
      return 50;
    }
    // The flag ends the session before received is looked at, so the packet may be null here.
    if (input->fSuccessPacketReceived) {
      Log("%s", "Eap-MD5Challenge: pEapInput->fSuccessPacketReceived == TRUE\n");
      output->Action = kEapActionDone;
      output->dwAuthResultCode = 0;
      return 0;
    }
  }
  if (!received) {
    Log("%s", "EapMD5Challenge: Receive packet is NULL. Not supported!\n");
    return 87;
  }
  if (!s) return 87;
  uint32_t length = PacketLength(received);
  if (received->Code == 3 || received->Code == 4) {
    if (length < 4) {
      Log("%s", "EapMD5Challenge: Received message too short.\n");
      return 87;
    }
    output->Action = kEapActionDone;
    if (received->Code == 3) {
      Log("%s", "EapMD5Challenge: << EAP-Success\n");
      output->dwAuthResultCode = 0;
    } else {
      Log("%s", "EapMD5Challenge: << EAP-Failure\n");
      output->dwAuthResultCode = 691;
    }
    return 0;
  }
  if (received->Code != 1) {
    Log("%s", "EapMD5Challenge: Received invalid EAP code.\n");
    return 87;
  }
  if (length < 5) {
    Log("%s", "EapMD5Challenge: Received message too short.\n");
    return 87;
  }
  const uint8_t *in = Bytes(received);
  // A request of another type is answered with a NAK naming MD5 as the wanted type: 4 header
  // bytes, the NAK type and one proposed type make 6.
  if (in[4] != kEapTypeMd5) {
    Log("%s", "EapMD5Challenge: Received invlid EAP type. Sending NAK packet.\n");
    if (replySize < 6) return 234;
    WriteHeader(reply, 2, received->Id, 6);
    Bytes(reply)[4] = kEapTypeNak;
    Bytes(reply)[5] = kEapTypeMd5;
    output->Action = kEapActionSend;
    return 0;
  }
  if (length < 7) {
    Log("%s", "EapMD5Challenge: Packet too short\n");
    return 87;
  }
  if (!s->hasPassword) s->hasPassword = PasswordFromUserData(input, &s->password);
  if (!s->hasPassword) {
    Log("%s",
        "EapMD5Challenge: Password is NULL both in RasEapBegin()                              and "
        "RasEapMakeMessage(). Breaking authentication\n");
    return 87;
  }
  uint32_t valueSize = in[5];
  // length is at least 7 here, so length - 6 cannot wrap. In a 22-byte packet, value size 16
  // leaves 22 - 6 - 16 = 0 bytes of name, while 17 exceeds the 16 bytes present and is refused.
  if (valueSize == 0 || valueSize > length - 6) {
    Log("%s", "EapMD5Challenge: Wrong value size or message size or packet length\n");
    return 87;
  }
  if (length - 6 - valueSize == 0)
    Log("%s", "EapMD5Challenge: Name field (see RFC1994) is not present, ignoring\n");
  Log("%s", "EapMD5Challenge: << Challenge\n");
  // 22 is 4 header bytes, the type, the value size and the 16-byte digest; the reply carries no
  // name.
  if (replySize < 22) return 234;
  Md5Context md5;
  MD5_Init(&md5);
  uint8_t identifier = received->Id;
  // RFC 1994 hashes identifier, password and challenge in this order; any other order gives a
  // digest the server rejects.
  MD5_Update(&md5, &identifier, 1);
  MD5_Update(&md5, reinterpret_cast<const unsigned char *>(s->password.data()),
             static_cast<uint32_t>(s->password.size()));
  MD5_Update(&md5, in + 6, valueSize);
  uint8_t *out = Bytes(reply);
  WriteHeader(reply, 2, identifier, 22);
  out[4] = kEapTypeMd5;
  out[5] = 16;
  MD5_Final(&md5, out + 6);
  memset(&md5, 0, sizeof(md5));
  output->Action = kEapActionSend;
  Log("%s", "EapMD5Challenge: >> Response\n");
  return 0;
}

}  // extern "C"

const EapInnerMethod kEapMd5Method = {kEapTypeMd5, EapMD5Begin, EapMD5End, EapMD5MakeMessage};
