// Window_Backpanel: the middle (theatre) and bottom (advert) sections of stackable skins, the window
// height they give back when hidden, and the one-time shape cut of non-stacking skins.
#include <algorithm>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/Window_Backpanel_View.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Webkit_Skin_Object.h"

namespace main_window {

namespace {
// Lookups with these keys go to whichever skin tree is current at that moment, so a key can find
// nothing in one skin and an item in the next. Callers must handle the empty result.
constexpr const char* kTheatre = "skinbrowser:Theatre.Slider:Theater.WebBrowser";
constexpr const char* kAdvert = "skinbrowser:Advertising.Slider:Advertising.WebBrowser";
constexpr const char* kDashBoard = "imagebutton:cdma grouping:RE.DashBoard";
constexpr const char* kAppLauncher = "imagebutton:Launch.Area:RE.AppLauncher";
constexpr const char* kAppControl = "imagebutton:Launch.Area:RE.AppControl";
constexpr const char* kAppText = "text:Launch.Area:RE.AppText";
constexpr const char* kFooter = "image:Footer.Slider:Background_Footer";

// Yields null when the skin controller, its main window slots or the current tree is absent.
// Nothing is kept between calls, so a skin change is seen on the next call.
skin::Skin_Window_Multimode* Current_Size() {
  auto* s = app::Controller_Skin();
  skin::Main_Window_Skin_Slots* skin_Slots = s ? s->Get_Main_Window_Ref() : nullptr;
  return skin_Slots ? skin_Slots->Current() : nullptr;
}
// Null covers both a key that finds nothing and an item of another class, because the cast fails
// for either. The pointer is borrowed from the tree, so use it at once and do not store it.
skin::Webkit_Skin_Object* Web(const char* key) {
  auto* tree = Current_Size();
  return tree ? dynamic_cast<skin::Webkit_Skin_Object*>(tree->Get_Window_Items_By_Key_And_Redirect(std::string(key)).get()) : nullptr;
}
bool Stackable() {
  auto* c = app::Controller_Main_Window_View();
  return c && c->Is_Skin_Choice_With_Stackable_Height();
}
// Reads the original rectangle rather than the present location, so offsets applied while sections
// are hidden do not feed back into the height. A missing item or a negative height counts as 0,
// and fractions are cut: 120.7 gives 120.
std::uint32_t Height_Of(const char* key) {
  auto* w = Web(key);
  if (!w) return 0;
  float h = w->Get_Original_Location_Rect().height;
  return h < 0 ? 0 : std::uint32_t(h);
}
}  // namespace

// Raises the section flags but does not lower them: a section of height 0 keeps whatever flag it
// had. The mask flag is cleared before the stackable test, so non-stacking skins get their one
// shape cut again.
void Window_Backpanel::Initialize_Window_Dynamic_Shape_Skin_V2() {
  auto& c = Controls();
  c.skin_Alphamask_Created = false;
  if (!Stackable()) return;
  if (Get_Middle_Window_Section_Height() != 0) c.shows_Middle_Window_Section = true;
  if (Get_Bottom_Window_Section_Height() != 0) c.shows_Bottom_Window_Section = true;
}

// Unlike the V2 variant this lowers both section flags without asking whether the skin stacks. The
// zoom setting lives on the concrete view class, hence the cast, and is skipped if there is no
// such view.
void Window_Backpanel::Initialize_Window_Dynamic_Shape_Skin_V1() {
  auto& c = Controls();
  c.shows_Middle_Window_Section = false;
  c.shows_Bottom_Window_Section = false;
  c.skin_Alphamask_Created = false;
  if (auto* v = dynamic_cast<Window_Backpanel_View*>(c.view.data())) v->Set_Zoom_Offers_Window_Reshape(false);
}

bool Window_Backpanel::Get_Shows_Middle_Window_Section() { return Controls().shows_Middle_Window_Section; }
bool Window_Backpanel::Get_Shows_Bottom_Window_Section() { return Controls().shows_Bottom_Window_Section; }
std::uint32_t Window_Backpanel::Get_Middle_Window_Section_Height() { return Height_Of(kTheatre); }
// The 5 extra units are added only when the advert item exists. An item 60 high gives 65, while a
// skin without one gives 0 and so takes nothing off the window.
std::uint32_t Window_Backpanel::Get_Bottom_Window_Section_Height() {
  return Web(kAdvert) ? Height_Of(kAdvert) + 5 : 0;
}
bool Window_Backpanel::Get_Skin_Alphamask_Created() { return Controls().skin_Alphamask_Created; }
// Passing false lets Readjust_Window_Shape_Rect_If_Nonstacking_Window cut the shape once more.
void Window_Backpanel::Set_Skin_Alphamask_Created(bool created) { Controls().skin_Alphamask_Created = created; }

// A request to show is first turned into a request to hide when there is no theatre page, and only
// then compared with the stored flag. The flag is stored before the reshape at the end, because
// the reshape reads it to work out the hidden height.
void Window_Backpanel::Set_Shows_Middle_Window_Section(bool show) {
  auto& c = Controls();
  auto* ctl = app::Controller_Main_Window_View();
  // 1.
  if (!ctl || !ctl->Get_Current_Theater_HTML()) show = false;
  if (c.shows_Middle_Window_Section == show) return;
  c.shows_Middle_Window_Section = show;
  auto* v = c.view.data();
  if (show) {
    // 2.
    if (v) {
      // The dashboard image moves opposite to the two launch images: 1 against 2 here, 2 against 1
      // when hiding. The launch text is blanked here and restored on hiding.
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kDashBoard), 1);
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kAppLauncher), 2);
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kAppControl), 2);
      v->Update_Textfield_In_Panel("", std::string(kAppText));
    }
  } else {
    // 3.
    if (auto* w = Web(kTheatre)) w->Release_Visible_Webview_Item();
    // The web item above is released even without a view; only the artwork and text need one.
    if (v) {
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kDashBoard), 2);
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kAppLauncher), 1);
      v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kAppControl), 1);
      std::string label = app::Controller_Text("Ember_Hall_Default_Label_V_2_Skin");
      // An empty label or the "#####" marker is not drawn, so the text blanked on showing then
      // stays blank.
      if (!label.empty() && label != "#####") v->Update_Textfield_In_Panel(label, std::string(kAppText));
    }
  }
  // 4.
  Readjust_Window_Shape_Rect();
  // 5. The location-services combo box follows its item to the new position.
  if (c.mGPSComboBox && v)
    c.combobox_Is_Initialised_mGPSComboBox = Place_LBS_Combo_Box(*v, *c.mGPSComboBox, c.mGPSComboBox_Cover);
}

