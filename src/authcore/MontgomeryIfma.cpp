// The IFMA Montgomery ring. The multiplication, for a and b below 2m in L limbs of 52 bits, keeps a
// sum X in L lanes and, for each limb b[i] from the lowest:
//   X += lo(A b[i]); y = X[0] k0 mod 2^52; X += lo(M y)      (now X[0] = 0 mod 2^52)
//   X = (X >> one lane) + (old X[0] >> 52); X += hi(A b[i]) + hi(M y)
// where lo and hi are the low and high 52 bits of each lane's 104-bit product, as vpmadd52luq and
// vpmadd52huq add them. After the L steps X = (a b + Y m) / R for the Y = sum y[i] 2^(52 i) below R,
// so X < (2m)^2 / R + m < 2m as 4m < R.
//
// Lanes are not carried during the steps. A lane gains less than 2^54 a step (two low and two high
// halves of products, each below 2^52), the lowest one also the carry out of the lane shifted away
// (below 2^12, as lanes stay below 2^64), and a lane lives at most L steps: it stays below
// L (2^54 + 2^12) < 2^62 for the 160 limbs of kMaxBits, so no lane overflows. At the end one pass
// moves each lane's bits above 52 into the next lane; a lane is then at most 2^52 - 1 + 2^10. The
// rare carries that remain are rippled all at once: adding, as integers, the mask of the lanes above
// 2^52 - 1 (shifted up one lane) to the mask of the lanes equal to it, the bits of the sum that
// differ from the second mask are the lanes that take a carry. A lane that overflows keeps at most
// 2^10 below its top bit, so the carry it takes does not overflow it again.
//
// The instructions only read the low 52 bits of their operands, so every number handed to the
// kernel has normalized limbs; the kernel's own output always has.
#include "authcore/MontgomeryIfma.h"

// GCC takes the deliberately undefined source of the unmasked intrinsics (_mm512_undefined_epi32)
// for a variable used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#include <cstring>

#define AUTHCORE_IFMA_TARGET __attribute__((target("avx512f,avx512ifma,avx512vl")))

namespace {

constexpr uint64_t kLimbMask = (uint64_t(1) << 52) - 1;
constexpr uint32_t kMaxBlocks = 20;

AUTHCORE_IFMA_TARGET inline __m512i block(const uint64_t *limbs, int index) {
  return _mm512_load_si512(limbs + 8 * index);
}

// out = a b / R (mod m, below 2m) for numbers of `limbs` limbs in V blocks.
template <int V>
AUTHCORE_IFMA_TARGET void multiply_blocks(uint64_t *out, const uint64_t *a, const uint64_t *b, const uint64_t *m,
                                          uint64_t k0, uint32_t limbs) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i k = _mm512_set1_epi64(static_cast<long long>(k0));
  __m512i x[V], h[V];
  __m512i bi = _mm512_set1_epi64(static_cast<long long>(b[0]));
#pragma GCC unroll 20
  for (int v = 0; v < V; ++v) x[v] = _mm512_madd52lo_epu64(zero, block(a, v), bi);
  for (uint32_t i = 0; i < limbs; ++i) {
    // y in every lane; the low 52 bits of X[0] k0 are all the next instructions read of it.
    const __m512i y = _mm512_broadcastq_epi64(_mm512_castsi512_si128(_mm512_madd52lo_epu64(zero, x[0], k)));
    // What is added after the shift, gathered apart from X so that it waits for nothing but y: the
    // high halves of this step's products and the low halves of the next step's A b[i + 1].
#pragma GCC unroll 20
    for (int v = 0; v < V; ++v) h[v] = _mm512_madd52hi_epu64(zero, block(a, v), bi);
    if (i + 1 < limbs) {
      bi = _mm512_set1_epi64(static_cast<long long>(b[i + 1]));
#pragma GCC unroll 20
      for (int v = 0; v < V; ++v) h[v] = _mm512_madd52lo_epu64(h[v], block(a, v), bi);
    }
#pragma GCC unroll 20
    for (int v = 0; v < V; ++v) {
      x[v] = _mm512_madd52lo_epu64(x[v], block(m, v), y);
      h[v] = _mm512_madd52hi_epu64(h[v], block(m, v), y);
    }
    h[0] = _mm512_add_epi64(h[0], _mm512_maskz_srli_epi64(1, x[0], 52));
#pragma GCC unroll 20
    for (int v = 0; v + 1 < V; ++v) x[v] = _mm512_add_epi64(_mm512_alignr_epi64(x[v + 1], x[v], 1), h[v]);
    x[V - 1] = _mm512_add_epi64(_mm512_alignr_epi64(zero, x[V - 1], 1), h[V - 1]);
  }

