// The back panel driven by the real device manager (with the device manager's fake modems): a
// started WiMAX modem shows the 4G panel with its connect button, and a click on that button
// reaches the manager's `userConnect:` and the modem's connect.
#include <gtest/gtest.h>

#include "main_window/NQL_Backpanel_Device_Source.h"
#include "main_window/Window_Backpanel.h"
#include "support/Backpanel_Fakes.h"
#include "support/Device_Manager_Fakes.h"

namespace main_window {
namespace {

class Backpanel_On_Device_Manager : public manager_test::Device_Manager_Test {
 public:
  void SetUp() override {
    Device_Manager_Test::SetUp();
    skin.Add_Ostrowave_Main_Window_Items();
    source = std::make_unique<NQL_Backpanel_Device_Source>(*manager);
    panel = std::make_unique<Window_Backpanel>(&skin, &loop);
    panel->Initialize();
    manager->setUIDelegate(panel.get());
    panel->Initialize_Post_Launch(source.get());
  }
  void TearDown() override {
    manager->setUIDelegate(nullptr);
    panel.reset();
    source.reset();
    Device_Manager_Test::TearDown();
  }
  testing::Fake_Skin_Surface skin;
  std::unique_ptr<NQL_Backpanel_Device_Source> source;
  std::unique_ptr<Window_Backpanel> panel;
};

TEST_F(Backpanel_On_Device_Manager, StartedWimaxModemShowsThe4GPanelAndItsButtonConnects) {
  tree.status = {{"WiMAX", 5}, {"CDMA Devices", 0}, {"GSM Devices", 0}};
  manager_test::Fake_Modem* m = started(manager_test::kMoto, 0x0220);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(manager->currentDevice(), m);
  manager->checkFastUI();
  advance(1.0);
  // While the device opens, both technologies show the start-up animation.
  panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  EXPECT_EQ(panel->Get_Cached_Attachment_Phase_States()[0], 221u);
  EXPECT_EQ(panel->Get_Cached_Attachment_Phase_States()[1], 221u);
  // The WiMAX controller ends the animation once its initial disconnect is over.
  manager->setBlockingOpenSdkAnimation(true);
  // The manager's regular UI checks recognise the new states and push the connect button.
  manager->checkFastUI();
  advance(1.0);
  manager->checkFastUI();

  EXPECT_TRUE(panel->Get_Is_Showing_Wimax_Control_Pane());
  // Ready, with the finer state the manager's state key gives (no signal seen yet: no network).
  EXPECT_EQ(panel->Get_Cached_Attachment_Phase_States()[0],
            Extended_Code_For_State_Key(source->connectionStateStringForDeviceOfTechnology(1).value_or(""), 5));
  EXPECT_EQ(panel->Get_Cached_Attachment_Phase_States()[1], 209u);
  auto connect = skin.Visible_Keys_Ending_In(":wimaxui Connect");
  ASSERT_EQ(connect.size(), 1u);
  auto* button = skin.Find(connect[0]);
  ASSERT_TRUE(button->action);
  int before = m->connects;
  button->action();
  advance(0.01);
  EXPECT_GT(m->connects, before);
}

}  // namespace
}  // namespace main_window
