/*
 * Computes MD5 digests through OpenSSL, in pieces or in one call. A context goes through
 * Initialize_Md5, any number of updates and a finalize; a library failure or the end of a digest
 * clears its ready flag, and updates are then ignored until it is initialized again. The one-call
 * helpers run the same sequence on a context of their own.
 */
#include "settings_and_logs/Md5.h"

#include <openssl/evp.h>

#include <cstring>
#include <future>
#include <mutex>
#include <system_error>

namespace sal {

namespace {

// MD5 as looked up once for the process (a digest set up with the library's legacy object looks it
// up again each time); that object itself if the look-up fails.
const EVP_MD* Md5_Method() {
  // Initialization of a local static is thread-safe: a digest started while the background task is
  // still looking MD5 up waits for that result. The fetched object is kept for the life of the
  // process.
  static const EVP_MD* const method = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return fetched ? fetched : EVP_md5();
  }();
  return method;
}

}  // namespace

void Prepare_Md5_Ahead() {
  static std::once_flag once;
  static std::future<void> preparing;  // waited for at exit, should it still run
  // The exception is caught inside the callable, so call_once counts the attempt as done and later
  // calls do not try again.
  std::call_once(once, [] {
    try {
      preparing = std::async(std::launch::async, [] { Md5_Method(); });
    } catch (const std::system_error&) {
      // No thread to spare: the first digest looks it up.
    }
  });
}

Md5_Context::Md5_Context() = default;
Md5_Context::~Md5_Context() = default;
Md5_Context::Md5_Context(Md5_Context&&) noexcept = default;
Md5_Context& Md5_Context::operator=(Md5_Context&&) noexcept = default;

void Md5_Context::Free::operator()(evp_md_ctx_st* c) const { EVP_MD_CTX_free(c); }

void Initialize_Md5(Md5_Context& context) {
  // A context used before keeps its library object and is only restarted.
  if (!context.ctx_) context.ctx_.reset(EVP_MD_CTX_new());
  context.count_ = 0;
  context.ready_ = context.ctx_ && EVP_DigestInit_ex(context.ctx_.get(), Md5_Method(), nullptr) == 1;
}

void Update_Md5(Md5_Context& context, const void* bytes, std::size_t length) {
  md5_update(context, bytes, length);
}

void Finalize_Md5(std::uint8_t* output, Md5_Context& context) { md5_final(output, context); }

void md5_update(Md5_Context& context, const void* bytes, std::size_t length) {
  if (!context.ready_ || length == 0 || !bytes) return;
  if (EVP_DigestUpdate(context.ctx_.get(), bytes, length) != 1) {
    context.ready_ = false;
    return;
  }
  context.count_ += length;
}

void md5_final(std::uint8_t* output, Md5_Context& context) {
  if (!output) return;
  if (!context.ready_) {
    // An ended or broken context: the digest of nothing, like a fresh one.
    Initialize_Md5(context);
  }
  unsigned int n = 0;
  // The library writes into a full-size local buffer because the caller's output need only hold 16
  // bytes. A failure or another length gives 16 zeros.
  std::uint8_t digest[EVP_MAX_MD_SIZE] = {};
  if (context.ready_ && EVP_DigestFinal_ex(context.ctx_.get(), digest, &n) == 1 && n == 16)
    std::memcpy(output, digest, 16);
  else
    std::memset(output, 0, 16);
  // A second finalize therefore does not repeat the digest; it starts over and gives that of no
  // input.
  context.ready_ = false;
}

std::string md5_digest(const void* bytes, std::size_t length) {
  Md5_Context c;
  Initialize_Md5(c);
  Update_Md5(c, bytes, length);
  std::uint8_t d[16];
  Finalize_Md5(d, c);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (std::uint8_t b : d) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
  return out;
}

Md5_Digest Md5_Of(const fnd::Bytes& data) {
  Md5_Context c;
  Initialize_Md5(c);
  Update_Md5(c, data.data(), data.size());
  Md5_Digest d{};
  Finalize_Md5(d.data(), c);
  return d;
}

// Unlike Md5_Of, null or empty data gives 16 zero bytes here. Only a null output returns false.
bool Generate_128_Bit_MD5(const fnd::Bytes* data, std::uint8_t* final_Md5) {
  if (!final_Md5) return false;
  if (!data || data->empty()) {
    std::memset(final_Md5, 0, 16);
    return true;
  }
  Md5_Digest d = Md5_Of(*data);
  std::memcpy(final_Md5, d.data(), 16);
  return true;
}

bool Md5_Self_Test() {
  static const struct {
    const char* text;
    const char* digest;
  } kCases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
  };
  // The last text has 56 bytes, so its padding and 8-byte length spill into a second 64-byte
  // block, which the shorter texts do not reach.
  for (const auto& c : kCases)
    if (md5_digest(c.text, std::strlen(c.text)) != c.digest) return false;
  return true;
}

}  // namespace sal
