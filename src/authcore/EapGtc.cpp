// GTC (type 6): the server's prompts answered with the stored password or, from the second prompt
// on, through the interactive step; the prompt data block.
#include "authcore/InnerMethods.h"

#include <cstring>
#include <new>
#include <string>

#include "authcore/EapMethod.h"
#include "authcore/InnerMethodSupport.h"
#include "authcore/Log.h"

using namespace inner_method;

// Runs the client side of GTC. BeginGtc turns the stored credentials or the caller's input into
// UTF-8 user and password strings and allocates the prompt block, so it has to run before
// MakeMessageGtc can serve a prompt. MakeMessageGtc then replies from the stored strings or hands
// the block to the interactive step; while waitingForInteractive is set, a call takes the user's
// response instead of reading a new prompt. The block is two fixed 1024-character wide fields that
// travel to and from that step as raw bytes.
EapGtcInteractiveData::EapGtcInteractiveData() {
  memset(serverMessage, 0, sizeof(serverMessage));
  memset(userResponse, 0, sizeof(userResponse));
}

EapGtcInteractiveData::EapGtcInteractiveData(const EapGtcInteractiveData &other) {
  memcpy(serverMessage, other.serverMessage, sizeof(serverMessage));
  memcpy(userResponse, other.userResponse, sizeof(userResponse));
}

EapGtcInteractiveData &EapGtcInteractiveData::operator=(const EapGtcInteractiveData &other) {
  if (this != &other) {
    memcpy(serverMessage, other.serverMessage, sizeof(serverMessage));
    memcpy(userResponse, other.userResponse, sizeof(userResponse));
  }
  return *this;
}

namespace {
// Clearing the whole field first leaves no tail of a longer earlier text. A text of 1500
// characters is cut to 1023, which keeps index 1023 for the terminator; null gives an empty field.
void CopyWide(wchar_t *field, const wchar_t *text) {
  memset(field, 0, 1024 * sizeof(wchar_t));
  if (!text) return;
  size_t n = 0;
  while (n < 1023 && text[n]) ++n;
  memcpy(field, text, n * sizeof(wchar_t));
  field[1023] = 0;
}
// Returns the length without the terminator; a null buffer only measures. A buffer must hold that
// count plus one, at most 1024 characters, because no size is passed in.
uint32_t ReadWide(const wchar_t *field, wchar_t *buffer) {
  size_t n = 0;
  while (n < 1023 && field[n]) ++n;
  if (buffer) {
    memcpy(buffer, field, n * sizeof(wchar_t));
    buffer[n] = 0;
  }
  return static_cast<uint32_t>(n);
}
}  // namespace

void EapGtcInteractiveData::SetServerMessage(const wchar_t *text) { CopyWide(serverMessage, text); }
void EapGtcInteractiveData::SetUserResponse(const wchar_t *text) { CopyWide(userResponse, text); }
uint32_t EapGtcInteractiveData::GetServerMessage(wchar_t *buffer) const {
  return ReadWide(serverMessage, buffer);
}
uint32_t EapGtcInteractiveData::GetUserResponse(wchar_t *buffer) const {
  return ReadWide(userResponse, buffer);
}

// The GTC part of Begin: the user and password from the stored credentials or the input, and the
// prompt data.
uint32_t MschapV2Handler::BeginGtc(PPP_EAP_INPUT *input) {
  std::wstring user, pass;
  // Stored credentials take precedence over the input. Domain CORP and name ann give CORP\ann; an
  // empty domain gives ann alone.
  if (haveCredentials) {
    std::wstring domain = WideField(credentials.domain, 128);
    std::wstring name = WideField(credentials.userName, 128);
    user = domain.empty() ? name : domain + L"\\" + name;
    pass = WideField(credentials.password, 128);
  } else {
    user = WideField(input->pwszIdentity, 1024);
    pass = input->pwszPassword ? WideField(input->pwszPassword, 1024) : std::wstring();
  }
  gtcUser = mschap::Utf8(user);
  gtcPassword = mschap::Utf8(pass);
  Wipe(pass);
  // The limit counts UTF-8 bytes, not characters: 300 two-byte characters make 600 and are
  // refused.
  if (gtcUser.size() > 512 || gtcPassword.size() > 512) return 1359;
  gtcData = new (std::nothrow) EapGtcInteractiveData;
  if (!gtcData) return 8;
  gtcState = 3;
  gtcFirstPrompt = true;
  if (!LoadUserAttributes(input->pUserAttributes)) return 8;
  HandleUserAttributes();
  return 0;
}

