/*
 * Unpacks a zip archive into a folder so that the destination is replaced only after complete
 * success. A first pass over the entries checks names, types, encryption and sizes without writing
 * anything. A second pass writes them to a temporary folder next to the destination, holding each
 * file to its declared size. Renames then swap the new folder in, and the old one is put back if
 * the last step fails. Failures return false with a reason in error, when the caller passed one.
 */
#include "skin/Skin_Archive_Extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/Files.h"

namespace skin {
namespace {

struct ArchiveCloser {
  // Discarding closes the archive without trying to write changes back, which suits one that is
  // only read.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives "." so the result can always be used as
// a folder path.
std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Returns false so that a caller can record the reason and leave in one statement; a null error is
// accepted.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool Skin_Archive_Extractor::Is_Safe_Entry_Name(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  size_t start = 0;
  while (start < name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string segment = name.substr(start, end - start);
    // Compares whole segments, so "a/../b" is refused while "a..b" passes.
    if (segment == "..") return false;
    if (segment.empty() && end != name.size() - 1 && end != name.size()) return false;  // "a//b"
    start = end + 1;
  }
  return true;
}

bool Skin_Archive_Extractor::Unpack(const std::string& archive, const std::string& destination,
                                    std::string* error) const {
  int zerr = 0;
  // ZIP_CHECKCONS has libzip run extra consistency checks on the archive and refuse to open it if
  // they fail.
  std::unique_ptr<zip_t, ArchiveCloser> z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
  if (!z) return fail(error, "not a readable zip archive");
  if (password) zip_set_default_password(z.get(), password->c_str());
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  if (count < 0 || std::uint64_t(count) > kMaximum_Entries) return fail(error, "too many entries");

  // Every entry is checked before anything is written.
  struct Entry {
    zip_uint64_t index;
    std::string name;
    bool folder;
    std::uint64_t size;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Fields of the stat are meaningful only when their valid bit is set. The size is required
    // because the second pass compares the bytes it unpacks with it.
    if (zip_stat_index(z.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return fail(error, "unreadable entry");
    std::string name = st.name;
    if (!Is_Safe_Entry_Name(name)) return fail(error, "unsafe entry name: " + name);
    // An entry enciphered with a method the library cannot read is refused here: opening it would
    // fail anyway, and the library does not free its reader on that failure.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0))
      return fail(error, "unsupported encryption: " + name);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &opsys, &attributes) != 0)
      return fail(error, "unreadable entry attributes");
    const bool folder = name.back() == '/';
    if (opsys == ZIP_OPSYS_UNIX) {
      // Unix archives keep the file mode in the upper 16 bits: 0xA1FF0000 gives octal 120777, a
      // symbolic link, which is refused. A type of 0 means that none was recorded and is accepted.
      mode_t mode = mode_t(attributes >> 16);
      mode_t type = mode & S_IFMT;
      if (type != 0 && type != S_IFREG && type != S_IFDIR) return fail(error, "link or special entry: " + name);
    }
    if (st.size > kMaximum_Entry_Size) return fail(error, "entry too large: " + name);
    total += st.size;
    if (total > kMaximum_Total_Size) return fail(error, "archive too large");
    entries.push_back({zip_uint64_t(i), name, folder, st.size});
  }

  // Unpack into a private staging folder beside the destination.
  std::string parent = parentOf(destination);
  if (!fnd::files::createDirectories(parent)) return fail(error, "cannot create " + parent);
  // Sharing the destination's parent lets the final rename work as a plain move, since rename
  // cannot cross file systems. mkdtemp replaces the six X characters in place, hence the writable,
  // null-terminated buffer.
  std::string stagingTemplate = parent + "/.skin-unpack-XXXXXX";
  std::vector<char> buffer(stagingTemplate.begin(), stagingTemplate.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return fail(error, "cannot create a staging folder");
  // Read only after mkdtemp has filled in the real name. The folder is created with mode 0700,
  // which the chmod then widens.
  const std::string staging = buffer.data();
  ::chmod(staging.c_str(), 0755);
  // From here on failures must leave through this, not through fail alone, or the staging folder
  // would stay behind.
  auto abandon = [&](const std::string& why) {
    fnd::files::removeTree(staging);
    return fail(error, why);
  };
  std::vector<char> chunk(64 * 1024);
  for (const Entry& e : entries) {
    std::string target = staging + "/" + e.name;
    if (e.folder) {
      if (!fnd::files::createDirectories(target)) return abandon("cannot create folder " + e.name);
      continue;
    }
    // An archive may list a file without, or before, an entry for its folder.
    if (!fnd::files::createDirectories(parentOf(target))) return abandon("cannot create folder for " + e.name);
    std::unique_ptr<zip_file_t, FileCloser> in(zip_fopen_index(z.get(), e.index, 0));
    if (!in) return abandon("cannot read " + e.name);
    // O_EXCL makes a second entry with the same name fail instead of overwriting the first.
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return abandon("cannot write " + e.name);
    std::uint64_t written = 0;
    bool ok = true;
    for (;;) {
      zip_int64_t n = zip_fread(in.get(), chunk.data(), chunk.size());
      if (n < 0) { ok = false; break; }
      if (n == 0) break;
      written += std::uint64_t(n);
      // The declared size is a promise: more bytes than declared is a damaged or hostile archive.
      if (written > e.size) { ok = false; break; }
      const char* p = chunk.data();
      zip_int64_t left = n;
      // write may take fewer bytes than asked, so the rest is offered again; an interrupted call
      // is simply repeated.
      while (left > 0) {
        ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) { ok = false; break; }
        p += w, left -= w;
      }
      // The break inside the write loop leaves only that loop; this one carries the failure out of
      // the read loop.
      if (!ok) break;
    }
    // Reached on success and failure alike, so the descriptor is closed once either way. An error
    // reported only at close also counts as a failed entry.
    if (::close(fd) != 0) ok = false;
    // Catches the opposite case too: data that ends before the declared size.
    if (!ok || written != e.size) return abandon("damaged entry " + e.name);
  }

  // Replace the destination only now that everything is unpacked.
  std::string previous;
  if (fnd::files::exists(destination)) {
    // Built from the unique staging name, so the old folder moves aside within the same parent.
    previous = staging + ".previous";
    if (::rename(destination.c_str(), previous.c_str()) != 0) return abandon("cannot move the old cache aside");
  }
  if (::rename(staging.c_str(), destination.c_str()) != 0) {
    if (!previous.empty()) ::rename(previous.c_str(), destination.c_str());
    return abandon("cannot move the unpacked skin into place");
  }
  // The new folder is already in place, so the result of this cleanup does not affect the return
  // value.
  if (!previous.empty()) fnd::files::removeTree(previous);
  return true;
}

}  // namespace skin
