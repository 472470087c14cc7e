/*
 * Keeps what one service offered and answers questions about its components by passing the stored
 * reply, tree and details list to the technology's library. Create_Update_Manager_GUI_Item has to
 * run first, because the queries and the hand-over to the download list work from the fields it
 * fills. The two narrower queries both go through Get_Item_Details_From_From_Opaque_Details, which
 * looks the library up through the manager's loader on each call and keeps no result. The free
 * functions supply that library and the names used in warnings about it.
 */
#include "update_client/Update_Manager_GUI_Item.h"

#include <time.h>

#include <fmt/format.h>

#include "controller_api/Controller_Services.h"
#include "update_client/Update_Library.h"
#include "update_client/Update_Manager.h"
#include "update_client/Update_Manager_Bundle_Loader.h"
#include "update_client/Update_Manager_Download_Lists.h"

namespace update_client {

namespace {

void Log(const std::string& line) { app::Controller_Log(line); }

// Monotonic time does not jump when the system clock is set, so later entries never get an earlier
// stamp; it is no calendar date. The seconds are widened to 64 bits before the multiplication: 2 s
// and 5 ns give 2000000005.
std::uint64_t Raw_Nanosecond_Time() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}

}  // namespace

// Having a load name is what counts as having a library, so after a true answer the name can be
// printed without a null check.
bool Technology_Has_Permission_Library(Update_Technology_Type technology) {
  return Permission_Library_Load_Name(technology) != nullptr;
}

const char* Permission_Library_Load_Name(Update_Technology_Type technology) {
  return Technology_Library_Load_Name(technology);
}

// A number that is not listed, such as 3 or 6, gives null, so a caller has to check before making
// a string of it.
const char* Permission_Library_Type_Name(Update_Technology_Type technology) {
  switch (technology) {
    case 1: return "k_Update_Preferred_Networks_Update";
    case 2: return "k_Update_Software_Update";
    case 4: return "k_Update_Wimax_Locations_Update";
    case 5: return "k_Update_Broadband_Networks_Update";
    case 7: return "k_Update_General_Updates";
    case 9: return "k_Update_Tidewell_Update";
    case 11: return "k_Update_Feature_File_Update";
    case 13: return "k_Update_Firmware_Update";
    case 18: return "k_Update_Voip_Update";
    case 19: return "k_Update_PRL_Update";
    case 20: return "k_Update_Wimax_Profiles_Update";
    default: return nullptr;
  }
}

// A null manager or a manager without a loader gives null just as a failed load does, so callers
// need only one check.
std::shared_ptr<Update_Library> Permission_Library(Update_Manager* manager, const std::string& service,
                                                   Update_Technology_Type technology) {
  Update_Manager_Bundle_Loader* loader = manager ? manager->Get_Update_Manager_Bundle_Loader() : nullptr;
  return loader ? loader->Load_A_Core_Technology_Library(service, technology) : nullptr;
}

// The item's own reference counts as one, so a count of 2 means that somebody else still holds the
// object. This only logs: the members are released after the body, and the other holder keeps its
// object alive.
Update_Manager_GUI_Item::~Update_Manager_GUI_Item() {
  auto high = [](const char* field) {
    Log(std::string("CCS XML : Update_Manager_GUI_Item : ") + field + " retainCount currently left high");
  };
  if (request_Tree && request_Tree.use_count() > 1) high("request_Tree");
  if (opaque_Download_Details && opaque_Download_Details.use_count() > 1) high("opaque_Download_Details");
}

bool Update_Manager_GUI_Item::Create_Update_Manager_GUI_Item(const std::string& service, Update_Technology_Type service_ID_Num,
                                                             const fnd::Bytes& unparsed_XML,
                                                             const std::shared_ptr<Download_Url_List>& opaque_Details,
                                                             std::uint32_t current_Serial_Number) {
  service_Str = service;
  // The copy has to be stored before the next line, which parses the member and not the caller's
  // buffer.
  raw_Data = unparsed_XML;
  request_Tree = app::XML_Scan::tree_With_Data(raw_Data);
  // A new list over the same items (inline, so that a list a plug-in library made copies the same way).
  opaque_Download_Details = opaque_Details ? std::make_shared<Download_Url_List>(*opaque_Details) : nullptr;
  // Missing details cause a warning only. The entry is still created as pending, with a null list
  // that later queries hand to the library.
  if (!opaque_Download_Details) app::Console_Log("SERIOUS WARNING : CCS XML : opaque_Download_Details was invalid");
  item_Serial_Number = current_Serial_Number;
  item_Serial_Number_Timestamp = Raw_Nanosecond_Time();
  service_ID = service_ID_Num;
  // This flag and the next make Is_Live() true. All four are set explicitly, so a reused object
  // does not keep the state of its former entry.
  item_Needs_Migration = true;
  item_Dead_Needs_Delete = false;
  item_Blocked_Because_Packages_Redundant = false;
  item_Blocked_Because_User_Refused = false;
  return true;
}

