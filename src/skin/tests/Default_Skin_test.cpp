// The default skin of this edition as the build installs it: it loads without a warning, carries
// every item key the main window looks up, and shows each technology panel (screenshots).
#include <gtest/gtest.h>

#include <QImage>
#include <QTableWidget>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app_services/XML_Scan.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Skin_Cached_Chromakey.h"
#include "skin/Custom_Window.h"
#include "skin/NQLLoadSkinWindowController.h"
#include "skin/Skinnable_Window_View.h"
#include "support/Skin_Test_Host_View.h"
#include "support/Default_Skin_Support.h"

namespace {

namespace k = skin::main_window_keys;

struct Default_Skin : ::testing::Test {
  void SetUp() override {
    skintest::Qt_App();
    controller.shift = true;  // the edition moves every item 19 points right
    loader = skin::Interface_Skin_Loading::Create();
    ASSERT_TRUE(loader);
    controller.loader = loader.get();
    loaded = loader->Load_All_Supported_Skin_Panels_From_XML();
  }
  void TearDown() override { controller.loader = nullptr; }
  skin::Skin_Window_Multimode* Tree() const { return loader->Get_Main_Window_Ref()->Current(); }

  skintest::Built_Bundle bundle;
  skintest::Window_Controller controller;
  std::unique_ptr<skin::Interface_Skin_Loading> loader;
  bool loaded = false;
};

TEST_F(Default_Skin, LoadsWithoutAWarning) {
  ASSERT_TRUE(loaded);
  ASSERT_NE(Tree(), nullptr);
  EXPECT_TRUE(controller.alerts.empty());
  EXPECT_TRUE(controller.console.empty()) << controller.console.front();
  for (const auto& line : controller.debug)
    for (const char* bad : {"ERROR", "Error", "Bad XML", "Poor XML", "WARNING", "Abnormal", "Strange"})
      EXPECT_EQ(line.find(bad), std::string::npos) << line;
  EXPECT_EQ(Tree()->Get_Encompasing_Window_Size(), (skin::Skin_Size{442, 290}));
  EXPECT_FALSE(Tree()->Get_Window_Backdrop_Art_Image().isNull());
}

// The skin picker finds the skin by its picker file and shows the preview beside it.
TEST_F(Default_Skin, TheSkinPickerShowsItsPreview) {
  const auto preview = skin::NQLLoadSkinWindowController::skinPreviewPath(0);
  ASSERT_TRUE(preview);
  EXPECT_FALSE(QImage(QString::fromStdString(*preview)).isNull()) << *preview;
  skin::NQLLoadSkinWindowController picker;
  ASSERT_TRUE(picker.window());
  QTableWidget* table = picker.skinTable();
  ASSERT_GE(table->rowCount(), 1);
  EXPECT_FALSE(table->item(0, 0)->data(Qt::DecorationRole).isNull());
  picker.window()->show();
  QCoreApplication::processEvents();
  picker.window()->grab().save(QString::fromStdString(skintest::Screenshot_Dir() + "/skin_picker_default_skin.png"));
  picker.window()->close();
}

// The preview is a picture of the skin's main window: at twice its size, and where the skin engine
// draws the window's fixed parts (the backdrop, the window buttons, the 4G panel, the byte counts'
// row) the preview shows the same.
TEST_F(Default_Skin, ThePreviewIsTheMainWindowAsTheEngineDrawsIt) {
  ASSERT_TRUE(loaded);
  const auto path = skin::NQLLoadSkinWindowController::skinPreviewPath(0);
  ASSERT_TRUE(path);
  const QImage preview(QString::fromStdString(*path));
  ASSERT_EQ(preview.size(), QSize(884, 580));
  skin::Custom_Window window(100, 100, 442, 290);
  auto* view = skintest::Default_Skin_View(window);
  window.Set_Window_Shape_From_Alpha(Tree()->Get_Window_Backdrop_Art_Image());
  window.show();
  skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_4G);
  view->Attach_Deferred_Skin_View_Items();
  QCoreApplication::processEvents();
  const QImage drawn = view->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QImage small = preview.scaled(442, 290, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
  struct Place {
    const char* what;
    QPoint at;
  };
  const Place places[] = {{"close button", {425, 18}},       {"minimize button", {381, 18}},
                          {"title band", {300, 12}},         {"backdrop beside the account buttons", {330, 268}},
                          {"byte counts' row", {230, 238}},  {"4G panel", {200, 160}},
                          {"corner outside the window", {1, 1}}};
  for (const Place& p : places) {
    const QColor a = drawn.pixelColor(p.at), b = small.pixelColor(p.at);
    const int distance = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
                         std::abs(a.alpha() - b.alpha());
    EXPECT_LT(distance, 60) << p.what << ": the window shows " << a.name(QColor::HexArgb).toStdString()
                            << ", the preview " << b.name(QColor::HexArgb).toStdString();
  }
}

TEST_F(Default_Skin, CarriesEveryKeyTheMainWindowLooksUp) {
  ASSERT_TRUE(loaded);
  for (std::string_view key : k::k_All_Whole_Keys)
    EXPECT_NE(Tree()->Get_Window_Item_By_Key(std::string(key)), nullptr) << key;
  for (std::string_view end : k::k_All_Partial_End_Keys) {
    const auto& keyed = Tree()->Get_Window_Items_Keyed();
    const bool found = std::any_of(keyed.begin(), keyed.end(), [&](const auto& entry) {
      return entry.first.size() >= end.size() && entry.first.compare(entry.first.size() - end.size(), end.size(), end) == 0;
    });
    EXPECT_TRUE(found) << end;
  }
}

// The WiMAX modem scales its bars to the number of states of the signal image it asks for by a
// fixed key; the skin leads that key to its meters, so the modem's full signal is the meters'
// highest state.
TEST_F(Default_Skin, TheSignalImageTheModemAsksForHasTheMetersStates) {
  ASSERT_TRUE(loaded);
  auto* asked = dynamic_cast<skin::Bitmap_Skin_Object*>(
      Tree()->Get_Window_Items_By_Key_And_Redirect("image:cdma grouping:GPRS Signal_Strength").get());
  ASSERT_NE(asked, nullptr);
  int meters = 0;
  for (const auto& [key, item] : Tree()->Get_Window_Items_Keyed()) {
    if (key.find(" Signal_Strength") == std::string::npos) continue;
    auto* meter = dynamic_cast<skin::Bitmap_Skin_Object*>(item.get());
    ASSERT_NE(meter, nullptr) << key;
    EXPECT_EQ(meter->Get_Total_Abstract_States(), asked->Get_Total_Abstract_States()) << key;
    ++meters;
  }
  EXPECT_EQ(meters, 6);
  EXPECT_EQ(asked->Get_Total_Abstract_States(), 6u);
}

TEST_F(Default_Skin, ArtIsDrawnAtOneAndTwoTimesTheSkinSize) {
  ASSERT_TRUE(loaded);
  const std::string folder = bundle.path + "/Contents/Resources/" + skin::Skin_Large_Folder(0);
  for (const char* name : {"window", "connect_4g", "meter", "close"}) {
    const QImage one(QString::fromStdString(folder + name + ".png")), two(QString::fromStdString(folder + name + "@2x.png"));
    ASSERT_FALSE(one.isNull()) << name;
    EXPECT_EQ(two.size(), one.size() * 2) << name;
  }
  // The window art's corners are transparent (its alpha is the window's shape); the connect
  // buttons use the chroma key instead of alpha.
  const QImage window(QString::fromStdString(folder + "window.png"));
  EXPECT_EQ(qAlpha(window.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(window.pixel(221, 145)), 255);
  const QImage button(QString::fromStdString(folder + "connect_4g.png"));
  EXPECT_FALSE(button.hasAlphaChannel());
  EXPECT_EQ(QColor(button.pixel(0, 0)), QColor(0, 255, 0));
}

// The file names of art requests.
std::set<std::string> File_Names(const std::vector<skin::Skin_Cached_Chromakey::Art_Request>& requests) {
  std::set<std::string> names;
  for (const auto& r : requests) names.insert(r.path.substr(r.path.rfind('/') + 1));
  return names;
}

// What the load asks to have decoded ahead is the art the first frame draws: the early scan of the
// description names every file but the two drawers' (they start closed, below the window), the
// built items that can be drawn name no other file, and the first frame holds exactly that art.
TEST_F(Default_Skin, ArtDecodedAheadIsTheArtTheFirstFrameDraws) {
  ASSERT_TRUE(loaded);
  const std::string folder = skin::Skin_Large_Folder(0);
  const auto early = File_Names(skin::Skin_Window_Multimode::Get_Described_Art_Requests(
      Tree()->Get_Our_Window_XML_Root(), folder, "/" + folder + "window.png", Tree()->Get_Encompasing_Window_Size(), true));
  const auto items = File_Names(Tree()->Get_Art_Requests_Of_Drawable_Bitmap_Items());
  for (const char* drawer : {"drawer_gps.png", "drawer_apps.png"}) {
    EXPECT_EQ(early.count(drawer), 0u) << drawer;
    EXPECT_EQ(items.count(drawer), 0u) << drawer;
  }
  for (const char* shown : {"window.png", "panel_4g.png", "panel_3g.png", "connect_4g.png", "connect_3g.png", "meter.png"})
    EXPECT_EQ(early.count(shown), 1u) << shown;
  EXPECT_TRUE(std::includes(early.begin(), early.end(), items.begin(), items.end()));
  EXPECT_EQ(early.size(), 21u);
  skin::Custom_Window window(100, 100, 442, 290);
  auto* view = skintest::Default_Skin_View(window);
  window.show();
  QCoreApplication::processEvents();
  view->grab();
  EXPECT_EQ(loader->Get_Skin_Cached_Chromakey()->Cached_Art_File_Count(), early.size());
}

// The early scan leaves out a panel only when it starts wholly outside the window, where the
// description places it: a panel that overlaps the window by a point, is aligned to another panel
// or lacks a readable position or size keeps its art in the scan, and an unreadable number is
// noted by the walks, not by the scan.
TEST_F(Default_Skin, TheEarlyScanLeavesOutPanelsThatStartOutsideTheWindow) {
  ASSERT_TRUE(loaded);
  struct Case {
    const char* panel;  // the panel element's name and attributes
    bool left_Out;
  };
  const Case cases[] = {{R"(UIPanel id="GPS.Slider" xstart="-3" ystart="290" w="409" h="98")", true},
                        {R"(UIPanel id="P" xstart="0" ystart="-98" w="409" h="98")", true},
                        {R"(UIPanel id="P" xstart="442" ystart="0" w="50" h="50")", true},
                        {R"(UIPanel id="P" xstart="-50" ystart="0" w="50" h="50")", true},
                        {R"(uipanel id="P" xstart="$-3" ystart="$290" w="$409" h="$98")", true},
                        {R"(UIPanel id="P" xstart="-3" ystart="289" w="409" h="98")", false},
                        {R"(UIPanel id="P" xstart="-49" ystart="0" w="50" h="50")", false},
                        {R"(UIPanel id="P" xstart="-3" ystart="290" w="409" h="98" refidstart="Q")", false},
                        {R"(UIPanel id="P" xstart="-3" ystart="290" w="409")", false},
                        {R"(UIPanel id="P" xstart="-3" ystart="low" w="409" h="98")", false},
                        {R"(UIPanel id="P" xstart="-3" ystart="290" w="0" h="98")", false},
                        {R"(container id="P" xstart="-3" ystart="290" w="409" h="98")", false}};
  const std::string folder = skin::Skin_Large_Folder(0);
  for (const auto& c : cases) {
    const std::string name = std::string(c.panel).substr(0, std::string(c.panel).find(' '));
    const std::string xml = std::string(R"(<skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="442" h="290">)") +
                            R"(<image id="Background" file="window.png"/><)" + c.panel +
                            R"(><image id="GPS_Background" file="drawer_gps.png"/></)" + name +
                            R"(><image id="After" file="close.png"/></window></skin>)";
    auto tree = app::XML_Scan::tree_With_Data(xml);
    ASSERT_TRUE(tree) << xml;
    const auto requested = File_Names(skin::Skin_Window_Multimode::Get_Described_Art_Requests(
        tree->descendentNamed("window"), folder, "/" + folder + "window.png", {442, 290}, true));
    EXPECT_EQ(requested.count("drawer_gps.png"), c.left_Out ? 0u : 1u) << c.panel;
    EXPECT_EQ(requested.count("close.png"), 1u) << c.panel << ": what follows the panel is scanned";
  }
  EXPECT_TRUE(controller.console.empty()) << controller.console.front();
}

// The file names of art requests in the order asked.
std::vector<std::string> Ordered_File_Names(const std::vector<skin::Skin_Cached_Chromakey::Art_Request>& requests) {
  std::vector<std::string> names;
  for (const auto& r : requests) names.push_back(r.path.substr(r.path.rfind('/') + 1));
  return names;
}

// The early scan asks for the art in about the order the first paint draws it (the decoding
// threads take it in that order, so the paint does not wait for art it draws early behind art it
// draws late): the backdrop first, then by depth (an element's z-order, 3 when it has none, above
// the z-order of its panel), images before buttons of one depth, and otherwise in the order of the
// description; a file named twice ranks by its earliest draw.
TEST_F(Default_Skin, TheEarlyScanAsksForArtInTheOrderOfThePaint) {
  ASSERT_TRUE(loaded);
  const std::string folder = skin::Skin_Large_Folder(0);
  const auto scan = [&](const std::string& window_Content) {
    const std::string xml = R"(<skin os="mac"><window id="MultiMode Panel" x="0" y="0" w="442" h="290">)" +
                            window_Content + "</window></skin>";
    auto tree = app::XML_Scan::tree_With_Data(xml);
    EXPECT_TRUE(tree) << xml;
    return tree ? Ordered_File_Names(skin::Skin_Window_Multimode::Get_Described_Art_Requests(
                      tree->descendentNamed("window"), folder, "/" + folder + "window.png", {442, 290}, true))
                : std::vector<std::string>{};
  };
  struct Case {
    const char* what;
    const char* content;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"the lower depth first", R"(<image file="close.png" zorder="3"/><image file="meter.png" zorder="1"/>)",
       {"window.png", "meter.png", "close.png"}},
      {"one depth in the description's order",
       R"(<image file="close.png" zorder="1"/><image file="meter.png" zorder="1"/>)",
       {"window.png", "close.png", "meter.png"}},
      {"no z-order is depth 3, below 4",
       R"(<image file="close.png" zorder="4"/><image file="meter.png"/><image file="usage.png" zorder="2"/>)",
       {"window.png", "usage.png", "meter.png", "close.png"}},
      {"images before buttons of one depth",
       R"(<imagebutton file="close.png" zorder="3"/><groupingbutton file="usage.png" zorder="3"/>)"
       R"(<image file="meter.png" zorder="3"/>)",
       {"window.png", "meter.png", "close.png", "usage.png"}},
      {"a panel's items above its depth",
       R"(<UIPanel id="P" x="0" y="0" w="50" h="50" zorder="2"><image file="close.png" zorder="1"/></UIPanel>)"
       R"(<image file="meter.png" zorder="2"/>)",
       {"window.png", "meter.png", "close.png"}},
      {"a file named twice ranks by its earliest draw",
       R"(<image file="close.png" zorder="4"/><image file="meter.png" zorder="2"/>)"
       R"(<image file="close.png" zorder="1"/>)",
       {"window.png", "close.png", "meter.png"}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan(c.content), c.order) << c.what;
  // The default skin: what the first paint draws at depth 1 (tab and details backgrounds, the
  // technology panels) before the icons and meter, those before the buttons, the title bar's
  // buttons (depth 4) last.
  const auto order = Ordered_File_Names(
      skin::Skin_Window_Multimode::Get_Described_Art_Requests(Tree()->Get_Our_Window_XML_Root(), folder,
                                                              "/" + folder + "window.png",
                                                              Tree()->Get_Encompasing_Window_Size(), true));
  const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.front(), "window.png");
  for (const char* depth_1 :
       {"tab_background.png", "details_background.png", "panel_4g.png", "panel_3g.png", "panel_nodevice.png"})
    for (const char* image : {"icon_time.png", "icon_received.png", "meter.png"})
      EXPECT_LT(at(depth_1), at(image)) << depth_1 << ", " << image;
  for (const char* image : {"icon_time.png", "icon_total.png", "meter.png"})
    for (const char* button : {"tab_4g.png", "myaccount.png", "connect_4g.png", "connect_3g.png"})
      EXPECT_LT(at(image), at(button)) << image << ", " << button;
  for (const char* button : {"connect_3g.png", "usage.png"})
    for (const char* title_Bar : {"minimize.png", "maximize.png", "close.png"})
      EXPECT_LT(at(button), at(title_Bar)) << button << ", " << title_Bar;
}

// Art an item shows later appears when the item is shown, as it does in a first frame: a drawer
// moved into the window (its art was not decoded ahead: a spot only it covers shows its art), the
// 3G panel and its connect button after the 4G panel (decoded ahead but not drawn first: their
// part of the frame is what a first frame of the 3G panel shows there).
TEST_F(Default_Skin, ArtOfItemsShownLaterAppearsWhenTheyAreShown) {
  ASSERT_TRUE(loaded);
  struct Case {
    const char* what;
    const char* key_End;  // the item shown later
    const char* file;
  };
  const Case cases[] = {{"the GPS drawer opened", ":GPS_Background", "drawer_gps.png"},
                        {"the 3G panel after the 4G panel", ":gprs Panel", "panel_3g.png"},
                        {"the 3G connect button after the 4G one", ":gprs Connect", "connect_3g.png"}};
  // The item of that key end that is not hidden (one of a grouping's copies).
  auto shown_Item = [&](const std::string& end) -> skin::Bitmap_Skin_Object* {
    for (const auto& [key, i] : Tree()->Get_Window_Items_Keyed())
      if (key.size() > end.size() && key.compare(key.size() - end.size(), end.size(), end) == 0)
        if (auto* b = dynamic_cast<skin::Bitmap_Skin_Object*>(i.get()); b && !b->Get_Hidden_From_Drawing_Status()) return b;
    return nullptr;
  };
  QImage first_3G;  // a first frame of the 3G panel
  {
    ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    skin::Custom_Window window(100, 100, 442, 290);
    auto* view = skintest::Default_Skin_View(window);
    window.show();
    skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_3G);
    // The signal text the 4G panel leaves behind in the cases below.
    view->Update_Textfield_In_Panel("-71 dBm", std::string(k::k_Signal_Value));
    view->Attach_Deferred_Skin_View_Items();
    QCoreApplication::processEvents();
    first_3G = view->grab().toImage();
    first_3G.save(QString::fromStdString(skintest::Screenshot_Dir() + "/default_skin_3g_panel_first.png"));
  }
  for (const auto& c : cases) {
    ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    skin::Custom_Window window(100, 100, 442, 290);
    auto* view = skintest::Default_Skin_View(window);
    window.show();
    skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_4G);
    view->Attach_Deferred_Skin_View_Items();
    QCoreApplication::processEvents();
    view->grab();  // the first frame
    const bool drawer = std::string_view(c.file) == "drawer_gps.png";
    if (drawer) {
      // Opened: moved up by its height into the window's lowest strip, which no other item covers.
      skin::Bitmap_Skin_Object* gps = shown_Item(c.key_End);
      ASSERT_NE(gps, nullptr);
      const skin::Skin_Rect closed = gps->Get_Resized_Location_Rect(nullptr);
      ASSERT_LE(closed.y + closed.height, 0.0f) << "the drawer starts below the window";
      gps->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, closed.height, view);
    } else {
      view->Change_Hidden_Status_For_Item_Grouping("GV==_gprs grouping", true, false);
      skintest::Show_Technology_Panel(*view, skintest::Technology_Panel::Panel_3G);
    }
    skin::Bitmap_Skin_Object* item = shown_Item(c.key_End);
    ASSERT_NE(item, nullptr) << c.what;
    view->Attach_Deferred_Skin_View_Items();
    view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/default_skin_shown_later_" +
                                     std::string(c.file).substr(0, std::string(c.file).find('.')) + ".png"));
    const skin::Skin_Rect r = item->Get_Resized_Location_Rect(nullptr);
    ASSERT_GT(r.width, 0.0f) << c.what << ": shown";
    const QRect on_View = view->To_Widget_Rect(r).toAlignedRect().intersected(shot.rect());
    ASSERT_FALSE(on_View.isEmpty()) << c.what;
    if (!drawer) {
      QRect differs;
      for (int y = on_View.top(); y <= on_View.bottom(); ++y)
        for (int x = on_View.left(); x <= on_View.right(); ++x)
          if (shot.pixel(x, y) != first_3G.pixel(x, y)) differs |= QRect(x, y, 1, 1);
      EXPECT_TRUE(differs.isEmpty()) << c.what << ": differs from the first frame of the 3G panel within " << differs.x() << ","
                                     << differs.y() << " " << differs.width() << "x" << differs.height();
      continue;
    }
    // A spot in the window's lowest strip, in the middle of the drawer.
    const QPoint spot(on_View.center().x(), shot.height() - 4);
    bool clipped = false, not_Loaded = false;
    const skin::Skin_Rect source = item->Get_Current_Source_Sub_Image_Source_Rect(&clipped, &not_Loaded);
    ASSERT_FALSE(not_Loaded);
    const QImage art(QString::fromStdString(bundle.path + "/Contents/Resources/" + skin::Skin_Large_Folder(0) + c.file));
    ASSERT_FALSE(art.isNull());
    const QPoint in_Art(int(source.x) + spot.x() - on_View.x(), int(art.height() - source.y - source.height) + spot.y() - on_View.y());
    ASSERT_EQ(qAlpha(art.pixel(in_Art)), 255) << "an opaque spot of the drawer's art";
    EXPECT_EQ(QColor(shot.pixel(spot)), QColor(art.pixel(in_Art))) << c.what << " at " << spot.x() << "," << spot.y();
  }
}

