// TLS context, record layer, PRFs, keyed hashes and key schedule of the TLS 1.0 client.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "authcore/ByteOrder.h"
#include "authcore/CertServiceEmulation.h"
#include "authcore/CertSupport.h"
#include "authcore/Cryptor.h"
#include "authcore/Hasher.h"
#include "authcore/Log.h"
#include "authcore/Tls.h"

namespace {

// Implements the record layer and key schedule of a TLS 1.0 client around one TlsContext, which
// carries the ciphers, MAC secrets, IVs and sequence numbers from call to call. A context is
// created first and its suite, sizes and randoms are filled in; sGenerateKeys then turns the
// pre-master or master secret into keys. Protection starts separately in each direction: sending a
// ChangeCipherSpec turns on writing, receiving one turns on reading. Incoming bytes are split into
// records, decrypted and sorted by content type, while outgoing records are appended to the
// caller's growing heap buffer. The PRFs and record MACs all rest on KeyedMac.
constexpr uint32_t kAlgMD5 = 0x8003;
constexpr uint32_t kAlgSHA1 = 0x8004;
constexpr uint32_t kAlg3DES = 0x6603;
constexpr uint32_t kAlgAES128 = 0x660E;
constexpr uint32_t kAlgRC4 = 0x6801;
// Parameter number given to Cryptor::SetKeyParam to load the IV before each block-cipher record.
constexpr unsigned int kKeyParamIV = 1;

// Accepts 0 (no cipher) too, so a caller that needs real protection has to rule out 0 itself, as
// TlsParseRecords does.
bool BulkCipherKnown(uint32_t bulk) { return bulk == 0 || bulk == 1 || bulk == 4 || bulk == 7; }

// Grows a caller's heap buffer by extra bytes; the new tail is at (*buffer + old length).
bool Grow(uint8_t **buffer, uint32_t length, uint32_t extra) {
  // The spare byte keeps the requested size above zero, so a null result always means that memory
  // ran out. On failure the old block stays valid and still belongs to the caller.
  auto *grown = static_cast<uint8_t *>(realloc(*buffer, static_cast<size_t>(length) + extra + 1));
  if (!grown) return false;
  *buffer = grown;
  return true;
}

// Leaves both *buffer and *length as they were on failure. With n == 0 it succeeds without
// allocating, so an empty record can leave a target buffer null.
bool Append(uint8_t **buffer, uint32_t *length, const uint8_t *data, uint32_t n) {
  if (n == 0) return true;
  if (!Grow(buffer, *length, n)) return false;
  memcpy(*buffer + *length, data, n);
  *length += n;
  return true;
}

// n must be the size the secret was allocated with, since that many bytes are cleared before the
// release. The pointer is nulled, so a second call does nothing.
void FreeSecret(uint8_t **p, size_t n) {
  if (*p) {
    memset(*p, 0, n);
    free(*p);
    *p = nullptr;
  }
}

// HMAC-MD5 or HMAC-SHA-1 (RFC 2104) under one key: the padded key blocks are hashed once, and
// each MAC continues from copies of those two states.
class KeyedMac {
public:
  // md5_ is set in the initialiser list because Start, Absorb and Finish below choose their hash
  // by it.
  KeyedMac(bool md5, const uint8_t *key, uint32_t keyLength) : md5_(md5) {
    uint8_t block[64] = {};
    // HMAC works on a 64-byte block. A longer key is replaced by its digest, with inner_ as
    // scratch space, and the rest of the block stays zero; a shorter key is padded with zeros. A
    // 65-byte key under SHA-1 thus becomes 20 digest bytes and 44 zeros.
    if (keyLength > 64) {
      Start(&inner_);
      Absorb(&inner_, key, keyLength);
      Finish(&inner_, block);
    } else if (keyLength) {
      memcpy(block, key, keyLength);
    }
    uint8_t pad[64];
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
    // Start again here, because inner_ may have been used up by hashing a long key.
    Start(&inner_);
    Absorb(&inner_, pad, 64);
    for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
    Start(&outer_);
    Absorb(&outer_, pad, 64);
    memset(block, 0, sizeof(block));
    memset(pad, 0, sizeof(pad));
  }
  // The two states are derived from the key, so they are wiped like the key itself.
  ~KeyedMac() {
    memset(&inner_, 0, sizeof(inner_));
    memset(&outer_, 0, sizeof(outer_));
  }
  KeyedMac(const KeyedMac &) = delete;
  KeyedMac &operator=(const KeyedMac &) = delete;

