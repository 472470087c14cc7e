#pragma once
// The service's log: a bit mask of message classes decides which lines are written; lines go to
// standard output or are appended to a log file. Every line carries its own class word and line end.

#include <stdarg.h>
#include <stdint.h>

// Message classes (bits of the debug mask).
enum : uint32_t {
  APP_FLAG_PRINT = 0x00000001,
  APP_FLAG_NOTICE = 0x00000002,
  APP_FLAG_WARNING = 0x00000004,
  APP_FLAG_ERROR = 0x00000008,
  APP_FLAG_XML = 0x00000010,
  APP_FLAG_RADIO_INFO = 0x00000020,
  APP_FLAG_HTTP = 0x00000040,
  APP_FLAG_PARSE = 0x00000080,
  APP_FLAG_HTTP_PACKET = 0x00000100,
  APP_FLAG_SERVICE = 0x00000200,
  APP_FLAG_MIB = 0x00001000,
  APP_FLAG_EVENTS = 0x00002000,
  APP_FLAG_CALLBACK = 0x00004000,
  APP_FLAG_MUTEX = 0x00008000,
  APP_FLAG_HEARTBEAT = 0x00010000,
  APP_FLAG_QUEUE = 0x00020000,
  APP_FLAG_RADIO = 0x00040000,
};

#define LOG_PATH_SIZE 1024

struct logContext_t {
  char name[9];
  uint32_t dbgFlag;             // enabled classes
  char path[LOG_PATH_SIZE];     // empty: standard output
};

extern logContext_t logContext;

// Writes `text` whole to `path` (appending) or, with an empty path, to standard output. 0, or the
// error number when the file cannot be opened.
int logPrint(const char* path, const char* text);
// Formats and writes one line when any bit of `cls` is enabled.
void logMsg(uint32_t cls, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logMsgV(uint32_t cls, const char* format, va_list args);
// Formats and writes one line whatever the mask says (a line whose class is switched on for it
// alone), without touching the mask that other threads read.
void logMsgForced(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 1 when any bit of `cls` is enabled.
int logIsOn(uint32_t cls);

void logCreate(const char* name, uint32_t mask);
void logSetDbgFlag(uint32_t mask);
void logSetLogPath(const char* path);
void logDestroy(void);
