// The connect button of the default skin as the user reads it: for each connection state of the
// WiMAX modem the device layer pushes its button graphic, the back panel turns it into the
// button's art state, and the state the skin shows there must carry the matching label (its
// state name: connect, cancel, disconnect, disconnecting). A screenshot per state goes to the build
// tree (screenshots/).
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Custom_Window.h"
#include "support/Backpanel_Fakes.h"
#include "support/Default_Skin_Support.h"

namespace main_window {
namespace {

using testing::Fake_Device_Source;

// The name of the state a bitmap item shows, or "" when the skin declares none for it.
std::string Shown_State_Name(skin::Bitmap_Skin_Object& item) {
  if (const auto* list = item.Get_Total_Abstract_State_List())
    for (const auto& s : *list)
      if (s.Get_Abstract_Enumerated_State() == item.Get_Current_Abstract_State_Enum())
        return s.Get_State_Name().value_or("");
  return "";
}

struct Label_Case {
  const char* name;
  std::uint32_t wimax_Status;   // the device manager's WiMAX group status
  const char* state_Key;        // the device manager's WiMAX state key
  int connection_State;         // the modem's connection state (1 connecting, 2 connected, 8, 9 ...)
  int graphic;                  // the button graphic the device layer pushes for that state
  bool disconnect_Requested;    // the window then enters its disconnect state
  const char* label;            // the state name the button must show
};

TEST(MainWindowConnectButton, DefaultSkinLabelFollowsTheConnectionState) {
  // The graphics are those the device status texts push: ready to connect 0, connecting and its
  // authentication and address steps 8 (the back panel also forces 8 while the modem connects),
  // connected 4, disconnecting the raw 8 followed by the window's disconnect state.
  const Label_Case cases[] = {
      {"ready", 5, "_ready", 0, 0, false, "connect"},
      {"connecting", 6, "_connecting", 1, 8, false, "cancel"},
      {"authenticating", 6, "_connecting", 8, 8, false, "cancel"},
      {"getting_address", 6, "_connecting", 9, 8, false, "cancel"},
      {"connected", 7, "_connected", 2, 4, false, "disconnect"},
      {"disconnecting", 7, "_connected", 3, 8, true, "disconnecting"},
  };
  skintest::Qt_App();
  skintest::Built_Bundle bundle;
  skintest::Window_Controller controller;
  controller.shift = true;  // the edition moves every item 19 points right
  std::unique_ptr<skin::Interface_Skin_Loading> loader = skin::Interface_Skin_Loading::Create();
  ASSERT_TRUE(loader);
  controller.loader = loader.get();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree per state: the panel choice hides groups of the tree it works on.
    ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    skin::Custom_Window window(100, 100, 442, 290);
    auto* view = skintest::Default_Skin_View(window);
    Skinnable_View_Backpanel_Surface surface(*view);
    Fake_Device_Source devices;
    devices.statuses = {c.wimax_Status, 0, 0, 0, 0, 0};
    devices.has_4G_Device = true;
    devices.state_Keys = {{1, c.state_Key}};
    devices.bars = {4, 0, 0, 0, 0, 0};
    devices.max_Bars = {5, 0, 0, 0, 0, 0};
    auto* modem = devices.Add_Device("WiMAX", 1);
    modem->connection_State = c.connection_State;
    modem->connected = c.connection_State == 2;
    devices.current = devices.ready = modem;
    Window_Backpanel panel(&surface);
    panel.Initialize();
    panel.Initialize_Post_Launch(&devices);
    panel.Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE();
    panel.Change_Connection_Status_13_State_Graphics(c.graphic, 1);
    if (c.disconnect_Requested) panel.Inform_GUI_Skin_Enterring_Disconnect_State();
    view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
    window.show();
    QCoreApplication::processEvents();

    ASSERT_TRUE(panel.Get_Is_Showing_Wimax_Control_Pane());
    std::optional<std::string> key = surface.Get_Visible_Key_Via_Partial_End_Key(":wimaxui Connect");
    ASSERT_TRUE(key);
    auto* button = dynamic_cast<skin::Bitmap_Skin_Object*>(view->Get_Item_Item_Via_Key(*key).get());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Shown_State_Name(*button), c.label) << "art state " << button->Get_Current_Abstract_State_Enum();

    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/connect_button_" + c.name + ".png"));
  }
  controller.loader = nullptr;
}

}  // namespace
}  // namespace main_window
