// Handshake messages of the TLS 1.0 client: the client's flight is built into handshake records,
// the server's flight is turned into Handshake records for the outer method handler.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "authcore/ByteOrder.h"
#include "authcore/CertServiceEmulation.h"
#include "authcore/CertSupport.h"
#include "authcore/Hasher.h"
#include "authcore/Log.h"
#include "authcore/RandomSource.h"
#include "authcore/SplitSupplicant.h"
#include "authcore/Tls.h"
#include "authcore/UserData.h"

namespace {

// Builds outgoing handshake messages from a list of types and parses received handshake and alert
// bytes into structs that own heap copies. On the sending side, TlsAddHandshake checks and
// prepares every requested type, then writes and hashes the messages in order, and finally packs
// them into records appended to the caller's buffer. On the receiving side,
// TlsMakeStructsFromBuffers splits the data and hands each message to a parser chosen by its type.
// TlsContext carries the state from one message to the next: running hashes, secrets, randoms and
// the write sequence number. Parsed results have to be released through the two free functions
// here.
constexpr uint32_t kMaxHandshakeBody = 0xFFFFFF;

// Writes the MD5 digest to out[0..15] and the SHA digest to out[16..35]. The digests are read from
// local Hasher objects made from the context's running hashes, because more messages are hashed
// after a CertificateVerify or Finished has needed the value so far.
bool HandshakeHashes(TlsContext *context, uint8_t out[36], const char *md5Error,
                     const char *shaError) {
  Hasher md5(*context->md5_handshake_hash);
  Hasher sha(*context->sha_handshake_hash);
  unsigned int cap = 16;
  if (!md5.GetHashValue(out, &cap)) {
    Log("%s", md5Error);
    return false;
  }
  // cap is passed by address, so it is set again to the SHA size rather than relying on what the
  // MD5 call left in it.
  cap = 20;
  if (!sha.GetHashValue(out + 16, &cap)) {
    Log("%s", shaError);
    return false;
  }
  return true;
}

// One entry of the first pass in TlsAddHandshake. The certificates are collected there so that a
// chain that can't be built stops the call before any message is hashed.
struct Planned {
  uint8_t type;
  std::vector<std::vector<uint8_t>> certificates;  // Certificate only
};

// The client's certificate chain: the user-data certificate of type 3 and, when present, the one
// of type 19. A record read from a file carries its certificate itself.
bool ClientChain(TlsContext *context, const unsigned char *userData,
                 std::vector<std::vector<uint8_t>> *chain) {
  chain->clear();
  // Having no client certificate is not an error: the chain stays empty and the Certificate
  // message goes out with a list length of zero, a body of 00 00 00.
  if (!context->client_certificate) return true;
  uint32_t length = 0;
  unsigned char *value = nullptr;
  // A result of 0 means the entry was found; a null value or zero length is still treated as
  // absent and leads to the fallback below.
  if (userData && FindTlvInUserData(userData, kUserTlvClientCertificate, &length, &value) == 0 &&
      value && length) {
    if (length > kMaxHandshakeBody) {
      Log("%s", "Tls: Client's certificate is too long");
      return false;
    }
    chain->emplace_back(value, value + length);
    // length and value are reused here, which is fine because the first certificate's bytes are
    // already copied into the chain. The second certificate is looked up only when the first came
    // from the user data.
    if (FindTlvInUserData(userData, kUserTlvChainCertificate2, &length, &value) == 0 && value &&
        length) {
      Log("%s", "TLS: using two certificates");
      if (length > kMaxHandshakeBody) {
        Log("%s", "Tls: Client's certificate is too long");
        return false;
      }
      chain->emplace_back(value, value + length);
    }
  } else {
    // With no usable user-data entry, the chain is the single encoded form of the context's own
    // certificate.
    std::vector<uint8_t> der;
    if (!certsupport::EncodeCertificate(context->client_certificate, &der) || der.empty()) {
      Log("%s", "Tls: Not enough memory for first certificate");
      return false;
    }
    chain->push_back(std::move(der));
  }
  // Each certificate costs three extra bytes for its length prefix, so 1000 and 800 bytes add up
  // to 1806. Certificates that fit one by one can still exceed the three-byte list length
  // together, hence this second check.
  uint64_t total = 0;
  for (const auto &c : *chain) total += c.size() + 3;
  if (total > kMaxHandshakeBody) {
    Log("%s", "Tls: Client's certificate chain is too long");
    return false;
  }
  return true;
}

}  // namespace

