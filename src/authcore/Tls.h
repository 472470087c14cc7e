// The framework's own TLS 1.0 client engine (protocol version 3.1 only, null compression, client
// side only). It never touches a socket: the outer method handler hands it the bytes that arrived
// inside EAP requests and takes from it the bytes to send back, both as growing heap buffers owned
// by the caller.
#pragma once

#include <cstdint>

#include "authcore/ByteOrder.h"

struct CryptProv;
struct X509v3CertRecord;
class Cryptor;
class Hasher;

// Record content types.
enum : uint8_t {
  CHANGE_CIPHER_SPEC = 20,
  ALERT = 21,
  HANDSHAKE = 22,
  APPLICATION_DATA = 23,
};
// Alert levels.
enum : uint8_t { alert_warning = 1, alert_fatal = 2 };
enum : uint8_t { comp_null = 0 };
enum : uint8_t { change_cipher_spec = 1 };

// Handshake types.
enum : uint8_t {
  hello_request = 0,
  client_hello = 1,
  server_hello = 2,
  certificate = 11,
  server_key_exchange = 12,
  certificate_request = 13,
  server_hello_done = 14,
  certificate_verify = 15,
  client_key_exchange = 16,
  finished = 20,
};

// Alert descriptions.
enum : uint8_t {
  close_notify = 0,
  unexpected_message = 10,
  bad_record_mac = 20,
  decryption_failed = 21,
  record_overflow = 22,
  decompression_failure = 30,
  handshake_failure = 40,
  bad_certificate = 42,
  unsupported_certificate = 43,
  certificate_revoked = 44,
  certificate_expired = 45,
  certificate_unknown = 46,
  illegal_parameter = 47,
  unknown_ca = 48,
  access_denied = 49,
  decode_error = 50,
  decrypt_error = 51,
  export_restriction = 60,
  protocol_version = 70,
  insufficient_security = 71,
  internal_error = 80,
  user_canceled = 90,
  no_renegotiation = 100,
};

// Cipher suites, two-byte codes.
enum : uint16_t {
  TLS_RSA_WITH_RC4_128_MD5 = 0x0004,
  TLS_RSA_WITH_RC4_128_SHA = 0x0005,
  TLS_RSA_WITH_3DES_EDE_CBC_SHA = 0x000A,
  TLS_DH_anon_WITH_AES_128_CBC_SHA = 0x0034,
  TLS_RSA_WITH_AES_128_CBC_SHA = 0x002F,
  TLS_DHE_RSA_WITH_AES_128_CBC_SHA = 0x0033,
};

// Largest received fragment (2^14 + 2048) and largest written plaintext fragment.
constexpr uint32_t kTlsMaxReceivedFragment = 18432;
constexpr uint32_t kTlsMaxPlaintextFragment = 16384;
// Result of TlsParseRecords for a record version other than 3.1, of TlsAddAlert without memory.
constexpr int kTlsWrongVersion = 8;
// Result of TlsAddHandshake for an unknown bulk cipher.
constexpr int kTlsUnknownBulkCipher = 2387;

// The per-session TLS client state.
struct TlsContext {
  CryptProv *provider;
  X509v3CertRecord *client_certificate;  // freed with the context
  X509v3CertRecord *server_certificate;  // not freed here
  Hasher *md5_handshake_hash;
  Hasher *sha_handshake_hash;
  Cryptor *write_cipher;
  Cryptor *read_cipher;
  Cryptor *read_cipher_backup;
  uint16_t cipher_suite_count;
  uint8_t *cipher_suites;  // room for 6 two-byte codes, most significant byte first
  uint32_t bulk_cipher_algorithm;  // 0 none, 1 RC4, 4 triple DES, 7 AES-128
  uint32_t cipher_type;            // 0 stream, 1 block
  uint8_t key_size;
  uint8_t key_material_length;
  uint32_t is_exportable;
  uint32_t mac_algorithm;  // 1 MD5, 2 SHA-1
  uint8_t hash_size;
  uint8_t iv_size;
  uint8_t compression_algorithm;
  uint8_t master_secret[48];
  uint8_t client_random[32];
  uint8_t server_random[32];
  uint8_t *write_MAC_secret;
  uint8_t *read_MAC_secret;
  uint8_t *read_IV;
  uint8_t *write_IV;
  uint32_t read_protection_active;
  uint32_t write_protection_active;
  uint32_t key_exchange;  // 0 RSA, 1 Diffie-Hellman
  uint32_t server_certificate_required;
  uint8_t session_id_length;
  uint8_t session_id[32];
  uint8_t read_sequence_number[8];
  uint8_t write_sequence_number[8];
  uint8_t *client_dh_public;
  uint16_t client_dh_public_length;
  uint8_t *pre_master_secret;
  uint16_t pre_master_secret_length;
  uint8_t session_key_seed[40];
  uint8_t server_challenge[16];
  uint8_t client_challenge[16];
  uint8_t *pac_opaque;
  uint16_t pac_opaque_length;
  uint32_t session_resumed;
  uint32_t alert_received;
  uint32_t eap_type;
  uint32_t fast_provisioning_mode;  // EAP-FAST: 1 anonymous provisioning, 2 with a PAC
};

// The received data of one flight, sorted by content type.
struct HigherProtocolData {
  uint32_t change_cipher_spec_length;
  uint8_t *change_cipher_spec;
  uint32_t alert_length;
  uint8_t *alert;
  uint32_t handshake_length;
  uint8_t *handshake;
  uint32_t application_data_length;
  uint8_t *application_data;
};

struct TlsExtension {
  uint32_t type;
  uint16_t length;
  uint8_t *data;
};

