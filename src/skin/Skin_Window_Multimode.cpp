// Skin_Window_Multimode: set-up, item keys, registration, the grouping history stack and lookups.
#include "skin/Skin_Window_Multimode.h"

#include <QImageReader>

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Skin_Services.h"
#include "foundation/Strings.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Build_Controller_Scope.h"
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
  // The constructor is private, which std::make_shared could not reach, so the object is made with
  // new here.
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
  // A "skin" element marked for "mac" wins; otherwise the first "skin" descendant is taken,
  // whatever its "os" says.
  if (auto mac = tree_Main->childNamed_withAttribute("skin", "os", "mac")) return mac;
  return tree_Main->descendentNamed("skin");
}

bool Skin_Window_Multimode::Set_Raw_XML_Data_And_Build_Tree(const fnd::Bytes& data) {
  return Set_Parsed_XML_And_Build_Tree(app::XML_Scan::tree_With_Data(data));
}

bool Skin_Window_Multimode::Set_Parsed_XML_And_Build_Tree(const app::XML_Scan::Ref& tree) {
  // Both nodes are dropped before the new tree is checked, so a description that fails leaves
  // nothing of an earlier one behind.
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
  // A missing window element does not make the call fail. The answer depends on the skin root
  // alone, so callers must still check our_Window_XML_Root for null.
  our_Window_XML_Root = root->childNamed_withAttribute("window", "id", "MultiMode Panel");
  return Xml_Has_Text(root);
}

// Changes no member: the path still has to be given to
// Set_Window_Backdrop_File_Path_And_Preflight. Without a cache, or when the path does not resolve,
// nothing happens and nothing is reported.
void Skin_Window_Multimode::Prefetch_Window_Backdrop(const std::string& path) {
  Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr;
  if (!cache) return;
  if (auto resolved = Resolve_Skin_Backdrop(path)) cache->Prefetch_Art({{*resolved, std::nullopt}});
}

bool Skin_Window_Multimode::Set_Window_Backdrop_File_Path_And_Preflight(const std::string& path) {
  window_Backdrop_Art_File = path;
  window_Backdrop_Art_Image = QImage();
  // The image and the pending art are both cleared before the path is resolved, so a failure
  // cannot leave the previous backdrop showing under the new file name.
  window_Backdrop_Art_Pending.reset();
  auto resolved = Resolve_Skin_Backdrop(path);
  if (!resolved) return false;
  // Through the skin load's art cache when there is a loader (the backdrop is also an item's art):
  // sized now, decoded when first drawn.
  if (Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr) {
    window_Backdrop_Art_Pending = cache->Locate_Art(*resolved);
    // True here means that the art was located, not that it was decoded.
    // Get_Window_Backdrop_Art_Image can still return a null image later.
    return window_Backdrop_Art_Pending.has_value();
  }
  window_Backdrop_Art_Image = Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(*resolved)).read());
  return !window_Backdrop_Art_Image.isNull();
}

const QImage& Skin_Window_Multimode::Get_Window_Backdrop_Art_Image() const {
  if (window_Backdrop_Art_Pending) {
    // The located art is moved out first because the reset below destroys the stored value. With
    // the pending mark gone, decoding is tried once per preflight; an unreadable file leaves a
    // null image that later calls return without another attempt.
    const Skin_Cached_Chromakey::Located_Art located = std::move(*window_Backdrop_Art_Pending);
    window_Backdrop_Art_Pending.reset();
    Skin_Cached_Chromakey* cache = interface_Skin_Loading ? interface_Skin_Loading->Get_Skin_Cached_Chromakey() : nullptr;
    // The loader is looked up again because it may have been unset since the preflight; without
    // its cache the file is read directly from its canonical path.
    window_Backdrop_Art_Image =
        cache ? cache->Load_Located_Art(located, std::nullopt)
              : Skin_Cached_Chromakey::Drawable_Form(QImageReader(QString::fromStdString(located.canonical)).read());
  }
  return window_Backdrop_Art_Image;
}

Skin_Window_Multimode::Item Skin_Window_Multimode::Get_Window_Item_By_Key(const std::string& key) const {
  auto it = window_Items_Keyed.find(key);
  return it == window_Items_Keyed.end() ? nullptr : it->second;
}

