#pragma once
// fnd::Bundle: NSBundle for this program. A bundle is a folder laid out as
//
//   Name.app/Contents/Info.plist              the info dictionary (CFBundleIdentifier, ...)
//   Name.app/Contents/MacOS/<executable>      the program and its auxiliary executables
//   Name.app/Contents/Resources/...           resources; localised ones in <lang>.lproj/
//   Name.app/Contents/PlugIns/, Frameworks/   plug-in bundles, private libraries
//
// A plug-in bundle is Name.bundle/Contents/{Info.plist, MacOS/<CFBundleExecutable>.so}.
//
// Plug-in convention. The info dictionary's NSPrincipalClass names the plug-in's principal class
// (a C identifier, e.g. "Modem_Image_Library"). The shared object exports, with C linkage,
//
//   extern "C" void* airdeck_principal_<NSPrincipalClass>(void);
//
// which makes a new instance of that class and returns it, owned by the caller, as a pointer to
// the interface the host documents for that kind of plug-in (static_cast to the interface first,
// then to void*). AIRDECK_PRINCIPAL_CLASS(Class, Interface) below defines it. The host calls
// newPrincipalObject<Interface>() and owns what it gets.
//
// Loading refuses a shared object (or its folder) that is writable by other users, or owned by
// someone other than root or the current user: such code could have been planted.
//
// Localisation: the preferred languages come from setPreferredLanguages(), else from LANGUAGE,
// LC_ALL, LC_MESSAGES, LANG ("fr_CA.UTF-8" gives fr_CA, then fr). A bundle's localisation for a
// language is the first of <lang>.lproj, <base language>.lproj or the traditional name
// (English.lproj, French.lproj, ...) that exists; the bundle's CFBundleDevelopmentRegion (else
// "en") is the last resort.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Files.h"
#include "foundation/StringsTable.h"
#include "foundation/Value.h"

#define AIRDECK_PRINCIPAL_CLASS(ClassName, Interface)                                   \
  extern "C" __attribute__((visibility("default"))) void* airdeck_principal_##ClassName() { \
    return static_cast<void*>(static_cast<Interface*>(new ClassName()));                  \
  }

namespace fnd {

class Bundle {
 public:
  // The program's own bundle: the one set with setMainBundlePath(), else found from the
  // executable (/proc/self/exe): <X>.app when it lies in <X>.app/Contents/MacOS/, otherwise the
  // executable's folder (an unbundled program, with an empty info dictionary). Null only when
  // that folder cannot be opened.
  static std::shared_ptr<Bundle> mainBundle();
  // Sets the main bundle's path (tests, and programs started from elsewhere). Empty: find it
  // from the executable again.
  static void setMainBundlePath(std::string path);

  // Opens the bundle folder at `path` and reads its info dictionary. Fails when `path` is not a
  // folder or its Info.plist is damaged; a folder without Info.plist opens with an empty one.
  static std::shared_ptr<Bundle> bundleWithPath(const std::string& path, Status* error = nullptr);

  // Reads the info dictionary of the bundle at `path` without opening or loading it.
  static Status infoDictionaryAtPath(const std::string& bundlePath, Value& out);

  // Languages in order of preference (see above). An empty list given to the setter goes back
  // to the environment's.
  static std::vector<std::string> preferredLanguages();
  static void setPreferredLanguages(std::vector<std::string> languages);

  // The exported factory symbol for a principal class name, or empty when the name is not a C
  // identifier.
  static std::string factorySymbolFor(const std::string& principalClass);

  const std::string& bundlePath() const { return path_; }
  std::string contentsPath() const { return path_ + "/Contents"; }
  std::string resourcePath() const { return contentsPath() + "/Resources"; }
  std::string builtInPlugInsPath() const { return contentsPath() + "/PlugIns"; }
  std::string privateFrameworksPath() const { return contentsPath() + "/Frameworks"; }

  const Value& infoDictionary() const { return info_; }
  // An info dictionary value, localised from InfoPlist.strings where that table has the key
  // (string values only).
  Value objectForInfoDictionaryKey(const std::string& key) const;
  std::string bundleIdentifier() const { return info_["CFBundleIdentifier"].toString(); }
  std::string developmentLocalization() const;

  // Contents/MacOS/<CFBundleExecutable> (or the same with ".so"), when that file exists; else
  // empty.
  std::string executablePath() const;
  // Contents/MacOS/<name> when that file exists and is executable; else empty.
  std::string pathForAuxiliaryExecutable(const std::string& name) const;

  // NSBundle pathForResource:ofType:inDirectory:forLocalization: — the file "<name>.<type>"
  // (just <name> when type is empty; a type may be given with or without its dot) in Resources/
  // [subdirectory], then in the .lproj folders of the preferred localisations (or only in
  // `localization` when given). Empty when none exists. Names that would leave the bundle
  // ("..", "/") find nothing.
  std::string pathForResource(const std::string& name, const std::string& type,
                              const std::string& subdirectory = {}, const std::string& localization = {}) const;
  // Every "*.<type>" in Resources/[subdirectory] and in the preferred localisation's folder.
  std::vector<std::string> pathsForResourcesOfType(const std::string& type, const std::string& subdirectory = {}) const;

  // Localisation folders present (names without ".lproj"); the Resources folder is listed on the
  // first call and the answer kept, as a bundle's localisations do not change while it runs.
  std::vector<std::string> localizations() const;
  // This bundle's localisations in the order they are searched: the best match of the preferred
  // languages, then the development localisation.
  std::vector<std::string> preferredLocalizations() const;

  // NSBundle localizedStringForKey:value:table: — the entry for `key` in <table>.strings
  // ("Localizable" when table is empty) of the first preferred localisation that has that table
  // (or in Resources/ itself). When the key is missing: `value` when not empty, else `key`.
  std::string localizedStringForKey(const std::string& key, const std::string& value = {},
                                    const std::string& table = {}) const;

  // Loads the executable (dlopen). Loading twice is harmless.
  Status load();
  bool isLoaded() const;
  std::string principalClassName() const { return info_["NSPrincipalClass"].toString(); }
  // Loads the bundle if needed and makes a new principal object through the factory; null with
  // `error` set on any failure.
  void* newPrincipalObjectRaw(Status* error = nullptr);
  template <class Interface>
  std::unique_ptr<Interface> newPrincipalObject(Status* error = nullptr) {
    return std::unique_ptr<Interface>(static_cast<Interface*>(newPrincipalObjectRaw(error)));
  }

  ~Bundle();

 private:
  explicit Bundle(std::string path) : path_(std::move(path)) {}
  const StringsTable* table(const std::string& folder, const std::string& name) const;

  std::string path_;
  Value info_;
  mutable std::mutex mutex_;
  void* handle_ = nullptr;
  // Parsed strings tables by file path (a missing or damaged file is cached as nullopt).
  mutable std::map<std::string, std::optional<StringsTable>> tables_;
  mutable std::optional<std::vector<std::string>> localizations_;
};

}  // namespace fnd
