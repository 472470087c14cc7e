// The MS-CHAP building blocks of RFC 2759 and RFC 3079, and their C forms.
#include "authcore/InnerMethods.h"

#include <cstring>
#include <string>

#include "authcore/Des.h"
#include "authcore/InnerMethodSupport.h"
#include "authcore/Md4.h"
#include "authcore/Sha1.h"

using namespace inner_method;

namespace mschap {

// Derives the MS-CHAP hashes, responses and session keys from a password, as C++ functions in a
// namespace and as plain C functions below it. The C++ side turns the password into UTF-16LE,
// hashes it with the global NtPasswordHash and hands the hash to ChallengeResponse, which runs DES
// three times under pieces of it. MasterKey starts from the hash of that hash, and
// AsymmetricStartKey expects a master key like the one MasterKey gives. Nothing is kept between
// calls; results go into caller buffers of the sizes in the signatures, or into a returned string.
std::string Utf16Le(const std::wstring &text) {
  std::string out;
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    auto unit = [&out](uint32_t u) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    };
    // Code points beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600, which
    // gives the units 0xD83D and 0xDE00, so the bytes 3D D8 00 DE.
    if (c >= 0x10000 && c <= 0x10FFFF) {
      c -= 0x10000;
      unit(0xD800 | (c >> 10));
      unit(0xDC00 | (c & 0x3FF));
    } else {
      unit(c & 0xFFFF);
    }
  }
  return out;
}

// Each element is encoded by itself in one to four bytes: 0x20AC gives E2 82 AC. Values above
// 0x10FFFF add nothing to the result.
std::string Utf8(const std::wstring &text) {
  std::string out;
  for (wchar_t wc : text) {
    uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c <= 0x10FFFF) {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The length handed on is in bytes, two per UTF-16 unit. The leading :: is needed because this
// function's own name hides the global one inside the namespace.
void NtPasswordHash(const std::wstring &password, uint8_t hash[16]) {
  std::string unicode = Utf16Le(password);
  ::NtPasswordHash(reinterpret_cast<const uint8_t *>(unicode.data()),
                   static_cast<uint32_t>(unicode.size()), hash);
  Wipe(unicode);
}

// The peer challenge is hashed before the authenticator's, and swapping them changes the result.
// The name goes in byte for byte without a terminator, and only the first 8 of the 20 digest bytes
// are kept.
void ChallengeHash(const uint8_t peer[16], const uint8_t authenticator[16], const std::string &name,
                   uint8_t out[8]) {
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, peer, 16);
  SHA1_Update(&sha, authenticator, 16);
  SHA1_Update(&sha, reinterpret_cast<const unsigned char *>(name.data()),
              static_cast<uint32_t>(name.size()));
  uint8_t digest[20];
  SHA1_Final(&sha, digest);
  memcpy(out, digest, 8);
}

// Takes the authenticator challenge first, while ChallengeHash and GenerateAuthenticatorResponse
// take the peer's first; both are 16-byte arrays, so the compiler does not notice a swap. False
// means that a DES step failed and out may be incomplete.
bool GenerateNtResponse(const uint8_t authenticator[16], const uint8_t peer[16],
                        const std::string &name, const std::wstring &password, uint8_t out[24]) {
  uint8_t challenge[8], hash[16];
  ChallengeHash(peer, authenticator, name, challenge);
  NtPasswordHash(password, hash);
  bool ok = ChallengeResponse(challenge, hash, out) == 1;
  memset(hash, 0, sizeof(hash));
  return ok;
}

// Two chained SHA-1 runs: the first binds the doubly hashed password to the NT response, the
// second binds that digest to the 8-byte challenge hash. The text returned is 42 characters long,
// "S=" and 40 upper-case hexadecimal digits.
std::string GenerateAuthenticatorResponse(const std::wstring &password, const uint8_t ntResponse[24],
                                          const uint8_t peer[16], const uint8_t authenticator[16],
                                          const std::string &name) {
  static const char kMagic1[] = "Magic server to client signing constant";
  static const char kMagic2[] = "Pad to make it do more than one iteration";
  uint8_t hash[16], hashHash[16];
  NtPasswordHash(password, hash);
  ::NtPasswordHash(hash, 16, hashHash);
  uint8_t digest[20];
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, hashHash, 16);
  SHA1_Update(&sha, ntResponse, 24);
  // The length 39 leaves out the terminating zero, as 41 does for the second text; changing either
  // text means changing its count.
  SHA1_Update(&sha, reinterpret_cast<const unsigned char *>(kMagic1), 39);
  SHA1_Final(&sha, digest);
  uint8_t challenge[8];
  ChallengeHash(peer, authenticator, name, challenge);
  SHA1_Init(&sha);
  SHA1_Update(&sha, digest, 20);
  SHA1_Update(&sha, challenge, 8);
  SHA1_Update(&sha, reinterpret_cast<const unsigned char *>(kMagic2), 41);
  SHA1_Final(&sha, digest);
  memset(hash, 0, sizeof(hash));
  memset(hashHash, 0, sizeof(hashHash));
  static const char *digits = "0123456789ABCDEF";
  std::string out = "S=";
  for (uint8_t b : digest) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Wants the MD4 hash of the password hash, not the password hash itself. The first 16 digest bytes
// are the key.
void MasterKey(const uint8_t passwordHashHash[16], const uint8_t ntResponse[24], uint8_t out[16]) {
  static const char kMagic1[] = "This is the MPPE Master Key";
  uint8_t digest[20];
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, passwordHashHash, 16);
  SHA1_Update(&sha, ntResponse, 24);
  SHA1_Update(&sha, reinterpret_cast<const unsigned char *>(kMagic1), 27);
  SHA1_Final(&sha, digest);
  memcpy(out, digest, 16);
  memset(digest, 0, sizeof(digest));
}

