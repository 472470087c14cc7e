/*
 * Finds skin archives that have a companion text file but no receipt yet, and unpacks them into
 * one cache folder per skin. A listing of the archive folder feeds Skin_Filename_Needs_Install,
 * whose verdict rests on the receipt under the path from Get_Skin_Cache_Path. Installing turns a
 * name into a one-item install list, passes it to the item installer or the extractor, and ends
 * with the receipt. What is already installed is remembered on disk through the receipts, not in
 * the object. An item installer has to be set before unpacking starts to take the extractor's
 * place.
 */
#include "skin/Custom_Skin_Unzipper.h"

#include <algorithm>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Bundle.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"
#include "settings_and_logs/File_Kind_Locations.h"
#include "skin/Skin_Log.h"

namespace skin {
namespace {

std::string lastComponent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension (without the dot), empty when there is none.
std::string extensionOf(const std::string& name) {
  std::string last = lastComponent(name);
  size_t dot = last.rfind('.');
  // A leading dot does not start an extension, so ".skx" gives an empty string while "Blue.skx"
  // gives "skx". The case is kept; callers choose how to compare.
  return dot == std::string::npos || dot == 0 ? std::string() : last.substr(dot + 1);
}

const char* const kReceipt = "skin_Installed.plist";

}  // namespace

Custom_Skin_Unzipper::Custom_Skin_Unzipper(std::string folder, std::string root, Skin_Archive_Extractor x)
    : archive_Folder(std::move(folder)), override_Root(std::move(root)), extractor(std::move(x)) {}

std::string Custom_Skin_Unzipper::Archive_Folder() const {
  // A folder given to the constructor is returned unchanged, and callers append the file name
  // directly, so it must end with a slash.
  if (!archive_Folder.empty()) return archive_Folder;
  auto bundle = app::NS_Bundle_Approve::mainBundle();
  return (bundle ? bundle->resourcePath() : std::string()) + "/" + "CrossPlatform_APPLICATION/";
}

// Returns nullopt when no root was given and the controller or its registry is not available.
// Without a root there is no cache path, and so nothing counts as needing an install.
std::optional<std::string> Custom_Skin_Unzipper::Override_Root() const {
  if (!override_Root.empty()) return override_Root;
  app::Controller_Services* c = app::tarvelCMAppDelegate();
  sal::File_Kind_Locations* registry = c ? c->Get_Update_Manager_Registry() : nullptr;
  if (!registry) return std::nullopt;
  return registry->Get_Best_External_User_Storage_File_Path(38, true);
}

std::optional<std::string> Custom_Skin_Unzipper::Get_Skin_Cache_Path(const std::string& name) const {
  std::string cacheName = lastComponent(name);
  // The two aliases are matched without regard to case and replaced before the suffix test, so
  // "TARVEL.SKX" passes as "Default.skx" whereas "Blue.SKX" is rejected below.
  if (fnd::equalsIgnoringCase(cacheName, "tarvel.skx")) cacheName = "Default.skx";
  else if (fnd::equalsIgnoringCase(cacheName, "tarvelVL.skx")) cacheName = "Velm1.skx";
  // More than four characters are required so that a bare ".skx" cannot yield an empty folder
  // name.
  if (cacheName.size() <= 4 || cacheName.compare(cacheName.size() - 4, 4, ".skx") != 0) return std::nullopt;
  auto root = Override_Root();
  if (!root || root->empty()) return std::nullopt;
  std::string base = *root;
  if (base.back() != '/') base += "/";
  return base + "Defaults_Encrypted/Skins/" + cacheName.substr(0, cacheName.size() - 4) + "/";
}

// True when the listing holds the matching text file and no receipt exists. The out parameter is
// cleared first and filled only when a receipt file is found, so false with an empty receipt means
// the skin cannot be installed from this listing.
bool Custom_Skin_Unzipper::Skin_Filename_Needs_Install(const std::string& name,
                                                       const std::optional<std::vector<std::string>>& listing,
                                                       std::optional<std::string>* receipt) const {
  if (receipt) receipt->reset();
  if (!listing) return false;
  std::string last = lastComponent(name);
  std::string ext = extensionOf(last);
  if (ext.empty()) return false;
  // The base keeps its dot: "Blue.skx" has 8 characters and a 3-character extension, so "Blue."
  // plus "txt" gives "Blue.txt".
  std::string textName = last.substr(0, last.size() - ext.size()) + "txt";
  for (const std::string& entry : *listing) {
    if (!fnd::equalsIgnoringCase(extensionOf(entry), "txt") || !fnd::equalsIgnoringCase(lastComponent(entry), textName))
      continue;
    auto cache = Get_Skin_Cache_Path(name);
    if (!cache) continue;
    std::string receiptPath = *cache + kReceipt;
    // A directory with the receipt's name does not count as a receipt.
    if (fnd::files::exists(receiptPath) && !fnd::files::isDirectory(receiptPath)) {
      if (receipt) *receipt = receiptPath;
      return false;
    }
    return true;
  }
  return false;
}

std::optional<std::vector<std::string>> Custom_Skin_Unzipper::Get_List_Of_Unzippable_Skins() const {
  std::vector<std::string> listing;
  // Nullopt stands both for a folder that could not be listed and for nothing left to install;
  // callers never get an empty vector.
  if (!fnd::files::enumerate(Archive_Folder(), false, listing)) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& entry : listing) names.push_back(lastComponent(entry));
  std::vector<std::string> out;
  for (const std::string& n : names)
    if (extensionOf(n) == "skx" && Skin_Filename_Needs_Install(n, names, nullptr)) out.push_back(n);
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> Custom_Skin_Unzipper::Get_Receipt_For_Skin_For_Skin_Recache(const std::string& name) const {
  if (extensionOf(name) != "skx") return std::nullopt;
  std::vector<std::string> listing;
  if (!fnd::files::enumerate(Archive_Folder(), false, listing)) return std::nullopt;
  std::vector<std::string> names;
  bool present = false;
  for (const std::string& entry : listing) {
    names.push_back(lastComponent(entry));
    if (names.back() == lastComponent(name)) present = true;
  }
  if (!present) return std::nullopt;
  std::optional<std::string> receipt;
  // The verdict is ignored; this call serves to fill in the receipt path, which stays nullopt if
  // the skin was never marked as installed.
  Skin_Filename_Needs_Install(name, names, &receipt);
  return receipt;
}

bool Custom_Skin_Unzipper::Add_Files_To_Install_List(const std::string& source, const std::string& destination,
                                                     std::vector<Skin_Install_Item>* list) const {
  if (!list || source.empty()) return false;
  if (!app::Resource_Path::Validate_File_Path(source)) {
    Log_Debug(fnd::substitute("Add_Files_To_Install_List : ERROR : cannot install missing item ! path = '%@'", source));
    return false;
  }
  list->push_back({source, destination, true, 0});
  return true;
}

bool Custom_Skin_Unzipper::Add_Files_Install_List_For_Skin_Name(const std::string& name,
                                                                std::vector<Skin_Install_Item>* list) const {
  auto cache = Get_Skin_Cache_Path(name);
  if (!cache) return false;
  return Add_Files_To_Install_List(Archive_Folder() + lastComponent(name), *cache, list);
}

// Works through the list in place: installed items leave it, and an item whose status is not 2
// goes back in. A null list counts as done.
bool Custom_Skin_Unzipper::Unzip_And_Install_Files_From_List(std::vector<Skin_Install_Item>* list) const {
  if (!list) return true;
  size_t i = 0;
  while (i < list->size()) {
    Skin_Install_Item item = (*list)[i];
    list->erase(list->begin() + std::ptrdiff_t(i));
    if (item_Installer) {
      std::optional<std::uint32_t> status = item_Installer(item);
      if (!status) {
        Log_Debug("Unzip_And_Cache_All_Remaining_Skins : Inititialize_From_File_Placement_Item failed !");
        continue;
      }
      item.installation_Status = static_cast<int>(*status);
    } else {
      // The cache path ends with a slash, which is stripped before unpacking: ".../Skins/Blue/"
      // becomes ".../Skins/Blue". A lone "/" is kept.
      std::string destination = item.destination;
      while (destination.size() > 1 && destination.back() == '/') destination.pop_back();
      std::string why;
      if (item.compressed && extractor.Unpack(item.source, destination, &why)) {
        item.installation_Status = 2;
      } else {
        Log_Debug(fnd::substitute("Unzip_And_Install_Files_From_List : skin archive not installed : %@ (%@)", item.source, why));
      }
    }
    if (item.installation_Status != 2) {
      // Reinserting at the front shifts the untried items back by one, so the index must advance.
      // With [A, B, C] and B failing at index 1, the list becomes [B, A, C] and index 2 is C, the
      // next untried item.
      list->insert(list->begin(), item);
      ++i;
      continue;
    }
    if (extensionOf(item.source) == "skx")
      if (auto cache = Get_Skin_Cache_Path(item.source)) {
        std::string receipt = *cache + kReceipt;
        // Written after the install reported status 2, so a failed unpack is offered again later.
        // An existing receipt is left untouched.
        if (!fnd::files::exists(receipt)) fnd::plist::writeFile(receipt, fnd::Value::Dictionary{});
      }
  }
  return list->empty();
}

// Gives every name its own list, so one failing skin does not stop the others. Failed names stay
// in their original order, and the index moves on only past those, because erasing brings the next
// name to the same position.
bool Custom_Skin_Unzipper::Unzip_And_Cache_All_Remaining_Skins(std::vector<std::string>* names) const {
  if (!names) return true;
  size_t i = 0;
  while (i < names->size()) {
    const std::string name = (*names)[i];
    std::vector<Skin_Install_Item> list;
    if (Add_Files_Install_List_For_Skin_Name(name, &list) && Unzip_And_Install_Files_From_List(&list) &&
        Install_Skin_Receipt(name))
      names->erase(names->begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
  return names->empty();
}

}  // namespace skin