  uint32_t Length() const { return md5_ ? 16 : 20; }
  // The MAC of first || second into output (Length() bytes).
  void Mac(const uint8_t *first, uint32_t firstLength, const uint8_t *second, uint32_t secondLength,
           uint8_t *output) const {
    // Works on a copy, so the keyed state stays usable and one object can make many MACs. Output
    // is written only after both inputs have been absorbed, so it may overlap them; PHashXor
    // relies on this when it computes a from a.
    State state = inner_;
    uint8_t digest[20];
    Absorb(&state, first, firstLength);
    Absorb(&state, second, secondLength);
    Finish(&state, digest);
    state = outer_;
    Absorb(&state, digest, Length());
    Finish(&state, output);
    memset(digest, 0, sizeof(digest));
  }

private:
  // Only the member chosen by md5_ is in use, and md5_ never changes after construction, so
  // copying the whole union carries the right state.
  union State {
    Md5Context md5;
    Sha1Context sha1;
  };
  void Start(State *state) const { md5_ ? MD5_Init(&state->md5) : SHA1_Init(&state->sha1); }
  void Absorb(State *state, const uint8_t *data, uint32_t length) const {
    // A null or empty part is skipped, which lets callers pass nullptr, 0 as the second part.
    if (!data || !length) return;
    md5_ ? MD5_Update(&state->md5, data, length) : SHA1_Update(&state->sha1, data, length);
  }
  void Finish(State *state, uint8_t *digest) const {
    md5_ ? MD5_Final(&state->md5, digest) : SHA1_Final(&state->sha1, digest);
  }

  bool md5_;
  State inner_{}, outer_{};
};

int Hmac(bool md5, const uint8_t *key, uint32_t keyLength, const uint8_t *data, uint32_t dataLength,
         uint8_t *output) {
  // A null pointer is accepted only together with a zero length, for the data as well as for the
  // key.
  if (!output || (!data && dataLength) || (!key && keyLength)) return 0;
  KeyedMac(md5, key, keyLength).Mac(data, dataLength, nullptr, 0, output);
  return 1;
}

// P_hash of RFC 2246 section 5, XORed into out.
bool PHashXor(bool md5, const uint8_t *secret, uint32_t secretLength, const std::vector<uint8_t> &seed,
              uint8_t *out, uint32_t outLength) {
  if (!secret && secretLength) {
    Log("%s", "Tls: Cannot hash with our hmac");
    return false;
  }
  const KeyedMac mac(md5, secret, secretLength);
  const uint32_t digest = mac.Length();
  const uint32_t seedLength = static_cast<uint32_t>(seed.size());
  uint8_t a[20];
  uint8_t block[20];
  // This is A(1), the MAC of the seed alone. Each output block is then the MAC of A(i) followed by
  // the seed, and A(i+1) is the MAC of A(i).
  mac.Mac(seed.data(), seedLength, nullptr, 0, a);
  uint32_t made = 0;
  while (made < outLength) {
    mac.Mac(a, digest, seed.data(), seedLength, block);
    // The last block is cut to what is still missing. For 48 bytes, SHA-1 yields 20, 20 and 8,
    // while MD5 yields three full blocks of 16.
    uint32_t take = outLength - made < digest ? outLength - made : digest;
    for (uint32_t i = 0; i < take; ++i) out[made + i] ^= block[i];
    made += take;
    // Skipped after the last block, where the next A value would not be used.
    if (made < outLength) mac.Mac(a, digest, nullptr, 0, a);
  }
  memset(a, 0, sizeof(a));
  memset(block, 0, sizeof(block));
  return true;
}

}  // namespace

void TlsIncrementSequence(uint8_t counter[8]) {
  // Goes from the last byte to the first and stops at the first one that does not wrap to zero: 00
  // FF becomes 01 00. A counter of all FF bytes wraps to all zeros.
  for (int i = 7; i >= 0; --i)
    if (++counter[i] != 0) break;
}

int TlsNewContext(uint8_t eapType, TlsContext **out) {
  if (!out) return 0;
  *out = nullptr;
  // The zero fill matters: every pointer starts null, so TlsFreeContext can take a half-built
  // context on the error paths below.
  auto *context = static_cast<TlsContext *>(calloc(1, sizeof(TlsContext)));
  if (!context) return 0;
  context->provider = cryptprov_create();
  // The provider gets a second attempt before the creation is given up.
  if (!context->provider) context->provider = cryptprov_create();
  if (!context->provider) {
    Log("%s", "Tls unable to create context.");
    free(context);
    return 0;
  }
  context->md5_handshake_hash = new (std::nothrow) Hasher(context->provider, kAlgMD5, nullptr, 0, 0);
  context->sha_handshake_hash = new (std::nothrow) Hasher(context->provider, kAlgSHA1, nullptr, 0, 0);
  if (!context->md5_handshake_hash || !context->sha_handshake_hash ||
      context->md5_handshake_hash->Error() || context->sha_handshake_hash->Error()) {
    TlsFreeContext(context);
    return 0;
  }
  context->eap_type = eapType;
  context->is_exportable = 1;
  // These are the four types that sGenerateKeys accepts. For another type the context is still
  // created, but it has no suite list and TlsSetCiphersuites returns 0 for it.
  if (eapType == 13 || eapType == 21 || eapType == 25 || eapType == 43) {
    context->cipher_suites = static_cast<uint8_t *>(calloc(6, 2));
    if (!context->cipher_suites) {
      TlsFreeContext(context);
      return 0;
    }
    if (eapType == 43) {
      // The table in TlsSetCiphersuites places bit 32 ahead of bit 8, which would give 0x0033
      // before 0x0034. The two codes are therefore written over in the opposite order.
      TlsSetCiphersuites(context, 8 | 32);
      // EAP-FAST offers the anonymous suite first; the handler replaces the list.
      byteorder::PutBe16(context->cipher_suites, TLS_DH_anon_WITH_AES_128_CBC_SHA);
      byteorder::PutBe16(context->cipher_suites + 2, TLS_DHE_RSA_WITH_AES_128_CBC_SHA);
      context->cipher_suite_count = 2;
    } else {
      TlsSetCiphersuites(context, 16 | 32 | 4 | 2 | 1);
    }
  }
  *out = context;
  return 1;
}

