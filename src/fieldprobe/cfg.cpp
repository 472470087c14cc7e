/*
 * Fills one cfgParams from built-in defaults, an ini file and the command line.
 * setConfigurationToDefault must run first, because it overwrites earlier settings and sets the
 * iniPath that processIniFile opens; after that, whichever source is read later wins.
 * processSpecialCommands then acts on the finished settings, and svcDebugReport logs them. Times
 * are given in seconds but kept in milliseconds, while debug flags and the log path are also
 * handed to the shared logger as soon as they are read.
 */
#include "fieldprobe/cfg.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "fieldprobe/log.h"
#include "platform/Paths.h"

#ifndef FIELDPROBE_BUILTIN_DIAG_HOST
// Used when the build does not define its own host. The value also serves as the fallback when a
// diagHost setting holds no word.
#define FIELDPROBE_BUILTIN_DIAG_HOST "diagnostics.airdeck.invalid"
#endif
#ifndef FIELDPROBE_ENGINEERING_DIAG_HOST
#define FIELDPROBE_ENGINEERING_DIAG_HOST "diagnostics-validation.airdeck.invalid"
#endif
#ifndef FIELDPROBE_OWNERSHIP_NOTICE
#define FIELDPROBE_OWNERSHIP_NOTICE "Copyright (C) the airdeck developers. All rights reserved."
#endif

// The functions below work on the cfgParams they are given and do not touch this global
// themselves.
cfgParams gCfgParams;

