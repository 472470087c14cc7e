#pragma once
// The update content subsystem's registry (`Update_Manager_Registry`) as the profile store asks it
// (Profile_Update_Registry). The registry reports the carrier files as "Unicode" text; such bytes
// are handed on as UTF-16 when they begin with a UTF-16 byte-order mark and as UTF-8 otherwise, the
// way an XML reader takes them.

#include "profiles_and_gps/Profile_Update_Registry.h"

namespace update_content {
class Update_Manager_Registry;
}

namespace pgs {

class Update_Manager_Registry_For_Profiles : public Profile_Update_Registry {
 public:
  explicit Update_Manager_Registry_For_Profiles(update_content::Update_Manager_Registry& registry)
      : registry_(registry) {}

  std::optional<std::string> Get_Gprs_Feature(const std::string& path) override;
  std::optional<fnd::Bytes> Load_Encrypted_File_From_Best_Cache(std::uint16_t kind, fnd::TextEncoding* encodingUsed,
                                                               std::optional<fnd::Date>* disk_File_Date) override;

 private:
  update_content::Update_Manager_Registry& registry_;
};

}  // namespace pgs
