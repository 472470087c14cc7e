// Helpers of the EAP tests: EAP packets, a hostapd RADIUS server on 127.0.0.1 started and stopped
// by the test, and the relay of one EAP packet through the Python RADIUS client.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TlsTestSupport.h"
#include "authcore/EapInterface.h"
#include "support/Subprocess.h"

namespace eaptest {

using Bytes = std::vector<uint8_t>;
using tlstest::FromHex;
using tlstest::Hex;

inline uint32_t PacketLength(const uint8_t *p) { return static_cast<uint32_t>(p[2]) << 8 | p[3]; }
inline uint32_t PacketLength(const Bytes &b) { return b.size() >= 4 ? PacketLength(b.data()) : 0; }

// An EAP packet: code, identifier, then the data after the 4-byte header.
inline Bytes Packet(uint8_t code, uint8_t id, const Bytes &data = {}) {
  Bytes p = {code, id, 0, 0};
  p.insert(p.end(), data.begin(), data.end());
  p[2] = static_cast<uint8_t>(p.size() >> 8);
  p[3] = static_cast<uint8_t>(p.size());
  return p;
}

// An EAP-TLS style request: type, flags, optional 4-byte total length, data.
inline Bytes TlsRequest(uint8_t id, uint8_t type, uint8_t flags, const Bytes &data = {},
                        int64_t totalLength = -1) {
  Bytes body = {type, flags};
  if (totalLength >= 0) {
    for (int s = 24; s >= 0; s -= 8) body.push_back(static_cast<uint8_t>(totalLength >> s));
  }
  body.insert(body.end(), data.begin(), data.end());
  return Packet(1, id, body);
}

inline PPP_EAP_PACKET *AsPacket(Bytes &b) { return reinterpret_cast<PPP_EAP_PACKET *>(b.data()); }

inline std::wstring Wide(const std::string &s) { return std::wstring(s.begin(), s.end()); }

// What the RADIUS server answered to one relayed EAP packet.
struct RadiusAnswer {
  std::string code;  // accept, reject, challenge
  std::string state = "-";
  Bytes eap;
  Bytes recvKey, sendKey;
};

inline std::string SupportFile(const std::string &name) {
  const char *support = getenv("AIRDECK_TEST_SUPPORT");
  return std::string(support ? support : "tests/support") + "/" + name;
}

// A free UDP port on 127.0.0.1 (bound and released).
inline int FreeUdpPort() {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
    throw std::runtime_error("no free port");
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// hostapd as a RADIUS server with its built-in EAP server; certificates from tlstest::Pki.
class Hostapd {
public:
  Hostapd(const tlstest::TempFolder &dir, const std::string &extraConfig = "") : dir_(dir) {
    tlstest::WriteText(dir / "radius_clients", "127.0.0.1/32 " + secret + "\n");
    tlstest::WriteText(dir / "eap_users",
                   "\"tlsuser\" TLS\n"
                   "\"ttlsuser\" TTLS\n"
                   "\"ttlsuser\" TTLS-PAP,TTLS-CHAP \"ttls password\" [2]\n"
                   "\"md5user\" MD5 \"md5 secret\"\n"
                   "\"mschapuser\" MSCHAPV2 \"clientPass\"\n"
                   "\"gtcuser\" GTC \"gtc token\"\n");
    for (int attempt = 0; attempt < 5 && pid_ <= 0; ++attempt) {
      port = FreeUdpPort();
      std::string config =
          "driver=none\nlogger_stdout=-1\nlogger_stdout_level=0\n"
          "radius_server_clients=" + dir / "radius_clients" + "\n" +
          "radius_server_auth_port=" + std::to_string(port) + "\n" +
          "eap_server=1\neap_user_file=" + dir / "eap_users" + "\n" +
          "ca_cert=" + dir / "ca.pem" + "\nserver_cert=" + dir / "server.pem" + "\n" +
          "private_key=" + dir / "server.key" + "\n" +
          "tls_flags=[ENABLE-TLSv1.0][DISABLE-TLSv1.1][DISABLE-TLSv1.2][DISABLE-TLSv1.3]\n"
          "openssl_ciphers=AES128-SHA:@SECLEVEL=0\n" + extraConfig;
      tlstest::WriteText(dir / "hostapd.conf", config);
      Start();
    }
    if (pid_ <= 0) throw std::runtime_error("hostapd did not start: " + tlstest::ReadText(dir / "hostapd.log"));
  }
  ~Hostapd() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  Hostapd(const Hostapd &) = delete;
  Hostapd &operator=(const Hostapd &) = delete;

  std::string Log() const { return tlstest::ReadText(dir_ / "hostapd.log"); }

  // Relays one EAP packet for the user; the State of the previous answer travels along.
  RadiusAnswer Relay(const std::string &user, const Bytes &eap) {
    auto r = testsupport::runProcess({"python3", SupportFile("eap_radius_client.py"),
                                      std::to_string(port), secret, user, state_, Hex(eap)});
    if (!r.ok()) throw std::runtime_error("radius client failed: " + r.err);
    RadiusAnswer a;
    std::istringstream lines(r.out);
    std::string key, value;
    while (lines >> key >> value) {
      if (key == "CODE") a.code = value;
      else if (key == "STATE") a.state = value;
      else if (key == "EAP" && value != "-") a.eap = FromHex(value);
      else if (key == "RECV") a.recvKey = FromHex(value);
      else if (key == "SEND") a.sendKey = FromHex(value);
    }
    state_ = a.state;
    return a;
  }
  void ResetState() { state_ = "-"; }

  int port = 0;
  std::string secret = "radius-test-secret";

private:
  void Start() {
    std::string log = dir_ / "hostapd.log";
    std::remove(log.c_str());
    pid_t pid = fork();
    if (pid == 0) {
      // The server goes away with the test, even when the test dies.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        dup2(fd, 1);
        dup2(fd, 2);
      }
      std::string conf = dir_ / "hostapd.conf";
      const char *argv[] = {"hostapd", "-dd", conf.c_str(), nullptr};
      execvp("/usr/sbin/hostapd", const_cast<char **>(argv));
      _exit(127);
    }
    if (pid < 0) return;
    // Wait for the server to finish its set-up (it logs this line), or for it to exit.
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return;
      if (tlstest::ReadText(log).find("Setup of interface done.") != std::string::npos) {
        pid_ = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

  const tlstest::TempFolder &dir_;
  pid_t pid_ = -1;
  std::string state_ = "-";
};

}  // namespace eaptest
