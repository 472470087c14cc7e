/*
 * Checks that directories and translated Mac paths follow the environment. Tests that depend on
 * variables set them through guards before asking for a path, and the guards put the old values
 * back when the test's scope ends. The expected strings are literal, so nothing has to exist on
 * disk.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets a variable for one scope, or unsets it when value is null. The environment belongs to the
// whole process, so a value left behind would leak into later tests.
struct EnvGuard {
  std::string name;
  // Empty means the variable was absent, which the destructor restores by unsetting it rather than
  // setting an empty string.
  std::optional<std::string> old;
  EnvGuard(const char* n, const char* value) : name(n) {
    // The text is copied before setenv runs, since that call may invalidate the pointer from
    // getenv.
    if (const char* v = std::getenv(n)) old = v;
    if (value) setenv(n, value, 1); else unsetenv(n);
  }
  ~EnvGuard() {
    if (old) setenv(name.c_str(), old->c_str(), 1); else unsetenv(name.c_str());
  }
};

using platform::Domain;
using platform::Paths;
using platform::SearchPathDirectory;

TEST(Paths, MachineWidePathsLieBelowTheRootPrefix) {
  // The trailing slash must be dropped: "/tmp/r/" gives the root "/tmp/r", so joined paths hold no
  // double slash.
  EnvGuard root("AIRDECK_ROOT", "/tmp/r/");
  EXPECT_EQ(Paths::root(), "/tmp/r");
  EXPECT_EQ(*Paths::searchPath(SearchPathDirectory::ApplicationSupport, Domain::Local), "/tmp/r/var/lib");
  EXPECT_EQ(*Paths::searchPath(SearchPathDirectory::Caches, Domain::Local), "/tmp/r/var/cache");
  EXPECT_EQ(Paths::helperSocket("com.x"), "/tmp/r/run/com.x.socket");
  EXPECT_EQ(Paths::privilegedHelperTool("com.x"), "/tmp/r/usr/libexec/airdeck/com.x");
  EXPECT_FALSE(Paths::searchPath(SearchPathDirectory::Desktop, Domain::Local).has_value());
}

TEST(Paths, EmptyRootMeansTheRealRoot) {
  EnvGuard root("AIRDECK_ROOT", nullptr);
  EXPECT_EQ(Paths::root(), "");
  EXPECT_EQ(Paths::helperSocket("a"), "/run/a.socket");
}

TEST(Paths, UserPathsFollowHomeAndXdg) {
  EnvGuard home("HOME", "/home/u");
  EnvGuard data("XDG_DATA_HOME", nullptr);
  // XDG variables count only when absolute, so this one falls back to .cache below HOME.
  EnvGuard cache("XDG_CACHE_HOME", "relative/ignored");
  EnvGuard config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(*Paths::searchPath(SearchPathDirectory::ApplicationSupport, Domain::User), "/home/u/.local/share");
  EXPECT_EQ(*Paths::searchPath(SearchPathDirectory::Caches, Domain::User), "/home/u/.cache");
  EXPECT_EQ(*Paths::searchPath(SearchPathDirectory::Preferences, Domain::User), "/cfg/airdeck");
}

TEST(Paths, MapsMacPathsThroughTheTable) {
  EnvGuard root("AIRDECK_ROOT", "/R");
  EnvGuard home("HOME", "/home/u");
  EnvGuard data("XDG_DATA_HOME", nullptr);
  EnvGuard cache("XDG_CACHE_HOME", nullptr);
  // "~" paths go below HOME without the root prefix; the others get "/R", even "/usr/bin/unzip",
  // whose remainder stays unchanged.
  struct Case { const char* mac; const char* linux_; } cases[] = {
      {"/Library/Application Support/airdeck/x.plist", "/R/var/lib/airdeck/x.plist"},
      {"/Library/Caches/airdeck", "/R/var/cache/airdeck"},
      {"~/Library/Caches/airdeck/a", "/home/u/.cache/airdeck/a"},
      {"~/Library/Application Support", "/home/u/.local/share"},
      {"/var/run/com.x.socket", "/R/run/com.x.socket"},
      {"/Library/LaunchDaemons/com.x.plist", "/R/etc/airdeck/LaunchDaemons/com.x.plist"},
      {"/usr/bin/unzip", "/R/usr/bin/unzip"},
  };
  for (const auto& c : cases) EXPECT_EQ(Paths::mapMacPath(c.mac), c.linux_) << c.mac;
}

TEST(Paths, ChildPathRefusesEscapes) {
  EXPECT_EQ(*Paths::childPath("/a", "b.plist"), "/a/b.plist");
  // A child must be one plain name: empty, dot names and anything with a slash give no path.
  for (const char* bad : {"", ".", "..", "x/y", "/etc"}) EXPECT_FALSE(Paths::childPath("/a", bad)) << bad;
}

}  // namespace
