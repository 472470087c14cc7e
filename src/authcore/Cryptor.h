// Symmetric ciphers chosen by CryptoAPI algorithm identifier: DES (0x6601, one 8-byte block per
// call), triple DES (0x6603, CBC, chain continues across calls), AES-128 (0x660E, CBC, every call
// starts from the stored IV) and RC4 (0x6801). Data is processed in place; operations answer 1 or 0.
#pragma once

#include <cstdint>

#include "authcore/Des.h"
#include "authcore/Rc4.h"
#include "authcore/Rijndael.h"

class Cryptor {
public:
  // Algorithm 0, error 0, key state zero; the target of Duplicate.
  Cryptor();
  // provider, algorithm identifier, key, key length. DES needs 8 key bytes, triple DES 24, AES-128
  // 16, RC4 at least 1. Anything else leaves an unkeyed cipher (algorithm 0, LastError 87) on
  // which Encrypt and Decrypt give 0.
  Cryptor(void *provider, unsigned int algorithm, unsigned char const *key, unsigned int keyLength);
  ~Cryptor();
  Cryptor(const Cryptor &) = delete;
  Cryptor &operator=(const Cryptor &) = delete;

  int Encrypt(unsigned char *data, unsigned int length);
  int Decrypt(unsigned char *data, unsigned int length);
  // Parameter 1 (KP_IV): AES-128 copies 16 bytes, triple DES 8, RC4 accepts it without effect.
  int SetKeyParam(unsigned int parameter, unsigned char *value);
  unsigned int LastError();
  // Makes the target an exact copy (algorithm, key state, IV and RC4 position); 1.
  int Duplicate(Cryptor *target);

  unsigned int Algorithm() const { return algorithm; }

private:
  void ReleaseKeyState();

  uint32_t algorithm = 0;
  uint32_t lastError = 0;
  union KeyState {
    DesKeySchedule *des;
    struct {
      unsigned char key[24];
      unsigned char iv[8];
    } des3;
    struct {
      uint32_t encryptKeys[44];
      int encryptRounds;
      uint32_t decryptKeys[44];
      int decryptRounds;
      uint32_t blockLength;
      unsigned char iv[16];
    } aes;
    Rc4State rc4;
  } key;
};
