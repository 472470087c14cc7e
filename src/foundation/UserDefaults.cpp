#include "foundation/UserDefaults.h"

#include <errno.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"

namespace fnd {
namespace {

std::mutex& globalMutex() {
  static std::mutex m;
  return m;
}
std::string& directoryOverride() {
  static std::string d;
  return d;
}
std::string& standardDomainOverride() {
  static std::string d;
  return d;
}
std::unique_ptr<UserDefaults>& standardInstance() {
  static std::unique_ptr<UserDefaults> p;
  return p;
}

// Creates `path` and its missing parents (mode 0700 for new folders).
Status makeDirectories(const std::string& path) {
  if (path.empty()) return Status::failure("no Preferences folder");
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return Status::failure(fmt::format("cannot create {}: {}", partial, std::strerror(errno)), errno);
  }
  return Status::success();
}

std::string domainPath(const std::string& directory, const std::string& domain) {
  return (directory.empty() ? UserDefaults::preferencesDirectory() : directory) + "/" + domain + ".plist";
}

// Reads a domain file. A missing file is an empty domain, not an error.
// True when `a` and `b` are written alike: the same values of the same types all the way down
// (an integer and a real of the same number are not).
bool Same_Stored_Value(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  if (const Value::Array* x = a.array()) {
    const Value::Array& y = *b.array();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!Same_Stored_Value((*x)[i], y[i])) return false;
    return true;
  }
  if (const Value::Dictionary* x = a.dictionary()) {
    const Value::Dictionary& y = *b.dictionary();
    if (x->size() != y.size()) return false;
    for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
      if (i->first != j->first || !Same_Stored_Value(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

// The values of a domain file's bytes, read from `path`.
Status parseDomain(const std::string& path, const Bytes& bytes, Value::Dictionary& out) {
  out.clear();
  Value v;
  if (auto s = plist::parse(bytes, v); !s) return Status::failure(fmt::format("cannot read {}: {}", path, s.message));
  if (!v.isDictionary()) return Status::failure(fmt::format("{} holds a {}, not a dictionary", path, v.typeName()));
  out = std::move(*v.dictionary());
  return Status::success();
}

Status readDomain(const std::string& path, Value::Dictionary& out) {
  out.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return Status::success();
  Bytes bytes;
  if (auto s = files::readFile(path, bytes, plist::ReadOptions{}.maxBytes); !s) return s;
  return parseDomain(path, bytes, out);
}

Status writeDomain(const std::string& directory, const std::string& path, const Value::Dictionary& values) {
  if (auto s = makeDirectories(directory); !s) return s;
  // Preferences may hold private values: readable by their owner only.
  return plist::writeFile(path, Value(values), plist::Format::Xml, 0600);
}

bool containsUid(const Value& v) {
  if (v.isUid()) return true;
  if (auto a = v.array())
    for (const auto& e : *a)
      if (containsUid(e)) return true;
  if (auto d = v.dictionary())
    for (const auto& [k, e] : *d)
      if (containsUid(e)) return true;
  return false;
}

// NSString integerValue: leading white space, an optional sign, digits; 0 when none.
std::int64_t leadingInteger(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t v = 0;
  bool overflow = false;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    int d = s[i] - '0';
    if (v > (INT64_MAX - d) / 10) {
      overflow = true;
      break;
    }
    v = v * 10 + d;
  }
  if (overflow) return negative ? INT64_MIN : INT64_MAX;
  return negative ? -v : v;
}

// NSString doubleValue: the leading number, 0 when none.
double leadingDouble(const std::string& s) {
  const char* p = s.c_str();
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Only decimal forms: no hex floats, "inf" or "nan" from outside text.
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (!std::isdigit(static_cast<unsigned char>(*q)) && !(*q == '.' && std::isdigit(static_cast<unsigned char>(q[1]))))
    return 0.0;
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return 0.0;
  char* end = nullptr;
  double d = std::strtod(p, &end);
  return std::isfinite(d) ? d : 0.0;
}

}  // namespace

std::string UserDefaults::preferencesDirectory() {
  {
    std::lock_guard<std::mutex> lock(globalMutex());
    if (!directoryOverride().empty()) return directoryOverride();
  }
  auto stripped = [](std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  // The XDG rules ignore relative values.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return stripped(xdg) + "/airdeck";
  std::string home;
  if (const char* h = std::getenv("HOME"); h && h[0]) {
    home = h;
  } else {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
      home = result->pw_dir;
  }
  return stripped(home) + "/.config/airdeck";
}

void UserDefaults::setPreferencesDirectory(std::string directory) {
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  std::lock_guard<std::mutex> lock(globalMutex());
  directoryOverride() = std::move(directory);
}

void UserDefaults::setStandardDomain(std::string domain) {
  std::lock_guard<std::mutex> lock(globalMutex());
  standardDomainOverride() = std::move(domain);
}

static std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}

UserDefaults& UserDefaults::standardUserDefaults() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  auto& p = standardInstance();
  if (!p) {
    std::string domain;
    {
      std::lock_guard<std::mutex> g(globalMutex());
      domain = standardDomainOverride();
    }
    if (domain.empty()) {
      if (auto main = Bundle::mainBundle()) domain = main->bundleIdentifier();
    }
    if (domain.empty()) {
      char buf[4096];
      ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
      std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "airdeck";
      domain = exe.substr(exe.rfind('/') + 1);
    }
    p = std::make_unique<UserDefaults>(domain, preferencesDirectory());
  }
  return *p;
}

void UserDefaults::resetStandardUserDefaults() {
  std::unique_ptr<UserDefaults> old;
  {
    std::lock_guard<std::mutex> lock(instanceMutex());
    old = std::move(standardInstance());
  }
  // `old` synchronizes in its destructor.
}

bool UserDefaults::isValidDomainName(const std::string& domain) {
  return !domain.empty() && domain != "." && domain != ".." && domain.find('/') == std::string::npos &&
         domain.find('\0') == std::string::npos;
}

UserDefaults::UserDefaults(std::string domain, std::string directory)
    : domain_(std::move(domain)), directory_(std::move(directory)), valid_(isValidDomainName(domain_)) {
  if (directory_.empty()) directory_ = preferencesDirectory();
  if (!valid_) lastError_ = fmt::format("\"{}\" is not a usable domain name", domain_);
}

UserDefaults::~UserDefaults() {
  bool pending;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending = !changed_.empty();
  }
  if (pending) (void)synchronize();
}