Skin_Window_Multimode::Item Skin_Window_Multimode::Get_Window_Items_By_Key_And_Redirect(const std::string& key) const {
  if (auto item = Get_Window_Item_By_Key(key)) return item;
  // One redirect is followed at most: the redirected key is looked up plainly, so a chain of
  // redirects ends in nullptr.
  if (auto redirect = Get_Redirected_String(key)) return Get_Window_Item_By_Key(*redirect);
  return nullptr;
}

// --- keys

namespace {

// The state part of a grouping history entry "grouping:state" (see
// Extract_Grouping_From_History_Stack), as a view into the entry.
std::optional<std::string_view> History_State(const std::vector<std::string>& path, std::uint32_t depth,
                                              const std::string* expected) {
  // Depth 0 is the last entry. The size check must come before the index is computed, as the
  // unsigned subtraction would wrap for a depth beyond the stack. With three entries, depth 1
  // reads index 1.
  if (path.size() <= depth) return std::nullopt;
  const std::string_view entry = path[path.size() - 1 - depth];
  if (entry.empty()) return std::nullopt;
  size_t colon = entry.find(':');
  // Exactly one colon is accepted: "Tabs:On" splits into "Tabs" and "On", while "Tabs" and
  // "Tabs:On:x" are both refused.
  if (colon == std::string_view::npos || entry.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
  std::string_view group = entry.substr(0, colon), state = entry.substr(colon + 1);
  // The grouping names are compared only when both are non-empty; a null or empty expectation
  // accepts the entry by its depth alone.
  if (expected && !expected->empty() && !group.empty() && !fnd::equalsIgnoringCase(*expected, group))
    return std::nullopt;
  if (state.empty()) return std::nullopt;
  return state;
}

// Appends the "TF$$_<techfilter>:" segments of `node` and its ancestors, outermost first.
void Append_Tech_Filters(std::string& key, app::Controller_Skin_Services* s, const fnd::XmlNode* node) {
  if (!s || !s->Is_Skin_Choice_Using_Techfilters() || !node) return;
  std::vector<const std::string*> filters;  // innermost first
  for (const fnd::XmlNode* n = node; n && filters.size() < 1000; n = n->parent())
    if (n->kind() == fnd::XmlNodeKind::Element)
      if (const std::string* tf = n->attribute("techfilter")) filters.push_back(tf);
  // Filters were gathered from the node upwards, so they are written in reverse. An element with
  // filter "B" inside one with "A" adds "TF$$_A:TF$$_B:".
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    key += "TF$$_";
    key += **it;
    key += ':';
  }
}

// Whether grouping keys take the aliases of the grouping history stack.
bool Honors_Alias_Extranames(app::Controller_Skin_Services* s, const std::vector<std::string>& path) {
  // Aliases need both longer-state settings and a non-empty history, and are off when the skin
  // uses one grouping state.
  return s && s->Is_Skin_Choice_Using_Longer_Grouping_States() &&
         s->Is_Skin_Choice_Using_Longer_Grouping_States_And_Extranames() && !path.empty() &&
         !s->Is_Skin_Choice_Using_One_Grouping_State();
}

// Appends the "GR$$_<grouping id>:" and "GV==_<state>:" segments of `node` and its ancestors,
// outermost first.
void Append_Grouping_States(std::string& key, app::Controller_Skin_Services* s, const std::vector<std::string>& path,
                            const fnd::XmlNode* node, bool honor) {
  // The walk climbs from the node to the root, collecting segments, then writes them backwards. A
  // node in state "On" of grouping "Tabs" adds "GR$$_Tabs:GV==_On:". With aliases honored and
  // "Tabs:Lit" on top of the history, the last part becomes "GV==_Lit:".
  if (!s || !s->Is_Skin_Choice_Using_Longer_Grouping_States() || !node) return;
  const std::uint32_t limit = s->Is_Skin_Choice_Using_One_Grouping_State() ? 1 : 1000;
  struct Segment {
    const char* prefix;
    std::string_view text;
  };
  // Innermost first; descriptions rarely nest more than a few groupings.
  Segment nearby[16];
  std::vector<Segment> deeper;
  size_t count = 0;
  auto add = [&](Segment segment) {
    // The first 16 segments need no heap allocation. Later ones go to the vector, and count keeps
    // numbering both as one sequence, which the write loop below relies on.
    if (count < std::size(nearby)) nearby[count] = segment;
    else deeper.push_back(segment);
    ++count;
  };
  // Counts the groupings with an id passed so far. It serves both as the measure against the limit
  // and as the depth at which a state looks up its alias in the history.
  std::uint32_t withId = 0;
  const std::string* lastGrouping = nullptr;
  for (const fnd::XmlNode* n = node; n; n = n->parent()) {
    if (n->kind() != fnd::XmlNodeKind::Element) continue;
    const int kind = Grouping_Name_Kind(n->string());
    if (kind == 1) {
      const std::string* id = n->attribute("id");
      if (id) {
        add({"GR$$_", *id});
        ++withId;
        lastGrouping = id;
        // With a limit of 1 the climb ends at the nearest grouping that has an id. States inside
        // it were met earlier on the way up and are kept.
        if (withId >= limit) break;
      } else {
        // A grouping without an id adds no segment and does not count towards the depth or the
        // limit. Clearing the name lets the next state take its alias without a name check.
        lastGrouping = nullptr;
      }
    } else if (kind == 2) {
      const std::string* name = n->attribute("name");
      if (!name) continue;
      std::string_view state = *name;
      if (honor)
        if (auto alias = History_State(path, withId, lastGrouping)) state = *alias;
      // Segments hold views into attribute texts and history entries, so neither may change before
      // the key is written below.
      add({"GV==_", state});
    }
  }
  // The index is tested before it is decremented, so the unsigned counter visits 0 and then stops
  // without wrapping.
  for (size_t i = count; i-- > 0;) {
    const Segment& segment = i < std::size(nearby) ? nearby[i] : deeper[i - std::size(nearby)];
    key += segment.prefix;
    key += segment.text;
    key += ':';
  }
}

}  // namespace

