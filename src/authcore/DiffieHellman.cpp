// Diffie-Hellman key agreement on word arrays.
#include "authcore/DiffieHellman.h"

#include <cstdlib>
#include <cstring>

#include "authcore/BigInteger.h"
#include "authcore/RandomSource.h"
#include "authcore/Rsa.h"

namespace {

// Writing through a volatile pointer keeps the compiler from dropping the stores as dead just
// before the free. Count must not exceed the allocated words.
void wipe_and_free(uint32_t *words, uint32_t count) {
  if (!words) return;
  volatile uint32_t *v = words;
  for (uint32_t i = 0; i < count; ++i) v[i] = 0;
  std::free(words);
}

// A peer's public value must lie in [2, p - 2]: 0, 1 and p - 1 (and anything not below p) would
// force the agreed value into a set of at most two numbers.
bool acceptable_peer_value(const uint32_t *peer, const uint32_t *p, uint32_t words) {
  // Word 0 is the least significant. The value is 0 or 1 only if this word is at most 1 and all
  // higher words are zero.
  bool small = peer[0] <= 1;
  for (uint32_t i = 1; i < words && small; ++i) small = peer[i] == 0;
  if (small) return false;
  // p is odd, so p - 1 is p with its lowest bit cleared.
  for (uint32_t i = words; i-- > 0;) {
    const uint32_t limit = i == 0 ? (p[0] & ~1u) : p[i];
    // Compares from the most significant word down, and the first difference from p - 1 decides.
    // For p = 23 the limit is 22: a peer value of 21 passes, 22 runs through to the end and is
    // refused, and 23 fails here.
    if (peer[i] != limit) return peer[i] < limit;
  }
  return false;  // equal to p - 1
}

}  // namespace

DiffieHellman::DiffieHellman() = default;

DiffieHellman::DiffieHellman(unsigned char const *pBytes, unsigned int pLength,
                             unsigned char const *gBytes, unsigned int gLength) {
  if (!pBytes || !gBytes || pLength == 0 || gLength > pLength || pLength > 2048) return;
  const uint32_t words = modulized_length(pLength);
  // At least one word is reserved even for an empty generator, since calloc of zero bytes may
  // return null and would look like exhausted memory.
  const uint32_t gWords = modulized_length(gLength) ? modulized_length(gLength) : 1;
  p = static_cast<uint32_t *>(std::calloc(words, 4));
  g = static_cast<uint32_t *>(std::calloc(gWords, 4));
  x = static_cast<uint32_t *>(std::calloc(words, 4));
  Y = static_cast<uint32_t *>(std::calloc(words, 4));
  Z = static_cast<uint32_t *>(std::calloc(words, 4));
  if (!p || !g || !x || !Y || !Z) {
    std::free(p);
    std::free(g);
    std::free(x);
    std::free(Y);
    std::free(Z);
    p = g = x = Y = Z = nullptr;
    return;
  }
  DecodeInteger(p, pBytes, pLength);
  DecodeInteger(g, gBytes, gLength);
  // The sizes are set only after all five arrays exist, so non-zero sizes go with valid pointers,
  // also for the wiping in the destructor.
  modulusWords = words;
  generatorWords = gWords;
  modulusBytes = pLength;
}

DiffieHellman::~DiffieHellman() {
  std::free(p);
  std::free(g);
  wipe_and_free(x, modulusWords);
  std::free(Y);
  wipe_and_free(Z, modulusWords);
}

uint32_t DiffieHellman::PrivateValueBits() const {
  return 2 * DiscreteLogWorkFactor(32 * modulusWords);
}

int DiffieHellman::GenerateKeyPair(void *randomSource, unsigned char *output, unsigned int *length) {
  if (!length) return 0;
  // The size query is answered before parameters and random source are checked.
  if (!output) {
    *length = modulusBytes;
    return 1;
  }
  if (!p || *length < modulusBytes || !randomSource) return 0;

  // x: exactly 2w random bits, least significant byte first.
  const uint32_t bits = PrivateValueBits();
  const uint32_t bytes = (bits + 7) / 8;
  if (bits == 0 || bytes > modulusBytes) return 0;
  unsigned char *random = static_cast<unsigned char *>(std::malloc(bytes));
  if (!random) return 0;
  if (rng_generate(static_cast<RngState *>(randomSource), random, bytes) != 0) {
    std::memset(random, 0, bytes);
    std::free(random);
    return 0;
  }
  // The random bytes are ORed in below, so the previous private value has to be cleared first.
  std::memset(x, 0, size_t(modulusWords) * 4);
  // Byte i lands in word i / 4, so random[5] fills bits 8 to 15 of x[1].
  for (uint32_t i = 0; i < bytes; ++i) x[i / 4] |= uint32_t(random[i]) << (8 * (i % 4));
  // Trims the surplus bits of the last byte. With bits = 164 there are 21 bytes and bits % 8 is 4,
  // so only the low four bits of byte 20 remain.
  if (bits % 8) x[(bytes - 1) / 4] &= ~(uint32_t(0xFF << (bits % 8)) << (8 * ((bytes - 1) % 4)));
  std::memset(random, 0, bytes);
  std::free(random);

  if (!Exponentiate(Y, g, generatorWords, x, modulusWords, p, modulusWords)) return 0;
  EncodeInteger(output, *length, Y, modulusWords);
  // Set only once a public value has been computed; Agree refuses to work until then.
  haveKey = true;
  return 1;
}

int DiffieHellman::Agree(unsigned char *output, unsigned int *length, unsigned char const *peerPublic) {
  if (!length) return 0;
  if (!output) {
    *length = modulusBytes;
    return 1;
  }
  // Agreement needs the private value of a generated key pair.
  if (!p || *length < modulusBytes || !peerPublic || !haveKey) return 0;
  uint32_t *peer = static_cast<uint32_t *>(std::calloc(modulusWords, 4));
  if (!peer) return 0;
  DecodeInteger(peer, peerPublic, modulusBytes);
  // The check has to precede the exponentiation, so that the private value is never applied to a
  // refused peer value.
  if (!acceptable_peer_value(peer, p, modulusWords)) {
    std::free(peer);
    return 0;
  }
  bool ok = Exponentiate(Z, peer, modulusWords, x, modulusWords, p, modulusWords);
  std::free(peer);
  if (!ok) return 0;
  EncodeInteger(output, *length, Z, modulusWords);
  return 1;
}
