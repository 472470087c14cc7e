#pragma once
// The service configuration: built-in defaults, the per-user .ini file, the command line, the
// one-shot special commands and the configuration report.

#include <signal.h>
#include <stdint.h>

#include <atomic>

#define CFG_TEXT_SIZE 1024

#define FIELDPROBE_VERSION "1.0.4.1001"
#define FIELDPROBE_DEFAULT_DIAG_PATH "/quillfen/XMLRequestParserServlet"
#define FIELDPROBE_INI_NAME "fieldprobe.ini"
#define FIELDPROBE_LOG_NAME "fieldprobe.log"

// Back-off states.
enum : uint32_t { BACKOFF_NORMAL = 0, BACKOFF_1 = 1, BACKOFF_2 = 2, BACKOFF_3 = 3 };

struct cfgParams {
  char programName[CFG_TEXT_SIZE];
  volatile sig_atomic_t running;  // reset by a stop signal
  uint8_t appMode;
  uint32_t backoffIntervals[3];
  uint8_t dbgBackoff;
  uint8_t help;
  uint8_t version;
  uint8_t singleOpen;
  uint8_t log;
  uint8_t exitNow;
  char diagHost[CFG_TEXT_SIZE];
  char diagPath[CFG_TEXT_SIZE];
  std::atomic<uint32_t> backoffState;  // read by the report thread without a lock
  int32_t countdown;
  uint32_t pollingInterval;
  char logPath[CFG_TEXT_SIZE];
  char exePath[CFG_TEXT_SIZE];
  char iniPath[CFG_TEXT_SIZE];
};

// The process's configuration record.
extern cfgParams gCfgParams;

// The built-in diagnostics host and the engineering validation host (values of the build).
const char* cfgBuiltInDiagHost(void);
const char* cfgEngineeringDiagHost(void);
// The folder of the per-user files (.ini and log): the user's application support folder, taken
// from the user database, followed by "airdeck/Series_A".
const char* cfgUserFolder(void);

void setConfigurationToDefault(cfgParams* cfg);
int processIniFile(cfgParams* cfg);
int processCmdLine(cfgParams* cfg, int argc, char** argv);
int processSpecialCommands(cfgParams* cfg);
void svcDebugReport(cfgParams* cfg);

void enableLogToFile(cfgParams* cfg);
void disableLogToFile(cfgParams* cfg);
int backupLogFile(cfgParams* cfg);
void getProgramName(char* out, const char* argument);
int32_t stringToInteger(const char* text, int length);
// The two halves of stringToInteger: hexadecimal digits only (no "0x"), and decimal digits with an
// optional leading "-". Any other character makes the result 0.
int32_t hexToInteger(const char* text, int length);
int32_t decToInteger(const char* text, int length);

// Seconds to milliseconds, capped at the largest whole second that a signed 32-bit count of
// milliseconds holds (the countdown of the service loop is signed).
uint32_t cfgSecondsToMs(uint64_t seconds);

// The usage text, lines joined by line ends.
const char* usageString(void);
