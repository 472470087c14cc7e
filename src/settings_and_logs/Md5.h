#pragma once
// The MD5 message digest (RFC 1321) as the installation identifier and the RC4 cipher helpers use
// it: a context that absorbs bytes in any number of steps and a final step that gives the 16-byte
// digest. The compression itself comes from OpenSSL libcrypto.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Bytes.h"

struct evp_md_ctx_st;

namespace sal {

using Md5_Digest = std::array<std::uint8_t, 16>;

// One running digest. Move-only; Finalize_Md5 ends it and it must be initialised again before reuse.
class Md5_Context {
 public:
  Md5_Context();
  ~Md5_Context();
  Md5_Context(Md5_Context&&) noexcept;
  Md5_Context& operator=(Md5_Context&&) noexcept;
  Md5_Context(const Md5_Context&) = delete;
  Md5_Context& operator=(const Md5_Context&) = delete;

  // Bytes absorbed since the last Initialize_Md5.
  std::uint64_t Byte_Count() const { return count_; }

 private:
  friend void Initialize_Md5(Md5_Context&);
  friend void md5_update(Md5_Context&, const void*, std::size_t);
  friend void md5_final(std::uint8_t*, Md5_Context&);
  struct Free {
    void operator()(evp_md_ctx_st* c) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
  std::uint64_t count_ = 0;
  bool ready_ = false;
};

// Sets the context to the initial state with nothing absorbed.
void Initialize_Md5(Md5_Context& context);
// Absorbs `length` bytes (forwards to md5_update).
void Update_Md5(Md5_Context& context, const void* bytes, std::size_t length);
// Writes the 16-byte digest to `output` (forwards to md5_final).
void Finalize_Md5(std::uint8_t* output, Md5_Context& context);

void md5_update(Md5_Context& context, const void* bytes, std::size_t length);
// Writes the digest and leaves the context ended: absorbing again without Initialize_Md5 is ignored
// and a second final gives the digest of nothing.
void md5_final(std::uint8_t* output, Md5_Context& context);

// The digest of `length` bytes as 32 lower-case hexadecimal digits. (Returned by value, so
// concurrent callers do not share a buffer.)
std::string md5_digest(const void* bytes, std::size_t length);

// The digest of a whole buffer.
Md5_Digest Md5_Of(const fnd::Bytes& data);

// `Generate_128_Bit_MD5:final_Md5:`: the digest of `data` into `final_Md5`; a missing or empty
// buffer gives 16 zero bytes; without an output the answer is false.
bool Generate_128_Bit_MD5(const fnd::Bytes* data, std::uint8_t* final_Md5);

// Runs the RFC 1321 self-test strings; false at the first mismatch.
bool Md5_Self_Test();

// Readies the digest's implementation on a thread of its own. The crypto library builds its tables
// of algorithm names at the first look-up of any algorithm (about half a millisecond); the launch
// asks for this early, before its first digest (the key of the encrypted updatable files). A
// digest asked for meanwhile waits for the rest of it; later calls do nothing.
void Prepare_Md5_Ahead();

}  // namespace sal
