// Big numbers as arrays of 32-bit words and their modular exponentiation. The exponent is read here
// from its most significant bit in sliding windows over a table of the base's odd powers; the
// Montgomery multiplication, squaring and conversion under it are those of MontgomeryIfma (our own,
// on the AVX-512 IFMA instructions) when the CPU has them and the modulus fits, else Crypto++'s,
// reached through its public Integer and MontgomeryRepresentation classes. The other
// multi-precision arithmetic (division, the recombination of the private operation) is Crypto++'s.
// The RSA private operation works modulo each factor of the key when the key holds them.
#include "authcore/BigInteger.h"

#include "authcore/MontgomeryIfma.h"

#include <cryptopp/integer.h>
#include <cryptopp/modarith.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The i-th entry is the smallest modulus size n (bits) with work factor i + 1, where the work factor
// is floor(2.4 * n^(1/3) * (ln n)^(2/3) - 5).
const uint32_t kWorkFactorThresholds[215] = {
    6, 7, 9, 10, 12, 14, 17, 19, 22, 25, 28, 31, 34, 38, 42, 46, 51, 55, 60, 65, 71, 76, 82, 89,
    95, 102, 109, 116, 123, 131, 139, 148, 156, 165, 174, 184, 194, 204, 215, 225, 236, 248, 260,
    272, 284, 297, 310, 323, 337, 351, 365, 380, 395, 411, 427, 443, 459, 476, 494, 511, 529, 548,
    567, 586, 605, 625, 646, 666, 687, 709, 731, 753, 776, 799, 823, 847, 871, 896, 921, 947, 973,
    999, 1026, 1053, 1081, 1109, 1138, 1167, 1197, 1227, 1257, 1288, 1319, 1351, 1384, 1416, 1449,
    1483, 1517, 1552, 1587, 1623, 1659, 1695, 1732, 1770, 1808, 1846, 1885, 1924, 1964, 2005,
    2046, 2087, 2129, 2172, 2214, 2258, 2302, 2346, 2391, 2437, 2483, 2530, 2577, 2624, 2673,
    2721, 2771, 2820, 2871, 2922, 2973, 3025, 3078, 3131, 3184, 3238, 3293, 3348, 3404, 3461,
    3518, 3575, 3633, 3692, 3751, 3811, 3872, 3933, 3994, 4056, 4119, 4182, 4246, 4311, 4376,
    4442, 4508, 4575, 4643, 4711, 4779, 4849, 4919, 4989, 5060, 5132, 5205, 5278, 5351, 5426,
    5501, 5576, 5652, 5729, 5807, 5885, 5963, 6043, 6123, 6203, 6285, 6367, 6449, 6532, 6616,
    6701, 6786, 6872, 6958, 7046, 7133, 7222, 7311, 7401, 7492, 7583, 7675, 7767, 7861, 7955,
    8049, 8144, 8240, 8337, 8435, 8533, 8631, 8731, 8831, 8932, 9033, 9136, 9193};

// Window width used for an exponent of the given bit length.
unsigned int window_width(unsigned int bits) {
  return bits <= 17 ? 1 : bits <= 24 ? 2 : bits <= 70 ? 3 : bits <= 197 ? 4 : bits <= 539 ? 5
       : bits <= 1434 ? 6 : 7;
}

// The bits of an exponent: its length up to the highest set bit, and each bit by position.
class ExponentBits {
public:
  ExponentBits(const uint32_t *words, uint32_t count) : words_(words) {
    for (uint32_t i = count; i-- > 0;) {
      if (words[i]) {
        length_ = i * 32 + (32 - __builtin_clz(words[i]));
        break;
      }
    }
  }
  uint32_t length() const { return length_; }
  // Only for positions below length().
  uint32_t bit(uint32_t position) const { return (words_[position / 32] >> (position % 32)) & 1; }

private:
  const uint32_t *words_;
  uint32_t length_ = 0;
};

// Byte-wise access is the fastest way through the public interface (decoding a byte string costs
// more than a dozen Montgomery multiplications of this size). The top byte is set first so that the
// number is sized once; leading zero words are left out, as Crypto++'s modular arithmetic takes the
// modulus's storage size for its length.
CryptoPP::Integer to_integer(const uint32_t *words, uint32_t count) {
  CryptoPP::Integer value;
  if (!words) return value;
  while (count > 0 && words[count - 1] == 0) --count;
  if (count == 0) return value;
  for (size_t i = size_t(count) * 4; i-- > 0;)
    value.SetByte(i, static_cast<CryptoPP::byte>(words[i / 4] >> (8 * (i % 4))));
  return value;
}

