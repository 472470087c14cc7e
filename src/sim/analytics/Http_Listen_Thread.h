#pragma once
// The listening loop of a bound HTTP server of the simulated world (the analytics collector, the
// configuration server) on a thread of its own. The thread is handed back only once the loop runs:
// the server's stop() before the loop has begun would be lost, and joining the thread would then
// wait for ever (a server stopped right after its start).
//
// Each server answers the one program of the simulated world, a few connections at a time: it
// keeps kServer_Threads workers instead of the library's default of one a processor, which idle
// in the program's process for its whole run.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace sim {

constexpr std::size_t kServer_Threads = 4;

inline std::thread Listen_In_Thread(httplib::Server& server) {
  server.new_task_queue = [] { return new httplib::ThreadPool(kServer_Threads); };
  std::thread thread([&server] { server.listen_after_bind(); });
  const auto give_Up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < give_Up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return thread;
}

}  // namespace sim