bool Update_Manager_GUI_Item::Copy_Update_Manager_GUI_List_Item(Update_Manager_GUI_Item& item,
                                                                Update_Manager_Download_Lists* destination_List) {
  // The test only chooses the log line; an entry without details or service name is passed on as
  // well.
  if (!item.opaque_Download_Details || item.service_Str.empty())
    Log("CCS XML : DEBUG NOTE : Add_Updates_To_Update_List from GUI list, service CORRUPT string");
  else
    Log("CCS XML : DEBUG NOTE : Add_Updates_To_Update_List from GUI list, service : " + item.service_Str);
  if (!destination_List) return false;
  // The serial number and timestamp go along unchanged, so the queued update keeps the identity of
  // this entry. The entry is not ended here: it stays pending until End() is called on it.
  return destination_List->Add_Updates_To_Update_List(item.service_Str, item.service_ID, &item.raw_Data, item.request_Tree,
                                                      item.opaque_Download_Details, item.item_Serial_Number,
                                                      item.item_Serial_Number_Timestamp);
}

bool Update_Manager_GUI_Item::Get_Item_Details_From_From_Opaque_Details(std::uint32_t offset_Index,
                                                                        std::uint32_t* offsets_Availaible,
                                                                        update_content::Standard_Item_Contents* contents) {
  // The outputs are cleared before the first exit, so a caller that loops up to the count stops
  // after a failure instead of using an old total.
  if (offsets_Availaible) *offsets_Availaible = 0;
  if (contents) *contents = update_content::Standard_Item_Contents();
  // A technology without a library is an ordinary case and fails without a warning. Only a library
  // that should be there and cannot be loaded reaches the console message below.
  if (!Technology_Has_Permission_Library(service_ID)) return false;
  std::shared_ptr<Update_Library> library = Permission_Library(update_Manager, service_Str, service_ID);
  if (!library) {
    app::Console_Log(fmt::format("SERIOUS WARNING : CCS XML lost REQUIRED LIBRARY! Add_Updates_To_Update_List ({})!",
                                 Permission_Library_Load_Name(service_ID)));
    return false;
  }
  // A caller that wants only the count may pass null for contents; the scratch object then gives
  // the library a place to write.
  update_content::Standard_Item_Contents scratch;
  const bool answered = library->Get_Item_Details_From_Internal_Array(request_Tree, service_Str, service_ID, raw_Data,
                                                                      opaque_Download_Details, offset_Index, offsets_Availaible,
                                                                      contents ? contents : &scratch);
  if (!answered) Log("CCS XML failed to get next URL from stored opaque arrays");
  return answered;
}

bool Update_Manager_GUI_Item::Get_Package_Identifier_From_Opaque_Details(
    std::uint32_t offset_Index, std::uint32_t* offsets_Availaible, fnd::Value* package_Description,
    std::optional<std::string>* package_Identifier, std::optional<std::string>* package_Last_Update,
    bool* package_Is_All_Silent, bool* item_Mandatory) {
  update_content::Standard_Item_Contents contents;
  // The values are copied out even after a failure. Without a library they are the defaults, so
  // the return value has to be checked before a false flag is taken as an answer.
  const bool answered = Get_Item_Details_From_From_Opaque_Details(offset_Index, offsets_Availaible, &contents);
  if (package_Description) *package_Description = contents.package_User_Description;
  if (package_Identifier) *package_Identifier = contents.package_Identifier;
  if (package_Last_Update) *package_Last_Update = contents.package_Last_Update;
  if (package_Is_All_Silent) *package_Is_All_Silent = contents.package_Is_All_Silent;
  if (item_Mandatory) *item_Mandatory = contents.is_Required_Update;
  return answered;
}

bool Update_Manager_GUI_Item::Get_Silent_Update_Flag_From_Opaque_Details(std::uint32_t offset_Index,
                                                                         std::uint32_t* offsets_Availaible,
                                                                         bool* is_Silent_Update, bool* package_Is_All_Silent,
                                                                         bool* is_Required_Update) {
  update_content::Standard_Item_Contents contents;
  const bool answered = Get_Item_Details_From_From_Opaque_Details(offset_Index, offsets_Availaible, &contents);
  // The silent flag is the component's own forced_Update, while package_Is_All_Silent speaks for
  // the whole package; the two can differ for the same component.
  if (is_Silent_Update) *is_Silent_Update = contents.forced_Update;
  if (package_Is_All_Silent) *package_Is_All_Silent = contents.package_Is_All_Silent;
  if (is_Required_Update) *is_Required_Update = contents.is_Required_Update;
  return answered;
}

}  // namespace update_client