// ORs the low count words of the value into words.
void from_integer(const CryptoPP::Integer &value, uint32_t *words, uint32_t count) {
  for (size_t i = 0; i < size_t(count) * 4; ++i)
    words[i / 4] |= uint32_t(value.GetByte(i)) << (8 * (i % 4));
}

// base ^ exponent mod the ring's modulus. The exponent is read from its most significant bit: each
// window starts at a set bit, covers at most `width` bits and ends at a set bit, so that its value v
// is odd; the result so far is squared once per bit of the window and multiplied by base^v from a
// table of the 2^(width-1) odd powers. Everything between the conversions stays in Montgomery form.
// The sequence of squarings and multiplications follows the exponent's windows, as in any
// sliding-window method, and is the same on either ring; every multiplication and reduction is the
// ring's.
template <class Ring>
CryptoPP::Integer power(Ring &ring, const CryptoPP::Integer &base, const uint32_t *exponent, uint32_t exponentCount) {
  using Element = typename Ring::Element;
  const ExponentBits bits(exponent, exponentCount);
  if (bits.length() == 0) return ring.ConvertOut(ring.MultiplicativeIdentity());
  const uint32_t width = window_width(bits.length());
  // odd[j] = base^(2j+1). Converting in also reduces a base that is not below the modulus.
  std::vector<Element> odd(size_t(1) << (width - 1));
  odd[0] = ring.ConvertIn(base);
  if (odd.size() > 1) {
    const Element square = ring.Square(odd[0]);
    for (size_t j = 1; j < odd.size(); ++j) odd[j] = ring.Multiply(odd[j - 1], square);
  }
  Element r;
  bool started = false;  // the top bit is set, so the first window starts there
  for (uint32_t end = bits.length(); end > 0;) {
    const uint32_t high = end - 1;
    if (!bits.bit(high)) {
      r = ring.Square(r);
      end = high;
      continue;
    }
    uint32_t low = high + 1 > width ? high + 1 - width : 0;
    while (!bits.bit(low)) ++low;
    uint32_t value = 0;
    for (uint32_t k = high + 1; k-- > low;) value = (value << 1) | bits.bit(k);
    if (!started) {
      r = odd[value / 2];
      started = true;
    } else {
      for (uint32_t k = low; k <= high; ++k) r = ring.Square(r);
      r = ring.Multiply(r, odd[value / 2]);
    }
    end = low;
  }
  return ring.ConvertOut(r);
}

// base ^ exponent mod modulus (odd, non-zero) on the arithmetic asked for: Automatic takes the IFMA
// ring when it can have the modulus. Naming Ifma for a modulus (or a CPU) it cannot take throws.
CryptoPP::Integer power(ModularArithmetic arithmetic, const CryptoPP::Integer &base, const uint32_t *exponent,
                        uint32_t exponentCount, const CryptoPP::Integer &modulus) {
  if (arithmetic != ModularArithmetic::CryptoPP) {
    MontgomeryIfma ring(modulus);
    if (ring.Usable()) return power(ring, base, exponent, exponentCount);
    if (arithmetic == ModularArithmetic::Ifma) throw std::invalid_argument("no IFMA arithmetic for this modulus");
  }
  CryptoPP::MontgomeryRepresentation ring(modulus);
  return power(ring, base, exponent, exponentCount);
}

// Whether the value is the number in the words (which may have zero words above its top).
bool equals_words(const CryptoPP::Integer &value, const uint32_t *words, uint32_t count) {
  while (count > 0 && words[count - 1] == 0) --count;
  if (value.IsNegative() || value.ByteCount() > size_t(count) * 4) return false;
  for (size_t i = 0; i < size_t(count) * 4; ++i)
    if (value.GetByte(i) != static_cast<CryptoPP::byte>(words[i / 4] >> (8 * (i % 4)))) return false;
  return true;
}

}  // namespace

void DecodeInteger(uint32_t *words, const unsigned char *bytes, uint32_t length) {
  if (!words || !bytes) return;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t position = length - 1 - i;  // 0 = least significant byte
    words[position / 4] |= uint32_t(bytes[i]) << (8 * (position % 4));
  }
}

void EncodeInteger(unsigned char *bytes, uint32_t length, const uint32_t *words, uint32_t wordCount) {
  if (!bytes) return;
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t position = length - 1 - i;
    const uint32_t word = position / 4;
    bytes[i] = (words && word < wordCount)
                   ? static_cast<unsigned char>(words[word] >> (8 * (position % 4)))
                   : 0;
  }
}

uint32_t DiscreteLogWorkFactor(uint32_t bits) {
  const uint32_t count = sizeof kWorkFactorThresholds / sizeof kWorkFactorThresholds[0];
  if (bits >= kWorkFactorThresholds[count - 1]) return bits;
  return static_cast<uint32_t>(std::upper_bound(kWorkFactorThresholds, kWorkFactorThresholds + count, bits) -
                               kWorkFactorThresholds);
}

