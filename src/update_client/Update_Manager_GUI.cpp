// Update_Manager_GUI: the permission list itself (adding, the availability summary, the redundancy
// test, cancelling, purging, migration and emptying).
#include "update_client/Update_Manager_GUI.h"

#include <strings.h>

#include <fmt/format.h>

#include "app_services/NQLAlert.h"
#include "controller_api/Controller_Services.h"
#include "controller_api/Controller_Update_Check_Services.h"
#include "update_client/Update_Library.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Download_Lists.h"
#include "update_content/Update_Manager_Receipts.h"

namespace update_client {

namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Only reports to the console. Each caller decides what happens to the entry: adding gives up on
// the reply, while the summary and emptying move on to the next entry.
void Lost_Library(const char* operation, const char* name) {
  app::Console_Log(fmt::format("SERIOUS WARNING : CCS XML lost REQUIRED LIBRARY! {} ({})!", operation, name));
}

}  // namespace

// The default presenter captures nothing, so it does not depend on this object's lifetime.
// Set_Alert_Presenter may swap it for any callable with the same int result.
Update_Manager_GUI::Update_Manager_GUI() {
  alert_Presenter = [](const std::string& message, const std::string& info, bool allow_Cancel) {
    return app::NQLAlert::displayAlert_withInfo(message, info, false, allow_Cancel);
  };
}

app::Controller_Update_Check_Services* Update_Manager_GUI::Controller() {
  // A missing manager, a missing controller and a controller without the update-check role all
  // come out as null here, because dynamic_cast of a null pointer is null. Callers need one null
  // test, but they do need it.
  app::Controller_Services* controller = update_Manager ? update_Manager->Get_Cached_TarvelCMAppDelegate() : nullptr;
  return dynamic_cast<app::Controller_Update_Check_Services*>(controller);
}

// ---- adding

bool Update_Manager_GUI::Add_Updates_To_Update_List(const std::string& service, Update_Technology_Type service_ID_Num,
                                                    const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML) {
  // The length test drops replies with next to no XML: 6 characters or fewer are refused, 7 pass,
  // and an absent text counts as 0. An empty service name is only logged and does not stop the
  // add.
  if (!raw_Data || !parsed_XML || parsed_XML->xml().value_or("").size() <= 6) return false;
  if (service.empty()) app::Console_Log("SERIOUS WARNING : CCS XML : Add_Updates_To_Update_List : service_Str nil !!!");
  std::shared_ptr<Download_Url_List> copy;
  if (Technology_Has_Permission_Library(service_ID_Num)) {
    std::shared_ptr<Update_Library> library = Permission_Library(update_Manager, service, service_ID_Num);
    if (!library) {
      Lost_Library("Add_Updates_To_Update_List", Permission_Library_Load_Name(service_ID_Num));
    } else {
      bool success = false;
      // The library judges the offer and builds its details object. Both a non-null answer and the
      // success flag are required before the offer is accepted.
      std::shared_ptr<Download_Url_List> answered =
          library->Preflight_Download_Request_For_GUI_Validity(parsed_XML, service, service_ID_Num, *raw_Data, &success);
      if (answered && success) {
        // The entry gets a Download_Url_List of its own, constructed from the library's answer,
        // not a shared pointer to the library's object.
        copy = std::make_shared<Download_Url_List>(*answered);
        if (service_ID_Num == k_Update_Software_Update) library->Debug_Log_Opaque_Object_Prior_to_Delete(copy);
      }
    }
  }
  // One exit for three cases: a technology without a permission library, a library that could not
  // be obtained, and a preflight that turned the offer down. The list and the serial number are
  // still untouched at this point.
  if (!copy) {
    Log("CCS XML : DEBUG NOTE : FAILED Preflight_Download_Request_For_GUI_Validity (undesired) -> : " + service);
    return false;
  }
  // The list comes into being with the first accepted offer. Until then, and again after
  // Empty_List, the optional is unset, which is why the other methods test it before looping.
  if (!update_List_Array) update_List_Array.emplace();
  // Incremented before use, so the first entry gets 1. Refused replies use up no number, and
  // Empty_List does not reset the counter.
  ++current_Serial_Number;
  auto item = std::make_shared<Item>(update_Manager);
  if (!item->Create_Update_Manager_GUI_Item(service, service_ID_Num, *raw_Data, copy, current_Serial_Number))
    Log("CCS XML : Create_Update_Manager_GUI_Item : failed");
  update_List_Array->push_back(std::move(item));
  if (copy.use_count() > 1)
    Log(fmt::format("CCS XML : DEBUG NOTE : List item details object almost has leak, service ref count = {}",
                    copy.use_count()));
  copy.reset();
  Log("CCS XML : Add_Updates_To_Update_List : Finished queueing");
  Log(std::string(56, '='));
  return true;
}

