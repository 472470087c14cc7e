// Cipher objects chosen by CryptoAPI algorithm identifier.
#include "authcore/Cryptor.h"

#include <cstring>

#include "authcore/CertServiceEmulation.h"
#include "authcore/Des3.h"
#include "authcore/Log.h"

namespace {
constexpr uint32_t kErrorInvalidParameter = 87;
constexpr unsigned int kKeyParamIv = 1;
}  // namespace

Cryptor::Cryptor() { std::memset(&key, 0, sizeof key); }

// The first argument is not used. The algorithm field is set only once a key is in place, so a
// non-zero value tells the switches in the other methods which union member of key is live.
Cryptor::Cryptor(void *, unsigned int algorithmId, unsigned char const *keyBytes,
                 unsigned int keyLength) {
  std::memset(&key, 0, sizeof key);
  bool keyed = false;
  if (keyBytes) {
    switch (algorithmId) {
      case CALG_DES:
        if (keyLength == 8) {
          key.des = my_desinit(0);
          keyed = key.des && my_setkey(key.des, keyBytes) == 0;
          // my_desinit allocates, and ReleaseKeyState frees a schedule only when algorithm is
          // already CALG_DES. It is not set yet here, so a schedule that could not be keyed has to
          // be released on the spot.
          if (!keyed && key.des) {
            my_desdone(key.des);
            key.des = nullptr;
          }
        }
        break;
      case CALG_3DES:
        if (keyLength == 24) {
          // The chaining value stays zero from the memset above until SetKeyParam stores one.
          std::memcpy(key.des3.key, keyBytes, 24);
          keyed = true;
        }
        break;
      case CALG_AES_128:
        if (keyLength == 16) {
          key.aes.encryptRounds = rijndaelKeySetupEnc(key.aes.encryptKeys, keyBytes, 128);
          key.aes.decryptRounds = rijndaelKeySetupDec(key.aes.decryptKeys, keyBytes, 128);
          key.aes.blockLength = 16;
          // Ten is the round count of AES with a 128-bit key; a different answer from either setup
          // counts as a failed keying.
          keyed = key.aes.encryptRounds == 10 && key.aes.decryptRounds == 10;
        }
        break;
      case CALG_RC4:
        if (keyLength >= 1) {
          Rc4SetKey(&key.rc4, keyBytes, keyLength);
          keyed = true;
        }
        break;
      default:
        break;
    }
  }
  if (keyed) {
    algorithm = algorithmId;
  } else {
    // A caller passed an algorithm or key length that this wrapper does not offer.
    std::memset(&key, 0, sizeof key);
    lastError = kErrorInvalidParameter;
    Log("Cryptor: unsupported algorithm 0x%X or key length %u", algorithmId, keyLength);
  }
}

Cryptor::~Cryptor() { ReleaseKeyState(); }

// The union holds an owned pointer only for DES; for the other ciphers the same bytes are key
// material, so algorithm must be tested before key.des is read. Zeroing algorithm last makes a
// second call find nothing to free.
void Cryptor::ReleaseKeyState() {
  if (algorithm == CALG_DES && key.des) my_desdone(key.des);
  std::memset(&key, 0, sizeof key);
  algorithm = 0;
}

int Cryptor::Encrypt(unsigned char *data, unsigned int length) {
  if (!data && length) return 0;
  switch (algorithm) {
    case CALG_DES:
      if (length != 8) return 0;
      my_endes(key.des, data);
      return 1;
    case CALG_3DES:
      if (length % 8 != 0) return 0;
      // Des3Encrypt writes the last ciphertext block back into key.des3.iv, which is how the chain
      // carries over to the next call. It refuses null data even at length 0, so that case gives 0
      // here but 1 for AES.
      return Des3Encrypt(key.des3.key, key.des3.iv, data, data, length) == 0 ? 1 : 0;
    case CALG_AES_128: {
      if (length % 16 != 0) return 0;
      unsigned char chain[16];
      // Chaining runs on a local copy, so the stored IV survives the call. Encrypting 32 bytes at
      // once therefore differs from two calls of 16 bytes, because the second call starts from the
      // IV again.
      std::memcpy(chain, key.aes.iv, 16);
      for (unsigned int offset = 0; offset < length; offset += 16) {
        for (int i = 0; i < 16; ++i) data[offset + i] ^= chain[i];
        rijndaelEncrypt(key.aes.encryptKeys, key.aes.encryptRounds, data + offset, data + offset);
        std::memcpy(chain, data + offset, 16);
      }
      return 1;
    }
    case CALG_RC4:
      // Each call moves the RC4 state on, so the order and the sizes of calls decide which
      // keystream bytes the data meets. Decrypt draws from the same state.
      if (length) Rc4(&key.rc4, data, data, length);
      return 1;
    default:
      return 0;
  }
}