int TlsFreeContext(TlsContext *context) {
  if (!context) {
    Log("%s", "Tls: Invalid context to free");
    return 0;
  }
  // The hashers and ciphers were built on the provider, so they are deleted before cryptprov_free.
  delete context->md5_handshake_hash;
  delete context->sha_handshake_hash;
  // The cleared sizes come from the context's current fields, so hash_size, iv_size and
  // pre_master_secret_length must still match the buffers when this runs.
  FreeSecret(&context->write_MAC_secret, context->hash_size);
  FreeSecret(&context->read_MAC_secret, context->hash_size);
  FreeSecret(&context->read_IV, context->iv_size);
  FreeSecret(&context->write_IV, context->iv_size);
  FreeSecret(&context->pre_master_secret, context->pre_master_secret_length);
  free(context->client_dh_public);
  free(context->pac_opaque);
  free(context->cipher_suites);
  if (context->client_certificate) X509v3CertDelete(context->client_certificate);
  delete context->write_cipher;
  delete context->read_cipher;
  delete context->read_cipher_backup;
  if (context->provider) cryptprov_free(context->provider);
  // Clears the secrets held inside the structure, such as master_secret and session_key_seed,
  // before the memory goes back to the heap.
  memset(context, 0, sizeof(*context));
  free(context);
  return 1;
}

int TlsFreeData(void *data) {
  free(data);
  return 1;
}

int TlsSetCiphersuites(TlsContext *context, uint32_t mask) {
  if (!context || !context->cipher_suites) return 0;
  // The order of this table, not the value of the bits, is the order of preference in the list.
  // Mask 16|4|1 gives 0x002F, 0x000A, 0x0004. Its six rows match the room allocated for
  // cipher_suites, so a new row needs a larger allocation in TlsNewContext.
  static const struct {
    uint32_t bit;
    uint16_t code;
  } order[] = {{16, TLS_RSA_WITH_AES_128_CBC_SHA},  {32, TLS_DHE_RSA_WITH_AES_128_CBC_SHA},
               {4, TLS_RSA_WITH_3DES_EDE_CBC_SHA},  {2, TLS_RSA_WITH_RC4_128_SHA},
               {1, TLS_RSA_WITH_RC4_128_MD5},       {8, TLS_DH_anon_WITH_AES_128_CBC_SHA}};
  context->cipher_suite_count = 0;
  for (const auto &o : order) {
    if (mask & o.bit) {
      byteorder::PutBe16(context->cipher_suites + 2 * context->cipher_suite_count, o.code);
      ++context->cipher_suite_count;
    }
  }
  return 1;
}

void TlsFreeHigherProtocolData(HigherProtocolData *data) {
  if (!data) return;
  free(data->change_cipher_spec);
  free(data->alert);
  free(data->handshake);
  free(data->application_data);
  // Zeroing the pointers and lengths makes a second call on the same structure harmless.
  memset(data, 0, sizeof(*data));
}

int TlsParseRecords(TlsContext *context, const uint8_t *bytes, uint32_t length,
                    HigherProtocolData *out) {
  if (!out) return 0;
  // Old pointers in out are overwritten, not freed, so a structure used before must be released
  // first. After a failure below, out still holds what earlier records delivered, and the caller
  // has to free it.
  memset(out, 0, sizeof(*out));
  if (!context || (!bytes && length)) return 0;
  std::vector<uint8_t> record;
  uint32_t at = 0;
  // at never passes length, because the fragment check below bounds each step, so the subtraction
  // cannot wrap. A rest of fewer than 5 bytes ends the loop and the result is still 1.
  while (length - at >= 5) {
    const uint8_t *h = bytes + at;
    if (h[1] != 3 || h[2] != 1) {
      Log("%s", "Tls: Recieved TLS data with version other than { 3, 1 }");
      fprintf(stderr, "TLS Version values: { %.2X, %.2X }\r\n", h[1], h[2]);
      return kTlsWrongVersion;
    }
    uint32_t fragment = byteorder::GetBe16(h + 3);
    if (fragment > kTlsMaxReceivedFragment) {
      Log("%s", "Tls: Received chunk with length > 2^14 + 2048");
      return 0;
    }
    if (fragment > length - at - 5) {
      Log("%s", "Tls: Received bad TLS data");
      return 0;
    }
    // Decryption works in place while the input is const, so each record is handled in a private
    // copy.
    record.assign(h, h + 5 + fragment);
    uint32_t payload = fragment;
    if (context->read_protection_active) {
      // Once protection is on, a context without a bulk cipher is refused instead of having its
      // records passed through as plain data.
      if (!BulkCipherKnown(context->bulk_cipher_algorithm) || context->bulk_cipher_algorithm == 0)
        return 0;
      if (!sDecryptAndVerifyMAC(context, record.data(), fragment, &payload)) {
        Log("%s", "Tls: Cannot decrypt and verify fragment");
        return 0;
      }
      // The count moves only after a record has been verified, because its MAC covers the number
      // it was sent under.
      TlsIncrementSequence(context->read_sequence_number);
    }
    uint8_t type = h[0];
    uint8_t **target;
    uint32_t *targetLength;
    switch (type) {
      case CHANGE_CIPHER_SPEC:
        target = &out->change_cipher_spec;
        targetLength = &out->change_cipher_spec_length;
        break;
      case ALERT:
        target = &out->alert;
        targetLength = &out->alert_length;
        break;
      case HANDSHAKE:
        target = &out->handshake;
        targetLength = &out->handshake_length;
        break;
      case APPLICATION_DATA:
        target = &out->application_data;
        targetLength = &out->application_data_length;
        break;
      default:
        Log("%s", "Tls: Received data of unknown type");
        return 0;
    }
    // Fragments of one type are joined end to end, so a handshake message split over several
    // records arrives in one piece. Record boundaries are lost here.
    if (!Append(target, targetLength, record.data() + 5, payload)) {
      Log("%s", "Tls: Not enough memory to parse the records");
      return 0;
    }
    // Set after the ChangeCipherSpec itself has been read, so that record is taken unprotected
    // while the next one, even in the same input, is decrypted. The read keys must exist by then.
    if (type == CHANGE_CIPHER_SPEC) context->read_protection_active = 1;
    // Advances by the length on the wire, not by payload, which is shorter once MAC and padding
    // are gone.
    at += 5 + fragment;
  }
  return 1;
}