// Returns a string literal for every input, so the result can go straight to a log call and must
// not be freed.
const char *TlsAlertText(uint8_t description) {
  switch (description) {
    case close_notify: return "Close Notify";
    case unexpected_message: return "Unexpected Message";
    case bad_record_mac: return "Bad Record MAC";
    case decryption_failed: return "Decryption Failed";
    case record_overflow: return "Record Overflow";
    case decompression_failure: return "Decompression Failure";
    case handshake_failure: return "Handshake Failure";
    case bad_certificate: return "Bad Certificate";
    case unsupported_certificate: return "Unsupported Certificate";
    case certificate_revoked: return "Certificate Revoked";
    case certificate_expired: return "Certificate Expired";
    case certificate_unknown: return "Certificate Unknown";
    case illegal_parameter: return "Illegal parameter";
    case unknown_ca: return "Unknown CA";
    case access_denied: return "Access Denied";
    case decode_error: return "Decode Error";
    case decrypt_error: return "Decrypt Error";
    case export_restriction: return "Export Restriction";
    case protocol_version: return "Protocol Version";
    case insufficient_security: return "Insufficient Security";
    case internal_error: return "Internal Error";
    case user_canceled: return "User Canceled";
    case no_renegotiation: return "No Renegotiation";
    default: return "Unknown Alert Code";
  }
}