bool Exponentiate(uint32_t *result, const uint32_t *base, uint32_t baseCount,
                  const uint32_t *exponent, uint32_t exponentCount, const uint32_t *modulus,
                  uint32_t modulusCount) {
  return ExponentiateOn(ModularArithmetic::Automatic, result, base, baseCount, exponent, exponentCount, modulus,
                        modulusCount);
}

bool ExponentiateOn(ModularArithmetic arithmetic, uint32_t *result, const uint32_t *base, uint32_t baseCount,
                    const uint32_t *exponent, uint32_t exponentCount, const uint32_t *modulus,
                    uint32_t modulusCount) {
  if (result && modulusCount) std::memset(result, 0, size_t(modulusCount) * 4);
  if (!result || !modulus || modulusCount == 0 || (!base && baseCount) ||
      (!exponent && exponentCount) || baseCount > modulusCount || (modulus[0] & 1) == 0)
    return false;
  try {
    const CryptoPP::Integer m = to_integer(modulus, modulusCount);
    from_integer(power(arithmetic, to_integer(base, baseCount), exponent, exponentCount, m), result, modulusCount);
    return true;
  } catch (const std::exception &) {
    std::memset(result, 0, size_t(modulusCount) * 4);
    return false;
  }
}

namespace {

// The recombined private operation, or nothing when the key's parts disagree or the result
// does not check out.
bool private_by_factors(ModularArithmetic arithmetic, CryptoPP::Integer &out, const CryptoPP::Integer &c,
                        const RsaPrivateWords &key) {
  using CryptoPP::Integer;
  auto present = [](const WordSpan &s) { return s.words && s.count; };
  if (!present(key.prime1) || !present(key.prime2) || !present(key.exponent1) || !present(key.exponent2) ||
      !present(key.coefficient) || !present(key.publicExponent) || !present(key.privateExponent))
    return false;
  const Integer n = to_integer(key.modulus.words, key.modulus.count);
  const Integer p = to_integer(key.prime1.words, key.prime1.count);
  const Integer q = to_integer(key.prime2.words, key.prime2.count);
  const Integer d = to_integer(key.privateExponent.words, key.privateExponent.count);
  const Integer qInv = to_integer(key.coefficient.words, key.coefficient.count);
  const Integer one = Integer::One();
  if (p <= one || q <= one || p.IsEven() || q.IsEven() || p * q != n) return false;
  // The exponents of the factors are compared and used as the key has them, in words.
  if (!equals_words(d % (p - one), key.exponent1.words, key.exponent1.count) ||
      !equals_words(d % (q - one), key.exponent2.words, key.exponent2.count) || (qInv * q) % p != one)
    return false;

  // Converting in reduces the base modulo each factor.
  const Integer m1 = power(arithmetic, c, key.exponent1.words, key.exponent1.count, p);
  const Integer m2 = power(arithmetic, c, key.exponent2.words, key.exponent2.count, q);
  // s = m2 + q * (qInv (m1 - m2) mod p)
  Integer h = (qInv * (m1 + p - (m2 % p))) % p;
  Integer s = m2 + q * h;
  if (power(arithmetic, s, key.publicExponent.words, key.publicExponent.count, n) != c % n) return false;
  out = s;
  return true;
}

}  // namespace

bool ExponentiatePrivate(uint32_t *result, const uint32_t *base, uint32_t baseCount, const RsaPrivateWords &key) {
  return ExponentiatePrivateOn(ModularArithmetic::Automatic, result, base, baseCount, key);
}

bool ExponentiatePrivateOn(ModularArithmetic arithmetic, uint32_t *result, const uint32_t *base,
                           uint32_t baseCount, const RsaPrivateWords &key) {
  const WordSpan &modulus = key.modulus;
  if (result && modulus.count) std::memset(result, 0, size_t(modulus.count) * 4);
  if (!result || !modulus.words || modulus.count == 0 || (!base && baseCount) ||
      (!key.privateExponent.words && key.privateExponent.count) || baseCount > modulus.count ||
      (modulus.words[0] & 1) == 0)
    return false;
  try {
    CryptoPP::Integer s;
    if (private_by_factors(arithmetic, s, to_integer(base, baseCount), key)) {
      from_integer(s, result, modulus.count);
      return true;
    }
  } catch (const std::exception &) {
    std::memset(result, 0, size_t(modulus.count) * 4);
  }
  return ExponentiateOn(arithmetic, result, base, baseCount, key.privateExponent.words, key.privateExponent.count,
                        modulus.words, modulus.count);
}
