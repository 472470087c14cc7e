// Full TLS 1.0 handshakes (TLS_RSA_WITH_AES_128_CBC_SHA) against a local `openssl s_server`: CPU
// time per handshake in the client, the framework's own client beside OpenSSL's libssl client in
// the same binary. The server runs in its own process, so the process CPU time is the client's.
// BM_SideBySide alternates the two clients inside every iteration and prints the ratio of their
// CPU times per handshake, authcore / libssl (goal: at most 1.0).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "authcore/AuthcoreHandler.h"
#include "authcore/ServerTrust.h"
#include "authcore/UserData.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a command to completion and returns its exit code, or -1 when a signal ended it. The
// arguments are taken by value because execvp needs writable char pointers, which point into these
// strings until the child is replaced.
int RunQuiet(std::vector<std::string> args) {
  pid_t pid = fork();
  if (pid == 0) {
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails; RunQuiet then returns 127, which callers treat like any
    // nonzero result. _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A CA, a server certificate and a running s_server, made once for the whole run and ended with
// it: at the end of main, and by the kernel (the parent-death signal) when the run is killed.
struct Server {
  std::string dir;
  pid_t pid = -1;
  int port = 0;
  int in = -1, out = -1;
  bool ok = false;

  // Every early return leaves ok false, which the benchmarks check before they connect. The object
  // still counts as constructed, so Stop later removes whatever was made up to that point.
  Server() {
    char pattern[] = "/tmp/airdeck-tls-bench-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir = pattern;
    if (RunQuiet({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/ca.key",
                  "-out", dir + "/ca.pem", "-days", "2", "-subj", "/CN=Bench CA", "-addext",
                  "basicConstraints=critical,CA:TRUE"}) != 0 ||
        RunQuiet({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "/srv.key", "-out",
                  dir + "/srv.csr", "-subj", "/CN=bench.example.net"}) != 0 ||
        RunQuiet({"openssl", "x509", "-req", "-in", dir + "/srv.csr", "-CA", dir + "/ca.pem", "-CAkey",
                  dir + "/ca.key", "-CAcreateserial", "-out", dir + "/srv.pem", "-days", "2"}) != 0)
      return;
    // o carries the server's output to this process and i feeds its standard input. Nothing is
    // ever written to i.
    int o[2], i[2];
    if (pipe(o) != 0 || pipe(i) != 0) return;
    // Taken before the fork so that the child can compare. The death signal covers only a parent
    // that dies after prctl, so a changed getppid reveals one that died earlier.
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(127);
      dup2(i[0], 0);
      dup2(o[1], 1);
      dup2(o[1], 2);
      // Port 0 lets the kernel choose a free port, which the parent then learns from the ACCEPT
      // line. Security level 0 is there because OpenSSL can refuse TLS 1.0 at higher levels.
      std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1",
                                       "-cipher", "AES128-SHA:@SECLEVEL=0", "-cert", dir + "/srv.pem",
                                       "-key", dir + "/srv.key", "-no_ticket"};
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // With the parent's copy of the write end closed, read returns 0 if the server exits, so the
    // loop below ends at once instead of waiting for the poll timeout.
    close(o[1]);
    close(i[0]);
    in = i[1];
    out = o[0];
    std::string text;
    char c;
    pollfd p{out, POLLIN, 0};
    // Waits up to 20 seconds for each byte. A timeout, end of output or read error leaves port at
    // 0.
    while (port == 0 && poll(&p, 1, 20000) > 0 && read(out, &c, 1) == 1) {
      text.push_back(c);
      size_t at = text.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && c == '\n') port = atoi(text.c_str() + at + 17);
    }
    ok = port != 0;
    // s_server keeps writing; drain its output so it never blocks.
    fcntl(out, F_SETFL, O_NONBLOCK);
  }
  ~Server() { Stop(); }
  // Each resource is reset once released, so the destructor can call this again without effect. It
  // also copes with a constructor that returned early. waitpid reaps the server before its
  // directory is deleted.
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (in >= 0) close(in);
    if (out >= 0) close(out);
    in = out = -1;
    if (!dir.empty()) RunQuiet({"rm", "-rf", dir});
    dir.clear();
    ok = false;
  }
  // Relies on the O_NONBLOCK set at the end of the constructor: the loop ends when read returns -1
  // on an empty pipe. On a blocking descriptor it would hang between handshakes.
  void Drain() {
    char buf[4096];
    while (read(out, buf, sizeof(buf)) > 0) {
    }
  }
};

