/*
 * Passes the profile store's requests to the update content registry and turns the encoding code
 * that comes back into an fnd::TextEncoding.
 */
#include "profiles_and_gps/adapters/Update_Manager_Registry_For_Profiles.h"

#include "update_content/Update_Manager_Registry.h"

namespace pgs {

std::optional<std::string> Update_Manager_Registry_For_Profiles::Get_Gprs_Feature(const std::string& path) {
  return registry_.Get_Gprs_Feature(path);
}

std::optional<fnd::Bytes> Update_Manager_Registry_For_Profiles::Load_Encrypted_File_From_Best_Cache(
    std::uint16_t kind, fnd::TextEncoding* encodingUsed, std::optional<fnd::Date>* disk_File_Date) {
  // If the load leaves this code untouched, the result still goes through the byte-order-mark test
  // below.
  std::uint32_t encoding = update_content::kEncoding_Unicode;
  auto bytes = registry_.Load_Encrypted_File_From_Best_Cache(static_cast<update_content::Supported_File_Enum>(kind),
                                                            &encoding, disk_File_Date);
  if (encodingUsed) {
    if (encoding == update_content::kEncoding_ASCII) {
      *encodingUsed = fnd::TextEncoding::ASCII;
    } else {
      // The size is tested before the two bytes are read, so a failed load or a one-byte file
      // counts as UTF-8. The mark itself stays in the returned bytes.
      bool utf16 = bytes && bytes->size() >= 2 &&
                   (((*bytes)[0] == 0xFF && (*bytes)[1] == 0xFE) || ((*bytes)[0] == 0xFE && (*bytes)[1] == 0xFF));
      *encodingUsed = utf16 ? fnd::TextEncoding::UTF16 : fnd::TextEncoding::UTF8;
    }
  }
  return bytes;
}

}  // namespace pgs
