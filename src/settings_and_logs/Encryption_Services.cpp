/*
 * Turns whole buffers into cipher text and back with triple DES, AES-128 or RC4. The two block
 * ciphers lay out their own padding and then go through one OpenSSL runner with padding switched
 * off, so they must hand it whole blocks. RC4 is computed by hand and is its own inverse, which is
 * why its decrypt entry just calls the encrypt one. Triple DES reports failure as an empty buffer,
 * while the AES and RC4 functions return nullopt.
 */
#include "settings_and_logs/Encryption_Services.h"

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "settings_and_logs/Md5.h"
#include "settings_and_logs/Service_Log.h"

namespace sal {

// The extern declaration in the header gives this const array external linkage; a namespace-scope
// const is otherwise local to its source file. In CBC the vector enters only the first block, so a
// changed value would garble the first 8 bytes of data encrypted earlier.
const std::uint8_t DES3_Init_IV[8] = {0x4f, 0x73, 0x74, 0x72, 0x6f, 0x57, 0x61, 0x76};

namespace {

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The password bytes: UTF-8 up to the first zero byte.
std::string Password_Bytes(const std::string& password) {
  auto zero = password.find('\0');
  return zero == std::string::npos ? password : password.substr(0, zero);
}

// One pass of `cipher` over `in` (whole blocks, no padding) into `out`.
bool Run_Cipher(const EVP_CIPHER* cipher, const std::uint8_t* key, int key_Length, const std::uint8_t* iv,
                bool encrypt, const std::uint8_t* in, size_t length, std::uint8_t* out) {
  if (!cipher) return false;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  // The cipher is set first without a key, because the key length can be adjusted only once the
  // cipher is known and has to be right before the key is loaded.
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1) return false;
  if (key_Length != EVP_CIPHER_CTX_get_key_length(ctx.get()) &&
      EVP_CIPHER_CTX_set_key_length(ctx.get(), key_Length) != 1)
    return false;
  if (EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  // With padding on, OpenSSL would add a block when encrypting and hold back the last one when
  // decrypting, so the length tests below would fail.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  size_t done = 0;
  while (done < length) {
    // OpenSSL takes the length as an int, so a large buffer goes in pieces. 2^30 is a multiple of
    // both 8 and 16, so the pieces stay whole blocks and outl has to equal chunk.
    int chunk = static_cast<int>(std::min<size_t>(length - done, 1 << 30));
    int outl = 0;
    if (EVP_CipherUpdate(ctx.get(), out + done, &outl, in + done, chunk) != 1 || outl != chunk) return false;
    done += static_cast<size_t>(chunk);
  }
  // Nothing may remain at this point: with padding off, a leftover partial block makes the final
  // call fail.
  int finl = 0;
  std::uint8_t tail[64];
  return EVP_CipherFinal_ex(ctx.get(), tail, &finl) == 1 && finl == 0;
}

// RC4 keystream over `data`, the key schedule started again every `restart_Every` bytes (0: once).
// RC4 is computed here rather than by OpenSSL, where it sits in the legacy provider: loading that
// provider (a library of its own and a library context) would cost every start, since the content
// files are read with it at launch.
std::optional<fnd::Bytes> Rc4(const fnd::Bytes& data, const std::uint8_t* key, size_t key_Length,
                              size_t restart_Every) {
  // Only the first 256 key bytes take part in the RC4 key schedule.
  key_Length = std::min<size_t>(key_Length, 256);
  // An empty key would make the modulo in the key schedule divide by zero.
  if (key_Length == 0) return std::nullopt;
  fnd::Bytes out(data.size());
  // Without a restart the step is the whole buffer, so the loop runs once. With 10000 bytes and a
  // restart of 4096 the passes start at 0, 4096 and 8192, and the last covers 1808 bytes.
  size_t step = restart_Every ? restart_Every : std::max<size_t>(data.size(), 1);
  std::uint8_t state[256];
  for (size_t at = 0; at < data.size(); at += step) {
    for (int k = 0; k < 256; ++k) state[k] = static_cast<std::uint8_t>(k);
    for (int k = 0, j = 0; k < 256; ++k) {
      j = (j + state[k] + key[static_cast<size_t>(k) % key_Length]) & 0xFF;
      std::swap(state[k], state[j]);
    }
    const size_t n = std::min(step, data.size() - at);
    for (size_t k = 0, i = 0, j = 0; k < n; ++k) {
      i = (i + 1) & 0xFF;
      j = (j + state[i]) & 0xFF;
      std::swap(state[i], state[j]);
      out[at + k] = data[at + k] ^ state[(state[i] + state[j]) & 0xFF];
    }
  }
  // A compiler may drop a plain memset of a buffer that is not read again; this call is kept, so
  // the key-dependent state is wiped.
  OPENSSL_cleanse(state, sizeof state);
  return out;
}

}  // namespace

std::uint8_t Pad_Byte_Of(const std::optional<std::string>& padding_Data) {
  if (!padding_Data || padding_Data->empty()) return 0;
  // The first UTF-16 code unit of the text's first character. A text that is not UTF-8 gives its
  // first byte.
  const auto* s = reinterpret_cast<const unsigned char*>(padding_Data->data());
  const size_t n = padding_Data->size();
  std::uint32_t cp = s[0];
  int more = 0;
  if (s[0] < 0x80) return s[0];
  // The lead byte gives the number of bytes that follow and the top bits of the code point. Bytes
  // that cannot start a UTF-8 sequence, and sequences cut short, fall back to the first byte. For
  // E2 82 AC the code point is 0x20AC, so the pad byte is 0xAC.
  if (s[0] >= 0xC2 && s[0] <= 0xDF) {
    cp = s[0] & 0x1F;
    more = 1;
  } else if (s[0] >= 0xE0 && s[0] <= 0xEF) {
    cp = s[0] & 0x0F;
    more = 2;
  } else if (s[0] >= 0xF0 && s[0] <= 0xF4) {
    cp = s[0] & 0x07;
    more = 3;
  } else {
    return s[0];
  }
  for (int i = 1; i <= more; ++i) {
    if (static_cast<size_t>(i) >= n || (s[i] & 0xC0) != 0x80) return s[0];
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  std::uint32_t unit = cp;
  // For U+1F600, 0xF600 shifted right by 10 is 0x3D, the unit is 0xD83D and the pad byte is 0x3D.
  if (cp >= 0x10000) unit = 0xD800 + ((cp - 0x10000) >> 10);  // the high surrogate comes first
  return static_cast<std::uint8_t>(unit & 0xFF);
}

fnd::Bytes Encrypt_Decrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                           const std::optional<std::string>& padding_Data,
                                                           bool append_Padding_Amount,
                                                           bool use_Insecure_Risky_ECB_Mode,
                                                           bool is_Encrypting) {
  auto fail = [] {
    Log_Error("3des encryption step failed");
    return fnd::Bytes();
  };
  std::uint8_t keys[24] = {};
  std::memcpy(keys, key.data(), std::min<size_t>(key.size(), 24));
  // DES treats the lowest bit of each key byte as parity and leaves it out of the key, so clearing
  // it does not alter the output.
  for (auto& b : keys) b &= 0xFE;
  const std::uint8_t pad = Pad_Byte_Of(padding_Data);

  const size_t length = data.size();
  if (length >= (size_t(1) << 30)) return fail();
  const size_t r = length % 8;
  size_t blocks = length / 8;
  // Encrypting 13 bytes rounds up to 2 blocks. Encrypting 16 bytes stays at 2, but becomes 3 with
  // the amount appended, since the amount byte needs room of its own. Decrypting counts whole
  // blocks only and leaves out a trailing remainder.
  if (is_Encrypting && (r > 0 || append_Padding_Amount)) ++blocks;
  // Reached by empty input, unless it is encrypted with the amount appended, and by decrypting
  // fewer than 8 bytes.
  if (blocks == 0) return fail();

  // The 8 extra bytes cover the block that encryption may add, already filled with the pad byte,
  // so only the amount byte has to be written afterwards. For 13 bytes work[15] becomes 3; for 16
  // bytes work[23] becomes 8.
  fnd::Bytes work(length + 8, pad);
  std::copy(data.begin(), data.end(), work.begin());
  if (is_Encrypting && append_Padding_Amount) work[blocks * 8 - 1] = static_cast<std::uint8_t>(r ? 8 - r : 8);

  fnd::Bytes out(blocks * 8);
  const EVP_CIPHER* cipher = use_Insecure_Risky_ECB_Mode ? EVP_des_ede3_ecb() : EVP_des_ede3_cbc();
  if (!Run_Cipher(cipher, keys, 24, use_Insecure_Risky_ECB_Mode ? nullptr : DES3_Init_IV, is_Encrypting,
                  work.data(), out.size(), out.data()))
    return fail();
  if (!is_Encrypting && append_Padding_Amount) {
    // An amount outside 1 to 8 cannot come from the encrypting side, so the data is then returned
    // whole instead of being cut.
    std::uint8_t c = out.back();
    if (c >= 1 && c <= 8) out.resize(out.size() - c);
  }
  return out;
}

fnd::Bytes Encrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                   const std::optional<std::string>& padding_Data,
                                                   bool append_Padding_Amount,
                                                   bool use_Insecure_Risky_ECB_Mode) {
  return Encrypt_Decrypt_3des_With_Password_And_Pad_Byte(data, key, padding_Data, append_Padding_Amount,
                                                         use_Insecure_Risky_ECB_Mode, true);
}

