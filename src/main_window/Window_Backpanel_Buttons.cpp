// Window_Backpanel: the window's buttons and indicators (states, visibility, tooltips), the
// internet-connectivity logic behind the two account buttons, the version-2 technology buttons with
// their press-and-hold, and the attachment of the other buttons and of the window controls.
#include <algorithm>

#include "controller_api/Controller_Main_Window_Services.h"
#include "controller_api/Controller_Main_Window_View_Services.h"
#include "controller_api/Controller_Skin_Window_Services.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/GPS_Search_Combo_Box.h"
#include "main_window/Topview_Coverup.h"
#include "skin/Bitmap_Skin_Object.h"

namespace main_window {

namespace {
// Key passed where the current skin has no item of its own for an indicator, so the call to the
// view can keep the same form in each skin.
constexpr const char* kUnused = "***UNUSED***";
// These strings are lookup keys handed to the view unchanged. Spellings such as "fuelguage" or
// "VertSepatator" are part of the key, and altering one here alone would address a different item.
constexpr const char* kRoaming = "image:cdma grouping:GPRS Roaming";
constexpr const char* kVpn = "imagebutton:MultiMode Panel:VPNButton";
constexpr const char* kWiFiClose = "imagebutton:MultiMode Panel:WiFi Close";
constexpr const char* kGpsButtonV1 = "imagebutton:MultiMode Panel:GPS.Button";
constexpr const char* kAppsButton = "imagebutton:MultiMode Panel:Applications button";
constexpr const char* kGpsPrivacy = "image:MultiMode Panel:GPS.Privacy";
constexpr const char* kLockStatus = "imagebutton:cdma grouping:GPRS lockStatus";
constexpr const char* kGpsV2 = "imagebutton:GPS.Area:RE.GPS";
constexpr const char* kGpsDropDown = "imagebutton:GPS.Area:RE.GPSDropDown";
constexpr const char* kLbsServices = "imagebutton:LBS.Area:RE.LBSServices";
constexpr const char* kVertSeparator = "imagebutton:LBS.Area:RE.VertSepatator";
constexpr const char* kLbsFind = "imagebutton:LBS.Area:RE.Find";
constexpr const char* kAppText = "text:Launch.Area:RE.AppText";
constexpr const char* kMyAccount = "imagebutton:cdma grouping:myaccount";
constexpr const char* kFuelGauge = "imagebutton:cdma grouping:fuelguage";
constexpr const char* kClose = "imagebutton:cdma grouping:Close";
constexpr const char* kMinimize = "imagebutton:cdma grouping:Minimize";
constexpr const char* kMaximize = "imagebutton:cdma grouping:Maximize";

// Ties a technology number to the two skin items its popup menu needs: the button itself and its
// profiles item.
struct Technology_Button_Keys {
  int technology;
  const char* button;
  const char* profiles;
};
// The numbers are not contiguous, as there is no entry for 3, so the table is searched by value
// and must not be indexed by technology.
constexpr Technology_Button_Keys kTechnology_Buttons[] = {
    {1, "imagebutton:RE.WiMax.Area:RE.WiMax.Button", "imagebutton:RE.WiMax.Area:RE.WiMax.TechProfiles"},
    {2, "imagebutton:RE.Mobile.Area:RE.Mobile.Button", "imagebutton:RE.Mobile.Area:RE.Mobile.TechProfiles"},
    {4, "imagebutton:RE.WiFi.Area:RE.WiFi.Button", "imagebutton:RE.WiFi.Area:RE.WiFi.TechProfiles"},
    {5, "imagebutton:RE.Ethernet.Area:RE.Ethernet.Button", "imagebutton:RE.Ethernet.Area:RE.Ethernet.TechProfiles"},
    {6, "imagebutton:RE.Dialup.Area:RE.Dialup.Button", "imagebutton:RE.Dialup.Area:RE.Dialup.TechProfiles"},
};
// Returns a pointer into the constant table, which stays valid for the whole run, or null for a
// number without an entry. Callers have to test for null.
const Technology_Button_Keys* Keys_For(int technology) {
  for (const auto& k : kTechnology_Buttons)
    if (k.technology == technology) return &k;
  return nullptr;
}

// Turns the untyped sender of a skin action back into a bitmap item. The pointer must have been a
// Skin_Item_Protocol pointer when it became void*, since the static_cast cannot check that. A null
// sender or another kind of item gives null.
skin::Bitmap_Skin_Object* Bitmap_Sender(void* sender) {
  return sender ? dynamic_cast<skin::Bitmap_Skin_Object*>(static_cast<skin::Skin_Item_Protocol*>(sender)) : nullptr;
}

bool Classic(app::Controller_Main_Window_Services& e) { return e.Is_Skin_Choice_Product_Classic_Tarvel(); }
}  // namespace

// Creates the shared control state on first use, so the methods below can call this without
// checking for it. The view inside may still be null and is tested separately.
Window_Backpanel::Window_Controls& Window_Backpanel::Controls() {
  if (!window_Controls) window_Controls = std::make_shared<Window_Controls>();
  return *window_Controls;
}

// ------------------------------------------------------------------------------- indicators

void Window_Backpanel::Change_State_Via_Enum_For_GPRS_Roaming_Indicator(std::uint32_t state) {
  // A state above 2 is only logged here. The classic branch then passes it on as it is, while the
  // last line of this function limits it to 2.
  if (state > 2) Log("Change_State_Via_Enum_For_GPRS_Roaming_Indicator : State possibly too large for XML definition.");
  auto& e = Editions();
  auto* v = Controls().view.data();
  if (Classic(e)) {
    if (!v) return;
    v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kRoaming), state);
    if (auto* b = dynamic_cast<skin::Bitmap_Skin_Object*>(v->Get_Item_Item_Via_Key(std::string(kRoaming)).get())) {
      // The hidden status is written only when it has to change. A visible icon with state 0 gives
      // true == true and is hidden; an invisible icon with state 1 gives false == false and is
      // shown; the other two combinations are already right.
      bool visible = !b->Get_Invisible();
      if (visible == (state == 0)) v->Change_Image_Hidden_Status_Lightweight_Style(kRoaming, state == 0);
    }
    return;
  }
  if (e.Is_Skin_Choice_Product_2_28_Tarvel()) return;
  if (v) v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kUnused), std::min<std::uint32_t>(state, 2));
}

