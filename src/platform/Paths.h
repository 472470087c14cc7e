#pragma once
// Where things live on Linux. The original program asked the system for its search-path folders
// (Application Support, Caches, Preferences, ... in the user and the local domain) and used a few
// fixed paths; this is the one table that maps each of them to an XDG / FHS location.
//
// Every machine-wide path lies below an optional root prefix taken from AIRDECK_ROOT (empty: the
// real root), and per-user paths follow HOME and the XDG variables, so tests and ./run never need
// root or touch the real system. Nothing else in the code builds such paths by hand: add a row here.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class SearchPathDirectory {
  ApplicationSupport,  // user: $XDG_DATA_HOME            local: <root>/var/lib
  Caches,              // user: $XDG_CACHE_HOME           local: <root>/var/cache
  Preferences,         // user: $XDG_CONFIG_HOME/airdeck  local: <root>/etc/airdeck
  Desktop,             // user: $XDG_DESKTOP_DIR or ~/Desktop (no local form)
  Library,             // user: $XDG_DATA_HOME/airdeck/Library  local: <root>/var/lib/airdeck/Library
  Logs,                // user: $XDG_STATE_HOME/airdeck   local: <root>/var/log/airdeck
  Temporary,           // $TMPDIR or /tmp, in both domains
};

enum class Domain { User, Local };

class Paths {
 public:
  // The root prefix of machine-wide paths ("" when AIRDECK_ROOT is unset or empty), without a
  // trailing slash.
  static std::string root();

  // The user's home folder as the environment gives it (HOME), else from the user database.
  static std::string home();
  // The home folder of the user running the process, from the user database only; for daemons,
  // which must not trust their environment. Empty when the user is unknown.
  static std::string homeFromUserDatabase();
  // The user's Application Support folder for background programs that must not trust their
  // environment: <root prefix> + the home folder from the user database + "/.local/share".
  static std::string daemonApplicationSupport();

  // The folder that NSSearchPathForDirectoriesInDomains gave for (directory, domain). Nullopt where
  // the pair has no meaning (a machine-wide Desktop).
  static std::optional<std::string> searchPath(SearchPathDirectory directory, Domain domain);

  // Fixed locations of the original, by purpose. `name` is inserted where the original used "%s".
  static std::string helperSocket(const std::string& name);     // "/var/run/%s.socket"
  // The longest path a Unix socket can be bound or reached at (sun_path less its final zero byte).
  static constexpr std::size_t kMaxSocketPathLength = 107;
  static std::string privilegedHelperTool(const std::string& name);  // "/Library/PrivilegedHelperTools/%s"
  static std::string launchDaemonPlist(const std::string& name);  // "/Library/LaunchDaemons/%s.plist"
  static std::string runtimeDir();  // "/var/run" -> <root>/run
  // The system's network-service preferences (services, sets, service order), kept by
  // platform::NetworkServiceStore: <root>/var/lib/airdeck/SystemConfiguration/preferences.plist.
  static std::string networkServicePreferences();
  // Files that name this machine, best first, in place of the hardware serial number:
  // <root>/sys/class/dmi/id/product_serial, <root>/etc/machine-id.
  static std::vector<std::string> machineSerialNumberFiles();
  // The current user's login items (XDG autostart): $XDG_CONFIG_HOME/autostart.
  static std::string autostartDir();
  static std::string temporaryDir();

  // Maps a Mac-style absolute path ("/Library/Application Support/x", "~/Library/Caches/y",
  // "/var/run/z") through the table above. A path no row covers is returned below the root prefix
  // unchanged. Used for paths that arrive as text (templates, stored files).
  static std::string mapMacPath(const std::string& macPath);

  // `base` + "/" + `component`, refusing components that would leave `base` ("..", "/" inside, empty).
  static std::optional<std::string> childPath(const std::string& base, const std::string& component);
};

}  // namespace platform
