// Big numbers as arrays of 32-bit words, least significant word first, with their word count.
// Byte strings are big-endian. The exponentiations run their Montgomery arithmetic on the AVX-512
// IFMA instructions when the CPU has them and the modulus is at most 8318 bits long
// (MontgomeryIfma::kMaxBits), else on Crypto++'s; both give the same numbers.
#pragma once

#include <cstdint>

// ORs the big-endian bytes into the zeroed array of at least (length + 3) / 4 words.
void DecodeInteger(uint32_t *words, const unsigned char *bytes, uint32_t length);
// Writes the number as exactly length big-endian bytes (zero-extended or truncated at the top).
void EncodeInteger(unsigned char *bytes, uint32_t length, const uint32_t *words, uint32_t wordCount);
// The discrete-logarithm work factor w(n) for an n-bit modulus; n itself beyond the table.
uint32_t DiscreteLogWorkFactor(uint32_t bits);
// result (modulusCount words) = base ^ exponent mod modulus. The modulus must be odd and the base
// no longer than the modulus. Gives false (result zeroed when it is non-null) for null arguments,
// an even or zero modulus, a longer base, or when memory cannot be had.
bool Exponentiate(uint32_t *result, const uint32_t *base, uint32_t baseCount,
                  const uint32_t *exponent, uint32_t exponentCount, const uint32_t *modulus,
                  uint32_t modulusCount);

// A number as a word array and its word count.
struct WordSpan {
  const uint32_t *words = nullptr;
  uint32_t count = 0;
};
// An RSA private key: the modulus and exponents, and the factors with their exponents and the
// coefficient (q^-1 mod p) where the key file holds them (empty spans when not).
struct RsaPrivateWords {
  WordSpan modulus, publicExponent, privateExponent;
  WordSpan prime1, prime2, exponent1, exponent2, coefficient;
};
// result (modulus.count words) = base ^ privateExponent mod modulus, the same value Exponentiate
// gives. When the key holds its factors and they agree with the modulus and the exponents, the
// work is done modulo each factor and recombined, and the result is checked against the public
// exponent; a key whose parts disagree, or a result that fails the check, takes the plain path.
bool ExponentiatePrivate(uint32_t *result, const uint32_t *base, uint32_t baseCount, const RsaPrivateWords &key);

// The Montgomery arithmetic under an exponentiation: the one the functions above choose
// (Automatic), or one by name, so that the tests can set the two side by side on one machine.
enum class ModularArithmetic { Automatic, CryptoPP, Ifma };
// Exponentiate and ExponentiatePrivate on the named arithmetic. Naming Ifma where it cannot be had
// (the CPU, or a modulus too long for it) gives false, as for any other refusal.
bool ExponentiateOn(ModularArithmetic arithmetic, uint32_t *result, const uint32_t *base, uint32_t baseCount,
                    const uint32_t *exponent, uint32_t exponentCount, const uint32_t *modulus,
                    uint32_t modulusCount);
bool ExponentiatePrivateOn(ModularArithmetic arithmetic, uint32_t *result, const uint32_t *base,
                           uint32_t baseCount, const RsaPrivateWords &key);
