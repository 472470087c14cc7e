// The connection clock, byte counts and information lines: the clock text of a push, the fast
// redraws within 2 s of it in virtual time, the wake of the animation ticks it needs, the "Display
// Connection Timer" switch.
#include <gtest/gtest.h>

#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "foundation/UserDefaults.h"
#include "skin/Skin_Animation_List.h"
#include "support/Backpanel_Fakes.h"

namespace main_window {
namespace {

using testing::Backpanel_Fixture;
namespace keys = testing::keys;

struct Connected_Wimax : Backpanel_Fixture {
  using Fake_Device = testing::Fake_Device_Source::Device;
  Fake_Device* device;
  Connected_Wimax() {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Display Connection Timer");
    devices.statuses = {7, 0, 0, 0, 0, 0};
    devices.has_4G_Device = true;
    device = devices.Add_Device("WiMAX", 1);
    device->connected = true;
    devices.current = devices.ready = device;
    panel->Recognize_Possibly_New_Device_States_And_Reorg_Views();
  }
  std::string Time() { return skin.Find(keys::kWimaxTimeMain)->text; }
};

TEST(ConnectionClock, TicksFormatAsHoursMinutesSecondsWithHoursModuloSixty) {
  struct Case { std::uint32_t ticks; const char* text; } cases[] = {
      {0, "00:00:00"}, {59, "00:00:00"}, {60, "00:00:01"}, {216000, "01:00:00"},
      {61u * 216000u, "01:00:00"}, {(3600u * 59 + 59 * 60 + 59) * 60, "59:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(Window_Backpanel::Format_Connection_Time(c.ticks), c.text) << c.ticks;
}

TEST(ConnectionClock, PushDrawsAndTheFastStepRedrawsWithinTwoSeconds) {
  Connected_Wimax f;
  f.device->connect_Time = 60 * 65;
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  EXPECT_EQ(f.Time(), "00:01:05");
  // The device's counter advances; the 1/33 s step redraws at most every 0.2 s.
  f.device->connect_Time += 60;
  f.clock->advance(0.1);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_EQ(f.Time(), "00:01:05");
  f.clock->advance(0.15);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_EQ(f.Time(), "00:01:06");
  // More than 2 s after the push the clock stands still until the next push.
  f.device->connect_Time += 180;
  f.clock->advance(2.0);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  f.clock->advance(0.3);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_EQ(f.Time(), "00:01:06");
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  EXPECT_EQ(f.Time(), "00:01:09");
}

TEST(ConnectionClock, DeviceSwitchStopsTheFastStepUntilTheNewDevicesPush) {
  Connected_Wimax f;
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  auto* other = f.devices.Add_Device("WiMAX", 1);
  other->connected = true;
  other->connect_Time = 600;
  f.devices.current = other;
  f.clock->advance(0.5);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_EQ(f.Time(), "00:00:00");
}

TEST(ConnectionClock, DisplayConnectionTimerZeroBlanksTheTime) {
  Connected_Wimax f;
  f.device->connect_Time = 600;
  fnd::UserDefaults::standardUserDefaults().setInteger("Display Connection Timer", 0);
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  EXPECT_EQ(f.Time(), "");
  fnd::UserDefaults::standardUserDefaults().setInteger("Display Connection Timer", 1);
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  EXPECT_EQ(f.Time(), "00:00:10");
  fnd::UserDefaults::standardUserDefaults().removeObjectForKey("Display Connection Timer");
}

TEST(ConnectionFigures, ByteCountsAndSignalValueGoToTheirFields) {
  Connected_Wimax f;
  f.panel->Update_Textfield_Cdma_BytesReceived("1.2 MB");
  f.panel->Update_Textfield_Cdma_BytesSent("300 KB");
  f.panel->Update_Textfield_Cdma_Bytes_Total("1.5 MB");
  f.panel->Update_Textfield_Cdma_SignalValue("-71 dBm");
  EXPECT_EQ(f.skin.Find(keys::kBytesReceived)->text, "1.2 MB");
  EXPECT_EQ(f.skin.Find(keys::kBytesSent)->text, "300 KB");
  EXPECT_EQ(f.skin.Find(keys::kBytesTotal)->text, "1.5 MB");
  EXPECT_EQ(f.skin.Find("text:cdma grouping:GPRS SignalValue")->text, "-71 dBm");
  EXPECT_EQ(f.controller.calls.back(), "signal -71 dBm");
}

// The signal text stands on both technology panels: with the 3G panel shown while the WiMAX
// modem is current, the modem's signal is not shown as the 3G signal.
TEST(ConnectionFigures, TheSignalValueStaysOffThePanelOfTheOtherTechnology) {
  Connected_Wimax f;
  f.panel->Display_WWAN_Grouping_Items_Over_Wimax();
  f.panel->Update_Textfield_Cdma_SignalValue("-71 dBm");
  EXPECT_EQ(f.skin.Find("text:cdma grouping:GPRS SignalValue")->text, "");
  EXPECT_EQ(f.controller.calls.back(), "signal -71 dBm") << "the status menu still tells the modem's signal";
  f.panel->Display_Wimax_Grouping_Items_Over_WWAN();
  f.panel->Update_Textfield_Cdma_SignalValue("-70 dBm");
  EXPECT_EQ(f.skin.Find("text:cdma grouping:GPRS SignalValue")->text, "-70 dBm");
}

TEST(ConnectionFigures, AirplaneModeBlanksTheRoamingBanner) {
  Connected_Wimax f;
  const std::string banner = "text:GV==_gprs grouping:GR$$_gprs subgrouping:GV==_connectedwimax:cdma grouping:roamingtext";
  f.panel->Update_Textfield_Cdma_Roaming_Banner("ROAMING", false);
  EXPECT_EQ(f.skin.Find(banner)->text, "ROAMING");
  f.devices.airplane = true;
  f.panel->Update_Textfield_Cdma_Roaming_Banner("ROAMING", false);
  EXPECT_EQ(f.skin.Find(banner)->text, "");
}

TEST(InformationLines, AppendedToTheInfoViewAndLogged) {
  Backpanel_Fixture f;
  std::vector<std::string> view;
  f.panel->Set_Info_View([&](const std::string& line) { view.push_back(line); });
  f.panel->showInfoString("SDK started");
  EXPECT_EQ(view, std::vector<std::string>{"SDK started"});
  EXPECT_TRUE(f.controller.Logged("SDK started"));
}

}  // namespace
// A controller that also keeps the animation list, as the program's does.
struct Skin_Controller : testing::Fake_Controller, app::Controller_Skin_Services_Defaults {
  std::shared_ptr<skin::Skin_Animation_List> list = std::make_shared<skin::Skin_Animation_List>();
  std::shared_ptr<skin::Skin_Animation_List> Get_Animation_Timer_Skin_Item_List() override { return list; }
};

TEST(ConnectionClock, APushWakesTheAnimationTicksAndTellsWhenTheFastStepHasWork) {
  Connected_Wimax f;
  Skin_Controller controller;
  int wakes = 0;
  controller.list->Set_Wake_Handler([&] { ++wakes; });
  EXPECT_FALSE(f.panel->Connection_Clock_Next_Step_Uptime()) << "disarmed before a push";
  f.panel->Update_Connection_Tickcount_Time(testing::Fake_Device_Source::Handle(f.device), 1);
  EXPECT_EQ(wakes, 1);
  ASSERT_TRUE(f.panel->Connection_Clock_Next_Step_Uptime());
  EXPECT_NEAR(*f.panel->Connection_Clock_Next_Step_Uptime(), f.clock->uptime() + 0.2, 1e-6);
  // A step that draws moves the next one 0.2 s on; one before it changes nothing.
  f.clock->advance(0.1);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  const double drawn_At = f.clock->uptime() + 0.15;
  f.clock->advance(0.15);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_NEAR(*f.panel->Connection_Clock_Next_Step_Uptime(), drawn_At + 0.2, 1e-6);
  // After the burst the first step disarms the clock: no more work until the next push.
  f.clock->advance(2.0);
  f.panel->Update_Connection_Tickcount_Time_Super_Fast();
  EXPECT_FALSE(f.panel->Connection_Clock_Next_Step_Uptime());
  EXPECT_EQ(wakes, 1);
}

}  // namespace main_window