namespace {

// Size of the read buffer including its final NUL, so a file may hold at most 8,191 bytes.
const size_t kIniMaxSize = 8192;

// `dst` needs room for maxChars + 1 bytes, which is why callers pass CFG_TEXT_SIZE - 1. Longer
// text is cut without notice, and strnlen keeps the read within maxChars even if no NUL comes
// earlier.
void copyText(char* dst, const char* src, size_t maxChars) {
  size_t n = strnlen(src, maxChars);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// The first word of `text` (after leading blanks), at most 1,023 characters; false when none.
bool firstWord(const char* text, char* out) {
  while (*text && isspace(static_cast<unsigned char>(*text))) ++text;
  // `out` is left unwritten here, so callers must check the result before they use it.
  if (!*text) return false;
  size_t n = 0;
  while (text[n] && !isspace(static_cast<unsigned char>(text[n])) && n < CFG_TEXT_SIZE - 1) ++n;
  memcpy(out, text, n);
  out[n] = '\0';
  return true;
}

// A decimal number at `text` (blanks and a sign allowed before it, as a scan for "%d" reads it).
bool readDecimal(const char* text, long* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  // strtol leaves `end` at the start when it finds no digits, which tells "no number" apart from a
  // real 0. Text after the number is ignored: "300abc" reads as 300.
  if (end == text) return false;
  *out = v;
  return true;
}

bool startsWith(const char* s, const char* prefix) { return strncmp(s, prefix, strlen(prefix)) == 0; }

// "key=<number>": the number, or false when there is no "=" or no number.
bool keyDecimal(const char* line, const char* key, long* out) {
  // The caller must already have matched `key` at the start of `line`, or this could point past
  // its end. The "=" must follow at once: "pollingInterval =5" is refused.
  const char* p = line + strlen(key);
  if (*p != '=') return false;
  return readDecimal(p + 1, out);
}

// "key" followed by one character of any kind, then the number.
bool keyAnyDecimal(const char* line, const char* key, long* out) {
  const char* p = line + strlen(key);
  // Without this check, p + 1 would step past the end of a line that is just the key. The skipped
  // character may even be a digit: "version=1" reads 1, while "version1" has no number left and
  // gives false.
  if (*p == '\0') return false;
  return readDecimal(p + 1, out);
}

// Keys are case-sensitive and matched as prefixes, and the first match takes the line. A line that
// matches no key is ignored.
void applyIniLine(cfgParams* cfg, const char* line) {
  long v = 0;
  if (startsWith(line, "pollingInterval")) {
    // A key without a readable number puts the interval back to 300 seconds instead of keeping the
    // present value. A negative number becomes 0.
    if (!keyDecimal(line, "pollingInterval", &v)) cfg->pollingInterval = 300000u;
    else cfg->pollingInterval = v < 0 ? 0u : cfgSecondsToMs(static_cast<uint64_t>(v));
  } else if (startsWith(line, "firstTransaction")) {
    // One second is added on top of the given wait: 60 is stored as 61000 ms. A missing number
    // leaves the countdown as it was, and a negative one makes it 0.
    if (keyDecimal(line, "firstTransaction", &v))
      cfg->countdown = static_cast<int32_t>(cfgSecondsToMs(v < 0 ? 0u : static_cast<uint64_t>(v) + 1u));
  } else if (startsWith(line, "dbgFlag")) {
    // Index 7 is the character right after the key, at worst the closing NUL. The value stops at
    // '\r', so files with CRLF line ends parse too. A key without "=" switches the flags to 0.
    if (line[7] == '=') {
      const char* value = line + 8;
      int len = 0;
      while (value[len] && value[len] != '\r') ++len;
      logSetDbgFlag(static_cast<uint32_t>(stringToInteger(value, len)));
    } else {
      logSetDbgFlag(0);
    }
  } else if (startsWith(line, "diagHost")) {
    char word[CFG_TEXT_SIZE];
    // firstWord treats '\r' as a blank, so a CRLF line end does not become part of the host name.
    // An empty value restores the built-in host; diagPath below works the same way with its
    // default path.
    if (line[8] == '=' && firstWord(line + 9, word))
      copyText(cfg->diagHost, word, CFG_TEXT_SIZE - 1);
    else
      copyText(cfg->diagHost, cfgBuiltInDiagHost(), CFG_TEXT_SIZE - 1);
  } else if (startsWith(line, "diagPath")) {
    char word[CFG_TEXT_SIZE];
    if (line[8] == '=' && firstWord(line + 9, word))
      copyText(cfg->diagPath, word, CFG_TEXT_SIZE - 1);
    else
      copyText(cfg->diagPath, FIELDPROBE_DEFAULT_DIAG_PATH, CFG_TEXT_SIZE - 1);
  } else if (startsWith(line, "log")) {
    // A 0 does not switch off a log that is already on; it just leaves the setting alone. The
    // three switches below follow the same rule.
    if (keyDecimal(line, "log", &v) && v != 0) enableLogToFile(cfg);
  } else if (startsWith(line, "version")) {
    if (keyAnyDecimal(line, "version", &v) && v != 0) cfg->version = 1;
  } else if (startsWith(line, "singleOpen")) {
    if (keyAnyDecimal(line, "singleOpen", &v) && v != 0) cfg->singleOpen = 1;
  } else if (startsWith(line, "dbgBackoff")) {
    if (keyDecimal(line, "dbgBackoff", &v) && v != 0) cfg->dbgBackoff = 1;
  }
}

// "--pollingInterval P" and "--firstTransaction T": P begins with a decimal number or is empty.
bool optionSeconds(const char* text, uint64_t* out) {
  // Stricter than the ini reader: a sign or a leading blank is refused, so "-5" gives false and
  // the caller keeps its old setting. "12x" reads as 12.
  if (text[0] == '\0') {
    *out = 0;
    return true;
  }
  if (!isdigit(static_cast<unsigned char>(text[0]))) return false;
  *out = strtoull(text, nullptr, 10);
  return true;
}

// Lines carry no line break; usageString puts them in. The null entry marks a place to fill and
// does not end the list, so a loop must run over the whole array.
const char* const kUsageLines[] = {
    "\tUsage:",
    "\t    fieldprobe [ --create | --delete |-h | --help ]",
    "\t    ostwDiafieldprobegService [ --app ] [ --log | --console ] [ -v ] [ --versionOfMCSMetric V ] ",
    "\t                    [ --pollingInterval P ] [ --firstTransaction T ] [ --dbgFlag F ] [ --dbgBackoff ]",
    "\t                    [ --diagHost H ] [ --diagPath P ]",
    "",
    "\t-h,--help    - Displays this help.",
    "\t               Will cause the application to exit.",
    "",
    "\t-v           - Displays version information",
    "\t               Placing this after the --log",
    "\t               switch will write the version and",
    "\t               copyright information to the log file.",
    "\t               If this is the only command line",
    "\t               present, the application will exit",
    "\t               after displaying version and copyright.",
    "",
    "",
    "\t--create    - Install the fieldprobe",
    "\t              May not be used with any other flag.",
    "",
    "\t--delete    - Remove the fieldprobe",
    "\t              May not be used with any other flag.",
    "",
    "\t--app       - Run as a console application in a DOS shell.",
    "",
    "\t--versionOfMCSMetric V - Specifies the version of xml formatting.",
    "\t              to use when reporting data to the QF server.",
    "\t                  0 - Use the \"Gemtek\" format.",
    "\t                  1 - Use the \"XML Compressed\" format.",
    "\t              Current default is \"Gemtek\".",
    "",
    "\t--singleOpen - Open the wmx interface once at the beginning.",
    "\t               Close only on program exit or device removal.",
    "",
    "\t--diagHost H - Specifies the hostname of the QF diag server.",
    "",
    "\t--diagPath P - Specifies the server path to the resource.",
    "",
    "\t--dbgFlag F - Where F is a decimal integer that turns",
    "\t                various log message types on or off.",
    "",
    "\t                    APP_FLAG_PRINT        (0x00000001)",
    "\t                    APP_FLAG_NOTICE       (0x00000002)",
    "\t                    APP_FLAG_WARNING      (0x00000004)",
    "\t                    APP_FLAG_ERROR        (0x00000008)",
    "",
    "\t                    APP_FLAG_XML          (0x00000010)",
    "\t                    APP_FLAG_RADIO_INFO   (0x00000020)",
    "\t                    APP_FLAG_HTTP         (0x00000040)",
    "\t                    APP_FLAG_PARSE        (0x00000080)",
    "\t                    APP_FLAG_HTTP_PACKET  (0x00000100)",
    "\t                    APP_FLAG_SERVICE      (0x00000200)",
    "\t                    APP_FLAG_MIB          (0x00001000)",
    "\t                    APP_FLAG_EVENTS       (0x00002000)",
    "\t                    APP_FLAG_CALLBACK     (0x00004000)",
    "\t                    APP_FLAG_MUTEX        (0x00008000)",
    "\t                    APP_FLAG_HEARTBEAT    (0x00010000)",
    "\t                    APP_FLAG_QUEUE        (0x00020000)",
    "\t                    APP_FLAG_RADIO        (0x00040000)",
    "",
    "\t--dbgBackoff    When present the normal backoff times are shortened.",
    "\t                In addition setting the PollingInterval to a value",
    "\t                with the least signficant bit set to 1 will force",
    "\t                the service to treat successfully completed transactions",
    "\t                as having failed.",
    "",
    "\t                While the values shown are hex values the",
    "\t                program requires that a decimal value be",
    "\t                specified on the command line.",
    "",
    "\t--pollingInterval P - Where P is the time in seconds between",
    "\t                samples taken and sent to the diagnostics server.",
    "\t                Setting this value to a number smaller than 300",
    "\t                (5 minutes) is not advised.",
    "",
    "\t--firstTransaction T - Time T in seconds after service start to wait",
    "\t                before initiating the first transaction to the QF",
    "\t                server.",
    "\t                samples taken and sent to the diagnostics server.",
    "\t                Setting this value to a number smaller than 300",
    "\t                (5 minutes) is not advised.",
    "",
    "\t--log         - Spool log and debug messages into a log file",
    "\t                named fieldprobe.log in the same directory",
    "\t                that fieldprobe.exe was started from.",
    "",
    "\t--console     - Spool log and debug messages to stdout.",
    "",
    "\tExamples:",
    "",
    "\t  1)  Print to console with standard debug output.",
    "\t    fieldprobe.exe --app --dbgFlag 0x6f",
    "",
    "\t  2)  Print with heartbeat.",
    "\t    fieldprobe.exe --app --dbgFlag 0x1006f --log -v",
    "",
    "\t  3)  Print HTTP packet information to console.",
    "\t    fieldprobe.exe --app --dbgFlag 0x16f --console -v",
    "",
    "\t  4)  Print MIB information to console.",
    "\t    fieldprobe.exe --app --dbgFlag 0x106f --console -v",
    "",
    "\t  5)  Execute against the Device Engineering validation server.",
    nullptr,  // the engineering server line, built from the build's host name
    "\t\t  --diagPath /quillfen/XMLRequestParserServlet/index.php",
    "\t    fieldprobe.exe --create",
    "",
    "\t    fieldprobe.exe --delete",
    "",
    "",
    "",
};

}  // namespace

const char* cfgBuiltInDiagHost(void) { return FIELDPROBE_BUILTIN_DIAG_HOST; }
const char* cfgEngineeringDiagHost(void) { return FIELDPROBE_ENGINEERING_DIAG_HOST; }

// The result points into one static string that each call assigns anew, so copy it before calling
// again and do not call this from two threads at once.
const char* cfgUserFolder(void) {
  static std::string folder;
  folder = platform::Paths::daemonApplicationSupport() + "/airdeck/Series_A";
  return folder.c_str();
}

const char* usageString(void) {
  // Built once, on the first call; the returned pointer then stays valid for later calls.
  static const std::string text = [] {
    std::string s;
    bool first = true;
    for (const char* line : kUsageLines) {
      // The break goes before each line except the first, so blank entries become blank lines and
      // the callers add the final break.
      if (!first) s += "\n";
      first = false;
      if (line) {
        s += line;
      } else {
        s += "\t    fieldprobe --app --console --dbgFlag 0x16f --diagHost ";
        s += cfgEngineeringDiagHost();
      }
    }
    return s;
  }();
  return text.c_str();
}

uint32_t cfgSecondsToMs(uint64_t seconds) {
  // The largest number of whole seconds whose milliseconds still fit a signed 32-bit value, which
  // matters because the countdown is an int32_t. Capping before the multiplication also prevents
  // overflow: 300 gives 300000, and 3,000,000 gives 2,147,483,000.
  const uint64_t cap = 2147483u;  // 2,147,483,000 ms
  return static_cast<uint32_t>((seconds > cap ? cap : seconds) * 1000u);
}

// Expects the digits without "0x" and adds them up from the right: "6f" is 15 + 6 * 16 = 111. One
// character that is not a hex digit makes the whole result 0. Beyond eight digits the weight has
// wrapped to 0, so only the last eight count.
int32_t hexToInteger(const char* text, int length) {
  if (!text || length <= 0) return 0;
  uint32_t value = 0;
  uint32_t weight = 1;
  for (int i = length - 1; i >= 0; --i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<uint32_t>(c - 'A' + 10);
    else return 0;
    value += digit * weight;
    weight *= 16u;
  }
  return static_cast<int32_t>(value);
}

// Works from the right like hexToInteger, but in tens. A "-" is accepted only at index 0, when the
// digits are already summed: "-12" adds 2 and 10, then negates. Blanks, "+" or other characters
// give 0. Sums wrap at 32 bits, so "4294967295" comes back as -1, which cast to uint32_t has all
// flag bits set.
int32_t decToInteger(const char* text, int length) {
  if (!text || length <= 0) return 0;
  uint32_t value = 0;
  uint32_t weight = 1;
  for (int i = length - 1; i >= 0; --i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      value += static_cast<uint32_t>(c - '0') * weight;
      weight *= 10u;
    } else if (c == '-' && i == 0) {
      value = 0u - value;
    } else {
      return 0;
    }
  }
  return static_cast<int32_t>(value);
}

