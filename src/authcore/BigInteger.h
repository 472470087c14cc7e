// Big numbers as arrays of 32-bit words, least significant word first, with their word count.
// Byte strings are big-endian.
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