  // One carry pass: each lane keeps its low 52 bits and takes the high bits of the lane below.
  const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kLimbMask));
  __m512i carry[V];
#pragma GCC unroll 20
  for (int v = 0; v < V; ++v) {
    carry[v] = _mm512_srli_epi64(x[v], 52);
    x[v] = _mm512_and_si512(x[v], mask);
  }
#pragma GCC unroll 20
  for (int v = 0; v < V; ++v) x[v] = _mm512_add_epi64(x[v], _mm512_alignr_epi64(carry[v], v ? carry[v - 1] : zero, 7));

  // The remaining carries, eight lanes a byte of the masks. The value is below R, so nothing
  // leaves the top lane.
  constexpr int kWords = (V + 7) / 8;
  uint64_t overflow[kWords] = {}, full[kWords] = {};
#pragma GCC unroll 20
  for (int v = 0; v < V; ++v) {
    overflow[v / 8] |= uint64_t(_mm512_cmpgt_epu64_mask(x[v], mask)) << (8 * (v % 8));
    full[v / 8] |= uint64_t(_mm512_cmpeq_epu64_mask(x[v], mask)) << (8 * (v % 8));
  }
  uint64_t takes[kWords];
  uint64_t shiftedIn = 0, sumCarry = 0;
  for (int w = 0; w < kWords; ++w) {
    const uint64_t shifted = (overflow[w] << 1) | shiftedIn;
    shiftedIn = overflow[w] >> 63;
    uint64_t sum;
    const uint64_t c1 = __builtin_add_overflow(shifted, full[w], &sum);
    const uint64_t c2 = __builtin_add_overflow(sum, sumCarry, &sum);
    sumCarry = c1 | c2;
    takes[w] = sum ^ full[w];
  }
  const __m512i one = _mm512_set1_epi64(1);
#pragma GCC unroll 20
  for (int v = 0; v < V; ++v) {
    const __mmask8 in = static_cast<__mmask8>(takes[v / 8] >> (8 * (v % 8)));
    x[v] = _mm512_and_si512(_mm512_mask_add_epi64(x[v], in, x[v], one), mask);
    _mm512_store_si512(out + 8 * v, x[v]);
  }
}

using Kernel = void (*)(uint64_t *, const uint64_t *, const uint64_t *, const uint64_t *, uint64_t, uint32_t);

// The kernels by block count. Past eight blocks (3326 bits) a number runs on the next larger kernel
// that there is, with zero blocks at its top: the largest sizes are rare, and each kernel is a few
// kilobytes of code.
struct Shape {
  uint32_t blocks;
  Kernel kernel;
};
constexpr Shape kShapes[] = {{1, &multiply_blocks<1>},   {2, &multiply_blocks<2>},   {3, &multiply_blocks<3>},
                             {4, &multiply_blocks<4>},   {5, &multiply_blocks<5>},   {6, &multiply_blocks<6>},
                             {7, &multiply_blocks<7>},   {8, &multiply_blocks<8>},   {10, &multiply_blocks<10>},
                             {12, &multiply_blocks<12>}, {16, &multiply_blocks<16>}, {20, &multiply_blocks<20>}};
static_assert(kShapes[sizeof kShapes / sizeof kShapes[0] - 1].blocks == kMaxBlocks, "the largest kernel");

AUTHCORE_IFMA_TARGET void copy_blocks(uint64_t *out, const uint64_t *in, size_t blocks) {
  for (size_t i = 0; i < blocks; ++i) _mm512_store_si512(out + 8 * i, _mm512_load_si512(in + 8 * i));
}

// -m^-1 mod 2^52 for an odd m (Newton's iteration doubles the correct low bits from the 3 that
// m^-1 = m mod 8 gives).
uint64_t negated_inverse(uint64_t m) {
  uint64_t inverse = m;
  for (int i = 0; i < 5; ++i) inverse *= 2 - m * inverse;
  return (0 - inverse) & kLimbMask;
}

}  // namespace

bool MontgomeryIfma::CpuSupported() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512ifma");
  }();
  return supported;
}

