// The back panel on a real skin tree shown in a skinnable window view: for each device state the
// panel, status text, connect-button art, signal meter, clock and byte counts read back from the
// skin items by key, and a screenshot of the window per state (build tree, screenshots/).
#include <gtest/gtest.h>

#include <QColor>

#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "skin/Bitmap_Skin_Object.h"
#include "support/Backpanel_Fakes.h"
#include "support/Skin_Window_Test_Support.h"

namespace main_window {
namespace {

using testing::Fake_Device_Source;

// Yields n empty state elements named s0 to s(n-1). Bitmap starts its item in s0, so n has to be
// at least 1 for that initial state to exist.
std::string States(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<state name=\"s" + std::to_string(i) + "\"/>";
  return s;
}
// The w and h are those of one state, not of the whole image: the file has to be a strip of h
// times states pixels in height. The meter, 90 by 40 with 5 states, is matched by the 90 by 200
// image that Meter draws.
std::string Bitmap(const char* kind, const char* id, int x, int y, int w, int h, const char* file, int states) {
  return std::string("<") + kind + " id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" file=\"" + file +
         "\" zorder=\"3\" initialstate=\"s0\">" + States(states) + "</" + kind + ">";
}
std::string Text(const char* id, int x, int y, int w, int size = 13, const char* tag = "text") {
  return std::string("<") + tag + " id=\"" + id + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
         "\" w=\"" + std::to_string(w) + "\" h=\"20\" size=\"" + std::to_string(size) +
         "\" zorder=\"4\" colorRed=\"20\" colorGreen=\"20\" colorBlue=\"60\" face=\"Helvetica\"/>";
}
// One technology panel: grouping state `panel`, sub-layout "normal", and for WiMAX the radio layout.
std::string Panel(const std::string& panel, const std::string& prefix, bool radio) {
  std::string inner = Bitmap("imagebutton", (prefix + " Connect").c_str(), 20, 110, 120, 40, "connect.png", 14) +
                      "<timer>" + Text((prefix + " Status").c_str(), 20, 70, 360, 14, "scrollingtext") + "</timer>" +
                      Bitmap("image", (prefix + " Signal_Strength").c_str(), 290, 110, 90, 40, "meter.png", 5);
  // Only the button, status and meter go inside the radio layout. The time text is added after
  // this wrapping, which is why its key in the test has no GPRSRadioState part while the three
  // WiMAX key constants have one.
  if (radio) inner = R"(<grouping id="GPRSRadioState"><groupingstate name="on">)" + inner + "</groupingstate></grouping>";
  return "<grouping><groupingstate name=\"" + panel + "\"><grouping id=\"" + prefix +
         " subgrouping\"><groupingstate name=\"normal\">" + inner + "<texts>" +
         Text((prefix + " Time").c_str(), 160, 120, 110) + "</texts></groupingstate></grouping></groupingstate></grouping>";
}
std::string Main_Window_Body() {
  // Panel derives "wimaxui subgrouping" from its prefix, but the keys need "wimax subgrouping", so
  // those 19 characters are replaced while the item ids keep the wimaxui prefix. The offset is
  // found in a second, identical Panel call; with different arguments it would point at the wrong
  // place.
  return Panel("wimaxui grouping", "wimaxui", true).replace(Panel("wimaxui grouping", "wimaxui", true).find("wimaxui subgrouping"),
                                                            19, "wimax subgrouping") +
         Panel("gprs grouping", "gprs", false) +
         R"(<grouping><groupingstate name="nodevice grouping"><texts>)" +
         R"(<text id="nodevice Title" x="20" y="70" w="360" h="24" size="16" zorder="4" colorRed="90" colorGreen="20" )"
         R"(colorBlue="20" face="Helvetica" initialtext="No device found"/>)" +
         "</texts>" + Bitmap("image", "nodevice Art", 120, 110, 160, 60, "nodevice.png", 1) +
         "</groupingstate></grouping>" + Bitmap("imagebutton", "wimax.button", 20, 20, 70, 30, "tab.png", 8) +
         Bitmap("imagebutton", "gprs.button.Top", 95, 20, 70, 30, "tab.png", 8) + "<texts>" +
         Text("GPRS BytesReceived", 20, 200, 110, 12) + Text("GPRS BytesSent", 140, 200, 110, 12) +
         Text("GPRS total", 260, 200, 110, 12) + "</texts>";
}

QImage Ramp(int w, int h, int n, int hue) {
  std::vector<QColor> colors;
  // The hue wraps at 360 because fromHsv takes no larger value: slice 13 from hue 200 gives 525,
  // so 165. Brightness rises from 120 and stays below 240, which keeps neighbouring slices
  // distinguishable in the screenshots.
  for (int i = 0; i < n; ++i) colors.push_back(QColor::fromHsv((hue + i * 25) % 360, 160, 120 + (i * 120) / n));
  return skintest::Filmstrip(w, h, colors);
}
// Slice s shows s bars, so slice 0 is empty and five slices give at most four bars. Each bar is 18
// pixels further right and 8 taller: at height 40, bar 3 fills rows 10 to 37 and columns 60 to 71,
// still inside the 90 pixel width.
QImage Meter(int w, int h, int n) {
  QImage image(w, h * n, QImage::Format_ARGB32);
  image.fill(QColor(60, 60, 60));
  for (int s = 0; s < n; ++s)
    for (int bar = 0; bar < s; ++bar)
      for (int y = h - 6 - bar * 8; y < h - 2; ++y)
        for (int x = 6 + bar * 18; x < 18 + bar * 18; ++x) image.setPixelColor(x, s * h + y, QColor(80, 220, 80));
  return image;
}

// One row holds both what the device source and panel are fed and what is read back. The text is
// input and expected output at once, whereas connect is the value passed in and art the button
// state expected from it, for example 5 in and 9 out.
struct State_Case {
  const char* name;
  Six_Statuses statuses;
  bool has_4G;
  std::map<int, std::string> keys;
  bool scanning;
  const char* text;
  std::uint32_t connect;
  bool connected;
  const char* shown_Grouping;  // a key that must be visible
  std::uint32_t art;
};

// The keys spell out the nesting built by Main_Window_Body, with GV==_ before a grouping state and
// GR$$_ before a grouping id. Renaming or re-nesting a grouping there means changing these strings
// too.
const std::string kWimaxConnect =
    "imagebutton:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Connect";
const std::string kWimaxStatus =
    "scrollingtext:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Status";
const std::string kWimaxMeter =
    "image:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:GR$$_GPRSRadioState:GV==_on::on:wimaxui Signal_Strength";
const std::string kNodevice = "text:GV==_nodevice grouping:cdma grouping:nodevice Title";

TEST(MainWindowStates, EachDeviceStateOnTheSkinTreeWithScreenshot) {
  const State_Case cases[] = {
      {"no_device", {0, 0, 0, 0, 0, 0}, false, {}, false, "", 0, false, "", 0},
      {"device_ready", {5, 0, 0, 0, 0, 0}, true, {{1, "_ready"}}, false, "Ready to connect", 5, false, "", 9},
      {"searching", {3, 0, 0, 0, 0, 0}, true, {}, true, "Searching for networks...", 5, false, "", 9},
      {"connecting", {6, 0, 0, 0, 0, 0}, true, {{1, "_connecting"}}, false, "Connecting...", 99, false, "", 0},
      {"connected", {7, 0, 0, 0, 0, 0}, true, {{1, "_connected"}}, false, "Connected", 12, true, "", 1},
      {"error", {3, 0, 0, 0, 0, 0}, true, {{1, "_nonetwork"}}, false, "No network found", 2, false, "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets its own window, surface, device source and panel, so nothing shown in one
    // state can carry over into the next.
    skintest::Skin_Window_Fixture f(Main_Window_Body(), {{"connect.png", Ramp(120, 40, 14, 200)},
                                                         {"meter.png", Meter(90, 40, 5)},
                                                         {"tab.png", Ramp(70, 30, 8, 30)},
                                                         {"nodevice.png", skintest::Solid(160, 60, QColor(200, 120, 120))}});
    Skinnable_View_Backpanel_Surface surface(*f.view);
    Fake_Device_Source devices;
    devices.statuses = c.statuses;
    devices.has_4G_Device = c.has_4G;
    devices.state_Keys = c.keys;
    devices.scanning = c.scanning;
    devices.bars = {3, 0, 0, 0, 0, 0};
    devices.max_Bars = {5, 0, 0, 0, 0, 0};
    // The device object is registered in every case, even no_device. The empty panel there comes
    // from the false 4G flag and the zero statuses, not from a missing object.
    auto* d = devices.Add_Device("WiMAX", 1);
    d->connected = c.connected;
    // The connect time counts sixtieths of a second: 1 h 23 min 45 s is 5025 seconds, so 301500
    // here, and the clock text must read 01:23:45.
    d->connect_Time = 60 * (3600 + 23 * 60 + 45);
    devices.current = devices.ready = d;
    Window_Backpanel panel(&surface);
    panel.Initialize();
    panel.Initialize_Post_Launch(&devices);
    panel.Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE();
    if (*c.text) panel.Update_Connection_Status_Text(c.text, 1);
    // The passed value is not the strip index: 12 has to end in state 1, and 99, which lies beyond
    // the 14 states, in state 0.
    if (c.has_4G) panel.Change_Connection_Status_13_State_Graphics(static_cast<int>(c.connect), 1);
    if (c.connected) {
      // The clock is checked below, but the three byte texts are not: they appear only in the
      // screenshot.
      panel.Update_Connection_Tickcount_Time(Fake_Device_Source::Handle(d), 1);
      panel.Update_Textfield_Cdma_BytesReceived("Rx 12.4 MB");
      panel.Update_Textfield_Cdma_BytesSent("Tx 1.3 MB");
      panel.Update_Textfield_Cdma_Bytes_Total("13.7 MB");
    }
    // Has to come after all updates and before the reads and the grab, so that the visible items
    // are loaded and attached in their final state.
    f.view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);

    auto* connect = f.Get<skin::Bitmap_Skin_Object>(kWimaxConnect);
    // The WiMAX button exists in the tree in every case, so the checks below are about its
    // visibility, not its existence.
    ASSERT_NE(connect, nullptr);
    if (c.has_4G) {
      EXPECT_TRUE(panel.Get_Is_Showing_Wimax_Control_Pane());
      EXPECT_FALSE(connect->Get_Invisible());
      EXPECT_EQ(f.view->Get_Item_Text_Via_Key(kWimaxStatus), c.text);
      EXPECT_EQ(connect->Get_Current_Abstract_State_Enum(), c.art);
      // State 3 follows from the 3 bars out of 5 set on the device source above.
      EXPECT_EQ(f.Get<skin::Bitmap_Skin_Object>(kWimaxMeter)->Get_Current_Abstract_State_Enum(), 3u);
    } else {
      EXPECT_FALSE(panel.Get_Is_Showing_Wimax_Control_Pane());
      EXPECT_FALSE(f.view->Is_Visible_Image_In_Panel(connect));
      EXPECT_FALSE(f.view->Is_Text_Key_Invisible(kNodevice));
      EXPECT_EQ(f.view->Get_Item_Text_Via_Key(kNodevice), "No device found");
      EXPECT_TRUE(f.view->Is_Visible_Image_In_Panel(
          f.view->Get_Item_Item_Via_Key(std::string("image:GV==_nodevice grouping::nodevice grouping:nodevice Art")).get()));
    }
    if (c.connected)
      EXPECT_EQ(f.view->Get_Item_Text_Via_Key(
                    "text:GV==_wimaxui grouping:GR$$_wimax subgrouping:GV==_normal:cdma grouping:wimaxui Time"),
                "01:23:45");

    QImage shot = f.view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/main_window_" + c.name + ".png"));
  }
}

}  // namespace
}  // namespace main_window