std::string Skin_Window_Multimode::Concatenate_Tech_Filters(const std::string& key, const Node& node) {
  std::string out = key;
  Append_Tech_Filters(out, Build_Controller_Skin(), node ? node->node() : nullptr);
  return out;
}

std::string Skin_Window_Multimode::Concatenate_Grouping_States(const std::string& key, const Node& node) {
  bool honor = Honors_Alias_Extranames(Build_Controller_Skin(), current_XML_Parser_Alias_Path);
  return Concatenate_Grouping_States_Honoring_Alias_Extranames(key, node, honor);
}

std::string Skin_Window_Multimode::Concatenate_Grouping_States_Honoring_Alias_Extranames(const std::string& key,
                                                                                        const Node& node, bool honor) {
  std::string out = key;
  // The caller's choice is used as given. If it asks for aliases while the history is empty, each
  // lookup finds nothing and the states keep their own names.
  Append_Grouping_States(out, Build_Controller_Skin(), current_XML_Parser_Alias_Path, node ? node->node() : nullptr,
                         honor);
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
  // The entry is removed even when it is not the expected one; a mismatch is only logged, so each
  // pop on a non-empty stack still undoes one push. The text is moved out first because it is
  // compared after the removal. This comparison is exact, unlike the one made when states are
  // looked up.
  std::string top = std::move(current_XML_Parser_Alias_Path.back());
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
  auto state = History_State(current_XML_Parser_Alias_Path, depth, expected ? &*expected : nullptr);
  if (!state) return std::nullopt;
  return std::string(*state);
}

// Builds the item's key and files the item in each collection. A hardwired text with group key
// "cdma grouping" and id "x" gets "text:hardwired:cdma grouping:x". The insertion at the end
// relies on try_emplace leaving its key argument intact when the key is taken, since the ":2" key
// is made from that same string.
void Skin_Window_Multimode::Register_Item(const Item& item, const std::string& kind, const Node& element,
                                          const std::string& group_Key, const std::string& id, bool hardwired) {
  window_Hit_Region_Items.push_back(item);
  // The panel list exists only while it has been set, and slider panels stay out of it.
  if (window_Items_For_A_Panel && !item->Is_Slider_Panel()) window_Items_For_A_Panel->push_back(item);
  app::Controller_Skin_Services* s = Build_Controller_Skin();
  // A null node makes both append helpers return at once, so hardwired items carry no filter or
  // grouping segments.
  const fnd::XmlNode* node = hardwired || !element ? nullptr : element->node();
  std::string key;
  key.reserve(kind.size() + group_Key.size() + id.size() + 96);
  key += kind;
  key += ':';
  Append_Tech_Filters(key, s, node);
  Append_Grouping_States(key, s, current_XML_Parser_Alias_Path, node,
                         Honors_Alias_Extranames(s, current_XML_Parser_Alias_Path));
  if (hardwired) key += "hardwired:";
  key += group_Key;
  key += ':';
  key += id;
  // A key already taken gets ":2" (which replaces an item already there under that key).
  if (!window_Items_Keyed.try_emplace(std::move(key), item).second) window_Items_Keyed.insert_or_assign(key + ":2", item);
}