int sHmacMD5(TlsContext *context, const uint8_t *key, uint32_t keyLength, const uint8_t *data,
             uint32_t dataLength, uint8_t output[16]) {
  // The context is not used; a failure comes only from the pointer checks in Hmac.
  return Hmac(true, key, keyLength, data, dataLength, output);
}

int sHmacSHA(TlsContext *context, const uint8_t *key, uint32_t keyLength, const uint8_t *data,
             uint32_t dataLength, uint8_t output[20]) {
  return Hmac(false, key, keyLength, data, dataLength, output);
}

// Puts the MAC behind the data, pads for a block cipher and encrypts the whole, in place. The
// sequence number is read but not advanced: the caller does that after success.
int sAddMACAndEncrypt(TlsContext *context, uint8_t *record, uint32_t n, uint32_t *recordLength) {
  uint32_t m = context->hash_size;
  uint8_t *plain = record + 5;
  // The MAC covers 13 bytes ahead of the data: sequence number (8), type (1), version (2) and
  // plaintext length (2).
  std::vector<uint8_t> macInput(13 + n);
  memcpy(macInput.data(), context->write_sequence_number, 8);
  macInput[8] = record[0];
  macInput[9] = 3;
  macInput[10] = 1;
  byteorder::PutBe16(&macInput[11], n);
  if (n) memcpy(macInput.data() + 13, plain, n);
  int ok;
  if (context->mac_algorithm == 1) {
    ok = sHmacMD5(context, context->write_MAC_secret, m, macInput.data(),
                  static_cast<uint32_t>(macInput.size()), plain + n);
  } else if (context->mac_algorithm == 2) {
    ok = sHmacSHA(context, context->write_MAC_secret, m, macInput.data(),
                  static_cast<uint32_t>(macInput.size()), plain + n);
  } else {
    Log("%s", "Tls: Unknown MAC algorithm found when tried to add MAC");
    ok = 0;
  }
  if (!ok) {
    Log("%s", "Tls: Cannot add MAC");
    return 0;
  }
  // From here total counts data and MAC; the padding is added to it below, and the 5-byte header
  // is left out.
  uint32_t total = n + m;
  // Every cipher other than RC4 (1) is handled as a block cipher, which needs a non-zero iv_size.
  bool block = context->bulk_cipher_algorithm != 1;
  if (block) {
    uint32_t b = context->iv_size;
    if (b == 0 || !context->write_IV || !context->write_cipher->SetKeyParam(kKeyParamIV, context->write_IV)) {
      Log("%s", "Tls: Unable to set key IV.");
      return 0;
    }
    // p is the value of the padding length byte, and p + 1 bytes of that value are written. With n
    // = 100, m = 20 and b = 16, 121 % 16 is 9, so p is 7 and the total is 128. With n = 11 the sum
    // is exactly 32, p is 0 and a single zero byte is added.
    uint32_t p = (b - (n + m + 1) % b) % b;
    memset(plain + total, static_cast<int>(p), p + 1);
    total += p + 1;
  }
  if (!context->write_cipher || !context->write_cipher->Encrypt(plain, total)) {
    Log("%s", "Tls: Unable to encrypt message.");
    return 0;
  }
  // TLS 1.0 chains CBC across records: the last ciphertext block of this record is the IV of the
  // next.
  if (block) memcpy(context->write_IV, plain + total - context->iv_size, context->iv_size);
  // The header takes the encrypted length only now, since the MAC was computed over the plaintext
  // length.
  byteorder::PutBe16(record + 3, total);
  *recordLength = 5 + total;
  return 1;
}

