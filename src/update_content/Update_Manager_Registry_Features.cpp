// Update_Manager_Registry: the feature file and the feature-manager settings file, and the GPS
// mapping services of the feature file.
#include "controller_api/Controller_Services.h"
#include "foundation/Strings.h"
#include "update_content/Registry_Xml_Helpers.h"
#include "update_content/Update_Manager_Registry.h"

namespace update_content {
namespace {

using detail::Below;
using detail::Child_With;
using detail::Present;
using detail::Text_Of;
using Outcome = Update_Manager_Registry::Test_Outcome;

// The acceptance test and the GPS lookup both start from this node, so they search the same level
// of the feature file.
app::XML_Scan::Ref First_Group(const app::XML_Scan::Ref& tree) { return Below(Below(tree, "fm"), "group"); }

// There is no check between the two steps: a feature that is not found goes straight into the
// setting lookup. Callers test the final result instead, with Present or Text_Of.
app::XML_Scan::Ref Setting_Of(const app::XML_Scan::Ref& group, const std::string& feature, const std::string& setting) {
  return Child_With(Child_With(group, "feature", "id", feature), "setting", "id", setting);
}

// Accepts a file on the strength of its HelpAbout feature. A support phone number becomes the key
// string; without one, HelpAbout alone still suffices and the WiMax adapter name, if there is one,
// becomes the key. A file with an adapter name but no HelpAbout is refused.
Outcome Test_Feature_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto group = First_Group(tree);
  auto help = Child_With(group, "feature", "id", "HelpAbout");
  if (auto phone = Text_Of(Below(Child_With(help, "setting", "id", "SupportPhoneNumber"), "value"))) {
    outcome.accepted = true;
    outcome.key_String = phone;
    outcome.lines.push_back(
        {false, fnd::substitute("Get 'fm' ->'group' id='feature' -> 'HelpAbout' =  SupportPhoneNumber :  value = %@", *phone)});
    return outcome;
  }
  // The adapter name is read ahead of the HelpAbout check because it serves as that case's key
  // string, but finding it does not make the file acceptable.
  auto adapter = Text_Of(Setting_Of(group, "WiMax", "WiMaxAdapterName"));
  if (Present(help)) {
    outcome.accepted = true;
    outcome.key_String = adapter;
    outcome.lines.push_back(
        {false, adapter ? fnd::substitute("Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName' :  value = %@",
                                          *adapter)
                        : std::string("Get 'fm' ->'group' id='feature' -> 'HelpAbout' = exists (no help phone number)")});
    return outcome;
  }
  // The first line goes to the controller log and the second, flagged true, to the console.
  outcome.lines.push_back({false, "Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName'  =  FAILED "});
  outcome.lines.push_back({true,
                           "SERIOUS WARNING : Get 'fm' ->'group' > feature id='WiMax' -> 'setting' id ='WiMaxAdapterName' =  "
                           "FAILED to parse from xml : WARNING : Incompatible resource technology!"});
  return outcome;
}

// A file with an update time under Update > LastUpdateTime is accepted at once with that time as
// its key. Otherwise it must look like imported user settings, where one of two settings has to
// carry text.
Outcome Test_Feature_Settings_File(const app::XML_Scan::Ref& tree) {
  Outcome outcome;
  auto fm = Below(tree, "fm");
  auto group = Below(fm, "group");
  if (auto date = Text_Of(Below(Setting_Of(group, "Update", "LastUpdateTime"), "value"))) {
    outcome.accepted = true;
    outcome.key_String = date;
    outcome.lines.push_back(
        {false, fnd::substitute("Get 'fm' ->'group' id='feature' -> 'update' =  LastUpdateTime :  date = %@", *date)});
    return outcome;
  }
  if (Present(fm) && Present(group)) {
    // Imported user settings: the usage-meter setting when the group has an event-history feature,
    // else the installation choice.
    auto history = Child_With(group, "feature", "id", "EventHistory");
    // The choice hangs on the feature, not on its setting: a group with EventHistory but no
    // UsageMeter.ShowOverusage text is refused even if SetInstallationChoice has a value. Here the
    // text is taken from the setting itself, whereas LastUpdateTime is read from a value child.
    auto text = Present(history) ? Text_Of(Child_With(history, "setting", "id", "UsageMeter.ShowOverusage"))
                                 : Text_Of(Setting_Of(group, "ActiveTechnologies", "SetInstallationChoice"));
    if (text) {
      outcome.accepted = true;
      outcome.key_String = text;
      outcome.lines.push_back(
          {false, fnd::substitute("Get 'fm' ->'group' > feature id='EventHistory' -> 'setting' id ='UsageMeter.ShowOverusage' = %@",
                                  *text)});
      return outcome;
    }
  }
  outcome.lines.push_back({false, "Get (imported user settings xml) FAILED at last level"});
  outcome.lines.push_back(
      {true, "SERIOUS WARNING : Get (imported user settings xml) FAILED to parse from xml : WARNING : Incompatible resource technology!"});
  return outcome;
}

struct Mapping_Service {
  const char* display_Name;
  const char* key;
};
// A row's position is the number reported through search_Type, so reordering rows changes what
// callers receive. Add new services at the end.
const Mapping_Service kMapping_Services[] = {
    {"Google Internet Maps", "GoogleMaps.Search"},
    {"MapQuest Internet Maps", "MapQuestMaps.Search"},
    {"Yahoo! local Internet Maps", "YahooMaps.Search"},
    {"Microsoft Live Internet Maps", "MicrosoftLive.Search"},
};

}  // namespace

