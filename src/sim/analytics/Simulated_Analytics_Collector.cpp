/*
 * Runs a small HTTPS server that takes posted event lines and keeps them in memory for a test.
 * Start prepares the certificate, configures the server, binds the port and last hands the
 * listening loop to a thread. The request handler runs on the server's worker threads and shares
 * the uploads, the answer count and the refusing switch with the test's thread under one mutex. A
 * condition variable wakes a test waiting for answers. What was received stays readable after
 * Stop.
 */
#include "sim/analytics/Simulated_Analytics_Collector.h"

#include <httplib.h>

#include <chrono>
#include <sstream>

#include "sim/analytics/Http_Listen_Thread.h"

namespace sim::analytics {

std::unique_ptr<Simulated_Analytics_Collector> Simulated_Analytics_Collector::Start(const std::string& folder,
                                                                                    std::uint16_t port,
                                                                                    std::string* error) {
  // Early returns below destroy this object half built; Stop() copes, as it checks both the server
  // and the thread.
  std::unique_ptr<Simulated_Analytics_Collector> c(new Simulated_Analytics_Collector());
  if (!sim::ccs::Simulated_CCS_Authority::Ensure(folder, &c->authority_, error)) return nullptr;
  c->server_ = std::make_unique<httplib::SSLServer>(c->authority_.certificatePath().c_str(),
                                                    c->authority_.keyPath().c_str());
  if (!c->server_->is_valid()) {
    if (error) *error = "the collector's certificate or key cannot be used";
    return nullptr;
  }
  c->server_->set_read_timeout(5, 0);
  // The answer's head and body go out at once, not the body after the client's delayed
  // acknowledgement of the head (about 40 ms, with the connection held open meanwhile).
  c->server_->set_tcp_nodelay(true);
  // 16 * 1024 * 1024 is 16777216 bytes; httplib refuses larger bodies with status 413.
  c->server_->set_payload_max_length(16 * 1024 * 1024);
  // Has to come before the bind, since the options are applied when the socket is made.
  sim::Hold_Port_Alone(*c->server_);
  // The raw pointer stays valid when the unique_ptr is handed to the caller, and the destructor
  // joins the server's thread before the members go.
  c->server_->Post("/events", [raw = c.get()](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock<std::mutex> guard(raw->lock_);
    ++raw->answered_;
    if (raw->refusing_) {
      response.status = 500;
    } else {
      Upload upload;
      upload.content_Type = request.get_header_value("Content-Type");
      upload.application_Id = request.get_header_value("X-Application-Id");
      std::istringstream lines(request.body);
      std::string line;
      // A body "a\n\nb" stores two events, "a" and "b": blank lines are dropped and the last line
      // needs no newline.
      while (std::getline(lines, line))
        if (!line.empty()) upload.events.push_back(line);
      raw->uploads_.push_back(std::move(upload));
      response.status = 200;
      response.set_content("OK", "text/plain");
    }
    // Released first so that a woken waiter can take the lock at once. The answer itself goes out
    // after the handler returns, so a waiter may wake before the client has its reply.
    guard.unlock();
    raw->changed_.notify_all();
  });
  int bound = 0;
  if (port == 0) {
    bound = c->server_->bind_to_any_port("127.0.0.1");
  } else if (c->server_->bind_to_port("127.0.0.1", port)) {
    bound = port;
  }
  if (bound <= 0) {
    if (error) *error = port ? "port " + std::to_string(port) + " on 127.0.0.1 is taken" : "no free port on 127.0.0.1";
    return nullptr;
  }
  c->port_ = static_cast<std::uint16_t>(bound);
  // Handed out only once it listens: a collector stopped at once (a test that never uploads) would
  // otherwise wait for ever in Stop().
  c->thread_ = sim::Listen_In_Thread(*c->server_);
  return c;
}

Simulated_Analytics_Collector::~Simulated_Analytics_Collector() { Stop(); }

void Simulated_Analytics_Collector::Stop() {
  if (server_) server_->stop();
  // A second call finds nothing to join, so an explicit Stop() followed by the destructor works.
  if (thread_.joinable()) thread_.join();
}

std::string Simulated_Analytics_Collector::Events_URL() const {
  return "https://127.0.0.1:" + std::to_string(port_) + "/events";
}

void Simulated_Analytics_Collector::Set_Refusing(bool refusing) {
  std::lock_guard<std::mutex> guard(lock_);
  // Applies to requests whose handler takes the lock from now on.
  refusing_ = refusing;
}

std::vector<std::string> Simulated_Analytics_Collector::Events() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::string> all;
  for (const Upload& u : uploads_) all.insert(all.end(), u.events.begin(), u.events.end());
  return all;
}

std::vector<Simulated_Analytics_Collector::Upload> Simulated_Analytics_Collector::Uploads() const {
  std::lock_guard<std::mutex> guard(lock_);
  return uploads_;
}

bool Simulated_Analytics_Collector::Wait_For_Uploads(std::size_t count, double seconds) const {
  std::unique_lock<std::mutex> guard(lock_);
  // The count is a total since Start: after two answers, waiting for 3 waits for one more. False
  // means the time ran out.
  return changed_.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return answered_ >= count; });
}

}  // namespace sim::analytics
