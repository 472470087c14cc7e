// Skin_Window_Multimode: set-up, item keys, registration, the grouping history stack and lookups.
#include "skin/Skin_Window_Multimode.h"

#include <QImageReader>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Skin_Log.h"
#include "skin/Skin_Resources.h"
#include "skin/Skin_Value_Conversions.h"
#include "skin/Skin_Xml_Text.h"

namespace skin {
namespace {
const char* const kBar = "================================================================";
}

std::shared_ptr<Skin_Window_Multimode> Skin_Window_Multimode::Create() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  return std::shared_ptr<Skin_Window_Multimode>(new Skin_Window_Multimode());
}

Skin_Window_Multimode::~Skin_Window_Multimode() {
  // Items go before the art and the description they were built from.
  window_Items_Keyed.clear();
  window_Hit_Region_Items.clear();
  window_Items_For_A_Panel.reset();
}

void Skin_Window_Multimode::Set_Key_Size_Name_And_Theme(std::uint32_t theme, std::uint32_t size,
                                                        const std::string& name, const std::string& folder) {
  skin_Theme = theme;
  mode_Size = size;
  identifier_Root_Name = name;
  file_XML_Sub_Path = "/" + folder;
}

Skin_Window_Multimode::Node Skin_Window_Multimode::Find_Skin_Root() const {
  if (!tree_Main) return nullptr;
  if (auto mac = tree_Main->childNamed_withAttribute("skin", "os", "mac")) return mac;
  return tree_Main->descendentNamed("skin");
}

bool Skin_Window_Multimode::Set_Raw_XML_Data_And_Build_Tree(const fnd::Bytes& data) {
  return Set_Parsed_XML_And_Build_Tree(app::XML_Scan::tree_With_Data(data));
}

bool Skin_Window_Multimode::Set_Parsed_XML_And_Build_Tree(const app::XML_Scan::Ref& tree) {
  tree_Main.reset();
  our_Window_XML_Root.reset();
  if (!Xml_Has_Text(tree)) {
    Log_Debug(kBar);
    Log_Debug("Set_Raw_XML_Data_And_Build_Tree FILE NOT PARSABLE by XML ");
    Log_Debug(kBar);
    return false;
  }
  tree_Main = tree;
  Node root = Find_Skin_Root();
  if (!root) return false;
  our_Window_XML_Root = root->childNamed_withAttribute("window", "id", "MultiMode Panel");
  return Xml_Has_Text(root);
}

namespace {
std::optional<std::string> Resolve_Backdrop(const std::string& path) {
  std::string partial = Forward_Slashes(path);
  while (!partial.empty() && partial.front() == '/') partial.erase(0, 1);
  return Resolve_Skin_Resource(std::nullopt, partial);
}
}  // namespace

void Skin_Window_Multimode::Prefetch_Window_Backdrop(const std::string& path) {
  Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr;
  if (!cache) return;
  if (auto resolved = Resolve_Backdrop(path)) cache->Prefetch_Art({{*resolved, std::nullopt}});
}

bool Skin_Window_Multimode::Set_Window_Backdrop_File_Path_And_Preflight(const std::string& path) {
  window_Backdrop_Art_File = path;
  window_Backdrop_Art_Image = QImage();
  auto resolved = Resolve_Backdrop(path);
  if (!resolved) return false;
  // Through the skin load's art cache when there is a loader (the backdrop is also an item's art).
  if (Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr)
    window_Backdrop_Art_Image = cache->Load_Drawable_Art(*resolved);
  else
    window_Backdrop_Art_Image = Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(*resolved)).read());
  return !window_Backdrop_Art_Image.isNull();
}

Skin_Window_Multimode::Item Skin_Window_Multimode::Get_Window_Item_By_Key(const std::string& key) const {
  auto it = window_Items_Keyed.find(key);
  return it == window_Items_Keyed.end() ? nullptr : it->second;
}

Skin_Window_Multimode::Item Skin_Window_Multimode::Get_Window_Items_By_Key_And_Redirect(const std::string& key) const {
  if (auto item = Get_Window_Item_By_Key(key)) return item;
  if (auto redirect = Get_Redirected_String(key)) return Get_Window_Item_By_Key(*redirect);
  return nullptr;
}

// --- keys

