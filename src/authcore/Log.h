// The framework's logger. Every log line of authcore goes through Log: one call is one line of at
// most 8191 characters, handed to the hook gSupplicantLog when it is set, else written to standard
// error followed by a newline. A text that comes from data is always passed as an argument
// ("%s"), never as the format.
#pragma once

#include <cstdint>

#include "authcore/authcore_export.h"

extern "C" {
// The log hook of the exported interface; null means standard error.
typedef void (*SupplicantLogFunction)(const char *line);
AUTHCORE_EXPORT extern SupplicantLogFunction gSupplicantLog;
}

// Formats into an 8192-byte buffer (cut to 8191 characters) and delivers the line.
void Log(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Logs a hex dump of the data as one message: the title, a newline, then rows of 16 bytes
// ("  %08X\t", "%02x " per byte, the bytes as characters).
void LogHexDump(const char *title, const unsigned char *data, uint32_t length);
