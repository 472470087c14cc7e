// The surface of the Windows cryptography and certificate-store services, kept under their Windows
// names so that method code written against them links. The provider handle, the last-error word,
// LocalAlloc, FreeLibrary and buffer_from_file do real work; every other entry is a stub that
// writes its name and " stub" to standard error and returns a fixed value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

typedef uint32_t DWORD;
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint32_t ALG_ID;
typedef uint32_t HCRYPTPROV;
typedef uint32_t HCRYPTKEY;
typedef uint32_t HCRYPTHASH;
typedef void *HCERTSTORE;
typedef void *HLOCAL;
typedef void *HMODULE;
typedef struct CertContextStub *PCCERT_CONTEXT;

// Provider handle: the provider and the exponent-one key, both 0 when created.
struct CryptProv {
  uint32_t provider;
  uint32_t exponentOneKey;
};

// Algorithm identifiers of the CryptoAPI used by the framework.
enum : uint32_t {
  CALG_DES = 0x6601,
  CALG_3DES = 0x6603,
  CALG_AES_128 = 0x660E,
  CALG_RC4 = 0x6801,
  CALG_MD4 = 0x8002,
  CALG_MD5 = 0x8003,
  CALG_SHA1 = 0x8004,
  CALG_HMAC = 0x8009,
  CALG_RSA_KEYX = 0xA400,
};

// Provider parameters and flags used by the session-key import.
enum : uint32_t {
  PP_ENUMALGS = 1,
  CRYPT_FIRST = 1,
  CRYPT_NEXT = 2,
  KP_ALGID = 7,
  KP_KEYLEN = 9,
  SIMPLEBLOB = 1,
  CUR_BLOB_VERSION = 2,
};

struct PROV_ENUMALGS {
  ALG_ID aiAlgid;
  DWORD dwBitLen;
  DWORD dwNameLen;
  char szName[20];
};

// The process-wide last-error word.
extern uint32_t lostError;

CryptProv *cryptprov_create();
void cryptprov_free(CryptProv *provider);
uint32_t get_provider(const CryptProv *provider);
uint32_t get_exponent_one_key(const CryptProv *provider);
int set_prov_param(CryptProv *provider, uint32_t parameter, const void *value);

extern "C" {
DWORD GetLastError(void);
void SetLastError(DWORD error);
HLOCAL LocalAlloc(unsigned int flags, size_t size);
BOOL FreeLibrary(HMODULE module);

BOOL CryptAcquireContextA(HCRYPTPROV *provider, const char *container, const char *providerName,
                          DWORD providerType, DWORD flags);
BOOL CryptReleaseContext(HCRYPTPROV provider, DWORD flags);
BOOL CryptGenKey(HCRYPTPROV provider, ALG_ID algorithm, DWORD flags, HCRYPTKEY *key);
BOOL CryptDestroyKey(HCRYPTKEY key);
BOOL CryptImportKey(HCRYPTPROV provider, const BYTE *data, DWORD length, HCRYPTKEY publicKey,
                    DWORD flags, HCRYPTKEY *key);
BOOL CryptDuplicateKey(HCRYPTKEY key, DWORD *reserved, DWORD flags, HCRYPTKEY *copy);
BOOL CryptGetKeyParam(HCRYPTKEY key, DWORD parameter, BYTE *data, DWORD *length, DWORD flags);
BOOL CryptSetKeyParam(HCRYPTKEY key, DWORD parameter, const BYTE *data, DWORD flags);
BOOL CryptGetProvParam(HCRYPTPROV provider, DWORD parameter, BYTE *data, DWORD *length, DWORD flags);
BOOL CryptSetProvParam(HCRYPTPROV provider, DWORD parameter, const BYTE *data, DWORD flags);
BOOL CryptGenRandom(HCRYPTPROV provider, DWORD length, BYTE *buffer);
BOOL CryptCreateHash(HCRYPTPROV provider, ALG_ID algorithm, HCRYPTKEY key, DWORD flags,
                     HCRYPTHASH *hash);
BOOL CryptDestroyHash(HCRYPTHASH hash);
BOOL CryptDuplicateHash(HCRYPTHASH hash, DWORD *reserved, DWORD flags, HCRYPTHASH *copy);
BOOL CryptHashData(HCRYPTHASH hash, const BYTE *data, DWORD length, DWORD flags);
BOOL CryptGetHashParam(HCRYPTHASH hash, DWORD parameter, BYTE *data, DWORD *length, DWORD flags);
BOOL CryptSetHashParam(HCRYPTHASH hash, DWORD parameter, const BYTE *data, DWORD flags);
BOOL CryptEncrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE *data,
                  DWORD *length, DWORD bufferLength);
