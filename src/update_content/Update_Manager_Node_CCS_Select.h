#pragma once
// Update_Manager_Node_CCS_Select: one row of the update selection outline. The invisible root (level
// 0, no parent) holds the technology rows (level 0); package rows are their children (level 1) and
// rows nested deeper have levels 2 and up. A row carries its texts ("title", "bytes", "status",
// "details"), the state of its check box and of its progress bar (the window draws them from here),
// whether it is included, mandatory or a header, the package it stands for and how its download
// stands.
//
// Download phases (`Download_Phase`): 1 ready, 2 waiting, 3 receiving, 4 finished (completed, failed
// or stopped, told apart by the perfect and bad flags), 5 aborted. `current_download_Phase` is the
// phase the row's bar shows; Update_Progress_Bar_Phases brings bar and status in line with the
// requested phase.
//
// Walks over the whole tree start at the root only; from another node they log and change nothing.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "update_content/Package_Item_Details.h"
#include "update_content/Progress_Record.h"
#include "update_content/Selection_Outline.h"
#include "update_content/Update_Manager_Logic_CCS_Select.h"

namespace update_content {

enum Download_Phase : std::uint32_t {
  kDownload_Phase_Ready = 1,
  kDownload_Phase_Waiting = 2,
  kDownload_Phase_Receiving = 3,
  kDownload_Phase_Finished = 4,
  kDownload_Phase_Aborted = 5,
};

// The row's check box ("cell_1_view"): 1 ticked, 0 not.
struct Selection_Check_Box {
  int value = 1;
};

// The row's progress bar ("cell_4_view").
struct Selection_Progress_Bar {
  bool displayed_When_Stopped = true;  // shown; hidden bars appear only while animating
  bool indeterminate = false;
  bool animating = false;
  double minimum = 0.0;
  double maximum = 100.1;
  double value = 0.01;
};

// `fail_Details`: how the row's download failed.
struct Selection_Fail_Details {
  bool is_Inititialized = false;
  std::uint32_t transfer_State = 0;
  Transfer_Result_Flags other_Result_Flags;
  std::uint64_t total_Fail_Bytes_Received = 0;
  double percentage = 0;
  bool user_Abort = false;
};

class Update_Manager_Node_CCS_Select {
 public:
  Update_Manager_Node_CCS_Select();
  Update_Manager_Node_CCS_Select(const Update_Manager_Node_CCS_Select&) = delete;
  Update_Manager_Node_CCS_Select& operator=(const Update_Manager_Node_CCS_Select&) = delete;

  // ---- tree building
  // `addChild:parent_Level:`: appends the child (taking it over) at level parent_Level + 1, with this
  // node's outline and this node as parent; answers the child.
  Update_Manager_Node_CCS_Select* addChild(std::unique_ptr<Update_Manager_Node_CCS_Select> child, std::int32_t parent_Level);
  Update_Manager_Node_CCS_Select* childAtIndex(std::size_t index) const;
  std::size_t count() const { return children.size(); }
  bool expandable() const { return !children.empty(); }
  // The position of `child` among the children; -1 when it is not one.
  int indexOfChild(const Update_Manager_Node_CCS_Select* child) const;
  std::uint32_t Get_Level_For_Item() const { return level_For_Item; }
  void Set_Level_For_Item(std::uint32_t level) { level_For_Item = level; }
  Update_Manager_Node_CCS_Select* Get_Parent_For_Item() const { return parent_For_Item; }
  void Set_Parent_For_Item(Update_Manager_Node_CCS_Select* parent) { parent_For_Item = parent; }
  bool Is_Root() const { return parent_For_Item == nullptr; }
  Selection_Outline* Get_Outline_View() const { return outline_View; }
  void Set_Outline_View(Selection_Outline* outline) { outline_View = outline; }
  void Set_Root_Outline_View(Selection_Outline* outline) { outline_View = outline; }
  Update_Manager_Logic_CCS_Select& Get_Logic() { return logic; }

  // ---- row data ("title", "bytes", "status", "details")
  void setValue(const std::string& key, const std::string& value) { data[key] = value; }
  // The text of `key`; nullopt when the row has none.
  std::optional<std::string> keyValue(const std::string& key) const;
  // The row's embedded controls; null while the row has none.
  void Set_Check_Box(bool present) { check_Box = present ? std::optional<Selection_Check_Box>(Selection_Check_Box{}) : std::nullopt; }
  void Set_Progress_Bar(bool present) {
    progress_Bar = present ? std::optional<Selection_Progress_Bar>(Selection_Progress_Bar{}) : std::nullopt;
  }
  Selection_Check_Box* Get_Check_Box() { return check_Box ? &*check_Box : nullptr; }
  const Selection_Check_Box* Get_Check_Box() const { return check_Box ? &*check_Box : nullptr; }
  Selection_Progress_Bar* Get_Progress_Bar() { return progress_Bar ? &*progress_Bar : nullptr; }
  const Selection_Progress_Bar* Get_Progress_Bar() const { return progress_Bar ? &*progress_Bar : nullptr; }

