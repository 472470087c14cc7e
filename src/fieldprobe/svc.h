#pragma once
// The service frame (entry, stop signals, the one-second loop, back-off) and the small system
// services it and the other modules use (events, locks, date text, addresses, uptime).

#include <ifaddrs.h>
#include <pthread.h>
#include <stdint.h>
#include <time.h>

#include "fieldprobe/cfg.h"

// --- events and locks

struct svcEvent {
  pthread_mutex_t mutex;
  pthread_cond_t cond;
  uint32_t count;  // pending signals
};

int svcCreateEvent(const char* name, svcEvent* event);
int svcSignalEvent(svcEvent* event);
int svcWaitForEvent(svcEvent* event);
void svcCloseEvent(svcEvent* event);

int svcCreateLock(const char* name, pthread_mutex_t* lock);
int svcLock(pthread_mutex_t* lock);
int svcUnlock(pthread_mutex_t* lock);
void svcCloseLock(pthread_mutex_t* lock);

// --- date text, addresses, uptime

#define SVC_DATE_TEXT_SIZE 64
#define SVC_ADDRESS_LIST_SIZE 80  // up to 20 IPv4 addresses, network order

// "YYYY-MM-DD hh:mm:ss UTC".
void svcDateToString(time_t time, char* text);
// Fills the routable address list from the computer's interfaces.
void svcListInterfaces(uint8_t* list);
// The same from a given interface list.
void svcListAddresses(const struct ifaddrs* interfaces, uint8_t* list);
// "%d.%d.%d.%d" of the list's first address.
void svcGet_IPAddress(const uint8_t* list, char* text);
// Seconds since the computer started, or 0.
uint32_t GetSystemUptime(void);

// --- the frame

// Names of the back-off states for log lines.
const char* logStateString(uint32_t state);

int svcMain(int argc, char** argv);
void svcHandleCtrlC(int signal);
void svcRunApplication(cfgParams* cfg);
void svcStateChange(cfgParams* cfg, int32_t result, uint32_t interval);
int svcGet_BackoffState(uint32_t* out);

// The parts of svcRunApplication, for driving the loop pass by pass: start (radio and report parts;
// 0 or -1), one pass, and the shutdown after the loop.
int svcServiceStart(cfgParams* cfg);
void svcServicePass(cfgParams* cfg);
void svcServiceStop(cfgParams* cfg);

// The pause of one pass (1,000 ms); replaceable so that the loop can run without waiting.
extern void (*svcSleepHook)(uint32_t milliseconds);