// The art of panels that are not on screen is let go of a while after a grouping was hidden, and
// the frames stay what they would be without it: one window shows the 3G panel, then the 4G panel
// (its art decoded ahead, dropped while the 3G panel showed), then the 3G panel again (its art let
// go of while the 4G panel showed), once with the art let go of after each step and once without.
TEST_F(Default_Skin, ArtOfPanelsNotOnScreenIsLetGoOfWithoutChangingAFrame) {
  ASSERT_TRUE(loaded);
  skintest::Manual_Main_Clock clock;
  ASSERT_TRUE(clock.ok);
  constexpr double kDelay = skin::Skinnable_Window_View::kArt_Let_Go_Delay_Seconds;
  struct Step {
    skintest::Technology_Panel panel;
    const char* shown_Again;  // the grouping an earlier step hid, shown again first
    const char* name;
  };
  const Step steps[] = {{skintest::Technology_Panel::Panel_3G, nullptr, "3g"},
                        {skintest::Technology_Panel::Panel_4G, "GV==_wimaxui grouping", "4g"},
                        {skintest::Technology_Panel::Panel_3G, "GV==_gprs grouping", "3g_again"}};
  struct Run {
    std::vector<QImage> frames;
    std::vector<std::size_t> held;  // art files the cache holds after each step
    bool early = false;             // anything let go of before the delay was over
  };
  auto run = [&](bool let_Go) {
    Run r;
    EXPECT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    skin::Custom_Window window(100, 100, 442, 290);
    auto* view = skintest::Default_Skin_View(window);
    window.show();
    skin::Skin_Cached_Chromakey* cache = loader->Get_Skin_Cached_Chromakey();
    for (const Step& step : steps) {
      if (step.shown_Again) view->Change_Hidden_Status_For_Item_Grouping(step.shown_Again, true, false);
      skintest::Show_Technology_Panel(*view, step.panel);
      view->Attach_Deferred_Skin_View_Items();
      view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
      QCoreApplication::processEvents();
      r.frames.push_back(view->grab().toImage());
      if (let_Go) {
        r.frames.back().save(QString::fromStdString(skintest::Screenshot_Dir() + "/default_skin_art_let_go_" + step.name + ".png"));
        const std::size_t before = cache->Cached_Art_File_Count();
        clock.Advance(kDelay - 0.5);
        if (cache->Cached_Art_File_Count() != before) r.early = true;
        clock.Advance(1.0);
        // What is on screen kept its art: painting again decodes nothing.
        const std::size_t after = cache->Cached_Art_File_Count();
        EXPECT_EQ(view->grab().toImage(), r.frames.back()) << step.name;
        EXPECT_EQ(cache->Cached_Art_File_Count(), after) << step.name << ": art on screen was let go of";
      }
      r.held.push_back(cache->Cached_Art_File_Count());
    }
    return r;
  };
  const Run kept = run(false), let_Go = run(true);
  ASSERT_EQ(kept.frames.size(), std::size(steps));
  ASSERT_EQ(let_Go.frames.size(), std::size(steps));
  EXPECT_FALSE(let_Go.early);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    EXPECT_EQ(let_Go.frames[i], kept.frames[i]) << "step " << steps[i].name;
    EXPECT_GT(let_Go.held[i], 0u) << "step " << steps[i].name << ": the art on screen stays";
  }
  EXPECT_LT(let_Go.held[1], kept.held[1]) << "the 3G panel's art, hidden by the 4G panel";
  EXPECT_LT(let_Go.held[2], kept.held[2]) << "the 4G panel's art, hidden by the 3G panel";
}