// The empty string covers both a skin without the indicator and the lack of a current device, so
// the device is asked for its legend only when there is one.
std::string Window_Backpanel::Calculate_Tooltip_For_GPRS_Roaming_Indicator(void*) {
  if (!Classic(Editions()) || !Controls().Devices().Has_Current_Device()) return "";
  return Controls().Devices().Current_Device_Roaming_Legend();
}

namespace {
// Wraps a plain text function in the form the view expects. The function runs on each tooltip
// request, not at attachment, so the text can follow the device. The optional it returns is always
// filled, even if the text is empty.
skin::Skin_Tooltip_Action Tooltip_Of(std::function<std::string()> text) {
  return [text = std::move(text)](const void*, skin::Skin_Item_Protocol&) -> std::optional<std::string> {
    return text();
  };
}
}  // namespace

// The callback captures this, so the tooltip must be disconnected before the window goes away.
// Attach and disconnect choose the key by the same skin test and therefore have to run under the
// same skin choice to address the same item.
void Window_Backpanel::Attach_Tooltip_For_GPRS_Roaming_Indicator() {
  if (auto* v = Controls().view.data())
    v->Connect_Target_In_Panel_With_Active_Tooltip(
        this, Tooltip_Of([this] { return Calculate_Tooltip_For_GPRS_Roaming_Indicator(nullptr); }),
        Classic(Editions()) ? kRoaming : kUnused);
}
void Window_Backpanel::Disconnect_Tooltip_For_GPRS_Roaming_Indicator() {
  if (auto* v = Controls().view.data())
    v->Disconnect_Target_In_Panel_With_Active_Tooltip(Classic(Editions()) ? kRoaming : kUnused);
}
// The tooltip is a single space rather than an empty string, so the button has a text of its own
// that shows no words.
void Window_Backpanel::Attach_Tooltip_For_GPRS_VPN_Button() {
  if (auto* v = Controls().view.data())
    v->Connect_Target_In_Panel_With_Active_Tooltip(this, Tooltip_Of([] { return std::string(" "); }), kVpn);
}
void Window_Backpanel::Disconnect_Tooltip_For_GPRS_VPN_Button() {
  if (auto* v = Controls().view.data()) v->Disconnect_Target_In_Panel_With_Active_Tooltip(kVpn);
}
// The item belongs to the classic skin alone, so both this method and its counterpart leave other
// skins untouched.
void Window_Backpanel::Attach_Tooltip_For_Close_Window_Button() {
  if (!Classic(Editions())) return;
  if (auto* v = Controls().view.data())
    v->Connect_Target_In_Panel_With_Active_Tooltip(this, Tooltip_Of([] { return std::string(" "); }), kWiFiClose);
}
void Window_Backpanel::Disconnect_Tooltip_For_Close_Window_Button() {
  if (!Classic(Editions())) return;
  if (auto* v = Controls().view.data()) v->Disconnect_Target_In_Panel_With_Active_Tooltip(kWiFiClose);
}

namespace {
// A missing view counts as failure and gives false. With a view, the result is whatever the view
// reports for the key.
bool Set_State(skin::Skinnable_Window_View* v, const std::string& key, std::uint32_t state) {
  return v && v->Change_State_Via_Enum_For_Image_In_Panel(key, state);
}
bool Hide(skin::Skinnable_Window_View* v, const std::string& key) {
  return v && v->Change_Hidden_Status_For_Image_In_Panel(key, true);
}
}  // namespace