std::string UserDefaults::path() const { return domainPath(directory_, domain_); }

UserDefaults::FileStamp UserDefaults::stampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  auto nanoseconds = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = nanoseconds(st.st_mtim);
  stamp.changed = nanoseconds(st.st_ctim);
  // A version younger than a second may be followed, within the file system's time granularity,
  // by another with the same stamp: such a stamp is not remembered.
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t newest = std::max(stamp.modified, stamp.changed);
  if (nanoseconds(now) - newest < 1000000000) return FileStamp{};
  return stamp;
}

Status UserDefaults::readLocked() const {
  const FileStamp before = stampOf(path());
  Value::Dictionary values;
  Status s = readDomain(path(), values);
  persistent_ = std::move(values);
  // A missing file has no stamp worth keeping either: it is cheap to look for again.
  if (before.exists) stamp_ = before;
  else stamp_.reset();
  readStatus_ = s;
  if (!s) lastError_ = s.message;
  return s;
}

void UserDefaults::loadLocked() const {
  if (loaded_ || !valid_) return;
  loaded_ = true;
  (void)readLocked();
}

Value UserDefaults::lookupLocked(const std::string& key) const {
  loadLocked();
  if (auto it = persistent_.find(key); it != persistent_.end()) return it->second;
  if (auto it = registered_.find(key); it != registered_.end()) return it->second;
  return Value();
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lookupLocked(key);
}

bool UserDefaults::hasPersistentKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  return persistent_.count(key) != 0;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
  Value v = objectForKey(key);
  switch (v.type()) {
    case Value::Type::String: return *v.string();
    case Value::Type::Integer: return fmt::format("{}", *v.getInteger());
    case Value::Type::Real: return fmt::format("{}", *v.getReal());
    case Value::Type::Bool: return std::string(*v.getBool() ? "1" : "0");
    default: return std::nullopt;
  }
}

