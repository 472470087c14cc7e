// AES (FIPS 197), table-driven. The S-boxes and round tables are computed once from the field
// arithmetic of GF(2^8) rather than typed in.
#include "authcore/Rijndael.h"

#include "authcore/ByteOrder.h"

namespace {

// Multiplies in GF(2^8): a doubles on every pass and is XORed into the product for each set bit of
// b. When doubling pushes out the top bit, 0x1B reduces the result to a byte again. For gmul(0x80,
// 2) the first pass turns a into 0x1B and the second adds it, giving 0x1B.
uint8_t gmul(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  while (b) {
    if (b & 1) product ^= a;
    a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    b >>= 1;
  }
  return product;
}

inline uint32_t ror(uint32_t value, int bits) {
  // Shifting a 32-bit value by 32 is undefined, so the rotation by 0 that the table loop requests
  // at k = 0 is answered directly.
  return bits == 0 ? value : (value >> bits) | (value << (32 - bits));
}

struct Tables {
  uint8_t S[256];
  uint8_t Si[256];
  uint32_t Te[4][256];
  uint32_t Td[4][256];
  Tables() {
    for (int a = 0; a < 256; ++a) {
      uint8_t inverse = 0;
      // Searches for the b whose product with a is 1. Zero has no inverse: the loop is skipped,
      // inverse stays 0 and S[0] becomes 0x63.
      for (int b = 1; b < 256 && a; ++b) {
        if (gmul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)) == 1) {
          inverse = static_cast<uint8_t>(b);
          break;
        }
      }
      uint8_t s = inverse;
      // XORs the inverse with its left rotations by 1 to 4 bits. For a = 0x53 the inverse is 0xCA;
      // 0x95, 0x2B, 0x56 and 0xAC turn it into 0x8E, and 0x63 then gives S[0x53] = 0xED and
      // Si[0xED] = 0x53.
      for (int r = 1; r <= 4; ++r)
        s ^= static_cast<uint8_t>((inverse << r) | (inverse >> (8 - r)));
      s ^= 0x63;
      S[a] = s;
      Si[s] = static_cast<uint8_t>(a);
    }
    // A separate loop, because Si is filled in the order of the S values and is complete only now.
    // Each word joins a substitution with one column of MixColumns: x = 0 has s = 0x63 and gives
    // Te[0][0] = 0xC66363A5.
    for (int x = 0; x < 256; ++x) {
      uint8_t s = S[x];
      uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                   uint32_t(gmul(s, 3));
      uint8_t si = Si[x];
      uint32_t d = (uint32_t(gmul(si, 14)) << 24) | (uint32_t(gmul(si, 9)) << 16) |
                   (uint32_t(gmul(si, 13)) << 8) | uint32_t(gmul(si, 11));
      for (int k = 0; k < 4; ++k) {
        // The other three tables serve the other rows and are rotations of the first: Te[1][0] is
        // 0xA5C66363.
        Te[k][x] = ror(e, 8 * k);
        Td[k][x] = ror(d, 8 * k);
      }
    }
  }
};

const Tables &tables() {
  // Built on the first call; the language makes concurrent first callers wait for the one
  // construction.
  static const Tables instance;
  return instance;
}

}  // namespace

