#pragma once
// The inside of the simulated card, shared by the scripting interface (SimulatedSierraCard.cpp)
// and the C functions (SwiApi.cpp). Every field is guarded by `mu`.

#include <condition_variable>
#include <deque>
#include <map>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/swimac/SimulatedSierraCard.h"

namespace sim::swimac {

struct SimulatedSierraCard::Impl {
  std::mutex mu;
  std::condition_variable cv;
  Card_State st;
  bool present = true;
  SWI_RCODE absentResult = SWI_RCODE_REQUEST_TIMEOUT;
  std::map<std::string, std::pair<SWI_RCODE, int>> failures;
  std::vector<std::string> calls;
  bool open = false;
  std::string openedPath;
  SWI_CALLBACK callback = nullptr;
  std::set<std::uint32_t> enabled;
  std::deque<SWI_STRUCT_Notify> queue;
  std::thread thread;
  bool stopping = false;
  bool delivering = false;
  std::uint64_t delivered = 0;
  int nmeaMaster = -1;
  std::string nmeaPath;
  std::vector<std::string> nmeaSentences;
  std::function<void()> resetObserver;

  void defaults();
  bool applyScenarioLocked(const std::string& path);
  // Takes what an earlier process flashed into the card (its persisted state file), when there is one.
  void loadPersistedLocked();
  // Records the call; answers the failure to return (absent card, scripted failure, not open), or 0.
  SWI_RCODE enter(const char* name, std::string arguments, bool needsOpen = true);
  bool isEnabledLocked(std::uint32_t eNotify) const;
  void queueLocked(std::uint32_t eNotify, const std::vector<std::uint8_t>& data);
  void queueU32Locked(std::uint32_t eNotify, std::uint32_t value);
  void queueSessionLocked(std::int32_t state, std::int32_t type, std::int32_t result, std::int32_t committed);
  void playSessionLocked(std::int32_t type, bool networkStarted);
  void writeFixLocked();
  void startLocked();
  void stopLocked(std::unique_lock<std::mutex>& lock);
  void deliverLoop();
};

using Card_Impl = SimulatedSierraCard::Impl;

}  // namespace sim::swimac
