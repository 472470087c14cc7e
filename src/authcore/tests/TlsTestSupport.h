// Helpers of the certificate, trust and TLS client tests: running the openssl command line and
// python3 as oracles, certificates, an openssl s_server on 127.0.0.1, a TCP link that
// reads TLS records, and the framework's log lines.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "authcore/Log.h"
#include "support/Hex.h"
#include "support/Subprocess.h"
#include "support/TempFolder.h"

namespace tlstest {

using testsupport::TempFolder;

using Bytes = std::vector<uint8_t>;

inline std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline Bytes ReadBytes(const std::string &path) {
  std::string s = ReadText(path);
  return Bytes(s.begin(), s.end());
}

inline void WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string Hex(const unsigned char *data, size_t length) { return testsupport::hex(data, length); }
inline std::string Hex(const Bytes &data) { return testsupport::hex(data.data(), data.size()); }
inline Bytes FromHex(const std::string &text) { return testsupport::fromHex(text); }

// Runs a program with an argument vector; its standard output is returned, the exit code stored.
inline std::string Run(const std::vector<std::string> &args, int *exitCode = nullptr,
                       const std::string &input = "") {
  testsupport::ProcessResult r = testsupport::runProcess(args, input);
  if (exitCode) *exitCode = r.started ? r.exitCode : 127;
  return r.out;
}

inline void RunOk(const std::vector<std::string> &args) {
  int rc = 0;
  Run(args, &rc);
  if (rc != 0) {
    std::string line;
    for (const auto &a : args) line += a + " ";
    throw std::runtime_error("command failed: " + line);
  }
}

// Log lines of the framework, collected through the log hook.
class LogCapture {
public:
  LogCapture() {
    Lines().clear();
    gSupplicantLog = &LogCapture::Hook;
  }
  ~LogCapture() { gSupplicantLog = nullptr; }
  bool Contains(const std::string &text) const {
    std::lock_guard<std::mutex> lock(Lock());
    for (const auto &l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::lock_guard<std::mutex> lock(Lock());
    std::string s;
    for (const auto &l : Lines()) s += l + "\n";
    return s;
  }

private:
  static std::vector<std::string> &Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::mutex &Lock() {
    static std::mutex m;
    return m;
  }
  static void Hook(const char *line) {
    std::lock_guard<std::mutex> lock(Lock());
    Lines().emplace_back(line);
  }
};

// Fixture certificates and keys made by the openssl command line.
struct Pki {
  explicit Pki(const TempFolder &dir) : dir(dir) {}
  const TempFolder &dir;

  // A CA (basic constraints CA, keyCertSign), then a server and a client certificate signed by it.
  void Make(const std::string &serverName = "auth.example.net") {
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir / "ca.key",
           "-out", dir / "ca.pem", "-days", "30", "-subj", "/CN=Test Root CA", "-sha256", "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    Leaf("server", "/CN=" + serverName, "subjectAltName=DNS:" + serverName + "\nbasicConstraints=CA:FALSE\n");
    Leaf("client", "/CN=client user", "basicConstraints=CA:FALSE\n");
  }

  void Leaf(const std::string &name, const std::string &subject, const std::string &extensions,
            const std::string &ca = "ca") {
    RunOk({"openssl", "genrsa", "-traditional", "-out", dir / (name + ".key"), "2048"});
    RunOk({"openssl", "req", "-new", "-key", dir / (name + ".key"), "-out", dir / (name + ".csr"),
           "-subj", subject});
    WriteText(dir / (name + ".ext"), extensions);
    RunOk({"openssl", "x509", "-req", "-in", dir / (name + ".csr"), "-CA", dir / (ca + ".pem"),
           "-CAkey", dir / (ca + ".key"), "-CAcreateserial", "-out", dir / (name + ".pem"), "-days",
           "10", "-sha256", "-extfile", dir / (name + ".ext")});
    RunOk({"openssl", "x509", "-in", dir / (name + ".pem"), "-outform", "DER", "-out",
           dir / (name + ".der")});
  }

