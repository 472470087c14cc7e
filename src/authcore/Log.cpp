// The framework's logger.
#include "authcore/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
SupplicantLogFunction gSupplicantLog = nullptr;
}

namespace {

constexpr size_t kLogBufferSize = 8192;

void deliver(const char *line) {
  // One copy serves both the test and the call, so a hook reset to null in between cannot lead to
  // a call through null.
  SupplicantLogFunction hook = gSupplicantLog;
  if (hook) {
    hook(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

}  // namespace

void Log(const char *format, ...) {
  if (!format) return;
  char *buffer = static_cast<char *>(std::malloc(kLogBufferSize));
  if (!buffer) return;
  va_list arguments;
  va_start(arguments, format);
  int written = std::vsnprintf(buffer, kLogBufferSize, format, arguments);
  va_end(arguments);
  // A negative result is a formatting error and drops the line. A cut text returns 8192 or more
  // but is still terminated, so it goes out. The buffer is freed right afterwards, so a hook must
  // copy what it keeps.
  if (written >= 0) deliver(buffer);
  std::free(buffer);
}

void LogHexDump(const char *title, const unsigned char *data, uint32_t length) {
  if (!title) title = "";
  if (!data) length = 0;
  const size_t titleLength = std::strlen(title);
  // Rounds up: 20 bytes give 35 / 16 = 2 rows, the second with 4 bytes and 12 three-space fillers
  // that keep the character column aligned.
  const size_t rows = (size_t(length) + 15) / 16;
  std::string text;
  try {
    // A full row takes 11 + 48 + 2 + 16 = 77 characters plus a newline, so 80 a row covers it and
    // the appends below stay within the reserved space.
    text.reserve(titleLength + 1 + rows * 80 + 83);
  } catch (const std::exception &) {
    Log("LogHexDump: not enough memory, suspect bad length (%d)", static_cast<int>(length));
    return;
  }
  text.append(title);
  text.push_back('\n');
  char piece[16];
  for (size_t row = 0; row < rows; ++row) {
    if (row > 0) text.push_back('\n');
    const size_t offset = row * 16;
    const size_t count = (length - offset) < 16 ? (length - offset) : 16;
    std::snprintf(piece, sizeof piece, "  %08X\t", static_cast<unsigned int>(offset));
    text.append(piece);
    for (size_t i = 0; i < count; ++i) {
      std::snprintf(piece, sizeof piece, "%02x ", data[offset + i]);
      text.append(piece);
    }
    for (size_t i = count; i < 16; ++i) text.append("   ");
    text.append("  ");
    for (size_t i = 0; i < count; ++i) {
      unsigned char c = data[offset + i];
      bool plain = c >= 0x20 && c != 0x7F && c != 0xFF && c != '%' && c != '\\';
      text.push_back(plain ? static_cast<char>(c) : '.');
    }
  }
  // The whole dump is one message; the data is an argument, never the format.
  if (text.size() < kLogBufferSize) {
    // With an empty title, 105 full rows make 105 * 78 = 8190 characters and still fit; 106 are
    // cut.
    Log("%s", text.c_str());
  } else {
    // Longer than one log line: the line limit of Log applies.
    Log("%.*s", static_cast<int>(kLogBufferSize - 1), text.c_str());
  }
}
