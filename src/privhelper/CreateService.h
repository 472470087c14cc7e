#pragma once
// CreateService: creates (or reuses) the modem's network service from a service description
// file, or deletes or restores one, and reports every step in an outcome text. Shared by the
// helper tool (which answers the text to its client) and the application's create-service tool
// mode (which prints it).

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

#include "platform/InterfaceMtu.h"
#include "platform/NetworkServiceStore.h"

namespace privhelper {

constexpr size_t kCreateServiceOutputSize = 4096;
// Service description files larger than this are refused.
constexpr size_t kMaxStreamBytes = size_t(1) << 20;
// The MTU a 4G service's interface gets.
constexpr int k4GServiceMtu = 1400;

// What the routine works on. The defaults are the system's: the calling user, the system's
// network-service store and interfaces, and the saved-service file in the temporary folder.
struct CreateServiceEnvironment {
  // The user on whose behalf the files are read: a description or saved-service file is read
  // only when it is a regular file (no link anywhere on its path) owned by this user or by root.
  uid_t caller;
  std::shared_ptr<platform::NetworkServiceStore> store;
  std::shared_ptr<platform::InterfaceMtu> mtu;
  // Recorded as the maker of new services; only services with this maker are reused, deleted or
  // restored.
  std::string creator;
  std::string savedServicePath;

  CreateServiceEnvironment();
};

// The saved-service file ("/tmp/QL.Saved.Service.xml" in the temporary folder).
std::string savedServiceFilePath();

// `output`: nullptr (the text goes to standard output) or a buffer of kCreateServiceOutputSize
// bytes. `oldKeyName` nullptr counts as empty. Always returns 0; the outcome is in the text.
int CreateService(const char* oldKeyName, const char* pathToStream, bool saveService, bool moveServiceToTop,
                  char* output);
int CreateService(const CreateServiceEnvironment& environment, const char* oldKeyName, const char* pathToStream,
                  bool saveService, bool moveServiceToTop, char* output);

}  // namespace privhelper
