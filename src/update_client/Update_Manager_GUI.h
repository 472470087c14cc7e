#pragma once
// Update_Manager_GUI: the permission list. It holds the updates the configuration server offered,
// and that their technology's library found worth downloading, while the user is asked: one entry
// (Update_Manager_GUI_Item) per technology reply, in order of arrival. It finds the offers already
// installed (through the receipts database), tells mandatory, optional and silent offers apart,
// retires what the user declined and migrates the rest to the download list.
//
// The check engine drives it within one check: the reply list adds each reply; the redundancy test;
// the permission step (and, while the selection window is open, the wait once per engine step);
// the cancelling of the optional offers when the user gave them up; migration; emptying.
//
// The asking itself (Isolated_Extras, Update_Manager_GUI_Isolated_Extras.cpp): the accept dialog and
// the selection window through the controller, or one alert per technology in a fixed order; the
// selection window's listing; the alerts' texts. A check started by a timer in the automatic
// update mode asks nothing.
//
// One list lives as long as the update manager; serial numbers keep growing over the whole run.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_services/XML_Scan.h"
#include "foundation/Bytes.h"
#include "foundation/Value.h"
#include "update_client/Update_Manager_GUI_Item.h"
#include "update_client/Update_Technology_Type.h"

namespace app {
class Controller_Update_Check_Services;
}
namespace update_content {
class Selection_Listing;
}

namespace update_client {

class Update_Manager;

class Update_Manager_GUI {
 public:
  using Item = Update_Manager_GUI_Item;
  using Items = std::vector<std::shared_ptr<Item>>;
  // How the separate route shows one alert: a message, an informative text (plain text) and
  // whether it has the cancel button; 0 for the default button, non-zero for the other.
  using Alert_Presenter = std::function<int(const std::string& message, const std::string& info, bool allow_Cancel)>;

  Update_Manager_GUI();

  // `Setup_Update_Manager_Support:`: the owning manager (not owned).
  void Setup_Update_Manager_Support(Update_Manager* manager) { update_Manager = manager; }
  // The alerts of the separate route; NQLAlert's `displayAlert:withInfo:allowIgnore:allowCancel:`
  // (no do-not-show-again box) unless replaced.
  void Set_Alert_Presenter(Alert_Presenter presenter) { alert_Presenter = std::move(presenter); }

  // ---- the list
  // `Add_Updates_To_Update_List:service_ID_Num:raw_Data:parsed_XML:`: true when an entry was added.
  bool Add_Updates_To_Update_List(const std::string& service, Update_Technology_Type service_ID_Num,
                                  const fnd::Bytes* raw_Data, const app::XML_Scan::Ref& parsed_XML);
  // `Is_Technology_Update_Available:...`: the first pending offer of the technology, summarised
  // (component 0's descriptions, the total size, whether a component is required or silent).
  // `first_Description_Str` is left as given unless an offer is found.
  bool Is_Technology_Update_Available(Update_Technology_Type service_ID_Num, fnd::Value* package_Description,
                                      std::uint64_t* total_Components_Size, bool* some_Items_Mandatory,
                                      bool* some_Items_Mandatory_Silent, std::optional<std::string>* first_Description_Str);
  // `Block_Redundant_Updates:invisible_Update_Packages:visible_Update_Packages:`: blocks every
  // pending offer whose components are all installed; `flag` true when some offer is still wanted,
  // with the counts of wanted offers that are entirely silent and of those with something to show.
  void Block_Redundant_Updates(bool* flag, std::uint32_t* invisible_Update_Packages, std::uint32_t* visible_Update_Packages);
  // `Get_Beta_Tester_Permission_To_Re_Download:answer_Given_Once:`: never (false, flag false).
  bool Get_Beta_Tester_Permission_To_Re_Download(const fnd::Value& package_Description, bool* answer_Given_Once);
  // `Purge_Entire_List_Because_Technology_Undesired:`: ends every pending entry of the technology.
  void Purge_Entire_List_Because_Technology_Undesired(Update_Technology_Type service_ID_Num);
  // `Cancel_Every_Optional_Update`: ends every pending entry whose component 0 is neither
  // required nor forced silent.
  void Cancel_Every_Optional_Update();
  // `Migrate_Updates_To_Download_List:`: copies every pending entry not refused by the user to the
  // download list; with `priority_First`, software and forced-silent offers in a first pass.
  void Migrate_Updates_To_Download_List(bool priority_First);
  // `Empty_List`: hands every details object back to its library and forgets every entry.
  void Empty_List();
  // `Has_Uninstalled_Downloads`: some entry is pending.
  bool Has_Uninstalled_Downloads() const;

