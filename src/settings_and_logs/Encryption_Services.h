#pragma once
// The data cipher helpers: whole-buffer triple DES with a raw key, AES-128-CBC with a key derived
// from a password, and RC4 with a password used directly or through MD5. Each operation returns a
// new buffer and keeps no state between calls; any thread may call them.
//
// Passwords are text (UTF-8); the bytes used are those before the first zero byte. A missing
// password (nullopt) stands for nil.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Bytes.h"

namespace sal {

// The CBC initialisation vector of every triple-DES CBC operation, the same in both directions.
extern const std::uint8_t DES3_Init_IV[8];

// --- Encryption_Services (triple DES) ---------------------------------------------------------
// `key` is raw bytes: its first 24 bytes (zero-filled when shorter) with the lowest bit of every byte
// cleared make the three DES keys. The pad byte is the low 8 bits of the first UTF-16 unit of
// `padding_Data` (0 when it is empty or missing). With `append_Padding_Amount` the last byte of the
// last block holds the number of bytes added; with `use_Insecure_Risky_ECB_Mode` each block is
// processed alone, else CBC from DES3_Init_IV. On failure "3des encryption step failed" goes to the
// debug log and the result is empty.
fnd::Bytes Encrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                   const std::optional<std::string>& padding_Data,
                                                   bool append_Padding_Amount,
                                                   bool use_Insecure_Risky_ECB_Mode);
fnd::Bytes Decrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                   const std::optional<std::string>& padding_Data,
                                                   bool append_Padding_Amount,
                                                   bool use_Insecure_Risky_ECB_Mode);
// The one worker of both (category Private).
fnd::Bytes Encrypt_Decrypt_3des_With_Password_And_Pad_Byte(const fnd::Bytes& data, const fnd::Bytes& key,
                                                           const std::optional<std::string>& padding_Data,
                                                           bool append_Padding_Amount,
                                                           bool use_Insecure_Risky_ECB_Mode,
                                                           bool is_Encrypting);

// The pad byte taken from a padding text.
std::uint8_t Pad_Byte_Of(const std::optional<std::string>& padding_Data);

// --- Encryption_Services_AES128 ----------------------------------------------------------------
// Output: a fresh random 16-byte vector, then AES-128-CBC (key: the first 16 bytes of SHA-1 of the
// password) of the data, zero bytes, and the data length as a big-endian 32-bit number in the last
// four bytes of a block of 16 x (L div 16) + 32 bytes. nullopt for a missing password.
std::optional<fnd::Bytes> Encrypt_AES128_With_Password(const fnd::Bytes& data,
                                                       const std::optional<std::string>& password);
// The data back, or nullopt for a wrong password, a damaged buffer or a wrong length.
std::optional<fnd::Bytes> Decrypt_AES128_With_Password(const fnd::Bytes& data,
                                                       const std::optional<std::string>& password);

// --- Encryption_Services_ARC4 ------------------------------------------------------------------
// The same transform in both directions. With `use_Windows_Limits` the chunked form (key: MD5 of the
// password; the key stream starts again every 4096 bytes), else the plain form (key: the password
// bytes; one stream over the whole buffer). nullopt for a missing password, and for an empty one in
// the plain form.
std::optional<fnd::Bytes> Encrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                     const std::optional<std::string>& password,
                                                     bool use_Windows_Limits);
std::optional<fnd::Bytes> Decrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                     const std::optional<std::string>& password,
                                                     bool use_Windows_Limits);
std::optional<fnd::Bytes> Encrypt_Decrypt_ARC4_With_Password(const fnd::Bytes& data,
                                                             const std::optional<std::string>& password);
std::optional<fnd::Bytes> Encrypt_Decrypt_ARC4_Windows_Style_With_Password(
    const fnd::Bytes& data, const std::optional<std::string>& password);

}  // namespace sal
