/*
 * Opens bundle folders: reads Contents/Info.plist, finds resources, localized strings and
 * executables, and loads the bundle's code to make its principal object. Localized lookups build
 * on one chain: preferredLanguages() gives the wanted languages, localizations() the .lproj
 * folders present, and preferredLocalizations() matches the two into the search order. The main
 * bundle and the path and language overrides are shared by the process under staticMutex(); a
 * bundle's caches and library handle are under its own mutex_. Neither lock is recursive, so
 * methods release theirs before calling another that takes the same one.
 */
#include "foundation/Bundle.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/Loadable_Code.h"
#include "foundation/PropertyList.h"

namespace fnd {
namespace {

// Guards the three statics below. They live inside functions so that they are constructed on first
// use, even when that happens during another file's static initialization.
std::mutex& staticMutex() {
  static std::mutex m;
  return m;
}
std::string& mainPathOverride() {
  static std::string p;
  return p;
}
std::shared_ptr<Bundle>& mainInstance() {
  static std::shared_ptr<Bundle> b;
  return b;
}
std::optional<std::vector<std::string>>& languagesOverride() {
  static std::optional<std::vector<std::string>> l;
  return l;
}

bool isDirectory(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool isFile(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A single path component that stays inside its folder.
bool safeComponent(const std::string& s) {
  // The NUL test matters because c_str() would end the path there, and the file opened would
  // differ from the name that was checked.
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}
// A relative folder path whose every component is safe (empty is fine).
bool safeRelative(const std::string& s) {
  if (s.empty()) return true;
  size_t start = 0;
  // `<=` lets a trailing slash be seen: for "a/" the second round starts at 2, the size, finds an
  // empty part and rejects it. "/a" and "a//b" fail on their empty parts as well.
  while (start <= s.size()) {
    size_t slash = s.find('/', start);
    std::string part = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!safeComponent(part)) return false;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

std::string join(const std::string& a, const std::string& b) { return b.empty() ? a : a + "/" + b; }

std::vector<std::string> listDirectory(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  // readdir() gives no fixed order; sorting makes the results repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Older bundles name their folders by the English word, such as English.lproj; null for a code
// without such a name.
const char* traditionalName(const std::string& lang) {
  static const std::pair<const char*, const char*> table[] = {
      {"en", "English"}, {"fr", "French"},  {"de", "German"},     {"es", "Spanish"}, {"it", "Italian"},
      {"ja", "Japanese"}, {"nl", "Dutch"},  {"pt", "Portuguese"}, {"sv", "Swedish"}, {"da", "Danish"},
      {"fi", "Finnish"}, {"no", "Norwegian"}, {"ko", "Korean"},   {"zh", "Chinese"}};
  for (const auto& [code, name] : table)
    if (lang == code) return name;
  return nullptr;
}

// "fr_CA.UTF-8@euro" -> "fr_CA"; "C" and "POSIX" -> "".
std::string languageOfLocale(std::string s) {
  // The suffix is cut first, so "C.UTF-8" also becomes "C" and gives no language. A dash is turned
  // into an underscore: "pt-BR" gives "pt_BR".
  if (auto p = s.find_first_of(".@"); p != std::string::npos) s.erase(p);
  if (s == "C" || s == "POSIX") return {};
  std::replace(s.begin(), s.end(), '-', '_');
  return s;
}

std::string executableOfProcess() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink() does not terminate the text, so the length it returns sets the end.
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash, or an empty one, gives ".".
std::string dirName(const std::string& p) {
  auto slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : p.substr(0, slash);
}


}  // namespace

std::shared_ptr<Bundle> Bundle::mainBundle() {
  std::lock_guard<std::mutex> lock(staticMutex());
  auto& main = mainInstance();
  if (main) return main;
  // The override wins. Otherwise an executable /opt/X.app/Contents/MacOS/x gives the bundle
  // /opt/X.app, while /usr/bin/x, outside such a layout, gives its own folder /usr/bin.
  std::string path = mainPathOverride();
  if (path.empty()) {
    std::string exe = executableOfProcess();
    std::string macos = dirName(exe);
    std::string contents = dirName(macos);
    std::string top = dirName(contents);
    auto endsWith = [](const std::string& s, const std::string& tail) {
      return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith(macos, "/Contents/MacOS") && endsWith(top, ".app")) path = top;
    else path = macos;
  }
  Status ignored;
  // Runs under staticMutex(), so bundleWithPath() must not take that lock. On failure the instance
  // stays null and the next call tries again.
  main = bundleWithPath(path, &ignored);
  return main;
}

void Bundle::setMainBundlePath(std::string path) {
  std::lock_guard<std::mutex> lock(staticMutex());
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  mainPathOverride() = std::move(path);
  // The next mainBundle() builds a new instance; holders of the old pointer keep the old bundle.
  // An empty path brings back the detection from the executable.
  mainInstance().reset();
}

Status Bundle::infoDictionaryAtPath(const std::string& bundlePath, Value& out) {
  // Set first, so that `out` is an empty dictionary on failure too. A folder without Info.plist is
  // still a bundle and succeeds with that empty dictionary.
  out = Value(Value::Dictionary{});
  const std::string info = bundlePath + "/Contents/Info.plist";
  if (!isDirectory(bundlePath)) return Status::failure(fmt::format("{} is not a bundle folder", bundlePath));
  if (!isFile(info)) return Status::success();
  Value v;
  if (auto st = plist::readFile(info, v); !st) return st;
  if (!v.isDictionary()) return Status::failure(fmt::format("{} holds a {}, not a dictionary", info, v.typeName()));
  out = std::move(v);
  return Status::success();
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path, Status* error) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  std::shared_ptr<Bundle> b(new Bundle(p));
  Status st = infoDictionaryAtPath(p, b->info_);
  // Written on success as well, so the caller can test it without resetting it first.
  if (error) *error = st;
  if (!st) return nullptr;
  return b;
}

std::vector<std::string> Bundle::preferredLanguages() {
  {
    std::lock_guard<std::mutex> lock(staticMutex());
    // An override is returned as given, without added base languages; preferredLocalizations()
    // tries the base itself.
    if (languagesOverride()) return *languagesOverride();
  }
  std::vector<std::string> out;
  // Adds a language followed by its base, without duplicates. With LANGUAGE="fr_CA:de" and
  // LANG="en_US.UTF-8" the result is fr_CA, fr, de, en_US, en.
  auto add = [&](const std::string& lang) {
    if (lang.empty()) return;
    if (std::find(out.begin(), out.end(), lang) == out.end()) out.push_back(lang);
    if (auto u = lang.find('_'); u != std::string::npos) {
      std::string base = lang.substr(0, u);
      if (std::find(out.begin(), out.end(), base) == out.end()) out.push_back(base);
    }
  };
  if (const char* l = std::getenv("LANGUAGE"); l && *l) {
    std::string list = l;
    size_t start = 0;
    while (start <= list.size()) {
      size_t colon = list.find(':', start);
      add(languageOfLocale(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start)));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // The first variable that is set and not empty decides, even when it adds nothing: LC_ALL=C
  // hides LANG.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* v = std::getenv(var); v && *v) {
      add(languageOfLocale(v));
      break;
    }
  }
  return out;
}

void Bundle::setPreferredLanguages(std::vector<std::string> languages) {
  std::lock_guard<std::mutex> lock(staticMutex());
  // An empty list removes the override, so the environment counts again.
  if (languages.empty()) languagesOverride().reset();
  else languagesOverride() = std::move(languages);
}

std::string Bundle::factorySymbolFor(const std::string& principalClass) {
  // The name becomes part of a C symbol, so only letters, digits and underscores pass, with no
  // digit in front; anything else gives an empty string. "Clock" gives "airdeck_principal_Clock".
  if (principalClass.empty() || std::isdigit(static_cast<unsigned char>(principalClass[0]))) return {};
  for (unsigned char c : principalClass)
    if (!(std::isalnum(c) || c == '_')) return {};
  return "airdeck_principal_" + principalClass;
}

Bundle::~Bundle() = default;  // loaded code stays loaded: objects it made may outlive the bundle

std::string Bundle::developmentLocalization() const {
  std::string d = info_["CFBundleDevelopmentRegion"].toString();
  return d.empty() ? "en" : d;
}

std::vector<std::string> Bundle::localizations() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (localizations_) return *localizations_;
  }
  std::vector<std::string> out;
  // The folder is read without the lock. Two threads may both scan, but the first stored list is
  // kept and returned to both.
  for (const auto& n : listDirectory(resourcePath())) {
    // The size test leaves out a folder named just ".lproj", which would give an empty
    // localization.
    if (n.size() > 6 && n.compare(n.size() - 6, 6, ".lproj") == 0 && isDirectory(resourcePath() + "/" + n))
      out.push_back(n.substr(0, n.size() - 6));
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!localizations_) localizations_ = out;
  return *localizations_;
}

std::vector<std::string> Bundle::preferredLocalizations() const {
  const auto present = localizations();
  auto has = [&](const std::string& l) { return std::find(present.begin(), present.end(), l) != present.end(); };
  std::vector<std::string> out;
  // Tries the language, its base and the base's traditional name, and takes the first one present:
  // "fr_CA" tries fr_CA, fr, French.
  auto take = [&](const std::string& lang) {
    std::vector<std::string> candidates{lang};
    if (auto u = lang.find('_'); u != std::string::npos) candidates.push_back(lang.substr(0, u));
    if (auto t = traditionalName(candidates.back())) candidates.push_back(t);
    for (const auto& c : candidates) {
      if (has(c)) {
        if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
        return true;
      }
    }
    return false;
  };
  for (const auto& lang : preferredLanguages()) {
    // Only the best matching language is taken, then the development one as a fallback. With
    // languages fr_CA, de and folders English, de, fr the result is fr, English. It can be empty
    // when neither is present.
    if (take(lang)) break;
  }
  take(developmentLocalization());
  return out;
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const {
  const Value& v = info_[key];
  if (v.isString()) {
    for (const auto& loc : preferredLocalizations()) {
      // Only string values are translated, and the first localization that has an InfoPlist table
      // decides: if the key is absent there, the plist's own value is returned.
      if (auto t = table(resourcePath() + "/" + loc + ".lproj", "InfoPlist")) {
        if (auto s = t->find(key)) return Value(*s);
        break;
      }
    }
  }
  return v;
}

std::string Bundle::executablePath() const {
  std::string exe = info_["CFBundleExecutable"].toString();
  // An empty or missing CFBundleExecutable fails here too, and so does one holding a slash.
  if (!safeComponent(exe)) return {};
  // For "Foo" the plain name is tried before "Foo.so".
  for (const std::string& name : {exe, exe + ".so"}) {
    std::string p = contentsPath() + "/MacOS/" + name;
    if (isFile(p)) return p;
  }
  return {};
}

std::string Bundle::pathForAuxiliaryExecutable(const std::string& name) const {
  if (!safeComponent(name)) return {};
  std::string p = contentsPath() + "/MacOS/" + name;
  return isFile(p) && ::access(p.c_str(), X_OK) == 0 ? p : std::string();
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type, const std::string& subdirectory,
                                    const std::string& localization) const {
  std::string file = name;
  // The type may come with or without its dot: "icon" with "png" or ".png" gives "icon.png". The
  // joined name is checked afterwards, so a slash in the type is refused as well.
  if (!type.empty()) file += type[0] == '.' ? type : "." + type;
  if (!safeComponent(file) || !safeRelative(subdirectory)) return {};
  // An explicit localization is searched alone, with no fallback to other folders.
  if (!localization.empty()) {
    if (!safeComponent(localization)) return {};
    std::string p = join(join(resourcePath() + "/" + localization + ".lproj", subdirectory), file);
    return isFile(p) ? p : std::string();
  }
  // An unlocalized file wins over a localized one of the same name.
  if (std::string p = join(join(resourcePath(), subdirectory), file); isFile(p)) return p;
  for (const auto& loc : preferredLocalizations()) {
    std::string p = join(join(resourcePath() + "/" + loc + ".lproj", subdirectory), file);
    if (isFile(p)) return p;
  }
  return {};
}

std::vector<std::string> Bundle::pathsForResourcesOfType(const std::string& type, const std::string& subdirectory) const {
  std::vector<std::string> out;
  if (!safeRelative(subdirectory)) return out;
  std::string suffix = type.empty() ? "" : (type[0] == '.' ? type : "." + type);
  std::vector<std::string> folders{join(resourcePath(), subdirectory)};
  auto locs = preferredLocalizations();
  // Only the first preferred localization is listed, after the unlocalized folder. A name present
  // in both appears twice, with different paths.
  if (!locs.empty()) folders.push_back(join(resourcePath() + "/" + locs.front() + ".lproj", subdirectory));
  for (const auto& folder : folders) {
    for (const auto& n : listDirectory(folder)) {
      // An empty type gives an empty suffix, which matches every file.
      if (n.size() < suffix.size() || n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      std::string p = folder + "/" + n;
      if (isFile(p)) out.push_back(p);
    }
  }
  return out;
}

const StringsTable* Bundle::table(const std::string& folder, const std::string& name) const {
  const std::string p = folder + "/" + name + ".strings";
  // Callers must not hold mutex_ here.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tables_.find(p);
  if (it == tables_.end()) {
    std::optional<StringsTable> t;
    if (isFile(p)) t = StringsTable::load(p);
    // A missing file is stored as an empty entry, so the disk is not asked again; a .strings file
    // added later is not noticed by this bundle.
    it = tables_.emplace(p, std::move(t)).first;
  }
  // The pointer leads into tables_, so it must not outlive the bundle.
  return it->second ? &*it->second : nullptr;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& tableName) const {
  const std::string name = tableName.empty() ? "Localizable" : tableName;
  // What the caller gets when there is no translation: the given value, or the key itself when the
  // value is empty.
  const std::string missing = value.empty() ? key : value;
  if (!safeComponent(name)) return missing;
  std::vector<std::string> folders;
  for (const auto& loc : preferredLocalizations()) folders.push_back(resourcePath() + "/" + loc + ".lproj");
  // The unlocalized folder comes last, after the preferred localizations.
  folders.push_back(resourcePath());
  for (const auto& folder : folders) {
    if (auto t = table(folder, name)) {
      if (auto s = t->find(key)) return *s;
      // The first folder that has the table decides. If the French table lacks the key, the search
      // does not go on to the English one.
      return missing;
    }
  }
  return missing;
}

Status Bundle::load() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second load is a success without work.
  if (handle_) return Status::success();
  std::string exe = executablePath();
  if (exe.empty())
    return Status::failure(fmt::format("cannot load {}: it has no executable (CFBundleExecutable \"{}\")", path_,
                                       info_["CFBundleExecutable"].toString()));
  if (auto st = checkLoadable(exe); !st) return st;
  // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL keeps
  // the bundle's symbols out of the lookup for libraries loaded later. The library's static
  // initializers run while mutex_ is held, so they must not call methods of this bundle that take
  // it.
  void* h = ::dlopen(exe.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = ::dlerror();
    return Status::failure(fmt::format("cannot load {}: {}", exe, why ? why : "unknown error"));
  }
  handle_ = h;
  return Status::success();
}

bool Bundle::isLoaded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handle_ != nullptr;
}

void* Bundle::newPrincipalObjectRaw(Status* error) {
  auto failWith = [&](Status st) -> void* {
    if (error) *error = std::move(st);
    return nullptr;
  };
  const std::string cls = principalClassName();
  if (cls.empty()) return failWith(Status::failure(fmt::format("{} names no NSPrincipalClass", path_)));
  const std::string symbol = factorySymbolFor(cls);
  if (symbol.empty())
    return failWith(Status::failure(fmt::format("{}: NSPrincipalClass \"{}\" is not a C identifier", path_, cls)));
  // Called before the lock below is taken, since load() locks mutex_ itself.
  if (auto st = load(); !st) return failWith(st);
  void* sym;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ::dlerror();
    sym = ::dlsym(handle_, symbol.c_str());
  }
  if (!sym) return failWith(Status::failure(fmt::format("{} does not export {}", executablePath(), symbol)));
  using Factory = void* (*)();
  // Called with mutex_ released, so the new object's construction may use this bundle. The result
  // is an untyped raw pointer, and the caller has to know its real type.
  void* object = reinterpret_cast<Factory>(sym)();
  if (!object) return failWith(Status::failure(fmt::format("{} made no object", symbol)));
  if (error) *error = Status::success();
  return object;
}

}  // namespace fnd
