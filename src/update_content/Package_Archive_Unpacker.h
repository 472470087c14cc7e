#pragma once
// Package_Archive_Unpacker: the package installer's zip archive test and extraction, in process
// with the zip library (the password never reaches a command line). Results are the exit statuses
// of the classic unzip tool, so the installer's status texts and retry rules apply unchanged, and
// each run writes the tool's listing ("  inflating: <path>  " per file) that the skin tests read.
//
// Every entry is checked before anything is written: no absolute name, no ".." segment, no link,
// no device or other special entry, at most kMaximum_Entries entries, each below
// kMaximum_Entry_Size bytes, all together below kMaximum_Total_Size bytes unpacked, and none
// unpacking to kMaximum_Ratio times its packed size or more (Package_Archive_Limits); output is
// capped at each entry's declared size and its CRC checked. The archive is unpacked into a private
// staging folder beside the destination and only a complete unpack is merged into the destination
// (files replaced, folders merged), so a damaged, hostile or wrongly enciphered archive leaves the
// destination as it was. A staging folder that an interrupted run left behind is removed by the
// next extraction beside it.
//
// Thread-safe: each call works on its own archive handle (the installer runs it on a worker).

#include <cstdint>
#include <optional>
#include <string>

namespace fnd {
class DirectoryHandle;
}

namespace update_content {

// What an archive may hold (the defaults are the installer's). The packages this product receives
// are skins (a few MiB of pictures), XML content files (feature files, profiles, network lists:
// kilobytes), PRL files (kilobytes), modem firmware images and application bundles (tens of MiB).
// So an entry of 128 MiB or more, or 256 MiB or more unpacked in all, is no content of ours. XML
// packs about 10:1, pictures and firmware far less; an entry of 1 MiB or more unpacked that
// unpacks to 100 times its packed size or more is a bomb (smaller entries are bounded by the total).
struct Package_Archive_Limits {
  std::uint64_t entries = 20000;                        // at most this many entries
  std::uint64_t entry_Size = std::uint64_t(128) << 20;  // each entry below this
  std::uint64_t total_Size = std::uint64_t(256) << 20;  // all entries together below this
  std::uint64_t ratio = 100;                            // unpacked per packed byte, below this
  std::uint64_t ratio_From_Size = std::uint64_t(1) << 20;  // for entries of this size or more
};

class Package_Archive_Unpacker {
 public:
  static constexpr std::uint64_t kMaximum_Entries = Package_Archive_Limits().entries;
  static constexpr std::uint64_t kMaximum_Entry_Size = Package_Archive_Limits().entry_Size;
  static constexpr std::uint64_t kMaximum_Total_Size = Package_Archive_Limits().total_Size;
  static constexpr std::uint64_t kMaximum_Ratio = Package_Archive_Limits().ratio;

  using Limits = Package_Archive_Limits;

  // The unzip exit statuses these calls answer.
  static constexpr int kOk = 0;
  static constexpr int kFormat_Error = 3;        // damaged, hostile or unreadable archive
  static constexpr int kNot_Found = 9;           // no archive at that path
  static constexpr int kDisk_Full = 50;          // the disk filled up (or a write failed)
  static constexpr int kPremature_End = 51;      // the archive ends early
  static constexpr int kUnsupported = 81;        // compression or encryption the library cannot read
  static constexpr int kBad_Password = 82;       // an enciphered entry and no or the wrong password

  // Reads every entry through (CRC checked) without writing; `listing` gets the listing.
  static int Test_Archive(const std::string& archive, const std::optional<std::string>& password, std::string* listing,
                          const Limits& limits = Limits());
  // Unpacks `archive` into the folder `destination` (made when missing).
  static int Extract_Archive(const std::string& archive, const std::optional<std::string>& password,
                             const std::string& destination, std::string* listing, const Limits& limits = Limits());
  // Moves what the folder `from` holds into the folder `to`: folders merged, files (and links)
  // replacing what stands at their name, each with one rename (both on the same file system).
  static bool Merge_Folder(const std::string& from, const std::string& to);
  // The same between open folders; nothing is reached through a link.
  static bool Merge_Folder(const fnd::DirectoryHandle& from, const fnd::DirectoryHandle& to);
  // The check applied to every entry name ("/" separators; a name ending "/" is a folder).
  static bool Is_Safe_Entry_Name(const std::string& name);
};

}  // namespace update_content