int sDecryptAndVerifyMAC(TlsContext *context, uint8_t *record, uint32_t n, uint32_t *dataLength) {
  uint32_t m = context->hash_size;
  uint8_t *fragment = record + 5;
  bool block = context->bulk_cipher_algorithm != 1;
  if (!context->read_cipher) {
    Log("%s", "Tls: Unable to decrypt message.");
    return 0;
  }
  if (block) {
    uint32_t b = context->iv_size;
    // CBC ciphertext must be whole blocks; this and the next check also make sure that the last
    // block exists before it is copied below.
    if (b == 0 || !context->read_IV || n % b != 0) {
      Log("%s", "Tls: Unable to decrypt message.");
      return 0;
    }
    if (n < b) {
      Log("%s", "Tls: Server's message padding out of bounds");
      return 0;
    }
    if (!context->read_cipher->SetKeyParam(kKeyParamIV, context->read_IV)) {
      Log("%s", "Tls: Unable to set key IV.");
      return 0;
    }
    // The last ciphertext block is the next record's IV and has to be saved now, because
    // decrypting in place overwrites it.
    memcpy(context->read_IV, fragment + n - b, b);
  }
  if (!context->read_cipher->Decrypt(fragment, n)) {
    Log("%s", "Tls: Unable to decrypt message.");
    return 0;
  }
  uint32_t d;
  if (block) {
    // The last byte tells how many padding bytes stand before it. It can be up to 255, so the peer
    // may pad by more than one block.
    uint32_t p = fragment[n - 1];
    // Data, MAC, padding and length byte must fit in the fragment. With n = 32 and m = 20, p = 11
    // is the largest accepted value and leaves no data.
    if (n < m + p + 1) {
      Log("%s", "Tls: Server's message padding out of bounds");
      return 0;
    }
    uint8_t diff = 0;
    // The loop runs over p + 1 bytes, the length byte included, and each must equal p. For p = 3
    // the fragment has to end in 03 03 03 03.
    for (uint32_t i = 0; i <= p; ++i) diff |= fragment[n - 1 - i] ^ static_cast<uint8_t>(p);
    if (diff) {
      Log("%s", "Tls: Incorrect padding of server's message");
      return 0;
    }
    d = n - m - p - 1;
  } else {
    if (n < m) {
      Log("%s", "Tls: Server's message is shorter than its MAC");
      return 0;
    }
    d = n - m;
  }
  // The sender computed its MAC over the plaintext length, so the header must be corrected before
  // its 5 bytes are copied into the MAC input.
  byteorder::PutBe16(record + 3, d);
  std::vector<uint8_t> macInput(13 + d);
  memcpy(macInput.data(), context->read_sequence_number, 8);
  memcpy(macInput.data() + 8, record, 5);
  if (d) memcpy(macInput.data() + 13, fragment, d);
  // Large enough for either hash; m tells how many of the bytes count.
  uint8_t mac[20];
  int ok;
  if (context->mac_algorithm == 1) {
    ok = sHmacMD5(context, context->read_MAC_secret, m, macInput.data(),
                  static_cast<uint32_t>(macInput.size()), mac);
  } else if (context->mac_algorithm == 2) {
    ok = sHmacSHA(context, context->read_MAC_secret, m, macInput.data(),
                  static_cast<uint32_t>(macInput.size()), mac);
  } else {
    Log("%s", "Tls: Unknown MAC algorithm found when verifying");
    ok = 0;
  }
  if (!ok) {
    Log("%s", "Tls: Cannot verify MAC - internal error");
    return 0;
  }
  uint8_t diff = 0;
  // The received MAC directly follows the d data bytes.
  for (uint32_t i = 0; i < m; ++i) diff |= mac[i] ^ fragment[d + i];
  if (diff) {
    Log("%s", "Tls: MAC doesn't match");
    return 0;
  }
  *dataLength = d;
  return 1;
}

int TlsAddChangeCipherSpec(TlsContext *context, uint8_t **buffer, uint32_t *length) {
  static const uint8_t kRecord[] = {CHANGE_CIPHER_SPEC, 3, 1, 0, 1, change_cipher_spec};
  if (!context || !buffer || !length || !Append(buffer, length, kRecord, sizeof(kRecord))) {
    Log("%s", "Tls: Not enough memory for adding change_cipher_spec");
    return 0;
  }
  // Set only after the record has been appended, so the ChangeCipherSpec goes out in the clear and
  // what follows is protected. The write keys must be ready before the next application data
  // record.
  context->write_protection_active = 1;
  Log("%s", "Tls: << ChangeCipherSpec");
  return 1;
}

int TlsAddAlert(TlsContext *context, uint8_t **buffer, uint32_t *length, uint8_t description,
                uint8_t level) {
  Log("Tls: TlsAddAlert: level %d Desc: %d", level, description);
  const uint8_t record[] = {ALERT, 3, 1, 0, 2, level, description};
  // The results run opposite to most functions here: 0 means the alert was added and 8 means it
  // was not.
  if (!buffer || !length || !Append(buffer, length, record, sizeof(record))) return 8;
  Log("%s", "Tls: << Alert");
  return 0;
}

