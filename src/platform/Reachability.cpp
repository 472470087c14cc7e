/*
 * Splits the text into host and port, looks the host up, and tries its addresses one after another
 * until one accepts a TCP connection. All attempts draw on a single deadline, so a slow address
 * leaves less time for those after it. The return value only says whether the text was well
 * formed; whether the host answered is told through the flags.
 */
#include "platform/Reachability.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

namespace platform {
namespace {

bool wellFormedText(const std::string& text) {
  // The bytes are read as unsigned so that those above 0x7f, as in UTF-8 names, do not turn
  // negative and count as control characters.
  for (unsigned char c : text)
    if (c <= ' ' || c == 0x7f) return false;
  return true;
}

bool validPort(const std::string& port) {
  // Five digits at most keep the sum below 100000, so it cannot overflow. Leading zeros pass:
  // "00080" is 80, while "65536" fails the range test.
  if (port.empty() || port.size() > 5) return false;
  long value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

// Connects a non-blocking socket to `address` within `timeoutMs`; true when the connection was
// accepted.
bool connectsWithin(const addrinfo& address, int timeoutMs) {
  // Non-blocking, so that connect returns at once and the wait is bounded by poll instead of the
  // kernel's own connection timeout.
  int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) return false;
  bool accepted = false;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
    accepted = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A socket turns writable when the attempt ends, whether it succeeded or failed, so SO_ERROR
    // must be read to tell the two apart. A timeout gives 0 here and leaves the answer false.
    if (ready == 1) {
      int error = 0;
      socklen_t length = sizeof error;
      accepted = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  ::close(fd);
  return accepted;
}

}  // namespace

std::optional<Reachability_Target> parseReachabilityTarget(const std::string& text) {
  if (text.empty() || !wellFormedText(text)) return std::nullopt;
  Reachability_Target target;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return std::nullopt;
    // For "[::1]:8080" the bracket closes at 4, so the host is the three characters "::1" and the
    // rest is ":8080". A colon with nothing after it gives an empty port, which the check at the
    // end refuses.
    target.host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (rest.empty()) {
      target.port = kReachability_Default_Port;
    } else if (rest.front() == ':') {
      target.port = rest.substr(1);
    } else {
      return std::nullopt;
    }
  } else {
    const size_t first = text.find(':');
    // Two colons or more can only be an IPv6 address, so "::1:8080" is taken whole as the host; a
    // port after such an address needs the brackets.
    if (first != std::string::npos && text.find(':', first + 1) != std::string::npos) {
      target.host = text;  // a bare IPv6 address
      target.port = kReachability_Default_Port;
    } else if (first != std::string::npos) {
      target.host = text.substr(0, first);
      target.port = text.substr(first + 1);
    } else {
      target.host = text;
      target.port = kReachability_Default_Port;
    }
  }
  if (target.host.empty() || !validPort(target.port)) return std::nullopt;
  return target;
}

bool checkReachabilityByName(const std::string& text, std::uint32_t* flags, double timeoutSeconds) {
  if (flags) *flags = 0;
  std::optional<Reachability_Target> target = parseReachabilityTarget(text);
  if (!target) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The port is already known to be digits, so no service name is looked up.
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(target->host.c_str(), target->port.c_str(), &hints, &found) != 0 || !found) {
    if (found) ::freeaddrinfo(found);
    return true;  // the name does not resolve: not reachable
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
  using Clock = std::chrono::steady_clock;
  // Taken after the lookup, so the resolver's time does not count. A timeout of zero or less gives
  // a deadline already reached: no address is tried and the flags stay 0.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // The cap of one day, 86400000 ms, keeps the cast to int in range for very long timeouts.
    if (connectsWithin(*a, static_cast<int>(std::min<long long>(left, 24LL * 3600 * 1000)))) {
      if (flags) *flags = kReachability_Reachable;
      break;
    }
  }
  return true;
}

}  // namespace platform
