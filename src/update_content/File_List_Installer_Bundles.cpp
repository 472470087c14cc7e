// File_List_Installer: files and bundles found on disk, bundle versions read without loading the
// bundle, and the quit request to a running companion application.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"
#include "update_content/Dotted_Version.h"
#include "update_content/File_List_Installer.h"

namespace fs = std::filesystem;

namespace update_content {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Gives the text after the last dot of the last path component, without the dot. "x/y.app" gives
// "app", while "a.b/c" gives nothing because its dot belongs to a folder name.
std::string Extension_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // For a bare name `slash` is npos, and npos + 1 wraps to 0, so the last test also catches a
  // leading dot there: ".skx" counts as a name without extension, just as "x/.skx" does.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
  return path.substr(dot + 1);
}

}  // namespace

// `file_Suffix` is given without its dot. Folders match as well as files, and with several matches
// the answer depends on the order in which the file system lists them. A folder that cannot be
// opened answers false, like one without a match.
bool File_List_Installer::Locate_First_Matching_Filetype(const std::string& folder, const std::string& file_Suffix,
                                                         std::optional<std::string>* located_Item) {
  if (located_Item) located_Item->reset();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!fnd::equalsIgnoringCase(Extension_Of(name), file_Suffix)) continue;
    if (located_Item) *located_Item = folder + "/" + name;
    return true;
  }
  return false;
}

// Walks the tree once, sending each entry through the suffix and name filters first. Plain mode
// stops at the first entry left over; bundle mode goes on to read identifier and version, and
// either stops at the exact version or remembers the highest one until the walk ends.
bool File_List_Installer::Locate_Copy_First_Matching_File_Item(
    const std::optional<std::string>& folder, bool, const std::optional<std::string>& optional_Matching_Item_Name,
    bool allow_Item_Name_Substring, bool item_Is_Folder_Or_Bundle, const std::optional<std::string>& optional_Matching_Item_Suffix,
    bool must_Match_Unix_File_Suffix, const std::optional<std::string>& optional_CFBundleIdentifier,
    bool match_CFBundleIdentifier, std::uint64_t optional_Dotted_Rev_Version_To_Match, bool match_Exact_Dotted_Rev_Version,
    std::optional<std::string>* located_Copied_Item) {
  if (located_Copied_Item) located_Copied_Item->reset();
  // Paths of three characters or fewer are refused, which keeps "/" and similar very short roots
  // from being walked whole.
  if (!folder || folder->size() <= 3) return false;
  std::error_code error;
  if (!fs::exists(*folder, error)) return false;
  // The skip request comes before the first entry, where it has nothing to skip: the whole tree is
  // walked.
  const std::string name = optional_Matching_Item_Name.value_or("");
  const std::string wanted_Identifier = optional_CFBundleIdentifier.value_or("");
  std::optional<std::string> chosen;
  std::optional<std::string> newest;
  std::uint64_t best_Version = 0;
  bool ended = false;
  // An error while advancing ends the walk without failing the call: a bundle already remembered
  // in `newest` can still be the answer.
  for (fs::recursive_directory_iterator entry(*folder, error), end; !error && entry != end; entry.increment(error)) {
    const std::string full_Path = entry->path().string();
    // Names are compared as paths below `folder`, so the separator must go too, unless `folder`
    // already ends in one. For "/opt/x" the entry "/opt/x/a/b" becomes "a/b".
    const std::string relative = full_Path.substr(folder->size() + (folder->back() == '/' ? 0 : 1));
    if (must_Match_Unix_File_Suffix) {
      const std::string suffix = optional_Matching_Item_Suffix.value_or("");
      // The suffix needs at least two characters and no dot. With the suffix test switched on, a
      // missing or shorter suffix rejects every entry instead of letting them through.
      if (suffix.size() < 2 || !fnd::equalsIgnoringCase(suffix, Extension_Of(relative))) continue;
    }
    // Without the substring option an item deeper down matches only if `name` holds its whole
    // relative path. With it, entries inside a matching folder match too, since their relative
    // path contains the folder's name.
    if (!name.empty() && !fnd::equalsIgnoringCase(relative, name) &&
        !(allow_Item_Name_Substring && fnd::containsIgnoringCase(relative, name)))
      continue;
    std::error_code status_Error;
    if (!item_Is_Folder_Or_Bundle) {
      // Version and identifier belong to bundles, so asking for either in plain mode finds
      // nothing.
      if (match_Exact_Dotted_Rev_Version || match_CFBundleIdentifier) continue;
      // The check follows symbolic links, so a link whose target is gone is passed over.
      if (!fs::exists(entry->path(), status_Error)) continue;
      chosen = full_Path;
      ended = true;
      break;
    }
    if (!fs::is_directory(entry->path(), status_Error)) continue;
    std::optional<std::string> identifier;
    // Bundle mode needs both the flag and a non-empty wanted identifier; without them no folder
    // qualifies. A rejected folder is still descended into, so a bundle nested inside another can
    // be found.
    if (!match_CFBundleIdentifier || wanted_Identifier.empty() || !Get_Unopenned_Bundle_Identifier(full_Path, &identifier) ||
        !identifier || identifier->empty() || !fnd::equalsIgnoringCase(*identifier, wanted_Identifier))
      continue;
    std::uint32_t classic = 0;
    std::uint64_t dotted = 0;
    bool dotted_Good = false;
    Get_Unopenned_Bundle_Path_Versions(full_Path, &classic, true, &dotted, &dotted_Good);
    // A known classic version is not enough here, because the choice below compares dotted
    // versions only.
    if (!dotted_Good) {
      Log(fnd::substitute("IGNORE IGNORE : BUNDLE without version matched partial %@", wanted_Identifier));
      continue;
    }
    Log(fnd::substitute("IGNORE IGNORE : BUNDLE with version matched partial %@", wanted_Identifier));
    if (match_Exact_Dotted_Rev_Version) {
      if (dotted == optional_Dotted_Rev_Version_To_Match) {
        Log(fnd::substitute("IGNORE IGNORE : BUNDLE matched exact version of %@", wanted_Identifier));
        chosen = full_Path;
        ended = true;
        break;
      }
    } else if (dotted > best_Version) {
      // Only a strictly higher version replaces the remembered one: of two equal bundles the first
      // met stays, and a bundle of version 0 is never chosen.
      Log(fnd::substitute("IGNORE IGNORE : BUNDLE found a version of %@", wanted_Identifier));
      best_Version = dotted;
      newest = full_Path;
    }
  }
  // In exact mode a miss stays a miss; there is no falling back to the newest bundle.
  if (!match_Exact_Dotted_Rev_Version && !ended && best_Version > 0 && newest) {
    Log(fnd::substitute("IGNORE IGNORE : BUNDLE matched arbitrary newest version : %@", *newest));
    chosen = newest;
  }
  if (located_Copied_Item) *located_Copied_Item = chosen;
  return chosen.has_value();
}

