#pragma once
// Progress_Record: the progress of one transfer the user may watch, owned by the object that runs
// the transfer (the update client's downloader and check engine, the firmware updater) and copied
// by value into every published step (Progress_Bar_List_Item). Transfer_Result_Flags: the HTTP
// outcome of one transfer, which the update client passes with a failure report.
//
// Missing texts and dates are nullopt (not empty): a record without a server file name publishes
// none.

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "update_content/Package_Item_Details.h"

namespace update_content {

struct Transfer_Result_Flags {
  std::uint16_t initial_HTTP_Result_Set = 0;
  std::uint32_t initial_HTTP_Result = 0;
  std::uint32_t final_HTTP_Response = 0;  // status code
  std::uint16_t initial_HTTP_Redirect_Result_Set = 0;
  std::uint32_t initial_HTTP_Redirect_Result = 0;
  std::uint32_t final_HTTP_Redirect_Response = 0;
  std::uint32_t https_Server_HTTPS_Not_Possible = 0;
  std::uint32_t https_Server_Credential_Bad_Expired = 0;
  std::uint32_t https_Server_Credential_Bad_Other = 0;
};

struct Progress_Record {
  // The firmware updater's record always carries this identifier.
  static constexpr std::uint64_t kFirmware_Updater_Identifier = 999;

  std::uint64_t semi_Unique_Identifier = 0;   // drawn from the owner's counter per transfer
  std::uint64_t expected_Total_Bytes = 0;     // expected before the transfer (0 in this system)
  std::uint64_t expected_Content_Length = 0;  // announced by the server; 0 when none
  std::uint64_t current_Total_Bytes = 0;
  std::uint32_t payload_Type = 0;  // Update_Technology_Type; 0 for the whole check and the firmware updater
  std::uint32_t update_Mode = 0;   // 0 automatic, 1 prompt, 2 manual
  bool bar_Needs_Update = false;
  bool needs_Window_Addition = false;
  bool disable_Primary_Button = false;
  bool position_Window_Bottom_Center_Over_Our_App = false;
  bool hide_Window_Under_Bottom_Until_Completed = false;
  bool disable_Separate_Progress_Dialogs = false;
  bool expected_Content_Length_Valid = false;
  std::optional<fnd::Date> previous_Update_Time;
  std::optional<fnd::Date> start_Of_Issue_Time;
  std::optional<fnd::Date> start_Of_Transfer_Time;
  std::optional<std::string> server_Filename;
  std::optional<std::string> user_Descriptive_Download_Type;
  std::int32_t item_Service_ID = 0;
  Package_Id item_Package_Id;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
};

}  // namespace update_content
