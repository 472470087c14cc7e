// Diffie-Hellman key agreement over a prime modulus p with generator g. Values cross the interface
// as big-endian byte strings.
#pragma once

#include <cstdint>

class DiffieHellman {
public:
  DiffieHellman();
  // Loads p and g; a generator longer than the modulus (or no memory) leaves an object on which
  // GenerateKeyPair and Agree give 0.
  DiffieHellman(unsigned char const *p, unsigned int pLength, unsigned char const *g,
                unsigned int gLength);
  ~DiffieHellman();
  DiffieHellman(const DiffieHellman &) = delete;
  DiffieHellman &operator=(const DiffieHellman &) = delete;

  // randomSource: an rng_create state. Null output: *length = modulus bytes, 1. A length below the
  // modulus bytes: 0. Otherwise makes the private value x (2 x work-factor bits) and writes
  // Y = g ^ x mod p big-endian over exactly *length bytes; 1.
  int GenerateKeyPair(void *randomSource, unsigned char *output, unsigned int *length);
  // Z = peer ^ x mod p; the peer value is read as exactly modulus-bytes bytes. Needs a generated key
  // pair; a peer value outside [2, p - 2] gives 0.
  int Agree(unsigned char *output, unsigned int *length, unsigned char const *peerPublic);

  // Observers for callers and tests.
  uint32_t ModulusBytes() const { return modulusBytes; }
  uint32_t PrivateValueBits() const;

private:
  uint32_t modulusWords = 0;
  uint32_t generatorWords = 0;
  uint32_t modulusBytes = 0;
  uint32_t *p = nullptr;
  uint32_t *g = nullptr;
  uint32_t *x = nullptr;
  uint32_t *Y = nullptr;
  uint32_t *Z = nullptr;
  bool haveKey = false;
};