  // ---- flags and values
  bool Get_Exclude_This_Item() const { return exclude_This_Item; }
  void Set_Exclude_This_Item(bool exclude) { exclude_This_Item = exclude; }
  bool Get_Is_Required_Update() const { return is_Required_Update; }
  void Set_Is_Required_Update(bool required) { is_Required_Update = required; }
  bool Get_Is_Header_Not_Detail() const { return is_Header_Not_Detail; }
  void Set_Is_Header_Not_Detail(bool header) { is_Header_Not_Detail = header; }
  std::uint32_t Get_Download_Phase() const { return download_Phase; }
  void Set_Download_Phase(std::uint32_t phase) { download_Phase = phase; }
  std::uint32_t Get_Current_Download_Phase() const { return current_download_Phase; }
  bool Get_Is_Bad_Download() const { return is_Bad_Download; }
  void Set_Is_Bad_Download(bool bad) { is_Bad_Download = bad; }
  bool Get_Is_Perfect_Download() const { return is_Perfect_Download; }
  void Set_Is_Perfect_Download(bool perfect) { is_Perfect_Download = perfect; }
  std::uint64_t Get_Anticipated_File_Size() const { return anticipated_File_Size; }
  void Set_Anticipated_File_Size(std::uint64_t size) { anticipated_File_Size = size; }
  const std::optional<std::string>& Get_Package_Identifier() const { return package_Identifier; }
  void Set_Package_Identifier(std::optional<std::string> value) { package_Identifier = std::move(value); }
  const std::optional<std::string>& Get_Identifier() const { return identifier_Str; }
  void Set_Identifier(std::optional<std::string> value) { identifier_Str = std::move(value); }
  const std::optional<std::string>& Get_Source_Url() const { return source_URL_Str; }
  void Set_Source_Url(std::optional<std::string> value) { source_URL_Str = std::move(value); }
  const std::shared_ptr<Selection_Permission_Item>& Get_Complete_Item() const { return complete_Item; }
  void Set_Complete_Item(std::shared_ptr<Selection_Permission_Item> item) { complete_Item = std::move(item); }
  bool Get_User_Warned_Item_Is_Mandatory() const { return user_Warned_Item_Is_Mandatory; }
  std::uint32_t Get_Debug_Update_Redraw_Progress_Count() const { return debug_Update_Redraw_Progress_Count; }

  // `Store_Package_Set_Id:`: a pair sets it valid; nullptr clears it.
  void Store_Package_Set_Id(const Package_Id* pair);
  // `Get_Package_Set_Id:`: copies the pair out when `pair` is given; answers the valid flag.
  bool Get_Package_Set_Id(Package_Id* pair) const;

  // `Store_Failure_Details:transfer_State:total_Fail_Bytes_Received:other_Result_Flags:user_Abort:percentage:`
  void Store_Failure_Details(bool is_Initialized, std::uint32_t transfer_State, std::uint64_t total_Fail_Bytes_Received,
                             const Transfer_Result_Flags* other_Result_Flags, bool user_Abort, double percentage);
  bool Get_Failure_Details_Set() const { return fail_Details.is_Inititialized; }
  const Selection_Fail_Details& Get_Failure_Details() const { return fail_Details; }

  // `Set_Download_State_String:`: the "status" text, then the outline reloads.
  void Set_Download_State_String(const std::string& text);
  void Something_Changed_Update_Data_Redraw_All();

  // ---- display and input
  // `Update_Progress_Bar_Phases:progress_Control:`: brings `bar` and this row's status in line with
  // the phase requested of `node` (a null node counts as phase 1).
  void Update_Progress_Bar_Phases(const Update_Manager_Node_CCS_Select* node, Selection_Progress_Bar* bar);
  // `Update_Progress_Bar_Percentages:progress_Control:percentage:`
  void Update_Progress_Bar_Percentages(const Update_Manager_Node_CCS_Select* node, Selection_Progress_Bar* bar,
                                       double percentage);
  // `Intercept_Switch_Button:`: the check box's action, after its value changed.
  void Intercept_Switch_Button();
  // A click on the check box: flips its value, then its action.
  void Click_Check_Box();
  // `Determine_Part_Of_Group:parent:`: some child of `parent` has a valid set id with the same `main`
  // and another `offset`.
  static bool Determine_Part_Of_Group(const Package_Id* pair, const Update_Manager_Node_CCS_Select* parent);

  // ---- walks from the root
  void Recursively_Set_All_Final_Selections_From_Root(Update_Manager_Node_CCS_Select* root);
  void Recursively_Set_Offsprings_Inclusion_Values_From_Root(Update_Manager_Node_CCS_Select* root, int new_Value,
                                                             bool abort_Mandatory_Updates);
  void Recursively_Set_All_Progressbars_From_Root(Update_Manager_Node_CCS_Select* root, std::uint32_t state);
  // The progress hunt: the report reaches the row of its package (service id and package pair).
  void Revise_One_Progressbar_Recursive_Hunt_From_Root(Update_Manager_Node_CCS_Select* root, const Progress_Report& report);

 private:
  void Set_Status(const std::string& text);
  void Show_Excluded(Selection_Progress_Bar* bar);

  std::uint32_t level_For_Item = 0;
  Update_Manager_Node_CCS_Select* parent_For_Item = nullptr;
  Update_Manager_Logic_CCS_Select logic;
  Selection_Outline* outline_View = nullptr;
  std::vector<std::unique_ptr<Update_Manager_Node_CCS_Select>> children;
  std::map<std::string, std::string> data;
  std::optional<Selection_Check_Box> check_Box;
  std::optional<Selection_Progress_Bar> progress_Bar;
  bool exclude_This_Item = false;
  bool is_Header_Not_Detail = false;
  bool is_Required_Update = false;
  std::uint32_t download_Phase = kDownload_Phase_Ready;
  std::uint32_t current_download_Phase = 0;
  std::uint64_t anticipated_File_Size = 0;
  Package_Id package_Set_Id;
  bool package_Set_Id_Valid = false;
  std::optional<std::string> package_Identifier, identifier_Str, source_URL_Str;
  std::shared_ptr<Selection_Permission_Item> complete_Item;
  bool user_Warned_Item_Is_Mandatory = false;
  bool is_Bad_Download = false;
  bool is_Perfect_Download = false;
  std::uint32_t debug_Update_Redraw_Progress_Count = 0;
  Selection_Fail_Details fail_Details;
};

}  // namespace update_content