// ---- the availability summary

bool Update_Manager_GUI::Is_Technology_Update_Available(Update_Technology_Type service_ID_Num, fnd::Value* package_Description,
                                                        std::uint64_t* total_Components_Size, bool* some_Items_Mandatory,
                                                        bool* some_Items_Mandatory_Silent,
                                                        std::optional<std::string>* first_Description_Str) {
  // Outputs are cleared before any early return, so a false result leaves zero and false rather
  // than stale values. Every output pointer may be null.
  if (package_Description) *package_Description = fnd::Value();
  if (total_Components_Size) *total_Components_Size = 0;
  if (some_Items_Mandatory) *some_Items_Mandatory = false;
  if (some_Items_Mandatory_Silent) *some_Items_Mandatory_Silent = false;
  if (!update_List_Array || !Technology_Has_Permission_Library(service_ID_Num)) return false;
  for (const std::shared_ptr<Item>& item : *update_List_Array) {
    if (!item->item_Needs_Migration || item->Get_Service_ID() != service_ID_Num) continue;
    // The library is needed here only as proof that it can still be obtained; the figures come
    // from the entry itself.
    if (!Permission_Library(update_Manager, item->Get_Service_Str(), service_ID_Num)) {
      Lost_Library("Is_Technology_Update_Available", Permission_Library_Type_Name(service_ID_Num));
      continue;
    }
    std::uint32_t total = 0;
    update_content::Standard_Item_Contents first;
    // Component 0 supplies the descriptions and also the component count that bounds the loop
    // below. If it cannot be read, the whole search ends with false instead of trying the next
    // entry.
    if (!item->Get_Item_Details_From_From_Opaque_Details(0, &total, &first)) {
      app::Console_Log("SERIOUS WARNING : CCS XML damaged internal opaque list! Is_Technology_Update_Available. Ignoring "
                       "update. (1)");
      return false;
    }
    if (package_Description) *package_Description = first.package_User_Description;
    if (first_Description_Str) *first_Description_Str = first.user_Description_Str;
    std::uint64_t size = first.expected_File_Size;
    bool mandatory = first.is_Required_Update;
    bool silent = first.package_Is_All_Silent || first.forced_Update;
    // Starts at 1 because component 0 is already counted. An unreadable later component is skipped
    // and its size left out: sizes 300, 200 and one unreadable give 500. The two flags can only
    // turn true, so one required component marks the whole offer.
    for (std::uint32_t offset = 1; offset < total; ++offset) {
      std::uint32_t ignored = 0;
      update_content::Standard_Item_Contents next;
      if (!item->Get_Item_Details_From_From_Opaque_Details(offset, &ignored, &next)) continue;
      size += next.expected_File_Size;
      if (next.is_Required_Update) mandatory = true;
      if (next.package_Is_All_Silent) silent = true;
    }
    if (total_Components_Size) *total_Components_Size = size;
    if (some_Items_Mandatory) *some_Items_Mandatory = mandatory;
    if (some_Items_Mandatory_Silent) *some_Items_Mandatory_Silent = silent;
    // The first matching entry settles the answer; further entries of the same technology are not
    // added to the totals.
    return true;
  }
  return false;
}

// ---- the redundancy test