struct TlsCertificateEntry {
  uint32_t length;  // three bytes on the wire
  uint8_t *data;
};

struct TlsDistinguishedName {
  uint16_t length;
  uint8_t *data;
};

// One handshake message in memory, built or parsed.
struct Handshake {
  uint8_t msg_type;
  uint8_t length[3];
  // ClientHello, ServerHello.
  uint8_t version[2];
  uint8_t random[32];
  uint8_t session_id_length;
  uint8_t session_id[32];
  uint8_t cipher_suite[2];
  uint8_t compression_method;
  uint16_t cipher_suite_count;
  uint8_t *cipher_suites;
  uint8_t compression_method_count;
  uint8_t *compression_methods;
  uint16_t extensions_length;
  uint32_t extension_count;
  TlsExtension *extensions;
  // Certificate.
  uint8_t certificate_list_length[3];
  uint32_t certificate_count;
  TlsCertificateEntry *certificates;
  // ServerKeyExchange (Diffie-Hellman).
  uint16_t dh_p_length;
  uint8_t *dh_p;
  uint32_t dh_g_length;
  uint8_t *dh_g;
  uint32_t dh_Ys_length;
  uint8_t *dh_Ys;
  // CertificateRequest.
  uint8_t certificate_type_count;
  uint8_t *certificate_types;
  uint32_t distinguished_name_count;
  TlsDistinguishedName *distinguished_names;
  // ClientKeyExchange.
  uint8_t pre_master_secret[48];
  uint16_t dh_Yc_length;
  uint8_t *dh_Yc;
  // Finished.
  uint8_t verify_data[12];
};

// What one received flight turned into.
struct HigherProtocolStructData {
  uint32_t alert_count;
  uint8_t *alerts;  // pairs: level, description
  uint32_t handshake_count;
  Handshake *handshakes;
};

// Body length of a handshake record (three bytes, most significant first).
inline uint32_t HandshakeLength(const Handshake &h) {
  return byteorder::GetBe24(h.length);
}

// Context and records.
int TlsNewContext(uint8_t eapType, TlsContext **out);
int TlsFreeContext(TlsContext *context);
int TlsFreeData(void *data);
int TlsSetCiphersuites(TlsContext *context, uint32_t mask);
int TlsParseRecords(TlsContext *context, const uint8_t *bytes, uint32_t length,
                    HigherProtocolData *out);
// Frees the four buffers of a parsed flight and zeroes it.
void TlsFreeHigherProtocolData(HigherProtocolData *data);
int TlsAddChangeCipherSpec(TlsContext *context, uint8_t **buffer, uint32_t *length);
int TlsAddAlert(TlsContext *context, uint8_t **buffer, uint32_t *length, uint8_t description,
                uint8_t level);
int TlsAddApplicationData(TlsContext *context, const uint8_t *data, uint32_t dataLength,
                          uint8_t **buffer, uint32_t *length);
int TlsAddHandshakeDataToHash(TlsContext *context, const uint8_t *bytes, uint32_t length);
int TlsPRF(TlsContext *context, const uint8_t *secret, int secretLength, const char *label,
           const uint8_t *seed1, int seed1Length, const uint8_t *seed2, int seed2Length,
           uint8_t *output, int outputLength);
int FastPRF(TlsContext *context, const uint8_t *key, int keyLength, const char *label,
            const uint8_t *seed, int seedLength, uint8_t *output, int outputLength);
int TlsBackupDecryptor(TlsContext *context);
int TlsResetDecryptor(TlsContext *context);
int sGenerateKeys(TlsContext *context);

// Internal operations, reachable for the handshake layer and the tests.
int sPRF(TlsContext *context, const uint8_t *secret, int secretLength, const char *label,
         const uint8_t *seed1, int seed1Length, const uint8_t *seed2, int seed2Length,
         uint8_t *output, int outputLength);
int sHmacMD5(TlsContext *context, const uint8_t *key, uint32_t keyLength, const uint8_t *data,
             uint32_t dataLength, uint8_t output[16]);
int sHmacSHA(TlsContext *context, const uint8_t *key, uint32_t keyLength, const uint8_t *data,
             uint32_t dataLength, uint8_t output[20]);
// Protects the record at record (5-byte header and plaintextLength bytes, with room for the MAC and
// up to one block of padding behind them) in place; *recordLength becomes header + ciphertext.
int sAddMACAndEncrypt(TlsContext *context, uint8_t *record, uint32_t plaintextLength,
                      uint32_t *recordLength);
// Removes the protection of one received record in place (header + fragmentLength bytes); the
// header's length and *dataLength become the data length.
int sDecryptAndVerifyMAC(TlsContext *context, uint8_t *record, uint32_t fragmentLength,
                         uint32_t *dataLength);
// Adds one to an 8-byte big-endian counter.
void TlsIncrementSequence(uint8_t counter[8]);

// Handshake messages.
int TlsAddHandshake(TlsContext *context, const uint8_t *types, uint8_t count, uint8_t **buffer,
                    uint32_t *length, const unsigned char *userData);
int TlsMakeStructsFromBuffers(TlsContext *context, const HigherProtocolData *data,
                              HigherProtocolStructData *out);
int sMakeHandshakeFromBuffer(Handshake *out, const uint8_t *body, uint8_t type, uint32_t length,
                             TlsContext *context);
void TlsFreeHandshake(Handshake *handshake);
// Frees every record of a parsed flight and the arrays, and zeroes it.
void TlsFreeHigherProtocolStructData(HigherProtocolStructData *data);
// The text logged for an alert description.
const char *TlsAlertText(uint8_t description);
