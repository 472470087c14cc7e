#include "privhelper/CreateService.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "platform/Paths.h"
#include "privhelper/CommandSet.h"

namespace privhelper {
namespace {

constexpr size_t kLineLimit = kCreateServiceOutputSize - 1;

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
std::string cutUTF8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The outcome text, one line at a time; each formatted line is cut at the line buffer's size.
class Report {
 public:
  void add(const std::string& line, bool essential = false) { lines_.push_back({cutUTF8(line, kLineLimit), essential}); }
  std::string text() const {
    std::string all;
    for (const auto& l : lines_) all += l.text;
    return all;
  }
  // The text within `limit` bytes: whole when it fits, else with the other lines shortened so
  // that the essential ones (the service ID) always arrive.
  std::string fitted(size_t limit) const {
    std::string all = text();
    if (all.size() <= limit) return all;
    std::string out = "CreateService: Report Shortened\n";
    for (const auto& l : lines_) {
      if (l.essential) {
        out += l.text;
      } else if (l.text.size() > 160) {
        out += cutUTF8(l.text, 150) + "...\n";
      } else {
        out += l.text;
      }
    }
    if (out.size() <= limit) return out;
    out = "CreateService: Report Shortened\n";
    for (const auto& l : lines_)
      if (l.essential) out += l.text;
    return cutUTF8(out, limit);
  }

 private:
  struct Line {
    std::string text;
    bool essential;
  };
  std::vector<Line> lines_;
};

enum class OpenResult { Opened, NoPathText, NoURL, NotOpened };

// Opens `path` for reading without following any symbolic link on the way: first as a bare
// handle (O_PATH, so that opening a device or a fifo has no effect on it), then, once the handle
// is known to be a regular file, for reading through that very handle. -1 with errno on failure.
int openWithoutLinks(const std::string& path, struct stat& st, std::string& why) {
  open_how how{};
  how.flags = O_PATH | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  int handle = static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (handle < 0 && errno == ENOSYS) handle = ::open(path.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
  if (handle < 0) {
    why = std::strerror(errno);
    return -1;
  }
  if (::fstat(handle, &st) != 0) {
    why = std::strerror(errno);
    ::close(handle);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    ::close(handle);
    return -1;
  }
  int fd = ::open(fmt::format("/proc/self/fd/{}", handle).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 && errno == ENOENT) {
    // No /proc: open the path again and make sure it is still the file that was checked.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    struct stat again {};
    if (fd >= 0 && (::fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)) {
      ::close(fd);
      fd = -1;
      errno = ESTALE;
    }
  }
  if (fd < 0) why = std::strerror(errno);
  ::close(handle);
  return fd;
}

// Reads the description file: a regular file reached without any symbolic link, owned by the
// caller or by root, no larger than kMaxStreamBytes. A root-owned file must be readable by
// everybody unless the caller is root or it is the tool's own saved-service file
// (`toolsOwnFile`): the tool reads with root's rights, and a file that the caller could not read
// must not end up in the world-readable service store.
OpenResult readStreamFile(const std::string& path, uid_t caller, bool toolsOwnFile, fnd::Bytes& out,
                          std::string& why) {
  if (!fnd::isValidUTF8(path)) return OpenResult::NoPathText;
  if (path.empty() || path.find('\0') != std::string::npos) return OpenResult::NoURL;
  struct stat st {};
  int fd = openWithoutLinks(path, st, why);
  if (fd < 0) return OpenResult::NotOpened;
  OpenResult result = OpenResult::Opened;
  if (st.st_uid != caller && st.st_uid != 0) {
    why = "owned by another user";
    result = OpenResult::NotOpened;
  } else if (st.st_uid != caller && caller != 0 && !(st.st_mode & S_IROTH) && !toolsOwnFile) {
    why = "not readable by the caller";
    result = OpenResult::NotOpened;
  } else if (static_cast<size_t>(st.st_size) > kMaxStreamBytes) {
    why = "larger than the limit";
    result = OpenResult::NotOpened;
  } else {
    out.clear();
    unsigned char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = std::strerror(errno);
        result = OpenResult::NotOpened;
        break;
      }
      if (n == 0) break;
      out.insert(out.end(), buf, buf + n);
      if (out.size() > kMaxStreamBytes) {
        why = "larger than the limit";
        result = OpenResult::NotOpened;
        break;
      }
    }
  }
  ::close(fd);
  return result;
}

// Writes the saved-service file afresh: whatever stands at the path (a link included) is removed
// and the new file is created exclusively, never through a link.
bool writeSavedService(const std::string& path, const fnd::Value& entities) {
  ::unlink(path.c_str());
  return fnd::plist::createFile(path, entities, fnd::plist::Format::Xml, 0600).ok;
}

}  // namespace