int rijndaelKeySetupEnc(uint32_t rk[], const unsigned char key[], int keyBits) {
  if (!rk || !key) return 0;
  int nk, rounds;
  switch (keyBits) {
    case 128: nk = 4; rounds = 10; break;
    case 192: nk = 6; rounds = 12; break;
    case 256: nk = 8; rounds = 14; break;
    default: return 0;
  }
  const Tables &t = tables();
  for (int i = 0; i < nk; ++i) rk[i] = byteorder::GetBe32(key + 4 * i);
  uint8_t rcon = 1;
  const int total = 4 * (rounds + 1);
  for (int i = nk; i < total; ++i) {
    uint32_t temp = rk[i - 1];
    if (i % nk == 0) {
      // Rotates the word left by one byte and substitutes each byte: 0x00000053 becomes
      // 0x00005300, then 0x6363ED63, and the first round constant makes it 0x6263ED63.
      temp = (uint32_t(t.S[(temp >> 16) & 0xff]) << 24) | (uint32_t(t.S[(temp >> 8) & 0xff]) << 16) |
             (uint32_t(t.S[temp & 0xff]) << 8) | uint32_t(t.S[temp >> 24]);
      temp ^= uint32_t(rcon) << 24;
      rcon = gmul(rcon, 2);
    } else if (nk > 6 && i % nk == 4) {
      // Reached only with 256-bit keys, at i = 12, 20 and so on: substitution without rotation or
      // round constant.
      temp = (uint32_t(t.S[temp >> 24]) << 24) | (uint32_t(t.S[(temp >> 16) & 0xff]) << 16) |
             (uint32_t(t.S[(temp >> 8) & 0xff]) << 8) | uint32_t(t.S[temp & 0xff]);
    }
    rk[i] = rk[i - nk] ^ temp;
  }
  return rounds;
}

int rijndaelKeySetupDec(uint32_t rk[], const unsigned char key[], int keyBits) {
  int rounds = rijndaelKeySetupEnc(rk, key, keyBits);
  if (rounds == 0) return 0;
  // Reverse the order of the round keys.
  for (int i = 0, j = 4 * rounds; i < j; i += 4, j -= 4) {
    // With 10 rounds, words 0 to 3 trade places with 40 to 43, and the middle key at words 20 to
    // 23 stays where it is.
    for (int k = 0; k < 4; ++k) {
      uint32_t temp = rk[i + k];
      rk[i + k] = rk[j + k];
      rk[j + k] = temp;
    }
  }
  // Apply the inverse MixColumns to all round keys but the first and the last.
  const Tables &t = tables();
  for (int i = 4; i < 4 * rounds; ++i) {
    uint32_t w = rk[i];
    // Td already contains the inverse S-box, so indexing it with S[x] cancels the substitution and
    // leaves the inverse MixColumns alone.
    rk[i] = t.Td[0][t.S[w >> 24]] ^ t.Td[1][t.S[(w >> 16) & 0xff]] ^ t.Td[2][t.S[(w >> 8) & 0xff]] ^
            t.Td[3][t.S[w & 0xff]];
  }
  return rounds;
}

void rijndaelEncrypt(const uint32_t rk[], int rounds, const unsigned char input[16],
                     unsigned char output[16]) {
  // A round count of 0 from a failed key setup also ends here, with output left unwritten.
  if (!rk || !input || !output || rounds < 10 || rounds > RIJNDAEL_MAX_ROUNDS) return;
  const Tables &t = tables();
  uint32_t s0 = byteorder::GetBe32(input) ^ rk[0], s1 = byteorder::GetBe32(input + 4) ^ rk[1];
  uint32_t s2 = byteorder::GetBe32(input + 8) ^ rk[2], s3 = byteorder::GetBe32(input + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    const uint32_t *k = rk + 4 * r;
    // ShiftRows lies in the choice of words: column 0 takes its rows from s0, s1, s2 and s3. All
    // four columns need the old state, hence the temporaries.
    uint32_t t0 = t.Te[0][s0 >> 24] ^ t.Te[1][(s1 >> 16) & 0xff] ^ t.Te[2][(s2 >> 8) & 0xff] ^ t.Te[3][s3 & 0xff] ^ k[0];
    uint32_t t1 = t.Te[0][s1 >> 24] ^ t.Te[1][(s2 >> 16) & 0xff] ^ t.Te[2][(s3 >> 8) & 0xff] ^ t.Te[3][s0 & 0xff] ^ k[1];
    uint32_t t2 = t.Te[0][s2 >> 24] ^ t.Te[1][(s3 >> 16) & 0xff] ^ t.Te[2][(s0 >> 8) & 0xff] ^ t.Te[3][s1 & 0xff] ^ k[2];
    uint32_t t3 = t.Te[0][s3 >> 24] ^ t.Te[1][(s0 >> 16) & 0xff] ^ t.Te[2][(s1 >> 8) & 0xff] ^ t.Te[3][s2 & 0xff] ^ k[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  const uint32_t *k = rk + 4 * rounds;
  // The last round has no MixColumns, so it uses the plain S-box instead of Te.
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t(t.S[a >> 24]) << 24) | (uint32_t(t.S[(b >> 16) & 0xff]) << 16) |
           (uint32_t(t.S[(c >> 8) & 0xff]) << 8) | uint32_t(t.S[d & 0xff]);
  };
  byteorder::PutBe32(output, last(s0, s1, s2, s3) ^ k[0]);
  byteorder::PutBe32(output + 4, last(s1, s2, s3, s0) ^ k[1]);
  byteorder::PutBe32(output + 8, last(s2, s3, s0, s1) ^ k[2]);
  byteorder::PutBe32(output + 12, last(s3, s0, s1, s2) ^ k[3]);
}

