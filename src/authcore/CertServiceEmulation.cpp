// Emulation of the Windows cryptography and certificate-store services that the method code was
// written against. Only the provider handle, the last-error word, the allocator, the library
// release and the file reader do real work; the other entries only say they were called.
#include "authcore/CertServiceEmulation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "authcore/ByteOrder.h"
#include "authcore/Log.h"
#include "authcore/RandomSource.h"

uint32_t lostError = 0;

namespace {

void stub(const char *name) {
  std::fputs(name, stderr);
  std::fputs(" stub\n", stderr);
}

// The upper bound on algorithms read from a provider's enumeration: a provider that keeps
// answering without ever naming the algorithm must not hold the caller forever.
constexpr int kMaxEnumeratedAlgorithms = 256;


}  // namespace

// A private-key blob (PRIVATEKEYBLOB, version 2, RSA key exchange, "RSA2", 512 bits) whose public
// and private exponents are 1. Only its role matters: importing it gives a key that wraps session
// keys without changing them. It carries no secret.
const unsigned char kPrivateExponentOneKeyBlob[236] = {
    0x07, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00,  // blob header: private key, version 2, RSA key exchange
    'R',  'S',  'A',  '2',                           // magic
    0x00, 0x02, 0x00, 0x00,                          // 512 bits
    0x01, 0x00, 0x00, 0x00,                          // public exponent 1
    // modulus, primes, exponents and coefficient follow; they are not used by anything here
};

CryptProv *cryptprov_create() {
  auto *provider = static_cast<CryptProv *>(std::calloc(1, sizeof(CryptProv)));
  if (!provider) Log("%s", "malloc error");
  return provider;
}

void cryptprov_free(CryptProv *provider) { std::free(provider); }

uint32_t get_provider(const CryptProv *provider) { return provider ? provider->provider : 0; }

uint32_t get_exponent_one_key(const CryptProv *provider) {
  return provider ? provider->exponentOneKey : 0;
}

int set_prov_param(CryptProv *, uint32_t, const void *) { return 0; }

