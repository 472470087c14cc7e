// The downloader's host in the program: a failed transfer whose progress shows in the selection
// window's rows, and the abort of the window's items, reach the controller; other transfers do not.
// The update client's headers come before any Qt header.
#include "update_client/tests/support/Update_Check_Test_Support.h"

#include <gtest/gtest.h>

#include "update_client/Update_Manager_Downloader_Controller_Host.h"

namespace {

class Selection_Controller : public update_test::Check_Controller {
 public:
  void Set_Window_For_CCS_User_Selection_Failed(const app::Update_Selection_Failure& failure) override {
    failures.push_back(failure);
  }
  void Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted() override { ++aborted; }
  bool Get_Has_Ever_Contacted_CCS_Before() const override { return contacted_Before; }
  bool Get_Current_Device_Marked_Updating() override { return device_Marked; }
  void Set_Current_Device_Marked_Updating(bool updating) override { device_Marked = updating; }
  std::vector<app::Update_Selection_Failure> failures;
  int aborted = 0;
  bool contacted_Before = false;
  bool device_Marked = false;
};

TEST(Downloader_Controller_Host, AFailedTransferShownInTheSelectionWindowReachesItsRow) {
  content_test::Private_System system;
  Selection_Controller controller;
  update_client::Update_Manager_Downloader_Controller_Host host;
  update_client::Progress_Record progress;
  progress.semi_Unique_Identifier = 77;
  progress.item_Serial_Number = 3;
  progress.item_Serial_Number_Timestamp = 123456789;
  progress.item_Package_Id = {5, 1};
  progress.item_Service_ID = 7;
  update_client::Other_Results_Rec results;
  results.initial_HTTP_Result_Set = 1;
  results.initial_HTTP_Result = 404;
  results.final_HTTP_Response = 404;
  // A transfer with its own progress window is not the selection window's.
  host.Set_Window_For_CCS_User_Selection_Failed(progress, 0x10, 2048, results, false);
  EXPECT_TRUE(controller.failures.empty());
  progress.disable_Separate_Progress_Dialogs = true;
  host.Set_Window_For_CCS_User_Selection_Failed(progress, 0x10, 2048, results, true);
  ASSERT_EQ(controller.failures.size(), 1u);
  const app::Update_Selection_Failure& f = controller.failures[0];
  EXPECT_EQ(f.semi_Unique_Identifier, 77u);
  EXPECT_EQ(f.item_Serial_Number, 3u);
  EXPECT_EQ(f.item_Serial_Number_Timestamp, 123456789u);
  EXPECT_EQ(f.item_Package_Main, 5u);
  EXPECT_EQ(f.item_Package_Offset, 1u);
  EXPECT_EQ(f.item_Service_Id, 7u);
  EXPECT_EQ(f.transfer_State, 0x10u);
  EXPECT_EQ(f.total_Bytes_Received, 2048u);
  EXPECT_EQ(f.initial_HTTP_Result_Set, 1) << "the row could not tell a server's answer from none";
  EXPECT_EQ(f.initial_HTTP_Result, 404u);
  EXPECT_EQ(f.final_HTTP_Response, 404u);
  EXPECT_TRUE(f.user_Abort);
  host.Set_Window_For_CCS_User_Selection_Abortable_Items_Aborted();
  EXPECT_EQ(controller.aborted, 1);
}

// The first-launch question and the device marks are the controller's: the host keeps nothing of
// its own.
TEST(Downloader_Controller_Host, TheFirstLaunchAnswerAndTheDeviceMarksComeFromTheController) {
  content_test::Private_System system;
  Selection_Controller controller;
  update_client::Update_Manager_Downloader_Controller_Host host;
  for (bool contacted : {false, true}) {
    controller.contacted_Before = contacted;
    EXPECT_EQ(host.Get_Has_Ever_Contacted_CCS_Before(), contacted);
  }
  host.Mark_Device_Updating(true);
  EXPECT_TRUE(controller.device_Marked);
  EXPECT_TRUE(host.Is_Device_Marked_Updating());
  // A mark the device got elsewhere is seen, and cleared.
  host.Mark_Device_Updating(false);
  EXPECT_FALSE(controller.device_Marked);
  controller.device_Marked = true;
  EXPECT_TRUE(host.Is_Device_Marked_Updating());
  host.Mark_Device_Updating(false);
  EXPECT_FALSE(controller.device_Marked);
}

}  // namespace
