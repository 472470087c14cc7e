// RSA with PKCS#1 version 1.5 block formatting over the word-array exponentiation.
#include "authcore/Rsa.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "authcore/BigInteger.h"
#include "authcore/CertServiceEmulation.h"
#include "authcore/CertSupport.h"
#include "authcore/Log.h"
#include "authcore/Md5.h"
#include "authcore/RandomSource.h"
#include "authcore/Sha1.h"
#include "authcore/Sha256.h"

namespace {

// Largest modulus accepted: 16384 bits. Longer inputs are refused as invalid rather than left to
// run for minutes or exhaust memory.
constexpr uint32_t kMaximumModulusBytes = 2048;

// Logs without disturbing the error number that the caller reads.
template <typename... Args>
void log_keep_errno(const char *format, Args... args) {
  int saved = errno;
  Log(format, args...);
  errno = saved;
}

void fail_with(int error) { errno = error; }

// Constant-time comparison of two equal-length byte strings.
bool same_bytes(const unsigned char *a, const unsigned char *b, size_t length) {
  // Collects the differing bits of all positions, so the loop runs to the end wherever the first
  // difference lies.
  unsigned char difference = 0;
  for (size_t i = 0; i < length; ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

// The writes go through a volatile pointer so that they are not dropped as dead stores ahead of
// the free. Null is accepted, which lets cleanup code pass a buffer that was never allocated;
// length must not exceed the allocation.
void wipe_and_free(unsigned char *p, size_t length) {
  if (!p) return;
  volatile unsigned char *v = p;
  for (size_t i = 0; i < length; ++i) v[i] = 0;
  std::free(p);
}

// Fills the padding of a type-2 block with random non-zero bytes; 0, or -1 with errno 12 or 16.
int random_padding(unsigned char *padding, uint32_t length) {
  CryptProv *provider = cryptprov_create();
  if (!provider) {
    // Lack of memory keeps its own error number; every other provider failure is reported as
    // EBUSY.
    if (errno == ENOMEM) {
      log_keep_errno("%s", "-- padd");
    } else {
      Log("%s", "-- padd: cryptprov_create error: unable to acquire resoures");
      fail_with(EBUSY);
    }
    return -1;
  }
  int result = rng_random(provider, padding, length);
  // Taken before cryptprov_free, which might change errno, because the choice between ENOMEM and
  // EBUSY below depends on it.
  int error = errno;
  cryptprov_free(provider);
  if (result != 0) {
    if (error == ENOMEM) {
      Log("%s", "-- padd");
      fail_with(ENOMEM);
    } else {
      Log("%s", "-- padd: rng_random error: unable to acquire resoures");
      fail_with(EBUSY);
    }
    return -1;
  }
  // The first zero byte after the block type ends the padding when rsa_decrypt scans the block, so
  // a random zero would cut the padding short and shift the data.
  for (uint32_t i = 0; i < length; ++i)
    if (padding[i] == 0) padding[i] = 1;
  return 0;
}

}  // namespace

// Rounds up to whole words: 5 bytes need (5 + 3) / 4 = 2. The sum is made in 64 bits because
// adding 3 to a length near the 32-bit limit would wrap to a tiny count.
uint32_t modulized_length(uint32_t byteLength) {
  return static_cast<uint32_t>((uint64_t(byteLength) + 3) / 4);
}

namespace {

// The words of an optional key part (none when absent or longer than any accepted modulus).
std::vector<uint32_t> part_words(const RsaKeyPart &part) {
  if (!part.data || part.length == 0 || part.length > kMaximumModulusBytes) return {};
  std::vector<uint32_t> words(modulized_length(part.length), 0);
  DecodeInteger(words.data(), part.data, part.length);
  return words;
}

// Volatile writes for the same reason as in wipe_and_free; the vector keeps its size and releases
// its memory itself.
void wipe_words(std::vector<uint32_t> &words) {
  volatile uint32_t *v = words.data();
  for (size_t i = 0; i < words.size(); ++i) v[i] = 0;
}

// expi, through the key's factors when `key` is given (its modulus and private exponent being
// the ones passed).
int exponentiate(unsigned char *result, const unsigned char *base, uint32_t baseLength,
                 const unsigned char *exponent, uint32_t exponentLength, const unsigned char *modulus,
                 uint32_t modulusLength, const RsaPrivateKey *key) {
  // The numbers are big-endian, so the lowest bit of the last modulus byte tells odd from even.
  // The length limits come before any allocation and bound the work that follows.
  if (!result || !modulus || modulusLength == 0 || modulusLength > kMaximumModulusBytes ||
      (!base && baseLength) || (!exponent && exponentLength) ||
      exponentLength > kMaximumModulusBytes || (modulus[modulusLength - 1] & 1) == 0) {
    fail_with(EINVAL);
    log_keep_errno("%s", "-- expi");
    return -1;
  }
  // Leading zero bytes of the base do not count towards its length.
  while (baseLength > 0 && base[0] == 0) {
    ++base;
    --baseLength;
  }
  const uint32_t k = modulized_length(modulusLength);
  const uint32_t baseWords = modulized_length(baseLength);
  const uint32_t exponentWords = modulized_length(exponentLength);
  // The decoded base has to fit the k words allocated for b. The comparison is in words, so a base
  // slightly longer than the modulus can pass: 132 bytes against a 129-byte modulus are 33 words
  // each, while 133 bytes need 34 and are refused.
  if (baseWords > k) {
    fail_with(EINVAL);
    log_keep_errno("%s", "-- expi");
    return -1;
  }
  uint32_t *m = static_cast<uint32_t *>(std::calloc(k, 4));
  uint32_t *b = static_cast<uint32_t *>(std::calloc(k, 4));
  // At least one word is requested, since calloc may answer null for a size of zero and that would
  // be mistaken for lack of memory.
  uint32_t *e = static_cast<uint32_t *>(std::calloc(exponentWords ? exponentWords : 1, 4));
  uint32_t *r = static_cast<uint32_t *>(std::calloc(k, 4));
  int status = 0;
  if (!m || !b || !e || !r) {
    fail_with(ENOMEM);
    log_keep_errno("calloc(%d, %d) error", static_cast<int>(k), 4);
    log_keep_errno("%s", "-- expi");
    status = -1;
  } else {
    DecodeInteger(m, modulus, modulusLength);
    DecodeInteger(b, base, baseLength);
    DecodeInteger(e, exponent, exponentLength);
    bool done;
    if (key) {
      // The order here fixes the meaning of the indices 0 to 5 used for the spans below. A part
      // that is absent or too long becomes an empty vector and so a span of size 0.
      std::vector<uint32_t> parts[6] = {part_words(key->publicExponent), part_words(key->prime1),
                                        part_words(key->prime2),         part_words(key->exponent1),
                                        part_words(key->exponent2),      part_words(key->coefficient)};
      // A span carries the vector's own data pointer, so parts must stay alive and unchanged until
      // ExponentiatePrivate has returned.
      auto span = [](const std::vector<uint32_t> &v) { return WordSpan{v.data(), static_cast<uint32_t>(v.size())}; };
      RsaPrivateWords words;
      words.modulus = {m, k};
      words.privateExponent = {e, exponentWords};
      words.publicExponent = span(parts[0]);
      words.prime1 = span(parts[1]);
      words.prime2 = span(parts[2]);
      words.exponent1 = span(parts[3]);
      words.exponent2 = span(parts[4]);
      words.coefficient = span(parts[5]);
      done = ExponentiatePrivate(r, b, baseWords, words);
      // The vectors hold the primes and private exponents, and their destructors would free that
      // memory without clearing it.
      for (auto &p : parts) wipe_words(p);
    } else {
      // Without a key structure only the exponent and modulus are known, so the power is computed
      // directly modulo the whole modulus.
      done = Exponentiate(r, b, baseWords, e, exponentWords, m, k);
    }
    if (done) {
      // Writes the full modulusLength bytes, so a small result keeps its leading zeros and
      // rsa_decrypt finds its type byte at index 1.
      EncodeInteger(result, modulusLength, r, k);
    } else {
      // Both exponentiation routines report failure only as false, and it is passed on to the
      // caller as ENOMEM.
      fail_with(ENOMEM);
      log_keep_errno("calloc(%d, %d) error", static_cast<int>(k), 4);
      log_keep_errno("%s", "-- expi");
      status = -1;
    }
  }
  // The modulus is public and is simply freed. The base, exponent and result may reveal the
  // message or the private key, so they are wiped over their full allocated size first.
  std::free(m);
  wipe_and_free(reinterpret_cast<unsigned char *>(b), size_t(k) * 4);
  wipe_and_free(reinterpret_cast<unsigned char *>(e), size_t(exponentWords ? exponentWords : 1) * 4);
  wipe_and_free(reinterpret_cast<unsigned char *>(r), size_t(k) * 4);
  return status;
}

}  // namespace

int expi(unsigned char *result, const unsigned char *base, uint32_t baseLength,
         const unsigned char *exponent, uint32_t exponentLength, const unsigned char *modulus,
         uint32_t modulusLength) {
  return exponentiate(result, base, baseLength, exponent, exponentLength, modulus, modulusLength, nullptr);
}

namespace {

// Shared by rsa_encrypt, which passes a null key, and rsa_sign_with_key, which passes the whole
// key. The checks form one chain with status starting at -1, so success is set in a single place
// and every path reaches the wipe at the end.
int encrypt_block(unsigned char *output, int blockType, const unsigned char *data, uint32_t dataLength,
                  const unsigned char *exponent, uint32_t exponentLength, const unsigned char *modulus,
                  uint32_t modulusLength, const RsaPrivateKey *key) {
  errno = 0;
  const uint32_t k = modulusLength;
  unsigned char *block = nullptr;
  int status = -1;
  if (!output || !modulus || !exponent || (!data && dataLength) || k > kMaximumModulusBytes) {
    fail_with(EINVAL);
  } else if (blockType < 0 || blockType > 2) {
    Log("padd error: type %d padding invalid", blockType);
    fail_with(EINVAL);
  } else if (int64_t(k) - int64_t(dataLength) < 11) {
    // The difference is signed and 64 bits wide so that too much data shows up as negative: k =
    // 128 with 200 data bytes gives -72, where unsigned 32-bit arithmetic would wrap to a huge
    // number and pass the check. The clamp keeps the logged value within an int.
    int64_t supplied = int64_t(k) - int64_t(dataLength);
    Log("padd error: not enough space, padding must be at least 11 bytes. Only %d supplied",
        static_cast<int>(supplied < INT32_MIN ? INT32_MIN : supplied));
    fail_with(EINVAL);
  } else if (!(block = static_cast<unsigned char *>(std::calloc(k, 1)))) {
    fail_with(ENOMEM);
    log_keep_errno("calloc(%d, %d) error", static_cast<int>(k), 1);
  } else {
    // Three bytes are fixed: the leading zero, the type and the separator. With k = 128 and 35
    // data bytes the padding is 90 bytes at indices 2 to 91, the separator is at 92 and the data
    // fills 93 to 127.
    const uint32_t paddingLength = k - dataLength - 3;
    // The leading zero keeps the block, read as a number, below a modulus whose first byte is not
    // zero; a larger block would be reduced and could not be recovered.
    block[0] = 0x00;
    block[1] = static_cast<unsigned char>(blockType);
    unsigned char *padding = block + 2;
    bool padded = true;
    // Type 0 needs no branch, because calloc has already filled the padding with zeros.
    if (blockType == 1) {
      std::memset(padding, 0xFF, paddingLength);
    } else if (blockType == 2) {
      padded = random_padding(padding, paddingLength) == 0;
    }
    // When random_padding fails, status stays -1 and errno keeps the 12 or 16 that it set.
    if (padded) {
      block[2 + paddingLength] = 0x00;
      if (dataLength) std::memcpy(block + 3 + paddingLength, data, dataLength);
      if (exponentiate(output, block, k, exponent, exponentLength, modulus, modulusLength, key) == 0) {
        status = 0;
      }
    }
  }
  // block is still null when an earlier check failed, which wipe_and_free accepts.
  wipe_and_free(block, k);
  if (status != 0) log_keep_errno("%s", "-- rsa_encrypt");
  return status;
}

}  // namespace

int rsa_encrypt(unsigned char *output, int blockType, const unsigned char *data, uint32_t dataLength,
                const unsigned char *exponent, uint32_t exponentLength,
                const unsigned char *modulus, uint32_t modulusLength) {
  return encrypt_block(output, blockType, data, dataLength, exponent, exponentLength, modulus, modulusLength,
                       nullptr);
}

int rsa_decrypt(unsigned char *output, uint32_t *outputCapacity, int blockType,
                const unsigned char *input, const unsigned char *exponent, uint32_t exponentLength,
                const unsigned char *modulus, uint32_t modulusLength) {
  errno = 0;
  // A length of 0 passes the first check; one byte is then allocated and expi refuses the empty
  // modulus with EINVAL.
  const uint32_t k = modulusLength;
  unsigned char *block = nullptr;
  int status = -1;
  if (!outputCapacity || (!output && *outputCapacity) || !input || !exponent || !modulus ||
      k > kMaximumModulusBytes) {
    fail_with(EINVAL);
  } else if (!(block = static_cast<unsigned char *>(std::calloc(k ? k : 1, 1)))) {
    fail_with(ENOMEM);
    log_keep_errno("calloc(%d, %d) error", static_cast<int>(k), 1);
  } else if (expi(block, input, k, exponent, exponentLength, modulus, modulusLength) != 0) {
    log_keep_errno("%s", "-- padd");
  } else if (blockType < 0 || blockType > 2) {
    Log("padd error: type %d padding invalid", blockType);
    fail_with(EINVAL);
  } else if (k < 11) {
    Log("de_padd error: not enough space, padding must be at least 11 bytes. Only %d supplied in buffer",
        static_cast<int>(k));
    fail_with(EINVAL);
  } else if (block[0] != 0x00) {
    Log("%s", "de_padd error: first byte of input data must be 0x00");
    fail_with(EINVAL);
  } else if (block[1] != blockType) {
    Log("de_padd error: input buffer is not of required type %d", blockType);
    fail_with(EINVAL);
  } else {
    // Index 0 holds the leading zero and index 1 the type, so the padding scan starts at 2.
    uint32_t i = 2;
    bool ok = true;
    bool badPadding = false;
    if (blockType == 0) {
      while (i < k && block[i] == 0x00) ++i;
      // Type 0 padding looks like its separator, so the data begins at the first non-zero byte and
      // i already points to it. Data therefore has to start with a non-zero byte to come back
      // whole, and a block of zeros only is refused.
      if (i >= k) ok = false;
    } else {
      // Types 1 and 2 end at the first zero byte. Type 1 also demands 0xFF in every byte before
      // it, while type 2 accepts any non-zero value.
      while (i < k && block[i] != 0x00) {
        if (blockType == 1 && block[i] != 0xFF) {
          badPadding = true;
          break;
        }
        ++i;
      }
      // Reaching k means that no separator was found. A separator in the very last byte is valid:
      // with k = 128 and the zero at 127, i moves on to 128 and the data is empty.
      if (badPadding || i >= k) ok = false;
      if (ok) ++i;  // past the 0x00 separator
    }
    if (badPadding) {
      Log("%s", "de_padd error: for block type 1 padding must be all 0xFF");
      fail_with(EINVAL);
    } else if (!ok) {
      Log("%s", "de_padd error: no data in buffer, just padding");
      fail_with(EINVAL);
    } else {
      const uint32_t dataLength = k - i;
      // The capacity is compared before copying, so a buffer that is too small stays untouched.
      // The length is written back only on success, and after a failure *outputCapacity still
      // holds the capacity.
      if (dataLength > *outputCapacity) {
        Log("%s", "rsa_decrypt error: result buffer to small\n");
        fail_with(EINVAL);
      } else {
        if (dataLength) std::memcpy(output, block + i, dataLength);
        *outputCapacity = dataLength;
        status = 0;
      }
    }
  }
  wipe_and_free(block, k ? k : 1);
  if (status != 0) log_keep_errno("%s", "-- rsa_decrypt");
  return status;
}

int rsa_sign(unsigned char *output, uint32_t *, const unsigned char *data, uint32_t dataLength,
             const unsigned char *privateExponent, uint32_t privateExponentLength,
             const unsigned char *modulus, uint32_t modulusLength) {
  return rsa_encrypt(output, 1, data, dataLength, privateExponent, privateExponentLength, modulus,
                     modulusLength);
}

// The exponent and modulus are passed as plain arguments for the checks and the block length, and
// again inside key so that exponentiate can use the factors. A key without a modulus or private
// exponent fails with EINVAL.
int rsa_sign_with_key(unsigned char *output, const unsigned char *data, uint32_t dataLength,
                      const RsaPrivateKey &key) {
  return encrypt_block(output, 1, data, dataLength, key.privateExponent.data, key.privateExponent.length,
                       key.modulus.data, key.modulus.length, &key);
}

// Recovers the type-1 block with the public exponent, parses the DigestInfo in it, hashes the data
// with the algorithm named there and compares the two digests.
int rsa_verify(const unsigned char *signature, const unsigned char *data, uint32_t dataLength,
               const unsigned char *publicExponent, uint32_t publicExponentLength,
               const unsigned char *modulus, uint32_t modulusLength) {
  errno = 0;
  if (!data && dataLength) {
    fail_with(EINVAL);
    log_keep_errno("%s", "-- rsa_verify");
    return -1;
  }
  const uint32_t k = modulusLength;
  unsigned char *decoded = static_cast<unsigned char *>(std::calloc(k ? k : 1, 1));
  if (!decoded) {
    fail_with(ENOMEM);
    log_keep_errno("%s", "-- rsa_verify");
    return -1;
  }
  // The recovered data is always shorter than the block, so a capacity of k is enough.
  uint32_t decodedLength = k;
  if (rsa_decrypt(decoded, &decodedLength, 1, signature, publicExponent, publicExponentLength,
                  modulus, modulusLength) != 0) {
    // Only lack of memory counts as an internal failure. Any other error, such as bad padding or
    // an unusable modulus, means a wrong signature, and errno is cleared to match that ordinary
    // answer.
    int result = 1;
    if (errno == ENOMEM) {
      log_keep_errno("%s", "-- rsa_verify");
      result = -1;
    } else {
      Log("%s", "rsa_verify: wrong signature");
      errno = 0;
    }
    wipe_and_free(decoded, k ? k : 1);
    return result;
  }
  MpDigestInfo info;
  int parsed = MpDigestInfoParse(decoded, decodedLength, &info);
  // decoded is released here, so nothing below may depend on pointers into it.
  wipe_and_free(decoded, k ? k : 1);
  if (parsed != 0) return -1;

  // Sized for SHA-256, the longest of the three digests. MD5 fills 16 bytes and SHA-1 fills 20,
  // leaving the rest unset.
  unsigned char digest[32];
  uint32_t digestLength = 0;
  switch (info.algorithm) {
    case kMpDigestMD5: {
      Md5Context md5;
      MD5_Init(&md5);
      MD5_Update(&md5, data, dataLength);
      MD5_Final(&md5, digest);
      digestLength = 16;
      break;
    }
    case kMpDigestSHA1: {
      Sha1Context sha1;
      SHA1_Init(&sha1);
      SHA1_Update(&sha1, data, dataLength);
      SHA1_Final(&sha1, digest);
      digestLength = 20;
      break;
    }
    case kMpDigestSHA256: {
      Sha256State *state = nullptr;
      if (sha256_init(&state) != 0) {
        Log("%s", "Failed to allocate memory\n");
        return errno ? -1 : 1;
      }
      sha256_process(state, data, dataLength);
      sha256_done(state, digest);
      digestLength = 32;
      break;
    }
    default:
      log_keep_errno("%s", "Invalid hash id in signature\n");
      return errno ? -1 : 1;
  }
  // Only the digestLength bytes that the chosen algorithm wrote are compared.
  return same_bytes(digest, info.digest, digestLength) ? 0 : 1;
}