  // The entries (null after emptying until the next add) and the last serial number given out.
  const Items* Get_Items() const { return update_List_Array ? &*update_List_Array : nullptr; }
  std::uint32_t Get_Current_Serial_Number() const { return current_Serial_Number; }

  // ---- Isolated_Extras: asking the user
  // `Get_Permission_To_Download_If_Needed:invisible_Update_Packages:visible_Update_Packages:
  // something_Was_Old:user_Has_Non_Modal_List:user_Wants_Cancel:` (`user_Wants_Cancel` may be null).
  void Get_Permission_To_Download_If_Needed(bool* permission, std::uint32_t invisible_Update_Packages,
                                            std::uint32_t visible_Update_Packages, bool* something_Was_Old,
                                            bool* user_Has_Non_Modal_List, bool* user_Wants_Cancel);
  // `Get_Permission_To_Download_If_Needed_Separate_Dialogs:something_Was_Old:`: one alert per
  // technology.
  void Get_Permission_To_Download_If_Needed_Separate_Dialogs(bool* permission, bool* something_Was_Old);
  // `Wait_Permission_To_Download:something_Needs_Update:user_Cancelled_Optional_Stuff:`: false while
  // the selection window has no result; true once it has (outputs set as its final button says).
  bool Wait_Permission_To_Download(bool* download_Wanted, bool* something_Needs_Update, bool* user_Cancelled_Optional_Stuff);
  // `Add_Updates_To_User_Selection_Dialog_Listing:`: rows for every pending entry with something
  // wanted. Always true (the list exists).
  bool Add_Updates_To_User_Selection_Dialog_Listing(update_content::Selection_Listing& dialog);
  // `Add_Items_To_User_Selection_List:dialog_List:something_Visible_In_List:`: one entry's rows.
  void Add_Items_To_User_Selection_List(const std::shared_ptr<Item>& item, update_content::Selection_Listing& dialog,
                                        bool* something_Visible_In_List);
  // The shapes of a technology's rows: a header row (all but 1, 5, 9, 11, 20); one row per
  // component named by the technology (1, 2, 5, 9, 11, 20).
  static bool Determine_Technology_Uses_Header_Line(Update_Technology_Type technology);
  static bool Determine_Technology_Is_Always_Unique_Atomic(Update_Technology_Type technology);
  // `Set_String_Size_Description:total_Bytes:`: appends the alerts' size text ("Size = ...").
  static void Set_String_Size_Description(std::string* text, std::uint64_t total_Bytes);
  // `Adjust_Query_Spacing_For_Looks:` and `Adjust_Incorrect_Query_For_Mandatory_Flag:`: the two
  // replacements in a question the server worded itself.
  void Adjust_Query_Spacing_For_Looks(std::string* question);
  void Adjust_Incorrect_Query_For_Mandatory_Flag(std::string* question);

 private:
  // The receipt test of one component: true when a good receipt proves it installed. `wanted` and
  // `showable` follow the redundancy test's rules; `total` receives the number of components.
  void Test_Component(Item& item, std::uint32_t offset, std::uint32_t* total, bool* wanted, bool* showable);
  app::Controller_Update_Check_Services* Controller();
  bool Is_Automatic_Check();
  int Alert(const std::string& message, const std::string& info, bool allow_Cancel);
  // One technology of the separate route (orders 2 to 9); true when it granted.
  bool Ask_Technology(Update_Technology_Type technology, const char* key_Family, bool server_Question, bool automatic);

  Update_Manager* update_Manager = nullptr;
  std::optional<Items> update_List_Array;
  std::uint32_t current_Serial_Number = 0;
  Alert_Presenter alert_Presenter;
};

}  // namespace update_client
