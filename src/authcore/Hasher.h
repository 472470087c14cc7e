// Message digests chosen by CryptoAPI algorithm identifier (MD4 0x8002, MD5 0x8003, SHA-1 0x8004,
// HMAC 0x8009 over SHA-1), HMAC-SHA-1, and the exported C hash interface over Hasher.
#pragma once

#include <cstdint>

#include "authcore/Md4.h"
#include "authcore/Md5.h"
#include "authcore/Sha1.h"
#include "authcore/authcore_export.h"

class Hasher {
public:
  // provider, algorithm, key, key length, inner algorithm. MD4/MD5/SHA-1 start the digest (key
  // ignored); HMAC keeps a copy of the key and needs the inner algorithm SHA-1 (0x8004). Anything
  // else gives a hasher whose Error() is 87 and whose operations give 0.
  Hasher(void *provider, unsigned int algorithm, unsigned char const *key, unsigned int keyLength,
         unsigned int innerAlgorithm);
  // A copy with the running state and its own key copy.
  Hasher(Hasher const &other);
  Hasher &operator=(Hasher const &) = delete;
  ~Hasher();

  // Adds the bytes; 1 (HMAC: 1 without effect).
  int HashData(unsigned char const *data, unsigned int length);
  // 0 when *capacity is below the digest length (the digest keeps running); else writes the digest,
  // sets *capacity to its length and gives 1. This finishes the hasher.
  int GetHashValue(unsigned char *output, unsigned int *capacity);
  // Plain digests: HashData + GetHashValue. HMAC: HMAC-SHA-1 of the data under the kept key when
  // *capacity is at least 20, else 0.
  int CalculateDigest(unsigned char const *data, unsigned int length, unsigned char *output,
                      unsigned int *capacity);
  // Not supported by this provider: 0.
  int SetHashValue(unsigned char *value);
  int SignHash(unsigned int keySpec, unsigned char *signature, unsigned int *length);

  unsigned int Error() const { return error; }
  unsigned int DigestLength() const { return digestLength; }

private:
  uint32_t error = 0;
  uint32_t algorithm = 0;
  uint32_t innerAlgorithm = 0;
  unsigned char *key = nullptr;
  uint32_t keyLength = 0;
  Md4Context md4{};
  Md5Context md5{};
  Sha1Context sha1{};
  uint32_t digestLength = 0;
  bool finished = false;
};

// HMAC-SHA-1 (RFC 2104); writes 20 bytes; 1 (0 only for null output, or null data or key with a
// non-zero length).
int HmacSha1(unsigned char const *data, unsigned int length, unsigned char const *key,
             unsigned int keyLength, unsigned char *output);

extern "C" {
// Handle of the C hash interface (hash type 1 MD5, 2 SHA-1).
typedef struct HashHandle HashHandle;

AUTHCORE_EXPORT HashHandle *HashCreateWithKey(int hashType, int keyedType, unsigned char const *key,
                                              unsigned int keyLength);
AUTHCORE_EXPORT HashHandle *HashCreatePlain(int hashType);
AUTHCORE_EXPORT int HashDo(HashHandle *handle, unsigned char const *data, unsigned int length);
AUTHCORE_EXPORT int HashGet(HashHandle *handle, unsigned char *output, unsigned int *capacity);
AUTHCORE_EXPORT int HashFinal(HashHandle *handle);
AUTHCORE_EXPORT int HashSize(HashHandle *handle);
AUTHCORE_EXPORT void HashDestroy(HashHandle **handle);
AUTHCORE_EXPORT int HashDataWithKey(int hashType, unsigned char const *data, unsigned int length,
                                    unsigned char *output, unsigned int *capacity, int keyedType,
                                    unsigned char const *key, unsigned int keyLength);
AUTHCORE_EXPORT int HashDataPlain(int hashType, unsigned char const *data, unsigned int length,
                                  unsigned char *output, unsigned int *capacity);
}