bool File_List_Installer::Get_Unopenned_Bundle_Identifier(const std::string& path, std::optional<std::string>* bundle_Identifier) {
  if (bundle_Identifier) bundle_Identifier->reset();
  fnd::Value info;
  if (path.empty() || !fnd::Bundle::infoDictionaryAtPath(path, info).ok) return false;
  const std::string* identifier = info["CFBundleIdentifier"].string();
  // A caller that passes no place for the identifier gets false even when the bundle has one.
  if (!identifier || !bundle_Identifier) return false;
  *bundle_Identifier = *identifier;
  return true;
}

// The outputs are cleared before anything can fail, so they are defined on each return. The two
// versions are worked out independently, and a failed dotted version leaves the classic one and
// its answer standing.
bool File_List_Installer::Get_Unopenned_Bundle_Path_Versions(const std::optional<std::string>& path,
                                                             std::uint32_t* classic_Mac_Version, bool allow_Internal_Version,
                                                             std::uint64_t* fancier_64_Bit_Dotted_Version,
                                                             bool* fancier_64_Bit_Is_Good) {
  if (classic_Mac_Version) *classic_Mac_Version = 0;
  if (fancier_64_Bit_Dotted_Version) *fancier_64_Bit_Dotted_Version = 0;
  if (fancier_64_Bit_Is_Good) *fancier_64_Bit_Is_Good = false;
  if (!path || path->empty()) return false;
  const std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::bundleWithPath(*path);
  if (!bundle) return false;
  const fnd::Value& info = bundle->infoDictionary();
  const std::string* bundle_Version = info["CFBundleVersion"].string();
  const std::uint32_t classic = bundle_Version ? Classic_Version_Number(*bundle_Version) : 0;
  if (classic_Mac_Version) *classic_Mac_Version = classic;
  bool answer = classic != 0;

  const std::string* internal = allow_Internal_Version ? info["Bundle_Internal_Version"].string() : nullptr;
  // An internal version that is present but cannot be converted is not replaced by
  // "CFBundleVersion".
  const std::string* chosen = internal ? internal : bundle_Version;
  if (!chosen) return answer;
  std::string text = *chosen;
  // The cut also applies to a "CFBundleVersion" used as the substitute: "2.1.4 beta" is converted
  // as "2.1.4". A text starting with a blank or comma has no dotted version.
  if (allow_Internal_Version) {
    const std::size_t cut = text.find_first_of(" ,\t\n\r\v\f");
    if (cut == 0) return answer;
    if (cut != std::string::npos) text.erase(cut);
  }
  std::uint64_t dotted = 0;
  if (Dotted_Version::Convert_Version_String_To_Integer_64(text, &dotted)) {
    if (fancier_64_Bit_Dotted_Version) *fancier_64_Bit_Dotted_Version = dotted;
    if (fancier_64_Bit_Is_Good) *fancier_64_Bit_Is_Good = true;
    answer = true;
  }
  return answer;
}