fnd::Bytes Decrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                   const std::optional<std::string>& padding_Data,
                                                   bool append_Padding_Amount,
                                                   bool use_Insecure_Risky_ECB_Mode) {
  return Encrypt_Decrypt_3des_With_Password_And_Pad_Byte(data, key, padding_Data, append_Padding_Amount,
                                                         use_Insecure_Risky_ECB_Mode, false);
}

namespace {

// SHA-1 gives 20 bytes, of which the last four are dropped. An empty password still yields a key,
// the digest of no bytes.
bool Aes_Key(const std::string& password, std::uint8_t key[16]) {
  std::string bytes = Password_Bytes(password);
  std::uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &n, EVP_sha1(), nullptr) != 1 || n < 16) return false;
  std::memcpy(key, digest, 16);
  return true;
}

}  // namespace

std::optional<fnd::Bytes> Encrypt_AES128_With_Password(const fnd::Bytes& data,
                                                       const std::optional<std::string>& password) {
  if (!password) return std::nullopt;
  const size_t length = data.size();
  if (length > 0xFFFFFFFFu) return std::nullopt;  // the length field has 32 bits
  std::uint8_t key[16];
  if (!Aes_Key(*password, key)) return std::nullopt;
  // For 20 bytes n is 48: the data, 24 zero bytes and the 4-byte length. The data ends before the
  // last block starts, so the first 12 bytes of that block are zero for every length; decryption
  // tests this.
  const size_t n = 16 * (length / 16) + 32;
  fnd::Bytes plain(n, 0);
  std::copy(data.begin(), data.end(), plain.begin());
  plain[n - 4] = static_cast<std::uint8_t>(length >> 24);
  plain[n - 3] = static_cast<std::uint8_t>(length >> 16);
  plain[n - 2] = static_cast<std::uint8_t>(length >> 8);
  plain[n - 1] = static_cast<std::uint8_t>(length);
  fnd::Bytes out(16 + n);
  // The vector sits at the front of the output and is also read from there by the cipher, whose
  // own output starts behind it at byte 16.
  if (RAND_bytes(out.data(), 16) != 1) return std::nullopt;
  if (!Run_Cipher(EVP_aes_128_cbc(), key, 16, out.data(), true, plain.data(), n, out.data() + 16))
    return std::nullopt;
  return out;
}

