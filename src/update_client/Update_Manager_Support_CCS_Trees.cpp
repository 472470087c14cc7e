// Update_Manager_Support_CCS_Trees: CCS replies in memory and from CCS.xml, and the library
// preflight of every check.
#include "update_client/Update_Manager_Support_CCS_Trees.h"

#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"

namespace update_client {
namespace {

constexpr update_content::Supported_File_Enum kCCS_Xml_Kind = 3;
const std::string kFrame(64, '=');

void Log(const std::string& line) { app::Controller_Log(line); }

// A null node counts as absent, so the result of a failed lookup can be passed in without a test
// of its own.
bool Has_Xml(const app::XML_Scan::Ref& node) { return node && !node->xml().value_or("").empty(); }

// A null node and a node without a description both give an empty string, so dates taken through
// it are set but empty rather than nullopt.
std::string Text_Of(const app::XML_Scan::Ref& node) { return node ? node->description().value_or("") : std::string(); }

// The `update` entry with id "CCS" of a reply, when `updates` and the entry both have XML text.
app::XML_Scan::Ref CCS_Entry(const app::XML_Scan::Ref& tree) {
  app::XML_Scan::Ref updates = tree ? tree->descendentNamed("updates") : nullptr;
  if (!Has_Xml(updates)) return nullptr;
  app::XML_Scan::Ref entry = updates->childNamed_withAttribute("update", "id", "CCS");
  return Has_Xml(entry) ? entry : nullptr;
}

void Log_Url_Outcome(bool found, const std::optional<std::string>& base_URL) {
  Log(kFrame);
  Log("Reload_Cached_CCS_XML_File ...");
  if (found) Log(fnd::substitute("Get 'updates' ->'update' id='CCS' -> 'url' =  %@", base_URL.value_or("")));
  else Log("Get 'updates' ->'update' id='CCS' -> 'url' =  FAILED at last level");
}

}  // namespace

// Needs both markup and text in `url`: an element that is present but holds no text is refused,
// since no request could be built on it.
bool Update_Manager_Support_CCS_Trees::Has_CCS_Url(const app::XML_Scan::Ref& tree) {
  app::XML_Scan::Ref entry = CCS_Entry(tree);
  app::XML_Scan::Ref url = entry ? entry->descendentNamed("url") : nullptr;
  return Has_Xml(url) && !Text_Of(url).empty();
}

void Update_Manager_Support_CCS_Trees::Release_Tree_Main() {
  tree_Main.reset();
  tree_Main_Needs_Release = false;
}

// A refused reply leaves the former current tree in place; only a usable one replaces it. The base
// URL and the dates are not touched here. tree_Main stays loaded on return and is dropped by the
// next reload or by Dealloc_State_Machine_Objects.
bool Update_Manager_Support_CCS_Trees::Reload_CCS_XML_File_From_RAM(const fnd::Bytes* data) {
  Release_Tree_Main();
  if (!data || data->empty()) {
    Log(kFrame);
    Log("Reload_Cached_CCS_XML_File : New Install? No cached CCS.xml found to use");
    Log(kFrame);
    return false;
  }
  // An oversized reply is never parsed: tree_Main stays null and the reply ends in the
  // not-parsable branch below. The limit is 4 << 20 = 4194304 bytes, and a reply of just that size
  // still passes.
  if (data->size() <= kMaximum_Reply_Bytes) tree_Main = app::XML_Scan::tree_With_Data(*data);
  if (!tree_Main || tree_Main->xml().value_or("").empty()) {
    tree_Main.reset();
    Log(kFrame);
    Log("Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML");
    Log(kFrame);
    return false;
  }
  tree_Main_Needs_Release = true;
  const bool found = Has_CCS_Url(tree_Main);
  if (found) {
    // A second parse gives the current tree an object of its own, apart from tree_Main, which the
    // next reload releases.
    tree_CCS_XML_File = app::XML_Scan::tree_With_Data(*data);
    tree_CCS_XML_File_Needs_Release = tree_CCS_XML_File != nullptr;
  }
  Log_Url_Outcome(found, ccs_Base_URL_Str);
  if (!found)
    app::Console_Log(
        "SERIOUS WARNING : Get 'updates' ->'update' id='CCS' -> 'url' =  FAILED to parse from CCS.xml : WARNING : "
        "Incompatible network updater technology!");
  Log(kFrame);
  return found;
}

// On each failing path the current tree, the base URL and the dates keep their values, and
// State_203 then turns to the URL history. Without a manager there is no path, which counts as a
// missing file.
bool Update_Manager_Support_CCS_Trees::Reload_Cached_CCS_XML_File() {
  Release_Tree_Main();
  const std::optional<std::string> path =
      update_Manager ? update_Manager->Get_Best_External_User_Storage_File_Path(kCCS_Xml_Kind, false) : std::nullopt;
  fnd::Bytes bytes;
  // A file larger than a reply may be is refused as if it were missing.
  if (!path || !fnd::files::readFile(*path, bytes, kMaximum_Reply_Bytes) || bytes.empty()) {
    Log(kFrame);
    Log(fnd::substitute("Reload_Cached_CCS_XML_File : New Install? No cached CCS.xml found to use : %@", path.value_or("")));
    Log(kFrame);
    return false;
  }
  tree_Main = app::XML_Scan::tree_With_Data(bytes);
  if (!tree_Main || tree_Main->xml().value_or("").empty()) {
    Log(kFrame);
    Log(fnd::substitute("Reload_Cached_CCS_XML_File : Debug_Read_Parse_XML_File_Low_Level FILE NOT PARSABLE by XML : %@", *path));
    Log(kFrame);
    Release_Tree_Main();
    return false;
  }
  tree_Main_Needs_Release = true;
  // This date is looked up from the root of the reply, the other one inside the CCS entry. It
  // waits in a local until the url has proved usable, so that a bad file changes none of the
  // fields.
  const std::string reply_Date = Text_Of(tree_Main->descendentNamed("lastupdate"));
  app::XML_Scan::Ref entry = CCS_Entry(tree_Main);
  app::XML_Scan::Ref url = entry ? entry->descendentNamed("url") : nullptr;
  const bool found = Has_Xml(url) && !Text_Of(url).empty();
  if (found) {
    tree_CCS_XML_File = app::XML_Scan::tree_With_Data(bytes);
    tree_CCS_XML_File_Needs_Release = tree_CCS_XML_File != nullptr;
    ccs_Lastupdate_Str = Text_Of(entry->descendentNamed("lastupdate"));
    ccs_Base_URL_Str = Text_Of(url);
    ccs_Complete_XML_Lastupdate_Str = reply_Date;
  }
  Log_Url_Outcome(found, ccs_Base_URL_Str);
  Log(kFrame);
  // Here tree_Main is only a work copy. The url and dates were copied into strings, so they
  // outlive it.
  Release_Tree_Main();
  return found;
}

// A failed load does not end the loop, so one pass names each missing library in the console.
// Without a loader all eleven are reported.
bool Update_Manager_Support_CCS_Trees::Preflight_Debug_Build_Test_Load_All_Library() {
  static const std::pair<const char*, Update_Technology_Type> kLibraries[] = {
      {"Firmware", 13}, {"Software", 2},  {"GeneralUpdates", 7}, {"TWData", 9},         {"VoIP", 18},    {"PRL", 19},
      {"FeatureManager", 11}, {"APNSettings", 5}, {"WIMAX", 20}, {"WimaxLocations", 4}, {"PrefNets", 1},
  };
  Update_Manager_Bundle_Loader* loader = update_Manager ? update_Manager->Get_Update_Manager_Bundle_Loader() : nullptr;
  bool all = true;
  for (const auto& [name, technology] : kLibraries) {
    if (!loader || !loader->Load_A_Core_Technology_Library(name, technology)) {
      app::Console_Log(fnd::substitute("SERIOUS WARNING : CCS XML lost REQUIRED LIBRARY! (Update Plugin for : %@)!", name));
      all = false;
    }
    // Every library answers the three validation questions: the protocol declares them, so a
    // library without them cannot be made.
  }
  return all;
}

// With the base URL cleared, State_209 would hand the builder an empty string, so State_203 must
// set it again before the next request. The engine's destructor calls this too.
void Update_Manager_Support_CCS_Trees::Dealloc_State_Machine_Objects() {
  Release_Tree_Main();
  tree_Other.reset();
  tree_Other_Needs_Release = false;
  download_Approved_CCS_XML_List_Start_Time.reset();
  initial_Wait_At_CCS_Start.reset();
  ccs_Base_URL_Str.reset();
  ccs_Lastupdate_Str.reset();
  ccs_Complete_XML_Lastupdate_Str.reset();
}

}  // namespace update_client
