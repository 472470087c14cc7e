/*
 * Turns requested download phases, progress reports and check box clicks into what a row shows. A
 * requested phase waits in download_Phase until Update_Progress_Bar_Phases compares it with
 * current_download_Phase, sets up the bar and status and records it as shown. The perfect and bad
 * flags and the failure details choose the text of phase 4, so they belong in the row before that
 * phase is shown. Status texts go into the row's data and reload the outline. Clicks and the entry
 * points ending in From_Root leave the walk itself to the row's own logic object.
 */
#include "update_content/Update_Manager_Node_CCS_Select.h"

#include <string>

#include "controller_api/Controller_Services.h"

namespace update_content {

namespace {

// A fresh bar has a maximum of 100.1; the phase changes lower it to this value, so that a value of
// kFull fills the bar to its end.
constexpr double kFull = 100.0;

}  // namespace

Update_Manager_Node_CCS_Select::Update_Manager_Node_CCS_Select() = default;

// The outline pointer is copied once, here, so a parent needs its outline before children are
// added; setting it later does not reach them. The level is signed so that a parent_Level of -1
// gives -1 + 1 = 0, the level of the rows directly under the root. The returned pointer is not
// owning and survives further additions, because the vector moves the unique_ptrs and not the
// nodes.
Update_Manager_Node_CCS_Select* Update_Manager_Node_CCS_Select::addChild(std::unique_ptr<Update_Manager_Node_CCS_Select> child,
                                                                         std::int32_t parent_Level) {
  if (!child) {
    app::Controller_Log("Serious error : Update_Manager_Node_CCS_Select : addChild : Error in init.");
    return nullptr;
  }
  child->Set_Level_For_Item(static_cast<std::uint32_t>(parent_Level + 1));
  child->Set_Outline_View(outline_View);
  child->Set_Parent_For_Item(this);
  children.push_back(std::move(child));
  return children.back().get();
}

Update_Manager_Node_CCS_Select* Update_Manager_Node_CCS_Select::childAtIndex(std::size_t index) const {
  return index < children.size() ? children[index].get() : nullptr;
}

int Update_Manager_Node_CCS_Select::indexOfChild(const Update_Manager_Node_CCS_Select* child) const {
  for (std::size_t i = 0; i < children.size(); ++i)
    if (children[i].get() == child) return static_cast<int>(i);
  return -1;
}

std::optional<std::string> Update_Manager_Node_CCS_Select::keyValue(const std::string& key) const {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  return it->second;
}

// Clearing also resets the pair to its default, so no old package id stays behind the cleared
// flag.
void Update_Manager_Node_CCS_Select::Store_Package_Set_Id(const Package_Id* pair) {
  package_Set_Id = pair ? *pair : Package_Id{};
  package_Set_Id_Valid = pair != nullptr;
}

// The pair is written even when the flag is false, so callers have to test the answer before using
// it.
bool Update_Manager_Node_CCS_Select::Get_Package_Set_Id(Package_Id* pair) const {
  if (pair) *pair = package_Set_Id;
  return package_Set_Id_Valid;
}

void Update_Manager_Node_CCS_Select::Store_Failure_Details(bool is_Initialized, std::uint32_t transfer_State,
                                                           std::uint64_t total_Fail_Bytes_Received,
                                                           const Transfer_Result_Flags* other_Result_Flags,
                                                           bool user_Abort, double percentage) {
  fail_Details.is_Inititialized = is_Initialized;
  // Clearing drops just the flag; the older values stay in place and mean nothing until the flag
  // is set again.
  if (!is_Initialized) return;
  fail_Details.transfer_State = transfer_State;
  fail_Details.total_Fail_Bytes_Received = total_Fail_Bytes_Received;
  fail_Details.other_Result_Flags = other_Result_Flags ? *other_Result_Flags : Transfer_Result_Flags{};
  fail_Details.user_Abort = user_Abort;
  fail_Details.percentage = percentage;
}

void Update_Manager_Node_CCS_Select::Set_Download_State_String(const std::string& text) {
  data["status"] = text;
  Something_Changed_Update_Data_Redraw_All();
}

void Update_Manager_Node_CCS_Select::Something_Changed_Update_Data_Redraw_All() {
  if (outline_View) outline_View->Reload_Data();
}

void Update_Manager_Node_CCS_Select::Set_Status(const std::string& text) { Set_Download_State_String(text); }

void Update_Manager_Node_CCS_Select::Show_Excluded(Selection_Progress_Bar* bar) {
  // Neither animating nor displayed when stopped, the bar is hidden and the status text alone
  // speaks for the row.
  bar->displayed_When_Stopped = false;
  bar->indeterminate = true;
  bar->animating = false;
  bar->maximum = kFull;
  bar->value = kFull;
  Set_Status("Excluded");
}

// Phase and exclusion are read from `node`, while the shown phase, the result flags, the failure
// details and the status belong to this row. Passing a different row as `node` would mix the two.
void Update_Manager_Node_CCS_Select::Update_Progress_Bar_Phases(const Update_Manager_Node_CCS_Select* node,
                                                                Selection_Progress_Bar* bar) {
  if (!bar) return;
  const std::uint32_t phase = node ? node->Get_Download_Phase() : kDownload_Phase_Ready;
  const bool excluded = node && node->Get_Exclude_This_Item();
  switch (phase) {
    case kDownload_Phase_Ready:
      // current_download_Phase starts at 0, which is no phase, so the first request for phase 1
      // still gets through and sets up the bar.
      if (current_download_Phase == phase) return;
      bar->animating = false;
      bar->displayed_When_Stopped = true;
      bar->indeterminate = false;
      bar->maximum = kFull;
      bar->value = 0.01;
      current_download_Phase = phase;
      Set_Status("Ready");
      return;
    case kDownload_Phase_Waiting:
    case kDownload_Phase_Receiving:
      if (current_download_Phase == phase) return;
      // Recorded before the exclusion test, so an excluded row also counts as showing this phase
      // and repeated calls return early.
      current_download_Phase = phase;
      if (excluded) {
        Show_Excluded(bar);
        return;
      }
      bar->displayed_When_Stopped = true;
      bar->value = 0.001;
      // Waiting has no amount to measure and runs an animation; receiving returns to a measured
      // bar for Update_Progress_Bar_Percentages to fill.
      if (phase == kDownload_Phase_Waiting) {
        bar->indeterminate = true;
        bar->animating = true;
        Set_Status("Waiting");
      } else {
        bar->animating = false;
        bar->indeterminate = false;
        bar->maximum = kFull;
        Set_Status("Receiving");
      }
      return;
    case kDownload_Phase_Finished: {
      if (current_download_Phase == phase) {
        // Late failure details of a finished row still reach its status text.
        const bool late_Failure = is_Bad_Download && fail_Details.is_Inititialized &&
                                  fail_Details.other_Result_Flags.initial_HTTP_Result_Set == 1;
        if (!late_Failure) return;
      }
      // The phase is not recorded here: the row keeps its "Excluded" text, and if the exclusion is
      // lifted, the next call still shows the finish.
      if (excluded) return;
      current_download_Phase = phase;
      bar->animating = false;
      bar->indeterminate = false;
      bar->maximum = kFull;
      bar->value = kFull;
      // The bad flag is tested first and wins over the perfect flag; with neither set, the
      // download was stopped.
      if (is_Bad_Download) {
        bar->displayed_When_Stopped = false;
        std::string status = "Failed";
        if (fail_Details.is_Inititialized && fail_Details.other_Result_Flags.initial_HTTP_Result_Set == 1) {
          std::uint32_t code = fail_Details.other_Result_Flags.final_HTTP_Response;
          // Code 0 becomes 1 and reads "Failure = 1"; 404 reads "Failure = 404". A code from 200
          // to 399, such as 206, stays plain "Failed", since the number would look like a success.
          if (code == 0) code = 1;
          if (code < 200 || code > 399) status = "Failure = " + std::to_string(code);
        }
        Set_Status(status);
      } else if (is_Perfect_Download) {
        bar->displayed_When_Stopped = true;
        Set_Status("Completed");
      } else {
        bar->displayed_When_Stopped = false;
        Set_Status("Aborted");
      }
      return;
    }
    case kDownload_Phase_Aborted:
      if (current_download_Phase == phase) return;
      // An abort that arrives after the finish must not overwrite the result text, so just the
      // phase is recorded.
      if (excluded || current_download_Phase == kDownload_Phase_Finished) {
        current_download_Phase = phase;
        return;
      }
      current_download_Phase = phase;
      bar->displayed_When_Stopped = false;
      bar->indeterminate = true;
      bar->animating = false;
      bar->maximum = kFull;
      bar->value = kFull;
      Set_Status("Aborted");
      return;
    default:
      return;
  }
}

void Update_Manager_Node_CCS_Select::Update_Progress_Bar_Percentages(const Update_Manager_Node_CCS_Select* node,
                                                                     Selection_Progress_Bar* bar, double percentage) {
  if (!node || !bar) return;
  const std::uint32_t phase = node->Get_Download_Phase();
  // A bad download keeps its failure text and bar, even if a report comes in late.
  if ((phase != kDownload_Phase_Receiving && phase != kDownload_Phase_Finished) || is_Bad_Download) return;
  // A report of 100.3 is cut to 100 and marks the row completed; the phase itself stays as it was.
  if (percentage >= kFull) {
    Set_Status("Completed");
    percentage = kFull;
  }
  bar->value = percentage;
  if (debug_Update_Redraw_Progress_Count < 45) ++debug_Update_Redraw_Progress_Count;
}

// With {7, 0} given, a sibling {7, 2} makes a group, while another {7, 0} does not. The row the
// pair came from may therefore be among the children without matching itself.
bool Update_Manager_Node_CCS_Select::Determine_Part_Of_Group(const Package_Id* pair,
                                                             const Update_Manager_Node_CCS_Select* parent) {
  if (!pair || !parent || parent->count() == 0) return false;
  for (std::size_t i = 0; i < parent->count(); ++i) {
    Package_Id other;
    if (parent->childAtIndex(i)->Get_Package_Set_Id(&other) && other.main == pair->main && other.offset != pair->offset)
      return true;
  }
  return false;
}

void Update_Manager_Node_CCS_Select::Click_Check_Box() {
  if (check_Box) check_Box->value = check_Box->value ? 0 : 1;
  Intercept_Switch_Button();
}

// Expects the check box to hold the new value already; a row without one acts as if unticked.
void Update_Manager_Node_CCS_Select::Intercept_Switch_Button() {
  const int new_Value = check_Box ? check_Box->value : 0;
  if (!is_Required_Update) {
    Update_Manager_Node_CCS_Select* target = this;
    Package_Id pair;
    // Packages of one group are switched together by starting the walk at the parent, which
    // reaches all its children. A non-zero offset is enough to tell; offset 0 needs a sibling with
    // the same main and another offset.
    if (Get_Package_Set_Id(&pair) && parent_For_Item &&
        (pair.offset != 0 || Determine_Part_Of_Group(&pair, parent_For_Item)))
      target = parent_For_Item;
    logic.Recursively_Set_Offsprings_Inclusion_Values(outline_View, target, new_Value, false);
  } else {
    // Unticking a mandatory row is undone at once. The beep comes each time, the alert once per
    // row, because the flag is never cleared here.
    if (new_Value == 0) {
      if (check_Box) check_Box->value = 1;
      if (outline_View) outline_View->Beep();
      if (!user_Warned_Item_Is_Mandatory) {
        user_Warned_Item_Is_Mandatory = true;
        if (outline_View) outline_View->Show_Mandatory_Alert();
      }
    }
    logic.Set_Exclude_This_Item(false);
  }
  Something_Changed_Update_Data_Redraw_All();
}

void Update_Manager_Node_CCS_Select::Recursively_Set_All_Final_Selections_From_Root(Update_Manager_Node_CCS_Select* root) {
  // Both tests are needed: this node must have no parent, and the caller must have passed this
  // same node.
  if (!Is_Root() || root != this) {
    app::Controller_Log("Error : Recursively_Set_All_Final_Selections : not root.");
    return;
  }
  logic.Recursively_Set_Offsprings_Final_Selections(outline_View, root);
}

void Update_Manager_Node_CCS_Select::Recursively_Set_Offsprings_Inclusion_Values_From_Root(Update_Manager_Node_CCS_Select* root,
                                                                                           int new_Value,
                                                                                           bool abort_Mandatory_Updates) {
  if (!Is_Root() || root != this) {
    app::Controller_Log("Error : Recursively_Set_All_Inclusion_Values : not root.");
    return;
  }
  logic.Recursively_Set_All_Inclusion_Values(outline_View, root, new_Value, abort_Mandatory_Updates);
  // One reload after the whole walk brings the changed check boxes to the screen.
  Something_Changed_Update_Data_Redraw_All();
}

void Update_Manager_Node_CCS_Select::Recursively_Set_All_Progressbars_From_Root(Update_Manager_Node_CCS_Select* root,
                                                                               std::uint32_t state) {
  if (!Is_Root() || root != this) {
    app::Controller_Log("Error : Recursively_Set_All_Progressbars : not root.");
    return;
  }
  logic.Recursively_Set_Offsprings_Download_Progress(outline_View, root, state);
}

void Update_Manager_Node_CCS_Select::Revise_One_Progressbar_Recursive_Hunt_From_Root(Update_Manager_Node_CCS_Select* root,
                                                                                    const Progress_Report& report) {
  if (!Is_Root() || root != this) {
    app::Controller_Log("Error : Revise_One_Progressbar_Recursive_Hunt_From_Root : not root.");
    return;
  }
  // The walk's answer whether a row matched is dropped, so callers are not told about a report for
  // an unknown package.
  logic.Revise_One_Progressbar_Recursive_Hunt(outline_View, root, report);
}

}  // namespace update_content
