#pragma once
// Custom_Skin_Unzipper: skins that ship zipped. A skin archive is a file ending ".skx" in the
// folder "CrossPlatform_APPLICATION/" of the bundle's resources, with a text file of the same base
// name ending ".txt" beside it. At start-up the controller asks which archives still need unpacking
// (`Get_List_Of_Unzippable_Skins`) and has them unpacked (`Unzip_And_Cache_All_Remaining_Skins:`)
// into the machine-wide resource override area, "Defaults_Encrypted/Skins/<cache name>/", where the
// resource lookup finds the skin files before the bundle's own. "tarvel.skx" caches as Default/ and
// "tarvelVL.skx" as Velm1/; any other X.skx as X/. A receipt "skin_Installed.plist" (an empty
// dictionary) in the cache folder marks an archive as done; the update installer deletes it when it
// installs a newer archive, so that the next start unpacks it again.
//
// In the program each install item goes through the package installer (the item installer the
// application sets: a download item of the manual-install technology made from the item, stepped
// to its end); without one, archives are unpacked with Skin_Archive_Extractor. Either way every
// entry is checked first and a damaged or hostile archive leaves the cache as it was (and gets no
// receipt).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skin/Skin_Archive_Extractor.h"

namespace skin {

// One install item (source archive, destination folder, unpack flag).
struct Skin_Install_Item {
  std::string source;
  std::string destination;
  bool compressed = true;
  int installation_Status = 0;  // 2 once installed
};

class Custom_Skin_Unzipper {
 public:
  // Installs one item and answers its installation status (2: installed), or nullopt when no
  // download item could be made from it.
  using Item_Installer = std::function<std::optional<std::uint32_t>(const Skin_Install_Item& item)>;

  // `archive_Folder`: the bundle's "CrossPlatform_APPLICATION/" folder (empty: from the main
  // bundle); `override_Root`: the machine-wide resource override root (empty: from the update
  // registry's storage kind 38 through the controller).
  explicit Custom_Skin_Unzipper(std::string archive_Folder = {}, std::string override_Root = {},
                                Skin_Archive_Extractor extractor = Skin_Archive_Extractor());

  std::optional<std::vector<std::string>> Get_List_Of_Unzippable_Skins() const;
  // Unpacks each; installed names are removed. True when the list ends up empty.
  bool Unzip_And_Cache_All_Remaining_Skins(std::vector<std::string>* names) const;
  std::optional<std::string> Get_Receipt_For_Skin_For_Skin_Recache(const std::string& name) const;
  bool Skin_Filename_Needs_Install(const std::string& name, const std::optional<std::vector<std::string>>& other_Files,
                                   std::optional<std::string>* copied_Receipt_Path) const;
  std::optional<std::string> Get_Skin_Cache_Path(const std::string& name) const;
  bool Add_Files_Install_List_For_Skin_Name(const std::string& name, std::vector<Skin_Install_Item>* list) const;
  bool Add_Files_To_Install_List(const std::string& source, const std::string& destination,
                                 std::vector<Skin_Install_Item>* list) const;
  bool Unzip_And_Install_Files_From_List(std::vector<Skin_Install_Item>* list) const;
  bool Install_Skin_Receipt(const std::string& name) const { return !name.empty(); }

  std::string Archive_Folder() const;
  void Set_Item_Installer(Item_Installer installer) { item_Installer = std::move(installer); }

 private:
  std::optional<std::string> Override_Root() const;
  std::string archive_Folder;
  std::string override_Root;
  Skin_Archive_Extractor extractor;
  Item_Installer item_Installer;
};

}  // namespace skin
