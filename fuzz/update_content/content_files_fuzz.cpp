// The content files the update server delivers, read the way the program reads them: the first
// byte picks the kind (feature file, GPRS and WiMAX network parameters, EONS SIM carriers,
// profiles, feature-manager settings, vendor carriers, application launch list, extra file) and
// the form. Plain forms go through `Reload_Supported_File_From_RAM`; the enciphered forms are
// written into the bundle as "<name>.rc4" or "<name>.rrc4" (enciphered with the resource password,
// or left as they are so that the decipherer sees hostile bytes) and loaded with
// `Reload_Encrypted_File_From_Best_Cache`. Each accepted file is then queried through its
// accessor family.
//
// Input: a selector byte (low nibble: kind 28 + n % 9; bits 4-5: plain, .rc4, .rrc4, raw .rc4),
// then the file.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "settings_and_logs/Encryption_Services.h"
#include "update_content/Resource_Password.h"
#include "update_content/Update_Manager_Registry.h"

namespace {

class Scratch_Owner : public update_content::Update_Manager_Registry_Owner {
 public:
  std::optional<std::string> Get_Support_Folder_Path() override { return fuzzsupport::scratchFolder() + "/support"; }
  bool Create_Best_Location_New_Empty_Library_Directory(update_content::Supported_File_Enum, bool) override {
    return true;
  }
};

const char* const kQueries[] = {
    "fm ::group ::feature :>id :=HelpAbout ::setting :>id :=SupportPhoneNumber ::value",
    "fm ::group ::feature :>id :=Update ::setting :>id :=UpdateStyle ::value",
    "carriers ::carrier :>id :=1 ::name",
    "profiles ::profile ::name",
    "applications ::application :>name :=x ::path",
    "settings ::setting",
    "a ::b :>c :=d ::e",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string resources = [] {
    fuzzsupport::quietSyslog();
    const std::string bundle = fuzzsupport::scratchFolder() + "/airdeck.app";
    (void)fnd::files::createDirectories(bundle + "/Contents/Resources/CrossPlatform_COMMON_APPDATA");
    (void)fnd::files::createDirectories(fuzzsupport::scratchFolder() + "/support");
    fnd::Bundle::setMainBundlePath(bundle);
    return bundle + "/Contents/Resources/CrossPlatform_COMMON_APPDATA/";
  }();
  if (size < 1) return 0;
  const auto kind = static_cast<update_content::Supported_File_Enum>(28 + (data[0] & 0x0F) % 9);
  const int form = (data[0] >> 4) & 3;
  fnd::Bytes file(data + 1, data + size);

  Scratch_Owner owner;
  update_content::Update_Manager_Registry registry;
  registry.Setup_Update_Manager_Registry(&owner);
  if (form == 0) {
    (void)registry.Reload_Supported_File_From_RAM(kind, file, true);
  } else {
    const std::string name = *update_content::Update_Manager_Registry::Get_File_Name_Of_Kind(kind);
    for (const char* suffix : {"", ".rc4", ".rrc4"}) fnd::files::removeTree(resources + name + suffix);
    std::optional<fnd::Bytes> stored = file;
    if (form == 1 || form == 2)
      stored = sal::Encrypt_ARC4_With_Password(file, update_content::Get_Resource_Password(), form == 1);
    if (!stored) return 0;
    if (!fnd::files::writeAtomically(resources + name + (form == 2 ? ".rrc4" : ".rc4"), *stored).ok) return 0;
    (void)registry.Reload_Encrypted_File_From_Best_Cache(kind);
  }
  for (const char* query : kQueries) {
    (void)registry.Get_Feature(query);
    (void)registry.Get_Feature_XML(query);
    (void)registry.Get_Gprs_Feature(query);
    (void)registry.Get_Wimax_Feature(query);
    (void)registry.Get_Eons_Sim(query);
    (void)registry.Get_Profile_XML(query);
    (void)registry.Get_Settings_Feature(query);
    (void)registry.Get_Carrier_Feature(query);
    (void)registry.Get_Extra_Xml_Goodies(query);
  }
  (void)registry.Get_Feature_GPS_Root_URL_For_Name("GPS");
  (void)registry.Get_Drawer_Icon_Default_For_Position("1");
  (void)registry.Get_Drawer_Icon_Default_For_Named_Feature("Browser");
  return 0;
}
