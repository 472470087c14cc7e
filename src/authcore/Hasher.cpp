// Digest objects chosen by CryptoAPI algorithm identifier, HMAC-SHA-1 and the C hash interface.
#include "authcore/Hasher.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "authcore/CertServiceEmulation.h"
#include "authcore/Log.h"

namespace {
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr uint32_t kErrorNotEnoughMemory = 8;
}  // namespace

// Starts only the context the algorithm needs. HMAC starts no running digest here, because
// CalculateDigest computes it in one call from the kept key. A failure is left in error, which
// HashData, GetHashValue and CalculateDigest test first, so such an object can still be called and
// gives 0.
Hasher::Hasher(void *, unsigned int algorithmId, unsigned char const *keyBytes,
               unsigned int keyBytesLength, unsigned int inner) {
  algorithm = algorithmId;
  switch (algorithmId) {
    case CALG_MD4:
      MD4Init(&md4);
      digestLength = 16;
      break;
    case CALG_MD5:
      MD5_Init(&md5);
      digestLength = 16;
      break;
    case CALG_SHA1:
      SHA1_Init(&sha1);
      digestLength = 20;
      break;
    case CALG_HMAC:
      // A null key passes only with length 0, which means an empty HMAC key.
      if (inner != CALG_SHA1 || (!keyBytes && keyBytesLength)) {
        error = kErrorInvalidParameter;
        break;
      }
      innerAlgorithm = inner;
      digestLength = 20;
      // An empty key still allocates one byte, because malloc(0) may return null and would then
      // look like a failed allocation.
      key = static_cast<unsigned char *>(std::malloc(keyBytesLength ? keyBytesLength : 1));
      if (!key) {
        error = kErrorNotEnoughMemory;
        break;
      }
      if (keyBytesLength) std::memcpy(key, keyBytes, keyBytesLength);
      keyLength = keyBytesLength;
      break;
    default:
      error = kErrorInvalidParameter;
      break;
  }
  if (error) {
    Log("Hasher: unsupported algorithm 0x%X", algorithmId);
    // The HMAC case sets 20 before its allocation can fail, so the length is cleared here to make
    // a failed hasher report 0.
    digestLength = 0;
  }
}

Hasher::Hasher(Hasher const &other)
    : error(other.error),
      algorithm(other.algorithm),
      innerAlgorithm(other.innerAlgorithm),
      keyLength(other.keyLength),
      md4(other.md4),
      md5(other.md5),
      sha1(other.sha1),
      digestLength(other.digestLength),
      finished(other.finished) {
  // key is not in the initializer list and so starts null. The copy needs its own block because
  // each destructor frees its key; a failed allocation sets error, so the copy refuses work
  // instead of computing with an empty key.
  if (other.key) {
    key = static_cast<unsigned char *>(std::malloc(keyLength ? keyLength : 1));
    if (key) {
      if (keyLength) std::memcpy(key, other.key, keyLength);
    } else {
      error = kErrorNotEnoughMemory;
      keyLength = 0;
    }
  }
}

Hasher::~Hasher() {
  if (key) {
    std::memset(key, 0, keyLength);
    std::free(key);
  }
}

int Hasher::HashData(unsigned char const *data, unsigned int length) {
  // Data after a successful GetHashValue is refused, since the context has already been finalised.
  // Null data is accepted with length 0.
  if (error || finished || (!data && length)) return 0;
  switch (algorithm) {
    case CALG_MD4: MD4Update(&md4, data, length); break;
    case CALG_MD5: MD5_Update(&md5, data, length); break;
    case CALG_SHA1: SHA1_Update(&sha1, data, length); break;
    default: break;  // HMAC computes through CalculateDigest only
  }
  return 1;
}

int Hasher::GetHashValue(unsigned char *output, unsigned int *capacity) {
  if (error || finished || !capacity) return 0;
  if (algorithm == CALG_HMAC) return 1;
  // Tested before the Final calls, because those end the running state. For SHA-1 with a capacity
  // of 16, 16 < 20 gives 0, and a second call with 20 can still succeed.
  if (*capacity < digestLength || !output) return 0;
  switch (algorithm) {
    case CALG_MD4: MD4Final(output, &md4); break;
    case CALG_MD5: MD5_Final(&md5, output); break;
    case CALG_SHA1: SHA1_Final(&sha1, output); break;
    default: return 0;
  }
  *capacity = digestLength;
  finished = true;
  return 1;
}

// For plain digests the data joins whatever HashData added earlier. If only the capacity was too
// small, the data is already absorbed, so the retry belongs to GetHashValue; calling this again
// would hash the data twice. HMAC covers just the data passed in, leaves finished unset and can be
// repeated.
int Hasher::CalculateDigest(unsigned char const *data, unsigned int length, unsigned char *output,
                            unsigned int *capacity) {
  if (error || !capacity || !output) return 0;
  if (algorithm == CALG_HMAC) {
    if (*capacity < 20) return 0;
    if (!HmacSha1(data, length, key, keyLength, output)) return 0;
    *capacity = 20;
    return 1;
  }
  if (!HashData(data, length)) return 0;
  return GetHashValue(output, capacity);
}

