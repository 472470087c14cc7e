#pragma once
// A TCP socket bound to a free port of 127.0.0.1 for a test, listening (a port that accepts) or not
// (a port that refuses). Header-only and free of the project's own libraries.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace testsupport {

class Local_Port {
 public:
  explicit Local_Port(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t length = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    if (listening) EXPECT_EQ(::listen(fd_, 8), 0);
  }
  ~Local_Port() { ::close(fd_); }
  Local_Port(const Local_Port&) = delete;
  Local_Port& operator=(const Local_Port&) = delete;
  int port() const { return port_; }
  std::string target() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
