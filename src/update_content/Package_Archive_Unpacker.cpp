#include "update_content/Package_Archive_Unpacker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/DirectoryHandle.h"
#include "foundation/Files.h"

namespace update_content {
namespace {

struct Archive_Closer {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct File_Closer {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, Archive_Closer>;

struct Entry {
  zip_uint64_t index;
  std::string name;
  bool folder;
  std::uint64_t size;
  bool executable = false;  // a Unix entry with its owner's execute bit (a program, as a bundle holds)
};

constexpr const char* kStaging_Prefix = ".package-unpack-";

std::string Parent_Of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Status_Of_Open_Error(int error) {
  switch (error) {
    case ZIP_ER_NOENT: case ZIP_ER_OPEN: return Package_Archive_Unpacker::kNot_Found;
    case ZIP_ER_EOF: case ZIP_ER_READ: return Package_Archive_Unpacker::kPremature_End;
    default: return Package_Archive_Unpacker::kFormat_Error;
  }
}

int Status_Of_Read_Error(int error) {
  switch (error) {
    case ZIP_ER_NOPASSWD: case ZIP_ER_WRONGPASSWD: return Package_Archive_Unpacker::kBad_Password;
    case ZIP_ER_COMPNOTSUPP: case ZIP_ER_ENCRNOTSUPP: return Package_Archive_Unpacker::kUnsupported;
    case ZIP_ER_EOF: case ZIP_ER_READ: case ZIP_ER_SEEK: return Package_Archive_Unpacker::kPremature_End;
    default: return Package_Archive_Unpacker::kFormat_Error;
  }
}

// Opens the archive and checks every entry; 0 and the entries, or the status.
int Open_And_Check(const std::string& archive, const std::optional<std::string>& password, Archive* z,
                   std::vector<Entry>* entries, const Package_Archive_Unpacker::Limits& limits) {
  struct stat st_Archive {};
  if (::stat(archive.c_str(), &st_Archive) != 0 || !S_ISREG(st_Archive.st_mode)) return Package_Archive_Unpacker::kNot_Found;
  int error = 0;
  z->reset(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!*z) return Status_Of_Open_Error(error);
  if (password && zip_set_default_password(z->get(), password->c_str()) != 0) return Package_Archive_Unpacker::kFormat_Error;
  const zip_int64_t count = zip_get_num_entries(z->get(), 0);
  if (count < 0 || std::uint64_t(count) > limits.entries) return Package_Archive_Unpacker::kFormat_Error;
  std::uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z->get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      return Package_Archive_Unpacker::kFormat_Error;
    const std::string name = st.name;
    if (!Package_Archive_Unpacker::Is_Safe_Entry_Name(name)) return Package_Archive_Unpacker::kFormat_Error;
    // A method the library cannot read is refused before the entry is opened.
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE &&
        !zip_encryption_method_supported(st.encryption_method, 0))
      return Package_Archive_Unpacker::kUnsupported;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(z->get(), zip_uint64_t(i), 0, &opsys, &attributes) != 0)
      return Package_Archive_Unpacker::kFormat_Error;
    bool executable = false;
    if (opsys == ZIP_OPSYS_UNIX) {
      const mode_t type = mode_t(attributes >> 16) & S_IFMT;
      if (type != 0 && type != S_IFREG && type != S_IFDIR) return Package_Archive_Unpacker::kFormat_Error;
      executable = (mode_t(attributes >> 16) & S_IXUSR) != 0;
    }
    // The caps are exclusive: a size at the limit is refused, and the sum is kept from overflowing.
    if (st.size >= limits.entry_Size || st.size >= limits.total_Size - total) return Package_Archive_Unpacker::kFormat_Error;
    total += st.size;
    if (st.size >= limits.ratio_From_Size) {
      if (!(st.valid & ZIP_STAT_COMP_SIZE)) return Package_Archive_Unpacker::kFormat_Error;
      const std::uint64_t packed = st.comp_size > 0 ? st.comp_size : 1;
      if (st.size / packed >= limits.ratio) return Package_Archive_Unpacker::kFormat_Error;
    }
    entries->push_back({zip_uint64_t(i), name, name.back() == '/', st.size, executable});
  }
  return Package_Archive_Unpacker::kOk;
}

// Reads an entry through, handing each chunk to `sink` (false from the sink: a write failure).
// Answers the status.
template <typename Sink>
int Read_Entry(zip_t* z, const Entry& e, std::vector<char>& chunk, Sink sink) {
  std::unique_ptr<zip_file_t, File_Closer> in(zip_fopen_index(z, e.index, 0));
  if (!in) return Status_Of_Read_Error(zip_error_code_zip(zip_get_error(z)));
  std::uint64_t read = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(in.get(), chunk.data(), chunk.size());
    if (n < 0) return Status_Of_Read_Error(zip_error_code_zip(zip_file_get_error(in.get())));
    if (n == 0) break;
    read += std::uint64_t(n);
    // The declared size is a promise: more bytes than declared is a damaged or hostile archive.
    if (read > e.size) return Package_Archive_Unpacker::kFormat_Error;
    if (!sink(chunk.data(), std::size_t(n))) return Package_Archive_Unpacker::kDisk_Full;
  }
  return read == e.size ? Package_Archive_Unpacker::kOk : Package_Archive_Unpacker::kPremature_End;
}

bool Write_All(int fd, const char* p, std::size_t left) {
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= std::size_t(w);
  }
  return true;
}

}  // namespace

bool Package_Archive_Unpacker::Merge_Folder(const std::string& from, const std::string& to) {
  const fnd::DirectoryHandle source = fnd::DirectoryHandle::open(from);
  const fnd::DirectoryHandle target = fnd::DirectoryHandle::open(to);
  return source.valid() && target.valid() && Merge_Folder(source, target);
}