// Returns 1 on success, 0 on failure and kTlsUnknownBulkCipher for a bulk cipher outside the
// accepted set. The new records are appended after the first *length bytes; *buffer must be null
// or come from malloc, as it is passed to realloc. Both outputs change only at the very end, so a
// failed call leaves them as they were, while changes already made to the context, such as hashes
// and secrets, remain.
int TlsAddHandshake(TlsContext *context, const uint8_t *types, uint8_t count, uint8_t **buffer,
                    uint32_t *length, const unsigned char *userData) {
  if (!context || !buffer || !length) return 0;
  uint32_t bulk = context->bulk_cipher_algorithm;
  if (!(bulk == 0 || bulk == 1 || bulk == 4 || bulk == 7)) return kTlsUnknownBulkCipher;
  if (count == 0 || !types) {
    Log("%s", "Tls: Refusing to create trivial TLS packet");
    return 0;
  }
  // First pass: check every type and prepare what the messages need.
  std::vector<Planned> plan;
  for (uint8_t i = 0; i < count; ++i) {
    Planned p{types[i], {}};
    switch (types[i]) {
      // These types need no preparation; their bodies depend on nothing that has to be checked
      // ahead of the second pass.
      case client_hello:
      case certificate_verify:
      case server_hello_done:
      case finished:
        break;
      case certificate:
        if (!ClientChain(context, userData, &p.certificates)) return 0;
        break;
      case client_key_exchange:
        // With key exchange 0 the client chooses the secret itself: the two version bytes 3 and 1,
        // then 46 random bytes. It is stored in the context because the second pass encrypts it
        // from there.
        if (context->key_exchange == 0) {
          uint8_t pms[48];
          pms[0] = 3;
          pms[1] = 1;
          if (rng_random(context->provider, pms + 2, 46) != 0) return 0;
          // An earlier secret is overwritten before its memory is released, so
          // pre_master_secret_length must match the allocation.
          if (context->pre_master_secret) {
            memset(context->pre_master_secret, 0, context->pre_master_secret_length);
            free(context->pre_master_secret);
          }
          context->pre_master_secret = static_cast<uint8_t *>(malloc(48));
          if (!context->pre_master_secret) return 0;
          memcpy(context->pre_master_secret, pms, 48);
          context->pre_master_secret_length = 48;
          memset(pms, 0, sizeof(pms));
        } else if (context->key_exchange != 1) {
          return 0;
        }
        break;
      case hello_request:
      case server_hello:
      case server_key_exchange:
      case certificate_request:
        Log("%s", "Tls: Unsupported handshake type ");
        return 0;
      default:
        Log("%s", "Tls: Unknown handshake type");
        return 0;
    }
    plan.push_back(std::move(p));
  }
  // Second pass: write each message, hash it, make the keys after the ClientKeyExchange.
  std::vector<uint8_t> messages;
  // Each message is completed and hashed before the next one is started, so the order of types
  // matters. With Certificate, ClientKeyExchange and CertificateVerify, the signature in the third
  // covers the first two as well as everything hashed in earlier calls.
  for (const Planned &p : plan) {
    std::vector<uint8_t> body;
    switch (p.type) {
      case client_hello: {
        uint8_t random[32];
        if (rng_random(context->provider, random, 32) != 0) return 0;
        body.push_back(3);
        body.push_back(1);
        body.insert(body.end(), random, random + 32);
        // The session id is cut to 32 bytes, the most that TLS allows, and sid is used for both
        // the length byte and the copy so that they agree.
        uint8_t sid = context->session_id_length > 32 ? 32 : context->session_id_length;
        body.push_back(sid);
        body.insert(body.end(), context->session_id, context->session_id + sid);
        // The field counts bytes, not suites, and each suite takes two bytes: five suites give a
        // length of 10.
        byteorder::AppendBe16(body, 2u * context->cipher_suite_count);
        if (context->cipher_suite_count)
          body.insert(body.end(), context->cipher_suites,
                      context->cipher_suites + 2 * context->cipher_suite_count);
        // One compression method is offered, the null method.
        body.push_back(1);
        body.push_back(comp_null);
        // Three nested lengths wrap the opaque PAC, and each outer one adds the four header bytes
        // of the level inside it. For a PAC of 100 bytes they are 108 for all extensions, 104 for
        // the extension's content and 100 for the PAC itself.
        if (context->eap_type == 43 && context->fast_provisioning_mode == 2 && context->pac_opaque) {
          uint32_t pac = context->pac_opaque_length;
          byteorder::AppendBe16(body, pac + 8);
          byteorder::AppendBe16(body, 0x0023);
          byteorder::AppendBe16(body, pac + 4);
          byteorder::AppendBe16(body, 0x0002);
          byteorder::AppendBe16(body, pac);
          body.insert(body.end(), context->pac_opaque, context->pac_opaque + pac);
        }
        // The context keeps exactly the random bytes placed in the message, since TLS derives keys
        // from the value the server received.
        memcpy(context->client_random, random, 32);
        Log("%s", "Tls: << ClientHello");
        break;
      }
      case certificate: {
        // ClientChain has already limited this sum to 0xFFFFFF, so it can't overflow. Certificates
        // of 1000 and 800 bytes give a chain length of 1806 and a body of 1809 bytes, counting the
        // leading list length.
        uint32_t chainLength = 0;
        for (const auto &c : p.certificates) chainLength += static_cast<uint32_t>(c.size()) + 3;
        byteorder::AppendBe24(body, chainLength);
        for (const auto &c : p.certificates) {
          byteorder::AppendBe24(body, static_cast<uint32_t>(c.size()));
          body.insert(body.end(), c.begin(), c.end());
        }
        if (body.size() != chainLength + 3u) {
          Log("%s", "Tls: Internal error: data is not well-formed");
          return 0;
        }
        Log("Tls: << Certificate (length: %d)", static_cast<int>(chainLength));
        break;
      }
      case certificate_verify: {
        if (!context->client_certificate) {
          Log("%s", "TLS: CertificateVerify: no certificate");
          return 0;
        }
        // The digests cover the messages before this one, because a message enters the running
        // hashes only after its body is finished.
        uint8_t hashes[36];
        if (!HandshakeHashes(context, hashes, "Tls: Cannot get hash value from MD5",
                             "Tls: Cannot get hash value from SHA"))
          return 0;
        uint32_t size = 0;
        // A null output pointer asks for the signature size only. In split-supplicant mode the
        // answer is not used and a fixed 256 bytes are taken instead.
        int asked = X509v3CertSign(context->client_certificate, hashes, 36, nullptr, &size);
        if (SplitSupplicantInUse) {
          size = 256;
        } else if (!asked) {
          Log("Tls: Cannot get size of signed data: 0x%08x", static_cast<unsigned>(GetLastError()));
          return 0;
        }
        std::vector<uint8_t> signature(size ? size : 1);
        uint32_t capacity = size / 128 * 128;
        if (!X509v3CertSign(context->client_certificate, hashes, 36, signature.data(), &capacity)) {
          Log("Tls: Cannot sign handshake messages, error=%d(%08x)", static_cast<int>(GetLastError()), static_cast<unsigned>(GetLastError()));
          return 0;
        }
        uint32_t signatureLength = capacity;
        if (!SplitSupplicantInUse && signatureLength > size) {
          Log("%s", "Tls: Overflow of buffer during signing");
          return 0;
        }
        if (SplitSupplicantInUse) signatureLength = signatureLength / 128 * 128;
        if (signatureLength + 2 > kMaxHandshakeBody) {
          Log("%s", "Tls: Data too big when signed");
          return 0;
        }
        // The signature follows a two-byte length field, so 0xFFFF is the limit that counts here,
        // well below the one for the whole handshake body.
        if (signatureLength > 0xFFFF) {
          Log("%s", "Tls: Digitally-signed element too big");
          return 0;
        }
        byteorder::AppendBe16(body, signatureLength);
        body.insert(body.end(), signature.begin(), signature.begin() + signatureLength);
        Log("%s", "Tls: << CertificateVerify");
        break;
      }
      case client_key_exchange: {
        if (context->key_exchange == 0) {
          // The encryption runs twice: once with a null output to learn the size, then into a
          // buffer of that size.
          uint32_t size = 0;
          if (!context->pre_master_secret ||
              !X509v3CertEncrypt(context->server_certificate, context->pre_master_secret, 48,
                                 nullptr, &size)) {
            Log("%s", "Tls: Cannot get size of encrypted data");
            return 0;
          }
          std::vector<uint8_t> encrypted(size ? size : 1);
          uint32_t produced = size;
          if (!X509v3CertEncrypt(context->server_certificate, context->pre_master_secret, 48,
                                 encrypted.data(), &produced)) {
            Log("%s", "Tls: Cannot encrypt pre-master secret");
            return 0;
          }
          // The size from the first call sets both the length field and the number of bytes sent,
          // so a second call that yields another amount can't be used.
          if (produced != size) {
            Log("%s", "Tls: Unexpected encryption result");
            return 0;
          }
          if (size + 2 > kMaxHandshakeBody) {
            Log("%s", "Tls: Data too big when encrypted");
            return 0;
          }
          if (size > 0xFFFF) {
            Log("%s", "Tls: Public-key-encrypted element too big");
            return 0;
          }
          // TLS 1.0 places a two-byte length before the encrypted secret, in addition to the
          // length in the handshake header.
          byteorder::AppendBe16(body, size);
          body.insert(body.end(), encrypted.begin(), encrypted.begin() + size);
        } else {
          // The public value is sent in the clear behind its two-byte length; an empty value
          // leaves just two zero bytes.
          byteorder::AppendBe16(body, context->client_dh_public_length);
          if (context->client_dh_public_length)
            body.insert(body.end(), context->client_dh_public,
                        context->client_dh_public + context->client_dh_public_length);
        }
        Log("%s", "Tls: << ClientKeyExchange");
        break;
      }
      // This message has no body, so only its four-byte header is written.
      case server_hello_done:
        break;
      case finished: {
        uint8_t hashes[36];
        // As with CertificateVerify, these digests exclude the message being built. The PRF turns
        // them into 12 bytes using the master secret, which must therefore be in place before a
        // Finished is requested.
        if (!HandshakeHashes(context, hashes, "Tls: Cannot get md5 hash value for 'finished'",
                             "Tls: Cannot get sha hash value for 'finished'"))
          return 0;
        uint8_t verify[12];
        if (!TlsPRF(context, context->master_secret, 48, "client finished", hashes, 36, nullptr, 0,
                    verify, 12)) {
          Log("%s", "Tls: Cannot get verify_data via PRF");
          return 0;
        }
        body.insert(body.end(), verify, verify + 12);
        Log("%s", "Tls: << Finished");
        break;
      }
    }
    if (body.size() > kMaxHandshakeBody) {
      Log("%s", "Tls: Handshake message was larger than 3 bytes");
      return 0;
    }
    // A message is its type, a three-byte length and the body: a Finished with 12 bytes becomes
    // 16, with 00 00 0C as the length. The hash takes exactly this range, header included; the
    // record headers added further down stay out of it, as TLS requires.
    size_t start = messages.size();
    messages.push_back(p.type);
    byteorder::AppendBe24(messages, static_cast<uint32_t>(body.size()));
    messages.insert(messages.end(), body.begin(), body.end());
    if (!TlsAddHandshakeDataToHash(context, messages.data() + start,
                                   static_cast<uint32_t>(messages.size() - start))) {
      Log("%s", "Tls: Error during hashing another message");
      return 0;
    }
    // Keys are made right after the ClientKeyExchange has been hashed, so messages later in the
    // same call, such as Finished, can use them.
    if (p.type == client_key_exchange && !sGenerateKeys(context)) {
      Log("%s", "Tls: Cannot generate keys");
      return 0;
    }
  }
  // Cut the messages into handshake records and protect them when the write side is active.
  std::vector<uint8_t> records;
  // Records are cut by size alone, without regard to message boundaries: several short messages
  // share a record, and a long one continues in the next. There is at least one message by now, so
  // no empty record results.
  size_t at = 0;
  for (;;) {
    size_t n = messages.size() - at > kTlsMaxPlaintextFragment ? kTlsMaxPlaintextFragment
                                                               : messages.size() - at;
    size_t start = records.size();
    // The extra bytes behind the fragment are working room for sAddMACAndEncrypt, which extends
    // the record in place. A 100-byte fragment reserves 142 bytes and, unprotected, is cut back to
    // 105 below. The record pointer is taken after the resize because resizing may move the data.
    records.resize(start + 5 + n + 20 + 16 + 1);
    uint8_t *record = records.data() + start;
    record[0] = HANDSHAKE;
    record[1] = 3;
    record[2] = 1;
    byteorder::PutBe16(record + 3, n);
    memcpy(record + 5, messages.data() + at, n);
    uint32_t recordLength = static_cast<uint32_t>(5 + n);
    if (context->write_protection_active) {
      if (!sAddMACAndEncrypt(context, record, static_cast<uint32_t>(n), &recordLength)) {
        Log("%s", "Tls: Cannot add MAC and encrypt");
        return 0;
      }
      // The sequence number moves on once per protected record and after its protection, because
      // the TLS MAC is computed over the number of the current record.
      TlsIncrementSequence(context->write_sequence_number);
    }
    records.resize(start + recordLength);
    at += n;
    if (at >= messages.size()) break;
  }
  // A failed realloc leaves the old block valid, so the result is held in a separate variable and
  // the caller's pointer survives. The one extra byte is not counted in *length.
  auto *grown = static_cast<uint8_t *>(realloc(*buffer, static_cast<size_t>(*length) + records.size() + 1));
  if (!grown) {
    Log("%s", "Tls: Not enough memory for tls handshake data");
    return 0;
  }
  *buffer = grown;
  memcpy(*buffer + *length, records.data(), records.size());
  *length += static_cast<uint32_t>(records.size());
  return 1;
}