// The methods from here to the apps button mostly pair one fixed key with a helper above. Those
// returning bool pass on the view's answer, which is also false when there is no view.
bool Window_Backpanel::Change_State_Via_Enum_For_GPRS_Cdma_Grouping_Tab(std::uint32_t state) {
  return Set_State(Controls().view, "groupingbutton:cdma grouping:GPRS button", state);
}
bool Window_Backpanel::Change_State_Via_Enum_For_GPRS_Bookmarks_Cdma_Grouping(std::uint32_t state) {
  return Set_State(Controls().view, "imagebutton:cdma grouping:GPRS Bookmarks", state);
}
bool Window_Backpanel::Hide_GPRS_Bookmarks_Cdma_Grouping() {
  return Hide(Controls().view, "imagebutton:cdma grouping:GPRS Bookmarks");
}
bool Window_Backpanel::Hide_Redundant_GPRS_Background_Cdma_Grouping() {
  return Hide(Controls().view, "image:cdma grouping:GPRS_Background");
}
bool Window_Backpanel::Hide_GPS_Status_Icon_Cdma_Grouping() { return Hide(Controls().view, kGpsPrivacy); }
// Values above 2 are limited to 2, the state Hide_GPS_Privacy_Icon uses, so an out-of-range value
// such as 5 looks the same as a hidden icon.
void Window_Backpanel::Change_State_GPS_Privacy_Icon(std::uint32_t state) {
  Set_State(Controls().view, kGpsPrivacy, std::min<std::uint32_t>(state, 2));
}
// Hides by choosing state 2 and leaves the item's hidden status alone.
// Hide_GPS_Status_Icon_Cdma_Grouping acts on the same item but sets that status, so the two are
// not interchangeable.
void Window_Backpanel::Hide_GPS_Privacy_Icon() { Set_State(Controls().view, kGpsPrivacy, 2); }
void Window_Backpanel::Change_Device_Lock_Status_Icon(std::uint32_t state) {
  Set_State(Controls().view, kLockStatus, std::min<std::uint32_t>(state, 2));
}
// True hides the icon and false shows it. It sets the invisible status, which is a different call
// from the hidden status used by the Hide helper.
bool Window_Backpanel::Hide_Show_Device_Lock_Status_Icon_Cdma_Grouping(bool hide) {
  auto* v = Controls().view.data();
  return v && v->Set_Invisible_Status_For_Image_In_Panel(kLockStatus, hide);
}
void Window_Backpanel::Hide_Window_Controls() { Hide(Controls().view, kWiFiClose); }
// The window control and the three menu popups below accept only states 0 and 1, so anything
// larger is treated as 1.
void Window_Backpanel::Change_State_Via_Enum_For_Window_Controls(std::uint32_t state) {
  Set_State(Controls().view, kWiFiClose, std::min<std::uint32_t>(state, 1));
}
void Window_Backpanel::Hide_File_Menu_Popup() { Hide(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuFile"); }
void Window_Backpanel::Change_State_Via_Enum_For_File_Menu_Popup(std::uint32_t state) {
  Set_State(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuFile", std::min<std::uint32_t>(state, 1));
}
void Window_Backpanel::Hide_Help_Menu_Popup() { Hide(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuHelp"); }
void Window_Backpanel::Change_State_Via_Enum_For_Help_Menu_Popup(std::uint32_t state) {
  Set_State(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuHelp", std::min<std::uint32_t>(state, 1));
}
void Window_Backpanel::Hide_Tools_Menu_Popup() { Hide(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuTools"); }
void Window_Backpanel::Change_State_Via_Enum_For_Tools_Menu_Popup(std::uint32_t state) {
  Set_State(Controls().view, "imagebutton:MultiMode Panel:WiFi MenuTools", std::min<std::uint32_t>(state, 1));
}
// The action is moved into the view, which calls it with the sender. The target identifies who
// receives it, and a missing view gives false without storing anything.
bool Window_Backpanel::Connect_Action_And_Target_For_GPS_Button_Cdma_Grouping(void* target,
                                                                               std::function<void(void*)> action) {
  auto* v = Controls().view.data();
  return v && v->Connect_Target_In_Panel_With_Optional_Actions(target, std::move(action), kGpsButtonV1);
}
bool Window_Backpanel::Connect_Action_And_Target_For_Apps_Button_Cdma_Grouping(void* target,
                                                                                std::function<void(void*)> action) {
  auto* v = Controls().view.data();
  return v && v->Connect_Target_In_Panel_With_Optional_Actions(target, std::move(action), kAppsButton);
}
bool Window_Backpanel::Disconnect_Target_For_Apps_Button_Cdma_Grouping() {
  auto* v = Controls().view.data();
  return v && v->Disconnect_Target_In_Panel_With_Optional_Actions(kAppsButton);
}

bool Window_Backpanel::Change_State_Via_Enum_For_GPRS_Connect_Cdma_Grouping(std::uint32_t state) {
  // The Ostrowave and 2.28 Tarvel skins draw their connect buttons per technology: no classic key.
  auto& e = Editions();
  // Both paths return false, meaning no button was changed. The early return merely keeps these
  // two skins from writing the log line.
  if (e.Is_Skin_Choice_Product_Ostrowave() || e.Is_Skin_Choice_Product_2_28_Tarvel()) return false;
  Log("Change_State_Via_Enum_For_GPRS_Connect_Cdma_Grouping : no classic connect button in this build");
  return false;
}

void Window_Backpanel::Change_State_Apps_Button_Cdma_Grouping(std::uint32_t state) {
  Set_State(Controls().view, kAppsButton, state);
}
// The V1 button is limited to states 0 to 7. The V2 button below takes its state unchecked, so its
// callers must pass a valid one.
void Window_Backpanel::Change_State_GPS_Button_Cdma_Grouping_V1(std::uint32_t state) {
  Set_State(Controls().view, kGpsButtonV1, std::min<std::uint32_t>(state, 7));
}
void Window_Backpanel::Change_State_GPS_Button_Cdma_Grouping_V2(std::uint32_t state) {
  Set_State(Controls().view, kGpsV2, state);
}
void Window_Backpanel::Change_State_GPS_Vertical_Line_Separater_V2(std::uint32_t state) {
  Set_State(Controls().view, kVertSeparator, state);
}

// The classic skin has one GPS item, while the others split it into a button and a drop-down arrow
// that must be shown or hidden together. Hide_GPS_Button_Cdma_Grouping takes the same two paths.
void Window_Backpanel::Show_GPS_Button_Cdma_Grouping() {
  auto* v = Controls().view.data();
  if (!v) return;
  if (Classic(Editions())) {
    v->Change_Hidden_Status_For_Image_In_Panel(kGpsButtonV1, false);
  } else {
    v->Change_Image_Hidden_Status_Lightweight_Style(kGpsV2, false);
    v->Change_Image_Hidden_Status_Lightweight_Style(kGpsDropDown, false);
  }
}
void Window_Backpanel::Hide_GPS_Button_Cdma_Grouping() {
  auto* v = Controls().view.data();
  if (!v) return;
  if (Classic(Editions())) {
    v->Change_Hidden_Status_For_Image_In_Panel(kGpsButtonV1, true);
  } else {
    v->Change_Image_Hidden_Status_Lightweight_Style(kGpsV2, true);
    v->Change_Image_Hidden_Status_Lightweight_Style(kGpsDropDown, true);
  }
}

bool Window_Backpanel::Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(std::uint32_t state) {
  auto& e = Editions();
  auto* c = app::Controller_Main_Window_View();
  bool fenwick = c && c->Is_Skin_Choice_Product_Fenwick_Cellular();
  if (e.Is_Skin_Choice_Product_Velm_Tarvel() && !fenwick) {
    // In this skin, unless the view controller reports Fenwick, four input states share three
    // pictures: 0 stays 0, 1 and 2 become 1, and 3 becomes 2. Values from 4 up pass through
    // unchanged.
    if (state == 1 || state == 2) state = 1;
    else if (state == 3) state = 2;
  }
  Set_State(Controls().view, kUnused, state);
  // True is returned whether or not the view accepted the state, so callers cannot use the result
  // to detect a missing light.
  return true;
}

void Window_Backpanel::Change_State_GPS_Button_Cdma_Grouping(std::uint32_t state, std::uint32_t hardware) {
  auto* v = Controls().view.data();
  if (!v) return;
  // GPS counts as absent for state 0 combined with hardware 2, or for state 99 with any hardware.
  // State 0 with hardware 1 therefore still counts as present.
  bool no_Gps = (state == 0 && hardware == 2) || state == 99;
  if (Classic(Editions())) {
    // The classic skin hides its button only for the pair 99 and 2. The other absent cases, such
    // as 0 with 2, keep it visible in state 3, and a usable GPS shows state 0 whatever the
    // incoming number.
    if (state == 99 && hardware == 2) {
      v->Change_Hidden_Status_For_Image_In_Panel(kGpsButtonV1, true);
      Change_State_GPS_Button_Cdma_Grouping_V1(3);
    } else if (no_Gps) {
      v->Change_Hidden_Status_For_Image_In_Panel(kGpsButtonV1, false);
      Change_State_GPS_Button_Cdma_Grouping_V1(3);
    } else {
      v->Change_Hidden_Status_For_Image_In_Panel(kGpsButtonV1, false);
      Change_State_GPS_Button_Cdma_Grouping_V1(0);
    }
    return;
  }
  // V2 does not limit its argument, so the marker 99 is replaced by 0 before it can reach the
  // skin. State 4 with GPS present goes through as 4.
  Change_State_GPS_Button_Cdma_Grouping_V2(no_Gps ? 0 : state);
  v->Change_Image_Hidden_Status_Lightweight_Style(kGpsV2, no_Gps);
  v->Change_Image_Hidden_Status_Lightweight_Style(kGpsDropDown, no_Gps);
  v->Change_Image_Hidden_Status_Lightweight_Style(kLbsServices, no_Gps);
  // The combo box is a real widget above the skin rather than a skin item, so hiding its
  // background item does not cover it and it needs its own call.
  if (no_Gps) Hide_LBSServices_Combobox_Skin_Version_2();
  else Unhide_LBSServices_Combobox_Skin_Version_2();
  v->Change_Text_Hidden_Status_Heavyweight_Offscreen_Style(kAppText, no_Gps);
  Change_State_GPS_Vertical_Line_Separater_V2(no_Gps ? 1 : 0);
  v->Change_Image_Hidden_Status_Lightweight_Style(kVertSeparator, no_Gps);
  v->Change_Image_Hidden_Status_Lightweight_Style(kLbsFind, no_Gps);
}

// ------------------------------------------------------------------- location-services combo box

// Places the combo box and its cover over the services item; false while the item is missing or
// not placed yet.
bool Place_LBS_Combo_Box(skin::Skinnable_Window_View& v, QWidget& combo, QWidget* cover) {
  // The lookup can fail because the key is absent or because the item is not a bitmap. Both give
  // false, as does an empty rectangle, and nothing has been moved by then, so the caller can
  // simply try again.
  auto* item = dynamic_cast<skin::Bitmap_Skin_Object*>(v.Get_Item_Item_Via_Key(std::string(kLbsServices)).get());
  if (!item) return false;
  const skin::Skin_Rect r = item->Get_Resized_Location_Rect(nullptr);
  if (r.width <= 0 || r.height <= 0) return false;
  // The item's rectangle is in skin coordinates and must be converted before it can serve as
  // widget geometry. The cover gets the same frame so that it lies exactly over the combo box.
  const QRect frame = v.To_Widget_Rect(r).toRect();
  combo.setGeometry(frame);
  if (cover) cover->setGeometry(frame);
  // The menu font follows the frame's height.
  QFont font = combo.font();
  // A frame 24 high gives a 16 pixel font, and one 18 high gives 12. For very low frames the
  // subtraction would reach zero or less, which Qt does not accept as a pixel size, hence the
  // minimum of 1.
  font.setPixelSize(std::max(1, frame.height() > 18 ? frame.height() - 8 : frame.height() - 6));
  combo.setFont(font);
  return true;
}

// First of two steps: it creates the widgets once the skin has the item, even if that has no size
// yet. Placing and showing them is left to Attach_Late_Stage_Items_Skin_Version_2. Repeated calls
// return true without creating a second combo box.
bool Window_Backpanel::Make_LBS_Combo_Box_When_Its_Item_Exists() {
  auto& c = Controls();
  if (c.mGPSComboBox) return true;
  auto* v = c.view.data();
  if (!v || !v->Get_Item_Item_Via_Key(std::string(kLbsServices))) return false;
  // The combo box gets a function instead of a device pointer, so it reads the current value from
  // the controls each time it asks. The function captures this, so the combo box must not outlive
  // the window object.
  auto* combo = new GPS_Search_Combo_Box([this] { return Controls().devices; }, v);
  combo->setFrame(false);
  combo->setMaxVisibleItems(6);
  QPalette pal = combo->palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, Qt::white);
  combo->setPalette(pal);
  combo->setEditText("Edit Or Select");
  c.mGPSComboBox = combo;
  c.mGPSComboBox_Cover = new Topview_Coverup(v);  // above the combo box
  // Out of sight until placed over its item (a child shows with its window otherwise).
  combo->hide();
  c.mGPSComboBox_Cover->hide();
  return true;
}

// Meant to be called repeatedly until the skin is laid out. It returns true even when nothing
// could be placed yet, so progress shows only in the initialised flag, which is set once placement
// succeeds.
bool Window_Backpanel::Attach_Late_Stage_Items_Skin_Version_2() {
  auto& c = Controls();
  auto* v = c.view.data();
  if (c.combobox_Is_Initialised_mGPSComboBox || !v) return true;
  if (!Make_LBS_Combo_Box_When_Its_Item_Exists()) return true;
  if (Place_LBS_Combo_Box(*v, *c.mGPSComboBox, c.mGPSComboBox_Cover)) {
    c.combobox_Is_Initialised_mGPSComboBox = true;
    c.mGPSComboBox->show();
    if (c.mGPSComboBox_Cover) {
      c.mGPSComboBox_Cover->show();
      // Raised after both are shown, because the cover must be above the combo box in the stacking
      // order.
      c.mGPSComboBox_Cover->raise();
    }
  }
  return true;
}

bool Window_Backpanel::Detach_Late_Stage_Items_Skin_Version_2() {
  auto& c = Controls();
  // Deleting a null pointer does nothing in C++, so this also works when the widgets were never
  // made. Clearing the flag lets the next attach create and place them afresh.
  delete c.mGPSComboBox_Cover.data();
  delete c.mGPSComboBox.data();
  c.combobox_Is_Initialised_mGPSComboBox = false;
  return true;
}

void Window_Backpanel::Reinitialize_Attached_Text_Edits_If_Needed() {
  auto& c = Controls();
  // Runs only when the combo box exists but is not marked as placed. It never creates one, and it
  // updates geometry and font only. A failed placement leaves the flag false, so a later call
  // tries again.
  if (!Editions().Is_Skin_Choice_Product_Velm_Tarvel() || !c.mGPSComboBox || c.combobox_Is_Initialised_mGPSComboBox)
    return;
  if (auto* v = c.view.data())
    c.combobox_Is_Initialised_mGPSComboBox = Place_LBS_Combo_Box(*v, *c.mGPSComboBox, c.mGPSComboBox_Cover);
}

void Window_Backpanel::Hide_LBSServices_Combobox_Skin_Version_2() {
  auto& c = Controls();
  // Despite the name the widget is not hidden; its text is emptied. This happens only once the
  // combo box has been placed.
  if (c.combobox_Is_Initialised_mGPSComboBox && c.mGPSComboBox) c.mGPSComboBox->setEditText("");
}

void Window_Backpanel::Unhide_LBSServices_Combobox_Skin_Version_2() {
  auto& c = Controls();
  // Late placement is tried first, so the text below can also reach a combo box created by this
  // very call. Setting the prompt replaces whatever text was in the box.
  if (!c.combobox_Is_Initialised_mGPSComboBox) Attach_Late_Stage_Items_Skin_Version_2();
  if (c.mGPSComboBox) c.mGPSComboBox->setEditText("Edit Or Select");
}

// ----------------------------------------------------------------------- internet connectivity

void Window_Backpanel::Set_GUI_States_Internet_Connectivity_Possible_OS_Devices(bool possible) {
  auto& c = Controls();
  // An unchanged value returns before the time stamp is touched, so the stored time is that of the
  // last real change and the GUI is not recalculated for repeats.
  if (c.internet_Pathway_Valid[0] == possible) return;
  // Slot 0 describes the operating system's own devices, so no device is recorded. Slot 1 belongs
  // to the method below, which stores the device it was given.
  c.internet_Pathway_Device[0] = nullptr;
  c.internet_Pathway_Valid_Transition_Time[0] = Now_Nanoseconds();
  c.internet_Pathway_Valid[0] = possible;
  Set_GUI_States_Internet_Connectivity();
}

void Window_Backpanel::Set_GUI_States_Internet_Connectivity_Possible(bool possible, devices::DeviceController* device) {
  auto& c = Controls();
  // Without a controller all modems are taken to be offline, so the effective value is simply the
  // one passed in. With one, a report of false is overridden to true while at least one modem is
  // not offline.
  auto* ctl = app::Controller_Main_Window_View();
  // 1.
  bool effective = possible || !(ctl ? ctl->Determine_All_Modems_Offline() : true);
  // 2.
  if (effective != c.internet_Pathway_Valid[1]) {
    c.internet_Pathway_Device[1] = device;
    c.internet_Pathway_Valid_Transition_Time[1] = Now_Nanoseconds();
    // Only a change from valid to invalid asks for a check of the internet path. The test reads
    // the old value in slot 1, so it has to come before the assignment below.
    if (c.internet_Pathway_Valid[1] && !effective && ctl) ctl->Schedule_Internet_Path_Validation_Check();
    c.internet_Pathway_Valid[1] = effective;
    // The slot is updated first, because this call may read it when there is no device manager.
    Set_GUI_States_Internet_Connectivity();
    return;
  }
  // 3.
  std::uint64_t now = Now_Nanoseconds();
  // A stored 0 means no recheck has happened yet, so the first call always passes. After a recheck
  // at 10 s, a call at 13 s returns here and one at 16 s goes on.
  if (c.g_Timer_Start_Last_Data_Source_Recheck != 0 && now - c.g_Timer_Start_Last_Data_Source_Recheck < 5'000'000'000ull)
    return;
  c.g_Timer_Start_Last_Data_Source_Recheck = now;
  if (!mDeviceManager) return;
  bool tree_Valid = mDeviceManager->anyValidConnectionCheckingCurrentTechnology(true, true);
  // Nothing is left to do when both sources agree, or when the device manager sees a connection
  // that the GUI already shows. A further check is wanted only for a real mismatch, such as no
  // valid connection in the device manager while the effective value is true.
  if ((!tree_Valid && !effective) || (tree_Valid && effective) ||
      (tree_Valid && c.internet_Connectivity_For_Recent_Gui_Layout_Ready &&
       c.internet_Connectivity_For_Recent_Gui_Layout_Value))
    return;
  // 4.
  if (c.g_Timer_Start_Last_TCPIP_Revalidation != 0 && now - c.g_Timer_Start_Last_TCPIP_Revalidation < 50'000'000'000ull)
    return;
  // The stamp is set only when a check is actually due, so mismatches ask for a new validation at
  // most once in 50 seconds. The check on a lost path above does not count towards this limit.
  c.g_Timer_Start_Last_TCPIP_Revalidation = now;
  if (ctl) ctl->Schedule_Internet_Path_Validation_Check();
}

void Window_Backpanel::Set_GUI_States_Internet_Connectivity(bool given, bool valid) {
  // The account and usage buttons are handled here for this skin alone; in others the stored
  // layout values are left as they were.
  if (!Editions().Is_Skin_Choice_Product_Ostrowave()) return;
  auto& c = Controls();
  // 1.
  bool connectivity = mDeviceManager ? mDeviceManager->anyValidConnectionCheckingCurrentTechnology(true, true)
                                     : (c.internet_Pathway_Valid[0] || c.internet_Pathway_Valid[1] ||
                                        c.internet_Pathway_Valid[2]);
  // The old values are saved before they are overwritten, since the decision to redraw the service
  // panels compares them with the new ones.
  bool was_Ready = c.internet_Connectivity_For_Recent_Gui_Layout_Ready;
  bool was_Value = c.internet_Connectivity_For_Recent_Gui_Layout_Value;
  // 2.
  if (!connectivity) {
    // A caller can supply its own finding through the two arguments. Given and valid both true
    // counts as proof even when no connection was found in step 1.
    bool proven = given && valid;
    // Proof leads on to step 3 only while the buttons are still unattached. In every other case
    // the layout is recorded as known and without connectivity, and the method ends here.
    if (!proven || c.has_Attached_Network_Gui_Buttons) {
      c.internet_Connectivity_For_Recent_Gui_Layout_Ready = true;
      c.internet_Connectivity_For_Recent_Gui_Layout_Value = false;
      // Panels are redrawn only for a caller that supplied a finding, and then on the first
      // layout, on proof, or when connectivity was showing before. An unchanged negative result is
      // thus drawn once.
      if (given && (!was_Ready || proven || was_Value)) Change_State_Via_Enum_For_All_Service_Panels(given, valid);
      return;
    }
  }
  // 3.
  if (auto* v = c.view.data()) {
    // State 1 is set together with the action for each button. Should the view be missing, this is
    // skipped, yet the flags below are still set.
    v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kMyAccount), 1);
    v->Connect_Target_In_Panel_With_Optional_Actions(
        this, [this](void* s) { Display_My_Account_Url_Button_Skin(s); }, kMyAccount);
    v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kFuelGauge), 1);
    v->Connect_Target_In_Panel_With_Optional_Actions(
        this, [this](void* s) { Display_My_Usage_Url_Button_Skin(s); }, kFuelGauge);
  }
  c.internet_Connectivity_For_Recent_Gui_Layout_Ready = true;
  c.internet_Connectivity_For_Recent_Gui_Layout_Value = true;
  c.has_Attached_Network_Gui_Buttons = true;
  // Connecting the buttons repeats on each positive pass, but the panels are redrawn only when the
  // layout was unknown or showed no connectivity before.
  if (given && (!was_Ready || !was_Value)) Change_State_Via_Enum_For_All_Service_Panels(given, valid);
}

// The return value says whether a layout has been determined at all, and the output holds the
// connectivity. Check the return value first, because after a reset the output is false without
// meaning offline. A null pointer is accepted.
bool Window_Backpanel::Get_GUI_States_Any_Internet_Connectivity(bool* connectivity) {
  auto& c = Controls();
  if (connectivity) *connectivity = c.internet_Connectivity_For_Recent_Gui_Layout_Value;
  return c.internet_Connectivity_For_Recent_Gui_Layout_Ready;
}
void Window_Backpanel::Set_GUI_States_Any_Internet_Connectivity(bool connectivity) {
  Controls().internet_Connectivity_For_Recent_Gui_Layout_Value = connectivity;
  Controls().internet_Connectivity_For_Recent_Gui_Layout_Ready = true;
}
// Clearing the ready flag makes the next Set_GUI_States_Internet_Connectivity treat its result as
// the first one, so a supplied finding redraws the panels even if the value is the same.
void Window_Backpanel::Reset_GUI_States_Any_Internet_Connectivity() {
  Controls().internet_Connectivity_For_Recent_Gui_Layout_Value = false;
  Controls().internet_Connectivity_For_Recent_Gui_Layout_Ready = false;
}

void Window_Backpanel::Display_My_Account_Url_Button_Skin(void* sender) {
  auto* b = Bitmap_Sender(sender);
  // The action arrives for both press and release, and only the release may open the page,
  // otherwise one click would open it twice. A sender that is not a bitmap item has no mouse state
  // and goes straight through.
  if (b && b->Get_Recent_Mouse_Event_Was_Down()) return;
  auto* c = app::Controller_Main_Window_View();
  if (!c) return;
  Log("Display_My_Account_Url_Button_Skin button pressed. add deferred connect request if not dialed or not internet, "
      "else hide !");
  c->showMyAccount();
}

void Window_Backpanel::Display_My_Usage_Url_Button_Skin(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (b && b->Get_Recent_Mouse_Event_Was_Down()) return;
  auto* c = app::Controller_Main_Window_View();
  if (!c) return;
  Log("Display_My_Usage_Url_Button_Skin button pressed. add deferred connect request if not dialed or not internet, "
      "else hide !");
  c->showMyUsage();
}

// ------------------------------------------------------------------- technology buttons (version 2)

void Window_Backpanel::Toggle_Technology_Button_Skin_V2(void* sender, int technology) {
  auto* b = Bitmap_Sender(sender);
  auto* v = Controls().view.data();
  if (!b || !v) return;
  // Stopped on both events: a release must cancel the pending menu, and a new press must not leave
  // an earlier timer running.
  v->Stop_Mousepress_Timer();
  if (b->Get_Recent_Mouse_Event_Was_Down()) {
    // The mark from an earlier hold is cleared before the new timer starts; otherwise the next
    // short tap would be mistaken for the end of a hold and ignored.
    b->Set_Recent_Mouse_Down_Timer_Triggered(false);
    // The sender is a raw pointer, so it is looked up again through its key to obtain the view's
    // own handle for the timer.
    auto item = v->Get_Item_Item_Via_Key(v->Get_First_Key_Via_Item(b, nullptr));
    v->Start_Mousepress_Timer([this, technology](void* i) { Technology_Button_Skin_V2_Timeout(i, technology); }, item);
    return;
  }
  // The hold has already been dealt with by the timer, so this release must not also change the
  // connection.
  if (b->Get_Recent_Mouse_Down_Timer_Triggered()) return;
  // The popup works for each technology in the table, but a tap connects or disconnects only for
  // number 2.
  if (technology != 2) return;
  auto& d = Controls().Devices();
  if (!d.Has_Current_Device()) return;
  // Automatic connect is switched off before either direction, so it stays off after a tap even
  // when that tap starts a connection.
  d.setAutoConnect(false);
  if (d.Current_Device_isConnected()) d.disconnect();
  else d.connect();
}

void Window_Backpanel::Technology_Button_Skin_V2_Timeout(void* item, int technology) {
  const auto* k = Keys_For(technology);
  // A number without table entry, such as 3, has no keys to place a menu by, so the hold ends
  // without one.
  if (!k) return;
  Show_Popupmenu_Technology_Button_Skin_V2(item, k->button, k->profiles, technology);
}

// Opens the same menu as the hold timer, but at once on the press. The release is ignored, so one
// click gives one menu.
void Window_Backpanel::Display_Popup_List_Technology_Button_Skin_V2(void* sender, int technology) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  Technology_Button_Skin_V2_Timeout(sender, technology);
}

void Window_Backpanel::Toggle_Applications_Button_Skin_V2(void* sender) {
  // The sender is used only as a check: a call that does not come from a bitmap item toggles
  // nothing. Press and release are not told apart here.
  if (!Bitmap_Sender(sender)) return;
  if (auto* c = app::Controller_Skin_Window()) c->toggleWebViews();
}

bool Window_Backpanel::Attach_Other_Buttons_Skin_Version_2() {
  // A newly loaded skin has none of the account button connections. Clearing the flag lets a
  // proven connection attach them again, and it happens before the skin test so that each skin
  // starts from the same state.
  Controls().has_Attached_Network_Gui_Buttons = false;
  Reset_Device_Status_Cache_For_Skin_Load();
  if (!Editions().Is_Skin_Choice_Product_Ostrowave()) return true;
  auto* v = Controls().view.data();
  bool ok = v != nullptr;
  if (v) {
    // The results are combined with &=, which does not short-circuit, so each button is still
    // connected when an earlier one failed and the method returns false.
    ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
        this, [this](void*) { Display_Wimax_Grouping_Items_Over_WWAN(true); }, "imagebutton:cdma grouping:wimax.button");
    // The top and bottom halves are separate skin items with the same action, so both have to be
    // connected for the whole button to respond.
    ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
        this, [this](void*) { Display_WWAN_Grouping_Items_Over_Wimax(true); },
        "imagebutton:cdma grouping:gprs.button.Top");
    ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
        this, [this](void*) { Display_WWAN_Grouping_Items_Over_Wimax(true); },
        "imagebutton:cdma grouping:gprs.button.Bottom");
  }
  // Runs even without a view, after the buttons are connected, and has no influence on the result.
  Display_Wimax_Or_WWAN_Grouping_Items_Filterred(false, true, nullptr, true, false);
  return ok;
}

bool Window_Backpanel::Detach_Other_Buttons_Skin_Version_2() {
  Controls().has_Attached_Network_Gui_Buttons = false;
  return true;
}

bool Window_Backpanel::Attach_Close_Zoom_Minimize_Window_Buttons() {
  auto& e = Editions();
  auto* v = Controls().view.data();
  if (!v) return false;
  bool ok = true;
  // Whether the skin's windows stretch decides two things below: if the maximize button is usable
  // or hidden, and if the three buttons get blank tooltips.
  bool stretching = e.Is_Skin_Choice_With_Stretching_Windows();
  if (!Classic(e)) {
    auto* c = app::Controller_Main_Window_View();
    // The close button gets exactly one of three treatments, tested in this order: state 3 with no
    // action when disabled, hiding the window, or closing it and possibly quitting. A disabled
    // button therefore wins over the hide setting.
    if (e.Is_Skin_Choice_With_Disabled_Close_Button()) {
      ok &= v->Change_State_Via_Enum_For_Image_In_Panel(std::string(kClose), 3);
    } else if (c && c->Is_Skin_Choice_With_Hide_Window_On_Close()) {
      ok &= v->Connect_Target_In_Panel_With_Optional_Actions(this, [this](void*) { Hide_This_Skin_Window(); }, kClose);
    } else {
      ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
          this, [this](void*) { Close_This_Skin_Window_And_Possibly_Quit(); }, kClose);
    }
    // The action captures the raw view pointer and is stored in that same view, so it must not be
    // called once the view is gone.
    ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
        v, [v](void*) { v->Hide_This_Key_Window(); }, kMinimize);
    if (stretching)
      ok &= v->Connect_Target_In_Panel_With_Optional_Actions(
          v, [v](void*) { v->Minimize_This_Key_Window(); }, kMaximize);
    else
      ok &= v->Change_Hidden_Status_For_Image_In_Panel(kMaximize, true);
    // The three keys are registered as one group so that hovering over one affects them all,
    // including a hidden maximize button.
    ok &= v->Set_Hover_Together_Key_Collection_In_Panel({kClose, kMinimize, kMaximize});
  }
  // Outside the classic test on purpose of the condition: blank tooltips depend only on
  // stretching, so they apply to classic skins too.
  if (!stretching)
    for (const char* k : {kClose, kMinimize, kMaximize})
      ok &= v->Connect_Target_In_Panel_With_Active_Tooltip(this, Tooltip_Of([] { return std::string(" "); }), k);
  return ok;
}

// Repeats the skin tests of the attach method, so it must run while the same skin choice is in
// force; otherwise it would disconnect a different set of buttons than was connected.
bool Window_Backpanel::Detach_Close_Zoom_Minimize_Window_Buttons() {
  auto& e = Editions();
  auto* v = Controls().view.data();
  if (!v) return false;
  bool ok = true;
  bool stretching = e.Is_Skin_Choice_With_Stretching_Windows();
  if (!Classic(e)) {
    ok &= v->Disconnect_Target_In_Panel_With_Optional_Actions(kClose);
    ok &= v->Disconnect_Target_In_Panel_With_Optional_Actions(kMinimize);
    // Without stretching the maximize button was only hidden and never given an action, so there
    // is nothing to disconnect.
    if (stretching) ok &= v->Disconnect_Target_In_Panel_With_Optional_Actions(kMaximize);
  }
  if (!stretching)
    for (const char* k : {kClose, kMinimize, kMaximize}) ok &= v->Disconnect_Target_In_Panel_With_Active_Tooltip(k);
  return ok;
}

}  // namespace main_window
