/*
 * Runs an HTTPS server on the loopback address that plays a scenario and records what clients ask.
 * Start prepares certificates, signs packages, binds a port and then listens in a thread of its
 * own; after that, offers stay fixed while the failure settings may change. Each handler builds
 * its document or finds its payload under `lock_`, releases it and calls the shared `answer` step,
 * which records the request and applies failures. `changed_` wakes callers waiting for requests as
 * well as stalled answers, and Stop relies on it to end the latter.
 */
#include "sim/ccs/Simulated_CCS_Server.h"

#include <httplib.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "foundation/PropertyList.h"
#include "platform/Paths.h"
#include "sim/analytics/Http_Listen_Thread.h"
#include "sim/analytics/Simulated_Analytics_Collector.h"

namespace sim::ccs {
namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";

// A zip archive of the named files, stored as they are.
std::optional<fnd::Bytes> Zip_Archive(const std::vector<std::pair<std::string, fnd::Bytes>>& files) {
  zip_error_t error;
  zip_error_init(&error);
  // With no data and no length this is an empty buffer in memory that grows as the archive is
  // written.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) {
    // A failed open does not take over the buffer, so it is released here.
    if (buffer) zip_source_free(buffer);
    return std::nullopt;
  }
  // The archive drops its reference when closed or discarded; this extra one keeps the finished
  // bytes readable afterwards and is given back by the zip_source_free calls below.
  zip_source_keep(buffer);
  bool added = true;
  for (const auto& [name, bytes] : files) {
    // The final 0 leaves the bytes with the caller and libzip does not copy them, so `files` has
    // to outlive zip_close, which does the reading.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    const zip_int64_t index = source ? zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    // Once added, the source belongs to the archive; only after a failed add is it still ours to
    // free.
    if (source && index < 0) zip_source_free(source);
    added = added && index >= 0 && zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) == 0;
  }
  // zip_close writes the archive and frees it only on success, so after a failure it is discarded
  // explicitly.
  if (!added || zip_close(archive) != 0) {
    zip_discard(archive);
    zip_source_free(buffer);
    return std::nullopt;
  }
  std::optional<fnd::Bytes> made;
  zip_stat_t info;
  if (zip_source_stat(buffer, &info) == 0 && zip_source_open(buffer) == 0) {
    made.emplace(static_cast<std::size_t>(info.size));
    // A short read gives nullopt instead of a truncated archive.
    if (zip_source_read(buffer, made->data(), info.size) != static_cast<zip_int64_t>(info.size)) made.reset();
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  return made;
}

}  // namespace

// The order matters: the TLS server needs the certificate files, and packages are signed before
// the first request so that payloads no longer change. On a failure the half-built server is
// destroyed and null returned, with the reason in `error` if given.
std::unique_ptr<Simulated_CCS_Server> Simulated_CCS_Server::Start(CCS_Server_Scenario scenario, const std::string& folder,
                                                                  std::string* error) {
  std::unique_ptr<Simulated_CCS_Server> server(new Simulated_CCS_Server());
  if (!Simulated_CCS_Authority::Ensure(folder, &server->authority_, error)) return nullptr;
  server->scenario_ = std::move(scenario);
  if (!server->Sign_Packages(folder, error)) return nullptr;
  server->server_ = std::make_unique<httplib::SSLServer>(server->authority_.certificatePath().c_str(),
                                                         server->authority_.keyPath().c_str());
  if (!server->server_->is_valid()) {
    if (error) *error = "the server's certificate or key cannot be used";
    return nullptr;
  }
  // A client that connects and then sends nothing occupies a worker for five seconds at most per
  // read.
  server->server_->set_read_timeout(5, 0);
  // An answer goes out as its head and then its body: without this the body waits for the
  // client's delayed acknowledgement of the head, about 40 ms on every transfer.
  server->server_->set_tcp_nodelay(true);
  sim::Hold_Port_Alone(*server->server_);
  server->Install_Handlers();
  // The system picks a free port, and binding apart from listening makes its number known before
  // the thread starts.
  const int port = server->server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    if (error) *error = "no free port on 127.0.0.1";
    return nullptr;
  }
  server->port_ = static_cast<std::uint16_t>(port);
  // Handed out only once it listens (a stop before that would be lost).
  server->thread_ = sim::Listen_In_Thread(*server->server_);
  return server;
}

