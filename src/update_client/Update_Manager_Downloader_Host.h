#pragma once
// What the file downloader asks of the application around it: the alerts and questions, the modems,
// the progress and selection windows, the edition's rules, the user's update mode, and the two ways
// out of the program a full application update takes (the user's web browser and the package
// manager). The shipped program answers through Update_Manager_Downloader_Controller_Host; tests
// give a recording host.

#include <cstdint>
#include <optional>
#include <string>

#include "update_client/Progress_Record.h"
#include "update_client/Transfer_Callbacks_Record.h"

namespace update_client {

class Update_Manager_Downloader_Host {
 public:
  virtual ~Update_Manager_Downloader_Host() = default;

  // `displayDialogAlert:withInfo:allowIgnore:allowCancel:defaultButton:otherButton:`: 1 for the
  // other button, 0 for the default one (or an alert silenced earlier).
  virtual int Display_Alert(const std::string& message, const std::string& info, bool allow_Ignore, bool allow_Cancel,
                            const std::string& default_Button, const std::string& other_Button) = 0;
  // `Get_Multilanguage_String:`
  virtual std::string Text(const std::string& key) = 0;
  virtual bool Determine_All_Modems_Offline() = 0;
  virtual void Set_All_Active_Modems_Offline() = 0;
  // `Update_Download_Progress_Window:`: one progress report of a transfer.
  virtual void Update_Download_Progress_Window(const Progress_Bar_List_Item& item) = 0;
  virtual void Set_Window_For_CCS_User_Selection_Failed(const Progress_Record& progress, std::uint32_t transfer_State,
                                                        std::uint64_t total_Bytes_Received,
                                                        const Other_Results_Rec& other_Results, bool user_Abort) = 0;
  virtual void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() = 0;
  virtual bool Get_Has_Ever_Contacted_CCS_Before() = 0;
  virtual bool Is_Product_Allowing_Auto_CCS_On_Very_First_Launch() = 0;
  virtual bool Is_Product_Insisting_Auto_Without_Prompts_CCS_On_Very_First_Launch() = 0;
  virtual bool Is_Product_Allowing_User_Declined_Updates() = 0;
  virtual bool Is_Skin_Choice_Kestrel_Canada() = 0;
  virtual bool Is_Skin_Choice_Product_Ostrowave() = 0;
  // `NQLSettings updateMode`: 0 automatic, 1 prompt, 2 manual.
  virtual std::uint32_t Update_Mode() = 0;
  // The name "%AN" stands for in the update texts.
  virtual std::string Application_Name() = 0;
  // Opens a web page in the user's browser; true when a browser took it.
  virtual bool Open_Web_Page(const std::string& url) = 0;
  // Asks the application to quit (after a postponed update was opened).
  virtual void Terminate_Application() = 0;
  // The current device is being updated (held back from other work while the update question
  // runs); `Mark_Device_Updating(false)` clears the mark.
  virtual bool Is_Device_Marked_Updating() = 0;
  virtual void Mark_Device_Updating(bool updating) = 0;
};

}  // namespace update_client