BOOL CryptDecrypt(HCRYPTKEY key, HCRYPTHASH hash, BOOL final, DWORD flags, BYTE *data,
                  DWORD *length);
BOOL CryptSignHashA(HCRYPTHASH hash, DWORD keySpec, const char *description, DWORD flags,
                    BYTE *signature, DWORD *length);
BOOL CryptImportPublicKeyInfo(HCRYPTPROV provider, DWORD encoding, const void *info,
                              HCRYPTKEY *key);
BOOL CertCloseStore(HCERTSTORE store, DWORD flags);
DWORD CertGetNameStringW(PCCERT_CONTEXT certificate, DWORD type, DWORD flags, void *typePara,
                         wchar_t *name, DWORD length);
BOOL CertGetValidUsages(DWORD count, PCCERT_CONTEXT *certificates, int *usageCount, char **usages,
                        DWORD *length);
PCCERT_CONTEXT CertCreateCertificateContext(DWORD encoding, const BYTE *data, DWORD length);
HCERTSTORE CertOpenStore(const char *storeProvider, DWORD encoding, void *cryptProv, DWORD flags,
                         const void *para);
PCCERT_CONTEXT CertFindCertificateInStore(HCERTSTORE store, DWORD encoding, DWORD findFlags,
                                          DWORD findType, const void *findPara,
                                          PCCERT_CONTEXT previous);
PCCERT_CONTEXT CertGetIssuerCertificateFromStore(HCERTSTORE store, PCCERT_CONTEXT subject,
                                                 PCCERT_CONTEXT previous, DWORD *flags);
DWORD CertGetNameStringA(PCCERT_CONTEXT certificate, DWORD type, DWORD flags, void *typePara,
                         char *name, DWORD length);
intptr_t DialogBoxParam(void *instance, const wchar_t *templateName, void *parent, void *dialogProc,
                        intptr_t initParam);
DWORD RasEapFreeMemoryStaticLinking(BYTE *memory);
}

// Reads the first length bytes of the file into the buffer; 0, or -1 after a system error message
// prefixed "buffer_from_file (stat)", "(size check)", "(open)" or "(read)".
int buffer_from_file(const char *path, unsigned char *buffer, uint32_t length);

// Imports the built-in private-key blob of exponent one; 1 on success, else 0.
int CreatePrivateExponentOneKey(HCRYPTPROV provider, HCRYPTKEY *key);

// Imports a session key given in the clear as a simple blob under the exponent-one key; 1 or 0.
int ImportPlainSessionBlob(HCRYPTPROV provider, HCRYPTKEY exponentOneKey, ALG_ID algorithm,
                           const unsigned char *keyBytes, uint32_t keyLength, DWORD flags,
                           HCRYPTKEY *sessionKey);

// The built-in 236-byte exponent-one private-key blob.
extern const unsigned char kPrivateExponentOneKeyBlob[236];

// The simple key blob that ImportPlainSessionBlob imports (exposed for tests).
bool MakeSimpleKeyBlob(ALG_ID algorithm, ALG_ID wrapAlgorithm, uint32_t wrapBits,
                       const unsigned char *keyBytes, uint32_t keyLength,
                       std::vector<unsigned char> &blob);
