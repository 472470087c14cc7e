// TarvelCMAppDelegate: the feature-file queries. The update manager's registry holds the parsed
// files and resolves the query paths; the controller only forwards, answering nothing while there
// is no registry yet.

#include "application/TarvelCMAppDelegate.h"
#include "skin/Interface_Skin_Loading.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

// The registry comes back through its sal::File_Kind_Locations interface, so callers can ask for
// file locations without knowing the registry class. The pointer is null while the registry does
// not exist.
sal::File_Kind_Locations* TarvelCMAppDelegate::Get_Update_Manager_Registry() { return parts.Get_Update_Manager_Registry(); }

// The skin engine owns the answer, so a call made before the engine exists logs an error and
// returns null. Callers must test the result.
skin::Main_Window_Skin_Slots* TarvelCMAppDelegate::Get_Main_Window_Ref() {
  skin::Interface_Skin_Loading* engine = parts.Get_Interface_Skin_Loading();
  if (!engine) {
    Log_Error("Get_Main_Window_Ref Return nil. (called too early, or bad xml)", "");
    return nullptr;
  }
  return engine->Get_Main_Window_Ref();
}

// The registry is fetched anew on each call and not cached here, so queries start to answer as
// soon as it exists. An empty result can therefore mean either no registry yet or no value from
// the registry.
std::optional<std::string> TarvelCMAppDelegate::Get_Feature(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Feature(path) : std::nullopt;
}

app::XML_Scan::Ref TarvelCMAppDelegate::Get_Feature_Node(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Feature_Node(path) : nullptr;
}

std::optional<std::string> TarvelCMAppDelegate::Get_Settings_Feature(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Settings_Feature(path) : std::nullopt;
}

std::optional<std::string> TarvelCMAppDelegate::Get_Gprs_Feature(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Gprs_Feature(path) : std::nullopt;
}

std::optional<std::string> TarvelCMAppDelegate::Get_Wimax_Feature(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Wimax_Feature(path) : std::nullopt;
}

std::optional<std::string> TarvelCMAppDelegate::Get_Profile(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Profile(path) : std::nullopt;
}

std::optional<std::string> TarvelCMAppDelegate::Get_Carrier_Feature(const std::string& path) {
  update_content::Update_Manager_Registry* registry = parts.Get_Update_Manager_Registry();
  return registry ? registry->Get_Carrier_Feature(path) : std::nullopt;
}

// Collects one text per child node, in index order. A null child is skipped, while a child without
// a description adds an empty string: children "a", no description, null and "b" give {"a", "",
// "b"}. Positions in the result can thus differ from child indexes. An unknown path gives an empty
// list, the same as a node without children.
std::vector<std::string> TarvelCMAppDelegate::Get_Feature_Node_Texts(const std::string& path) {
  std::vector<std::string> texts;
  app::XML_Scan::Ref node = Get_Feature_Node(path);
  if (!node) return texts;
  for (int i = 0; i < node->count(); ++i)
    if (app::XML_Scan::Ref child = node->childAtIndex(i)) texts.push_back(child->description().value_or(""));
  return texts;
}

}  // namespace application