int TlsAddApplicationData(TlsContext *context, const uint8_t *data, uint32_t dataLength,
                          uint8_t **buffer, uint32_t *length) {
  if (!context || !buffer || !length || !BulkCipherKnown(context->bulk_cipher_algorithm)) return 0;
  // Empty data still produces one record with no content. 20000 bytes make two records, of 16384
  // and 3616 bytes.
  uint32_t records = dataLength <= kTlsMaxPlaintextFragment
                         ? 1
                         : (dataLength + kTlsMaxPlaintextFragment - 1) / kTlsMaxPlaintextFragment;
  // Room per record: header, MAC and one block of padding.
  uint32_t room = dataLength + records * (5 + 20 + 16 + 1);
  // All the room is taken at once, so *buffer does not move inside the loop. For 20000 bytes that
  // is 20000 + 2 * 42 = 20084. The per-record share has to cover the longest MAC, the padding and
  // the header, as sAddMACAndEncrypt writes without checking the capacity.
  if (!Grow(buffer, *length, room)) {
    Log("%s", "Tls: Not enough memory for tls application data");
    return 0;
  }
  // *length is updated only after the last record, so on a failure it still describes the old
  // content, although *buffer may already point to a new block.
  uint32_t end = *length;
  uint32_t at = 0;
  for (;;) {
    uint32_t n = dataLength - at > kTlsMaxPlaintextFragment ? kTlsMaxPlaintextFragment : dataLength - at;
    uint8_t *record = *buffer + end;
    record[0] = APPLICATION_DATA;
    record[1] = 3;
    record[2] = 1;
    byteorder::PutBe16(record + 3, n);
    if (n) memcpy(record + 5, data + at, n);
    uint32_t recordLength = 5 + n;
    if (context->write_protection_active) {
      if (!sAddMACAndEncrypt(context, record, n, &recordLength)) {
        Log("%s", "Tls: Cannot add MAC and encrypt");
        return 0;
      }
      // Each protected record uses its own sequence number, so the count moves once per record,
      // not once per call.
      TlsIncrementSequence(context->write_sequence_number);
    }
    // recordLength has grown by MAC and padding when protection is on, so the next header goes
    // directly behind the real end of this record.
    end += recordLength;
    at += n;
    if (at >= dataLength) break;
  }
  *length = end;
  return 1;
}

int TlsAddHandshakeDataToHash(TlsContext *context, const uint8_t *bytes, uint32_t length) {
  // Both hashes must see the same bytes in the same order. MD5 goes first, so if SHA-1 then fails
  // the two no longer agree and the handshake cannot go on with them.
  if (!context || !context->md5_handshake_hash || !context->sha_handshake_hash ||
      !context->md5_handshake_hash->HashData(bytes, length) ||
      !context->sha_handshake_hash->HashData(bytes, length)) {
    Log("%s", "Tls: Cannot hash handshake messages.");
    return 0;
  }
  return 1;
}

int sPRF(TlsContext *context, const uint8_t *secret, int secretLength, const char *label,
         const uint8_t *seed1, int seed1Length, const uint8_t *seed2, int seed2Length,
         uint8_t *output, int outputLength) {
  if (outputLength < 1) {
    Log("%s", "Tls: Size requested from PRF is too small");
    return 0;
  }
  if (secretLength < 0 || seed1Length < 0 || seed2Length < 0 || !output) return 0;
  std::vector<uint8_t> seed;
  size_t labelLength = label ? strlen(label) : 0;
  seed.reserve(labelLength + seed1Length + seed2Length);
  if (labelLength) seed.insert(seed.end(), label, label + labelLength);
  if (seed1Length) seed.insert(seed.end(), seed1, seed1 + seed1Length);
  if (seed2Length) seed.insert(seed.end(), seed2, seed2 + seed2Length);
  // The secret is split into two halves, rounded up. 48 bytes give 24 and 24; 5 bytes give 3 and
  // 3, with the middle byte belonging to both.
  uint32_t half = static_cast<uint32_t>(secretLength + 1) / 2;
  const uint8_t *s1 = secret;
  const uint8_t *s2 = secretLength ? secret + (secretLength - half) : secret;
  // PHashXor only XORs into the output, so it has to start from zero. The MD5 stream of the first
  // half and the SHA-1 stream of the second are then combined in it.
  memset(output, 0, static_cast<size_t>(outputLength));
  if (!PHashXor(true, s1, half, seed, output, static_cast<uint32_t>(outputLength)) ||
      !PHashXor(false, s2, half, seed, output, static_cast<uint32_t>(outputLength))) {
    // Wipes the output so that a single hash stream is never left behind as if it were key
    // material.
    memset(output, 0, static_cast<size_t>(outputLength));
    return 0;
  }
  return 1;
}

int TlsPRF(TlsContext *context, const uint8_t *secret, int secretLength, const char *label,
           const uint8_t *seed1, int seed1Length, const uint8_t *seed2, int seed2Length,
           uint8_t *output, int outputLength) {
  return sPRF(context, secret, secretLength, label, seed1, seed1Length, seed2, seed2Length, output,
              outputLength);
}

