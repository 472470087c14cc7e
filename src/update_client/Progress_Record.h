#pragma once
// Progress of one transfer as the progress windows show it: who asked, what is fetched, how much
// has come and since when.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace update_client {

struct Progress_Package_Id {
  std::uint32_t main = 0;
  std::uint32_t offset = 999;
};

struct Progress_Record {
  std::uint64_t semi_Unique_Identifier = 0;
  std::uint64_t expected_Total_Bytes = 0;
  std::uint64_t expected_Content_Length = 0;
  std::uint64_t current_Total_Bytes = 0;
  std::uint32_t payload_Type = 0;  // the technology number; 0 for a probe
  std::uint32_t update_Mode = 0;
  bool bar_Needs_Update = false;
  bool needs_Window_Addition = false;
  bool disable_Separate_Progress_Dialogs = false;
  bool expected_Content_Length_Valid = false;
  std::optional<fnd::Date> previous_Update_Time;
  std::optional<fnd::Date> start_Of_Issue_Time;
  std::optional<fnd::Date> start_Of_Transfer_Time;
  std::optional<std::string> server_Filename;
  std::string user_Descriptive_Download_Type;
  std::int32_t item_Service_ID = 0;
  Progress_Package_Id item_Package_Id;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
};

// One report for the progress windows (`Progress_Bar_List_Item`, `initialize_Fully:...`).
struct Progress_Bar_List_Item {
  Progress_Record progress;
  bool is_Final_Call = false;
  bool is_Final_Call_Receive_Status = false;
  double total_Seconds = 0;
};

}  // namespace update_client
