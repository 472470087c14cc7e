// Window_Backpanel: the skin layout after a load: default hidden states, the platform realignment
// of the large window, the two web-view sections of stackable skins, the advert section on demand
// and the items' initial states.
#include <cmath>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Skin_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"
#include "skin/Slider_Skin_Object.h"
#include "skin/Webkit_Skin_Object.h"

namespace main_window {

namespace {
constexpr const char* kTheatre = "skinbrowser:Theatre.Slider:Theater.WebBrowser";
constexpr const char* kAdvert = "skinbrowser:Advertising.Slider:Advertising.WebBrowser";
constexpr const char* kTopArt = "image:cdma grouping:WiFi_Background:2";
constexpr const char* kTheatreBackground = "image:Theatre.Slider:Theatre_Background";
constexpr const char* kAdvertBackground = "image:Advertising.Slider:Advertising_Background";
constexpr const char* kTheatreSlider = "UIPanel:Theatre.Slider:Theatre.Slider";
constexpr const char* kAdvertSlider = "UIPanel:Advertising.Slider:Advertising.Slider";

// The skin slots, or null while there is no skin controller; the helpers below pass that null on,
// so callers test only their final result.
skin::Main_Window_Skin_Slots* Slots() {
  auto* s = app::Controller_Skin();
  return s ? s->Get_Main_Window_Ref() : nullptr;
}
// Picks the large window's tree even while the mini bar is showing, whereas Current_Size follows
// the mode in use.
skin::Skin_Window_Multimode* Full_Size() {
  auto* skin_Slots = Slots();
  return skin_Slots ? skin_Slots->For_Mode(0, skin_Slots->current_Skin_Theme) : nullptr;
}
skin::Skin_Window_Multimode* Current_Size() {
  auto* skin_Slots = Slots();
  return skin_Slots ? skin_Slots->Current() : nullptr;
}
// Gives null for a missing tree, a missing item or an item of another type. The result is a
// borrowed pointer that the caller must not delete or keep beyond the tree's life.
template <class T>
T* Item(skin::Skin_Window_Multimode* tree, const char* key) {
  return tree ? dynamic_cast<T*>(tree->Get_Window_Items_By_Key_And_Redirect(std::string(key)).get()) : nullptr;
}
bool Mini_Bar() {
  auto* w = app::Controller_Skin_Window();
  return w && w->Is_Window_Mini_Bar_Size();
}
}  // namespace

bool Window_Backpanel::Set_Default_Hidden_Object_States_For_Known_Window_Items() {
  if (auto* skin_Slots = Slots()) {
    std::uint32_t theme = skin_Slots->current_Skin_Theme;
    // The theme is unsigned, so this admits theme 0 alone. Both window sizes are prepared,
    // whichever is showing, and a tree not loaded is passed over.
    if (theme < 1) {
      if (skin_Slots->skin_Fullsize[theme]) skin_Slots->skin_Fullsize[theme]->Set_Default_Hidden_Object_States_For_Known_Window_Items();
      if (skin_Slots->skin_Minibar[theme]) skin_Slots->skin_Minibar[theme]->Set_Default_Hidden_Object_States_For_Known_Window_Items();
    }
  }
  return true;
}

void Window_Backpanel::Set_Mac_Specific_Realignment_For_Known_Window_Items() {
  Set_Mac_Specific_Realignment_Larger_Window();
  Set_Mac_Specific_Realignment_Minibar_Window();
}

// Shifts items of the large window by rewriting their initial places from the original ones. Since
// the original rectangles are the input, the WiMAX button acts as a fixed reference for the first
// two steps.
void Window_Backpanel::Set_Mac_Specific_Realignment_Larger_Window() {
  skin::Skin_Window_Multimode* tree = Full_Size();
  if (!tree) return;
  auto wimax = tree->Get_Window_Items_By_Key_And_Redirect(std::string("imagebutton:RE.WiMax.Area:RE.WiMax.Button"));
  if (wimax) {
    skin::Skin_Rect w = wimax->Get_Original_Location_Rect();
    // 1.
    if (auto airplane = tree->Get_Window_Items_By_Key_And_Redirect(std::string("imagebutton:RE.Airplane.Area:RE.Airplane.Button"))) {
      skin::Skin_Rect a = airplane->Get_Original_Location_Rect();
      a.x = w.x;
      airplane->Set_Initial_Location_Rect(a);
    }
    // 2.
    if (auto message =
            tree->Get_Window_Items_By_Key_And_Redirect(std::string("text:RE.ClickConnectMessage.Area:RE.ClickConnectMessage.Text"))) {
      skin::Skin_Rect m = message->Get_Original_Location_Rect();
      m.x = w.x;
      // Centres the message vertically on the button: with the button at y 100 and 40 high, a
      // message 20 high goes to 100 + 20 - 10 = 110.
      m.y = w.y + w.height * 0.5f - m.height * 0.5f;
      message->Set_Initial_Location_Rect(m);
    }
  }
  // 3.
  auto* theatre_Slider = Item<skin::Slider_Skin_Object>(tree, kTheatreSlider);
  auto* advert_Slider = Item<skin::Slider_Skin_Object>(tree, kAdvertSlider);
  // All five items must exist, as the gap is only closed in a skin that has both sections.
  if (Item<skin::Webkit_Skin_Object>(tree, kTheatre) && Item<skin::Bitmap_Skin_Object>(tree, kTheatreBackground) &&
      Item<skin::Bitmap_Skin_Object>(tree, kAdvertBackground) && theatre_Slider && advert_Slider) {
    skin::Skin_Rect t = theatre_Slider->Get_Original_Location_Rect();
    skin::Skin_Rect a = advert_Slider->Get_Original_Location_Rect();
    // The shift brings the advert panel's far edge to the theatre's y: with t.y 300, a.y 50 and
    // a.height 100 it is 150, so the advert spans 200 to 300.
    advert_Slider->Move_Slider_Panel_Before_Attach(0, t.y - a.y - a.height, false);
  }
  // 4. (the Kestrel Canada edition only)
  auto& e = Editions();
  auto* c = app::Controller_Main_Window_View();
  auto* advert = Item<skin::Webkit_Skin_Object>(tree, kAdvert);
  // This step takes the advert's column out of the window: the background becomes narrower by the
  // advert's width and the items move left by as much. With a background of 900 and an advert of
  // 160, the width becomes 740 and the shift -160.
  if (e.Is_Skin_Choice_Kestrel_Canada() && c && advert && Item<skin::Bitmap_Skin_Object>(tree, kAdvertBackground) &&
      advert_Slider) {
    skin::Skin_Rect background;
    c->Get_Main_Window_Large_Background_Size_From_Skin(&background);
    float width = advert->Get_Original_Location_Rect().width;
    background.width -= width;
    c->Set_Default_Parent_Window_Large_Image_Rect_WidthChange(background, false);
    tree->Reposition_Every_Skin_Item_If_Needed(-std::int32_t(width), 0, Controls().view.data());
  }
}

// Loads the web pages of the sections that are shown, with top carrying the vertical offset from
// one step to the next. The answer is false when a shown section could not load; hidden sections
// do not count as failures.
bool Window_Backpanel::Connect_Web_View_Items() {
  skin::Skin_Window_Multimode* tree = Current_Size();
  auto* v = Controls().view.data();
  auto* c = app::Controller_Main_Window_View();
  // 1.
  int top = 0;
  if (auto* art = Item<skin::Bitmap_Skin_Object>(tree, kTopArt)) top = int(art->Get_Undistorted_Current_Nonscaled_Size().height);
  auto* theatre = Item<skin::Webkit_Skin_Object>(tree, kTheatre);
  auto* advert = Item<skin::Webkit_Skin_Object>(tree, kAdvert);
  // 2.
  if (Get_Shows_Bottom_Window_Section() && advert) advert->Set_Allow_Autoscrollbars(false);
  bool theatre_Loaded = true;
  // A hidden middle section still adds the theatre's height, so the advert's offset allows for it.
  if (!Get_Shows_Middle_Window_Section()) {
    // 3.
    if (theatre) top += int(theatre->Get_Original_Location_Rect().height);
  } else {
    // 4.
    int move = top - 2 + (Get_Shows_Bottom_Window_Section() ? 0 : int(Get_Bottom_Window_Section_Height()));
    std::optional<std::string> html = c ? c->Get_Current_Theater_HTML() : std::nullopt;
    // A missing view or page text counts as a failed load, but the advert is still tried below.
    // For the offset, a top of 40 and a hidden bottom section of height 60 give 40 - 2 + 60 = 98.
    theatre_Loaded = v && html && v->Reload_Possibly_New_Url_In_Panel(*html, kTheatre, move, false);
    auto* w = app::Controller_Skin_Window();
    skin::Skin_Rect image;
    if (w) {
      if (Mini_Bar()) w->Get_Default_Parent_Window_Minibar_Image_Rect(&image);
      else w->Get_Default_Parent_Window_Large_Image_Rect(&image);
    }
    float theatre_Y = theatre ? theatre->Get_Original_Location_Rect().y : 0;
    // From here top is measured from the background image and no longer from the art: an image
    // height of 500 and a theatre y of 300 give 205.
    top = int(image.height - theatre_Y) + 5;
  }
  // 5.
  if (Get_Shows_Bottom_Window_Section()) {
    std::optional<std::string> html = c ? c->Get_Current_Advert_HTML() : std::nullopt;
    // Returns at once on failure, so a theatre that did load does not hide a failed advert.
    if (!v || !html || !v->Reload_Possibly_New_Url_In_Panel(*html, kAdvert, top, false)) return false;
  }
  // 6.
  return theatre_Loaded;
}

// Shows or hides the advert and answers true on failure, the reverse of Connect_Web_View_Items.
// False also comes back when nothing was done: no slots, mode size 1 or no advert item. A refresh
// that fails while the advert is already attached falls through to the hiding steps, so the column
// does not stay with stale content.
bool Window_Backpanel::refreshAdvertWebViewItem(bool show) {
  auto* skin_Slots = Slots();
  if (!skin_Slots || skin_Slots->current_Mode_Size == 1) return false;
  skin::Skin_Window_Multimode* tree = skin_Slots->Current();
  auto* advert = Item<skin::Webkit_Skin_Object>(tree, kAdvert);
  if (!advert) return false;
  auto* v = Controls().view.data();
  auto* c = app::Controller_Main_Window_View();
  // Must be read before the reload, which may attach the view; it tells a first showing, which
  // needs a new layout, from a refresh in place.
  bool was_Attached = advert->Get_Web_View() != nullptr;
  bool failed = false;
  if (show) {
    // 1.
    advert->Release_Recent_Url_String();
    std::optional<std::string> html = c ? c->Get_Current_Advert_HTML() : std::nullopt;
    if (!html) {
      Log("Window_Backpanel::refreshAdvertWebViewItem: error - Get_Current_Advert_HTML returned nil.");
      failed = true;
    } else if (v && v->Reload_Possibly_New_Url_In_Panel(*html, kAdvert, 0, true)) {
      Log("Window_Backpanel::refreshAdvertWebViewItem: Reload_Possibly_New_Url_In_Panel success.");
    } else {
      Log("Window_Backpanel::refreshAdvertWebViewItem: error - Reload_Possibly_New_Url_In_Panel failed.");
      failed = true;
    }
    // 2.
    if (!failed && !was_Attached) {
      Log("Window_Backpanel::refreshAdvertWebViewItem: SHOW ad panel");
      QWidget* window = v ? v->window() : nullptr;
      // The window is hidden while its background and items change, so the intermediate layout is
      // not seen, and it is brought back to the front afterwards.
      if (window) window->hide();
      advert->Set_Allow_Autoscrollbars(false);
      skin::Skin_Rect background;
      if (c) {
        c->Get_Main_Window_Large_Background_Size_From_Skin(&background);
        // Here the background keeps the full width given by the skin, and the items below go back
        // to offset 0, undoing the shift made by hiding.
        c->Set_Default_Parent_Window_Large_Image_Rect_WidthChange(background, true);
      }
      if (tree) tree->Reposition_Every_Skin_Item_If_Needed(0, 0, v);
      if (window) {
        window->show();
        window->raise();
        window->activateWindow();
      }
    }
    // 3.
    if (!failed || !was_Attached) return failed;
  }
  // 4.
  Log("Window_Backpanel::refreshAdvertWebViewItem: HIDE ad panel");
  // The view is released before the window is narrowed, so the advert is gone when the items move
  // over.
  advert->Release_Visible_Webview_Item();
  // Comes from the original rectangle, so it does not depend on the view just released.
  float width = advert->Get_Original_Location_Rect().width;
  skin::Skin_Rect background;
  if (c) {
    c->Get_Main_Window_Large_Background_Size_From_Skin(&background);
    background.width -= width;
    c->Set_Default_Parent_Window_Large_Image_Rect_WidthChange(background, show);
  }
  if (tree) tree->Reposition_Every_Skin_Item_If_Needed(-std::int32_t(width), 0, v);
  // Still true when a failed refresh led here; a plain request to hide gives false.
  return failed;
}

void Window_Backpanel::initSkinStates() {
  Change_State_Via_Enum_For_All_Service_Panels();
  auto* v = Controls().view.data();
  if (v) {
    v->Change_Hidden_Status_For_Image_In_Panel("imagebutton:VPN.Area:RE.VPN", true);
    auto* c = app::Controller_Main_Window_View();
    // Without a controller, or with the preference not set, the automatic button starts in state
    // 0.
    bool automatic = c ? c->isPreferenceSet("Auto Connect", false) : false;
    v->Change_State_Via_Enum_For_Image_In_Panel(std::string("imagebutton:Automatic.Area:RE.Automatic"), automatic ? 1 : 0);
  }
  // Runs even without a view. Devices() returns a manager-less substitute while no source is set,
  // so no null test is needed.
  Controls().Devices().clearLastERI();
}

}  // namespace main_window