// "1.2.3b4" gives 0x01236004 and "1.2.3" gives 0x01238000. Stage values rise from development to
// final, so comparing the numbers orders a beta before its release. The stage byte is never 0 in a
// valid result, which leaves 0 free to mean a malformed text.
std::uint32_t File_List_Installer::Classic_Version_Number(const std::string& text) {
  // major[.minor[.bug]][stage non-release]: major 1 or 2 digits, minor and bug one digit each, stage
  // d (development), a (alpha), b (beta) or f/fc (final candidate) with up to three digits below 256.
  std::size_t i = 0;
  // Reads at most `most` digits from `i` on and leaves further ones unread. In "1.10" the minor
  // takes the "1", and the remaining "0" is then refused as an unknown stage letter.
  auto digits = [&](std::size_t most, std::uint32_t* value) {
    std::size_t count = 0;
    *value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && count < most) {
      *value = *value * 10 + static_cast<std::uint32_t>(text[i++] - '0');
      ++count;
    }
    return count > 0;
  };
  std::uint32_t major = 0, minor = 0, bug = 0, stage = 0x80, non_Release = 0;
  if (!digits(2, &major)) return 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits(1, &minor)) return 0;
    if (i < text.size() && text[i] == '.') {
      ++i;
      if (!digits(1, &bug)) return 0;
    }
  }
  if (i < text.size()) {
    switch (text[i]) {
      case 'd': stage = 0x20; break;
      case 'a': stage = 0x40; break;
      case 'b': stage = 0x60; break;
      case 'f': stage = 0x80; break;
      default: return 0;
    }
    ++i;
    // Only "f" can have set 0x80 at this point, so "fc" is accepted but "bc" is not. A stage
    // letter without a number, as in "1.2f", is refused.
    if (stage == 0x80 && i < text.size() && text[i] == 'c') ++i;
    if (!digits(3, &non_Release) || non_Release > 255) return 0;
  }
  if (i != text.size()) return 0;
  // Decimal digits go into separate half bytes: major 12 becomes 0x12, so "12.3" gives 0x12308000.
  const std::uint32_t major_Bcd = (major / 10) << 4 | (major % 10);
  return major_Bcd << 24 | minor << 20 | bug << 16 | stage << 8 | non_Release;
}

// Finds processes through /proc, where each numeric folder is one process, and identifies them by
// the bundle their program file lies in.
int File_List_Installer::Try_To_Quit_Application_With_Bundle_Id(const std::optional<std::string>& bundle_Identifier) {
  if (!bundle_Identifier || bundle_Identifier->empty()) return -1;
  const uid_t me = ::geteuid();
  const pid_t self = ::getpid();
  int asked = 0;
  std::error_code error;
  for (fs::directory_iterator entry("/proc", error), end; !error && entry != end; entry.increment(error)) {
    const std::string pid_Text = entry->path().filename().string();
    if (pid_Text.empty() || pid_Text.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(pid_Text));
    struct stat st {};
    // Skips this process itself, processes of other users, and those that ended since the folder
    // was listed.
    if (pid == self || ::stat(entry->path().c_str(), &st) != 0 || st.st_uid != me) continue;
    std::error_code link_Error;
    const fs::path program = fs::read_symlink(entry->path() / "exe", link_Error);
    if (link_Error) continue;
    // <bundle>/Contents/MacOS/<program>
    const fs::path macos = program.parent_path();
    // For "/opt/T.app/Contents/MacOS/T" the bundle is two levels above "MacOS". Programs elsewhere
    // in a bundle are not considered.
    if (macos.filename() != "MacOS" || macos.parent_path().filename() != "Contents") continue;
    std::optional<std::string> identifier;
    if (!Get_Unopenned_Bundle_Identifier(macos.parent_path().parent_path().string(), &identifier) || !identifier ||
        !fnd::equalsIgnoringCase(*identifier, *bundle_Identifier))
      continue;
    // Only signals that could be sent count, so a process that has just gone does not turn the
    // answer into success. The loop continues because several instances may be running.
    if (::kill(pid, SIGTERM) == 0) ++asked;
  }
  return asked ? 0 : kProcess_Not_Found;
}

}  // namespace update_content