int Hasher::SetHashValue(unsigned char *) { return 0; }

int Hasher::SignHash(unsigned int, unsigned char *, unsigned int *) { return 0; }

int HmacSha1(unsigned char const *data, unsigned int length, unsigned char const *keyBytes,
             unsigned int keyLength, unsigned char *output) {
  if (!output || (!data && length) || (!keyBytes && keyLength)) return 0;
  unsigned char block[64] = {0};
  // The key must fill exactly one 64-byte block. A 65-byte key becomes its 20-byte digest followed
  // by 44 zeros from the initialised block; a 64-byte key is used as it stands.
  if (keyLength > 64) {
    Sha1Context context;
    SHA1_Init(&context);
    SHA1_Update(&context, keyBytes, keyLength);
    SHA1_Final(&context, block);
  } else if (keyLength) {
    std::memcpy(block, keyBytes, keyLength);
  }
  unsigned char pad[64];
  unsigned char innerDigest[20];
  Sha1Context context;
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x36;
  SHA1_Init(&context);
  SHA1_Update(&context, pad, 64);
  SHA1_Update(&context, data, length);
  SHA1_Final(&context, innerDigest);
  // The outer pass hashes the same key block under a second pad, then the 20-byte inner digest.
  // Key and data have been read completely by now, so output may overlap either of them.
  for (int i = 0; i < 64; ++i) pad[i] = block[i] ^ 0x5C;
  SHA1_Init(&context);
  SHA1_Update(&context, pad, 64);
  SHA1_Update(&context, innerDigest, 20);
  SHA1_Final(&context, output);
  std::memset(block, 0, sizeof block);
  std::memset(pad, 0, sizeof pad);
  return 1;
}

// ---- C hash interface ----

struct HashHandle {
  uint32_t type;  // 1 MD5, 2 SHA-1
  CryptProv *provider;
  // Provider and hasher belong to the handle and are non-null in a handle that HashCreateWithKey
  // returns, which is why HashDo and HashGet use hasher without testing it.
  Hasher *hasher;
};

namespace {

unsigned int algorithm_for_type(int hashType) {
  switch (hashType) {
    case 1: return CALG_MD5;
    case 2: return CALG_SHA1;
    default: return 0;
  }
}

}  // namespace

extern "C" {

HashHandle *HashCreateWithKey(int hashType, int keyedType, unsigned char const *, unsigned int) {
  unsigned int algorithmId = algorithm_for_type(hashType);
  if (!algorithmId || keyedType < 0 || keyedType > 2) return nullptr;
  auto *handle = static_cast<HashHandle *>(std::calloc(1, sizeof(HashHandle)));
  if (!handle) return nullptr;
  handle->type = static_cast<uint32_t>(hashType);
  handle->provider = cryptprov_create();
  // calloc left hasher null, so the test below catches a failed provider as well as a failed
  // allocation.
  if (handle->provider) handle->hasher = new (std::nothrow) Hasher(handle->provider, algorithmId, nullptr, 0, 0);
  if (!handle->provider || !handle->hasher) {
    cryptprov_free(handle->provider);
    std::free(handle);
    return nullptr;
  }
  return handle;
}

HashHandle *HashCreatePlain(int hashType) { return HashCreateWithKey(hashType, 0, nullptr, 0); }

int HashDo(HashHandle *handle, unsigned char const *data, unsigned int length) {
  if (!handle) return 0;
  return handle->hasher->HashData(data, length);
}

int HashGet(HashHandle *handle, unsigned char *output, unsigned int *capacity) {
  if (!handle || !output || !capacity) return 0;
  return handle->hasher->GetHashValue(output, capacity);
}

int HashFinal(HashHandle *handle) { return handle ? 1 : 0; }

int HashSize(HashHandle *handle) {
  if (!handle) return 0;
  switch (handle->type) {
    case 1: return 16;
    case 2: return 20;
    default: return 0;
  }
}

void HashDestroy(HashHandle **handle) {
  if (!handle || !*handle) return;
  delete (*handle)->hasher;
  cryptprov_free((*handle)->provider);
  std::free(*handle);
  *handle = nullptr;
}

int HashDataWithKey(int hashType, unsigned char const *data, unsigned int length,
                    unsigned char *output, unsigned int *capacity, int keyedType,
                    unsigned char const *keyBytes, unsigned int keyLength) {
  HashHandle *handle = HashCreateWithKey(hashType, keyedType, keyBytes, keyLength);
  if (!handle) return 0;
  // HashGet runs only if HashDo succeeded, and the handle is destroyed either way. On success
  // *capacity changes from the buffer size to the digest length, 16 or 20.
  int result = HashDo(handle, data, length) && HashGet(handle, output, capacity) ? 1 : 0;
  HashDestroy(&handle);
  return result;
}

int HashDataPlain(int hashType, unsigned char const *data, unsigned int length,
                  unsigned char *output, unsigned int *capacity) {
  return HashDataWithKey(hashType, data, length, output, capacity, 0, nullptr, 0);
}

}  // extern "C"
