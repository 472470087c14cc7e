#pragma once
// Zip archives made by the tests with the zip library: plain and enciphered entries, links and
// special entries (by their Unix mode), and archives cut short.

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <optional>
#include <string>
#include <vector>

namespace archive_test {

struct Zip_Entry {
  std::string name;
  std::string content;
  mode_t type = S_IFREG;  // S_IFLNK, S_IFIFO, ... for links and special entries
  mode_t permissions = 0644;  // the Unix permission bits stored with the entry
};

// Writes `entries` to `path` (replacing it); enciphered with `password` (AES-256) when given.
inline bool Make_Zip(const std::string& path, const std::vector<Zip_Entry>& entries,
                     const std::optional<std::string>& password = std::nullopt) {
  ::unlink(path.c_str());
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return false;
  for (const Zip_Entry& entry : entries) {
    zip_int64_t index;
    if (!entry.name.empty() && entry.name.back() == '/') {
      index = zip_dir_add(archive, entry.name.c_str(), 0);
    } else {
      // The library reads the buffer when the archive is closed; `entries` outlives that.
      zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
      index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
      if (index < 0) zip_source_free(source);
    }
    if (index < 0) {
      zip_discard(archive);
      return false;
    }
    if (entry.type != S_IFREG || entry.permissions != 0644)
      zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                       zip_uint32_t(entry.type | entry.permissions) << 16);
    if (password && entry.name.back() != '/')
      zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password->c_str());
  }
  return zip_close(archive) == 0;
}

// Cuts the file at `path` to `keep` of its bytes.
inline bool Truncate_To(const std::string& path, double keep) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::truncate(path.c_str(), off_t(double(st.st_size) * keep)) == 0;
}

}  // namespace archive_test
