// Montgomery arithmetic modulo one odd number on the AVX-512 IFMA instructions (the 52-bit
// multiply-accumulate of vpmadd52luq and vpmadd52huq), for CPUs that have them. The interface is the
// part of Crypto++'s MontgomeryRepresentation that BigInteger.cpp's exponentiation uses, so that one
// exponentiation code runs on either.
//
// A number is held as L limbs of 52 bits, least significant first, in blocks of eight 64-bit lanes
// (one zmm register each; ceil(L / 8) blocks, or a few more for the largest sizes), with zero lanes
// above the L-th. L is the least with 52 L >= bits + 2, so that R = 2^(52 L) is more than four times
// the modulus m. The multiplication is almost-Montgomery: for a and b below 2m it gives a number
// congruent to a b / R modulo m and below 2m, not necessarily below m. Every element of the ring
// stays below 2m; ConvertOut reduces fully.
#pragma once

#include <cryptopp/integer.h>

#include <cstdint>
#include <vector>

class MontgomeryIfma {
public:
  // The largest modulus the ring takes, in bits: 20 blocks of eight limbs, less the two bits of room.
  static constexpr uint32_t kMaxBits = 52 * 8 * 20 - 2;

  // A number of the ring, in Montgomery form (x R mod m, up to one m more). Elements come only from
  // a usable ring and go only to the ring they came from.
  class Element {
  public:
    Element() = default;
    Element(const Element &) = default;
    Element(Element &&) = default;
    // Into an element of the same ring, a copy of the blocks in place (the exponentiation copies
    // a result after every multiplication).
    Element &operator=(const Element &other);
    Element &operator=(Element &&) = default;

  private:
    friend class MontgomeryIfma;
    struct alignas(64) Block {
      uint64_t lane[8];
    };
    std::vector<Block> blocks_;
  };

  // The ring of an odd modulus. It computes nothing when the CPU lacks the instructions or the
  // modulus is even, zero or longer than kMaxBits; Usable() then says false and the ring must not be
  // used.
  explicit MontgomeryIfma(const CryptoPP::Integer &modulus);
  MontgomeryIfma(const MontgomeryIfma &) = delete;
  MontgomeryIfma &operator=(const MontgomeryIfma &) = delete;

  // The CPU has AVX-512 F, VL and IFMA, and the operating system keeps the zmm registers.
  static bool CpuSupported();
  bool Usable() const { return usable_; }

  // x R mod m for any non-negative x (a single division of x R by m).
  Element ConvertIn(const CryptoPP::Integer &x) const;
  // The element (a b / R), valid until the next Multiply or Square of this ring.
  const Element &Multiply(const Element &a, const Element &b);
  const Element &Square(const Element &a) { return Multiply(a, a); }
  // R mod m, the Montgomery form of 1 (made at the first call).
  const Element &MultiplicativeIdentity();
  // x / R mod m, below m.
  CryptoPP::Integer ConvertOut(const Element &x) const;

private:
  // out = a b / R for numbers of `limbs` limbs; all five in blocks of the ring's block count.
  using Kernel = void (*)(uint64_t *out, const uint64_t *a, const uint64_t *b, const uint64_t *m, uint64_t k0,
                          uint32_t limbs);

  Element from_integer(const CryptoPP::Integer &value) const;

  bool usable_ = false;
  CryptoPP::Integer modulus_;
  uint32_t limbs_ = 0;   // L
  uint32_t blocks_ = 0;  // the kernel's blocks, at least L / 8
  uint64_t k0_ = 0;      // -m^-1 mod 2^52
  Kernel kernel_ = nullptr;
  Element m_;           // the modulus in limbs
  Element one_;         // 1, not in Montgomery form: multiplying by it converts out
  Element result_;      // what Multiply gives
  Element identity_;    // R mod m once asked for
};