// Needs round keys from rijndaelKeySetupDec; their reversed order and transformed values let the
// rounds run in the same sequence of steps as encryption.
void rijndaelDecrypt(const uint32_t rk[], int rounds, const unsigned char input[16],
                     unsigned char output[16]) {
  if (!rk || !input || !output || rounds < 10 || rounds > RIJNDAEL_MAX_ROUNDS) return;
  const Tables &t = tables();
  uint32_t s0 = byteorder::GetBe32(input) ^ rk[0], s1 = byteorder::GetBe32(input + 4) ^ rk[1];
  uint32_t s2 = byteorder::GetBe32(input + 8) ^ rk[2], s3 = byteorder::GetBe32(input + 12) ^ rk[3];
  for (int r = 1; r < rounds; ++r) {
    const uint32_t *k = rk + 4 * r;
    // Rows are taken from s0, s3, s2 and s1, the opposite direction to rijndaelEncrypt, which
    // undoes ShiftRows.
    uint32_t t0 = t.Td[0][s0 >> 24] ^ t.Td[1][(s3 >> 16) & 0xff] ^ t.Td[2][(s2 >> 8) & 0xff] ^ t.Td[3][s1 & 0xff] ^ k[0];
    uint32_t t1 = t.Td[0][s1 >> 24] ^ t.Td[1][(s0 >> 16) & 0xff] ^ t.Td[2][(s3 >> 8) & 0xff] ^ t.Td[3][s2 & 0xff] ^ k[1];
    uint32_t t2 = t.Td[0][s2 >> 24] ^ t.Td[1][(s1 >> 16) & 0xff] ^ t.Td[2][(s0 >> 8) & 0xff] ^ t.Td[3][s3 & 0xff] ^ k[2];
    uint32_t t3 = t.Td[0][s3 >> 24] ^ t.Td[1][(s2 >> 16) & 0xff] ^ t.Td[2][(s1 >> 8) & 0xff] ^ t.Td[3][s0 & 0xff] ^ k[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  const uint32_t *k = rk + 4 * rounds;
  auto last = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return (uint32_t(t.Si[a >> 24]) << 24) | (uint32_t(t.Si[(b >> 16) & 0xff]) << 16) |
           (uint32_t(t.Si[(c >> 8) & 0xff]) << 8) | uint32_t(t.Si[d & 0xff]);
  };
  byteorder::PutBe32(output, last(s0, s3, s2, s1) ^ k[0]);
  byteorder::PutBe32(output + 4, last(s1, s0, s3, s2) ^ k[1]);
  byteorder::PutBe32(output + 8, last(s2, s1, s0, s3) ^ k[2]);
  byteorder::PutBe32(output + 12, last(s3, s2, s1, s0) ^ k[3]);
}