bool UserDefaults::boolForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isNumber()) return v.toBool();
  if (auto s = v.string()) {
    // NSString boolValue: after white space, a sign and leading zeros, "Y", "y", "T", "t" or a
    // digit 1-9 mean YES; anything after it is ignored.
    size_t i = 0;
    while (i < s->size() && std::isspace(static_cast<unsigned char>((*s)[i]))) ++i;
    if (i < s->size() && ((*s)[i] == '+' || (*s)[i] == '-')) ++i;
    while (i < s->size() && (*s)[i] == '0') ++i;
    if (i == s->size()) return false;
    char c = (*s)[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
  }
  return false;
}

std::int64_t UserDefaults::integerForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isNumber()) return v.toInteger();
  if (auto s = v.string()) return leadingInteger(*s);
  return 0;
}

double UserDefaults::doubleForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (v.isNumber()) return v.toReal();
  if (auto s = v.string()) return leadingDouble(*s);
  return 0.0;
}

std::optional<Value::Array> UserDefaults::arrayForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (auto a = v.array()) return *a;
  return std::nullopt;
}

std::optional<Value::Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (auto d = v.dictionary()) return *d;
  return std::nullopt;
}

std::optional<Bytes> UserDefaults::dataForKey(const std::string& key) const {
  Value v = objectForKey(key);
  if (auto d = v.data()) return *d;
  return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
  Value v = objectForKey(key);
  auto a = v.array();
  if (!a) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& e : *a) {
    if (!e.isString()) return std::nullopt;
    out.push_back(*e.string());
  }
  return out;
}

Status UserDefaults::setObject(const std::string& key, Value value) {
  if (!value.isNull()) {
    // Only what a property list can hold is accepted, so that synchronize() can always write.
    Bytes probe;
    Status st = containsUid(value) ? Status::failure("a uid belongs in keyed archives only")
                                   : plist::serialize(Value::dictionaryOf({{key, value}}), plist::Format::Xml, probe);
    if (!st) {
      std::lock_guard<std::mutex> lock(mutex_);
      lastError_ = fmt::format("cannot store \"{}\" in {}: {}", key, domain_, st.message);
      return Status::failure(lastError_);
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!valid_) return Status::failure(lastError_);
  loadLocked();
  if (value.isNull()) persistent_.erase(key);
  else persistent_[key] = std::move(value);
  changed_.insert(key);
  return Status::success();
}

void UserDefaults::registerDefaults(const Value::Dictionary& defaults) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [k, v] : defaults) registered_[k] = v;
}

Value::Dictionary UserDefaults::registeredDefaults() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return registered_;
}

Value::Dictionary UserDefaults::dictionaryRepresentation() const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  Value::Dictionary all = registered_;
  for (const auto& [k, v] : persistent_) all[k] = v;
  return all;
}

Value::Dictionary UserDefaults::persistentValues() const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  return persistent_;
}

Status UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!valid_) return Status::failure(lastError_);
  if (changed_.empty()) {
    // Nothing of ours to write: take what others wrote, unless the file is the version already
    // held.
    if (loaded_ && stamp_ && stampOf(path()) == *stamp_) {
      if (!readStatus_) lastError_ = readStatus_.message;
      return readStatus_;
    }
    loaded_ = true;
    const Value::Dictionary held = persistent_;
    Status s = readLocked();
    if (!s) persistent_ = held;  // a damaged file leaves the values held as they were
    return s;
  }
  loadLocked();
  Value::Dictionary onDisk;
  Status readStatus = readDomain(path(), onDisk);
  // Our changed keys go over the file's current content; a damaged file is replaced.
  if (!readStatus) onDisk.clear();
  // A file that holds every marked key as it is here already is left as it is (a setting stored
  // again with the value it had is no write).
  struct stat file {};
  bool written_Already = readStatus && ::stat(path().c_str(), &file) == 0;
  for (const auto& key : changed_) {
    auto it = persistent_.find(key);
    auto there = onDisk.find(key);
    if (it == persistent_.end()) {
      if (there != onDisk.end()) written_Already = false;
      onDisk.erase(key);
    } else {
      if (there == onDisk.end() || !Same_Stored_Value(there->second, it->second)) written_Already = false;
      onDisk[key] = it->second;
    }
  }
  if (!written_Already) {
    Status w = writeDomain(directory_, path(), onDisk);
    if (!w) {
      lastError_ = w.message;
      return w;
    }
  }
  persistent_ = std::move(onDisk);
  changed_.clear();
  lastError_.clear();
  readStatus_ = Status::success();
  if (FileStamp stamp = stampOf(path()); stamp.exists) stamp_ = stamp;
  else stamp_.reset();
  return Status::success();
}