// Releases what the struct owns but not the struct itself, which may be an element of an array. It
// also works on a partly parsed struct, provided it was zero-filled at first and each count covers
// only completed entries. Pointers and array counts are cleared, so a second call does nothing
// harmful.
void TlsFreeHandshake(Handshake *h) {
  if (!h) return;
  for (uint32_t i = 0; h->extensions && i < h->extension_count; ++i) free(h->extensions[i].data);
  free(h->extensions);
  for (uint32_t i = 0; h->certificates && i < h->certificate_count; ++i) free(h->certificates[i].data);
  free(h->certificates);
  free(h->dh_p);
  free(h->dh_g);
  free(h->dh_Ys);
  free(h->dh_Yc);
  free(h->certificate_types);
  for (uint32_t i = 0; h->distinguished_names && i < h->distinguished_name_count; ++i)
    free(h->distinguished_names[i].data);
  free(h->distinguished_names);
  free(h->cipher_suites);
  free(h->compression_methods);
  h->extensions = nullptr;
  h->certificates = nullptr;
  h->dh_p = h->dh_g = h->dh_Ys = h->dh_Yc = nullptr;
  h->certificate_types = nullptr;
  h->distinguished_names = nullptr;
  h->cipher_suites = h->compression_methods = nullptr;
  h->extension_count = h->certificate_count = h->distinguished_name_count = 0;
}

