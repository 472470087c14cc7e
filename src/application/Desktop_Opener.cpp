// Desktop_Opener (see Desktop_Opener.h).

#include "application/Desktop_Opener.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <QProcess>
#include <QString>
#include <QStringList>

namespace application {

std::optional<std::string> Desktop_Opener::Opener_Path() { return Program_Path("xdg-open"); }

std::optional<std::string> Desktop_Opener::Program_Path(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    // An empty or relative entry would make the current folder decide what runs.
    if (folder.empty() || folder[0] != '/') continue;
    std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool Desktop_Opener::Open(const std::string& target) {
  if (target.empty()) return false;
  std::optional<std::string> opener = Opener_Path();
  if (!opener) return false;
  // "--" is not understood by xdg-open; a target is always a URL or an absolute path, so it can
  // never be taken for an option.
  if (target[0] == '-') return false;
  // Started detached: the opener outlives nothing of ours and leaves no child to reap.
  return QProcess::startDetached(QString::fromStdString(*opener), QStringList{QString::fromStdString(target)});
}

bool Desktop_Opener::Reveal_In_File_Manager(const std::string& path) {
  if (path.empty()) return false;
  std::filesystem::path p(path);
  std::error_code error;
  std::filesystem::path folder = std::filesystem::is_directory(p, error) ? p : p.parent_path();
  if (folder.empty()) return false;
  return Open(folder.string());
}

}  // namespace application