std::string Skin_Window_Multimode::Concatenate_Tech_Filters(const std::string& key, const Node& node) {
  auto* s = app::Controller_Skin();
  if (!s || !s->Is_Skin_Choice_Using_Techfilters() || !node || !node->node()) return key;
  std::vector<std::string> segments;
  for (const fnd::XmlNode* n = node->node(); n && segments.size() < 1000; n = n->parent())
    if (n->kind() == fnd::XmlNodeKind::Element)
      if (const std::string* tf = n->attribute("techfilter")) segments.insert(segments.begin(), "TF$$_" + *tf + ":");
  if (segments.empty()) return key;
  std::string out = key;
  for (const auto& seg : segments) out += seg;
  return out;
}

std::string Skin_Window_Multimode::Concatenate_Grouping_States(const std::string& key, const Node& node) {
  auto* s = app::Controller_Skin();
  bool honor = s && s->Is_Skin_Choice_Using_Longer_Grouping_States() &&
               s->Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() &&
               !current_XML_Parser_Alias_Path.empty() && !s->Is_Skin_Choice_Using_One_Grouping_State();
  return Concatenate_Grouping_States_Honoring_Alias_Extranames(key, node, honor);
}

std::string Skin_Window_Multimode::Concatenate_Grouping_States_Honoring_Alias_Extranames(const std::string& key,
                                                                                        const Node& node, bool honor) {
  auto* s = app::Controller_Skin();
  if (!s || !s->Is_Skin_Choice_Using_Longer_Grouping_States() || !node || !node->node()) return key;
  const std::uint32_t limit = s->Is_Skin_Choice_Using_One_Grouping_State() ? 1 : 1000;
  std::vector<std::string> segments;
  std::uint32_t withId = 0;
  std::optional<std::string> lastGrouping;
  for (const fnd::XmlNode* n = node->node(); n; n = n->parent()) {
    if (n->kind() != fnd::XmlNodeKind::Element) continue;
    if (fnd::equalsIgnoringCase(n->string(), "grouping")) {
      const std::string* id = n->attribute("id");
      if (id) {
        segments.insert(segments.begin(), "GR$$_" + *id + ":");
        ++withId;
        lastGrouping = *id;
        if (withId >= limit) break;
      } else {
        lastGrouping.reset();
      }
    } else if (fnd::equalsIgnoringCase(n->string(), "groupingstate")) {
      const std::string* name = n->attribute("name");
      if (!name) continue;
      std::string state = *name;
      if (honor)
        if (auto alias = Extract_Grouping_From_History_Stack(withId, lastGrouping)) state = *alias;
      segments.insert(segments.begin(), "GV==_" + state + ":");
    }
  }
  if (segments.empty()) return key;
  std::string out = key;
  for (const auto& seg : segments) out += seg;
  return out;
}

void Skin_Window_Multimode::Push_Grouping_On_History_Stack(const std::string& group) {
  current_XML_Parser_Alias_Path.push_back(group);
}

void Skin_Window_Multimode::Pop_Grouping_Off_History_Stack(const std::optional<std::string>& expected) {
  if (current_XML_Parser_Alias_Path.empty()) {
    Log_Debug("Pop_Grouping_Off_History_Stack : error !");
    return;
  }
  std::string top = current_XML_Parser_Alias_Path.back();
  current_XML_Parser_Alias_Path.pop_back();
  if (!expected) {
    Log_Debug("Pop_Grouping_Off_History_Stack : error !");
  } else if (top != *expected) {
    Log_Debug("Pop_Grouping_Off_History_Stack : push/pop not balanced !");
    Log_Debug("Pop_Grouping_Off_History_Stack : error !");
  }
}

std::optional<std::string> Skin_Window_Multimode::Extract_Grouping_From_History_Stack(
    std::uint32_t depth, const std::optional<std::string>& expected) const {
  if (current_XML_Parser_Alias_Path.size() <= depth) return std::nullopt;
  const std::string& entry = current_XML_Parser_Alias_Path[current_XML_Parser_Alias_Path.size() - 1 - depth];
  if (entry.empty()) return std::nullopt;
  size_t colon = entry.find(':');
  if (colon == std::string::npos || entry.find(':', colon + 1) != std::string::npos) return std::nullopt;
  std::string group = entry.substr(0, colon), state = entry.substr(colon + 1);
  if (expected && !expected->empty() && !group.empty() && !fnd::equalsIgnoringCase(*expected, group))
    return std::nullopt;
  if (state.empty()) return std::nullopt;
  return state;
}