MontgomeryIfma::MontgomeryIfma(const CryptoPP::Integer &modulus) {
  if (!CpuSupported() || modulus.IsNegative() || modulus.IsEven() || modulus.IsZero()) return;
  const uint32_t bits = static_cast<uint32_t>(modulus.BitCount());
  if (bits > kMaxBits) return;
  modulus_ = modulus;
  limbs_ = (bits + 2 + 51) / 52;
  static_assert(kMaxBits + 2 <= 52 * 8 * kMaxBlocks, "the largest modulus fits the kernels");
  const Shape *shape = kShapes;
  while (shape->blocks * 8 < limbs_) ++shape;
  blocks_ = shape->blocks;
  kernel_ = shape->kernel;
  m_ = from_integer(modulus);
  k0_ = negated_inverse(m_.blocks_[0].lane[0]);
  one_ = from_integer(CryptoPP::Integer::One());
  result_.blocks_.resize(blocks_);
  usable_ = true;
}

MontgomeryIfma::Element &MontgomeryIfma::Element::operator=(const Element &other) {
  if (this == &other) return *this;
  if (blocks_.size() == other.blocks_.size() && !blocks_.empty())
    copy_blocks(blocks_[0].lane, other.blocks_[0].lane, blocks_.size());
  else
    blocks_ = other.blocks_;
  return *this;
}

MontgomeryIfma::Element MontgomeryIfma::from_integer(const CryptoPP::Integer &value) const {
  Element e;
  e.blocks_.assign(blocks_, Element::Block{});
  uint64_t *limbs = e.blocks_[0].lane;
  const size_t bytes = value.ByteCount();
  for (size_t i = 0; i < bytes; ++i) {
    const uint64_t byte = value.GetByte(i);
    const size_t bit = 8 * i, limb = bit / 52, shift = bit % 52;
    limbs[limb] |= (byte << shift) & kLimbMask;
    if (shift > 44 && limb + 1 < size_t(8) * blocks_) limbs[limb + 1] |= byte >> (52 - shift);
  }
  return e;
}

MontgomeryIfma::Element MontgomeryIfma::ConvertIn(const CryptoPP::Integer &x) const {
  return from_integer((x << (52 * limbs_)) % modulus_);
}

const MontgomeryIfma::Element &MontgomeryIfma::Multiply(const Element &a, const Element &b) {
  kernel_(result_.blocks_[0].lane, a.blocks_[0].lane, b.blocks_[0].lane, m_.blocks_[0].lane, k0_, limbs_);
  return result_;
}

const MontgomeryIfma::Element &MontgomeryIfma::MultiplicativeIdentity() {
  if (identity_.blocks_.empty()) identity_ = from_integer(CryptoPP::Integer::Power2(52 * limbs_) % modulus_);
  return identity_;
}

CryptoPP::Integer MontgomeryIfma::ConvertOut(const Element &x) const {
  alignas(64) uint64_t limbs[8 * kMaxBlocks];
  kernel_(limbs, x.blocks_[0].lane, one_.blocks_[0].lane, m_.blocks_[0].lane, k0_, limbs_);
  // limbs = (x + Y m) / R < 2m / R + m, so it is at most m and one subtraction reduces it.
  const uint64_t *m = m_.blocks_[0].lane;
  uint64_t difference[8 * kMaxBlocks];
  uint64_t borrow = 0;
  for (uint32_t j = 0; j < limbs_; ++j) {
    const uint64_t d = limbs[j] - m[j] - borrow;
    borrow = d >> 63;
    difference[j] = d & kLimbMask;
  }
  if (!borrow) std::memcpy(limbs, difference, limbs_ * sizeof(uint64_t));
  // Its bytes, least significant first, then set from the top so that the number is sized once.
  unsigned char bytes[52 * kMaxBlocks];
  const size_t byteCount = (size_t(52) * limbs_ + 7) / 8;
  size_t top = 0;
  for (size_t i = 0; i < byteCount; ++i) {
    const size_t bit = 8 * i, limb = bit / 52, shift = bit % 52;
    uint64_t byte = limbs[limb] >> shift;
    if (shift > 44 && limb + 1 < limbs_) byte |= limbs[limb + 1] << (52 - shift);
    bytes[i] = static_cast<unsigned char>(byte);
    if (bytes[i]) top = i + 1;
  }
  CryptoPP::Integer value;
  for (size_t i = top; i-- > 0;) value.SetByte(i, bytes[i]);
  return value;
}
