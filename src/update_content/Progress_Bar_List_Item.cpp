/*
 * Holds one progress step as a by-value copy, so later changes to the caller's record do not reach
 * it.
 */
#include "update_content/Progress_Bar_List_Item.h"

#include <algorithm>

namespace update_content {

bool Progress_Bar_List_Item::initialize_Fully(const Progress_Record& record, bool final_Call, bool final_Status,
                                              float total_Seconds) {
  progress = record;
  is_Final_Call = final_Call;
  was_Final_Call_Status_Good = final_Status;
  elapsed_Time = total_Seconds;
  return true;
}

// With a valid length of 500 and an expected total of 800 this gives 800.
std::uint64_t Progress_Bar_List_Item::Get_Maximum_Expected_Bytes() const {
  if (!progress.expected_Content_Length_Valid) return progress.expected_Content_Length;
  return std::max(progress.expected_Content_Length, progress.expected_Total_Bytes);
}

}  // namespace update_content