void Update_Manager_GUI::Test_Component(Item& item, std::uint32_t offset, std::uint32_t* total, bool* wanted, bool* showable) {
  // Adds one component's verdict to flags shared by the whole offer. It only ever sets wanted and
  // showable to true, so the caller must clear them once per offer, not once per component.
  fnd::Value description;
  std::optional<std::string> identifier, last_Update;
  bool all_Silent = false, mandatory = false;
  if (!item.Get_Package_Identifier_From_Opaque_Details(offset, total, &description, &identifier, &last_Update, &all_Silent,
                                                       &mandatory)) {
    *wanted = true;
    *showable = true;
    // Details that cannot be read count as wanted and showable, so such an offer is not blocked as
    // redundant.
    return;
  }
  bool installed = false;
  app::Controller_Services* controller = update_Manager ? update_Manager->Get_Cached_TarvelCMAppDelegate() : nullptr;
  // A component is wanted until a receipt proves otherwise. Without a controller, an identifier,
  // the receipts database or a key, installed stays false and the offer is kept.
  if (controller && identifier) {
    auto* role = dynamic_cast<app::Controller_Update_Check_Services*>(controller);
    update_content::Update_Manager_Receipts* receipts = role ? role->Get_Update_Manager_Receipts() : nullptr;
    const std::optional<std::string> key =
        receipts ? update_content::Update_Manager_Receipts::Create_CCS_Technology_Key(item.Get_Service_Str()) : std::nullopt;
    if (!receipts) {
      Log("CCS XML : *** error invoking Get_Update_Manager_Receipts");
    } else if (!key) {
      Log("CCS XML : *** error in Create_CCS_Technology_Key (1)");
    } else {
      bool good = false;
      std::optional<std::string> server_Date;
      std::optional<fnd::Date> last_Change;
      if (receipts->Get_CCS_Update_Installed_Good_Date(&good, key, identifier, description, &server_Date, &last_Change) &&
          good && server_Date) {
        if (!last_Update) {
          // Without a lastupdate text there is nothing to compare with the receipt, so the
          // component stays wanted.
          Log("CCS XML : Update Package could not be compared because 'lastupdate' not assigned to entire package suite.  "
              "Technology = '" + item.Get_Service_Str() + "' ; Identifier = '" + *identifier + "'");
        } else if (::strcasecmp(server_Date->c_str(), last_Update->c_str()) == 0 &&
                   item.Get_Service_ID() != k_Update_Software_Update) {
          // The dates are compared as text for equality, ignoring case, not for which is later.
          // Any difference keeps the component wanted, and software updates are not treated as
          // installed even when the dates match.
          installed = true;
        }
      }
      if (installed) {
        Log("CCS XML : Update Package skipped (already installed) Technology = '" + item.Get_Service_Str() +
            "' ; Identifier = '" + *identifier + "' ; server posted date = '" + *server_Date + "'");
        bool answered = false;
        if (Get_Beta_Tester_Permission_To_Re_Download(description, &answered)) installed = false;
      }
    }
  }
  if (!installed) {
    *wanted = true;
    // One wanted component that is not silent makes the whole offer showable, even if its other
    // components are silent.
    if (!all_Silent) *showable = true;
  }
}

void Update_Manager_GUI::Block_Redundant_Updates(bool* flag, std::uint32_t* invisible_Update_Packages,
                                                 std::uint32_t* visible_Update_Packages) {
  if (flag) *flag = false;
  if (invisible_Update_Packages) *invisible_Update_Packages = 0;
  if (visible_Update_Packages) *visible_Update_Packages = 0;
  if (!update_List_Array) return;
  for (const std::shared_ptr<Item>& item : *update_List_Array) {
    if (!item->Is_Live()) continue;
    bool wanted = false, showable = false;
    std::uint32_t total = 0;
    std::uint32_t offset = 0;
    // The count is learned from the first test, so the body must run once before the condition
    // means anything. With a total of 3 it tests offsets 0, 1 and 2; with a total left at 0 it
    // stops after offset 0.
    do {
      Test_Component(*item, offset, &total, &wanted, &showable);
      ++offset;
    } while (offset < total);
    if (!wanted) {
      // A blocked entry stays in the list. Clearing item_Needs_Migration takes it out of the
      // availability summary and the purge, and the second flag records why.
      item->item_Needs_Migration = false;
      item->item_Blocked_Because_Packages_Redundant = true;
      continue;
    }
    // Each wanted offer is counted once, as visible or invisible, whatever its number of
    // components.
    if (showable) {
      if (visible_Update_Packages) ++*visible_Update_Packages;
    } else if (invisible_Update_Packages) {
      ++*invisible_Update_Packages;
    }
    if (flag) *flag = true;
  }
}

// Because the answer is fixed, a component that Test_Component found installed stays installed.
bool Update_Manager_GUI::Get_Beta_Tester_Permission_To_Re_Download(const fnd::Value&, bool* answer_Given_Once) {
  if (answer_Given_Once) *answer_Given_Once = false;
  return false;
}

// ---- ending entries

void Update_Manager_GUI::Purge_Entire_List_Because_Technology_Undesired(Update_Technology_Type service_ID_Num) {
  if (!update_List_Array) return;
  for (const std::shared_ptr<Item>& item : *update_List_Array) {
    if (!item->item_Needs_Migration || item->Get_Service_ID() != service_ID_Num) continue;
    Log("CCS XML : DEBUG NOTE : Queued Item undesired by user for download list : Update_Manager_GUI_Item : " +
        item->Get_Service_Str());
    // Ending does not erase the entry from the vector, so the loop's iterators stay valid;
    // Empty_List drops it later.
    item->End();
  }
}