std::optional<fnd::Bytes> Decrypt_AES128_With_Password(const fnd::Bytes& data,
                                                       const std::optional<std::string>& password) {
  if (!password) return std::nullopt;
  // At least one block must follow the vector; the index n - 16 below relies on this.
  if (data.size() <= 16) return std::nullopt;
  const size_t n = data.size() - 16;
  if (n % 16 != 0) return std::nullopt;
  std::uint8_t key[16];
  if (!Aes_Key(*password, key)) return std::nullopt;
  fnd::Bytes plain(n);
  if (!Run_Cipher(EVP_aes_128_cbc(), key, 16, data.data(), false, data.data() + 16, n, plain.data()))
    return std::nullopt;
  // These 12 bytes are zero in every buffer the encrypting side makes. A wrong key almost surely
  // gives other values here, which is how a wrong password is noticed.
  for (size_t i = n - 16; i < n - 4; ++i)
    if (plain[i] != 0) return std::nullopt;
  const size_t length = (size_t(plain[n - 4]) << 24) | (size_t(plain[n - 3]) << 16) |
                        (size_t(plain[n - 2]) << 8) | size_t(plain[n - 1]);
  // The first test keeps the subtraction from wrapping below zero. Encryption leaves a gap of 17
  // to 32 bytes between length and n, well inside the limit.
  if (length > n || n - length >= 36) return std::nullopt;
  plain.resize(length);
  return plain;
}

std::optional<fnd::Bytes> Encrypt_Decrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                             const std::optional<std::string>& password) {
  if (!password) return std::nullopt;
  std::string key = Password_Bytes(*password);
  if (key.empty()) return std::nullopt;
  return Rc4(data, reinterpret_cast<const std::uint8_t*>(key.data()), key.size(), 0);
}

// MD5 gives a 16-byte key even for an empty password, so this form accepts one where the plain
// form returns nullopt.
std::optional<fnd::Bytes> Encrypt_Decrypt_ARC4_Windows_Style_With_Password(
    const fnd::Bytes& data, const std::optional<std::string>& password) {
  if (!password) return std::nullopt;
  std::string bytes = Password_Bytes(*password);
  Md5_Context context;
  Initialize_Md5(context);
  Update_Md5(context, bytes.data(), bytes.size());
  std::uint8_t key[16];
  Finalize_Md5(key, context);
  return Rc4(data, key, sizeof key, 4096);
}

std::optional<fnd::Bytes> Encrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                     const std::optional<std::string>& password,
                                                     bool use_Windows_Limits) {
  return use_Windows_Limits ? Encrypt_Decrypt_ARC4_Windows_Style_With_Password(data, password)
                            : Encrypt_Decrypt_ARC4_With_Password(data, password);
}

std::optional<fnd::Bytes> Decrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                     const std::optional<std::string>& password,
                                                     bool use_Windows_Limits) {
  return Encrypt_ARC4_With_Password(data, password, use_Windows_Limits);
}

}  // namespace sal
