// HDLC-like framing of the diagnostic port: FCS-16, escaping and the receive-side assembler.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace modemkit {

inline constexpr uint8_t kFrameFlag = 0x7E;
inline constexpr uint8_t kFrameEscape = 0x7D;
inline constexpr uint8_t kEscapeXor = 0x20;
inline constexpr uint16_t kFcsGood = 0x0F47;       // FCS over payload + its two FCS bytes
inline constexpr size_t kReadChunk = 4096;         // one read per wake-up
inline constexpr size_t kAssemblySize = 4096;      // frame assembly buffer

// Worst case of one encoded frame: every payload and FCS byte escaped, plus the flag.
constexpr size_t Diag_Frame_Max_Encoded(size_t payload_len) { return 2 * payload_len + 5; }

// Encodes payload + FCS (low byte first) + closing flag into out, which must hold
// Diag_Frame_Max_Encoded(len) bytes. Returns the frame length.
size_t Diag_Frame_Encode(const uint8_t* payload, size_t len, uint8_t* out);

// Collects frames from the bytes of successive reads. A chunk may end anywhere, also after an
// escape byte. Frames with a bad FCS are dropped; capacity bytes without a flag are discarded.
class Diag_Frame_Decoder {
 public:
  explicit Diag_Frame_Decoder(size_t capacity = kAssemblySize);

  // Calls on_frame(payload, length) for every intact frame completed by this chunk
  // (length >= 1; FCS and flag removed).
  template <typename F>
  void feed(const uint8_t* data, size_t n, F&& on_frame);

  void reset() { len_ = 0; escape_ = false; }
  size_t pending() const { return len_; }
  bool escape_pending() const { return escape_; }
  uint64_t dropped_frames() const { return dropped_; }
  uint64_t discarded_overflows() const { return overflows_; }

 private:
  bool close_frame();  // true when the assembled frame is intact

  std::unique_ptr<uint8_t[]> buf_;
  size_t cap_;
  size_t len_ = 0;
  bool escape_ = false;
  uint64_t dropped_ = 0;
  uint64_t overflows_ = 0;
};

}  // namespace modemkit

extern const uint16_t crc_16_l_table[256];

// FCS-16 over len_bits / 8 bytes.
uint16_t crc_16_l_calc(const uint8_t* buf, uint32_t len_bits);

namespace modemkit {
// Uncomplemented running FCS, for callers that check a frame in one pass.
uint16_t fcs16_update(uint16_t fcs, const uint8_t* p, size_t n);

// Offset of the first flag or escape byte in p[0..n), or n; eight bytes at a time.
inline size_t find_special(const uint8_t* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  constexpr uint64_t kFlag = kOnes * kFrameFlag, kEsc = kOnes * kFrameEscape;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t v;
    std::memcpy(&v, p + i, 8);
    uint64_t a = v ^ kFlag, b = v ^ kEsc;
    if (((a - kOnes) & ~a & kHigh) | ((b - kOnes) & ~b & kHigh)) break;
  }
  while (i < n && p[i] != kFrameFlag && p[i] != kFrameEscape) ++i;
  return i;
}

template <typename F>
void Diag_Frame_Decoder::feed(const uint8_t* data, size_t n, F&& on_frame) {
  size_t i = 0;
  while (i < n) {
    if (escape_) {
      buf_[len_++] = data[i++] ^ kEscapeXor;
      escape_ = false;
    } else {
      // Copy the plain run up to the next special byte in one go.
      size_t room = cap_ - len_;
      size_t limit = (n - i < room) ? n : i + room;
      size_t j = i + find_special(data + i, limit - i);
      if (j > i) {
        std::copy(data + i, data + j, buf_.get() + len_);
        len_ += j - i;
        i = j;
      }
      if (i < n && len_ < cap_) {
        uint8_t b = data[i++];
        if (b == kFrameEscape) {
          escape_ = true;
          continue;
        }
        // flag: store it and close the frame
        buf_[len_++] = b;
        if (close_frame()) on_frame(static_cast<const uint8_t*>(buf_.get()), len_ - 3);
        len_ = 0;
        continue;
      }
    }
    if (len_ >= cap_) {
      // The assembly buffer filled without a closing flag.
      len_ = 0;
      ++overflows_;
    }
  }
  if (len_ >= cap_) {
    len_ = 0;
    ++overflows_;
  }
}

}  // namespace modemkit