void Update_Manager_GUI::Cancel_Every_Optional_Update() {
  if (!update_List_Array) return;
  for (const std::shared_ptr<Item>& item : *update_List_Array) {
    if (!item->Is_Live()) continue;
    bool silent = false, all_Silent = false, required = false;
    std::uint32_t total = 0;
    // If component 0 cannot be read, both flags fall back to false and the entry is cancelled as
    // optional.
    if (!item->Get_Silent_Update_Flag_From_Opaque_Details(0, &total, &silent, &all_Silent, &required)) silent = required = false;
    if (silent) Log("CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a silent update item");
    if (required) Log("CCS XML : Cancel_Every_Optional_Update_Base : not cancelling a mandatory update item");
    if (!silent && !required) item->End();
  }
}

void Update_Manager_GUI::Migrate_Updates_To_Download_List(bool priority_First) {
  if (!update_List_Array) return;
  Update_Manager_Download_Lists* download_Lists = update_Manager ? update_Manager->Get_Update_Manager_Download_Lists() : nullptr;
  const int passes = priority_First ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    // With priority_First, an ordinary offer queued ahead of a software update is passed over in
    // pass 0 and copied in pass 1, so the software update reaches the download list first. Within
    // a pass, arrival order is kept.
    const bool first_Of_Two = priority_First && pass == 0;
    for (const std::shared_ptr<Item>& item : *update_List_Array) {
      if (!item->Is_Live()) continue;
      // Tested before the priority filter, so refused entries are ended in the first pass whatever
      // their technology.
      if (item->item_Blocked_Because_User_Refused) {
        item->End();
        continue;
      }
      if (first_Of_Two && item->Get_Service_ID() != k_Update_Software_Update) {
        bool silent = false, all_Silent = false, required = false;
        std::uint32_t total = 0;
        // An offer whose silent flag cannot be read is treated as not silent and waits for the
        // second pass.
        if (!item->Get_Silent_Update_Flag_From_Opaque_Details(0, &total, &silent, &all_Silent, &required)) silent = false;
        if (!silent) continue;
      }
      // An entry is ended only after its copy succeeded. After a failure it is left as it was, so
      // one that failed in the first of two passes is tried again in the second.
      if (Item::Copy_Update_Manager_GUI_List_Item(*item, download_Lists)) {
        item->End();
      } else {
        Log("UPDATE PROVIDER : Migrate_Updates_To_Download_GUI_List Copy_Update_CCS_Update_List_Item FAILED for " +
            item->Get_Service_Str());
      }
    }
  }
}

void Update_Manager_GUI::Empty_List() {
  if (!update_List_Array) return;
  for (const std::shared_ptr<Item>& item : *update_List_Array) {
    if (item->item_Needs_Migration)
      Log("CCS XML : DEBUG NOTE : Queued Item undesired for download list : Update_Manager_GUI_Item : " + item->Get_Service_Str());
    const Update_Technology_Type technology = item->Get_Service_ID();
    if (!Technology_Has_Permission_Library(technology)) continue;
    std::shared_ptr<Update_Library> library = Permission_Library(update_Manager, item->Get_Service_Str(), technology);
    if (!library) {
      Lost_Library(technology == k_Update_Software_Update ? "Empty_List" : "Add_Updates_To_Update_List",
                   Permission_Library_Load_Name(technology));
      continue;
    }
    // The library must see the details object before the entry's reference is marked nil on the
    // next line.
    library->Debug_Log_Opaque_Object_Prior_to_Delete(item->Get_Opaque_Download_Details());
    item->Mark_Opaque_Download_Details_Nil();
  }
  // Drops all entries at once, including those skipped above for want of a library. An entry that
  // other code still holds by shared_ptr outlives the list.
  update_List_Array.reset();
  Log("CCS XML : Update_Manager_GUI Empty_List exit");
}

bool Update_Manager_GUI::Has_Uninstalled_Downloads() const {
  // An unset list and a list whose entries have all ended or been blocked give the same answer,
  // although Get_Items tells them apart.
  if (!update_List_Array) return false;
  for (const std::shared_ptr<Item>& item : *update_List_Array)
    if (item->Is_Live()) return true;
  return false;
}

}  // namespace update_client
