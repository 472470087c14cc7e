#include <arpa/inet.h>
#include <errno.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include "fieldprobe/log.h"
#include "fieldprobe/svc.h"

int svcCreateEvent(const char* name, svcEvent* event) {
  event->count = 0;
  if (pthread_cond_init(&event->cond, nullptr) != 0) {
    logMsg(APP_FLAG_ERROR, "ERROR:  Unable to create xml event - %s", name);
    return -1;
  }
  if (pthread_mutex_init(&event->mutex, nullptr) != 0) {
    // Undoes the first half, so that a failed create leaves nothing for svcCloseEvent to release.
    pthread_cond_destroy(&event->cond);
    logMsg(APP_FLAG_ERROR, "ERROR:  Unable to create xml event - %s", name);
    return -1;
  }
  return 0;
}

int svcSignalEvent(svcEvent* event) {
  pthread_mutex_lock(&event->mutex);
  event->count++;
  pthread_cond_signal(&event->cond);
  pthread_mutex_unlock(&event->mutex);
  return 0;
}

int svcWaitForEvent(svcEvent* event) {
  pthread_mutex_lock(&event->mutex);
  while (event->count == 0) pthread_cond_wait(&event->cond, &event->mutex);
  // Clears the whole count, so three signals before a wait cause one wake-up, not three.
  event->count = 0;
  pthread_mutex_unlock(&event->mutex);
  return 0;
}

void svcCloseEvent(svcEvent* event) {
  pthread_mutex_destroy(&event->mutex);
  pthread_cond_destroy(&event->cond);
}

int svcCreateLock(const char* name, pthread_mutex_t* lock) {
  if (pthread_mutex_init(lock, nullptr) != 0) {
    logMsg(APP_FLAG_ERROR, "ERROR:  Unable to create radio mutex - %s", name);
    return -1;
  }
  int rc = 0;
  for (int i = 0; i < 2; ++i) {
    pthread_mutex_lock(lock);
    rc = pthread_mutex_unlock(lock);
  }
  return rc == 0 ? 0 : -1;
}

int svcLock(pthread_mutex_t* lock) {
  int rc = pthread_mutex_lock(lock);
  if (rc != 0) {
    logMsg(APP_FLAG_ERROR, "WMX:   Mutex lock error - %d\n", rc);
    return -1;
  }
  return 0;
}

int svcUnlock(pthread_mutex_t* lock) {
  int rc = pthread_mutex_unlock(lock);
  if (rc != 0) {
    logMsg(APP_FLAG_ERROR, "WMX:   Mutex unlock error - %d\n", rc);
    return -1;
  }
  return 0;
}

void svcCloseLock(pthread_mutex_t* lock) { pthread_mutex_destroy(lock); }

void svcDateToString(time_t time, char* text) {
  struct tm t;
  memset(&t, 0, sizeof t);
  gmtime_r(&time, &t);
  // tm_year counts from 1900 and tm_mon from 0, so time 0 gives "1970-01-01 00:00:00 UTC".
  snprintf(text, SVC_DATE_TEXT_SIZE, "%04d-%02d-%02d %02d:%02d:%02d UTC", t.tm_year + 1900, t.tm_mon + 1,
           t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

void svcListAddresses(const struct ifaddrs* interfaces, uint8_t* list) {
  // Only the first entry is cleared; entries after the last stored one keep whatever the caller's
  // buffer held.
  memset(list, 0, 4);
  int stored = 0;
  for (const struct ifaddrs* i = interfaces; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const struct sockaddr_in*>(i->ifa_addr);
    uint8_t o[4];
    memcpy(o, &in->sin_addr.s_addr, 4);
    if (o[0] == 127 || o[0] == 10 || o[1] == 0 || o[2] == 0 || o[3] == 1) continue;
    logMsg(APP_FLAG_MIB, "MIB:  iPtr->ifa_name - %s\n", i->ifa_name ? i->ifa_name : "");
    logMsg(APP_FLAG_MIB, "MIB:  (Routable)AF_INET - ifa_addr->sa_data - %d.%d.%d.%d\n", o[0], o[1], o[2], o[3]);
    // Addresses beyond the twentieth are still logged but not stored.
    if (stored < SVC_ADDRESS_LIST_SIZE / 4) {
      memcpy(list + 4 * stored, o, 4);
      ++stored;
    }
  }
}

void svcListInterfaces(uint8_t* list) {
  struct ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) {
    memset(list, 0, 4);
    return;
  }
  svcListAddresses(interfaces, list);
  freeifaddrs(interfaces);
}

void svcGet_IPAddress(const uint8_t* list, char* text) {
  snprintf(text, 16, "%d.%d.%d.%d", list[0], list[1], list[2], list[3]);
}

uint32_t GetSystemUptime(void) {
  // The kernel's boot time: the "btime" line of /proc/stat.
  FILE* f = fopen("/proc/stat", "r");
  if (!f) return 0;
  char line[256];
  long long boot = 0;
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "btime ", 6) == 0) {
      boot = strtoll(line + 6, nullptr, 10);
      break;
    }
  }
  fclose(f);
  if (boot <= 0) return 0;
  time_t now = time(nullptr);
  // A boot time of 1000 and a clock of 4600 give 3600 seconds.
  return static_cast<uint32_t>(now - boot);
}
