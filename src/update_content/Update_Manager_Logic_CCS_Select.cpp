/*
 * Carries tick values, refusals, download phases and progress reports through the tree of
 * selection rows. The offspring walks treat the rows below a node before the node itself,
 * recursing into expandable children and handing the others straight to a per-row method. Ticks
 * change only the rows; the final-selections walk later turns exclusions into refusals on the
 * permission items. Progress reports are matched to rows by package number and service, and leave
 * excluded rows unchanged.
 */
#include "update_content/Update_Manager_Logic_CCS_Select.h"

#include "update_content/Update_Manager_Node_CCS_Select.h"

namespace update_content {

// Starts one walk per child, so `progeny` itself keeps its value.
void Update_Manager_Logic_CCS_Select::Recursively_Set_All_Inclusion_Values(Selection_Outline* outline, Node* progeny,
                                                                          int new_Value, bool abort_Mandatory_Updates) {
  if (!progeny) return;
  for (std::size_t i = 0; i < progeny->count(); ++i)
    Recursively_Set_Offsprings_Inclusion_Values(outline, progeny->childAtIndex(i), new_Value, abort_Mandatory_Updates);
}

void Update_Manager_Logic_CCS_Select::Recursively_Set_Offsprings_Inclusion_Values(Selection_Outline* outline,
                                                                                 Node* progeny, int new_Value,
                                                                                 bool abort_Mandatory_Updates) {
  if (!progeny) return;
  for (std::size_t i = 0; i < progeny->count(); ++i) {
    Node* child = progeny->childAtIndex(i);
    if (child->expandable()) Recursively_Set_Offsprings_Inclusion_Values(outline, child, new_Value, abort_Mandatory_Updates);
    else Set_Cell_Inclusion_Value(child, new_Value, abort_Mandatory_Updates);
  }
  // An expandable child reaches this line in its own recursion, which is why the loop sets only
  // the other children directly.
  Set_Cell_Inclusion_Value(progeny, new_Value, abort_Mandatory_Updates);
}

// A required row keeps its exclusion flag and box value unless `abort_Mandatory_Updates` is true.
// Zero excludes the row and any other value includes it; the box receives the number unchanged.
void Update_Manager_Logic_CCS_Select::Set_Cell_Inclusion_Value(Node* node, int new_Value, bool abort_Mandatory_Updates) {
  if (!node) return;
  if (node->Get_Is_Required_Update() && !abort_Mandatory_Updates) return;
  exclude_This_Item = new_Value == 0;
  node->Set_Exclude_This_Item(new_Value == 0);
  if (Selection_Check_Box* box = node->Get_Check_Box()) box->value = new_Value;
}

void Update_Manager_Logic_CCS_Select::Recursively_Set_Offsprings_Final_Selections(Selection_Outline* outline,
                                                                                 Node* progeny) {
  if (!progeny) return;
  for (std::size_t i = 0; i < progeny->count(); ++i) {
    Node* child = progeny->childAtIndex(i);
    if (child->expandable()) Recursively_Set_Offsprings_Final_Selections(outline, child);
    else Propagate_Cell_Inclusion_Value(child);
  }
  Propagate_Cell_Inclusion_Value(progeny);
}

void Update_Manager_Logic_CCS_Select::Propagate_Cell_Inclusion_Value(Node* node) {
  if (!node || !node->Get_Package_Set_Id(nullptr) || !node->Get_Complete_Item()) return;
  // Refusals are only ever set here: an included row returns without clearing a flag that is
  // already on its item.
  if (!node->Get_Exclude_This_Item()) return;
  Selection_Outline* outline = node->Get_Outline_View();
  if (outline && outline->Permission_List_Exists()) node->Get_Complete_Item()->Set_Item_Blocked_Because_User_Refused(true);
}

void Update_Manager_Logic_CCS_Select::Recursively_Set_Offsprings_Download_Progress(Selection_Outline* outline,
                                                                                  Node* progeny, std::uint32_t state) {
  if (!progeny) return;
  for (std::size_t i = 0; i < progeny->count(); ++i) {
    Node* child = progeny->childAtIndex(i);
    if (child->expandable()) Recursively_Set_Offsprings_Download_Progress(outline, child, state);
    else Set_Offsprings_Download_Progress(child, state);
  }
  Set_Offsprings_Download_Progress(progeny, state);
}

void Update_Manager_Logic_CCS_Select::Set_Offsprings_Download_Progress(Node* node, std::uint32_t state) {
  if (!node) return;
  // The phase is stored even when the row has no bar yet.
  node->Set_Download_Phase(state);
  if (Selection_Progress_Bar* bar = node->Get_Progress_Bar()) node->Update_Progress_Bar_Phases(node, bar);
}

bool Update_Manager_Logic_CCS_Select::Revise_One_Progressbar_Recursive_Hunt(Selection_Outline* outline, Node* progeny,
                                                                           const Progress_Report& report) {
  if (!progeny) return false;
  bool found_Any = false;
  for (std::size_t i = 0; i < progeny->count(); ++i) {
    Node* child = progeny->childAtIndex(i);
    if (child->expandable() && Revise_One_Progressbar_Recursive_Hunt(outline, child, report)) found_Any = true;
    bool found_It = false;
    Set_One_Progressbar_If_Matches(child, report, &found_It);
    if (found_It) {
      found_Any = true;
      // A direct match ends the search among these siblings. A match found deeper down only sets
      // `found_Any`, so the remaining siblings are still tried.
      break;
    }
  }
  bool found_It = false;
  Set_One_Progressbar_If_Matches(progeny, report, &found_It);
  return found_Any || found_It;
}

void Update_Manager_Logic_CCS_Select::Set_One_Progressbar_If_Matches(Node* node, const Progress_Report& report,
                                                                    bool* found_It) {
  if (!node || !node->Get_Complete_Item()) return;
  Package_Id pair;
  if (!node->Get_Package_Set_Id(&pair)) return;
  if (pair.main != report.item_Package_Id.main || pair.offset != report.item_Package_Id.offset) return;
  if (node->Get_Complete_Item()->Get_Service_ID() != report.item_Service_Id) return;
  // Set before the exclusion test, so a matching row counts as found even when the report then
  // changes nothing on it.
  if (found_It) *found_It = true;

  if (node->Get_Exclude_This_Item() || node->Get_Failure_Details_Set()) return;
  bool good = report.was_Final_Call_Status_Good;
  // Failure fields end the transfer even if the report is not marked final, and they override a
  // good final status.
  if (report.has_Optional_Failure_Fields) {
    node->Store_Failure_Details(true, report.transfer_State, report.total_Fail_Bytes_Received, &report.other_Result_Flags,
                                report.user_Abort, report.percentage);
    good = false;
  }
  if (report.has_Optional_Failure_Fields || report.is_Final_Call) {
    const std::uint32_t phase = node->Get_Download_Phase();
    // A user abort replaces even a finished phase, while an ordinary ending leaves an aborted row
    // aborted.
    if (report.has_Optional_Failure_Fields && report.user_Abort) node->Set_Download_Phase(kDownload_Phase_Aborted);
    else if (phase != kDownload_Phase_Finished && phase != kDownload_Phase_Aborted)
      node->Set_Download_Phase(kDownload_Phase_Finished);
    if (good) node->Set_Is_Perfect_Download(true);
    else node->Set_Is_Bad_Download(true);
  }
  // Read again because the block above may have changed it. Finished and aborted rows stay so when
  // a late report arrives; any other phase becomes receiving. The bar still takes the report's
  // percentage in each case.
  const std::uint32_t phase = node->Get_Download_Phase();
  if (phase != kDownload_Phase_Finished && phase != kDownload_Phase_Aborted) node->Set_Download_Phase(kDownload_Phase_Receiving);
  if (Selection_Progress_Bar* bar = node->Get_Progress_Bar()) {
    node->Update_Progress_Bar_Phases(node, bar);
    node->Update_Progress_Bar_Percentages(node, bar, report.percentage);
  }
}

}  // namespace update_content
