// Shared pieces of the inner EAP methods.
#include "authcore/InnerMethodSupport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "authcore/ByteOrder.h"
#include "authcore/RandomSource.h"

namespace inner_method {
uint8_t *Bytes(PPP_EAP_PACKET *packet) { return reinterpret_cast<uint8_t *>(packet); }

uint32_t PacketLength(const PPP_EAP_PACKET *packet) {
  return byteorder::GetBe16(packet->Length);
}

void WriteHeader(PPP_EAP_PACKET *packet, uint8_t code, uint8_t identifier, uint32_t length) {
  packet->Code = code;
  packet->Id = identifier;
  byteorder::PutBe16(packet->Length, length);
}

// Reads a NUL-terminated wide field of at most count characters.
std::wstring WideField(const wchar_t *field, size_t count) {
  size_t n = 0;
  while (n < count && field[n]) ++n;
  return std::wstring(field, n);
}

void Wipe(std::string &s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}
void Wipe(std::wstring &s) {
  std::fill(s.begin(), s.end(), L'\0');
  s.clear();
}

void ClearOutput(PPP_EAP_OUTPUT *output) {
  uint32_t size = output->dwSizeInBytes;
  memset(output, 0, sizeof(*output));
  output->dwSizeInBytes = size;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a server text as wide characters (UTF-8 decoded; a byte that is not part of a valid
// sequence stands for itself).
std::wstring WidenText(const uint8_t *bytes, uint32_t length) {
  std::wstring out;
  uint32_t i = 0;
  while (i < length) {
    uint8_t c = bytes[i];
    uint32_t cp = c, extra = 0;
    if (c >= 0xF0 && c < 0xF8) cp = c & 0x07, extra = 3;
    else if (c >= 0xE0) cp = c & 0x0F, extra = 2;
    else if (c >= 0xC2 && c < 0xE0) cp = c & 0x1F, extra = 1;
    bool ok = extra > 0 && i + extra < length;
    for (uint32_t k = 1; ok && k <= extra; ++k)
      if ((bytes[i + k] & 0xC0) != 0x80) ok = false;
    if (ok && c >= 0x80) {
      for (uint32_t k = 1; k <= extra; ++k) cp = cp << 6 | (bytes[i + k] & 0x3F);
      out.push_back(static_cast<wchar_t>(cp));
      i += extra + 1;
    } else {
      out.push_back(static_cast<wchar_t>(c));
      ++i;
    }
  }
  return out;
}

bool RandomBytes(CryptProv *provider, uint8_t *buffer, uint32_t length) {
  return rng_random(provider, buffer, length) == 0;
}
}  // namespace inner_method
