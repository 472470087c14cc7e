// The main window's signal meter for the WiMAX modem's samples, through the program's own objects:
// the modem turns a sample into bars with the shipped lookup tables and scales them to the signal
// image it finds in the default skin, the device manager pushes bars and dBm text together, and the
// back panel draws them into the default skin's 4G meter (screenshots/signal_meter_*.png).

#include <gtest/gtest.h>

#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "devices/tests/support/Device_Manager_Tree_Defaults.h"

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "controller_api/Controller_Device_Manager_Services.h"
#include "controller_api/Controller_WiMAX_Services.h"
#include "devices/Device_Manager_Tree.h"
#include "devices/NQLDeviceManager.h"
#include "foundation/RunLoop.h"
#include "main_window/NQL_Backpanel_Device_Source.h"
#include "main_window/Skinnable_View_Backpanel_Surface.h"
#include "main_window/Window_Backpanel.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Custom_Window.h"
#include "skin/tests/support/Default_Skin_Support.h"
#include "wimax/WiMAXDeviceController.h"

namespace {

namespace k = skin::main_window_keys;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The texts of the shipped feature file's setting `id` (one per <bar>).
std::vector<std::string> Shipped_Table(const std::string& id) {
  std::ifstream in(Env("AIRDECK_TEST_SOURCE_DIR") + "/resources/content/CrossPlatform_COMMON_APPDATA/FeatureManager.xml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const std::string start = "<setting id=\"" + id + "\">";
  const auto from = all.find(start);
  if (from == std::string::npos) return {};
  const std::string body = all.substr(from, all.find("</setting>", from) - from);
  std::vector<std::string> bars;
  static const std::regex bar("<bar>([^<]*)</bar>");
  for (std::sregex_iterator it(body.begin(), body.end(), bar), end; it != end; ++it) bars.push_back((*it)[1]);
  return bars;
}

// The skin tests' controller, in the roles the device manager and the WiMAX modem ask of the
// application controller: the feature tables, fractional bars (this edition), and the main
// window's signal image found through the main window's view.
class Meter_Controller : public skintest::Window_Controller,
                         public app::Controller_Device_Manager_Services_Defaults,
                         public app::Controller_WiMAX_Services_Defaults {
 public:
  bool Is_Skin_Choice_Using_Fractional_Powerbars() override { return true; }
  std::vector<std::string> Get_Feature_Node_Texts(const std::string& path) override {
    for (const char* id : {"CINRLookupTable", "RSSILookupTable"})
      if (path.find(std::string(":=") + id) != std::string::npos) return Shipped_Table(id);
    return {};
  }
  bool Get_Total_Abstract_States_For_Image_In_Panel(const std::string& key, int32_t* states) override {
    std::uint32_t count = 0;
    if (!view || !view->Get_Total_Abstract_States_For_Image_In_Panel(key, &count)) return false;
    *states = static_cast<int32_t>(count);
    return true;
  }
  void switchToWiMAX() override {}
  skin::Skinnable_Window_View* view = nullptr;
};

// The interface tree: the WiMAX interface is ready.
struct Ready_Tree : devices::Device_Manager_Tree_Defaults {
  int getInterfaceStatus(const std::string& catagory) override { return catagory == "WiMAX" ? 5 : 0; }
};

// A WiMAX modem whose SDK has started, sampling the station it found.
std::shared_ptr<wimax::WiMAXDeviceController> Modem_With_Sample(fnd::RunLoop& loop, devices::NQLDeviceManager& manager,
                                                                 int rssi, int cinr) {
  auto modem = std::make_shared<wimax::WiMAXDeviceController>(&loop);
  modem->setDelegate(&manager);
  modem->setSDKStarted();
  modem->setShowSignal(true);
  modem->setSignalWithRx(rssi, 0, cinr);
  return modem;
}

TEST(SignalMeter, WimaxSamplesShowTheirBarsOnTheDefaultSkinsMeterBesideTheirDbm) {
  skintest::Qt_App();
  ::setenv("AIRDECK_BUNDLE_DIR", (Env("AIRDECK_TEST_BINARY_DIR") + "/airdeck.app").c_str(), 1);
  skintest::Built_Bundle bundle;
  Meter_Controller controller;
  controller.shift = true;  // the edition moves every item 19 points right
  auto loader = skin::Interface_Skin_Loading::Create();
  ASSERT_TRUE(loader);
  controller.loader = loader.get();
  ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
  skin::Custom_Window window(100, 100, 442, 290);
  auto* view = skintest::Default_Skin_View(window);
  window.show();
  skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_4G);
  view->Attach_Deferred_Skin_View_Items();
  controller.view = view;

  fnd::RunLoop& loop = fnd::RunLoop::main();
  Ready_Tree tree;
  devices::NQLDeviceManager manager(&loop);
  manager.setHardwareDataSource(&tree);
  manager.loadCiNRLookupTable();
  manager.loadRSSILookupTable();
  // The device manager reads the shipped tables' numbers: CINR from each entry's first field, RSSI
  // from its second.
  auto texts = [](const fnd::Value& table) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.size(); ++i) out.push_back(table[i].toString());
    return out;
  };
  EXPECT_EQ(texts(manager.cinrLookupTable()), (std::vector<std::string>{"0", "3", "8", "13", "18", "24"}));
  EXPECT_EQ(texts(manager.rssiLookupTable()), (std::vector<std::string>{"-100", "-90", "-83", "-76", "-68", "-60"}));
  main_window::Skinnable_View_Backpanel_Surface surface(*view);
  main_window::NQL_Backpanel_Device_Source source(manager);
  main_window::Window_Backpanel panel(&surface, &loop);
  panel.Initialize();
  manager.setUIDelegate(&panel);
  panel.Initialize_Post_Launch(&source);
  panel.Recognize_Possibly_New_Device_States_And_Reorg_Views_BASE();
  ASSERT_TRUE(panel.Get_Is_Showing_Wimax_Control_Pane());

  // The meter's states are 0 to 5 bars; the shipped CINR table gives 5 bars above 24 dB.
  struct Case {
    const char* name;
    int rssi, cinr;
    std::uint32_t bars;
    const char* dBm;
  } cases[] = {
      {"full", -45, 35, 5, "-45 dBm"},   {"strong", -62, 24, 4, "-62 dBm"}, {"good", -70, 16, 3, "-70 dBm"},
      {"fair", -78, 10, 2, "-78 dBm"},   {"weak", -88, 5, 1, "-88 dBm"},    {"none", -99, 1, 0, "-99 dBm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto modem = Modem_With_Sample(loop, manager, c.rssi, c.cinr);
    EXPECT_EQ(modem->maxBars(), 5) << "the modem scales to the skin's meter";
    manager.showSignalStrength(modem.get());
    std::string key;
    auto* meter = dynamic_cast<skin::Bitmap_Skin_Object*>(
        view->Get_Visible_Item_Via_Partial_End_Key(std::string(k::k_Wimax_Signal_End), &key, 0).get());
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Get_Current_Abstract_State_Enum(), c.bars);
    EXPECT_EQ(view->Get_Item_Text_Via_Key(std::string(k::k_Signal_Value)), std::optional<std::string>(c.dBm));
    if (c.bars == 5 || c.bars == 4) {
      QCoreApplication::processEvents();
      view->grab().toImage().save(
          QString::fromStdString(skintest::Screenshot_Dir() + "/signal_meter_" + c.name + ".png"));
    }
  }
  manager.setUIDelegate(nullptr);
  controller.view = nullptr;
  controller.loader = nullptr;
}

}  // namespace
