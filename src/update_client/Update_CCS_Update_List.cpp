// Update_CCS_Update_List: queued service answers, their move to the permission list, and the trash.
#include "update_client/Update_CCS_Update_List.h"

#include "app_services/Resource_Path.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "foundation/Strings.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/Update_Manager_GUI.h"

namespace update_client {
namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// A name that stays one component inside its folder.
bool Is_Plain_Component(const std::string& name) {
  // An empty name or "." would address the folder itself and ".." its parent, while a slash would
  // reach into another folder. A zero byte is refused because C path calls stop at it and would
  // act on a shorter name.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Gives the name that goes into the lost-library warning. A null result tells the caller to refuse
// the answer without that warning, as for technology 3.
const char* Lost_Library_Operation(Update_Technology_Type technology) {
  switch (technology) {
    case 1: return "Load_Library_Preferred_Networks_Update";
    case 2: return "Load_Library_Software_Update";
    case 4: return "Load_Library_Wimax_Locations_Update";
    case 5: return "Load_Library_Broadband_Networks_Update";
    case 7: return "Load_Library_General_Updates";
    case 9: return "Load_Library_Tidewell_Update";
    case 11: return "Load_Library_Feature_File_Updates";
    case 18: return "Load_Library_Voip_Update";
    case 19: return "Load_Library_PRL_Update";
    case 20: return "Load_Library_Wimax_Profiles_Update";
    default: return nullptr;
  }
}

}  // namespace

// ---- items

bool Update_CCS_Update_List_Item::Set_CCS_XML_Tree(const std::string& service, Update_Technology_Type service_ID_Num,
                                                   const fnd::Bytes& unparsed_XML) {
  service_Str = service;
  // The copy must be in place before the next line, since the tree is built from the item's own
  // bytes and not from the caller's.
  raw_Data = unparsed_XML;
  request_Tree = app::XML_Scan::tree_With_Data(raw_Data);
  item_Needs_Migration = true;
  item_Dead_Needs_Delete = false;
  service_ID = service_ID_Num;
  return true;
}

bool Update_CCS_Update_List_Item::Copy_Update_CCS_Update_List_Item(Update_CCS_Update_List_Item& item,
                                                                   Update_Manager_GUI* destination_List) {
  Log("CCS XML : Copy_Update_CCS_Update_List_Item : Service technology = " + item.service_Str);
  // Without a permission list the item is reported as not moved, so the migration leaves it
  // waiting.
  if (!destination_List) return false;
  return destination_List->Add_Updates_To_Update_List(item.service_Str, item.service_ID, &item.raw_Data, item.request_Tree);
}

// ---- the list

bool Update_CCS_Update_List::Add_Updates_To_Update_List(const std::string& service, Update_Technology_Type service_ID_Num,
                                                        const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML) {
  return Add_Updates_To_Update_List_Base(service, service_ID_Num, raw_Data, parsed_XML);
}

bool Update_CCS_Update_List::Add_Updates_To_Update_List_Base(const std::string& service,
                                                             Update_Technology_Type service_ID_Num,
                                                             const fnd::Bytes* raw_Data,
                                                             const app::XML_Scan::Ref& parsed_XML) {
  // Missing bytes, a missing tree or fewer than 7 bytes of XML text end here without a log line.
  // Absent text counts as length 0; "<a></a>" has exactly 7 bytes and passes, "<a/>" has 4 and
  // does not.
  if (!raw_Data || !parsed_XML || parsed_XML->xml().value_or("").size() < 7) return false;
  // Shared exit for the refusals below, so each of them leaves the same log line with the service
  // name.
  auto refuse = [&] {
    Log("CCS XML : DEBUG NOTE : FAILED Preflight_XML_Download_Request_For_Validity (undesired) -> : " + service);
    return false;
  };
  // Wimax locations are let through even when the technology lookup reports no update library for
  // them.
  if (!Technology_Has_Update_Library(service_ID_Num) && service_ID_Num != k_Update_Wimax_Locations_Update) return refuse();
  // A missing manager or loader is not an error of its own: it leaves the library null, and the
  // checks below refuse the answer.
  Update_Manager_Bundle_Loader* loader = update_Manager ? update_Manager->Get_Update_Manager_Bundle_Loader() : nullptr;
  std::shared_ptr<Update_Library> library = loader ? loader->Load_A_Core_Technology_Library(service, service_ID_Num) : nullptr;
  const char* lost = Lost_Library_Operation(service_ID_Num);
  if (!library && lost) {
    const std::string line = std::string("CCS XML lost REQUIRED LIBRARY! Add_Updates_To_Update_List (") + lost + ")!";
    app::Console_Log("SERIOUS WARNING : " + line);
    // The console gets the warning for each technology that has an operation name, the controller
    // log just for these five. Technology 2 therefore warns on the console alone, technology 4 in
    // both places.
    if (service_ID_Num == 1 || service_ID_Num == 4 || service_ID_Num == 5 || service_ID_Num == 11 || service_ID_Num == 20)
      Log(line);
    return refuse();
  }
  // Reached with a null library when the technology has no operation name, so the refusal line is
  // all that gets logged.
  if (!library) return refuse();
  if (!library->Preflight_XML_Download_Request_For_Validity(parsed_XML, service, service_ID_Num, *raw_Data)) return refuse();
  // The old files are trashed after the library has accepted the answer and before it is queued.
  // Done earlier, an answer nobody wants would already have cost the user the previous download.
  if (service_ID_Num == k_Update_Software_Update) {
    Log("CCS XML : Starting trash of old temp files");
    Delete_Or_Trash_Past_Temp_Work_Files_For_Update(k_Update_Software_Update, service);
    Log("CCS XML : Completed trash of old temp files");
  }
  auto item = std::make_unique<Update_CCS_Update_List_Item>();
  if (!item->Set_CCS_XML_Tree(service, service_ID_Num, *raw_Data))
    Log("CCS XML : DEBUG NOTE : FAILED Preflight_XML_Download_Request_For_Validity (Set_CCS_XML_Tree) failed for : " + service);
  update_List_Array.push_back(std::move(item));
  return true;
}

void Update_CCS_Update_List::Migrate_Updates_To_Download_GUI_List(bool once) {
  Update_Manager_GUI* gui = update_Manager ? update_Manager->Get_Update_Manager_GUI() : nullptr;
  // The second pass is a retry: items moved in the first are marked dead and skipped. With three
  // items of which the second fails, pass one moves the first and third, and pass two tries the
  // second again.
  for (int pass = 0; pass < (once ? 1 : 2); ++pass) {
    for (auto& item : update_List_Array) {
      if (item->item_Dead_Needs_Delete || !item->item_Needs_Migration) continue;
      if (Update_CCS_Update_List_Item::Copy_Update_CCS_Update_List_Item(*item, gui)) {
        // A moved item is flagged and not erased, because erasing inside this loop would
        // invalidate its iterator. It stays in the array until the list is emptied.
        item->item_Needs_Migration = false;
        item->item_Dead_Needs_Delete = true;
      } else {
        Log("UPDATE PROVIDER : Migrate_Updates_To_Download_GUI_List Copy_Update_CCS_Update_List_Item FAILED for " +
            item->Get_Service_Str());
      }
    }
  }
}

void Update_CCS_Update_List::Empty_List_Base() {
  // Items still waiting were never handed over, so they are named in the log before they are
  // destroyed. Pointers taken from Items() are dangling once the array is cleared.
  for (const auto& item : update_List_Array)
    if (item->item_Needs_Migration)
      Log("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_CCS_Update_List_Item : " +
          item->Get_Service_Str());
  update_List_Array.clear();
}

bool Update_CCS_Update_List::Place_File_Or_Folder_In_Trash(const std::optional<std::string>& path) {
  if (!path) {
    Log("Error : Place_File_Or_Folder_In_Trash passed nil path");
    return false;
  }
  // A failed move is reported through the return value alone; the log line is written for a
  // success.
  const bool moved = static_cast<bool>(fnd::files::moveToTrash(*path));
  if (moved) Log("Trashed old " + *path);
  return moved;
}

void Update_CCS_Update_List::Delete_Or_Trash_Past_Temp_Work_Files_For_Update(Update_Technology_Type technology,
                                                                             const std::string& service_Str) {
  // Technologies 0, 4 and those above 20 leave the disk untouched; 20 itself is still handled.
  if (technology == 0 || technology == 4 || technology > 20) return;
  update_content::Update_Manager_Registry* registry = update_Manager ? update_Manager->Get_Update_Manager_Registry() : nullptr;
  const std::optional<std::string> base = registry ? registry->Get_Best_External_User_Storage_Directory(22, false) : std::nullopt;
  // Stopping here keeps the paths below from being built on an empty base, which would make them
  // point somewhere other than the storage folder.
  if (!base) return;
  // The two parts are concatenated as they are, with no separator added; a missing subdirectory
  // leaves the base directory itself.
  const std::string folder = *base + registry->Get_Best_External_User_Storage_Subdirectory(22).value_or("");
  auto under = [&](const std::string& name) { return app::Join_Path_Parts(folder, name); };
  if (technology == k_Update_Software_Update) {
    Place_File_Or_Folder_In_Trash(under("Tarvel Veldra Updater.mpkg"));
    for (const char* copy : {"Tarvel Veldra Updater 2.mpkg", "Tarvel Veldra Updater 3.mpkg"})
      if (fnd::files::exists(under(copy))) Place_File_Or_Folder_In_Trash(under(copy));
    // These two go straight to the file helper, so moving them leaves no "Trashed old" line and a
    // failure is ignored.
    for (const char* name : {"Tarvel Veldra Installer.mpkg", "Complete_Updater.zip"})
      if (fnd::files::exists(under(name))) (void)fnd::files::moveToTrash(under(name));
  }
  // This part runs for each technology that got this far, not just for software updates. The
  // service name becomes a path component, so a name such as "../x" must stop here or the move
  // would act outside the storage folder.
  if (!Is_Plain_Component(service_Str)) return;
  // The existence test comes first so that a service without an old folder causes no warning.
  if (fnd::files::exists(under(service_Str)) && !Place_File_Or_Folder_In_Trash(under(service_Str)))
    Log("CCS XML : Warning Apple's performFileOperation might not have moved previous update temp directory to trash");
}

}  // namespace update_client