// Frees every parsed handshake before the array that holds them, then zeroes the struct so it can
// be filled again. The struct itself stays with the caller.
void TlsFreeHigherProtocolStructData(HigherProtocolStructData *data) {
  if (!data) return;
  for (uint32_t i = 0; data->handshakes && i < data->handshake_count; ++i)
    TlsFreeHandshake(&data->handshakes[i]);
  free(data->handshakes);
  free(data->alerts);
  memset(data, 0, sizeof(*data));
}

namespace {

// At least one byte is allocated, so a null result means that memory ran out and never that the
// input was empty. The caller owns the copy.
uint8_t *CopyBytes(const uint8_t *p, uint32_t n) {
  auto *copy = static_cast<uint8_t *>(malloc(n ? n : 1));
  if (copy && n) memcpy(copy, p, n);
  return copy;
}

// The session id is the only part of variable size, and the offsets behind it shift by its length.
// With a 32-byte id the message must be 70 bytes long, the cipher suite is at 67 and 68 and the
// compression method at 69.
int ParseServerHello(Handshake *h, const uint8_t *b, uint32_t n) {
  if (n < 38) {
    Log("%s", "Tls: Server hello message is too short");
    return 0;
  }
  uint8_t sid = b[34];
  if (sid > 32) {
    Log("%s", "Tls: wrong session_id length, attack possible");
    return 0;
  }
  // The length has to match exactly, so a hello with anything after the compression method,
  // extensions included, is rejected.
  if (n != 38u + sid) {
    Log("%s", "Tls: Wrong message lengths");
    return 0;
  }
  memcpy(h->version, b, 2);
  memcpy(h->random, b + 2, 32);
  h->session_id_length = sid;
  memcpy(h->session_id, b + 35, sid);
  memcpy(h->cipher_suite, b + 35 + sid, 2);
  h->compression_method = b[37 + sid];
  return 1;
}

// Reads a three-byte list length followed by certificates that each have their own three-byte
// length. On failure, entries already stored stay in h for the caller to free.
int ParseCertificate(Handshake *h, const uint8_t *b, uint32_t n) {
  if (n < 4) {
    Log("%s", "Tls: Server's certificate data is too short");
    return 0;
  }
  // The list length excludes its own three bytes: a body of 1809 bytes must announce 1806. The
  // minimum of four bytes above means that an empty list is refused.
  uint32_t list = byteorder::GetBe24(b);
  if (list != n - 3) {
    Log("%s", "Tls: Certificate data len don't match len in buffer");
    return 0;
  }
  memcpy(h->certificate_list_length, b, 3);
  uint32_t at = 3;
  // The check on len keeps at from passing n, so the unsigned subtraction can't wrap. One or two
  // bytes left at the end stop the loop without an error.
  while (n - at >= 3) {
    uint32_t len = byteorder::GetBe24(b + at);
    at += 3;
    if (len > n - at) {
      Log("%s", "Tls: Received bad data: possible attack");
      return 0;
    }
    auto *grown = static_cast<TlsCertificateEntry *>(
        realloc(h->certificates, (h->certificate_count + 1) * sizeof(TlsCertificateEntry)));
    if (!grown) {
      Log("%s", "Tls: Not enough memory for another certificate struct");
      return 0;
    }
    h->certificates = grown;
    // The copy is made before the count goes up, so cleanup never meets an entry without valid
    // data.
    uint8_t *copy = CopyBytes(b + at, len);
    if (!copy) {
      Log("%s", "Tls: Not enough memory for another certificate");
      return 0;
    }
    h->certificates[h->certificate_count].length = len;
    h->certificates[h->certificate_count].data = copy;
    ++h->certificate_count;
    at += len;
  }
  return 1;
}

// Reads three values, each behind a two-byte length, in the order dh_p, dh_g, dh_Ys. They stay in
// local variables until all three lengths have been checked, so h is untouched when the message is
// too short. Bytes after the third value are not examined.
int ParseServerKeyExchange(Handshake *h, const uint8_t *b, uint32_t n, TlsContext *context) {
  if (!context || context->key_exchange == 0) {
    Log("%s", "Tls: Unsupported type for buffer to struct (server_key_exchange)");
    return 0;
  }
  uint32_t at = 0;
  uint32_t lengths[3];
  uint8_t *values[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The first test guarantees that the length field can be read and that n - at - 2 can't wrap.
    // With n = 10 and at = 4, a value may have at most 4 bytes.
    if (n - at < 2 || byteorder::GetBe16(b + at) > n - at - 2) {
      Log("%s", "Tls: Message too short.");
      // Values not reached yet are still null, which free accepts.
      for (auto *v : values) free(v);
      return 0;
    }
    lengths[i] = byteorder::GetBe16(b + at);
    values[i] = CopyBytes(b + at + 2, lengths[i]);
    at += 2 + lengths[i];
  }
  h->dh_p_length = static_cast<uint16_t>(lengths[0]);
  h->dh_p = values[0];
  h->dh_g_length = lengths[1];
  h->dh_g = values[1];
  h->dh_Ys_length = lengths[2];
  h->dh_Ys = values[2];
  return 1;
}

// The body holds a one-byte count, that many certificate types, a two-byte list length and then
// names with two-byte lengths. Whatever was stored before a failure is left in h for the caller to
// free.
int ParseCertificateRequest(Handshake *h, const uint8_t *b, uint32_t n) {
  if (n == 0) {
    Log("%s", "Tls: Received bad data, attack possible");
    return 0;
  }
  uint32_t typeCount = b[0];
  if (typeCount > n - 1) {
    Log("%s", "Tls: Received bad data, attack possible");
    return 0;
  }
  h->certificate_type_count = static_cast<uint8_t>(typeCount);
  h->certificate_types = CopyBytes(b + 1, typeCount);
  if (!h->certificate_types) {
    Log("%s", "Tls: Not enough memory for storing the certificate request");
    return 0;
  }
  uint32_t at = 1 + typeCount;
  uint32_t left = n - at;
  // More than two bytes means that something follows the list length. With 12 bytes left, the list
  // must announce 10.
  if (left > 2) {
    uint32_t list = byteorder::GetBe16(b + at);
    if (list != left - 2) {
      Log("%s", "Tls: Bad certificate request data, attack possible");
      return 0;
    }
    at += 2;
    // Each name must fit in the rest of the body, so the loop ends exactly at n; a single stray
    // byte fails the test for a length field.
    while (at < n) {
      if (n - at < 2 || byteorder::GetBe16(b + at) > n - at - 2) {
        Log("%s", "Tls: Received bad certificate request data: possible attack");
        return 0;
      }
      uint32_t len = byteorder::GetBe16(b + at);
      auto *grown = static_cast<TlsDistinguishedName *>(realloc(
          h->distinguished_names, (h->distinguished_name_count + 1) * sizeof(TlsDistinguishedName)));
      if (!grown) {
        Log("%s", "Tls: Not enough memory for another certificate struct");
        return 0;
      }
      h->distinguished_names = grown;
      uint8_t *copy = CopyBytes(b + at + 2, len);
      if (!copy) {
        Log("%s", "Tls: Not enough memory for another distinguished name");
        return 0;
      }
      h->distinguished_names[h->distinguished_name_count].length = static_cast<uint16_t>(len);
      h->distinguished_names[h->distinguished_name_count].data = copy;
      ++h->distinguished_name_count;
      at += 2 + len;
    }
    return 1;
  }
  Log("%s", "Tls: Server's certificate request data is too short");
  // Exactly two zero bytes form an empty list of authorities, which is accepted with no names
  // stored. The message above is logged in this case too.
  if (left == 2 && b[at] == 0 && b[at + 1] == 0) {
    Log("%s", "Tls: No certificate authorities: skipping it");
    return 1;
  }
  return 0;
}

// The minimum of 41 bytes is a hello with an empty session id, one cipher suite and one
// compression method: 2 + 32 + 1 + 2 + 2 + 1 + 1. Every length is checked before h is written, and
// bytes after the compression methods are not read.
int ParseClientHello(Handshake *h, const uint8_t *b, uint32_t n) {
  if (n < 41) {
    Log("%s", "Tls: Client hello message is too short");
    return 0;
  }
  uint8_t sid = b[34];
  if (sid > 32) {
    Log("%s", "Tls: wrong session_id length, attack possible");
    return 0;
  }
  uint32_t at = 35 + sid;
  if (at > n || n - at < 2) {
    Log("%s", "Tls: Client hello message is too short");
    return 0;
  }
  uint32_t suites = byteorder::GetBe16(b + at);
  if (suites % 2) {
    Log("%s", "Tls: Wrong cipher suite length.");
    return 0;
  }
  at += 2;
  // Besides the suites, one more byte must remain for the compression count, which is read without
  // a further check below.
  if (suites > n - at || n - at - suites < 1) {
    Log("%s", "Tls: Client hello message is too short");
    return 0;
  }
  const uint8_t *suiteBytes = b + at;
  at += suites;
  uint32_t comps = b[at++];
  if (comps > n - at) {
    Log("%s", "Tls: Client hello message is too short");
    return 0;
  }
  memcpy(h->version, b, 2);
  memcpy(h->random, b + 2, 32);
  h->session_id_length = sid;
  memcpy(h->session_id, b + 35, sid);
  h->cipher_suite_count = static_cast<uint16_t>(suites / 2);
  h->cipher_suites = CopyBytes(suiteBytes, suites);
  h->compression_method_count = static_cast<uint8_t>(comps);
  h->compression_methods = CopyBytes(b + at, comps);
  return h->cipher_suites && h->compression_methods ? 1 : 0;
}

}  // namespace