extern "C" {

DWORD GetLastError(void) { return lostError; }
void SetLastError(DWORD error) { lostError = error; }
HLOCAL LocalAlloc(unsigned int, size_t size) { return std::malloc(size ? size : 1); }
BOOL FreeLibrary(HMODULE) { return 1; }

BOOL CryptAcquireContextA(HCRYPTPROV *, const char *, const char *, DWORD, DWORD) {
  stub("CryptAcquireContextA");
  return 1;
}
BOOL CryptReleaseContext(HCRYPTPROV, DWORD) {
  stub("CryptReleaseContext");
  return 1;
}
BOOL CryptGenKey(HCRYPTPROV, ALG_ID, DWORD, HCRYPTKEY *) {
  stub("CryptGenKey");
  return 1;
}
BOOL CryptDestroyKey(HCRYPTKEY) {
  stub("CryptDestroyKey");
  return 1;
}
BOOL CryptImportKey(HCRYPTPROV, const BYTE *, DWORD, HCRYPTKEY, DWORD, HCRYPTKEY *) {
  stub("CryptImportKey");
  return 1;
}
BOOL CryptDuplicateKey(HCRYPTKEY, DWORD *, DWORD, HCRYPTKEY *) {
  stub("CryptDuplicateKey");
  return 1;
}
BOOL CryptGetKeyParam(HCRYPTKEY, DWORD, BYTE *, DWORD *, DWORD) {
  stub("CryptGetKeyParam");
  return 1;
}
BOOL CryptSetKeyParam(HCRYPTKEY, DWORD, const BYTE *, DWORD) {
  stub("CryptSetKeyParam");
  return 1;
}
BOOL CryptGetProvParam(HCRYPTPROV, DWORD, BYTE *, DWORD *, DWORD) {
  stub("CryptGetProvParam");
  return 1;
}
BOOL CryptSetProvParam(HCRYPTPROV, DWORD, const BYTE *, DWORD) {
  stub("CryptSetProvParam");
  return 1;
}
BOOL CryptGenRandom(HCRYPTPROV, DWORD, BYTE *) {
  stub("CryptGenRandom");
  return 1;
}
BOOL CryptCreateHash(HCRYPTPROV, ALG_ID, HCRYPTKEY, DWORD, HCRYPTHASH *) {
  stub("CryptCreateHash");
  return 1;
}
BOOL CryptDestroyHash(HCRYPTHASH) {
  stub("CryptDestroyHash");
  return 1;
}
BOOL CryptDuplicateHash(HCRYPTHASH, DWORD *, DWORD, HCRYPTHASH *) {
  stub("CryptDuplicateHash");
  return 1;
}
BOOL CryptHashData(HCRYPTHASH, const BYTE *, DWORD, DWORD) {
  stub("CryptHashData");
  return 1;
}
BOOL CryptGetHashParam(HCRYPTHASH, DWORD, BYTE *, DWORD *, DWORD) {
  stub("CryptGetHashParam");
  return 1;
}
BOOL CryptSetHashParam(HCRYPTHASH, DWORD, const BYTE *, DWORD) {
  stub("CryptSetHashParam");
  return 1;
}
BOOL CryptEncrypt(HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *, DWORD *, DWORD) {
  stub("CryptEncrypt");
  return 1;
}
BOOL CryptDecrypt(HCRYPTKEY, HCRYPTHASH, BOOL, DWORD, BYTE *, DWORD *) {
  stub("CryptDecrypt");
  return 1;
}
BOOL CryptSignHashA(HCRYPTHASH, DWORD, const char *, DWORD, BYTE *, DWORD *) {
  stub("CryptSignHashA");
  return 1;
}
BOOL CryptImportPublicKeyInfo(HCRYPTPROV, DWORD, const void *, HCRYPTKEY *) {
  stub("CryptImportPublicKeyInfo");
  return 1;
}
BOOL CertCloseStore(HCERTSTORE, DWORD) {
  stub("CertCloseStore");
  return 1;
}
DWORD CertGetNameStringW(PCCERT_CONTEXT, DWORD, DWORD, void *, wchar_t *, DWORD) {
  stub("CertGetNameStringW");
  return 1;
}
BOOL CertGetValidUsages(DWORD, PCCERT_CONTEXT *, int *, char **, DWORD *) {
  stub("CertGetValidUsages");
  return 1;
}
PCCERT_CONTEXT CertCreateCertificateContext(DWORD, const BYTE *, DWORD) {
  stub("CertCreateCertificateContext");
  return nullptr;
}
HCERTSTORE CertOpenStore(const char *, DWORD, void *, DWORD, const void *) {
  stub("CertOpenStore");
  return nullptr;
}
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE, DWORD, DWORD, DWORD, const void *,
                                          PCCERT_CONTEXT) {
  stub("CertFindCertificateInStore");
  return nullptr;
}
PCCERT_CONTEXT CertGetIssuerCertificateFromStore(HCERTSTORE, PCCERT_CONTEXT, PCCERT_CONTEXT,
                                                 DWORD *) {
  stub("CertGetIssuerCertificateFromStore");
  return nullptr;
}
DWORD CertGetNameStringA(PCCERT_CONTEXT, DWORD, DWORD, void *, char *, DWORD) {
  stub("CertGetNameStringA");
  return 0;
}
intptr_t DialogBoxParam(void *, const wchar_t *, void *, void *, intptr_t) {
  stub("DialogBoxParam");
  return 0;
}
DWORD RasEapFreeMemoryStaticLinking(BYTE *) {
  stub("RasEapFreeMemoryStaticLinking");
  return 0;
}

}  // extern "C"

int buffer_from_file(const char *path, unsigned char *buffer, uint32_t length) {
  struct stat status;
  if (!path || (!buffer && length)) {
    errno = EINVAL;
    std::perror("buffer_from_file (stat)");
    return -1;
  }
  if (stat(path, &status) != 0) {
    std::perror("buffer_from_file (stat)");
    return -1;
  }
  if (status.st_size < static_cast<off_t>(length)) {
    errno = EINVAL;
    std::perror("buffer_from_file (size check)");
    return -1;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror("buffer_from_file (open)");
    return -1;
  }
  uint32_t done = 0;
  while (done < length) {
    ssize_t got = read(fd, buffer + done, length - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got == 0) errno = EIO;  // the file became shorter after the size check
      std::perror("buffer_from_file (read)");
      close(fd);
      return -1;
    }
    done += static_cast<uint32_t>(got);
  }
  close(fd);
  return 0;
}

int CreatePrivateExponentOneKey(HCRYPTPROV provider, HCRYPTKEY *key) {
  HCRYPTKEY made = 0;
  if (!CryptImportKey(provider, kPrivateExponentOneKeyBlob, sizeof kPrivateExponentOneKeyBlob, 0, 0,
                      &made)) {
    if (made) CryptDestroyKey(made);
    return 0;
  }
  if (key) *key = made;
  return 1;
}