int Cryptor::Decrypt(unsigned char *data, unsigned int length) {
  if (!data && length) return 0;
  switch (algorithm) {
    case CALG_DES:
      if (length != 8) return 0;
      my_dedes(key.des, data);
      return 1;
    case CALG_3DES:
      if (length % 8 != 0) return 0;
      return Des3Decrypt(key.des3.key, key.des3.iv, data, data, length) == 0 ? 1 : 0;
    case CALG_AES_128: {
      if (length % 16 != 0) return 0;
      unsigned char previous[16];
      unsigned char current[16];
      std::memcpy(previous, key.aes.iv, 16);
      for (unsigned int offset = 0; offset < length; offset += 16) {
        // Decryption in place overwrites the ciphertext block, yet the next block needs it for its
        // XOR, so it is saved first.
        std::memcpy(current, data + offset, 16);
        rijndaelDecrypt(key.aes.decryptKeys, key.aes.decryptRounds, data + offset, data + offset);
        for (int i = 0; i < 16; ++i) data[offset + i] ^= previous[i];
        std::memcpy(previous, current, 16);
      }
      return 1;
    }
    case CALG_RC4:
      if (length) Rc4(&key.rc4, data, data, length);
      return 1;
    default:
      return 0;
  }
}

// No length is passed: value must point to at least 16 bytes for AES-128 or 8 for triple DES. RC4
// returns before looking at it, and DES refuses the parameter. For triple DES a new IV also
// restarts the running chain.
int Cryptor::SetKeyParam(unsigned int parameter, unsigned char *value) {
  if (parameter != kKeyParamIv) return 0;
  switch (algorithm) {
    case CALG_AES_128:
      if (!value) return 0;
      std::memcpy(key.aes.iv, value, 16);
      return 1;
    case CALG_3DES:
      if (!value) return 0;
      std::memcpy(key.des3.iv, value, 8);
      return 1;
    case CALG_RC4:
      return 1;
    default:
      return 0;
  }
}

unsigned int Cryptor::LastError() { return lastError; }

int Cryptor::Duplicate(Cryptor *target) {
  if (!target) return 0;
  // Must come before the release below, which would otherwise wipe the very state that is to be
  // copied.
  if (target == this) return 1;
  // Frees what the target held before. If the DES copy then cannot be allocated, the target stays
  // unkeyed with algorithm 0.
  target->ReleaseKeyState();
  target->lastError = lastError;
  if (algorithm == CALG_DES) {
    // The key schedule is owned: the copy gets its own.
    DesKeySchedule *copy = my_desinit(key.des ? key.des->mode : 0);
    if (!copy) return 0;
    unsigned char (*iperm)[16][8] = copy->iperm;
    unsigned char (*fperm)[16][8] = copy->fperm;
    std::memcpy(copy->sp, key.des->sp, sizeof copy->sp);
    std::memcpy(copy->kn, key.des->kn, sizeof copy->kn);
    copy->iperm = iperm;
    copy->fperm = fperm;
    target->key.des = copy;
  } else {
    // The IV bytes travel with the union, so a triple DES copy continues from the chain position
    // reached so far.
    std::memcpy(&target->key, &key, sizeof key);
  }
  target->algorithm = algorithm;
  return 1;
}
