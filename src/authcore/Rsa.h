// RSA with PKCS#1 version 1.5 block formatting. Numbers are big-endian byte strings.
// Each function sets errno to 0 on entry and leaves 12 (out of memory), 16 (random source
// unavailable) or 22 (invalid argument or padding) there on failure; results are 0 on success and
// -1 on failure, except rsa_verify.
#pragma once

#include <cstdint>

// Number of 32-bit words that hold a number of the given byte length.
uint32_t modulized_length(uint32_t byteLength);

// result = base ^ exponent mod modulus, written as exactly modulusLength bytes. The modulus must be
// odd and non-zero; the base is reduced modulo the modulus first.
int expi(unsigned char *result, const unsigned char *base, uint32_t baseLength,
         const unsigned char *exponent, uint32_t exponentLength, const unsigned char *modulus,
         uint32_t modulusLength);

// Builds the block 00 type padding 00 data (type 0: 0x00 padding, 1: 0xFF, 2: random non-zero;
// at least 8 padding bytes) and raises it to the exponent. output holds modulusLength bytes.
int rsa_encrypt(unsigned char *output, int blockType, const unsigned char *data, uint32_t dataLength,
                const unsigned char *exponent, uint32_t exponentLength,
                const unsigned char *modulus, uint32_t modulusLength);

// Raises input (modulusLength bytes) to the exponent and removes the block formatting of the given
// type; the data goes to output and its length to *outputCapacity (in: capacity of output).
int rsa_decrypt(unsigned char *output, uint32_t *outputCapacity, int blockType,
                const unsigned char *input, const unsigned char *exponent, uint32_t exponentLength,
                const unsigned char *modulus, uint32_t modulusLength);

// rsa_encrypt with block type 1 over the data exactly as passed (a digest or a DigestInfo).
// The second argument is not used.
int rsa_sign(unsigned char *output, uint32_t *unused, const unsigned char *data, uint32_t dataLength,
             const unsigned char *privateExponent, uint32_t privateExponentLength,
             const unsigned char *modulus, uint32_t modulusLength);

// A private key's parts as big-endian byte strings (leading zero bytes allowed). The factor parts
// (primes, their exponents, the coefficient) may be absent: null with length 0.
struct RsaKeyPart {
  const unsigned char *data = nullptr;
  uint32_t length = 0;
};
struct RsaPrivateKey {
  RsaKeyPart modulus, publicExponent, privateExponent;
  RsaKeyPart prime1, prime2, exponent1, exponent2, coefficient;
};

// rsa_sign with the whole private key: the same signature, computed modulo each factor when the
// key holds them and they agree with the rest of the key.
int rsa_sign_with_key(unsigned char *output, const unsigned char *data, uint32_t dataLength,
                      const RsaPrivateKey &key);

// 0 when the signature (modulusLength bytes, a type-1 block around a DigestInfo with MD5, SHA-1 or
// SHA-256) is valid for the data, 1 when it is not, -1 on an internal failure.
int rsa_verify(const unsigned char *signature, const unsigned char *data, uint32_t dataLength,
               const unsigned char *publicExponent, uint32_t publicExponentLength,
               const unsigned char *modulus, uint32_t modulusLength);
