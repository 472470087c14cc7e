// The service description file a CreateService request names: CreateService reads it (on behalf
// of the caller) and turns it into a network service of a store in a scratch folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "privhelper/CreateService.h"

namespace {

class NoMtu : public platform::InterfaceMtu {
 public:
  int setMtu(const std::string&, int) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    fuzzsupport::quietSyslog();
    return fuzzsupport::scratchFolder();
  }();
  static const std::string storePath = folder + "/prefs.plist";
  static const std::string descriptionPath = folder + "/service.plist";
  ::unlink(storePath.c_str());
  int fd = ::open(descriptionPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  size_t written = 0;
  while (written < size) {
    ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  privhelper::CreateServiceEnvironment environment;
  environment.store = std::make_shared<platform::NetworkServiceStore>(storePath);
  environment.mtu = std::make_shared<NoMtu>();
  environment.savedServicePath = folder + "/QL.Saved.Service.xml";
  char output[privhelper::kCreateServiceOutputSize];
  std::memset(output, 'Z', sizeof output);
  (void)privhelper::CreateService(environment, "", descriptionPath.c_str(), size & 1, size & 2, output);
  if (std::memchr(output, '\0', sizeof output) == nullptr) __builtin_trap();
  return 0;
}