// Made on first use; main stops it before it returns (and its destructor would at exit).
std::unique_ptr<Server> gServer;

// A server that failed to start is kept too, so later benchmarks see ok false rather than trying
// again.
Server &TheServer() {
  if (!gServer) gServer = std::make_unique<Server>();
  return *gServer;
}

// Returns a connected loopback socket that the caller must close, or -1.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Loops because a socket read may return fewer bytes than asked for. On false, the buffer may be
// partly filled.
bool ReadExactly(int fd, uint8_t *p, size_t n) {
  while (n) {
    ssize_t r = read(fd, p, n);
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Records until a ServerHelloDone, the record after a ChangeCipherSpec, or an alert.
Bytes Flight(int fd) {
  // flight keeps whole records, headers included, for the handler; handshake holds only the
  // handshake payloads, to look for message types.
  Bytes flight, handshake;
  bool ccs = false;
  for (;;) {
    uint8_t h[5];
    if (!ReadExactly(fd, h, 5)) return flight;
    // Bytes 3 and 4 hold the record length, high byte first: 01 2C means 300 bytes.
    size_t n = static_cast<size_t>(h[3]) << 8 | h[4];
    size_t at = flight.size();
    flight.insert(flight.end(), h, h + 5);
    flight.resize(at + 5 + n);
    if (!ReadExactly(fd, flight.data() + at + 5, n)) return flight;
    if (h[0] == 21) return flight;
    if (h[0] == 20) {
      ccs = true;
      continue;
    }
    // The record after ChangeCipherSpec is encrypted, so its message type can't be read; its
    // arrival alone ends the flight.
    if (ccs) return flight;
    handshake.insert(handshake.end(), flight.begin() + static_cast<long>(at) + 5, flight.end());
    for (size_t m = 0; handshake.size() - m >= 4;) {
      // After this message the server waits for the client, so reading on would block.
      if (handshake[m] == 14) return flight;
      // A message header is one type byte and a 24-bit length: 0B 00 03 20 moves m on by 4 + 800 =
      // 804.
      m += 4 + (static_cast<size_t>(handshake[m + 1]) << 16 | handshake[m + 2] << 8 | handshake[m + 3]);
    }
  }
}

bool AuthcoreHandshake(int port, const Bytes &connection) {
  int fd = Connect(port);
  if (fd < 0) return false;
  AuthcoreHandler h;
  bool ok = h.SetUpTls(13, nullptr, 0, connection.data(), static_cast<uint32_t>(connection.size())) &&
            h.BeginTlsHandshake() == kTlsOutcomeContinue;
  // Step 0 sends the first client flight and expects the handler to want more; step 1 sends its
  // answer and expects the handshake to finish. Any other outcome clears ok and ends the loop.
  for (int step = 0; ok && step < 2; ++step) {
    ok = write(fd, h.outgoing, h.outgoingLength) == static_cast<ssize_t>(h.outgoingLength);
    Bytes flight = Flight(fd);
    h.SetReceived(flight.data(), static_cast<uint32_t>(flight.size()));
    uint32_t outcome = h.ContinueTlsHandshake(nullptr, nullptr);
    ok = ok && outcome == (step == 0 ? kTlsOutcomeContinue : kTlsOutcomeFinished);
  }
  close(fd);
  return ok;
}

void BM_AuthcoreClientHandshake(benchmark::State &state) {
  Server &server = TheServer();
  if (!server.ok) {
    state.SkipWithError("s_server did not start");
    return;
  }
  AuthcoreClearTrustAnchors();
  AuthcoreLoadTrustAnchors((server.dir + "/ca.pem").c_str());
  Bytes connection(kConnectionDataDefaultSize, 0);
  FillDefaultConnectionData(connection.data(), 13);
  // The 18 bytes are the 17 characters and the terminating zero. The name matches the subject of
  // the server certificate.
  memcpy(connection.data() + kConnServerNameOffset, "bench.example.net", 18);
  for (auto _ : state) {
    if (!AuthcoreHandshake(server.port, connection)) {
      state.SkipWithError("handshake failed");
      break;
    }
    server.Drain();
  }
}

// Pins the version and cipher that the server offers, and verifies against the same CA file that
// the authcore client loads. The caller frees the context.
SSL_CTX *OpensslClientContext(const Server &server) {
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_cipher_list(ctx, "AES128-SHA:@SECLEVEL=0");
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_load_verify_locations(ctx, (server.dir + "/ca.pem").c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  return ctx;
}

bool OpensslHandshake(SSL_CTX *ctx, int port) {
  int fd = Connect(port);
  if (fd < 0) return false;
  SSL *ssl = SSL_new(ctx);
  SSL_set_fd(ssl, fd);
  SSL_set1_host(ssl, "bench.example.net");
  const bool ok = SSL_connect(ssl) == 1;
  // SSL_set_fd leaves the descriptor with the caller, so SSL_free doesn't close it and close is
  // still needed.
  SSL_free(ssl);
  close(fd);
  return ok;
}

// Stays 0 until BM_SideBySide has run, and main then prints no ratio.
double gSideBySideRatio = 0;

// User plus system time of all threads in this process. RUSAGE_SELF leaves out child processes, so
// s_server isn't counted.
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

void BM_SideBySide(benchmark::State &state) {
  Server &server = TheServer();
  if (!server.ok) {
    state.SkipWithError("s_server did not start");
    return;
  }
  AuthcoreClearTrustAnchors();
  AuthcoreLoadTrustAnchors((server.dir + "/ca.pem").c_str());
  Bytes connection(kConnectionDataDefaultSize, 0);
  FillDefaultConnectionData(connection.data(), 13);
  memcpy(connection.data() + kConnServerNameOffset, "bench.example.net", 18);
  SSL_CTX *ctx = OpensslClientContext(server);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double t0 = ProcessCpuSeconds();
    const bool a = AuthcoreHandshake(server.port, connection);
    server.Drain();
    // This one reading ends the first client's share and starts the second's. Each share includes
    // one Drain.
    const double t1 = ProcessCpuSeconds();
    const bool b = OpensslHandshake(ctx, server.port);
    server.Drain();
    const double t2 = ProcessCpuSeconds();
    if (!a || !b) {
      state.SkipWithError("handshake failed");
      break;
    }
    ours += t1 - t0;
    theirs += t2 - t1;
  }
  SSL_CTX_free(ctx);
  const double n = static_cast<double>(state.iterations());
  state.counters["authcore_cpu_us"] = ours / n * 1e6;
  state.counters["libssl_cpu_us"] = theirs / n * 1e6;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  gSideBySideRatio = state.counters["ratio"];
}

void BM_OpensslClientHandshake(benchmark::State &state) {
  Server &server = TheServer();
  if (!server.ok) {
    state.SkipWithError("s_server did not start");
    return;
  }
  SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION);
  SSL_CTX_set_cipher_list(ctx, "AES128-SHA:@SECLEVEL=0");
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_load_verify_locations(ctx, (server.dir + "/ca.pem").c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  for (auto _ : state) {
    int fd = Connect(server.port);
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "bench.example.net");
    if (SSL_connect(ssl) != 1) {
      state.SkipWithError("OpenSSL handshake failed");
      // The break skips the cleanup at the end of the loop body, so the connection is released
      // here.
      SSL_free(ssl);
      close(fd);
      break;
    }
    SSL_free(ssl);
    close(fd);
    server.Drain();
  }
  SSL_CTX_free(ctx);
}

}  // namespace

BENCHMARK(BM_AuthcoreClientHandshake)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpensslClientHandshake)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);
// At least two seconds of running spreads the ratio over many handshakes.
BENCHMARK(BM_SideBySide)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Stops the server and deletes its directory now, before static destruction.
  gServer.reset();
  if (gSideBySideRatio > 0)
    std::printf("TLS client handshake CPU, authcore / libssl, alternating in one run = %.3f (goal: at most 1.0)\n",
                gSideBySideRatio);
  return 0;
}