// Null without a problem line means that no readable scenario, or none with an update section, is
// configured. A server that cannot start adds its reason, while a failing update signer or
// collector is only reported and the server is still returned.
std::unique_ptr<Simulated_CCS_Server> Simulated_CCS_Server::Start_From_Environment(std::vector<std::string>* problems,
                                                                                 std::uint16_t collector_Port) {
  const char* path = std::getenv("AIRDECK_SCENARIO");
  fnd::Value scenario;
  if (!path || !*path || !fnd::plist::readFile(path, scenario)) return nullptr;
  const fnd::Value& section = scenario["Update Server"];
  if (!section.isDictionary()) return nullptr;
  std::string error;
  // Offers' files are named from the scenario's own folder.
  const std::string folder = std::filesystem::absolute(std::filesystem::path(path)).parent_path().string();
  auto server = Start(CCS_Server_Scenario::From_Section(section, problems, folder),
                      platform::Paths::root() + "/var/lib/airdeck/SimulatedCCS", &error);
  if (!server && problems) problems->push_back(error);
  if (!server) return server;
  // The world's update signer is there for the client's settings even when nothing is signed yet.
  if (server->update_Signer_.folder.empty() &&
      !Simulated_CCS_Update_Signer::Ensure(server->authority_.folder, &server->update_Signer_, &error) && problems)
    problems->push_back("update signer: " + error);
  std::string collector_Error;
  server->analytics_collector_ = sim::analytics::Simulated_Analytics_Collector::Start(
      server->authority_.folder, collector_Port, &collector_Error);
  if (!server->analytics_collector_ && problems) problems->push_back("analytics collector: " + collector_Error);
  return server;
}

Simulated_CCS_Server::~Simulated_CCS_Server() { Stop(); }

// Runs before the server listens, so `scenario_` is changed without the lock. The signer is made
// at the first offer that needs it, and one failure stops the start.
bool Simulated_CCS_Server::Sign_Packages(const std::string& folder, std::string* error) {
  for (CCS_Service& service : scenario_.services) {
    for (CCS_Offer& offer : service.offers) {
      if (!offer.signed_Package_Name) continue;
      if (update_Signer_.folder.empty() && !Simulated_CCS_Update_Signer::Ensure(folder, &update_Signer_, error)) return false;
      // The signature covers the bare package, so it must be made before the archive takes the
      // payload's place.
      const auto signature = update_Signer_.Sign(offer.payload, error);
      if (!signature) return false;
      // A package named "a.pkg" gives the entries "a.pkg" and "a.pkg.sig".
      auto archive = Zip_Archive({{*offer.signed_Package_Name, offer.payload}, {*offer.signed_Package_Name + ".sig", *signature}});
      if (!archive) {
        if (error) *error = "cannot make the archive of " + offer.name;
        return false;
      }
      offer.payload = std::move(*archive);
    }
  }
  return true;
}

// Stalled handlers are woken before the thread is joined; otherwise the join would wait for
// answers that never finish. The checks allow for a server that never got as far as listening, and
// for the destructor running after an explicit Stop.
void Simulated_CCS_Server::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string Simulated_CCS_Server::Host() const { return "127.0.0.1:" + std::to_string(port_); }
std::string Simulated_CCS_Server::CCS_Base_URL() const { return "https://" + Host() + "/GetCCS"; }

void Simulated_CCS_Server::Set_Ignores_Ranges(bool ignores) {
  std::lock_guard<std::mutex> guard(lock_);
  ignores_Ranges_ = ignores;
}

// Waking the waiters lets stalled requests look at the new mode and scope at once instead of
// staying held.
void Simulated_CCS_Server::Set_Failure(Failure_Mode mode, const std::string& scope) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    scenario_.failure = mode;
    scenario_.failure_Scope = scope;
  }
  changed_.notify_all();
}

// Returns a copy, so the caller can read it while further requests arrive.
std::vector<Simulated_CCS_Server::Received> Simulated_CCS_Server::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

// `count` is the total recorded so far, not the number of new requests: to wait for one more after
// three, pass 4. False means that the time ran out first.
bool Simulated_CCS_Server::Wait_For_Requests(std::size_t count, double seconds) const {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return requests_.size() >= count; });
}

// The caller must hold `lock_`. The scope is compared as a prefix of the path: "files" covers
// "/files/Software/a.bin" but not "/service/Software".
Failure_Mode Simulated_CCS_Server::Failure_For(const std::string& path) const {
  if (scenario_.failure_Scope.empty() || path.rfind("/" + scenario_.failure_Scope, 0) == 0) return scenario_.failure;
  return Failure_Mode::None;
}