std::string UserDefaults::lastError() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_;
}

std::shared_ptr<const Value::Dictionary> UserDefaults::otherDomain(const std::string& domain,
                                                                  const std::string& directory) {
  if (!isValidDomainName(domain)) return nullptr;
  const std::string p = domainPath(directory, domain);
  // The versions of other domains' files read last, by path: asked again while a file stands
  // still, the answer is the one read (a look at the stamp instead of a read and a parse). A
  // stamp younger than a second is never trusted (stampOf): the file is read again then, and
  // parsed only when its bytes differ from the version held, so that a domain written a moment
  // ago is not parsed afresh for every question about it.
  struct Read_Version {
    FileStamp stamp;  // none while the version was too young to be told apart by it
    Bytes bytes;
    std::shared_ptr<const Value::Dictionary> values;
  };
  static std::mutex versions_Mutex;
  static std::map<std::string, Read_Version>* versions = new std::map<std::string, Read_Version>;
  constexpr size_t kMost_Versions = 32;
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    std::lock_guard<std::mutex> lock(versions_Mutex);
    versions->erase(p);
    return nullptr;
  }
  const FileStamp before = stampOf(p);
  if (before.exists) {
    std::lock_guard<std::mutex> lock(versions_Mutex);
    if (auto it = versions->find(p); it != versions->end() && it->second.stamp == before) return it->second.values;
  }
  Bytes bytes;
  const bool read = bool(files::readFile(p, bytes, plist::ReadOptions{}.maxBytes));
  std::lock_guard<std::mutex> lock(versions_Mutex);
  auto held = versions->find(p);
  if (read && held != versions->end() && held->second.bytes == bytes) {
    held->second.stamp = before;
    return held->second.values;
  }
  auto out = std::make_shared<Value::Dictionary>();
  if (!read || !parseDomain(p, bytes, *out)) {
    if (held != versions->end()) versions->erase(held);
    return nullptr;
  }
  if (versions->size() >= kMost_Versions && held == versions->end()) versions->clear();
  (*versions)[p] = Read_Version{before, std::move(bytes), out};
  return out;
}

std::optional<Value::Dictionary> UserDefaults::persistentDomainForName(const std::string& domain,
                                                                       const std::string& directory) {
  std::shared_ptr<const Value::Dictionary> values = otherDomain(domain, directory);
  if (!values) return std::nullopt;
  return *values;
}

Status UserDefaults::setPersistentDomain(const Value::Dictionary& values, const std::string& domain,
                                         const std::string& directory) {
  if (!isValidDomainName(domain)) return Status::failure(fmt::format("\"{}\" is not a usable domain name", domain));
  const std::string dir = directory.empty() ? preferencesDirectory() : directory;
  return writeDomain(dir, domainPath(dir, domain), values);
}

Status UserDefaults::removePersistentDomainForName(const std::string& domain, const std::string& directory) {
  if (!isValidDomainName(domain)) return Status::failure(fmt::format("\"{}\" is not a usable domain name", domain));
  const std::string p = domainPath(directory, domain);
  if (::unlink(p.c_str()) != 0 && errno != ENOENT)
    return Status::failure(fmt::format("cannot remove {}: {}", p, std::strerror(errno)), errno);
  return Status::success();
}

Value UserDefaults::valueForKeyInDomain(const std::string& key, const std::string& domain,
                                        const std::string& directory) {
  // One value, not a copy of the whole domain.
  std::shared_ptr<const Value::Dictionary> d = otherDomain(domain, directory);
  if (!d) return Value();
  auto it = d->find(key);
  return it == d->end() ? Value() : it->second;
}

Status UserDefaults::setValueForKeyInDomain(const std::string& key, Value value, const std::string& domain,
                                            const std::string& directory) {
  UserDefaults other(domain, directory);
  if (!isValidDomainName(domain)) return Status::failure(other.lastError());
  other.setObject(key, std::move(value));
  return other.synchronize();
}

}  // namespace fnd