// Expects a zero-filled struct, because the parsers grow arrays from null pointers and zero
// counts, and a body with length readable bytes. Variable-size parts are copied, so the result
// doesn't depend on the body afterwards. On 0 the struct may be partly filled and has to go
// through TlsFreeHandshake.
int sMakeHandshakeFromBuffer(Handshake *out, const uint8_t *body, uint8_t type, uint32_t length,
                             TlsContext *context) {
  Log("TLS: MakeHandshakeFromBuffer(%d, %d)", type, static_cast<int>(length));
  out->msg_type = type;
  byteorder::PutBe24(out->length, length);
  switch (type) {
    case server_hello:
      return ParseServerHello(out, body, length);
    case certificate:
      return ParseCertificate(out, body, length);
    case server_key_exchange:
      return ParseServerKeyExchange(out, body, length, context);
    case certificate_request:
      return ParseCertificateRequest(out, body, length);
    case server_hello_done:
      return 1;
    case finished:
      // The copy is capped at 12 bytes, the size of the TLS 1.0 verify data, however long the
      // message is.
      memcpy(out->verify_data, body, length < 12 ? length : 12);
      return 1;
    case client_hello:
      return ParseClientHello(out, body, length);
    case hello_request:
      Log("%s", "Tls: Unsupported type for buffer to struct (hello_request)");
      return 0;
    case certificate_verify:
      Log("%s", "Tls: Unsupported type for buffer to struct (certificate_verify)");
      return 0;
    // Types not listed above, client_key_exchange among them, count as success: the struct keeps
    // type and length, and the body is dropped.
    default:
      Log("%s", "Tls: Unknown handshake type");
      return 1;
  }
}

