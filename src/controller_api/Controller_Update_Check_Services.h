#pragma once
// What the update client's check engine and its automatic-check timers ask of the controller: the
// device and connection facts that decide whether and when a check may run, the edition's update
// rules, the record of the last good check, the cached device texts of the request, the alerts and
// progress display of a user-started check, the selection window's closing, the deferred connect
// and the quit after a full update. Reached with Controller_Role<Controller_Update_Check_Services>().

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Date.h"

namespace update_content {
class Update_Manager_Receipts;
}
namespace update_client {
class Update_Manager;
}

namespace app {

// One progress report for the controller's progress windows (`Progress_Bar_List_Item`): the check as
// a whole for the software-update window, one transfer for the download window or the selection
// window's rows.
struct Update_Check_Progress_Item {
  std::uint64_t semi_Unique_Identifier = 0;
  std::string server_Filename;                 // the status text, or the transfer's file name
  std::string user_Descriptive_Download_Type;  // "Checking for updates" and the like
  std::uint64_t current_Total_Bytes = 0;
  std::uint64_t expected_Total_Bytes = 0;
  std::uint64_t expected_Content_Length = 0;
  bool expected_Content_Length_Valid = false;
  std::uint32_t update_Mode = 0;
  bool needs_Window_Addition = false;
  bool disable_Primary_Button = false;
  bool position_Window_Bottom_Center_Over_Our_App = false;
  bool hide_Window_Under_Bottom_Until_Completed = false;
  bool disable_Separate_Progress_Dialogs = false;  // the selection window's rows show it
  std::int32_t item_Service_ID = 0;
  std::uint32_t item_Package_Main = 0, item_Package_Offset = 999;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
  bool is_Final_Call = false;
  bool is_Final_Call_Receive_Status = false;
  float total_Seconds = 0;
};

// A failed (or aborted) transfer of an update whose progress shows in the selection window's rows
// (`Set_Window_For_CCS_User_Selection_Failed:...`): the transfer's record, as far as the row needs it.
struct Update_Selection_Failure {
  std::uint64_t semi_Unique_Identifier = 0;
  std::uint32_t item_Serial_Number = 0;
  std::uint64_t item_Serial_Number_Timestamp = 0;
  std::uint32_t item_Package_Main = 0, item_Package_Offset = 0;
  std::uint32_t item_Service_Id = 0;
  std::uint32_t transfer_State = 0;
  std::uint64_t total_Bytes_Received = 0;
  // The transfer's HTTP results: whether a response came (`initial_HTTP_Result_Set`), the first
  // one and the final status code (a row reads "Failure = 404" only with a response).
  std::uint16_t initial_HTTP_Result_Set = 0;
  std::uint32_t initial_HTTP_Result = 0;
  std::uint32_t final_HTTP_Response = 0;
  bool user_Abort = false;
};

class Controller_Update_Check_Services {
 public:
  virtual ~Controller_Update_Check_Services() = default;

  // The current ready device as an update check sees it (`NQLDeviceManager` `currentReadyDevice`
  // with `isSDKStarted` and the device history's `Determine_Device_Ready_For_Usage:`).
  enum class Update_Check_Device { None, Ready, SDK_Not_Started, Not_Ready_For_Usage };
  // With `need_Backpanel`, None while the controller has no back panel.
  virtual Update_Check_Device Get_Update_Check_Device(bool need_Backpanel) = 0;
  // `getRecentConnectTime` of the current ready device when there is a back panel and the device is
  // connected and not a hidden connection; nullopt otherwise.
  virtual std::optional<fnd::Date> Get_Update_Check_Recent_Connect_Time() = 0;
  virtual bool Determine_A_Modem_Truly_Connected() = 0;
  virtual void Store_First_Genuine_Connection_Event() = 0;

  // The receipts database (`Get_Update_Manager_Receipts`); nullptr when there is none.
  virtual update_content::Update_Manager_Receipts* Get_Update_Manager_Receipts() = 0;
  virtual bool Get_Has_Ever_Contacted_CCS_Before() const = 0;
  virtual void Determine_First_Time_Ever_Launched() = 0;
  virtual bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() const = 0;
  virtual bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() const = 0;
  virtual bool Is_Product_Allowing_Tidewell() const = 0;
  virtual bool Is_Product_Allowing_Wimax() const = 0;
  // The eternal registry's test-mode preference (`Get_Preference_Test_Mode:date_Of_Last_Change:`).
  virtual bool Get_Preference_Test_Mode() = 0;

