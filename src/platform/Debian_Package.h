#pragma once
// What a Debian package file says of itself, read with dpkg-deb (the file is never unpacked).

#include <optional>
#include <string>

namespace platform {

class Debian_Package {
 public:
  static constexpr const char* kDpkg_Deb = "/usr/bin/dpkg-deb";

  // Whether the file begins like a Debian package (an ar archive).
  static bool Has_Package_Magic(const std::string& path);
  // The package name its control data gives ("Package"); nullopt when the file is no Debian
  // package or its control data cannot be read.
  static std::optional<std::string> Name_Of(const std::string& path);
};

}  // namespace platform
