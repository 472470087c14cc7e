#pragma once
// Skin_Archive_Extractor: unpacks a skin archive (a zip file) into a folder, safely. Every entry is
// checked before anything is written: no absolute name, no ".." segment, no link, no device or other
// special entry, no entry enciphered with a method the zip library cannot read, at most
// kMaximum_Entries entries, each at most kMaximum_Entry_Size bytes and all
// together at most kMaximum_Total_Size bytes unpacked. The archive is unpacked into a private
// staging folder beside the destination and only a complete unpack replaces the destination, so a
// damaged or hostile archive leaves the destination exactly as it was.

#include <cstdint>
#include <optional>
#include <string>

namespace skin {

class Skin_Archive_Extractor {
 public:
  static constexpr std::uint64_t kMaximum_Entries = 10000;
  static constexpr std::uint64_t kMaximum_Entry_Size = std::uint64_t(64) << 20;
  static constexpr std::uint64_t kMaximum_Total_Size = std::uint64_t(256) << 20;

  // `password`: the archive password, when the archives are enciphered.
  explicit Skin_Archive_Extractor(std::optional<std::string> password = std::nullopt) : password(std::move(password)) {}

  // Unpacks `archive` so that `destination` (a folder) holds exactly its contents. On failure
  // `error` says why and nothing at `destination` has changed.
  bool Unpack(const std::string& archive, const std::string& destination, std::string* error) const;

  // The check applied to every entry name ("/" separators; a name ending "/" is a folder).
  static bool Is_Safe_Entry_Name(const std::string& name);

 private:
  std::optional<std::string> password;
};

}  // namespace skin