// The two flags leave the name header out of a refusal and add the decryption hint to the message
// for unparsable data.
bool Update_Manager_Registry::Reload_FeatureManager_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                  std::optional<fnd::Date> disk_File_Date) {
  return Parse_Into_Slot(Content_Slot_Id::FeatureManager, "Reload_Cached_FeatureManager_File", false, true, data,
                         disk_File_Date, Test_Feature_File);
}

// The flags are the reverse of the feature file's: a refusal is headed by the method name, and an
// unparsable file gets no decryption hint.
bool Update_Manager_Registry::Reload_FeatureManagerSettings_File_From_RAM(const std::optional<fnd::Bytes>& data,
                                                                          std::optional<fnd::Date> disk_File_Date) {
  return Parse_Into_Slot(Content_Slot_Id::FeatureManagerSettings, "Reload_Cached_FeatureManagerSettings_File", true, false,
                         data, disk_File_Date, Test_Feature_Settings_File);
}

std::optional<std::string> Update_Manager_Registry::Get_Feature_GPS_Real_Key_For_Name_Key(const std::string& name,
                                                                                          std::uint32_t* search_Type) {
  // 9999 is set before the search and stays when no name matches, so the number is defined on both
  // ways out. "mapquest internet maps" matches regardless of case and gives 1 with
  // "MapQuestMaps.Search".
  if (search_Type) *search_Type = 9999;
  for (std::uint32_t number = 0; number < std::size(kMapping_Services); ++number) {
    if (fnd::equalsIgnoringCase(name, kMapping_Services[number].display_Name)) {
      if (search_Type) *search_Type = number;
      return std::string(kMapping_Services[number].key);
    }
  }
  return std::nullopt;
}

// Finds the value element whose id equals the key under GPS > LocationServices in the loaded
// feature file. An unloaded slot returns nullopt without logging, unlike the failures further
// down.
std::optional<std::string> Update_Manager_Registry::Get_Feature_GPS_Root_URL_For_Name(const std::string& key) const {
  const Content_Slot* slot = Loaded_Slot(Content_Slot_Id::FeatureManager);
  if (!slot) return std::nullopt;
  auto setting = Setting_Of(First_Group(slot->tree), "GPS", "LocationServices");
  if (Present(setting)) {
    auto value = setting->childNamed_withAttribute("value", "id", key);
    // The node must be present, have type 2 and carry a description. If any of these fails,
    // control runs on through both messages; when the setting itself is absent, just the last
    // message is logged.
    if (Present(value) && value->type() == 2) {
      if (auto text = value->description()) return text;
    }
    app::Controller_Log("Bad XML : Get_GPS_Root_URL_For_Name value element bad");
  }
  app::Controller_Log("Bad XML : Get_GPS_Root_URL_For_Name : texts text element bad");
  return std::nullopt;
}

}  // namespace update_content
