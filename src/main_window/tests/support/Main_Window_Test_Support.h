/*
 * Builds a working main window around fakes, so that a test can press at a point and read what the
 * window asked for. Main_Window_Fixture writes the skin images, builds the item tree, puts the
 * back panel and its view on it, and hooks in the fakes. Mouse events enter through Press() and
 * Release(); their effects arrive as strings in the calls list of the controller or of
 * window_Devices, and popups arrive in shown. The two calls lists are separate, so order can be
 * compared within one but not between them.
 */
#pragma once
// Helpers of the main window's view tests: a controller that answers the skin, skinned-window,
// main-window and main-window-view roles and records what the window asks of it, a device source
// for the buttons and menus whose answers the test sets, and a main window view on a skin window
// built from a description (the skin engine's test fixture, with the view being the main window's).

#include <QMenu>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/tests/support/Controller_Role_Defaults.h"
#include "main_window/Backpanel_Window_Device_Source.h"
#include "main_window/Window_Backpanel.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/Window_Backpanel_View.h"
#include "support/Backpanel_Window_Device_Source_Defaults.h"
#include "support/Skin_Window_Test_Support.h"

namespace main_window::testing {

// Joins the window roles in one object, so the parts of the window that ask different roles see
// the same answers. Requests are written to calls in the order they arrive, and nothing is really
// opened, launched or terminated.
class View_Controller : public skintest::Window_Controller,
                        public app::Controller_Main_Window_Services_Defaults,
                        public app::Controller_Main_Window_View_Services_Defaults {
 public:
  // Edition tests (one override answers every role that asks).
  bool Is_Skin_Choice_Product_Classic_Tarvel() override { return classic; }
  bool Is_Skin_Choice_With_Stackable_Height() override { return stackable; }
  bool Is_Skin_Choice_With_Stretching_Windows() override { return stretching; }
  bool Is_Skin_Choice_With_Hide_Window_On_Close() override { return hide_On_Close; }
  bool Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners() override { return enforced_Corners; }

  // Main window view services.
  void Cycle_Dynamically_To_Next_GUI_Skin_Soon() override { calls.push_back("next skin"); }
  void Cycle_Dynamically_To_Toggle_Minibar_View_GUI_Skin_Soon() override { calls.push_back("toggle minibar"); }
  void Readjust_Window_Shape_Rect_Alpha() override { calls.push_back("cut shape"); }
  bool Get_Main_Window_Large_Background_Size_From_Skin(skin::Skin_Rect* r) override {
    *r = large_Background;
    return true;
  }
  // This and the width-change form write the same field, so large_Rect holds the latest of either;
  // it is empty until one of them has been called.
  void Set_Default_Parent_Window_Large_Image_Rect(const skin::Skin_Rect& r) override { large_Rect = r; }
  void Set_Default_Parent_Window_Large_Image_Rect_WidthChange(const skin::Skin_Rect& r, bool) override {
    large_Rect = r;
  }
  // A null image is reported as no image. Otherwise the pointer leads into this controller, so it
  // is valid only as long as the controller is.
  const QImage* Get_Default_Parent_Window_Image(bool) override { return window_Image.isNull() ? nullptr : &window_Image; }
  const QImage* Get_Default_Parent_Window_Mask_Image(bool) override { return mask_Image.isNull() ? nullptr : &mask_Image; }
  std::optional<std::string> Get_Current_Theater_HTML() override { return theater_Html; }
  std::optional<std::string> Get_Current_Advert_HTML() override { return advert_Html; }
  bool Determine_All_Modems_Offline() override { return all_Modems_Offline; }
  void Schedule_Internet_Path_Validation_Check() override { calls.push_back("validate path"); }
  void doEnableCurrentDevcie() override { calls.push_back("enable device"); }
  void showMyAccount() override { calls.push_back("my account"); }
  bool showMyUsage() override {
    calls.push_back("my usage");
    return true;
  }
  // Any feature name gets account_Link, so a test cannot tell from the answer which feature was
  // asked for.
  std::optional<std::string> Get_Feature(const std::string&) override { return account_Link; }
  bool Open_URL(const std::string& url) override {
    calls.push_back("open " + url);
    return true;
  }
  void Run_Alert_Panel(const std::string& title, const std::string& message, const std::string&) override {
    // Only the message is recorded; the title is dropped.
    calls.push_back("alert " + message);
  }
  QMenu* Get_Main_Menu_Submenu(const std::string& title) override {
    // Accepts the plain title or its language key, since Get_Multilanguage_String() here returns
    // the key unchanged. The menus remain owned by the controller.
    if (title == "Tools" || title == "kToolsMenuItemTitle") return &tools;
    if (title == "Help" || title == "kHelpMenuItemTitle") return &help;
    return nullptr;
  }
  // An empty menu counts as none, so a test must add an action to gps_Menu before the window can
  // get it.
  QMenu* getGPSPopupMenu() override { return gps_Menu.actions().isEmpty() ? nullptr : &gps_Menu; }
  // Only "Auto Connect" is under the test's control; any other key returns the caller's own
  // default.
  bool isPreferenceSet(const std::string& key, bool d) override { return key == "Auto Connect" ? auto_Connect : d; }
  std::string Get_Multilanguage_String(const std::string& key) override { return key; }
  std::vector<fnd::Value> getDictionaryArrayForKey(const std::string& key) override {
    return key == "Regular Applications" ? regular_Applications : std::vector<fnd::Value>{};
  }
  void Perform_Action_Programmable_Apps_Icons_With_MenuItem(int tag) override {
    calls.push_back("launch " + std::to_string(tag));
  }
  // Log messages go to a list of their own, so they do not disturb checks on calls.
  void Log_Error(const std::string& message, const std::string&) override { debug.push_back(message); }
  void Terminate_Application() override { calls.push_back("terminate"); }

  bool enforced_Corners = false;
  bool classic = false, stackable = false, stretching = false, hide_On_Close = false, all_Modems_Offline = true,
       auto_Connect = false;
  skin::Skin_Rect large_Background{0, 0, 400, 300};
  std::optional<skin::Skin_Rect> large_Rect;
  QImage window_Image, mask_Image;
  std::optional<std::string> theater_Html, advert_Html, account_Link;
  QMenu tools, help, gps_Menu;
  std::vector<fnd::Value> regular_Applications;
  std::vector<std::string> calls;
};

// Commands are recorded but change no state: after connect(), Current_Device_isConnected() still
// returns connected, which the test sets itself.
class Fake_Window_Devices : public Backpanel_Window_Device_Source_Defaults {
 public:
  bool allowSwitchTechnology() override { return allow_Switch; }
  void selectDeviceWithIcon(int t, bool) override { calls.push_back("select " + std::to_string(t)); }
  void checkUI() override { calls.push_back("checkUI"); }
  void checkFastUI() override { calls.push_back("checkFastUI"); }
  bool Has_Current_Device() override { return has_Device; }
  bool Current_Device_isEnabled() override { return enabled; }
  bool Current_Device_isConnected() override { return connected; }
  std::string Current_Device_Roaming_Legend() override { return "ROAMING"; }
  void setAutoConnect(bool on) override { calls.push_back(on ? "auto on" : "auto off"); }
  void connect() override { calls.push_back("connect"); }
  void disconnect() override { calls.push_back("disconnect"); }
  void clearLastERI() override { calls.push_back("clearLastERI"); }
  std::unique_ptr<QMenu> createProfileMenuForCurrentDeviceTechnology() override { return Menu("current networks"); }
  // The technology number goes into the title, so type 3 gives "networks 3" and a recorded popup
  // shows which menu was requested.
  std::unique_ptr<QMenu> createProfileMenuForTechnology(int t) override { return Menu("networks " + std::to_string(t)); }
  bool Has_GPS_Manager() override { return gps_Manager; }
  int GPS_getIconState() override { return icon_State; }
  bool GPS_Has_Current_Device() override { return gps_Device; }
  bool GPS_Current_Device_supportsNMEA() override { return nmea; }
  void GPS_Do_Mode(int mode) override { calls.push_back("gps mode " + std::to_string(mode)); }
  int Current_Device_getConnectionMode() override { return connection_Mode; }
  bool GPS_isGPSEnabled() override { return gps_On; }
  void GPS_stopGPS() override { calls.push_back("stop gps"); }
  bool Current_Device_isNMEAStreamingOn() override { return nmea_Streaming; }
  // The start argument is not recorded, so the entry reads the same for true and false.
  void Current_Device_startNMEAStreamGPS(bool) override { calls.push_back("start nmea"); }
  void Current_Device_stopNMEAStreamGPS() override { calls.push_back("stop nmea"); }

