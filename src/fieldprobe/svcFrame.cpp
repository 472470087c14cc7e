/*
 * Runs the service as a single loop: svcMain installs the stop handlers and layers the
 * configuration, then svcRunApplication starts the radio and report parts and makes one pass about
 * every second until a stop signal clears the running flag. A pass dispatches radio events,
 * pauses, and either hands a finished transaction's result to svcStateChange or counts down toward
 * the next statistics request. Interval and countdown live in cfgParams in milliseconds, and a
 * failure replaces the interval with that of the next back-off step. The signal handler only sets
 * flags; the loop does the logging.
 */
#include <signal.h>
#include <string.h>
#include <time.h>

#include "fieldprobe/log.h"
#include "fieldprobe/svc.h"
#include "fieldprobe/wmx.h"
#include "fieldprobe/xml.h"

namespace {

volatile sig_atomic_t gStopSignal = 0;

void realSleep(uint32_t milliseconds) {
  struct timespec ts;
  ts.tv_sec = milliseconds / 1000;
  ts.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // A stop signal cuts the pause short; the loop then ends at the end of this pass.
  nanosleep(&ts, nullptr);
}

}  // namespace

void (*svcSleepHook)(uint32_t milliseconds) = realSleep;

const char* logStateString(uint32_t state) {
  switch (state) {
    case BACKOFF_NORMAL: return "NORMAL";
    case BACKOFF_1: return "BACKOFF_1";
    case BACKOFF_2: return "BACKOFF_2";
    case BACKOFF_3: return "BACKOFF_3";
    default: return "UNKNOWN";
  }
}

// Stores two sig_atomic_t flags and nothing more, because the log takes a mutex and is not
// async-signal-safe.
void svcHandleCtrlC(int signal) {
  if (signal == SIGTERM || signal == SIGABRT || signal == SIGQUIT || signal == SIGINT) {
    gStopSignal = signal;
    gCfgParams.running = 0;
  }
}

int svcGet_BackoffState(uint32_t* out) {
  *out = gCfgParams.backoffState.load();
  return 0;
}

void svcStateChange(cfgParams* cfg, int32_t result, uint32_t interval) {
  cfg->pollingInterval = interval;
  const uint32_t state = cfg->backoffState.load();
  if (result != 0) {
    // A first failure uses backoffIntervals[0], the third and later ones in a row
    // backoffIntervals[2], so the index stays within the three entries.
    const uint32_t next = state >= BACKOFF_3 ? BACKOFF_3 : state + 1;
    cfg->backoffState = next;
    cfg->pollingInterval = cfg->backoffIntervals[next - 1];
    cfg->countdown = static_cast<int32_t>(cfg->pollingInterval);
    logMsg(APP_FLAG_NOTICE, "INFO:  Transaction - %12s State - %15s postInterval - %d\n", "ERROR", logStateString(next),
           static_cast<int>(cfg->pollingInterval));
    return;
  }
  cfg->countdown = static_cast<int32_t>(interval);
  if (state != BACKOFF_NORMAL) {
    cfg->backoffState = BACKOFF_NORMAL;
    logMsg(APP_FLAG_NOTICE, "INFO:  Transaction - %12s State - %15s postInterval - %d\n", "SUCCESS", "NORMAL",
           static_cast<int>(interval));
  }
}

int svcServiceStart(cfgParams* cfg) {
  if (wmxCreate(cfg->singleOpen) != 0) {
    logMsg(APP_FLAG_ERROR, "ERROR:  Fatal error wmxCreate() failed.\n");
    return -1;
  }
  if (xmlCreate(cfg, cfg->diagHost, cfg->diagPath, cfg->dbgBackoff) != 0) {
    logMsg(APP_FLAG_ERROR, "ERROR:  Fatal error xmlCreate() failed.\n");
    return -1;
  }
  return 0;
}

void svcServicePass(cfgParams* cfg) {
  if (wmxDispatchEvents(cfg) != 0 && cfg->pollingInterval != 0) xmlSignalToRun();
  svcSleepHook(1000);
  int32_t result = 0;
  uint32_t interval = 0;
  if (xmlTransactionComplete(&result, &interval)) svcStateChange(cfg, result, interval);
  else cfg->countdown -= 1000;
  // With an interval of 300000 the reset below gives 299999, which 300 passes without a finished
  // transaction bring to -1, so the next request is queued on the 300th. An interval of 0 resets
  // the countdown to -1 and queues nothing.
  if (cfg->countdown < 0) {
    if (cfg->pollingInterval != 0) wmxQueueEvent(RADIO_EVENT_STATS_REQUEST, 0, 0, 0);
    cfg->countdown = static_cast<int32_t>(cfg->pollingInterval - 1u);
  }
  const int32_t seconds = cfg->countdown / 1000;
  // The division drops the milliseconds, so 290999 counts as 290; while the countdown runs, this
  // branch is taken about every tenth pass.
  if (seconds % 10 == 0) {
    if (logIsOn(APP_FLAG_HEARTBEAT) && logIsOn(APP_FLAG_NOTICE))
      logMsg(APP_FLAG_NOTICE, "INFO:  Heartbeat - %5ds - %dms\n", seconds, static_cast<int>(cfg->pollingInterval));
    if (!wmxRadioEnabled() && cfg->singleOpen) wmxInitInterface(cfg);
  }
}

void svcServiceStop(cfgParams* cfg) {
  (void)cfg;
  xmlDestroy();
  wmxShutdown();
  wmxDestroy();
}

void svcRunApplication(cfgParams* cfg) {
  if (svcServiceStart(cfg) != 0) return;
  bool stopLogged = false;
  while (cfg->running) {
    svcServicePass(cfg);
    if (!cfg->running && !stopLogged && gStopSignal) {
      logMsg(APP_FLAG_NOTICE, "INFO:  svcHandleCtrlC(%d)\n", static_cast<int>(gStopSignal));
      stopLogged = true;
    }
  }
  svcServiceStop(cfg);
}

int svcMain(int argc, char** argv) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = svcHandleCtrlC;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGABRT, &sa, nullptr);
  sigaction(SIGQUIT, &sa, nullptr);

  cfgParams* cfg = &gCfgParams;
  // The defaults come first because they supply the .ini path, and each later layer can override
  // the earlier ones.
  setConfigurationToDefault(cfg);
  int rc = processIniFile(cfg);
  if (rc != 0) return rc;
  rc = processCmdLine(cfg, argc, argv);
  if (rc != 0) return rc;
  rc = processSpecialCommands(cfg);
  if (rc != 0) return rc;
  if (cfg->exitNow) return 0;
  svcDebugReport(cfg);
  svcRunApplication(cfg);
  return 0;
}