bool Package_Archive_Unpacker::Merge_Folder(const fnd::DirectoryHandle& from, const fnd::DirectoryHandle& to) {
  std::vector<std::string> names;
  if (!from.list(names).ok) return false;
  for (const std::string& name : names) {
    struct stat st_Source {}, st_Target {};
    if (!from.stat(name, st_Source)) return false;
    const bool target_Exists = to.stat(name, st_Target);
    if (S_ISDIR(st_Source.st_mode) && target_Exists && S_ISDIR(st_Target.st_mode)) {
      const fnd::DirectoryHandle inner_Source = from.below(name);
      const fnd::DirectoryHandle inner_Target = to.below(name);
      if (!inner_Source.valid() || !inner_Target.valid() || !Merge_Folder(inner_Source, inner_Target)) return false;
      continue;
    }
    // A folder in the way of a file is replaced, as the unzip tool's overwrite does not do, and so
    // is anything but a folder in the way of a folder; a link in the way is replaced itself, never
    // followed.
    if (target_Exists && (S_ISDIR(st_Source.st_mode) || S_ISDIR(st_Target.st_mode)) && !to.removeTree(name).ok) return false;
    if (!from.rename(name, to, name).ok) return false;
  }
  return true;
}

bool Package_Archive_Unpacker::Is_Safe_Entry_Name(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
  if (name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  std::size_t start = 0;
  while (start < name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string segment = name.substr(start, end - start);
    if (segment == ".." || segment == ".") return false;
    if (segment.empty() && end != name.size() - 1 && end != name.size()) return false;  // "a//b"
    start = end + 1;
  }
  return true;
}

int Package_Archive_Unpacker::Test_Archive(const std::string& archive, const std::optional<std::string>& password,
                                           std::string* listing, const Limits& limits) {
  if (listing) *listing = "Archive:  " + archive + "\n";
  Archive z;
  std::vector<Entry> entries;
  int status = Open_And_Check(archive, password, &z, &entries, limits);
  if (status != kOk) return status;
  std::vector<char> chunk(64 * 1024);
  for (const Entry& e : entries) {
    if (e.folder) continue;
    status = Read_Entry(z.get(), e, chunk, [](const char*, std::size_t) { return true; });
    if (status != kOk) return status;
    if (listing) *listing += "    testing: " + e.name + "   OK\n";
  }
  if (listing) *listing += "No errors detected in compressed data of " + archive + ".\n";
  return kOk;
}

int Package_Archive_Unpacker::Extract_Archive(const std::string& archive, const std::optional<std::string>& password,
                                              const std::string& destination_Given, std::string* listing,
                                              const Limits& limits) {
  std::string destination = destination_Given;  // without a trailing "/"
  while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
  if (listing) *listing = "Archive:  " + archive + "\n";
  Archive z;
  std::vector<Entry> entries;
  int status = Open_And_Check(archive, password, &z, &entries, limits);
  if (status != kOk) return status;

  // Unpack into a private staging folder beside the destination. A staging folder left there by a
  // run that was interrupted is removed first: it never held content in use. Everything is done
  // relative to the open folders, never through a link another user planted on the way.
  const fnd::DirectoryHandle parent = fnd::DirectoryHandle::openCreating(Parent_Of(destination), 0755);
  const std::string destination_Name = destination.substr(destination.find_last_of('/') + 1);
  const fnd::DirectoryHandle target = parent.below(destination_Name, true, 0755);
  if (!parent.valid() || !target.valid()) return kDisk_Full;
  std::vector<std::string> siblings;
  if (parent.list(siblings).ok)
    for (const std::string& name : siblings)
      if (name.rfind(kStaging_Prefix, 0) == 0) parent.removeTree(name);
  std::string staging_Name;
  if (!parent.makeTemporaryFolder(kStaging_Prefix, &staging_Name).ok) return kDisk_Full;
  const fnd::DirectoryHandle staging = parent.below(staging_Name);
  auto abandon = [&](int result) {
    parent.removeTree(staging_Name);
    return result;
  };
  if (!staging.valid()) return abandon(kDisk_Full);
  const std::string& shown = destination;  // the folder as the listing names it
  std::string lines;
  std::vector<char> chunk(64 * 1024);
  for (const Entry& e : entries) {
    if (e.folder) {
      if (!staging.below(e.name, true, 0755).valid()) return abandon(kDisk_Full);
      lines += "   creating: " + shown + "/" + e.name + "\n";
      continue;
    }
    const std::size_t slash = e.name.find_last_of('/');
    const fnd::DirectoryHandle folder = staging.below(slash == std::string::npos ? std::string() : e.name.substr(0, slash), true, 0755);
    if (!folder.valid()) return abandon(kDisk_Full);
    // Programs stay programs (a bundle's executable); no other mode bit of the archive is taken.
    const int fd = folder.openFile(e.name.substr(slash + 1), O_WRONLY | O_CREAT | O_EXCL, e.executable ? 0755 : 0644);
    // The same name twice in one archive is refused.
    if (fd < 0) return abandon(errno == EEXIST ? kFormat_Error : kDisk_Full);
    status = Read_Entry(z.get(), e, chunk, [fd](const char* p, std::size_t n) { return Write_All(fd, p, n); });
    if (::close(fd) != 0 && status == kOk) status = kDisk_Full;
    if (status != kOk) return abandon(status);
    lines += "  inflating: " + shown + "/" + e.name + "  \n";
  }
  // Everything is unpacked: only now is the destination changed.
  if (!Merge_Folder(staging, target)) return abandon(kDisk_Full);
  parent.removeTree(staging_Name);
  if (listing) *listing += lines;
  return kOk;
}

}  // namespace update_content
