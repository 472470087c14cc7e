// File_List_Installer: skin payloads, read from the unzip tool's output.
#include <sys/stat.h>

#include <vector>

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "update_content/File_List_Installer.h"

namespace update_content {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// The lines of the task's output, or nullopt when the task failed or its output cannot be read.
std::optional<std::vector<std::string>> Output_Lines(const app::Commandline_Task_Record* task) {
  // A non-zero exit status discards the output entirely, so a partly finished unzip is not
  // searched for skins.
  if (!task || task->termination_Status != 0 || task->temp_File_Location.empty()) return std::nullopt;
  fnd::Bytes bytes;
  if (!fnd::files::readFile(task->temp_File_Location, bytes).ok) return std::nullopt;
  std::string text = fnd::stringOf(bytes);
  if (!fnd::isValidUTF8(text)) return std::nullopt;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // The text after the last newline is a line too: "a\nb\n" gives "a", "b" and "", and an empty
    // file gives one empty line. The callers skip empty lines for this reason.
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string Extension_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot that begins the name is not an extension, so "/d/.skx" gives nothing. Without a slash,
  // npos + 1 wraps to 0, and the same test covers a bare ".skx". A dot in a folder name, as in
  // "/a.b/c", is passed over as well.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
  return path.substr(dot + 1);
}

std::string Folder_Of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // Without a slash the result is empty and not ".", which Create_Path_To_Unpacked_Special_File
  // treats as having no folder to search for.
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// With needs_Decompression 1 the destination's own extension decides; with 2 the unzip output is
// searched for a telling name; other values are never a skin. Both routes also need the
// destination to lie under the skins folder.
bool File_List_Installer::Determine_Installed_Zip_Definitely_Is_Skin(const app::Commandline_Task_Record* task,
                                                                     bool check_If_Skin_Root,
                                                                     const Package_Item_Details* item_Info,
                                                                     std::optional<std::string>* subskin_Path) {
  if (subskin_Path) subskin_Path->reset();
  if (!task || !item_Info) return false;
  const std::string destination = item_Info->installation_Path.value_or("");
  bool candidate = false;
  if (item_Info->needs_Decompression == 1) {
    candidate = fnd::equalsIgnoringCase(Extension_Of(destination), "skx");
  } else if (item_Info->needs_Decompression == 2) {
    const std::optional<std::vector<std::string>> lines = Output_Lines(task);
    if (!lines) return false;
    for (const std::string& line : *lines) {
      if (line.empty()) continue;
      // The space at the end of each pattern means the name must be followed by a space in the
      // output, so "a.skx" at the very end of a line does not match.
      const bool named = check_If_Skin_Root ? fnd::containsIgnoringCase(line, ".skx ")
                                            : fnd::containsIgnoringCase(line, "MultiMode.zip ") ||
                                                  fnd::containsIgnoringCase(line, "mobile.zip ");
      if (named) {
        candidate = true;
        // This is the raw output line, not a usable path. It is set before the destination test,
        // so it can hold text even when the result is false.
        if (subskin_Path) *subskin_Path = line;
        break;
      }
    }
  }
  return candidate && fnd::containsIgnoringCase(destination, "Defaults_Encrypted/Skins");
}

bool File_List_Installer::Determine_Installed_Skin_Payload_Subskin(const app::Commandline_Task_Record* task,
                                                                   const Package_Item_Details* item_Info,
                                                                   std::optional<std::string>* subskin_Path) {
  if (subskin_Path) subskin_Path->reset();
  std::optional<std::string> unpack_Folder;
  if (item_Info && item_Info->special_File_Location) unpack_Folder = Folder_Of(*item_Info->special_File_Location);
  const std::optional<std::vector<std::string>> lines = Output_Lines(task);
  if (!lines) return false;
  for (const std::string& line : *lines) {
    if (line.empty() || !(fnd::containsIgnoringCase(line, "multimode.zip") || fnd::containsIgnoringCase(line, "mobile.zip")))
      continue;
    // The output line may carry other text around the path, so the path is rebuilt from the unpack
    // folder and then tested on disk. A candidate that is not there is logged and the search goes
    // on; the first one that exists wins.
    const std::string path = Create_Path_To_Unpacked_Special_File(unpack_Folder, line);
    struct stat st {};
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
      if (subskin_Path) *subskin_Path = path;
      return true;
    }
    Log(fnd::substitute("CCS XML : Error : incompatible zip format line parse (residue on right side?) : %@", path));
  }
  Log(fnd::substitute("CCS XML : Note : did not find expected skin subfile : %@, nor %@", std::string("multimode.zip"),
                      std::string("mobile.zip")));
  return false;
}

// With folder "/tmp/u" and line "  inflating: /tmp/u/mobile.zip  ", the text after the folder is
// "/mobile.zip  ", which is trimmed and joined to give "/tmp/u/mobile.zip". If the folder is not
// in the line, the folder alone is returned.
std::string File_List_Installer::Create_Path_To_Unpacked_Special_File(const std::optional<std::string>& unpack_Folder,
                                                                     const std::string& raw_Zip_Text_Line) {
  const std::string folder = unpack_Folder.value_or("");
  std::string result = folder;
  // An empty folder is found nowhere.
  const std::size_t at = folder.empty() ? std::string::npos : fnd::findIgnoringCase(raw_Zip_Text_Line, folder);
  if (at == std::string::npos) return result;
  // Trailing bytes up to 32 are dropped, which covers spaces, tabs and a carriage return. The
  // folder is matched without regard to case, and the result keeps the caller's spelling of it.
  std::string remainder = raw_Zip_Text_Line.substr(at + folder.size());
  while (!remainder.empty() && static_cast<unsigned char>(remainder.back()) <= 32) remainder.pop_back();
  // Adds the separator only when neither side has one, so "/tmp/u" and "mobile.zip" do not run
  // together.
  if (folder.size() > 1 && folder.back() != '/' && (remainder.empty() || remainder.front() != '/')) result += "/";
  return result + remainder;
}

}  // namespace update_content