TEST_F(Default_Skin, ShowsEachTechnologyPanel) {
  ASSERT_TRUE(loaded);
  struct Case {
    skintest::Technology_Panel panel;
    const char* file;
  };
  const Case cases[] = {{skintest::Technology_Panel::Panel_4G, "default_skin_4g_panel.png"},
                        {skintest::Technology_Panel::Panel_3G, "default_skin_3g_panel.png"},
                        {skintest::Technology_Panel::Panel_Automatic, "default_skin_automatic_panel.png"},
                        {skintest::Technology_Panel::No_Device, "default_skin_no_device.png"}};
  for (const auto& c : cases) {
    // A fresh load per panel: hidden groups stay hidden in a tree.
    ASSERT_TRUE(loader->Load_All_Supported_Skin_Panels_From_XML());
    skin::Custom_Window window(100, 100, 442, 290);
    auto* view = skintest::Default_Skin_View(window);
    window.Set_Window_Shape_From_Alpha(Tree()->Get_Window_Backdrop_Art_Image());
    window.show();
    skintest::Show_Technology_Panel(*view, c.panel);
    view->Attach_Deferred_Skin_View_Items();
    QCoreApplication::processEvents();
    const QImage shot = view->grab().toImage();
    shot.save(QString::fromStdString(skintest::Screenshot_Dir() + "/" + c.file));
    // The panel's connect button shows where the description puts it (x + 19 for the shift).
    std::string key;
    const bool visible_Connect =
        view->Get_Visible_Item_Via_Partial_End_Key(c.panel == skintest::Technology_Panel::Panel_3G ? std::string(k::k_Gprs_Connect_End)
                                                    : c.panel == skintest::Technology_Panel::No_Device ? std::string(":nodevice Connect")
                                                                                                         : std::string(k::k_Wimax_Connect_End),
                                                    &key, 0) != nullptr;
    EXPECT_TRUE(visible_Connect) << c.file;
    EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0) << c.file;
    if (c.panel == skintest::Technology_Panel::Panel_4G) {
      // The connected WiMAX modem's byte counts show where the device manager writes them, and the
      // clock icon shows in its connected state although the attach phase hid its first one.
      const std::pair<std::string_view, const char*> counts[] = {
          {k::k_Wimax_Bytes_Received, "12.4 MB"}, {k::k_Wimax_Bytes_Sent, "1.9 MB"}, {k::k_Wimax_Bytes_Total, "14.3 MB"}};
      for (const auto& [key, text] : counts) {
        EXPECT_FALSE(view->Is_Text_Key_Invisible(std::string(key))) << key;
        EXPECT_EQ(view->Get_Item_Text_Via_Key(std::string(key)), std::optional<std::string>(text)) << key;
      }
      auto* clock = dynamic_cast<skin::Bitmap_Skin_Object*>(Tree()->Get_Window_Item_By_Key(std::string(k::k_Time_Icon)).get());
      ASSERT_NE(clock, nullptr);
      EXPECT_FALSE(clock->Get_Hidden_From_Drawing_Status());
      view->Change_State_Via_Enum_For_Image_In_Panel(std::string(k::k_Time_Icon), 0);
      EXPECT_TRUE(clock->Get_Hidden_From_Drawing_Status()) << "the clock icon shows while not connected";
    }
  }
}

}  // namespace
