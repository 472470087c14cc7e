// Skin archives (zip files over libzip) unpacked by `Skin_Archive_Extractor::Unpack`, the way the
// unzipper installs a skin: hostile names, links, sizes and damaged entries must be refused and
// leave the destination as it was. Half of the inputs name a password (enciphered archives).
//
// Input: the archive.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "skin/Skin_Archive_Extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzzsupport::scratchFolder();
  const std::string archive = folder + "/skin.skx";
  const std::string destination = folder + "/unpacked";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::error_code ignored;
  std::filesystem::remove_all(destination, ignored);
  std::filesystem::create_directories(destination + "/kept", ignored);
  std::string error;
  const bool unpacked = skin::Skin_Archive_Extractor(size & 1 ? std::optional<std::string>("skin") : std::nullopt)
                            .Unpack(archive, destination, &error);
  // A refused archive leaves the destination exactly as it was.
  if (!unpacked && !std::filesystem::is_directory(destination + "/kept")) __builtin_trap();
  // Nothing is ever written outside the destination (the staging folder is gone as well).
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "skin.skx" && name != "unpacked") __builtin_trap();
  }
  std::filesystem::remove_all(destination, ignored);
  return 0;
}