int FastPRF(TlsContext *context, const uint8_t *key, int keyLength, const char *label,
            const uint8_t *seed, int seedLength, uint8_t *output, int outputLength) {
  if (!label || !output || outputLength < 1 || outputLength > 0xFFFF || keyLength < 0 || seedLength < 0)
    return 0;
  size_t labelLength = strlen(label);
  size_t sLength = labelLength + 1 + static_cast<size_t>(seedLength);
  // The limit follows from input: 20 bytes of the previous block, label with zero byte and seed
  // (232), two length bytes and the counter make exactly 255.
  if (sLength > 232) return 0;
  uint8_t input[255];
  uint8_t t[20];
  uint32_t made = 0;
  for (uint32_t i = 1; made < static_cast<uint32_t>(outputLength); ++i) {
    size_t at = 0;
    // Every block after the first starts with the one before it, so the blocks must be made in
    // order.
    if (i > 1) {
      memcpy(input, t, 20);
      at = 20;
    }
    memcpy(input + at, label, labelLength);
    at += labelLength;
    input[at++] = 0;
    if (seedLength) memcpy(input + at, seed, static_cast<size_t>(seedLength));
    at += static_cast<size_t>(seedLength);
    // The requested total length is part of the hashed input, so asking for fewer bytes gives
    // different output, not a prefix of the longer one.
    byteorder::PutBe16(input + at, outputLength);
    at += 2;
    input[at++] = static_cast<uint8_t>(i);
    if (!sHmacSHA(context, key, static_cast<uint32_t>(keyLength), input, static_cast<uint32_t>(at), t))
      return 0;
    // For 48 bytes the rounds deliver 20, 20 and 8.
    uint32_t take = static_cast<uint32_t>(outputLength) - made < 20 ? static_cast<uint32_t>(outputLength) - made : 20;
    memcpy(output + made, t, take);
    made += take;
  }
  return 1;
}

// Replaces the saved read cipher with a duplicate of the current one. Only the cipher object is
// saved, not read_IV or read_sequence_number.
int TlsBackupDecryptor(TlsContext *context) {
  if (!context || !context->read_cipher) return 0;
  auto *copy = new (std::nothrow) Cryptor();
  if (!copy) return 0;
  if (!context->read_cipher->Duplicate(copy)) {
    delete copy;
    return 0;
  }
  // The old backup goes only after the new copy has succeeded, so a failure leaves it usable.
  delete context->read_cipher_backup;
  context->read_cipher_backup = copy;
  return 1;
}

int TlsResetDecryptor(TlsContext *context) {
  if (!context || !context->read_cipher || !context->read_cipher_backup) return 0;
  // The duplicate is made before anything is replaced: the backup then becomes the active cipher
  // and the duplicate the new backup. Resetting can thus be repeated, and a failure changes
  // nothing.
  auto *copy = new (std::nothrow) Cryptor();
  if (!copy) return 0;
  if (!context->read_cipher_backup->Duplicate(copy)) {
    delete copy;
    return 0;
  }
  delete context->read_cipher;
  context->read_cipher = context->read_cipher_backup;
  context->read_cipher_backup = copy;
  return 1;
}