void Skin_Window_Multimode::Register_Item(const Item& item, const std::string& kind, const Node& element,
                                          const std::string& group_Key, const std::string& id, bool hardwired) {
  window_Hit_Region_Items.push_back(item);
  if (window_Items_For_A_Panel && !item->Is_Slider_Panel()) window_Items_For_A_Panel->push_back(item);
  std::string key = kind + ":";
  key = Concatenate_Tech_Filters(key, hardwired ? nullptr : element);
  key = Concatenate_Grouping_States(key, hardwired ? nullptr : element);
  if (hardwired) key += "hardwired:";
  key += group_Key + ":" + id;
  if (window_Items_Keyed.count(key)) key += ":2";
  window_Items_Keyed[key] = item;
}

// --- lookups

std::optional<std::string> Skin_Window_Multimode::Get_Redirected_String(const std::string& key) const {
  auto* s = app::Controller_Skin();
  if (!s || !s->Is_Product_Allowing_Redirected_Skin_Names()) return std::nullopt;
  std::optional<std::string> value;
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle()) {
    value = redirect->localizedStringForKey(key, "", std::string("Skin_Redirect"));
  } else {
    app::Resource_Path bundleOnly;
    value = bundleOnly.localizedStringForKey(key, "", std::string("Skin_Redirect"));
  }
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool Skin_Window_Multimode::Lookup_Resource_Path_Override(const std::string& art_Name, const std::optional<std::string>&,
                                                          const std::optional<std::string>&, bool,
                                                          std::uint32_t state,
                                                          std::optional<std::string>* new_Sub,
                                                          std::optional<std::string>* new_Name, bool* new_Absolute,
                                                          const void*) {
  if (new_Sub) new_Sub->reset();
  if (new_Name) new_Name->reset();
  if (new_Absolute) *new_Absolute = false;
  std::string name = art_Name;
  if (!name.empty() && name.back() == ',') name.pop_back();
  Node stateNode;
  if (tree_Main) {
    Node remap;
    if (Node root = Find_Skin_Root())
      if (Node remaps = root->childNamed("skin_Remappings")) {
        remap = remaps->childNamed_withAttribute("resource_Remap", "id", name);
        if (!remap) remap = remaps->childNamed_withAttribute("resource_Remap", "id", fnd::lowercased(name));
      }
    if (remap) {
      stateNode = remap->childNamed_withAttribute("state", "value", std::to_string(state));
      if (!stateNode) {
        stateNode = remap->childNamed_withAttribute("state", "value", "0");
        Log_Debug(fnd::substitute("NOTE : missing state override for skin item, defaulting back to 0  : %@", name));
      }
    }
    if (!stateNode) {
      Log_Debug(fnd::substitute("No redirect found for : %@", name));
      return false;
    }
  }
  if (!stateNode) return false;
  auto newpath = stateNode->attributeNamed("newpath");
  if (!newpath) return false;
  std::string p = *newpath;
  const std::string skinPrefix = "$Skin_Main_XML\\", resourcePrefix = "$ResourcePath\\";
  if (p.compare(0, skinPrefix.size(), skinPrefix) == 0) {
    p.erase(0, skinPrefix.size());
    if (new_Sub) *new_Sub = file_XML_Sub_Path;
  } else {
    if (p.compare(0, resourcePrefix.size(), resourcePrefix) == 0) p.erase(0, resourcePrefix.size());
    if (new_Absolute) *new_Absolute = true;
  }
  if (new_Name) *new_Name = Forward_Slashes(p);
  return true;
}

bool Skin_Window_Multimode::Determine_File_Paths_Equal(const std::optional<std::string>& dSub,
                                                       const std::optional<std::string>& dName, bool dAbs,
                                                       const std::optional<std::string>& nSub,
                                                       const std::optional<std::string>& nName, bool nAbs) {
  auto pathOf = [](const std::optional<std::string>& sub, const std::optional<std::string>& name,
                   bool absolute) -> std::optional<std::string> {
    if (!name) return std::nullopt;
    if (absolute) return sub ? *sub + *name : *name;
    return Resolve_Skin_Resource(sub, *name);
  };
  auto a = pathOf(dSub, dName, dAbs), b = pathOf(nSub, nName, nAbs);
  if (!a && !b) return true;
  return a && b && fnd::equalsIgnoringCase(*a, *b);
}

}  // namespace skin
