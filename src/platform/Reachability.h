#pragma once
// Whether a host can be reached, asked by name the way the platform's reachability query
// (SCNetworkCheckReachabilityByName) is asked. Here the answer comes from the resolver and a TCP
// connection: the host is reachable when one of its addresses accepts a connection to the port
// within the time given. The query blocks (the resolver, then the connection attempts), so callers
// run it on a worker thread.
//
// Thread-safe: every call works on its own sockets.

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Reachability flags, numbered as the platform's reachability service numbers them.
inline constexpr std::uint32_t kReachability_Reachable = 2;
inline constexpr std::uint32_t kReachability_Connection_Required = 4;

// The port asked when the target names none (http).
inline constexpr const char* kReachability_Default_Port = "80";

struct Reachability_Target {
  std::string host;
  std::string port;
};

// "host", "host:port", "[IPv6 address]" or "[IPv6 address]:port" (a bare IPv6 address is a host
// without port). nullopt for an empty host, a port that is not a number from 1 to 65535, or text
// with blanks or control characters.
std::optional<Reachability_Target> parseReachabilityTarget(const std::string& text);

// One blocking reachability query of `target` (the forms above). Answers true when the query
// could be made (the target is well formed), with *flags kReachability_Reachable when an address
// of the host accepted a connection and 0 when the name did not resolve or no address accepted in
// time (`timeoutSeconds` in all, the resolver not counted). Answers false with *flags 0 for a
// malformed target.
bool checkReachabilityByName(const std::string& target, std::uint32_t* flags, double timeoutSeconds = 10.0);

}  // namespace platform