uint32_t MschapV2Handler::MakeMessageGtc(PPP_EAP_PACKET *received, PPP_EAP_PACKET *reply,
                                         uint32_t replySize, PPP_EAP_OUTPUT *output,
                                         PPP_EAP_INPUT *input) {
  if (received->Code == 3) {
    Log("%s", "EapGtc: << EAP-Success\n");
    output->Action = kEapActionDone;
    output->dwAuthResultCode = 0;
    return 0;
  }
  if (received->Code == 4) {
    Log("%s", "EapGtc: << EAP-Failure\n");
    output->Action = kEapActionDone;
    output->dwAuthResultCode = 691;
    return 0;
  }
  if (received->Code != 1) return 0;
  uint32_t length = PacketLength(received);
  // Four header bytes and the type byte are the minimum, so length - 5 below cannot wrap.
  if (length < 5) return 722;
  const uint8_t identifier = received->Id;
  auto sendText = [&](const std::string &text) -> uint32_t {
    uint32_t total = 5 + static_cast<uint32_t>(text.size());
    // Checked before anything is written: a 10-byte text needs 15 bytes, and a shorter reply
    // buffer stays untouched.
    if (total > 0xFFFF || replySize < total) return 234;
    WriteHeader(reply, 2, identifier, total);
    Bytes(reply)[4] = kEapTypeGtc;
    memcpy(Bytes(reply) + 5, text.data(), text.size());
    output->Action = kEapActionSend;
    return 0;
  };
  auto sendResponseForm = [&]() -> uint32_t {
    // For user ann and password pw the text is 9 + 3 + 1 + 2 + 1 = 16 bytes, a packet of 21.
    std::string text = "RESPONSE=" + gtcUser;
    text.push_back('\0');
    text += gtcPassword;
    text.push_back('\0');
    uint32_t rc = sendText(text);
    Wipe(text);
    if (rc == 0) {
      // A lone zero entry is an empty attribute list. It is not local to this call, so the pointer
      // handed out stays valid after the return.
      emptyAttributes[0] = {0, 0, nullptr};
      output->pUserAttributes = emptyAttributes;
    }
    return rc;
  };
  auto sendPasswordAlone = [&]() -> uint32_t {
    uint32_t rc = sendText(gtcPassword);
    if (rc == 0) {
      emptyAttributes[0] = {0, 0, nullptr};
      output->pUserAttributes = emptyAttributes;
    }
    return rc;
  };
  // States 1 and 2 answer with a fixed form whatever the prompt says.
  if (gtcState == 1) return verifiedTunnel ? sendResponseForm() : 0;
  if (gtcState == 2) return verifiedTunnel ? sendPasswordAlone() : 0;
  if (gtcState != 3) return 0;
  if (waitingForInteractive) {
    if (!input || !input->fDataReceivedFromInteractiveUI) {
      output->Action = kEapActionNone;
      return 1223;
    }
    uint32_t kind = 0;
    if (interactiveContext) memcpy(&kind, interactiveContext, 4);
    if (kind != kInteractiveGtcPrompt) return 1359;
    // The bytes are copied over the block as they are, so the size has to match exactly.
    if (input->dwSizeOfDataFromInteractiveUI != kInteractiveGtcSize || !input->pDataFromInteractiveUI)
      return 87;
    memcpy(static_cast<void *>(gtcData), input->pDataFromInteractiveUI, sizeof(EapGtcInteractiveData));
    // These bytes did not pass through the setters, so termination is forced before the fields are
    // read as strings.
    gtcData->serverMessage[1023] = gtcData->userResponse[1023] = 0;
    std::wstring response = WideField(gtcData->userResponse, 1024);
    std::string text = mschap::Utf8(response);
    Wipe(response);
    uint32_t rc = sendText(text);
    Wipe(text);
    // The wait ends only once the reply has been written; after a 234 a later call can deliver the
    // response again.
    if (rc == 0) waitingForInteractive = false;
    return rc;
  }
  std::wstring message = WidenText(Bytes(received) + 5, length - 5);
  if (message.size() > 1023) message.resize(1023);
  gtcData->SetServerMessage(message.c_str());
  bool challenge = message.compare(0, 10, L"CHALLENGE=") == 0;
  // The stored password goes out in clear text only inside a verified tunnel; otherwise the user
  // answers the prompt.
  if (challenge && verifiedTunnel) return sendResponseForm();
  // Cleared only after a successful send, so later plain prompts go to the user instead of
  // repeating the same password.
  if (!challenge && gtcFirstPrompt && !gtcPassword.empty() && verifiedTunnel) {
    uint32_t rc = sendPasswordAlone();
    if (rc == 0) gtcFirstPrompt = false;
    return rc;
  }
  AskInteractive(kInteractiveGtcPrompt, gtcData, sizeof(EapGtcInteractiveData), output);
  return 0;
}

extern "C" {

uint32_t EapGtcBegin(void **session, PPP_EAP_INPUT *input) {
  return RasMorvaneCustomBegin(session, input, kEapTypeGtc);
}

}  // extern "C"

// GTC shares the MS-CHAPv2 session's end and message entry points; the session tells the two
// apart by the type it began with.
const EapInnerMethod kEapGtcMethod = {kEapTypeGtc, EapGtcBegin, EapMschapV2End, EapMschapV2MakeMessage};
