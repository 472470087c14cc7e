// Update_Manager_Registry: the profiles file, the application launch list and the launch drawer's
// default entries.
#include <algorithm>

#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Services.h"
#include "foundation/Strings.h"
#include "update_content/Registry_Xml_Helpers.h"
#include "update_content/Update_Manager_Registry.h"

namespace update_content {
namespace {

using detail::Attribute_Of;
using detail::Below;
using detail::Child_With;
using detail::Present;
using detail::Text_Of;
using Outcome = Update_Manager_Registry::Test_Outcome;

// Upper bound for the child walks below. Children from index 2000 on are ignored without a
// message.
constexpr int kMaximum_Children = 2000;
constexpr const char* kBad_Record = "Bad XML : appbarpos element bad";

// As with the settings lookup, the technology result goes unchecked into the profile lookup, and
// callers judge the end of the chain.
app::XML_Scan::Ref Profile_Of(const app::XML_Scan::Ref& profiles, const std::string& technology, const std::string& name) {
  return Child_With(Child_With(profiles, "technology", "type", technology), "profile", "name", name);
}

// Tries three marks in order and stops at the first: a CDMA dial-up number, a WiMax realm, then
// the mere presence of the "Other Connections" profile. The order matters because the first hit
// also supplies the key string, so a file with both number and realm is keyed by the number.
Outcome Test_Profiles_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto profiles = Below(tree, "profiles");
  if (auto number = Text_Of(Below(Below(Profile_Of(profiles, "CDMA", "Mobile Broadband"), "Specific"), "dialupnumber"))) {
    outcome.accepted = true;
    outcome.key_String = number;
    outcome.lines.push_back(
        {false, fnd::substitute("Get profiles -> technology : type : CDMA > profile : name : Mobile Broadband > Specific > dialupnumber = %@",
                                *number)});
    return outcome;
  }
  if (auto realm = Text_Of(Below(Below(Below(Profile_Of(profiles, "WiMax", "Ostro"), "Specific"), "identity"), "realm"))) {
    outcome.accepted = true;
    outcome.key_String = realm;
    outcome.lines.push_back(
        {false, fnd::substitute("Get profiles -> technology : type : WiMax > profile : name : %@ > Specific > identity > realm = %@",
                                "Ostro", *realm)});
    return outcome;
  }
  if (Present(Profile_Of(profiles, "Other", "Other Connections"))) {
    outcome.accepted = true;
    // The key is an empty string instead of nullopt, because this case has no value to show.
    outcome.key_String = std::string();
    outcome.lines.push_back({false,
                             "Get profiles -> technology : type : Other > profile : name : Other Connections > Generic : (is "
                             "GENERIC 'empty' connection profile)"});
    return outcome;
  }
  // Both failure lines are flagged false and go to the controller log, while the launch list test
  // below sends its second line to the console.
  outcome.lines.push_back(
      {false, fnd::substitute("Get profiles -> technology : type : WiMax > profile : name : %@ > Specific > identity > realm =  FAILED at last level",
                              "Ostro")});
  outcome.lines.push_back(
      {false, fnd::substitute("Get profiles -> technology : type : WiMax > profile : name : %@ > Specific > identity > realm =  FAILED "
                              "to parse from xml : WARNING : Incompatible resource technology",
                              "Ostro")});
  return outcome;
}

Outcome Test_Applications_Launch_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto profiles = Below(tree, "profiles");
  // The file needs both a lastupdate attribute on profiles and a profile of type "Applications".
  // The date alone is not enough, though it becomes the key string once both are found.
  auto lastupdate = Present(profiles) ? Attribute_Of(profiles, "lastupdate") : std::nullopt;
  if (lastupdate && Present(Child_With(profiles, "profile", "type", "Applications"))) {
    outcome.accepted = true;
    outcome.key_String = lastupdate;
    outcome.lines.push_back(
        {false, fnd::substitute("Get 'networks' ->'group' id='owner' -> 'Applications_Launch' =  update date = %@", *lastupdate)});
    return outcome;
  }
  outcome.lines.push_back({false, "Get 'networks' ->'group' id='owner' -> 'Applications_Launch' =  FAILED at last level"});
  outcome.lines.push_back({true,
                           "SERIOUS WARNING : Get 'networks' ->'group' id='owner' -> 'Applications_Launch' =  FAILED to parse "
                           "from xml : WARNING : Incompatible resource technology!"});
  return outcome;
}