// Builds the simple key blob for a session key wrapped by an exponent-one key of the given length:
// header, the key bytes reversed, a zero, random non-zero bytes, the byte 2 and a final zero (a
// PKCS#1 type-2 block in reverse byte order). false when the key does not fit or randomness fails.
bool MakeSimpleKeyBlob(ALG_ID algorithm, ALG_ID wrapAlgorithm, uint32_t wrapBits,
                       const unsigned char *keyBytes, uint32_t keyLength,
                       std::vector<unsigned char> &blob) {
  const uint64_t size = uint64_t(wrapBits) / 8 + 12;
  // Header, key, separator, at least one padding byte, the type byte and the final zero.
  if (!keyBytes || size < uint64_t(12) + keyLength + 4 || size > (1u << 20)) return false;
  blob.assign(static_cast<size_t>(size), 0);
  blob[0] = SIMPLEBLOB;
  blob[1] = CUR_BLOB_VERSION;
  byteorder::PutLe32(&blob[4], algorithm);
  byteorder::PutLe32(&blob[8], wrapAlgorithm);
  for (uint32_t i = 0; i < keyLength; ++i) blob[12 + i] = keyBytes[keyLength - 1 - i];
  const size_t paddingStart = 12 + keyLength + 1;
  const size_t paddingEnd = blob.size() - 2;  // exclusive: the byte 2 and the final zero follow
  if (rng_random(nullptr, &blob[paddingStart], static_cast<uint32_t>(paddingEnd - paddingStart)) != 0)
    return false;
  for (size_t i = paddingStart; i < paddingEnd; ++i)
    if (blob[i] == 0) blob[i] = 1;
  blob[blob.size() - 2] = 2;
  blob[blob.size() - 1] = 0;
  return true;
}

int ImportPlainSessionBlob(HCRYPTPROV provider, HCRYPTKEY exponentOneKey, ALG_ID algorithm,
                           const unsigned char *keyBytes, uint32_t keyLength, DWORD flags,
                           HCRYPTKEY *sessionKey) {
  // 1. Find the algorithm among the provider's.
  bool found = false;
  DWORD enumerationFlags = CRYPT_FIRST;
  for (int n = 0; n < kMaxEnumeratedAlgorithms; ++n) {
    PROV_ENUMALGS entry;
    std::memset(&entry, 0, sizeof entry);
    DWORD entryLength = sizeof entry;
    if (!CryptGetProvParam(provider, PP_ENUMALGS, reinterpret_cast<BYTE *>(&entry), &entryLength,
                           enumerationFlags))
      break;
    enumerationFlags = CRYPT_NEXT;
    if (entry.aiAlgid == algorithm) {
      found = true;
      break;
    }
  }
  if (!found) return 0;

  // 2. The algorithm's maximum key length, from a generated key.
  HCRYPTKEY probe = 0;
  if (!CryptGenKey(provider, algorithm, 0, &probe)) return 0;
  DWORD maximumBits = 0;
  DWORD valueLength = sizeof maximumBits;
  BOOL haveLength =
      CryptGetKeyParam(probe, KP_KEYLEN, reinterpret_cast<BYTE *>(&maximumBits), &valueLength, 0);
  CryptDestroyKey(probe);
  if (!haveLength || uint64_t(keyLength) * 8 > maximumBits) return 0;

  // 3. The exponent-one key's algorithm and length.
  ALG_ID wrapAlgorithm = 0;
  DWORD wrapBits = 0;
  valueLength = sizeof wrapAlgorithm;
  if (!CryptGetKeyParam(exponentOneKey, KP_ALGID, reinterpret_cast<BYTE *>(&wrapAlgorithm),
                        &valueLength, 0))
    return 0;
  valueLength = sizeof wrapBits;
  if (!CryptGetKeyParam(exponentOneKey, KP_KEYLEN, reinterpret_cast<BYTE *>(&wrapBits), &valueLength,
                        0))
    return 0;

  // 4. and 5. Build the blob and import it.
  std::vector<unsigned char> blob;
  if (!MakeSimpleKeyBlob(algorithm, wrapAlgorithm, wrapBits, keyBytes, keyLength, blob)) return 0;
  BOOL imported = CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()),
                                 exponentOneKey, flags, sessionKey);
  std::memset(blob.data(), 0, blob.size());
  return imported ? 1 : 0;
}
