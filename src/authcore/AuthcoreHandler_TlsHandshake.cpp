// The handshake driver of AuthcoreHandler: ClientHello, the server's flights in the order TLS 1.0
// prescribes, the client's flight, the server's Finished, the method keys, and EAP-TTLS phase 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "authcore/AuthcoreHandler.h"
#include "authcore/ByteOrder.h"
#include "authcore/CertSupport.h"
#include "authcore/DiffieHellman.h"
#include "authcore/EapMethod.h"
#include "authcore/Hasher.h"
#include "authcore/Log.h"
#include "authcore/Md5.h"
#include "authcore/RandomSource.h"
#include "authcore/Rsa.h"
#include "authcore/ServerTrust.h"
#include "authcore/Sha1.h"
#include "authcore/TtlsAvp.h"
#include "authcore/UserData.h"

namespace {

// One row of the suite table. fill_agreed_security_parameters copies every field except the suite
// number and its name into the TLS context, so record protection and key derivation depend on
// these values being right together.
struct SuiteParameters {
  uint16_t suite;
  const char *name;
  uint32_t bulk, type;
  uint8_t keySize, keyMaterial, ivSize;
  uint32_t mac;
  uint8_t hashSize;
  uint32_t keyExchange, certificateRequired;
};

// A suite must have a row here as well as being offered; an offered suite without a row ends the
// handshake with an internal error. The stream suites carry type 0 and no IV. A keyExchange of 1
// marks the Diffie-Hellman suites, and certificateRequired is 0 only for the anonymous one.
const SuiteParameters kSuites[] = {
    {TLS_RSA_WITH_RC4_128_MD5, "TLS_RSA_WITH_RC4_128_MD5", 1, 0, 16, 16, 0, 1, 16, 0, 1},
    {TLS_RSA_WITH_RC4_128_SHA, "TLS_RSA_WITH_RC4_128_SHA", 1, 0, 16, 16, 0, 2, 20, 0, 1},
    {TLS_RSA_WITH_3DES_EDE_CBC_SHA, "TLS_RSA_WITH_3DES_EDE_CBC_SHA", 4, 1, 21, 24, 8, 2, 20, 0, 1},
    {TLS_DH_anon_WITH_AES_128_CBC_SHA, "TLS_DH_anon_WITH_AES_128_CBC_SHA", 7, 1, 16, 16, 16, 2, 20, 1, 0},
    {TLS_RSA_WITH_AES_128_CBC_SHA, "TLS_RSA_WITH_AES_128_CBC_SHA", 7, 1, 16, 16, 16, 2, 20, 0, 1},
    {TLS_DHE_RSA_WITH_AES_128_CBC_SHA, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA", 7, 1, 16, 16, 16, 2, 20, 1, 1},
};

// A wide string of the blob (32-bit characters, least significant byte first) as UTF-8 text of at
// most 256 bytes.
std::string WideField(const uint8_t *blob, uint32_t offset, uint32_t fieldBytes) {
  std::string out;
  // The field ends at the first zero character or at fieldBytes, whichever comes first, so a
  // completely filled field needs no terminator. For example, the character 0x20AC falls in the
  // three-byte case and becomes E2 82 AC. Values above 0x10FFFF encode to nothing and are dropped.
  for (uint32_t i = 0; i + 4 <= fieldBytes; i += 4) {
    uint32_t c = byteorder::GetLe32(blob + offset + i);
    if (c == 0) break;
    std::string encoded;
    if (c < 0x80) {
      encoded.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      encoded.push_back(static_cast<char>(0xC0 | (c >> 6)));
      encoded.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      encoded.push_back(static_cast<char>(0xE0 | (c >> 12)));
      encoded.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      encoded.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      encoded.push_back(static_cast<char>(0xF0 | (c >> 18)));
      encoded.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      encoded.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      encoded.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    // The limit is tested against the whole encoded character, so the text is never cut in the
    // middle of a UTF-8 sequence: with 255 bytes held, a two-byte character ends the loop.
    if (out.size() + encoded.size() > 256) break;
    out += encoded;
  }
  return out;
}

// Offsets of the messages in the raw handshake bytes of a flight.
std::vector<std::pair<uint32_t, uint32_t>> MessageSpans(const HigherProtocolData &data) {
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  uint32_t at = 0, n = data.handshake_length;
  // Each span covers the 4-byte header plus the body. A header at offset 0 announcing 38 bytes
  // gives the span (0, 42), and the next message starts at 42. Since at never passes n, the
  // unsigned subtraction cannot wrap; a message longer than the remaining bytes ends the walk and
  // gets no span.
  while (data.handshake && n - at >= 4) {
    uint32_t len = byteorder::GetBe24(&data.handshake[at + 1]);
    if (len > n - at - 4) break;
    spans.emplace_back(at, 4 + len);
    at += 4 + len;
  }
  return spans;
}

}  // namespace

AuthcoreHandler::AuthcoreHandler() = default;

// The server certificate is deleted before the context because the pointer to it lives in the
// context. This also cleans up after a SetUpTls that failed halfway, since every pointer is either
// tested first or handed to free, which accepts null.
AuthcoreHandler::~AuthcoreHandler() {
  if (tls) {
    if (tls->server_certificate) X509v3CertDelete(tls->server_certificate);
    TlsFreeContext(tls);
  }
  if (userData) {
    // The user data holds the password, the private key and the cached master secret, so it is
    // wiped over its full allocated size before it goes back to the heap.
    memset(userData, 0, userDataSize);
    free(userData);
  }
  free(connectionData);
  free(received);
  free(outgoing);
  memset(mskFirstHalf, 0, sizeof(mskFirstHalf));
  memset(mskSecondHalf, 0, sizeof(mskSecondHalf));
  memset(keyAttributeValues, 0, sizeof(keyAttributeValues));
}

// Prepares a handler for one EAP type: private copies of both blobs, a TLS context, the optional
// client certificate and the optional cached session. It has to succeed before BeginTlsHandshake,
// which refuses to run without a context. A client certificate that cannot be imported is logged
// but does not make setup fail.
bool AuthcoreHandler::SetUpTls(uint32_t type, const uint8_t *user, uint32_t userSize,
                               const uint8_t *connection, uint32_t connectionSize) {
  eapType = type;
  // Short input is padded with zeros up to the default size, so that later reads at fixed offsets
  // stay inside the allocation. Longer input keeps its own size, because the TLV list may extend
  // past the defaults.
  userDataSize = userSize < kUserDataDefaultSize ? kUserDataDefaultSize : userSize;
  userData = static_cast<uint8_t *>(calloc(1, userDataSize));
  connectionDataSize = connectionSize < kConnectionDataDefaultSize ? kConnectionDataDefaultSize : connectionSize;
  connectionData = static_cast<uint8_t *>(calloc(1, connectionDataSize));
  if (!userData || !connectionData) return false;
  if (user && userSize) memcpy(userData, user, userSize);
  else FillDefaultUserData(userData);
  if (connection && connectionSize) memcpy(connectionData, connection, connectionSize);
  else FillDefaultConnectionData(connectionData, type);
  if (!TlsNewContext(static_cast<uint8_t>(type), &tls)) return false;
  // The client certificate from the user data's certificate, key and passphrase.
  uint32_t certLength = 0, keyLength = 0, passLength = 0;
  unsigned char *cert = nullptr, *key = nullptr, *pass = nullptr;
  FindTlvInUserData(userData, kUserTlvClientCertificate, &certLength, &cert);
  FindTlvInUserData(userData, kUserTlvPrivateKey, &keyLength, &key);
  FindTlvInUserData(userData, kUserTlvPassphrase, &passLength, &pass);
  if (cert && key && certLength && keyLength) {
    std::string passphrase = pass ? std::string(reinterpret_cast<const char *>(pass), strnlen(reinterpret_cast<const char *>(pass), passLength)) : "";
    std::vector<uint8_t> der(keyLength + 1);
    uint32_t derLength = 0;
    // The key is tried as PEM first and otherwise taken byte for byte as unencrypted binary.
    // Either way derLength is set before it is passed on below, and both the decoded key and the
    // passphrase are wiped once the certificate record is built.
    if (!X509v3PEMPrivateKeyDecode(reinterpret_cast<const char *>(key), keyLength, passphrase.c_str(),
                                   der.data(), &derLength)) {
      Log("%s", "Authcore: Failed to parse private key as PEM file. Continuing as if it was in binary unencrypted format.");
      memcpy(der.data(), key, keyLength);
      derLength = keyLength;
    }
    setPrivKeyLen(derLength);
    tls->client_certificate = X509v3CertFromBuffers(cert, certLength, der.data(), derLength);
    memset(der.data(), 0, der.size());
    memset(passphrase.data(), 0, passphrase.size());
    if (!tls->client_certificate) {
      Log("%s", "Authcore: Failed to parse private key, assuming that it's in bad or unsupported format.");
      Log("%s", "Authcore: Failed to import certificate passed in UserData's TLVs. Continuing to search for acceptable certificate in local store.");
    }
  } else if (byteorder::GetLe32(userData + kUserTlvListLengthOffset) >= 8) {
    Log("%s", "Authcore: TLV data missing");
  }
  // Session resumption with the cached session.
  uint8_t cachedLength = userData[kUserSessionIdLengthOffset];
  // Resumption needs three things: the option in the connection data, the valid mark in the user
  // data, and an identifier of at most 32 bytes, the TLS maximum. The master secret is loaded
  // together with the identifier because a resumed session derives its keys from it without a new
  // key exchange.
  if (ConnectionWord(kConnSessionResumptionOffset) && byteorder::GetLe32(userData + kUserCredentialsValidOffset) &&
      cachedLength <= 32) {
    tls->session_id_length = cachedLength;
    memcpy(tls->session_id, userData + kUserSessionIdOffset, cachedLength);
    memcpy(tls->master_secret, userData + kUserMasterSecretOffset, 48);
  } else {
    tls->session_id_length = 0;
  }
  return true;
}

// Reads a little-endian option word. Without connection data it gives 0, so the options tested
// through it count as switched off.
uint32_t AuthcoreHandler::ConnectionWord(uint32_t offset) const {
  return connectionData ? byteorder::GetLe32(connectionData + offset) : 0;
}

// The suite list is a packed array of two-byte big-endian numbers, hence the step of 2 * i.
// Without a context nothing counts as offered.
bool AuthcoreHandler::Offered(uint16_t suite) const {
  for (uint32_t i = 0; tls && i < tls->cipher_suite_count; ++i)
    if (byteorder::GetBe16(tls->cipher_suites + 2 * i) == suite)
      return true;
  return false;
}

// Replaces the previous message with a copy of the new one. The old buffer is freed first, so
// bytes must not point into it. If allocation fails the length stays 0, which ContinueTlsHandshake
// answers with a protocol error.
void AuthcoreHandler::SetReceived(const uint8_t *bytes, uint32_t length) {
  free(received);
  received = static_cast<uint8_t *>(malloc(length ? length : 1));
  receivedLength = 0;
  if (received && length) {
    memcpy(received, bytes, length);
    receivedLength = length;
  }
}

void AuthcoreHandler::ClearOutgoing() {
  free(outgoing);
  outgoing = nullptr;
  outgoingLength = 0;
  outgoingSent = 0;
  sending = false;
}

// Must run before any keys are generated for the suite, since it sets the key, IV and hash sizes
// in the context. For a suite without a table row it returns false and leaves the context
// untouched.
bool AuthcoreHandler::fill_agreed_security_parameters(uint16_t suite) {
  for (const SuiteParameters &s : kSuites) {
    if (s.suite != suite) continue;
    tls->bulk_cipher_algorithm = s.bulk;
    tls->cipher_type = s.type;
    tls->key_size = s.keySize;
    tls->key_material_length = s.keyMaterial;
    tls->iv_size = s.ivSize;
    tls->mac_algorithm = s.mac;
    tls->hash_size = s.hashSize;
    tls->key_exchange = s.keyExchange;
    tls->server_certificate_required = s.certificateRequired;
    tls->is_exportable = 1;
    Log("Selected cipher suite: %s", s.name);
    return true;
  }
  return false;
}

// Queues the ClientHello and moves to step 1, waiting for the server's first flight. It refuses to
// start while a message is still queued, so that message is not mixed with the new one.
uint32_t AuthcoreHandler::BeginTlsHandshake() {
  if (!tls || outgoingLength) return kTlsOutcomeInternal;
  const uint8_t types[] = {client_hello};
  if (TlsAddHandshake(tls, types, 1, &outgoing, &outgoingLength, userData) != 1) {
    ClearOutgoing();
    return kTlsOutcomeInternal;
  }
  sending = true;
  handshakeStep = 1;
  return kTlsOutcomeContinue;
}

// Handles one complete server message taken from received and leaves any reply in outgoing. The
// parsed records and message structures belong to this method: the flight processors only borrow
// them, and they are released here whatever outcome comes back. Alerts are handled first, then a
// resumed session, then the step counter.
uint32_t AuthcoreHandler::ContinueTlsHandshake(PPP_EAP_INPUT *input, PPP_EAP_OUTPUT *output) {
  ClearOutgoing();
  if (!tls || !received || receivedLength == 0) return kTlsOutcomeProtocolError;
  const uint8_t *d = received;
  uint32_t n = receivedLength;
  // A. A flight that begins with a ServerHello: check its record and take its random and suite.
  if (n >= 9 && d[0] == HANDSHAKE && d[5] == server_hello) {
    if (d[1] != 3 || d[2] != 1) {
      Log("%s", "Authcore: Server Hello wrong version");
      return kTlsOutcomeProtocolError;
    }
    uint32_t recordLength = byteorder::GetBe16(d + 3);
    uint32_t bodyLength = byteorder::GetBe24(d + 6);
    // The record must fit in what arrived and the hello must fit in the record. With n = 100 the
    // record may claim up to 95 bytes, and the hello body within it up to 91.
    if (recordLength > n - 5 || bodyLength + 4 > recordLength) {
      Log("%s", "Authcore: Server Hello wrong length");
      return kTlsOutcomeProtocolError;
    }
    Handshake hello{};
    if (!sMakeHandshakeFromBuffer(&hello, d + 9, server_hello, bodyLength, tls)) {
      TlsFreeHandshake(&hello);
      Log("%s", "Authcore: Unable to parse server hello");
      return kTlsOutcomeProtocolError;
    }
    memcpy(tls->server_random, hello.random, 32);
    uint16_t suite = byteorder::GetBe16(hello.cipher_suite);
    // A suite that was not offered is refused with the first flight's checks.
    if (Offered(suite) && !fill_agreed_security_parameters(suite)) {
      Log("%s", "Authcore: Server's cipher suite found but not processed");
      return kTlsOutcomeInternal;
    }
    // Resumption is recognised by the server echoing the identifier we sent. If none was sent, our
    // length is 0 and cannot equal the non-zero length required here, so a fresh session is never
    // mistaken for a resumed one.
    if (hello.session_id_length == 0) {
      Log("%s", "Authcore: Server doesn't support session resumtion (or it is disabled)");
    } else if (hello.session_id_length == tls->session_id_length &&
               memcmp(hello.session_id, tls->session_id, hello.session_id_length) == 0) {
      Log("%s", "Authcore: Resuming session");
      tls->session_resumed = 1;
    }
    // A new session stores its identifier in the user data now; the matching master secret follows
    // in ProcessServerMessagesFromCertificate. A resumed session leaves the cached pair alone and
    // generates its keys at once.
    if (!tls->session_resumed) {
      userData[kUserSessionIdLengthOffset] = hello.session_id_length;
      memset(userData + kUserSessionIdOffset, 0, 32);
      memcpy(userData + kUserSessionIdOffset, hello.session_id, hello.session_id_length);
    } else if (Offered(suite) && !sGenerateKeys(tls)) {
      Log("%s", "Authcore: Unable to generate keys in session resumption");
      return kTlsOutcomeInternal;
    }
    TlsFreeHandshake(&hello);
  }
  HigherProtocolData data{};
  int parsed = TlsParseRecords(tls, d, n, &data);
  if (parsed == kTlsWrongVersion) {
    TlsFreeHigherProtocolData(&data);
    Log("%s", "Authcore: mismatch in server's TLS version");
    return kTlsOutcomeVersionMismatch;
  }
  if (parsed != 1) {
    TlsFreeHigherProtocolData(&data);
    Log("%s", "Authcore: Error in parsing server's TLS data");
    return kTlsOutcomeInternal;
  }
  HigherProtocolStructData messages{};
  if (!TlsMakeStructsFromBuffers(tls, &data, &messages)) {
    TlsFreeHigherProtocolStructData(&messages);
    TlsFreeHigherProtocolData(&data);
    Log("%s", "Authcore: Couldn't transform server's TLS data to TLS structs");
    return kTlsOutcomeInternal;
  }
  uint32_t outcome;
  // Alerts are stored as pairs of level and description, so 2 * i + 1 picks the description. A
  // close_notify is answered with an alert of our own and takes precedence over any handshake
  // messages in the same flight.
  if (messages.alert_count) {
    bool closeNotify = false;
    outcome = kTlsOutcomeContinue;
    for (uint32_t i = 0; i < messages.alert_count; ++i) {
      if (messages.alerts[2 * i + 1] != close_notify) continue;
      closeNotify = true;
      // TlsAddAlert reports success with 0, whereas TlsAddHandshake and TlsAddChangeCipherSpec
      // report it with 1.
      if (TlsAddAlert(tls, &outgoing, &outgoingLength, close_notify, alert_fatal) != 0) {
        Log("%s", "Authcore: Error writing alert.");
        outcome = kTlsOutcomeInternal;
        break;
      }
      outcome = kTlsOutcomeAlertQueued;
    }
    // For other alerts the outcome stays kTlsOutcomeContinue with nothing queued; the failure
    // shows only in sessionFailed and alert_received.
    if (!closeNotify) {
      sessionFailed = true;
      ClearOutgoing();
    }
    tls->alert_received = 1;
  } else if (tls->session_resumed) {
    outcome = ProcessResumedFlight(data, messages);
  } else if (handshakeStep == 1) {
    outcome = ProcessFirstFlight(data, messages);
  } else if (handshakeStep == 2) {
    outcome = ProcessSecondFlight(data, messages, output);
  } else {
    outcome = kTlsOutcomeInternal;
  }
  TlsFreeHigherProtocolStructData(&messages);
  TlsFreeHigherProtocolData(&data);
  if (outgoingLength) sending = true;
  if (outcome == kTlsOutcomeFinished) handshakeFinished = true;
  (void)input;
  return outcome;
}

// Accepts a flight made up of handshake messages alone, since the server may not switch ciphers or
// send data before it has heard from the client again. The work is split in two, and next carries
// the index of the first unread message from one half to the other.
uint32_t AuthcoreHandler::ProcessFirstFlight(const HigherProtocolData &data,
                                             const HigherProtocolStructData &messages) {
  if (data.change_cipher_spec_length || data.alert_length || data.application_data_length) {
    Log("%s", "Authcore: Expected handshake and only handshake");
    return kTlsOutcomeProtocolError;
  }
  Log("Authcore: Received %d handshake messages", static_cast<int>(messages.handshake_count));
  uint32_t next = 0;
  uint32_t outcome = ProcessServerMessagesToCertificate(data, messages, &next);
  if (outcome != kTlsOutcomeContinue) return outcome;
  return ProcessServerMessagesFromCertificate(data, messages, next);
}

// Checks the ServerHello and, for suites that need one, the Certificate. On success next is 1 for
// the anonymous suite and 2 for the others. The agreed suite parameters and the decoded leaf are
// left in the context for the key exchange.
uint32_t AuthcoreHandler::ProcessServerMessagesToCertificate(const HigherProtocolData &data,
                                                             const HigherProtocolStructData &messages,
                                                             uint32_t *next) {
  (void)data;
  if (messages.handshake_count == 0 || messages.handshakes[0].msg_type != server_hello) {
    Log("%s", "Authcore: Handshake message different from server_hello");
    return kTlsOutcomeProtocolError;
  }
  const Handshake &hello = messages.handshakes[0];
  if (hello.version[0] != 3 || hello.version[1] != 1) {
    Log("%s", "Authcore: Server's TLS version differs from { 3, 1 }!");
    fprintf(stderr, "Values: { %.2X, %.2X }\r\n", hello.version[0], hello.version[1]);
    return kTlsOutcomeProtocolError;
  }
  memcpy(tls->server_random, hello.random, 32);
  // The server's identifier replaces whatever was offered for resumption, so from here the context
  // describes the new session.
  tls->session_id_length = hello.session_id_length;
  memcpy(tls->session_id, hello.session_id, hello.session_id_length);
  uint16_t suite = byteorder::GetBe16(hello.cipher_suite);
  if (!Offered(suite)) {
    Log("%s", "Authcore: Server responded with not offered cipher suite");
    return kTlsOutcomeProtocolError;
  }
  if (!fill_agreed_security_parameters(suite)) {
    Log("%s", "Authcore: Server's cipher suite found but not processed");
    return kTlsOutcomeInternal;
  }
  if (hello.compression_method != comp_null) {
    Log("%s", "Authcore: Server's compression method is not null");
    return kTlsOutcomeProtocolError;
  }
  tls->compression_algorithm = hello.compression_method;
  Log("%s", "Authcore: >> ServerHello");
  *next = 1;
  // Whether a certificate must follow depends on the suite just agreed, so this test only makes
  // sense after fill_agreed_security_parameters.
  if (!tls->server_certificate_required) return kTlsOutcomeContinue;
  Log("%s", "Authcore: Processing server's certificate");
  if (messages.handshake_count < 2 || messages.handshakes[1].msg_type != certificate) {
    Log("%s", "Authcore: Second message is not certificate");
    return kTlsOutcomeProtocolError;
  }
  const Handshake &cert = messages.handshakes[1];
  if (cert.certificate_count == 0 || cert.certificates[0].length == 0) {
    Log("%s", "Authcore: Received bad data from server");
    return kTlsOutcomeProtocolError;
  }
  // The leaf is decoded and kept even when verification is switched off, because AgreeEphemeralKey
  // needs its public key to check the signature on the key exchange.
  X509v3CertRecord *leaf = X509v3CertDecode(cert.certificates[0].data, cert.certificates[0].length);
  if (!leaf) {
    Log("%s", "Authcore: Unable to decode server's certificate");
    return kTlsOutcomeProtocolError;
  }
  if (tls->server_certificate) X509v3CertDelete(tls->server_certificate);
  tls->server_certificate = leaf;
  if (ConnectionWord(kConnVerifyServerOffset)) {
    std::vector<uint8_t> list;
    // Rebuilds the list in the form VerifyServerCertificate reads, each certificate preceded by
    // its 3-byte length. Two certificates of 900 and 1100 bytes give 2006 bytes.
    for (uint32_t i = 0; i < cert.certificate_count; ++i) {
      uint32_t len = cert.certificates[i].length;
      byteorder::AppendBe24(list, len);
      list.insert(list.end(), cert.certificates[i].data, cert.certificates[i].data + len);
    }
    // The configured name may fill its field completely; the extra zero byte guarantees that the
    // copy is terminated.
    char name[kConnServerNameSize + 1] = {};
    memcpy(name, connectionData + kConnServerNameOffset, kConnServerNameSize);
    int trusted = 0;
    void *unused = nullptr;
    uint32_t rc = VerifyServerCertificate(list.data(), static_cast<uint32_t>(list.size()), &trusted,
                                          &unused, 0, name);
    // Both results have to be tested: the return code covers the chain and the server name, while
    // a well-formed chain that lacks trust comes back as 0 with trusted still 0.
    if (rc != 0) {
      Log("%s", "Authcore: >> ServerCertificate: chain or server name is bad");
      return kTlsOutcomeProtocolError;
    }
    if (!trusted) {
      Log("%s", "Authcore: >> ServerCertificate is not trusted");
      return kTlsOutcomeProtocolError;
    }
    Log("%s", "Authcore: >> ServerCertificate");
  } else {
    Log("%s", "Authcore: >> ServerCertificate: skipping verification");
  }
  *next = 2;
  return kTlsOutcomeContinue;
}

// Reads the rest of the flight in its fixed order: an optional ServerKeyExchange, an optional
// CertificateRequest, then a mandatory ServerHelloDone. An unexpected message in between is caught
// by the ServerHelloDone test. It then builds the whole client flight and moves to step 2 only if
// every part was written.
uint32_t AuthcoreHandler::ProcessServerMessagesFromCertificate(const HigherProtocolData &data,
                                                               const HigherProtocolStructData &messages,
                                                               uint32_t next) {
  bool certificateRequested = false;
  const Handshake *keyExchange = nullptr;
  if (next < messages.handshake_count && messages.handshakes[next].msg_type == server_key_exchange) {
    Log("%s", "Authcore: >> ServerKeyExchange (processed already)");
    keyExchange = &messages.handshakes[next];
    ++next;
  }
  if (next < messages.handshake_count && messages.handshakes[next].msg_type == certificate_request) {
    Log("%s", "Authcore: >> CertificateRequest");
    certificateRequested = true;
    ++next;
  }
  if (next >= messages.handshake_count || messages.handshakes[next].msg_type != server_hello_done) {
    Log("%s", "Authcore: Can't find server_hello_done");
    return kTlsOutcomeProtocolError;
  }
  Log("%s", "Authcore: >> ServerHelloDone");
  // Of the suites in the table only the DHE_RSA one meets both conditions: the RSA suites have
  // key_exchange 0 and the anonymous one requires no certificate.
  if (tls->key_exchange == 1 && tls->server_certificate_required) {
    // An ephemeral suite cannot complete without the server's signed key.
    if (!keyExchange) {
      Log("%s", "Authcore: Server key exchange missing for an ephemeral suite");
      return kTlsOutcomeProtocolError;
    }
    uint32_t outcome = AgreeEphemeralKey(data, *keyExchange);
    if (outcome != kTlsOutcomeContinue) return outcome;
  }
  // The server's messages must enter the handshake hashes before any client reply is built,
  // because CertificateVerify and Finished cover all handshake messages in the order they were
  // exchanged.
  if (!TlsAddHandshakeDataToHash(tls, data.handshake, data.handshake_length)) {
    Log("%s", "Authcore: Cannot add handshake data for hashing");
    return kTlsOutcomeInternal;
  }
  bool ok;
  // The server's request and the connection option together pick the flight: no request gives
  // ClientKeyExchange alone, a request with the option off adds a Certificate message, and a
  // request with the option on adds CertificateVerify as well.
  if (!certificateRequested) {
    const uint8_t types[] = {client_key_exchange};
    ok = TlsAddHandshake(tls, types, 1, &outgoing, &outgoingLength, userData) == 1;
  } else if (ConnectionWord(kConnClientCertificateOffset) == 0) {
    const uint8_t types[] = {certificate, client_key_exchange};
    // The certificate is taken out of the context while the messages are built, so the Certificate
    // message is written without it. It must be put back whether or not the call succeeds, or the
    // context would lose its only pointer to the record.
    X509v3CertRecord *withheld = tls->client_certificate;
    tls->client_certificate = nullptr;
    ok = TlsAddHandshake(tls, types, 2, &outgoing, &outgoingLength, userData) == 1;
    tls->client_certificate = withheld;
  } else {
    const uint8_t types[] = {certificate, client_key_exchange, certificate_verify};
    ok = TlsAddHandshake(tls, types, 3, &outgoing, &outgoingLength, userData) == 1;
    // ReplyAfterHandshake reads this flag: a client that has answered with its certificate does
    // not go on to the inner phase.
    if (ok) clientCertificateSent = true;
  }
  if (ok) {
    // Completes the cache entry whose identifier was stored when the ServerHello arrived; SetUpTls
    // reads both back for a later resumption. The secret can only be saved after the
    // ClientKeyExchange has been built.
    memcpy(userData + kUserMasterSecretOffset, tls->master_secret, 48);
    const uint8_t fin[] = {finished};
    // ChangeCipherSpec has to come before Finished, since Finished is the first message sent under
    // the new keys. Both are appended to the messages already in outgoing.
    ok = TlsAddChangeCipherSpec(tls, &outgoing, &outgoingLength) == 1 &&
         TlsAddHandshake(tls, fin, 1, &outgoing, &outgoingLength, userData) == 1;
  }
  // A partly built flight is thrown away, so outgoing holds either all of it or nothing.
  if (!ok) {
    Log("%s", "Authcore: Couldn't create second set of messages");
    ClearOutgoing();
    return kTlsOutcomeInternal;
  }
  handshakeStep = 2;
  return kTlsOutcomeContinue;
}

// Authenticates the server's Diffie-Hellman parameters with the key in its certificate and only
// then computes the shared value. It leaves our public value and the pre-master secret in the
// context, where the client's key exchange needs them, so it must run before that message is
// built.
uint32_t AuthcoreHandler::AgreeEphemeralKey(const HigherProtocolData &data, const Handshake &keyExchange) {
  // The raw body: the three parameters, then the signature over
  // MD5(client_random, server_random, parameters) and SHA-1 of the same.
  const uint8_t *body = nullptr;
  uint32_t bodyLength = 0;
  for (const auto &span : MessageSpans(data)) {
    if (data.handshake[span.first] == server_key_exchange) {
      body = data.handshake + span.first + 4;
      bodyLength = span.second - 4;
      break;
    }
  }
  // The 6 bytes are three 2-byte lengths. With a 128-byte p, a 1-byte g and a 128-byte Ys this
  // gives 263; the signature length then sits at offset 263 and the signature starts at 265. With
  // a 128-byte RSA modulus the body is exactly 393 bytes.
  uint32_t paramsLength = 6u + keyExchange.dh_p_length + keyExchange.dh_g_length + keyExchange.dh_Ys_length;
  if (!body || bodyLength < paramsLength + 2 || !tls->server_certificate) {
    Log("%s", "Authcore: Server key exchange is not signed");
    return kTlsOutcomeProtocolError;
  }
  uint32_t signatureLength = byteorder::GetBe16(body + paramsLength);
  const uint8_t *signature = body + paramsLength + 2;
  std::vector<uint8_t> modulus, exponent;
  // The signature must end exactly where the body ends and be as long as the modulus, so trailing
  // bytes or a short signature are refused before any RSA work.
  if (signatureLength != bodyLength - paramsLength - 2 ||
      !certsupport::PublicKey(tls->server_certificate, &modulus, &exponent) ||
      signatureLength != modulus.size()) {
    Log("%s", "Authcore: Server key exchange signature is malformed");
    return kTlsOutcomeProtocolError;
  }
  // Both randoms are part of the signed data, which ties the parameters to this handshake; a
  // signature recorded from another connection would not match.
  std::vector<uint8_t> signed_(64 + paramsLength);
  memcpy(signed_.data(), tls->client_random, 32);
  memcpy(signed_.data() + 32, tls->server_random, 32);
  memcpy(signed_.data() + 64, body, paramsLength);
  uint8_t expected[36];
  Md5Context md5;
  MD5_Init(&md5);
  MD5_Update(&md5, signed_.data(), static_cast<uint32_t>(signed_.size()));
  MD5_Final(&md5, expected);
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, signed_.data(), static_cast<uint32_t>(signed_.size()));
  SHA1_Final(&sha, expected + 16);
  std::vector<uint8_t> recovered(modulus.size());
  uint32_t recoveredLength = static_cast<uint32_t>(recovered.size());
  // TLS 1.0 signs the bare 16 + 20 bytes of the two digests, so the recovered block must be
  // exactly 36 bytes and equal to expected.
  if (rsa_decrypt(recovered.data(), &recoveredLength, 1, signature, exponent.data(),
                  static_cast<uint32_t>(exponent.size()), modulus.data(),
                  static_cast<uint32_t>(modulus.size())) != 0 ||
      recoveredLength != 36 || memcmp(recovered.data(), expected, 36) != 0) {
    Log("%s", "Authcore: Server key exchange signature does not verify");
    return kTlsOutcomeProtocolError;
  }
  DiffieHellman dh(keyExchange.dh_p, keyExchange.dh_p_length, keyExchange.dh_g, keyExchange.dh_g_length);
  RngState *rng = rng_create(tls->provider);
  uint32_t size = dh.ModulusBytes();
  std::vector<uint8_t> publicValue(size), peer(size), agreed(size);
  unsigned int publicLength = size, agreedLength = size;
  // The size tests come first: they stop key generation for an unusable modulus and keep the
  // subtraction below from wrapping when Ys is longer than the modulus.
  bool ok = rng && size && keyExchange.dh_Ys_length <= size &&
            dh.GenerateKeyPair(rng, publicValue.data(), &publicLength) == 1;
  if (ok) {
    // The peer value is right-aligned to the width of the modulus because servers may drop leading
    // zeros: a 126-byte Ys under a 128-byte modulus gets two zero bytes in front.
    memcpy(peer.data() + (size - keyExchange.dh_Ys_length), keyExchange.dh_Ys, keyExchange.dh_Ys_length);
    ok = dh.Agree(agreed.data(), &agreedLength, peer.data()) == 1;
  }
  if (rng) rng_free(rng);
  if (!ok) {
    Log("%s", "Authcore: Diffie-Hellman agreement failed");
    return kTlsOutcomeInternal;
  }
  // The pre-master secret is the agreed value without its leading zero bytes.
  size_t skip = 0;
  while (skip + 1 < agreed.size() && agreed[skip] == 0) ++skip;
  free(tls->client_dh_public);
  tls->client_dh_public = static_cast<uint8_t *>(malloc(size));
  if (tls->pre_master_secret) {
    memset(tls->pre_master_secret, 0, tls->pre_master_secret_length);
    free(tls->pre_master_secret);
  }
  // At least one byte always remains, because the loop above stops before the last one. An agreed
  // value starting 00 00 5A in a 128-byte buffer gives a 126-byte secret.
  tls->pre_master_secret = static_cast<uint8_t *>(malloc(agreed.size() - skip));
  if (!tls->client_dh_public || !tls->pre_master_secret) return kTlsOutcomeInternal;
  memcpy(tls->client_dh_public, publicValue.data(), size);
  tls->client_dh_public_length = static_cast<uint16_t>(size);
  memcpy(tls->pre_master_secret, agreed.data() + skip, agreed.size() - skip);
  tls->pre_master_secret_length = static_cast<uint16_t>(agreed.size() - skip);
  memset(agreed.data(), 0, agreed.size());
  return kTlsOutcomeContinue;
}

// In a resumed session the server sends its Finished first, so verification, hashing and our own
// reply all happen in this one call. The order is strict: hash what precedes the server's
// Finished, verify it, hash it too, then write ours. Keys are derived last, while the reply stays
// queued.
uint32_t AuthcoreHandler::ProcessResumedFlight(const HigherProtocolData &data,
                                               const HigherProtocolStructData &messages) {
  auto spans = MessageSpans(data);
  size_t finishedIndex = spans.size();
  for (size_t i = 0; i < spans.size(); ++i)
    if (data.handshake[spans[i].first] == finished) {
      finishedIndex = i;
      break;
    }
  // The server computed its Finished over the messages before it, so only those may be in the
  // hashes when it is checked. If the flight has no Finished, all messages are hashed and the null
  // pointer makes the verification below fail.
  for (size_t i = 0; i < finishedIndex; ++i)
    if (!TlsAddHandshakeDataToHash(tls, data.handshake + spans[i].first, spans[i].second))
      return kTlsOutcomeInternal;
  const Handshake *fin = nullptr;
  for (uint32_t i = 0; i < messages.handshake_count; ++i)
    if (messages.handshakes[i].msg_type == finished) fin = &messages.handshakes[i];
  uint32_t outcome = VerifyServerFinishedMessage(fin);
  if (outcome != kTlsOutcomeFinished) return outcome;
  Log("%s", "Authcore: >> ServerFinished");
  // Our Finished must cover the server's as well. Its size is fixed at 16 bytes, a 4-byte header
  // and the 12 bytes whose length VerifyServerFinishedMessage has just confirmed.
  if (finishedIndex < spans.size() &&
      !TlsAddHandshakeDataToHash(tls, data.handshake + spans[finishedIndex].first, 16))
    return kTlsOutcomeInternal;
  const uint8_t fin2[] = {finished};
  if (TlsAddChangeCipherSpec(tls, &outgoing, &outgoingLength) != 1 ||
      TlsAddHandshake(tls, fin2, 1, &outgoing, &outgoingLength, userData) != 1) {
    Log("%s", "Authcore: Couldn't create change cipher spec or finished messages");
    ClearOutgoing();
    return kTlsOutcomeInternal;
  }
  return DeriveMethodKeys();
}

// Closes a full handshake. The flight must contain a ChangeCipherSpec and exactly one handshake
// message, which must be a valid Finished. Keys are derived and handed out only after that check,
// so a failed handshake exports none.
uint32_t AuthcoreHandler::ProcessSecondFlight(const HigherProtocolData &data,
                                              const HigherProtocolStructData &messages,
                                              PPP_EAP_OUTPUT *output) {
  if (data.alert_length) {
    Log("%s", "Authcore: Alert! Should display information");
    return kTlsOutcomeProtocolError;
  }
  if (data.application_data_length) {
    Log("%s", "Authcore: Server sent application data while in handshake");
    return kTlsOutcomeProtocolError;
  }
  if (!data.change_cipher_spec_length) {
    Log("%s", "Authcore: Server didn't send change cipher spec");
    return kTlsOutcomeProtocolError;
  }
  if (messages.handshake_count == 0) {
    Log("%s", "Authcore: Expected 'finished' but received no handshake");
    return kTlsOutcomeProtocolError;
  }
  if (messages.handshake_count > 1) {
    Log("%s", "Authcore: Expected only one message (server_finished)");
    return kTlsOutcomeProtocolError;
  }
  uint32_t outcome = VerifyServerFinishedMessage(&messages.handshakes[0]);
  if (outcome != kTlsOutcomeFinished) return outcome;
  Log("%s", "Authcore: >> ServerFinished");
  outcome = DeriveMethodKeys();
  if (outcome != kTlsOutcomeFinished) return outcome;
  if (output) PutGeneratedKeys(output);
  return kTlsOutcomeFinished;
}

// Recomputes the server's 12 verify bytes from the master secret and the handshake hashes. The
// hashes must hold every earlier message but not the one being checked. kTlsOutcomeFinished here
// means only that the message matched; both callers still have to derive the keys.
uint32_t AuthcoreHandler::VerifyServerFinishedMessage(const Handshake *message) {
  if (!message || message->msg_type != finished || HandshakeLength(*message) != 12) {
    Log("%s", "Authcore: Server finished message was expected or invalid length");
    return kTlsOutcomeProtocolError;
  }
  uint8_t hashes[36];
  // The values are taken from copies, because the running hashes are still needed: the resumed
  // path adds the server's Finished to them afterwards.
  Hasher md5(*tls->md5_handshake_hash);
  Hasher sha(*tls->sha_handshake_hash);
  unsigned int cap16 = 16, cap20 = 20;
  if (!md5.GetHashValue(hashes, &cap16) || !sha.GetHashValue(hashes + 16, &cap20)) {
    Log("%s", "Authcore: Cannot get hash value");
    return kTlsOutcomeInternal;
  }
  uint8_t expected[12];
  if (!TlsPRF(tls, tls->master_secret, 48, "server finished", hashes, 36, nullptr, 0, expected, 12)) {
    Log("%s", "Authcore: Cannot get verify_data via PRF");
    return kTlsOutcomeInternal;
  }
  // The differences are collected over all 12 bytes instead of stopping at the first, so the
  // running time does not show how many leading bytes matched.
  uint8_t diff = 0;
  for (int i = 0; i < 12; ++i) diff |= expected[i] ^ message->verify_data[i];
  if (diff) {
    Log("%s", "Authcore: Server's 'finished' message is invalid");
    return kTlsOutcomeProtocolError;
  }
  return kTlsOutcomeFinished;
}

// Derives the key material that the EAP method exports, using the label of the outer method. A
// type without a registered method or label is an internal error. Both randoms must be final, so
// this runs only after the server's Finished has been verified.
uint32_t AuthcoreHandler::DeriveMethodKeys() {
  const EapOuterMethod *method = FindOuterMethod(eapType);
  const char *label = method ? method->keyLabel : nullptr;
  if (!label) return kTlsOutcomeInternal;
  uint8_t keys[128];
  // The client random comes first here, the reverse of the order TLS 1.0 uses for its own key
  // block; swapping the two would give keys that the server does not share.
  if (!TlsPRF(tls, tls->master_secret, 48, label, tls->client_random, 32, tls->server_random, 32,
              keys, 128)) {
    Log("%s", "Authcore: Cannot generate EAP-TLS keys");
    return kTlsOutcomeInternal;
  }
  // Only the first 64 of the 128 bytes are kept, as two halves of 32, and the local copy is wiped
  // straight away.
  memcpy(mskFirstHalf, keys, 32);
  memcpy(mskSecondHalf, keys + 32, 32);
  memset(keys, 0, sizeof(keys));
  uint8_t iv[64];
  if (!TlsPRF(tls, nullptr, 0, label, tls->client_random, 32, tls->server_random, 32, iv, 64)) {
    Log("%s", "Authcore: Cannot generate EAP-TLS initialization vectors");
    return kTlsOutcomeInternal;
  }
  return kTlsOutcomeFinished;
}

// Hands the two key halves to the caller as vendor-specific attributes, closed by a raatMinimum
// entry. The output receives pointers into this handler, not copies, so it must be consumed before
// the handler is destroyed or the keys are put out again.
uint32_t AuthcoreHandler::PutGeneratedKeys(PPP_EAP_OUTPUT *output) {
  MakeKeyAttributeValue(keyAttributeValues[0], 16, mskFirstHalf);
  MakeKeyAttributeValue(keyAttributeValues[1], 17, mskSecondHalf);
  keyAttributes[0] = {raatVendorSpecific, kKeyAttributeLength, keyAttributeValues[0]};
  keyAttributes[1] = {raatVendorSpecific, kKeyAttributeLength, keyAttributeValues[1]};
  keyAttributes[2] = {raatMinimum, 0, nullptr};
  if (output) output->pUserAttributes = keyAttributes;
  return 0;
}

// Takes the certificates leaf first and checks each link, then dates and extensions, then the
// server name, and finally asks the platform's trust evaluation. Structural and name failures come
// back as error codes. Trust is reported through trusted, which is cleared first so that no early
// return can leave it set.
uint32_t AuthcoreHandler::VerifyServerCertificate(const uint8_t *list, uint32_t listLength,
                                                  int *trusted, void **certificateOut,
                                                  uint32_t impersonation, const char *requiredName) {
  (void)impersonation;
  if (trusted) *trusted = 0;
  if (certificateOut) *certificateOut = nullptr;
  std::vector<std::pair<const uint8_t *, uint32_t>> ders;
  uint32_t at = 0;
  // The entries point into the caller's list, which must outlive this call. A certificate that
  // claims more bytes than remain ends the walk, and the ones before it are still used.
  while (list && listLength - at >= 3) {
    uint32_t len = byteorder::GetBe24(list + at);
    at += 3;
    if (len > listLength - at) break;
    ders.emplace_back(list + at, len);
    at += len;
  }
  if (ders.empty()) return kErrorInvalidParameter;
  using Record = std::unique_ptr<X509v3CertRecord, void (*)(X509v3CertRecord *)>;
  std::vector<Record> chain;
  Record leaf(X509v3CertDecode(ders[0].first, ders[0].second), X509v3CertDelete);
  if (!leaf) return kErrorInvalidParameter;
  chain.push_back(std::move(leaf));
  int64_t now = TrustEvaluationTime();
  // Every further certificate must have issued the one before it, so an unordered list or an
  // unrelated extra certificate is refused.
  for (size_t i = 1; i < ders.size(); ++i) {
    Record next(X509v3CertDecode(ders[i].first, ders[i].second), X509v3CertDelete);
    if (!next) {
      Log("Authcore: Cannot create certificate context (err=%x)", kErrorCertificateContext);
      return kErrorCertificateContext;
    }
    X509v3CertRecord *previous = chain.back().get();
    // Each link: the issuer's name, its CA rights and the signature under its key.
    std::vector<uint8_t> issuerName, subjectName;
    bool isCA = false;
    long pathLength = -1;
    uint32_t usage = 0;
    bool linked = certsupport::IssuerNameDer(previous, &issuerName) &&
                  certsupport::SubjectNameDer(next.get(), &subjectName) && issuerName == subjectName;
    // The path length counts the intermediates below this CA, which are i - 1 in number. At i = 2
    // a limit of 0 fails, since 0 + 1 < 2, while a limit of 1 passes. A negative value means no
    // limit. Key usage may be absent, but if present it must include bit 5, certificate signing.
    bool caOk = certsupport::BasicConstraints(next.get(), &isCA, &pathLength) && isCA &&
                (pathLength < 0 || static_cast<size_t>(pathLength) + 1 >= i) &&
                (!certsupport::KeyUsage(next.get(), &usage) || (usage & (1u << 5)));
    if (!linked || !caOk || !X509v3CertSignatureOk(previous, next.get())) {
      Log("%s", "Authcore: Error validating server certificate");
      return kErrorServerCertificateNotAccepted;
    }
    chain.push_back(std::move(next));
  }
  // All certificates are judged at the same moment, since now was read once before the loop. An
  // unknown critical extension rejects the chain, as X.509 demands.
  for (const Record &r : chain) {
    if (!certsupport::ValidAt(r.get(), now) || certsupport::HasUnknownCriticalExtension(r.get())) {
      Log("%s", "Authcore: Error validating server certificate");
      return kErrorServerCertificateNotAccepted;
    }
  }
  // The server's name: its DNS names, else its common names.
  std::vector<std::string> names = certsupport::SubjectDnsNames(chain.front().get());
  // Common names count only when the certificate has no DNS names; a matching common name beside a
  // DNS name that does not match is not accepted.
  if (names.empty()) names = certsupport::SubjectCommonNames(chain.front().get());
  bool nameOk = false;
  // An empty required name means that no particular server is demanded, so any name passes, even a
  // certificate without one.
  if (requiredName && !*requiredName) nameOk = true;
  for (const std::string &name : names) nameOk = nameOk || AcceptableServerName(requiredName, name.c_str());
  if (!nameOk) return kErrorServerCertificateNotAccepted;
  int result = kTrustResultInvalid;
  // The last certificate of the list, the one nearest the root, is what goes to the trust
  // evaluation. A refusal there still returns 0 and shows only as trusted staying 0.
  int status = WorkFromIncoming(ders.back().first, ders.back().second, &result);
  if (status == 0 && (result == kTrustResultProceed || result == kTrustResultUnspecified)) {
    if (trusted) *trusted = 1;
  }
  return 0;
}

// Decides what follows a completed handshake. A resumed session skips the inner phase and must
// keep its queued reply. Otherwise the inner phase runs if the method has one and no client
// certificate was sent: its AVPs are first written in plain form to outgoing, then replaced by
// protected records.
uint32_t AuthcoreHandler::ReplyAfterHandshake(PPP_EAP_INPUT *input) {
  if (tls && tls->session_resumed) return 0;  // ChangeCipherSpec and Finished are queued
  ClearOutgoing();
  const EapOuterMethod *method = FindOuterMethod(eapType);
  if (method && method->innerPhaseAfterHandshake && !clientCertificateSent) {
    uint32_t rc = BeginPhase2Negotiation(input);
    if (rc != 0) return rc;
    if (ProtectPhase2Message() != 0) return kErrorPhase2Protect;
  }
  return 0;
}

// Builds the inner authentication message as plain AVPs in outgoing; ProtectPhase2Message has to
// follow before anything is sent. The challenges come from the TLS master secret, so the handshake
// must be complete. Selectors outside 1 to 8 are refused.
uint32_t AuthcoreHandler::BeginPhase2Negotiation(PPP_EAP_INPUT *input) {
  uint32_t selector = ConnectionWord(kConnInnerSelectorOffset);
  if (selector == 0 || selector > 8) return kErrorInternal;
  std::string identity, password;
  // These selectors take the name from the separate user name field and leave the password empty;
  // the others read the identity and password pair.
  bool userNameOnly = selector == 3 || selector == 4 || selector == 6 || selector == 7 || selector == 8;
  if (userNameOnly) {
    identity = WideField(userData, kUserNameOffset, 1024);
  } else {
    identity = WideField(userData, kUserIdentityOffset, 512);
    password = WideField(userData, kUserPasswordOffset, 512);
  }
  std::vector<std::unique_ptr<TtlsAvp>> avps;
  // The buffers passed in are local and gone or wiped before the AVPs are exported, so this relies
  // on TtlsAvp keeping its own copy.
  auto add = [&](uint32_t code, const uint8_t *bytes, uint32_t length) {
    avps.push_back(std::make_unique<TtlsAvp>(code, 0, 0, bytes, length));
  };
  if (selector == 1 || selector == 2 || selector == 3 || selector == 5 || selector == 8)
    add(kAvpUserName, reinterpret_cast<const uint8_t *>(identity.data()), static_cast<uint32_t>(identity.size()));
  if (selector == kTtlsPap) {
    std::vector<uint8_t> padded(password.begin(), password.end());
    // The password is filled with zeros to a multiple of 16 so that its length does not show: 5
    // characters become 16 bytes, 16 stay 16, and 17 become 32. An empty password stays empty.
    padded.resize((padded.size() + 15) / 16 * 16, 0);
    add(kAvpUserPassword, padded.data(), static_cast<uint32_t>(padded.size()));
    memset(padded.data(), 0, padded.size());
  } else if (selector == kTtlsChap) {
    uint8_t challenge[17];
    // Both ends derive the challenge from the TLS session, so the client cannot choose it or
    // replay an old answer. Of the 17 bytes the first 16 are the challenge and the last is the
    // identifier.
    if (!TlsPRF(tls, tls->master_secret, 48, "ttls challenge", tls->client_random, 32,
                tls->server_random, 32, challenge, 17))
      return kErrorInternal;
    chapIdentifier = challenge[16];
    add(kAvpChapChallenge, challenge, 16);
    uint8_t response[17];
    // The response is the identifier followed by MD5 over identifier, password and challenge, 1 +
    // 16 = 17 bytes. The server repeats the calculation, so the order of the three updates is
    // fixed.
    response[0] = chapIdentifier;
    Md5Context md5;
    MD5_Init(&md5);
    MD5_Update(&md5, &chapIdentifier, 1);
    MD5_Update(&md5, reinterpret_cast<const unsigned char *>(password.data()), static_cast<uint32_t>(password.size()));
    MD5_Update(&md5, challenge, 16);
    MD5_Final(&md5, response + 1);
    add(kAvpChapPassword, response, 17);
  } else if (selector == kTtlsMsChap) {
    uint8_t derived[9];
    if (!TlsPRF(tls, tls->master_secret, 48, "ttls challenge", tls->client_random, 32,
                tls->server_random, 32, derived, 9))
      return kErrorInternal;
    memcpy(msChapChallenge, derived, 8);
    msChapIdentifier = derived[8];
  }
  memset(password.data(), 0, password.size());
  // Attributes supplied by the caller follow the generated ones until the raatMinimum terminator.
  // The total is capped at 10 AVPs, so after a user name and a password at most 8 more are taken.
  for (const RAS_AUTH_ATTRIBUTE *a = input ? input->pUserAttributes : nullptr;
       a && a->raaType != raatMinimum && avps.size() < 10; ++a)
    avps.push_back(std::make_unique<TtlsAvp>(a));
  // The buffer is sized from each AVP's upper bound, while outgoingLength grows only by what was
  // really written, so it may end up smaller than the allocation. An AVP that fails to export is
  // left out.
  uint32_t room = 0;
  for (const auto &avp : avps) room += avp->TtlsAvpBufferMaxLength();
  ClearOutgoing();
  outgoing = static_cast<uint8_t *>(calloc(1, room ? room : 1));
  if (!outgoing) return kErrorNotEnoughMemory;
  for (const auto &avp : avps) {
    uint32_t written = 0;
    if (avp->ExportToTtlsAvpBuffer(outgoing + outgoingLength, &written)) outgoingLength += written;
  }
  Log("%s", "EapTtls: << Phase2 AVPs");
  return 0;
}

// Replaces the plain message in outgoing with TLS application data records and marks it for
// sending. On success outgoing takes ownership of the records buffer.
uint32_t AuthcoreHandler::ProtectPhase2Message() {
  uint8_t *records = nullptr;
  uint32_t recordsLength = 0;
  if (!TlsAddApplicationData(tls, outgoing, outgoingLength, &records, &recordsLength)) {
    free(records);
    return kErrorPhase2Protect;
  }
  // The plain AVPs may contain the password, so they are wiped before being freed. This must
  // happen before ClearOutgoing, which resets the length.
  if (outgoing) memset(outgoing, 0, outgoingLength);
  ClearOutgoing();
  outgoing = records;
  outgoingLength = recordsLength;
  sending = true;
  return 0;
}

// Judges the server's answer to the inner message. Under PAP, CHAP and MS-CHAP the server has
// nothing to say inside the tunnel, so any TLS content is an error and only a message without
// content returns 0. The other selectors accept content without looking at it.
uint32_t AuthcoreHandler::ContinuePhase2Negotiation(PPP_EAP_INPUT *input) {
  (void)input;
  HigherProtocolData data{};
  int parsed = TlsParseRecords(tls, received, receivedLength, &data);
  if (parsed != 1) {
    TlsFreeHigherProtocolData(&data);
    Log("%s", "EapTtls: Error in parsing server's TLS data");
    return kTlsOutcomeInternal;
  }
  // Only the presence of content matters, so the answer is reduced to one flag and the parsed data
  // can be freed before the decision.
  bool anything = data.alert_length || data.handshake_length || data.application_data_length ||
                  data.change_cipher_spec_length;
  TlsFreeHigherProtocolData(&data);
  uint32_t selector = ConnectionWord(kConnInnerSelectorOffset);
  if (anything && (selector == kTtlsPap || selector == kTtlsChap || selector == kTtlsMsChap))
    return kErrorInternal;
  return 0;
}