bool Is_Present_Element(const app::XML_Scan::Ref& node) { return Present(node) && node->type() == 2; }

// A null node gives zero, so loops over it do not run; a node with 2500 children gives 2000.
int Walk_Limit(const app::XML_Scan::Ref& node) { return std::min(node ? node->count() : 0, kMaximum_Children); }

// Turns a record's children into fields keyed by element name. A null record gives an empty Value,
// but a record without usable children still gives a dictionary with nothing in it, so callers
// must not take the two for the same. A null owner pointer selects the older form, without the two
// name fields.
fnd::Value Record_Dictionary(const app::XML_Scan::Ref& record, const app::XML_Scan::Ref* owner) {
  fnd::Value::Dictionary fields;
  if (!record) return fnd::Value();
  bool marked = false;
  bool owner_Keys_Added = false;
  for (int index = 0, limit = Walk_Limit(record); index < limit; ++index) {
    auto child = record->childAtIndex(index);
    // An unusable child is skipped, not fatal. The flag holds the message back until after the
    // loop, so a record with several bad children is logged once.
    if (!Is_Present_Element(child)) {
      marked = true;
      continue;
    }
    // Children with the same name share a key, so the later one wins. A child without a name is
    // stored under the empty key.
    fields[child->name().value_or("")] = fnd::Value(child->description().value_or(""));
    // The name fields go in right after the first usable child. A "name" element in that first
    // position is therefore overwritten by the record's attribute, while a later one overwrites
    // the attribute. A record with no usable child gets neither field.
    if (owner && !owner_Keys_Added) {
      owner_Keys_Added = true;
      // The two values come from different nodes: LocalizedProfileName from the owner's name
      // attribute, name from the record's own.
      if (auto localized = Attribute_Of(*owner, "name")) fields["LocalizedProfileName"] = fnd::Value(*localized);
      if (auto name = Attribute_Of(record, "name")) fields["name"] = fnd::Value(*name);
    }
  }
  if (marked) app::Controller_Log(kBad_Record);
  return fnd::Value(std::move(fields));
}

bool Named_Profile(const app::XML_Scan::Ref& node) {
  return Present(node) && node->type() == 2 && fnd::equalsIgnoringCase(node->name().value_or(""), "profile");
}

// The holder is dereferenced without a check, so callers must establish that it is present first.
// Positions are compared as text, not as numbers: "01" does not match "1".
bool Appbarpos_Matches(const app::XML_Scan::Ref& holder, const std::string& key) {
  auto position = Text_Of(holder->descendentNamed("appbarpos"));
  return position && fnd::equalsIgnoringCase(*position, key);
}

}  // namespace

// An accepted file here feeds the older drawer lookup as well as the profile accessors, since both
// read the Profiles slot.
bool Update_Manager_Registry::Reload_Profiles_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                            std::optional<fnd::Date> disk_File_Date) {
  return Parse_Into_Slot(Content_Slot_Id::Profiles, "Reload_Cached_Profiles_File", true, false, data, disk_File_Date,
                         Test_Profiles_File);
}

bool Update_Manager_Registry::Reload_Applications_Launch_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                       std::optional<fnd::Date> disk_File_Date) {
  return Parse_Into_Slot(Content_Slot_Id::Applications_Launch, "Reload_Cached_Applications_Launch_File", true, false, data,
                         disk_File_Date, Test_Applications_Launch_File);
}

fnd::Value Update_Manager_Registry::Create_Dictionary_From_App_Drawer_XML_Record(const app::XML_Scan::Ref& record) {
  return Record_Dictionary(record, nullptr);
}

fnd::Value Update_Manager_Registry::Create_Dictionary_From_App_Drawer_XML_Record_Newer(const app::XML_Scan::Ref& record,
                                                                                      const app::XML_Scan::Ref& owner) {
  return Record_Dictionary(record, &owner);
}

fnd::Value Update_Manager_Registry::Get_Drawer_Icon_Default_For_Position(const std::string& position) {
  return Get_Drawer_Icon_Default_For_Position_Or_Item_Name(position, false);
}

