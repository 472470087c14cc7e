#pragma once
// fnd::UserDefaults: NSUserDefaults for this program. Each domain (an identifier such as
// "com.example.airdeck") is an XML property list "<domain>.plist" in the Preferences folder,
// holding one dictionary. Lookups search the domain's own (persistent) values first and the
// registered defaults second; registered defaults are volatile and never written.
//
// The Preferences folder is $XDG_CONFIG_HOME/airdeck (else $HOME/.config/airdeck), the same as
// platform::Paths' user Preferences folder; the program or a test may set another one with
// setPreferencesDirectory() before the first use.
//
// Values are read from disk on first use and kept in memory. Setters change memory at once and
// mark the key; synchronize() merges the marked keys into the current file content (so keys
// that another process wrote meanwhile survive), writes the file atomically (unless the file holds
// every marked key as it is in memory already) and re-reads what others changed. With nothing pending, a file that is still the one last read or written (same
// inode, size, modification and change times, all older than a second) is not read again. The standard defaults synchronize once more when the process exits.
// A damaged or unreadable file reads as an empty domain; the reason is kept in lastError().
//
// Thread-safe: any thread may read or write.
//
// Getter conversions follow NSUserDefaults:
//   stringForKey   a string; a number gives its decimal text; anything else nullopt
//   boolForKey     a number: non-zero; a string: NSString boolValue (after white space, a sign
//                  and leading zeros, a "Y", "y", "T", "t" or digit 1-9 is YES: "YES", "true",
//                  "1", "007" YES; "NO", "0", "false", "Disabled" NO); anything else NO
//   integerForKey  a number (reals truncated); a string: its leading integer ("12abc" 12,
//                  " -3" -3, "x" 0); a bool 0/1; else 0
//   doubleForKey / floatForKey   a number; a string: its leading number; else 0
//   arrayForKey, dictionaryForKey, dataForKey, stringArrayForKey   that kind only, else nullopt
// An absent key is distinct from false or 0: objectForKey gives a null Value and
// hasKey() answers false.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/Value.h"

namespace fnd {

class UserDefaults {
 public:
  // The folder domain files live in (see above).
  static std::string preferencesDirectory();
  static void setPreferencesDirectory(std::string directory);

  // The defaults of the running program. Their domain is the one given to setStandardDomain(),
  // else the main bundle's CFBundleIdentifier, else the executable's name.
  static UserDefaults& standardUserDefaults();
  static void setStandardDomain(std::string domain);
  // Drops the standard defaults (after synchronizing them) so the next standardUserDefaults()
  // starts afresh; for tests and for a changed Preferences folder.
  static void resetStandardUserDefaults();

  // A domain name is usable when it is non-empty, not "." or "..", and has no "/" or NUL: it
  // becomes a file name.
  static bool isValidDomainName(const std::string& domain);

  // Defaults for `domain` in `directory` (the Preferences folder when empty). An invalid domain
  // name gives an object whose every write fails and that reads nothing.
  explicit UserDefaults(std::string domain, std::string directory = {});
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  const std::string& domain() const { return domain_; }
  // The file of this domain.
  std::string path() const;

  // --- reading
  Value objectForKey(const std::string& key) const;
  bool hasKey(const std::string& key) const { return !objectForKey(key).isNull(); }
  // True when the domain itself (not a registered default) holds the key.
  bool hasPersistentKey(const std::string& key) const;
  std::optional<std::string> stringForKey(const std::string& key) const;
  bool boolForKey(const std::string& key) const;
  std::int64_t integerForKey(const std::string& key) const;
  double doubleForKey(const std::string& key) const;
  float floatForKey(const std::string& key) const { return static_cast<float>(doubleForKey(key)); }
  std::optional<Value::Array> arrayForKey(const std::string& key) const;
  std::optional<Value::Dictionary> dictionaryForKey(const std::string& key) const;
  std::optional<Bytes> dataForKey(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;

  // --- writing (a null Value removes the key). A value that a property list cannot hold (a null
  // or uid inside it, text that is not UTF-8 or holds control characters) is refused and the
  // key keeps its old value; so is any write to an invalid domain.
  Status setObject(const std::string& key, Value value);
  Status setBool(const std::string& key, bool value) { return setObject(key, Value(value)); }
  Status setInteger(const std::string& key, std::int64_t value) { return setObject(key, Value(value)); }
  Status setDouble(const std::string& key, double value) { return setObject(key, Value(value)); }
  Status setFloat(const std::string& key, float value) { return setObject(key, Value(static_cast<double>(value))); }
  Status setString(const std::string& key, std::string value) { return setObject(key, Value(std::move(value))); }
  Status removeObjectForKey(const std::string& key) { return setObject(key, Value()); }

  // Registered (volatile) defaults: merged into the registration domain, replacing equal keys.
  void registerDefaults(const Value::Dictionary& defaults);
  Value::Dictionary registeredDefaults() const;

  // --- enumerating
  // Every key with its value: registered defaults overlaid by the domain's own values.
  Value::Dictionary dictionaryRepresentation() const;
  // The domain's own values only.
  Value::Dictionary persistentValues() const;

  // Writes pending changes and reads changes made by others. Fails (with the reason) when the
  // file cannot be written; the pending changes are kept for the next attempt.
  Status synchronize();
  // The last read or write problem, empty when none.
  std::string lastError() const;

  // --- other domains, by identifier (NSUserDefaults persistentDomainForName: and friends).
  // These go straight to the domain's file in `directory` (the Preferences folder when empty).
  static std::optional<Value::Dictionary> persistentDomainForName(const std::string& domain,
                                                                  const std::string& directory = {});
  static Status setPersistentDomain(const Value::Dictionary& values, const std::string& domain,
                                    const std::string& directory = {});
  static Status removePersistentDomainForName(const std::string& domain, const std::string& directory = {});
  // One key of another domain (CFPreferencesCopyAppValue / SetAppValue + synchronize).
  static Value valueForKeyInDomain(const std::string& key, const std::string& domain,
                                   const std::string& directory = {});
  static Status setValueForKeyInDomain(const std::string& key, Value value, const std::string& domain,
                                       const std::string& directory = {});

 private:
  // What identifies one version of the domain file.
  struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;  // times in nanoseconds
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp stampOf(const std::string& path);
  // Another domain's values as its file holds them now, shared with the version held from the last
  // read while the file stands still; null when there is no such domain or file, or it is unreadable.
  static std::shared_ptr<const Value::Dictionary> otherDomain(const std::string& domain, const std::string& directory);
  // Reads the file into persistent_ and remembers its stamp and the outcome.
  Status readLocked() const;
  void loadLocked() const;
  Value lookupLocked(const std::string& key) const;

  std::string domain_;
  std::string directory_;
  bool valid_;
  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable Value::Dictionary persistent_;
  Value::Dictionary registered_;
  std::set<std::string> changed_;  // keys set or removed since the last synchronize
  mutable std::string lastError_;
  // The file version persistent_ was last read from or written to, and how that read went.
  mutable std::optional<FileStamp> stamp_;
  mutable Status readStatus_ = Status::success();
};

}  // namespace fnd