// Needs hash_size, key_material_length, iv_size, the bulk cipher and both randoms set beforehand,
// as well as the pre-master secret unless a session is resumed.
int sGenerateKeys(TlsContext *context) {
  if (!context) return 0;
  // Keys are made once per context. Existing MAC secrets mark the work as done, which is why
  // fail() below frees them again.
  if (context->write_MAC_secret || context->read_MAC_secret) {
    Log("%s", "Tls: GenerateKeys: some keys are already created");
    return 0;
  }
  uint32_t m = context->hash_size, k = context->key_material_length, v = context->iv_size;
  // With a 20-byte MAC, 16-byte key and 16-byte IV this is 2 * 52 = 104. Type 43 raises it to 144,
  // and provisioning mode 1 to 176.
  uint32_t blockLength = 2 * (m + k + v);
  if (context->eap_type == 43) blockLength += 40;
  if (context->eap_type == 43 && context->fast_provisioning_mode == 1) blockLength += 32;
  std::vector<uint8_t> keyBlock(blockLength);
  auto fail = [&]() {
    memset(keyBlock.data(), 0, keyBlock.size());
    FreeSecret(&context->write_MAC_secret, m);
    FreeSecret(&context->read_MAC_secret, m);
    return 0;
  };
  bool computeFromPreMaster = false;
  switch (context->eap_type) {
    case 13:
    case 21:
    case 25:
      // A resumed session keeps the master_secret already in the context and only derives fresh
      // keys from it with the new randoms.
      computeFromPreMaster = context->session_resumed == 0;
      break;
    case 43:
      if (context->fast_provisioning_mode == 1) {
        computeFromPreMaster = true;
      } else {
        uint8_t seed[64];
        // The server random comes first here, while the sPRF call for the master secret below
        // takes the client random first. Both sides must use the same order or their keys differ.
        memcpy(seed, context->server_random, 32);
        memcpy(seed + 32, context->client_random, 32);
        if (!context->pre_master_secret ||
            !FastPRF(context, context->pre_master_secret, context->pre_master_secret_length,
                     "PAC to master secret label hash", seed, 64, context->master_secret, 48)) {
          Log("%s", "Tls: Error in creating master secret");
          return fail();
        }
        // The pre-master secret is dropped as soon as the master secret exists. FreeSecret needs
        // the length, so that is reset afterwards.
        FreeSecret(&context->pre_master_secret, context->pre_master_secret_length);
        context->pre_master_secret_length = 0;
      }
      break;
    default:
      Log("%s", "Tls: Wrong EAP type Id");
      return fail();
  }
  if (computeFromPreMaster) {
    if (!context->pre_master_secret ||
        !sPRF(context, context->pre_master_secret, context->pre_master_secret_length,
              "master secret", context->client_random, 32, context->server_random, 32,
              context->master_secret, 48)) {
      Log("%s", "Tls: Error in creating master secret");
      return fail();
    }
    FreeSecret(&context->pre_master_secret, context->pre_master_secret_length);
    context->pre_master_secret_length = 0;
  }
  // Key expansion takes the server random first, the reverse of the master secret derivation.
  if (!sPRF(context, context->master_secret, 48, "key expansion", context->server_random, 32,
            context->client_random, 32, keyBlock.data(), static_cast<int>(blockLength))) {
    Log("%s", "Tls: Cannot create keying material with PRF");
    return fail();
  }
  // The block is cut up in a fixed order. For the 176-byte example: write MAC at 0, read MAC at
  // 20, client key at 40, server key at 56, client IV at 72, server IV at 88, key seed at 104 and
  // the challenges at 144 and 160.
  const uint8_t *p = keyBlock.data();
  // At least one byte is requested, so null means out of memory even when m is 0.
  context->write_MAC_secret = static_cast<uint8_t *>(malloc(m ? m : 1));
  if (!context->write_MAC_secret) {
    Log("%s", "Tls: Not enough memory for write_MAC_secret");
    return fail();
  }
  memcpy(context->write_MAC_secret, p, m);
  p += m;
  context->read_MAC_secret = static_cast<uint8_t *>(malloc(m ? m : 1));
  if (!context->read_MAC_secret) {
    Log("%s", "Tls: Not enough memory for read_MAC_secret");
    return fail();
  }
  memcpy(context->read_MAC_secret, p, m);
  p += m;
  const uint8_t *clientKey = p;
  p += k;
  const uint8_t *serverKey = p;
  p += k;
  const uint8_t *clientIV = p;
  p += v;
  const uint8_t *serverIV = p;
  p += v;
  if (context->eap_type == 43) {
    memcpy(context->session_key_seed, p, 40);
    p += 40;
    if (context->fast_provisioning_mode == 1) {
      memcpy(context->server_challenge, p, 16);
      memcpy(context->client_challenge, p + 16, 16);
      p += 32;
    }
  }
  uint32_t algorithm;
  switch (context->bulk_cipher_algorithm) {
    case 4:
      algorithm = kAlg3DES;
      break;
    case 7:
      algorithm = kAlgAES128;
      break;
    case 1:
      algorithm = kAlgRC4;
      break;
    default:
      Log("%s", "Tls: Wrong cypher algorithm");
      return fail();
  }
  delete context->write_cipher;
  delete context->read_cipher;
  // As the client, this side writes with the client key and reads with the server key.
  context->write_cipher = new (std::nothrow) Cryptor(context->provider, algorithm, clientKey, k);
  context->read_cipher = new (std::nothrow) Cryptor(context->provider, algorithm, serverKey, k);
  if (!context->write_cipher || context->write_cipher->LastError()) {
    Log("%s", "Tls: Cannot create the write cipher");
    return fail();
  }
  if (!context->read_cipher || context->read_cipher->LastError()) {
    Log("%s", "Tls: Cannot create the read cipher");
    return fail();
  }
  // The backup is taken before any record has been decrypted, so TlsResetDecryptor can go back to
  // the cipher's starting state.
  delete context->read_cipher_backup;
  context->read_cipher_backup = new (std::nothrow) Cryptor();
  if (!context->read_cipher_backup || !context->read_cipher->Duplicate(context->read_cipher_backup)) {
    Log("%s", "TLS error: Unable to duplicate decpryptor.");
    return fail();
  }
  // A stream cipher has no IV, so v is 0 and both IV pointers are left alone.
  if (v) {
    FreeSecret(&context->write_IV, v);
    FreeSecret(&context->read_IV, v);
    context->write_IV = static_cast<uint8_t *>(malloc(v));
    if (!context->write_IV) {
      Log("%s", "Tls: Not enough memory for write_IV");
      return fail();
    }
    memcpy(context->write_IV, clientIV, v);
    context->read_IV = static_cast<uint8_t *>(malloc(v));
    if (!context->read_IV) {
      Log("%s", "Tls: Not enough memory for read_IV");
      return fail();
    }
    memcpy(context->read_IV, serverIV, v);
  }
  // New keys start counting at zero in both directions, matching the peer.
  memset(context->read_sequence_number, 0, 8);
  memset(context->write_sequence_number, 0, 8);
  // The vector would release its memory without clearing it, so the key material is wiped by hand,
  // as fail() does on the error paths.
  memset(keyBlock.data(), 0, keyBlock.size());
  return 1;
}