void Simulated_CCS_Server::Install_Handlers() {
  // Every answer passes here: the request is recorded, then a failure replaces the answer.
  // `body` is a text made for the request, or `bytes` an offer's payload: offers do not change
  // once the server runs, so a payload is sent from the scenario itself instead of from copies
  // made for each request (a large one would otherwise be copied, and its memory taken and given
  // back, on every download).
  auto answer = [this](const httplib::Request& request, httplib::Response& response, std::optional<std::string> body,
                       const std::string& type, const fnd::Bytes* bytes = nullptr) {
    // The target still holds the query as sent, so Parse_Query sees the escapes undecoded.
    const std::size_t mark = request.target.find('?');
    Received received{request.path, mark == std::string::npos ? std::string() : request.target.substr(mark + 1), {}, {}};
    // A malformed query leaves `fields` empty of a value, but the request is still recorded and
    // answered.
    received.fields = Parse_Query(received.query);
    received.range = request.get_header_value("Range");
    Failure_Mode failure;
    bool ignores_Ranges;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // Recording comes before the failure is applied, so waiting callers also see requests that
      // are stalled or refused.
      requests_.push_back(std::move(received));
      changed_.notify_all();
      ignores_Ranges = ignores_Ranges_;
      failure = Failure_For(request.path);
      if (failure == Failure_Mode::Stall) {
        // Waiting releases the lock, so other requests and Set_Failure can proceed. It ends on a
        // stop or once the mode for this path is no longer Stall.
        changed_.wait(guard, [&] { return stopping_ || Failure_For(request.path) != Failure_Mode::Stall; });
        // A stop turns the held request into a 500 so that its handler can return; otherwise it is
        // answered under the new mode, which may be None.
        failure = stopping_ ? Failure_Mode::Fail : Failure_For(request.path);
      }
    }
    switch (failure) {
      case Failure_Mode::Fail:
      case Failure_Mode::Stall:
        response.status = 500;
        response.set_content("simulated failure", "text/plain");
        return;
      case Failure_Mode::Missing:
        response.status = 404;
        response.set_content("not offered", "text/plain");
        return;
      case Failure_Mode::Garbage: {
        // A fixed sequence beginning 17, 148, sent under the XML type so that it reaches the
        // client's parser.
        std::string junk(4096, '\0');
        for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131 + 17) & 0xFF);
        response.set_content(junk, kXml);
        return;
      }
      case Failure_Mode::Drop: {
        // Promise the whole answer, send a part of it and end the connection.
        auto text = std::make_shared<std::string>(bytes ? std::string(bytes->begin(), bytes->end()) : body.value_or("dropped"));
        // For a text of 2000 bytes, 3024 are announced and 1000 are sent; returning false then
        // breaks off the transfer.
        response.set_content_provider(text->size() + 1024, type,
                                      [text](std::size_t, std::size_t, httplib::DataSink& sink) {
                                        sink.write(text->data(), text->size() / 2);
                                        return false;
                                      });
        return;
      }
      case Failure_Mode::None:
        break;
    }
    // The server library answers a range from the ranges it read off the request; a server that
    // ignores them sends the whole answer.
    if (ignores_Ranges) const_cast<httplib::Request&>(request).ranges.clear();
    if (!body && !bytes) {
      response.status = 404;
      response.set_content("not offered", "text/plain");
      return;
    }
    // An empty payload has no pieces to provide, so it is answered here with an empty body.
    if (!bytes || bytes->empty()) {
      response.set_content(body.value_or(std::string()), type);
      return;
    }
    // The server library asks for the answer (or the range asked for) piece by piece.
    response.set_content_provider(bytes->size(), type, [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
      // At most 1048576 bytes go out per call, so 2.5 MiB take three calls, each with the offset
      // moved on by what was written.
      constexpr std::size_t kPiece = std::size_t(1) << 20;
      return sink.write(reinterpret_cast<const char*>(bytes->data()) + offset, std::min(length, kPiece));
    });
  };
  // Taking the client's own Host header makes the urls in the documents lead back by the name and
  // port it used.
  auto base = [](const httplib::Request& request) { return "https://" + request.get_header_value("Host"); };

  server_->Get("/GetCCS", [this, answer, base](const httplib::Request& request, httplib::Response& response) {
    std::string document;
    {
      // The lock is held only while the document is built: `answer` takes the same mutex, which
      // cannot be locked twice by one thread.
      std::lock_guard<std::mutex> guard(lock_);
      document = CCS_Reply_Document(scenario_, base(request), base(request) + "/GetCCS");
    }
    answer(request, response, document, kXml);
  });
  // The pattern admits letters, digits and underscores, so a service id with other characters
  // matches no route and is not recorded.
  server_->Get(R"(/service/([A-Za-z0-9_]+))", [this, answer, base](const httplib::Request& request, httplib::Response& response) {
    std::optional<std::string> document;
    {
      std::lock_guard<std::mutex> guard(lock_);
      document = Service_Answer_Document(scenario_, request.matches[1], base(request));
    }
    answer(request, response, document, kXml);
  });
  server_->Get("/redirect", [this, answer](const httplib::Request& request, httplib::Response& response) {
    bool failing;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Looked up ahead of `answer`, so that an answer made by a failure is not turned into a
      // redirect afterwards.
      failing = Failure_For(request.path) != Failure_Mode::None;
    }
    answer(request, response, std::string(), "text/plain");
    if (failing) return;
    response.status = 302;
    response.set_header("Location", request.get_param_value("to"));
  });
  server_->Get(R"(/files/([A-Za-z0-9_]+)/([^/]+))", [this, answer](const httplib::Request& request, httplib::Response& response) {
    const fnd::Bytes* payload = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // An unknown service or name leaves the pointer null, and with no body either `answer`
      // replies 404. Set_Failure touches only the failure fields, so the pointer stays valid
      // without the lock.
      if (const CCS_Offer* offer = scenario_.Offer(request.matches[1], request.matches[2])) payload = &offer->payload;
    }
    answer(request, response, std::nullopt, "application/octet-stream", payload);
  });
}

}  // namespace sim::ccs