  static std::unique_ptr<QMenu> Menu(const std::string& title) {
    auto m = std::make_unique<QMenu>();
    m->setTitle(QString::fromStdString(title));
    // One action keeps the menu from being empty, so it cannot be mistaken for a menu with nothing
    // to show.
    m->addAction("profile");
    return m;
  }

  bool allow_Switch = true, has_Device = true, enabled = true, connected = false, gps_Manager = true, gps_Device = false,
       nmea = true;
  int icon_State = 0, connection_Mode = 0;
  bool gps_On = false, nmea_Streaming = false;
  std::vector<std::string> calls;
};

// One popup as the window showed it.
struct Shown_Menu {
  std::string title;
  std::vector<std::string> items;  // "-" for a separator, "(x)" after a checked item, "[off]" after a disabled one
  skin::Skin_Point at;
  float font_Size = 0;
};
// Copies the texts out, so the record stays valid after the menu is changed or destroyed.
inline Shown_Menu Describe(QMenu& menu, skin::Skin_Point at, float font) {
  Shown_Menu s{menu.title().toStdString(), {}, at, font};
  for (QAction* a : menu.actions()) {
    std::string t = a->isSeparator() ? "-" : a->text().toStdString();
    // The checked mark is added before the disabled one, so a checked and disabled item "Auto"
    // reads "Auto(x)[off]".
    if (a->isChecked()) t += "(x)";
    if (!a->isEnabled()) t += "[off]";
    s.items.push_back(t);
  }
  return s;
}

// A main window: back panel, its view on the skin window from `body`, the controller and the
// device sources, with every popup recorded instead of shown.
struct Main_Window_Fixture {
  // Names in art are relative to the test skin's folder, and the images are written before the
  // tree is built. Width and height size the view only; the two stock backgrounds stay 400 by 300.
  explicit Main_Window_Fixture(const std::string& body, const std::vector<std::pair<std::string, QImage>>& art = {},
                               int width = 400, int height = 300) {
    skintest::Qt_App();
    bundle.Write_Image("Skins/T/bg.png", skintest::Solid(400, 300, QColor(230, 230, 230)));
    bundle.Write_Image("Skins/T/back.png", skintest::Solid(400, 300, QColor(230, 230, 230)));
    for (const auto& [name, image] : art) bundle.Write_Image("Skins/T/" + name, image);
    built = skintest::Build_Tree(controller, skintest::Description(body));
    // The loader's main window shares the tree through this slot, which the destructor empties
    // again.
    built.loader->Get_Main_Window_Ref()->skin_Fullsize[0] = built.tree;
    built.tree->Set_Window_Backdrop_File_Path_And_Preflight("/Skins/T/back.png");
    panel = std::make_unique<Window_Backpanel>(nullptr, &fnd::RunLoop::main());
    view = std::make_unique<Window_Backpanel_View>(panel.get());
    view->resize(width, height);
    view->Initialize();
    view->Force_Load_And_Attach_Of_All_Visible_Window_Items(std::nullopt);
    controller.current_Window = view.get();
    panel->Initialize_Post_Launch(&devices);
    // The window's buttons and menus use window_Devices, while the panel itself was given devices;
    // a test must set its answers on the right one.
    panel->Controls().devices = &window_Devices;
    // Both presenters capture this, so the fixture must stay where it was built and not be copied
    // or moved.
    panel->Controls().menu_Presenter = [this](QMenu& m, skin::Skin_Point at, float font) {
      shown.push_back(Describe(m, at, font));
      // Kept so that a test can trigger an action of the live menu. The pointer owns nothing and
      // is good only while the menu exists.
      last_Menu = &m;
    };
    // Context menus come without a font size and are recorded with 0. They leave last_Menu as it
    // was.
    view->context_Menu_Presenter = [this](QMenu& m, skin::Skin_Point at) { shown.push_back(Describe(m, at, 0)); };
  }
  ~Main_Window_Fixture() {
    // The view was given a plain pointer to the panel, so it has to go first.
    view.reset();
    panel.reset();
    // Releases the slot filled in the constructor; the check covers a build that produced no
    // loader.
    if (built.loader) built.loader->Get_Main_Window_Ref()->skin_Fullsize[0].reset();
  }
  template <class T>
  T* Get(const std::string& key) const {
    return built.Get<T>(key);
  }
  // Takes window coordinates and derives the screen position from the view's frame: with the frame
  // at (100, 50), At(10, 20) gives (110, 70) on screen.
  skin::Skin_Mouse_Event At(float x, float y, std::uint32_t flags = 0) const {
    skin::Skin_Mouse_Event e;
    e.location_In_Window = {x, y};
    const skin::Skin_Rect f = view->Window_Frame_On_Screen();
    e.location_On_Screen = {f.x + x, f.y + y};
    e.modifier_Flags = flags;
    return e;
  }
  // Sends only the press, so a full click needs Release() as well, and a test can look at the
  // pressed state in between.
  void Press(float x, float y) { view->mouseDown(At(x, y)); }
  void Release(float x, float y) { view->mouseUp(At(x, y)); }

  struct Application_First {
    // Members are constructed in order of declaration, before the constructor's body runs. This
    // one must therefore stay above controller, whose QMenu members are widgets; the call in the
    // body would come too late for them.
    Application_First() { skintest::Qt_App(); }
  } application_First;  // the controller's menus need the application
  skintest::Temp_Bundle bundle;
  View_Controller controller;
  skintest::Built_Tree built;
  ::main_window::testing::Fake_Device_Source devices;
  // Declared before panel and view, so it is destroyed after them and the pointers they hold do
  // not outlive it.
  Fake_Window_Devices window_Devices;
  std::unique_ptr<Window_Backpanel> panel;
  std::unique_ptr<Window_Backpanel_View> view;
  std::vector<Shown_Menu> shown;
  QMenu* last_Menu = nullptr;
};

}  // namespace main_window::testing
