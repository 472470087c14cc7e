#pragma once
// Update_Manager_Window_CCS_Select: the update selection window. It lists the offered updates as an
// outline (one row per technology, one row per package under it, each with a check box; mandatory
// packages cannot be excluded) and, once the user starts the downloads, stays open as the progress
// list: each package row shows its own bar and state, fed by the update client's progress reports.
//
// Results, recorded through the controller (Update_Windows_Host) for the update client to poll:
//   3000  cancelled or closed (cancel after confirmation, close box, automatic close, quit, power-off)
//   3001  closed with OK after the downloads
//   3010  start the downloads (the window stays open)
// States: selecting → downloading (after 3010) → finished (Set_Close_Window_User_Safe) or aborted
// (after a confirmed cancel) → closed. Not modal: the update client keeps working on its timer.
// A 1.0 s repeating timer fits the last column after rows expand or collapse; its tick is guarded
// against re-entry. Main thread only.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app_services/NQLWindowController.h"
#include "foundation/Date.h"
#include "foundation/RunLoop.h"
#include "update_content/Update_Manager_Node_CCS_Select.h"
#include "update_content/Selection_Listing.h"
#include "update_content/Selection_Outline.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeView>

namespace update_client {
class Update_Manager_Support;
}

namespace update_content {

class Update_Manager_Outline_Model;

class Update_Manager_Window_CCS_Select : public app::NQLWindowController,
                                         public Selection_Outline,
                                         public Selection_Listing {
 public:
  static constexpr std::uint32_t kResult_Cancelled = 3000;
  static constexpr std::uint32_t kResult_Closed_After_Downloads = 3001;
  static constexpr std::uint32_t kResult_Start_Downloads = 3010;
  static constexpr std::uint32_t kTick_Running = 0x1234ABCD;
  static constexpr std::uint32_t kTick_Idle = 0x4321DCBA;

  // The update client's permission list fills a window with its offered updates
  // (`Add_Updates_To_User_Selection_Dialog_Listing:`); it answers false when it has no list. Without
  // a provider the window asks the update manager's permission list itself; without either (or
  // with synthetic debug data) it shows its built-in sample rows.
  using Row_Provider = std::function<bool(Update_Manager_Window_CCS_Select&)>;
  static void Set_Row_Provider(Row_Provider provider);
  // An alert with a cancel button: answers true when the user chose `default_Button`.
  using Ask_User = std::function<bool(const std::string& message, const std::string& info,
                                      const std::string& default_Button, const std::string& other_Button)>;
  // An alert without cancel button.
  using Tell_User = std::function<void(const std::string& message, const std::string& info)>;

  Update_Manager_Window_CCS_Select();
  ~Update_Manager_Window_CCS_Select() override;
  std::string Class_Name() const override { return "Update_Manager_Window_CCS_Select"; }
  static std::string nibName() { return "CCS_Select_Window"; }

  // ---- creation and reveal (the controller)
  void Set_Update_Manager_Support(update_client::Update_Manager_Support* engine) { update_Manager_Support = engine; }
  void Set_Use_Synthetic_Debug_Data(bool synthetic) { use_Synthetic_Debug_Data = synthetic; }
  // Fills the outline, sets every row Ready and starts the timer; once per window object (a
  // second call only updates the re-raise flag).
  void Prepare_Window_To_Reveal(bool reraise_Main_Window_Level_At_Close, std::uint32_t invisible_Update_Packages,
                                std::uint32_t visible_Update_Packages);
  QWidget* Get_Our_Window() const;

  // ---- rows (the permission list)
  Update_Manager_Node_CCS_Select* Add_Top_Level_Node_Detailed(
      Update_Manager_Node_CCS_Select* parent, const std::string& column_1, const std::string& column_2,
      const std::string& column_3, const std::string& details_1, bool is_Required_Update,
      std::uint64_t anticipated_File_Size, const std::optional<std::string>& package_Identifier,
      const std::optional<std::string>& identifier, const std::optional<std::string>& source_Url,
      std::shared_ptr<Selection_Permission_Item> item_Details, const Package_Id* package_Set_Id,
      bool is_Header_Not_Detail) override;
  Update_Manager_Node_CCS_Select* Add_Top_Level_Node(Update_Manager_Node_CCS_Select* parent, const std::string& column_1,
                                                     const std::string& column_2, const std::string& column_3,
                                                     const std::string& details_1) override;

  // ---- user actions
  void Close_Window();        // first button
  void Cancel_From_Button();  // second button
  void Details_Button();
  bool windowShouldClose();   // close box
  // The base's close notice comes before the close box is answered; the window acts on accepted
  // closes only (Window_Will_Close).
  void windowWillClose() override {}
  void Window_Will_Close();
  // The application is quitting / the machine powers off: the window closes as cancelled.
  void Application_Will_Terminate();
  void Workspace_Will_Power_Off();

  // ---- driven by the update client and the controller
  void Set_Cancel_Window_User_Safe(bool downloads_Running);
  void Set_Close_Window_User_Safe(bool all_Over);
  void Set_Window_Controls_Aborted();
  void Update_Progress_Bar_Percentage(double percentage, std::uint64_t semi_Unique_Identifier, bool is_Final_Call,
                                      bool was_Final_Call_Status_Good, std::uint32_t item_Serial_Number,
                                      std::uint64_t item_Serial_Number_Timestamp, Package_Id item_Package_Id,
                                      std::uint32_t item_Service_Id, bool has_Optional_Failure_Fields,
                                      std::uint32_t transfer_State, std::uint64_t total_Fail_Bytes_Received,
                                      const Transfer_Result_Flags* other_Result_Flags, bool user_Abort);
  void Mark_All_Abortable_Items_Aborted();
  bool Get_User_Wants_Full_Abort() const { return user_Wants_Full_Abort; }
  bool Get_Downloads_Started_Already() const { return downloads_Started_Already; }
  void Set_Window_Autoclose_Timer(double seconds);
  bool Get_Window_Is_Autoclosing_Soon() const { return window_Is_Autoclosing_Soon; }
  bool Needs_Autoclose_Window_Now();
  void Close_Window_Really();
  void Set_Stop_Session_Acknowledged(bool acknowledged) { stop_Session_Acknowledged = acknowledged; }
  void Delete_Window_Structures();
  bool Verify_User_Modally_To_Abort_Downloads();
  bool Verify_User_Modally_To_Cancel_Optional_Downloads();
  // `Awake_From_Slow_Timer_Animation:`: one timer tick.
  void Awake_From_Slow_Timer_Animation();

  // Selection_Outline
  void Reload_Data() override;
  void Beep() override;
  void Show_Mandatory_Alert() override;
  bool Permission_List_Exists() override;

  // ---- for the controller and tests
  Update_Manager_Node_CCS_Select& Get_Root() { return root; }
  // The row with this title, depth first; nullptr when none.
  Update_Manager_Node_CCS_Select* Find_Row(const std::string& title);
  std::optional<std::uint32_t> Get_Last_Result() const { return last_Result; }
  QTreeView* Get_Outline_View() const { return outline_View; }
  Update_Manager_Outline_Model* Get_Model() const { return model; }
  QLabel* Get_Information_String() const { return information_String; }
  QPushButton* Get_OK_Button() const { return ok_Button; }
  QPushButton* Get_Cancel_Button() const { return cancel_Button; }
  QPushButton* Get_Details_Button() const { return details_Button; }
  bool Get_Is_Fully_Expanded() const { return is_Fully_Expanded; }
  const std::shared_ptr<fnd::Timer>& Get_Update_Timer() const { return update_Timer; }
  // The alerts the window shows (NQLAlert unless replaced).
  Ask_User ask_User;
  Tell_User tell_User;

 protected:
  QWidget* loadWindow() override;

 private:
  void Conclude_Dialog_Close(std::uint32_t code);
  void Add_Synthetic_Rows();
  void Expand_All(bool expand);
  void Close_Our_Window();

  QPointer<QWidget> our_Window;
  QPointer<QTreeView> outline_View;
  QPointer<QLabel> logo_Icon, information_String;
  QPointer<QPushButton> ok_Button, cancel_Button, details_Button;
  Update_Manager_Outline_Model* model = nullptr;

  bool close_Window_Without_Complaint = false;
  bool cancel_Window_Is_Desired_For_OK = false;
  bool is_Fully_Expanded = false;
  bool user_Wants_Full_Abort = false;
  bool downloads_Started_Already = false;
  bool window_Is_Autoclosing_Soon = false;
  double window_Autoclose_Seconds = 0;
  std::optional<fnd::Date> window_Autoclose_Time_Start;
  update_client::Update_Manager_Support* update_Manager_Support = nullptr;
  bool use_Synthetic_Debug_Data = false;
  std::shared_ptr<fnd::Timer> update_Timer;
  std::uint32_t safety_Soft_Mutex_1_Reetry_Block = kTick_Idle;
  bool safety_Soft_Mutex_1_Reetry_Block_Violated = false;
  bool needs_Resize_Last_Column_Still = false;
  bool is_Window_Possibly_Open = false;
  bool stop_Session_Already_Triggerred = false;
  bool stop_Session_Acknowledged = false;
  bool reraise_Main_Window_Level_At_Close = false;
  bool window_Data_Already_Prepared = false;
  std::optional<std::uint32_t> last_Result;
  Update_Manager_Node_CCS_Select root;
};

}  // namespace update_content
