#pragma once
// Progress_Bar_List_Item: one published progress step of a transfer: the owner's record copied
// whole, whether this is the transfer's last step and how it ended, and the seconds since the reply
// began. Immutable after initialize_Fully; made by the transfer owner and handed to the controller
// on the main thread, which routes it to a progress window or the update selection window.

#include <cstdint>

#include "update_content/Progress_Record.h"

namespace update_content {

class Progress_Bar_List_Item {
 public:
  // `initialize_Fully:is_Final_Call:is_Final_Call_Receive_Status:total_Seconds:`: copies the record
  // (missing texts and dates stay missing) and the three values; always true.
  bool initialize_Fully(const Progress_Record& record, bool is_Final_Call, bool is_Final_Call_Receive_Status,
                        float total_Seconds);

  std::uint64_t Get_Semi_Unique_Identifier() const { return progress.semi_Unique_Identifier; }
  std::uint64_t Get_Current_Byte_Total() const { return progress.current_Total_Bytes; }
  const std::optional<std::string>& Get_Server_Filename() const { return progress.server_Filename; }
  const std::optional<std::string>& Get_User_Descriptive_Download_Type() const {
    return progress.user_Descriptive_Download_Type;
  }
  bool Get_Needs_Window_Addition() const { return progress.needs_Window_Addition; }
  bool Get_Disable_Primary_Button() const { return progress.disable_Primary_Button; }
  bool Get_Position_Window_Bottom_Center_Over_Our_App() const {
    return progress.position_Window_Bottom_Center_Over_Our_App;
  }
  bool Get_Hide_Window_Under_Bottom_Until_Completed() const { return progress.hide_Window_Under_Bottom_Until_Completed; }
  bool Get_Disable_Separate_Progress_Dialogs() const { return progress.disable_Separate_Progress_Dialogs; }
  std::int32_t Get_Item_Service_Id() const { return progress.item_Service_ID; }
  Package_Id Get_Item_Package_Id() const { return progress.item_Package_Id; }
  std::uint32_t Get_Item_Serial_Number() const { return progress.item_Serial_Number; }
  std::uint64_t Get_Item_Serial_Number_Timestamp() const { return progress.item_Serial_Number_Timestamp; }
  bool Is_Final_Call() const { return is_Final_Call; }
  bool Was_Final_Call_Status_Good() const { return was_Final_Call_Status_Good; }
  float Get_Elapsed_Time() const { return elapsed_Time; }
  // The item's own record, valid while the item lives.
  const Progress_Record* Get_Progress_Record() const { return &progress; }

  // The count the bar is scaled against: with a server-announced length the larger of it and the
  // expected total, else the content-length field unchanged (0 shows as an indeterminate bar).
  std::uint64_t Get_Maximum_Expected_Bytes() const;

 private:
  Progress_Record progress;
  bool is_Final_Call = false;
  bool was_Final_Call_Status_Good = false;
  float elapsed_Time = 0;
};

}  // namespace update_content
