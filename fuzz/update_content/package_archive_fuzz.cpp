// Package archives (zip files over libzip) tested and unpacked by `Package_Archive_Unpacker`, the
// way the package installer does: hostile names, links, special entries, sizes, packing ratios and
// damaged entries must be refused and leave the destination as it was; nothing is ever written
// outside the destination, not even through the link another user planted in it. Half of the
// inputs name the update-archive password (enciphered archives).
//
// The limits are the installer's, scaled down so that a run stays fast: entries below 1 MiB, all
// below 4 MiB, and a packing ratio below 100:1 from 64 KiB on.
//
// Input: the archive.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "update_content/Package_Archive_Unpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using update_content::Package_Archive_Unpacker;
  static const std::string folder = fuzzsupport::scratchFolder();
  const std::string archive = folder + "/package.zip";
  const std::string destination = folder + "/unpacked";
  const std::string victim = folder + "/victim";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::error_code ignored;
  std::filesystem::remove_all(destination, ignored);
  std::filesystem::remove_all(victim, ignored);
  std::filesystem::create_directories(destination + "/kept", ignored);
  std::filesystem::create_directories(victim, ignored);
  // A link another member of the group planted where an archive may put a folder or a file.
  std::filesystem::create_directory_symlink(victim, destination + "/linked", ignored);
  Package_Archive_Unpacker::Limits limits;
  limits.entry_Size = std::uint64_t(1) << 20;
  limits.total_Size = std::uint64_t(4) << 20;
  limits.ratio_From_Size = std::uint64_t(64) << 10;
  const std::optional<std::string> password = size & 1 ? std::optional<std::string>("quorbenvastiklumpfedx") : std::nullopt;
  std::string listing;
  (void)Package_Archive_Unpacker::Test_Archive(archive, password, &listing, limits);
  const int status = Package_Archive_Unpacker::Extract_Archive(archive, password, destination, &listing, limits);
  // A refused archive leaves the destination exactly as it was.
  if (status != Package_Archive_Unpacker::kOk &&
      (!std::filesystem::is_directory(destination + "/kept") || !std::filesystem::is_symlink(destination + "/linked")))
    __builtin_trap();
  // Nothing is ever written through the link, nor outside the destination (the staging folder is
  // gone as well).
  if (!std::filesystem::is_empty(victim, ignored)) __builtin_trap();
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "package.zip" && name != "unpacked" && name != "victim") __builtin_trap();
  }
  std::filesystem::remove_all(destination, ignored);
  return 0;
}