int32_t stringToInteger(const char* text, int length) {
  if (!text || length <= 0) return 0;
  // Asks for at least one digit after the prefix. "0x16f" gives 256 + 96 + 15 = 367, while a bare
  // "0x" goes to the decimal reader and yields 0.
  if (length >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return hexToInteger(text + 2, length - 2);
  return decToInteger(text, length);
}

void enableLogToFile(cfgParams* cfg) {
  // Uses appMode as it stands at this moment, so on the command line "--app" must come before
  // "--log" for the log to land in the current folder.
  if (cfg->appMode) {
    copyText(cfg->logPath, "./" FIELDPROBE_LOG_NAME, CFG_TEXT_SIZE - 1);
  } else {
    std::string p = std::string(cfgUserFolder()) + "/" FIELDPROBE_LOG_NAME;
    copyText(cfg->logPath, p.c_str(), CFG_TEXT_SIZE - 1);
  }
  logSetLogPath(cfg->logPath);
  cfg->log = 1;
}

// The empty path also makes backupLogFile return early, so no old log is moved.
void disableLogToFile(cfgParams* cfg) {
  cfg->logPath[0] = '\0';
  logSetLogPath("");
  cfg->log = 0;
}

void setConfigurationToDefault(cfgParams* cfg) {
  memset(cfg->programName, 0, sizeof cfg->programName);
  cfg->running = 1;
  cfg->appMode = 0;
  // In milliseconds: 30 minutes, 2 hours and 6 hours. processSpecialCommands replaces them when
  // dbgBackoff is set.
  cfg->backoffIntervals[0] = 1800000;
  cfg->backoffIntervals[1] = 7200000;
  cfg->backoffIntervals[2] = 21600000;
  cfg->dbgBackoff = 0;
  cfg->help = 0;
  cfg->version = 0;
  cfg->singleOpen = 0;
  cfg->log = 0;
  cfg->exitNow = 0;
  copyText(cfg->diagHost, cfgBuiltInDiagHost(), CFG_TEXT_SIZE - 1);
  copyText(cfg->diagPath, FIELDPROBE_DEFAULT_DIAG_PATH, CFG_TEXT_SIZE - 1);
  cfg->backoffState = BACKOFF_NORMAL;
  // A wait of 60 seconds plus the extra second that firstTransaction also adds.
  cfg->countdown = 61000;
  cfg->pollingInterval = 300000;
  cfg->logPath[0] = '\0';
  copyText(cfg->exePath, "\"./fieldprobe\"", CFG_TEXT_SIZE - 1);
  std::string ini = std::string(cfgUserFolder()) + "/" FIELDPROBE_INI_NAME;
  copyText(cfg->iniPath, ini.c_str(), CFG_TEXT_SIZE - 1);
  logCreate("\n", 0);
}

int processIniFile(cfgParams* cfg) {
  // Mode "r+b" asks for write access too, so a file that may only be read counts as absent. An
  // absent file is no error: the settings stay as they are, and the result is 0 on all paths.
  FILE* f = fopen(cfg->iniPath, "r+b");
  if (!f) return 0;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  if (size < 0 || static_cast<size_t>(size) >= kIniMaxSize || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  char buffer[kIniMaxSize];
  memset(buffer, 0, sizeof buffer);
  size_t got = fread(buffer, 1, static_cast<size_t>(size), f);
  fclose(f);
  // Logged before parsing, so a dbgFlag or log line in this file does not yet affect this message.
  logMsg(APP_FLAG_PRINT, "%s", buffer);
  // After a short read nothing is applied, which avoids acting on a line that was cut in half.
  if (got != static_cast<size_t>(size)) return 0;

  const char* p = buffer;
  const char* end = buffer + got;
  while (p < end) {
    // The search is bounded by the bytes read, and a last line without '\n' runs to `end` and is
    // still applied.
    const char* nl = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = nl ? nl : end;
    std::string line(p, lineEnd);
    line = line.c_str();  // an embedded NUL ends the line
    if (line.empty() || (line[0] != ';' && line[0] != '[')) applyIniLine(cfg, line.c_str());
    p = nl ? nl + 1 : end;
  }
  return 0;
}

// Takes the part after the last slash, up to the first blank: "/usr/bin/probe -x" gives "probe". A
// path ending in a slash gives an empty name. `out` must hold CFG_TEXT_SIZE bytes.
void getProgramName(char* out, const char* argument) {
  const char* slash = strrchr(argument, '/');
  const char* name = slash ? slash + 1 : argument;
  size_t n = 0;
  while (name[n] && !isspace(static_cast<unsigned char>(name[n])) && n < CFG_TEXT_SIZE - 1) ++n;
  memcpy(out, name, n);
  out[n] = '\0';
}

// Options take effect one by one from left to right, so a later one wins and those before an early
// return stay applied. An option missing its value ends parsing with 0, except "-o", which prints
// the usage and returns -1.
int processCmdLine(cfgParams* cfg, int argc, char** argv) {
  if (argc < 1 || !argv || !argv[0]) return 0;
  getProgramName(cfg->programName, argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const bool hasNext = i + 1 < argc;
    if (strcmp(a, "--app") == 0) {
      cfg->appMode = 1;
    } else if (strcmp(a, "--dbgFlag") == 0) {
      if (!hasNext) return 0;
      const char* f = argv[++i];
      logSetDbgFlag(static_cast<uint32_t>(stringToInteger(f, static_cast<int>(strlen(f)))));
    } else if (strcmp(a, "--pollingInterval") == 0) {
      if (!hasNext) return 0;
      uint64_t s;
      // The value is consumed even when it is refused, so a bad number is not then taken for an
      // option of its own.
      if (optionSeconds(argv[++i], &s)) cfg->pollingInterval = cfgSecondsToMs(s);
    } else if (strcmp(a, "--firstTransaction") == 0) {
      if (!hasNext) return 0;
      uint64_t s;
      if (optionSeconds(argv[++i], &s)) cfg->countdown = static_cast<int32_t>(cfgSecondsToMs(s + 1u));
    } else if (strcmp(a, "--diagHost") == 0) {
      if (!hasNext) return 0;
      char word[CFG_TEXT_SIZE];
      copyText(cfg->diagHost, firstWord(argv[++i], word) ? word : cfgBuiltInDiagHost(), CFG_TEXT_SIZE - 1);
    } else if (strcmp(a, "--diagPath") == 0) {
      if (!hasNext) return 0;
      char word[CFG_TEXT_SIZE];
      copyText(cfg->diagPath, firstWord(argv[++i], word) ? word : FIELDPROBE_DEFAULT_DIAG_PATH, CFG_TEXT_SIZE - 1);
    } else if (strcmp(a, "--log") == 0) {
      enableLogToFile(cfg);
    } else if (strcmp(a, "--console") == 0) {
      // Undoes an earlier "--log", and a later "--log" turns the file on again.
      disableLogToFile(cfg);
      cfg->appMode = 1;
    } else if (strcmp(a, "--dbgBackoff") == 0) {
      cfg->dbgBackoff = 1;
    } else if (strcmp(a, "--singleOpen") == 0) {
      cfg->singleOpen = 1;
    } else if (strcmp(a, "-v") == 0) {
      cfg->version = 1;
      // Exits only when "-v" is the sole argument; next to others it just marks the version for
      // printing and parsing goes on.
      if (argc == 2) {
        cfg->exitNow = 1;
        return 0;
      }
    } else if (strcmp(a, "-h") == 0 || strcmp(a, "--help") == 0) {
      cfg->help = 1;
      cfg->exitNow = 1;
      return 0;
    } else if (startsWith(a, "-o")) {
      if (!hasNext) {
        printf("\n%s\n%s\n", "Missing log file name", usageString());
        fflush(stdout);
        return -1;
      }
      // Sets the path directly, because enableLogToFile would replace the given name with the
      // default one.
      copyText(cfg->logPath, argv[++i], CFG_TEXT_SIZE - 1);
      logSetLogPath(cfg->logPath);
      cfg->log = 1;
      logMsg(APP_FLAG_PRINT, "PARSE:  Logging data to: %s\n", cfg->logPath);
    } else if (a[0] == '-') {
      return -1;
    } else {
      // A stray word asks for an exit but does not stop the loop, so the remaining options are
      // still read.
      cfg->exitNow = 1;
      logMsg(APP_FLAG_ERROR, "ERROR:  Unhandled command line parameter: %s\n", a);
    }
  }
  return 0;
}

int backupLogFile(cfgParams* cfg) {
  size_t len = strlen(cfg->logPath);
  if (len == 0) return 0;
  // Drops the last three characters, taken to be "log", and keeps the dot: "./a.log" becomes
  // "./a.backup.log". A path shorter than three characters gives just "backup.log".
  std::string backup(cfg->logPath, len >= 3 ? len - 3 : 0);
  backup += "backup.log";
  if (backup.size() >= CFG_TEXT_SIZE) {
    logMsg(APP_FLAG_ERROR, "ERROR:  Internal error, backupName overrun.\n");
    return -1;
  }
  // One old log is kept. The previous backup goes even when there is no current log to take its
  // place.
  unlink(backup.c_str());
  if (access(cfg->logPath, F_OK) == 0) rename(cfg->logPath, backup.c_str());
  return 0;
}

int processSpecialCommands(cfgParams* cfg) {
  // The result is ignored, so a backup name that is too long does not stop the program from
  // starting.
  backupLogFile(cfg);
  if (cfg->help) {
    printf("\n%s\n%s\n", "Program Help:", usageString());
    fflush(stdout);
  }
  if (cfg->version) {
    // The print flag is forced on for this one message so the version appears even with dbgFlag 0,
    // then the user's flags are put back.
    uint32_t saved = logContext.dbgFlag;
    logSetDbgFlag(saved | APP_FLAG_PRINT);
    logMsg(APP_FLAG_PRINT, "%s version %s\n%s\n", cfg->programName, FIELDPROBE_VERSION, FIELDPROBE_OWNERSHIP_NOTICE);
    logSetDbgFlag(saved);
  }
  // An interval of 0 asks a console run to exit; outside appMode it has no such effect here.
  if (cfg->pollingInterval == 0 && cfg->appMode) cfg->exitNow = 1;
  // Shortens the waits to 2, 4 and 8 minutes. Doing it here covers the ini file and the command
  // line alike.
  if (cfg->dbgBackoff) {
    cfg->backoffIntervals[0] = 120000;
    cfg->backoffIntervals[1] = 240000;
    cfg->backoffIntervals[2] = 480000;
  }
  return 0;
}

void svcDebugReport(cfgParams* cfg) {
  // Skips building the report when notices are switched off.
  if (!logIsOn(APP_FLAG_NOTICE)) return;
  const char* user = getenv("USER");
  const std::string bar(26, '=');
  logMsg(APP_FLAG_NOTICE, "\n\n%s\n", bar.c_str());
  // getenv returns null for an unset variable, and null must not reach "%s".
  logMsg(APP_FLAG_NOTICE, "USER ->%s<-\n", user ? user : "");
  logMsg(APP_FLAG_NOTICE, "dbgFlag - %d - 0x%x\n", static_cast<int>(logContext.dbgFlag), logContext.dbgFlag);
  logMsg(APP_FLAG_NOTICE, "exePath ->%s<-\n", cfg->exePath);
  logMsg(APP_FLAG_NOTICE, "iniPath ->%s<-\n", cfg->iniPath);
  logMsg(APP_FLAG_NOTICE, "logPath ->%s<-\n\n", logContext.path);
  logMsg(APP_FLAG_NOTICE, "Diag URL ->%s%s<-\n\n", cfg->diagHost, cfg->diagPath);
  // From here the lines have the key=value form that applyIniLine reads, and processIniFile skips
  // the bracketed heading, so the block can serve as an ini file.
  logMsg(APP_FLAG_NOTICE, "[Parameters]\n");
  logMsg(APP_FLAG_NOTICE, "pollingInterval=%d\n", static_cast<int>(cfg->pollingInterval / 1000));
  // Takes off the extra second added when the value was stored, so 61000 prints as 60, the number
  // a user would enter.
  logMsg(APP_FLAG_NOTICE, "firstTransaction=%d\n", (cfg->countdown - 1000) / 1000);
  logMsg(APP_FLAG_NOTICE, "singleOpen=%d\n", cfg->singleOpen);
  logMsg(APP_FLAG_NOTICE, "dbgFlag=0x%x\n", logContext.dbgFlag);
  logMsg(APP_FLAG_NOTICE, "dbgBackoff=%d\n", cfg->dbgBackoff);
  logMsg(APP_FLAG_NOTICE, "diagHost=%s\n", cfg->diagHost);
  logMsg(APP_FLAG_NOTICE, "diagPath=%s\n", cfg->diagPath);
  logMsg(APP_FLAG_NOTICE, "log=%d\n", cfg->log);
  logMsg(APP_FLAG_NOTICE, "version=%d\n", cfg->version);
  logMsg(APP_FLAG_NOTICE, "%s\n\n", bar.c_str());
}