// Handles one kind of data per call: alerts come first, then handshakes, then application data,
// and the later kinds are not looked at once one is present. A result of 0 can leave entries in
// out, so TlsFreeHigherProtocolStructData is needed after a failure as well.
int TlsMakeStructsFromBuffers(TlsContext *context, const HigherProtocolData *data,
                              HigherProtocolStructData *out) {
  if (!out) return 0;
  // The old content is overwritten, not freed, so a struct that is used again must be released
  // first.
  memset(out, 0, sizeof(*out));
  if (!data) return 0;
  if (data->alert_length && data->alert) {
    // An alert is a pair of bytes, level and description. An odd last byte is skipped: a length of
    // 5 gives the pairs at 0 and 2.
    for (uint32_t i = 0; i + 1 < data->alert_length; i += 2) {
      uint8_t level = data->alert[i], description = data->alert[i + 1];
      const char *text = TlsAlertText(description);
      if (level == alert_warning)
        Log("TLS: Received warning alert: %s", text);
      else if (level == alert_fatal)
        Log("TLS: Received fatal alert: %s", text);
      else
        Log("TLS: Received unknown alert: %s", text);
      // The alerts form a flat byte array in which alert k has its level at 2k and its description
      // at 2k + 1.
      auto *grown = static_cast<uint8_t *>(realloc(out->alerts, 2 * (out->alert_count + 1)));
      if (!grown) {
        Log("%s", "Tls: Not enough memory for alert structs");
        return 0;
      }
      out->alerts = grown;
      out->alerts[2 * out->alert_count] = level;
      out->alerts[2 * out->alert_count + 1] = description;
      ++out->alert_count;
    }
    return 1;
  }
  if (data->handshake_length && data->handshake) {
    const uint8_t *b = data->handshake;
    uint32_t n = data->handshake_length;
    uint32_t at = 0;
    // Each message needs four header bytes, a type and a three-byte length, before its body. An
    // empty message such as ServerHelloDone moves at by just 4.
    while (n - at >= 4) {
      uint8_t type = b[at];
      uint32_t len = byteorder::GetBe24(b + at + 1);
      // A body that runs past the data ends the whole call, unlike a message that is complete but
      // can't be parsed, which is merely skipped.
      if (len > n - at - 4) return 0;
      auto *grown = static_cast<Handshake *>(
          realloc(out->handshakes, (out->handshake_count + 1) * sizeof(Handshake)));
      if (!grown) {
        Log("%s", "Tls: Not enough memory for handshake structs");
        return 0;
      }
      out->handshakes = grown;
      Handshake *h = &out->handshakes[out->handshake_count];
      // Memory gained through realloc is not initialised, while both the parsers and
      // TlsFreeHandshake depend on null pointers and zero counts.
      memset(h, 0, sizeof(*h));
      if (sMakeHandshakeFromBuffer(h, b + at + 4, type, len, context)) {
        ++out->handshake_count;
      } else {
        Log("%s", "Tls: Error in creating struct from buffer, ignoring");
        // The count is not raised for a rejected message, so its slot is cleaned here and used by
        // the next one. Parsing continues after its body, so the array can hold fewer entries than
        // messages received.
        TlsFreeHandshake(h);
      }
      at += 4 + len;
    }
    return 1;
  }
  if (data->application_data_length && data->application_data) {
    Log("%s", "Tls: Processing application data: not implemented");
    return 0;
  }
  // No data of any kind is a success with an empty result.
  return 1;
}