  // Device texts of the request (purpose 0 informative, 1 PRL, 2 firmware).
  virtual std::optional<std::string> Get_Current_Active_Device_Model_Firmware_String(int purpose) = 0;
  virtual std::optional<std::string> Get_Current_Active_Device_Model_Prl_String(int purpose) = 0;
  virtual std::optional<std::string> Get_Current_Active_Device_Model_Serial_String() = 0;
  // The device history's texts of the devices that are remembered but not plugged in, and its
  // pruning by the CCS reply's date; false / nullopt without a device history.
  virtual bool Has_Device_History_Log() = 0;
  virtual void Prune_Device_History_List(const std::string& ccs_Date) = 0;
  virtual std::optional<std::string> Get_Current_Inactive_Device_Model_Firmware_Strings(int list_Mode) = 0;
  virtual std::optional<std::string> Get_Current_Inactive_Device_Model_Prl_Strings(int list_Mode) = 0;
  virtual std::optional<std::string> Get_Current_Inactive_Device_Model_Serial_Strings(int list_Mode) = 0;

  // A modal alert; 0 for the default button (or an alert silenced earlier), 1 for the other one.
  virtual int Display_CCS_1_Alert(const std::string& message, const std::string& info, bool allow_Ignore,
                                  bool allow_Cancel, const std::string& default_Button,
                                  const std::string& other_Button) = 0;
  // `Update_Software_Update_Progress_Window:`.
  virtual void Update_Software_Update_Progress_Window(const Update_Check_Progress_Item& item) = 0;
  // `Update_Download_Progress_Window:`: one transfer's report; the selection window's rows show it
  // when the report disables separate progress dialogs, else the download progress window.
  virtual void Update_Download_Progress_Window(const Update_Check_Progress_Item& item) = 0;
  // `NQLDeviceManager` `setDeferredUpdate:` YES then `connect:`: a user-started check follows the
  // connection.
  virtual void Connect_For_Deferred_Update_Check() = 0;

  // ---- the permission dialogs
  // `Get_Enable_Alternative_CCS_Window_Until_Quit`: the selection window is not to be used until
  // the program quits.
  virtual bool Get_Enable_Alternative_CCS_Window_Until_Quit() const = 0;
  // `Is_Product_Allowing_Skip_CCS_Expert_Window_List` (NO in this edition).
  virtual bool Is_Product_Allowing_Skip_CCS_Expert_Window_List() const = 0;
  // `Reveal_Window_For_CCS_User_Accept:invisible_Update_Packages:visible_Update_Packages:
  // user_Wants_Cancel:`: runs the accept dialog with the two counts modally. Its cancel sets
  // `user_Wants_Cancel` (may be null); asking for the list sets `skip_List` false; anything else
  // (also a dialog that cannot be loaded) leaves `skip_List` true.
  virtual void Reveal_Window_For_CCS_User_Accept(bool* skip_List, std::uint32_t invisible_Update_Packages,
                                                 std::uint32_t visible_Update_Packages, bool* user_Wants_Cancel) = 0;
  // `Reveal_Window_For_CCS_User_Selection:invisible_Update_Packages:visible_Update_Packages:
  // process_Update_List:something_Was_Old:`: opens the non-modal selection window for the update
  // manager (replacing a previous one) and returns at once; both outputs true.
  virtual void Reveal_Window_For_CCS_User_Selection(update_client::Update_Manager* manager,
                                                    std::uint32_t invisible_Update_Packages,
                                                    std::uint32_t visible_Update_Packages, bool* process_Update_List,
                                                    bool* something_Was_Old) = 0;
  // `Get_Window_For_CCS_User_Selection_Info:is_Active:is_Result_Ready:final_Button_Setting:`:
  // true when a selection window is active or open; the recorded result (ready flag and final
  // button: 3000 cancelled, 3001 OK, 3010 Download). Each output may be null.
  virtual bool Get_Window_For_CCS_User_Selection_Info(bool* is_Active, bool* is_Result_Ready,
                                                      std::int32_t* final_Button_Setting) = 0;

  // The update selection window; each does nothing without one.
  virtual void Set_Window_For_CCS_User_Selection_Closeable(bool closeable) = 0;
  virtual void Set_Window_For_CCS_User_Selection_Cancelable(bool cancelable) = 0;
  virtual void Set_Window_For_CCS_User_Selection_Autoclose_Timer(double seconds) = 0;
  virtual void Close_Window_For_CCS_User_Selection_If_Open() = 0;
  virtual bool Get_Window_For_CCS_User_Selection_Is_Autoclosing_Soon() = 0;
  // `Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted`.
  virtual void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() = 0;
  // `Set_Window_For_CCS_User_Selection_Failed:...`: shows the transfer's row as failed (or aborted)
  // with the bytes received; only for transfers whose progress shows in the window.
  virtual void Set_Window_For_CCS_User_Selection_Failed(const Update_Selection_Failure& failure) = 0;

  // `terminate:` after a full update launched its installer.
  virtual void Terminate_For_Update() = 0;
};

}  // namespace app
