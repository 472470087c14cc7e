#pragma once
// A private temporary folder for a test: made with mkdtemp (mode 0700) below a base folder (the
// given one, else $TMPDIR, else /tmp) and removed with everything in it when the object goes away,
// including subfolders a test left without permissions. Header-only and free of the project's own
// libraries, so every area's tests can use it.

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class TempFolder {
 public:
  // `prefix` names the folder (prefix.XXXXXX); `base` is created when missing.
  explicit TempFolder(const std::string& prefix = "airdeck-test", const std::string& base = "") {
    std::string parent = base;
    if (parent.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      parent = tmp && *tmp ? tmp : "/tmp";
    }
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    std::string pattern = parent + "/" + prefix + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
      throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    path_ = buffer.data();
  }
  ~TempFolder() { removeTree(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` inside the folder (not created).
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string operator/(const std::string& name) const { return file(name); }

  // Removes `path` and everything below it; folders without owner permissions are opened first.
  // Symbolic links are removed, never followed.
  static void removeTree(const std::string& path) {
    if (path.empty()) return;
    openUp(path);
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }

 private:
  static void openUp(const std::filesystem::path& folder) {
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    if ((st.st_mode & S_IRWXU) != S_IRWXU) ::chmod(folder.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      openUp(it->path());
  }

  std::string path_;
};

}  // namespace testsupport
