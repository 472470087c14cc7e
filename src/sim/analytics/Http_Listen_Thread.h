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
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace sim {

constexpr std::size_t kServer_Threads = 4;

// A server of the simulated world holds its port alone. The library's default also shares the port
// with any later socket of the same user that asks (SO_REUSEPORT): a second world would then bind
// the collector's fixed port as well, and the kernel would spread one program's uploads between the
// two collectors. Only a port left in TIME_WAIT by a server just stopped may be bound again.
inline void Hold_Port_Alone(httplib::Server& server) {
  server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
}

inline std::thread Listen_In_Thread(httplib::Server& server) {
  // The loop makes its worker pool once it counts as running, before it takes its first
  // connection; that moment (or the loop's end, when it never runs) wakes the starter.
  struct Started {
    std::mutex lock;
    std::condition_variable changed;
    bool running = false;
    bool ended = false;
  };
  auto started = std::make_shared<Started>();
  server.new_task_queue = [started] {
    {
      std::lock_guard<std::mutex> guard(started->lock);
      started->running = true;
    }
    started->changed.notify_all();
    return new httplib::ThreadPool(kServer_Threads);
  };
  std::thread thread([&server, started] {
    server.listen_after_bind();
    {
      std::lock_guard<std::mutex> guard(started->lock);
      started->ended = true;
    }
    started->changed.notify_all();
  });
  const auto give_Up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::unique_lock<std::mutex> guard(started->lock);
  started->changed.wait_until(guard, give_Up, [&] { return started->running || started->ended; });
  // The pool is made as the loop begins; should the library count the loop as running only just
  // after that, this is a moment's wait.
  while (!started->ended && !server.is_running() && std::chrono::steady_clock::now() < give_Up) {
    guard.unlock();
    std::this_thread::yield();
    guard.lock();
  }
  return thread;
}

}  // namespace sim