// --- lookups

std::optional<std::string> Skin_Window_Multimode::Get_Redirected_String(const std::string& key) const {
  auto* s = app::Controller_Skin();
  if (!s || !s->Is_Product_Allowing_Redirected_Skin_Names()) return std::nullopt;
  std::optional<std::string> value;
  if (app::Resource_Path* redirect = app::NS_Bundle_Approve::Redirect_Bundle()) {
    value = redirect->localizedStringForKey(key, "", std::string("Skin_Redirect"));
  } else {
    // Without a redirect bundle, a default Resource_Path is asked for the same "Skin_Redirect"
    // table.
    app::Resource_Path bundleOnly;
    value = bundleOnly.localizedStringForKey(key, "", std::string("Skin_Redirect"));
  }
  // An empty text counts as no redirect, so callers are never handed an empty key to look up.
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool Skin_Window_Multimode::Lookup_Resource_Path_Override(const std::string& art_Name, const std::optional<std::string>&,
                                                          const std::optional<std::string>&, bool,
                                                          std::uint32_t state,
                                                          std::optional<std::string>* new_Sub,
                                                          std::optional<std::string>* new_Name, bool* new_Absolute,
                                                          const void*) {
  // Outputs are cleared before anything can fail, so a false answer leaves no old values in them.
  // Each of the three pointers may be null.
  if (new_Sub) new_Sub->reset();
  if (new_Name) new_Name->reset();
  if (new_Absolute) *new_Absolute = false;
  std::string name = art_Name;
  // One trailing comma is dropped, no more: "btn," is looked up as "btn", but "btn,," as "btn,".
  if (!name.empty() && name.back() == ',') name.pop_back();
  Node stateNode;
  if (tree_Main) {
    Node remap;
    if (Node root = Find_Skin_Root())
      if (Node remaps = root->childNamed("skin_Remappings")) {
        remap = remaps->childNamed_withAttribute("resource_Remap", "id", name);
        // The id is tried as written first, then in lower case.
        if (!remap) remap = remaps->childNamed_withAttribute("resource_Remap", "id", fnd::lowercased(name));
      }
    if (remap) {
      stateNode = remap->childNamed_withAttribute("state", "value", std::to_string(state));
      if (!stateNode) {
        // A state with no entry of its own uses the entry for 0: asking for 3 where only "0" is
        // described gives the art of state 0. If that is absent too, the lookup fails below.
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
  // The prefix decides what the path is relative to. "$Skin_Main_XML\btn\a.png" gives the name
  // "btn/a.png" under this window's file_XML_Sub_Path and leaves the absolute flag false.
  if (p.compare(0, skinPrefix.size(), skinPrefix) == 0) {
    p.erase(0, skinPrefix.size());
    if (new_Sub) *new_Sub = file_XML_Sub_Path;
  } else {
    // A path with neither prefix is treated like a "$ResourcePath\" one: flagged absolute, with no
    // subpath. "$ResourcePath\art\a.png" gives "art/a.png".
    if (p.compare(0, resourcePrefix.size(), resourcePrefix) == 0) p.erase(0, resourcePrefix.size());
    if (new_Absolute) *new_Absolute = true;
  }
  // Slashes are turned only after the prefixes are removed, because the prefixes end in a
  // backslash and would not match otherwise.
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
    // Absolute paths are joined as plain text with no lookup, while relative ones go through the
    // resource lookup and may come back without a path.
    if (absolute) return sub ? *sub + *name : *name;
    return Resolve_Skin_Resource(sub, *name);
  };
  auto a = pathOf(dSub, dName, dAbs), b = pathOf(nSub, nName, nAbs);
  // Two sides without a path count as equal; one with and one without do not. Found paths are
  // compared ignoring letter case.
  if (!a && !b) return true;
  return a && b && fnd::equalsIgnoringCase(*a, *b);
}

}  // namespace skin