// Follows the same order as the middle section: downgrade without a page, leave if nothing
// changes, store the flag, then reshape. No artwork or combo box depends on this section.
void Window_Backpanel::Set_Shows_Bottom_Window_Section(bool show) {
  auto& c = Controls();
  auto* ctl = app::Controller_Main_Window_View();
  if (!ctl || !ctl->Get_Current_Advert_HTML()) show = false;
  if (c.shows_Bottom_Window_Section == show) return;
  c.shows_Bottom_Window_Section = show;
  if (!show)
    if (auto* w = Web(kAdvert)) w->Release_Visible_Webview_Item();
  Readjust_Window_Shape_Rect();
}

void Window_Backpanel::Readjust_Window_Shape_Rect() {
  // A true answer also proves the view controller exists, which is why ctl is used below without a
  // null test.
  if (!Stackable()) return;
  auto* ctl = app::Controller_Main_Window_View();
  auto& c = Controls();
  // Stays 0 at mini bar size, so the item and footer steps below then apply no section offset.
  std::int32_t hidden = 0;
  auto* w = app::Controller_Skin_Window();
  bool mini = w && w->Is_Window_Mini_Bar_Size();
  if (!mini) {
    // 1.
    if (!c.shows_Middle_Window_Section) hidden += std::int32_t(Get_Middle_Window_Section_Height());
    if (!c.shows_Bottom_Window_Section) hidden += std::int32_t(Get_Bottom_Window_Section_Height());
    skin::Skin_Rect background;
    ctl->Get_Main_Window_Large_Background_Size_From_Skin(&background);
    // The background size is read from the skin each time, so repeated calls do not shrink it
    // twice. With a hidden theatre of 200 and a hidden advert of 60 + 5, a height of 700 becomes
    // 435. If nothing would remain, the parent rectangle keeps its previous value.
    if (background.height <= float(hidden)) {
      Log("Error : slider group Y offsets specified as taller than default XML window height.");
    } else {
      background.height -= float(hidden);
      ctl->Set_Default_Parent_Window_Large_Image_Rect(background);
    }
  } else {
    // 2.
    skin::Skin_Rect background;
    ctl->Get_Minibar_Window_Background_Size_From_Skin(&background);
    ctl->Set_Default_Parent_Window_Minibar_Image_Rect(background);
  }
  // 3.
  skin::Skin_Window_Multimode* tree = Current_Size();
  if (tree) tree->Reposition_Every_Skin_Item_If_Needed(0, hidden, c.view.data());
  // 4.
  if (tree)
    if (auto* footer = dynamic_cast<skin::Bitmap_Skin_Object*>(tree->Get_Window_Items_By_Key_And_Redirect(std::string(kFooter)).get())) {
      // With either section shown the offset cancels y alone. With both hidden the hidden height
      // is taken off too: y 40 and hidden 265 give -305, and a y of 0 needs no call.
      float y = footer->Get_Location_Rect().y;
      if (c.shows_Middle_Window_Section || c.shows_Bottom_Window_Section)
        footer->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, -y, c.view.data());
      else if (y != 0)
        footer->Set_Item_Location_Offset_X_Y_Redraw_If_Changed(0, -y - float(hidden), c.view.data());
    }
  // 5.
  ctl->Readjust_Window_Shape_Rect_Alpha();
}

void Window_Backpanel::Readjust_Window_Shape_Rect_If_Nonstacking_Window() {
  auto& c = Controls();
  if (Stackable() || c.skin_Alphamask_Created) return;
  // Set before the corner test, so a skin without enforced corners is marked as handled too and is
  // not tested again until the flag is cleared.
  c.skin_Alphamask_Created = true;
  auto* ctl = app::Controller_Main_Window_View();
  if (ctl && ctl->Is_Skin_Choice_With_Enforced_Alpha_Mask_Corners()) ctl->Readjust_Window_Shape_Rect_Alpha();
}

}  // namespace main_window
