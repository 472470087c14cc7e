#pragma once
// Download_Url_List: the details object a technology's update library makes from a service answer:
// the offered files in order, each with its URL, the size and SHA-256 digest the answer announced,
// its package details, and what the download and installation recorded about it. The update client
// treats it as the library's own; the download list's items keep a private copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update_content/Package_Item_Details.h"

namespace update_client {

struct Download_Url_Entry {
  std::string url;
  std::uint64_t anticipated_File_Size = 0;     // 0 when the answer announced none
  std::optional<std::string> expected_Sha256;  // lower-case hex, when the answer carried one
  update_content::Package_Item_Details details;
  std::optional<std::string> download_Path;
  std::optional<std::string> final_Destination_Path;
  std::uint32_t installation_Status = 0;
};

class Download_Url_List {
 public:
  std::vector<Download_Url_Entry> entries;

  const Download_Url_Entry* Entry(std::uint32_t offset) const {
    return offset < entries.size() ? &entries[offset] : nullptr;
  }
  Download_Url_Entry* Entry(std::uint32_t offset) { return offset < entries.size() ? &entries[offset] : nullptr; }
  std::uint32_t Count() const { return static_cast<std::uint32_t>(entries.size()); }
};

}  // namespace update_client