CreateServiceEnvironment::CreateServiceEnvironment()
    : caller(::getuid()), creator(kBundleIdentifier) {}

std::string savedServiceFilePath() { return platform::Paths::mapMacPath("/tmp/QL.Saved.Service.xml"); }

int CreateService(const char* oldKeyName, const char* pathToStream, bool saveService, bool moveServiceToTop,
                  char* output) {
  return CreateService(CreateServiceEnvironment(), oldKeyName, pathToStream, saveService, moveServiceToTop, output);
}

int CreateService(const CreateServiceEnvironment& environment, const char* oldKeyName, const char* pathToStream,
                  bool saveService, bool moveServiceToTop, char* output) {
  std::shared_ptr<platform::NetworkServiceStore> store =
      environment.store ? environment.store : std::make_shared<platform::NetworkServiceStore>();
  std::shared_ptr<platform::InterfaceMtu> mtu = environment.mtu ? environment.mtu : platform::InterfaceMtu::system();
  const std::string savedPath =
      environment.savedServicePath.empty() ? savedServiceFilePath() : environment.savedServicePath;
  const std::string oldKey = oldKeyName ? oldKeyName : "";

  Report report;
  report.add(fmt::format("\nCreateService: Old Key Name {}, Path {}\n", oldKey,
                         pathToStream ? pathToStream : "(null)"));
  int lastStatus = 0;
  std::string serviceID;
  bool readDescription = false;

  // A service this program made (reuse, delete and restore touch no other).
  auto ours = [&](const std::string& id) { return store->creatorOf(id) == environment.creator; };

  if (!pathToStream) {
    report.add("Path To Stream Was NULL\n");
  } else if (std::strcmp(pathToStream, kDeletePath) == 0) {
    if (!oldKey.empty()) {
      fnd::Value existing;
      int status = store->copyEntitiesDict(oldKey, existing);
      if (status == platform::NetworkServiceStore::kOk && !ours(oldKey))
        status = platform::NetworkServiceStore::kAccessError;
      if (status == platform::NetworkServiceStore::kOk) status = store->deleteService(oldKey);
      if (status != 0) report.add(fmt::format("MoreSCDeleteService error {}\n", status));
    }
  } else {
    const bool restoring = std::strcmp(pathToStream, kRestorePath) == 0;
    const std::string path = restoring ? savedPath : std::string(pathToStream);
    fnd::Bytes bytes;
    std::string why;
    fnd::Value description;
    switch (readStreamFile(path, environment.caller, restoring, bytes, why)) {
      case OpenResult::NoPathText:
        report.add("Could Not Create Path Ref To Stream\n");
        break;
      case OpenResult::NoURL:
        report.add("Could Not Create CFURL To Stream\n");
        break;
      case OpenResult::NotOpened:
        report.add("Could Not Open Stream\n");
        break;
      case OpenResult::Opened: {
        fnd::plist::ReadOptions options;
        options.maxBytes = kMaxStreamBytes;
        fnd::Status st = fnd::plist::parse(bytes, description, options);
        if (!st) {
          report.add("CFPropertyListCreateFromStream error: " + st.message + "\n");
          report.add("Reading From Path: " + path + "\n");
        }
        if (!st || !description.isDictionary()) {
          report.add("Could Not Read Dictionary From Stream\n");
        } else {
          report.add("Valid Property List\n");
          readDescription = true;
        }
        break;
      }
    }

    if (readDescription) {
      bool reused = false;
      bool foreign = false;
      if (!oldKey.empty()) {
        report.add("Use Old\n");
        fnd::Value entities;
        const bool exists = store->copyEntitiesDict(oldKey, entities) == platform::NetworkServiceStore::kOk;
        foreign = exists && !ours(oldKey);
        if (exists && !foreign) {
          serviceID = oldKey;
          lastStatus = 0;
          reused = true;
          if (saveService) {
            report.add("Saving\n");
            // The previous entities are about to be overwritten: a lost copy must not go unnoticed.
            if (!writeSavedService(savedPath, entities)) report.add("Could Not Save Service\n");
          }
        }
      }
      if (restoring && foreign) {
        // The saved entities go back only into a service of this program; a restore that names
        // another program's service makes none in its place.
        lastStatus = platform::NetworkServiceStore::kAccessError;
        report.add(fmt::format("CreateService: MoreSCSetEntitiesDict Result: {}\n", lastStatus));
      } else if (!reused) {
        std::string newID;
        lastStatus = store->newService(description, newID, environment.creator);
        report.add(fmt::format("CreateService: MoreSCNewService Result: {}\n", lastStatus));
        if (lastStatus == 0) serviceID = newID;
      }
      if (!serviceID.empty()) {
        std::string idText = serviceID.size() > 1022 ? std::string() : serviceID;
        report.add(fmt::format("CreateService: Service ID: {}{}{}\n", kServiceIDMarker, idText, kServiceIDMarker),
                   true);
        lastStatus = store->setEntitiesDict(serviceID, description);
        report.add(fmt::format("CreateService: MoreSCSetEntitiesDict Result: {}\n", lastStatus));

        const std::string* name = description["UserDefinedName"].string();
        if (name && fnd::hasPrefixIgnoringCase(*name, "4G")) {
          report.add("CreateService: 4G Service Created\n");
          if (const fnd::Value* device = description.find("DeviceName")) {
            std::string interface;
            if (const std::string* text = device->string()) {
              auto ascii = fnd::encodeText(*text, fnd::TextEncoding::ASCII);
              if (ascii && ascii->size() <= 254) interface.assign(ascii->begin(), ascii->end());
            }
            report.add(fmt::format("CreateService: Changing MTU For Interface: {}\n", interface));
            lastStatus = mtu->setMtu(interface, k4GServiceMtu);
            report.add(fmt::format("CreateService: networksetup Result: {}\n", lastStatus));
          }
        }
      }
    }

    if (moveServiceToTop && lastStatus == 0 && !serviceID.empty()) {
      fnd::Value order;
      if (store->copyServiceOrder(order) != platform::NetworkServiceStore::kOk || !order.array()) {
        report.add("Could Not Determine Service Order\n");
      } else {
        fnd::Value::Array items = *order.array();
        size_t index = 0;
        while (index < items.size() && items[index] != fnd::Value(serviceID)) ++index;
        if (index == items.size()) {
          report.add("Could Not Find Service In Existing Order\n");
        } else if (index == 0) {
          report.add("Service Already At Top Of Service Order\n");
        } else {
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
          items.insert(items.begin(), fnd::Value(serviceID));
          if (store->setServiceOrder(fnd::Value(std::move(items))) != platform::NetworkServiceStore::kOk)
            report.add("Could Not Move Service To Top Of List\n");
        }
      }
    }
  }

  const std::string text = report.fitted(kLineLimit);
  if (output) {
    std::memset(output, 0, kCreateServiceOutputSize);
    std::memcpy(output, text.data(), text.size());
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace privhelper