// The direction is seen from the client: send true picks the text of the client's send key, which
// is also the server's receive key. Both texts are 84 characters long, so one length serves
// either.
void AsymmetricStartKey(const uint8_t masterKey[16], bool send, uint8_t out[16]) {
  static const char kMagic2[] =
      "On the client side, this is the send key; on the server side, it is the receive key.";
  static const char kMagic3[] =
      "On the client side, this is the receive key; on the server side, it is the send key.";
  uint8_t pad1[40], pad2[40];
  memset(pad1, 0, sizeof(pad1));
  memset(pad2, 0xF2, sizeof(pad2));
  uint8_t digest[20];
  Sha1Context sha;
  SHA1_Init(&sha);
  SHA1_Update(&sha, masterKey, 16);
  SHA1_Update(&sha, pad1, 40);
  SHA1_Update(&sha, reinterpret_cast<const unsigned char *>(send ? kMagic2 : kMagic3), 84);
  SHA1_Update(&sha, pad2, 40);
  SHA1_Final(&sha, digest);
  memcpy(out, digest, 16);
  memset(digest, 0, sizeof(digest));
}

}  // namespace mschap

extern "C" {

// Hashes the bytes as they stand, so text must already be UTF-16LE. A null pointer or a zero
// length gives the digest of no bytes, and the result is 1 in every case.
int NtPasswordHash(const uint8_t *password, uint32_t length, uint8_t hash[16]) {
  Md4Context md4;
  MD4Init(&md4);
  if (password && length) MD4Update(&md4, password, length);
  MD4Final(hash, &md4);
  memset(&md4, 0, sizeof(md4));
  return 1;
}

// Encrypts one block under a 56-bit key. Returns 0, with out untouched, when no schedule is
// obtained or the key is refused.
int DesEncrypt(const uint8_t clear[8], const uint8_t key7[7], uint8_t out[8]) {
  uint8_t k[8];
  // Spreads the 56 key bits over eight bytes, seven in the upper bits of each. With key7[0] = 0x01
  // and key7[1] = 0x80, k[1] becomes 0x80 | 0x40 = 0xC0, and the parity step makes it 0xC1.
  k[0] = key7[0];
  k[1] = static_cast<uint8_t>(key7[0] << 7 | key7[1] >> 1);
  k[2] = static_cast<uint8_t>(key7[1] << 6 | key7[2] >> 2);
  k[3] = static_cast<uint8_t>(key7[2] << 5 | key7[3] >> 3);
  k[4] = static_cast<uint8_t>(key7[3] << 4 | key7[4] >> 4);
  k[5] = static_cast<uint8_t>(key7[4] << 3 | key7[5] >> 5);
  k[6] = static_cast<uint8_t>(key7[5] << 2 | key7[6] >> 6);
  k[7] = static_cast<uint8_t>(key7[6] << 1);
  for (uint8_t &b : k) {
    // The lowest bit still holds a key bit that the next byte carries as its top bit, so it is
    // cleared before the ones are counted.
    b &= 0xFE;
    int ones = __builtin_popcount(b);
    if (ones % 2 == 0) b |= 1;  // odd parity
  }
  DesKeySchedule *schedule = my_desinit(0);
  if (!schedule) return 0;
  if (my_setkey(schedule, k) != 0) {
    my_desdone(schedule);
    return 0;
  }
  uint8_t block[8];
  memcpy(block, clear, 8);
  my_endes(schedule, block);
  memcpy(out, block, 8);
  my_desdone(schedule);
  memset(k, 0, sizeof(k));
  return 1;
}

// The 16 hash bytes and five zeros make three 7-byte keys, the last being hash bytes 14 and 15 and
// the zeros. Each key encrypts the same challenge into its own 8 bytes of the response; the first
// failure stops the chain.
int ChallengeResponse(const uint8_t challenge[8], const uint8_t hash[16], uint8_t response[24]) {
  uint8_t padded[21];
  memset(padded, 0, sizeof(padded));
  memcpy(padded, hash, 16);
  int ok = DesEncrypt(challenge, padded, response) && DesEncrypt(challenge, padded + 7, response + 8) &&
           DesEncrypt(challenge, padded + 14, response + 16);
  memset(padded, 0, sizeof(padded));
  return ok ? 1 : 0;
}

// With hashTwice set, the response is computed from the hash of the password hash. The password is
// given as bytes with a byte length, as the global NtPasswordHash takes it.
int NtChallengeResponse(const uint8_t challenge[8], const uint8_t *password, uint32_t length,
                        uint8_t response[24], int hashTwice) {
  uint8_t hash[16];
  NtPasswordHash(password, length, hash);
  if (hashTwice) {
    uint8_t again[16];
    NtPasswordHash(hash, 16, again);
    memcpy(hash, again, 16);
    memset(again, 0, sizeof(again));
  }
  int ok = ChallengeResponse(challenge, hash, response);
  memset(hash, 0, sizeof(hash));
  return ok;
}

}  // extern "C"