fnd::Value Update_Manager_Registry::Get_Drawer_Icon_Default_For_Named_Feature(const std::string& name) {
  return Get_Drawer_Icon_Default_For_Position_Or_Item_Name(name, true);
}

// The launch list is used only when the update service exists, says the product uses these
// defaults, and the list is loaded; otherwise the profiles file answers. The choice is made afresh
// on each call, and a key not found in the launch list is not looked up again in the profiles
// file.
fnd::Value Update_Manager_Registry::Get_Drawer_Icon_Default_For_Position_Or_Item_Name(const std::string& key,
                                                                                     bool key_Is_Name) {
  auto* update = app::Controller_Role<app::Controller_Update_Services>();
  if (update && update->Is_Product_Using_Discrete_Gps_Launcher_Defaults() && Loaded_Slot(Content_Slot_Id::Applications_Launch))
    return Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete(key, key_Is_Name);
  return Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Older(key, key_Is_Name);
}

// Searches the "Applications" technology of the profiles file. A name is matched against
// application elements and returns that element's fields; a position is matched against profiles
// and returns the fields of their Specific element.
fnd::Value Update_Manager_Registry::Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Older(const std::string& key,
                                                                                           bool key_Is_Name) {
  const Content_Slot* slot = Loaded_Slot(Content_Slot_Id::Profiles);
  if (!slot) return fnd::Value();
  auto technology = Child_With(Below(slot->tree, "profiles"), "technology", "type", "Applications");
  if (!Present(technology)) return fnd::Value();
  if (key_Is_Name) {
    auto application = technology->childNamed_withAttribute("application", "name", key);
    return Present(application) ? Create_Dictionary_From_App_Drawer_XML_Record(application) : fnd::Value();
  }
  for (int index = 0, limit = Walk_Limit(technology); index < limit; ++index) {
    auto child = technology->childAtIndex(index);
    if (!Named_Profile(child)) continue;
    auto specific = child->descendentNamed("Specific");
    // A profile without a usable Specific element is logged and passed over, so one bad entry does
    // not hide those after it. A Specific element without a position simply fails to match and is
    // not logged.
    if (!Is_Present_Element(specific)) {
      app::Controller_Log(kBad_Record);
      continue;
    }
    // The first match wins, so of two profiles with the same position the one earlier in the file
    // is returned.
    if (Appbarpos_Matches(specific, key)) return Create_Dictionary_From_App_Drawer_XML_Record(specific);
  }
  return fnd::Value();
}

// Does the same search on the launch list, where profiles are looked for directly under the root
// instead of under a technology. The dispatcher has already checked the slot, but the test here
// covers direct calls and logs the absence.
fnd::Value Update_Manager_Registry::Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete(const std::string& key,
                                                                                              bool key_Is_Name) {
  const Content_Slot* slot = Loaded_Slot(Content_Slot_Id::Applications_Launch);
  if (!slot) {
    app::Controller_Log(
        "note: DOES NOT HAVE APPLICATIONS to launch list xml (Get_Drawer_Icon_Default_For_Position_Or_Item_Name_Discrete)");
    return fnd::Value();
  }
  auto root = Below(slot->tree, "profiles");
  if (!Present(root)) return fnd::Value();
  if (key_Is_Name) {
    auto application = root->childNamed_withAttribute("application", "name", key);
    if (!Present(application)) return fnd::Value();
    // In a lookup by name the application's parent acts as owner, so LocalizedProfileName is taken
    // from that parent's name attribute.
    return Create_Dictionary_From_App_Drawer_XML_Record_Newer(application, application->parent());
  }
  for (int index = 0, limit = Walk_Limit(root); index < limit; ++index) {
    auto child = root->childAtIndex(index);
    if (!Named_Profile(child)) continue;
    auto application = child->descendentNamed("application");
    if (!Is_Present_Element(application)) {
      app::Controller_Log(kBad_Record);
      continue;
    }
    // Here the owner is the profile being walked, whatever the depth at which the application was
    // found beneath it, so LocalizedProfileName is that profile's name.
    if (Appbarpos_Matches(application, key)) return Create_Dictionary_From_App_Drawer_XML_Record_Newer(application, child);
  }
  return fnd::Value();
}

}  // namespace update_content