  Bytes Der(const std::string &name) {
    RunOk({"openssl", "x509", "-in", dir / (name + ".pem"), "-outform", "DER", "-out",
           dir / (name + ".der")});
    return ReadBytes(dir / (name + ".der"));
  }
};

// openssl s_server on 127.0.0.1 (free port chosen by the kernel), stopped by the destructor.
class SServer {
public:
  explicit SServer(const std::vector<std::string> &extra,
                   const std::string &cipher = "AES128-SHA:@SECLEVEL=0") {
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(in[1]);
      std::vector<std::string> args = {"openssl", "s_server", "-accept", "127.0.0.1:0", "-tls1",
                                       "-cipher", cipher};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char *> argv;
      for (auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(in[0]);
    stdin_ = in[1];
    stdout_ = out[0];
    std::string text;
    char c;
    pollfd p{stdout_, POLLIN, 0};
    while (port_ == 0 && poll(&p, 1, 20000) > 0 && read(stdout_, &c, 1) == 1) {
      text.push_back(c);
      size_t at = text.find("ACCEPT 127.0.0.1:");
      if (at != std::string::npos && c == '\n') port_ = atoi(text.c_str() + at + 17);
    }
    output_ = text;
    if (port_ == 0) throw std::runtime_error("s_server did not start: " + text);
  }
  ~SServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(stdin_);
    close(stdout_);
  }
  int port() const { return port_; }
  // Text typed on the server's terminal: s_server sends it to the client as application data.
  void Type(const std::string &text) {
    ssize_t ignored = write(stdin_, text.data(), text.size());
    (void)ignored;
  }
  // What the server printed so far (non-blocking).
  std::string Output() {
    char buf[4096];
    pollfd p{stdout_, POLLIN, 0};
    while (poll(&p, 1, 200) > 0) {
      ssize_t n = read(stdout_, buf, sizeof(buf));
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
    return output_;
  }

private:
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, port_ = 0;
  std::string output_;
};

// A TCP connection that sends bytes and reads whole TLS records.
class Link {
public:
  explicit Link(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
      throw std::runtime_error("connect failed");
  }
  ~Link() { close(fd_); }
  void Send(const uint8_t *p, size_t n) {
    while (n) {
      ssize_t w = write(fd_, p, n);
      if (w <= 0) throw std::runtime_error("write failed");
      p += w;
      n -= static_cast<size_t>(w);
    }
  }
  // One record (header and fragment), or empty at end of stream or after 20 s.
  Bytes Record() {
    Bytes header = Exactly(5);
    if (header.size() < 5) return {};
    size_t n = static_cast<size_t>(header[3]) << 8 | header[4];
    Bytes body = Exactly(n);
    header.insert(header.end(), body.begin(), body.end());
    return header;
  }
  // One server flight: records until one that holds a ServerHelloDone, the record after a
  // ChangeCipherSpec, or an alert.
  Bytes Flight() {
    Bytes flight, handshake;
    bool sawCcs = false;
    for (;;) {
      Bytes r = Record();
      if (r.empty()) return flight;
      flight.insert(flight.end(), r.begin(), r.end());
      if (r[0] == 21) return flight;
      if (r[0] == 20) {
        sawCcs = true;
        continue;
      }
      if (sawCcs) return flight;
      if (r[0] != 22) continue;
      handshake.insert(handshake.end(), r.begin() + 5, r.end());
      size_t at = 0;
      while (handshake.size() - at >= 4) {
        size_t len = static_cast<size_t>(handshake[at + 1]) << 16 | handshake[at + 2] << 8 | handshake[at + 3];
        if (handshake[at] == 14) return flight;
        at += 4 + len;
      }
    }
  }

private:
  Bytes Exactly(size_t n) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) return out;
      uint8_t buf[4096];
      size_t want = n - out.size() < sizeof(buf) ? n - out.size() : sizeof(buf);
      ssize_t r = read(fd_, buf, want);
      if (r <= 0) return out;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }
  int fd_ = -1;
};

}  // namespace tlstest
