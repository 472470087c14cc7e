#pragma once
// Update_Manager_Logic_CCS_Select: the walks over the selection tree. Every walk goes post-order
// (for each child of the start node: the child's own subtree first, then the child), the start node
// last, except the all-inclusion walk, which leaves the start node itself alone.
//
//   inclusion      each visited row takes the value (0 exclude, 1 include) and its check box shows
//                  it; mandatory rows keep theirs unless the walk is told to change them too.
//   final choices  every excluded package row marks its permission-list entry refused.
//   progress       every row's requested phase becomes the state and its bar follows.
//   progress hunt  a progress report reaches the row of its package (below).
//
// The logic object remembers the inverse of the last inclusion value it applied.

#include <cstdint>

#include "update_content/Package_Item_Details.h"
#include "update_content/Progress_Record.h"

namespace update_content {

class Selection_Outline;
class Update_Manager_Node_CCS_Select;

// One progress report for the hunt. The transfer identifier, the serial number and its time stamp
// take no part in finding the row.
struct Progress_Report {
  double percentage = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
  std::uint32_t item_Service_Id = 0;
  Package_Id item_Package_Id;
  bool is_Final_Call = false;
  bool was_Final_Call_Status_Good = false;
  bool has_Optional_Failure_Fields = false;
  std::uint32_t transfer_State = 0;
  std::uint64_t total_Fail_Bytes_Received = 0;
  Transfer_Result_Flags other_Result_Flags;
  bool user_Abort = false;
};

class Update_Manager_Logic_CCS_Select {
 public:
  using Node = Update_Manager_Node_CCS_Select;

  // `Recursively_Set_All_Inclusion_Values:progeny_Item:new_Value:abort_Mandatory_Updates:`
  void Recursively_Set_All_Inclusion_Values(Selection_Outline* outline, Node* progeny, int new_Value,
                                            bool abort_Mandatory_Updates);
  // `Recursively_Set_Offsprings_Inclusion_Values:progeny_Item:new_Value:abort_Mandatory_Updates:`
  void Recursively_Set_Offsprings_Inclusion_Values(Selection_Outline* outline, Node* progeny, int new_Value,
                                                   bool abort_Mandatory_Updates);
  // `Set_Cell_Inclusion_Value:new_Value:abort_Mandatory_Updates:`
  void Set_Cell_Inclusion_Value(Node* node, int new_Value, bool abort_Mandatory_Updates);
  // `Recursively_Set_Offsprings_Final_Selections:progeny_Item:`
  void Recursively_Set_Offsprings_Final_Selections(Selection_Outline* outline, Node* progeny);
  // `Propagate_Cell_Inclusion_Value:`
  void Propagate_Cell_Inclusion_Value(Node* node);
  // `Recursively_Set_Offsprings_Download_Progress:progeny_Item:state:`
  void Recursively_Set_Offsprings_Download_Progress(Selection_Outline* outline, Node* progeny, std::uint32_t state);
  void Set_Offsprings_Download_Progress(Node* node, std::uint32_t state);
  // `Revise_One_Progressbar_Recursive_Hunt:...`: answers whether some row matched.
  bool Revise_One_Progressbar_Recursive_Hunt(Selection_Outline* outline, Node* progeny, const Progress_Report& report);
  // `Set_One_Progressbar_If_Matches:...:found_It:`
  void Set_One_Progressbar_If_Matches(Node* node, const Progress_Report& report, bool* found_It);

  bool Get_Exclude_This_Item() const { return exclude_This_Item; }
  void Set_Exclude_This_Item(bool exclude) { exclude_This_Item = exclude; }

 private:
  bool exclude_This_Item = false;
};

}  // namespace update_content
