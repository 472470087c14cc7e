// Reachability by name from the resolver and a TCP connection, against sockets of the test on
// 127.0.0.1 (no outside network): a listening port is reachable, a closed one is not, and
// malformed targets make no query.
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include "support/Local_Port.h"

#include <string>

namespace {

using testsupport::Local_Port;

TEST(Reachability, TargetForms) {
  struct Case {
    std::string text;
    // An empty optional marks text that must be refused. Without a port the expected one is "80",
    // and brackets are stripped from the host. Bare "fe80::1" is all host, so its last group is
    // not taken for a port.
    std::optional<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"updates.example.net", {{"updates.example.net", "80"}}},
      {"updates.example.net:8443", {{"updates.example.net", "8443"}}},
      {"127.0.0.1:1", {{"127.0.0.1", "1"}}},
      {"[::1]:443", {{"::1", "443"}}},
      {"[::1]", {{"::1", "80"}}},
      {"fe80::1", {{"fe80::1", "80"}}},
      {"", std::nullopt},
      {"host:", std::nullopt},
      {"host:0", std::nullopt},
      {"host:65536", std::nullopt},
      {"host:80x", std::nullopt},
      {":80", std::nullopt},
      {"two words", std::nullopt},
      {"host\n", std::nullopt},
      {"[::1", std::nullopt},
      {"[::1]443", std::nullopt},
      {"[]:80", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<platform::Reachability_Target> t = platform::parseReachabilityTarget(c.text);
    // The assertion ends the test on a mismatch, so expected is dereferenced below only when it
    // holds a value.
    ASSERT_EQ(t.has_value(), c.expected.has_value());
    if (t) {
      EXPECT_EQ(t->host, c.expected->first);
      EXPECT_EQ(t->port, c.expected->second);
    }
  }
}

TEST(Reachability, ListeningPortIsReachableClosedOneIsNot) {
  Local_Port listening(true);
  Local_Port closed(false);
  struct Case {
    const char* name;
    std::string target;
    // The return value tells whether a query was made, not whether the target answered: the
    // refusing port returns true with flags 0, while a malformed target returns false.
    bool queried;
    std::uint32_t flags;
  } cases[] = {
      {"listening port", listening.target(), true, platform::kReachability_Reachable},
      {"port that refuses", closed.target(), true, 0},
      {"malformed target", "127.0.0.1:0", false, 0},
      {"no target", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with bits set, so a result of 0 proves that the call cleared the flags, also when it
    // returns false.
    std::uint32_t flags = 0xFFFF;
    EXPECT_EQ(platform::checkReachabilityByName(c.target, &flags, 5.0), c.queried);
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace
