// Shared pieces of the inner EAP methods (EAP-MD5, EAP-MS-CHAPv2, GTC): packet fields, wide text
// and wiping. Internal to the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "authcore/InnerMethods.h"

namespace inner_method {

// The supplicant's release, logged when a method begins.
inline constexpr int kReleaseMajor = 5, kReleaseMinor = 19, kReleasePatch = 1, kReleaseBuild = 0;

uint8_t *Bytes(PPP_EAP_PACKET *packet);
uint32_t PacketLength(const PPP_EAP_PACKET *packet);
void WriteHeader(PPP_EAP_PACKET *packet, uint8_t code, uint8_t identifier, uint32_t length);
// Reads a NUL-terminated wide field of at most count characters.
std::wstring WideField(const wchar_t *field, size_t count);
void Wipe(std::string &s);
void Wipe(std::wstring &s);
// Empties the output, keeping its size word.
void ClearOutput(PPP_EAP_OUTPUT *output);
int HexValue(char c);
// The bytes of a server text as wide characters (UTF-8 decoded; a byte that is not part of a valid
// sequence stands for itself).
std::wstring WidenText(const uint8_t *bytes, uint32_t length);
bool RandomBytes(CryptProv *provider, uint8_t *buffer, uint32_t length);

}  // namespace inner_method
