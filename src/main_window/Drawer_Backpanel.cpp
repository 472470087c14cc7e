// Drawer_Backpanel: life cycle, regions, panels, icons, tooltips and the GPS fields.
#include "main_window/Drawer_Backpanel.h"

#include <fmt/format.h>

#include <cstdlib>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/Files.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Launcher_Entry.h"
#include "main_window/Drawer_Manager.h"
#include "main_window/Drawer_Skin_Surface.h"
#include "settings_and_logs/NQLSettings.h"
#include "settings_and_logs/Registry_Eternal_Item_Management.h"

namespace main_window {

namespace {

constexpr const char* kApps_Panel = "Apps.Slider";
constexpr const char* kGps_Panel = "GPS.Slider";
// Skin item keys are built as kind, panel and item name joined by colons. They have to match the
// surface's keys exactly, since a key is the only link to an item.
const std::string kApps_Backdrop = std::string("image:") + kApps_Panel + ":" + "Applications_Background";
const std::string kGps_Backdrop = std::string("image:") + kGps_Panel + ":" + "GPS_Background";
const std::string kSatellites_Icon = std::string("image:") + kGps_Panel + ":" + "GPS.Icon1";
const std::string kNmea_Button = std::string("imagebutton:") + kGps_Panel + ":" + "GPS.NMEA";
constexpr const char* kPanel_Label = "text:hardwired:GPS.Slider:GPS Panel description";

// The whole text read as a float; nullopt when it is not entirely one.
std::optional<float> Whole_Float(const std::string& text) {
  // strtof reads as much of the front as it can, so the end pointer decides: "12.5" gives 12.5,
  // while "12.5N" and "12.5 " leave characters over and give nullopt. Leading white space is
  // accepted, as strtof skips it.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

Drawer_Backpanel::Drawer_Backpanel(Drawer_Skin_Surface* surface, Drawer_Device_Source* devices)
    : surface_(surface), devices_(devices) {}

Drawer_Backpanel::~Drawer_Backpanel() = default;

// ----------------------------------------------------------------------------- life cycle

void Drawer_Backpanel::Initialize_After_NIB() {
  // Runs once. The flag is set before the work, so a later call, also one through
  // Perform_Late_Safety_Initialization_If_Needed, cannot reset the regions and scale factors
  // again.
  if (completed_NIB_Time_Initializaton) return;
  completed_NIB_Time_Initializaton = true;
  // A missing delegate or controller is only logged and the initialization goes on. The methods
  // below test both pointers again before they use them.
  if (!delegate_)
    app::Console_Log("SERIOUS WARNING : Drawer_Backpanel:Initialize_After_NIB called before 'delegate' outlet attached");
  if (!app::Controller_Drawer())
    app::Console_Log("SERIOUS WARNING : Drawer_Backpanel:Initialize_After_NIB called before 'delegate_Main' outlet attached");
  m_Panel_Items_States.fill(0);
  scalefactor_X = scalefactor_Y = 1.0;
  recalculate_Hit_Regions_Needed = true;
  recalculate_Hit_Regions_Initialized = false;
  // A cached size of 0 means that nothing has been scaled yet, so the next
  // view_Recalculate_Regions cannot take its early return.
  cached_Bounds_Width = cached_Bounds_Height = 0;
  is_Initialization_Completed = true;
}

void Drawer_Backpanel::Perform_Late_Safety_Initialization_If_Needed() {
  if (!completed_NIB_Time_Initializaton) Initialize_After_NIB();
}

void Drawer_Backpanel::Set_Redisplay_Needed() {
  if (surface_) surface_->Set_Redisplay_Needed();
}

void Drawer_Backpanel::reset_Content_Size(double width, double height) {
  recalculate_Hit_Regions_Needed = true;
  view_Recalculate_Regions(width, height);
  Set_Redisplay_Needed();
}

// Scales the default hit regions from the size of the drawer bar's artwork to the current bounds.
// The defaults are kept apart from the scaled rectangles, so repeated resizing starts from the
// same numbers and rounding errors do not add up.
void Drawer_Backpanel::view_Recalculate_Regions(double bounds_Width, double bounds_Height) {
  recalculate_Hit_Regions_Needed = false;
  if (!recalculate_Hit_Regions_Initialized) {
    for (int i = 0; i < kRegions; ++i) {
      // Squares of 32 units at a pitch of 34, which leaves a gap of 2: region 0 starts at x = 18,
      // region 1 at 52, region 2 at 86.
      m_Panel_Items_Default_Rect[i] = {18.0 + 34.0 * i, 9.0, 32.0, 32.0};
      // The working rectangles start as copies of the defaults, so they hold usable values even
      // when the scaling below is not reached.
      m_Panel_Items_Rect[i] = m_Panel_Items_Default_Rect[i];
    }
    recalculate_Hit_Regions_Initialized = true;
  }
  if (cached_Bounds_Width != 0 && cached_Bounds_Height != 0 && cached_Bounds_Width == bounds_Width &&
      cached_Bounds_Height == bounds_Height)
    return;
  const bool gps = delegate_ && delegate_->Is_GPS_Drawer_Open();
  // Fallback size for when there is no controller. With one, the size of the bar image is
  // preferred, and the image rectangle's size is used when no image answers.
  app::Controller_Drawer_Services::Size reference{409, gps ? 98.0 : 72.0};
  if (auto* controller = app::Controller_Drawer()) {
    if (auto image = controller->Get_Drawer_Bar_Image_Size(gps)) reference = *image;
    else reference = controller->Get_Drawer_Bar_Image_Rect_Size(gps);
  }
  // Guards the divisions below. Returning before the bounds are cached means that the next call
  // with the same bounds tries again.
  if (reference.width <= 0 || reference.height <= 0) return;
  // With a reference of 409 by 72 and bounds of 818 by 72 the factors are 2 and 1, so region 1
  // moves from x = 52 to 104 and becomes 64 wide, with its height still 32.
  scalefactor_X = bounds_Width / reference.width;
  scalefactor_Y = bounds_Height / reference.height;
  for (int i = 0; i < kRegions; ++i) {
    const Rect& d = m_Panel_Items_Default_Rect[i];
    m_Panel_Items_Rect[i] = {d.x * scalefactor_X, d.y * scalefactor_Y, d.width * scalefactor_X, d.height * scalefactor_Y};
  }
  cached_Bounds_Width = bounds_Width;
  cached_Bounds_Height = bounds_Height;
}

// No region has a tooltip of its own here; the call only reports a region number outside the
// range. The icons' tooltips come from the Calculate_Tooltip methods instead.
std::optional<std::string> Drawer_Backpanel::Reveal_Tooltip_For_Region(std::uint32_t region) {
  if (region >= kRegions)
    if (auto* controller = app::Controller_Drawer())
      controller->displayAlert("Alert", "Programming error : undefined case in Reveal_Tooltip_For_Region", false, false);
  return std::nullopt;
}

void Drawer_Backpanel::Track_Mouse_Region_For_Event(std::uint32_t region, bool) {
  if (region >= kRegions)
    if (auto* controller = app::Controller_Drawer())
      controller->displayAlert("Alert", "Programming error : undefined case in Track_Mouse_Region_For_Event", false, false);
}

// ----------------------------------------------------------------------------- keys

std::string Drawer_Backpanel::Apps_Icon_Key(int n) {
  // Icon numbers start at 1: number 3 gives "imagebutton:Apps.Slider:$AppBar.3.Icon". The launcher
  // entries count from 0, so callers convert between the two.
  return std::string("imagebutton:") + kApps_Panel + ":" + fmt::format("$AppBar.{}.Icon", n);
}

std::string Drawer_Backpanel::Gps_Icon_Key(int n) {
  return std::string("imagebutton:") + kGps_Panel + ":" + fmt::format("$GPSBar.{}.Icon", n);
}

// Takes the number between the first two dots and makes it zero-based: "$AppBar.3.Icon" gives 2.
// It needs the bare item name, because in a full key the first dot is the one in "Apps.Slider" and
// the part after it is no number, which gives nullopt.
std::optional<std::uint32_t> Drawer_Backpanel::Entry_Index_From_Item_Id(const std::string& item_Id) {
  std::size_t first = item_Id.find('.');
  // An id without a dot, or with nothing after its first dot, falls back to the first entry. A
  // part that is present but is not a positive number is refused below.
  if (first == std::string::npos) return 0u;
  std::size_t second = item_Id.find('.', first + 1);
  std::string part = item_Id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (part.empty()) return 0u;
  char* end = nullptr;
  long n = std::strtol(part.c_str(), &end, 10);
  if (end == part.c_str() || *end != '\0' || n <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(n - 1);
}

// ----------------------------------------------------------------------------- panels

std::string Drawer_Backpanel::Visible_Panel_Name() const {
  // Without a delegate the apps panel counts as the visible one.
  return delegate_ && delegate_->Is_GPS_Drawer_Open() ? kGps_Panel : kApps_Panel;
}

bool Drawer_Backpanel::Show_Or_Hide_Skin_Items_In_GPS_Panel(bool hide) {
  return Set_Invisible_Status_Panel_Subview_Items(0, hide);
}

bool Drawer_Backpanel::Set_Invisible_Status_Panel_Subview_Items(std::uint32_t subpane, bool hide_Item) {
  return surface_ && surface_->Hide_Subview_Window_Objects_In_Subpane(subpane, hide_Item);
}

bool Drawer_Backpanel::Hide_Apps_Drawer_Backdrop_Artwork() {
  if (!surface_) return false;
  // Two separate operations are applied to the backdrop, the hidden status and the invisible
  // status. Only the second one's answer is returned.
  surface_->Change_Hidden_Status_For_Image_In_Panel(kApps_Backdrop, true);
  return surface_->Set_Invisible_Status_For_Image_In_Panel(kApps_Backdrop, true);
}

bool Drawer_Backpanel::Hide_GPS_Backdrop_Artwork() {
  if (!surface_) return false;
  surface_->Change_Hidden_Status_For_Image_In_Panel(kGps_Backdrop, true);
  return surface_->Set_Invisible_Status_For_Image_In_Panel(kGps_Backdrop, true);
}

// ----------------------------------------------------------------------------- icons

bool Drawer_Backpanel::Connect_Action_And_Target_Programmable_Apps_Icons(
    std::function<void(const std::string& item_Id)> action) {
  if (!surface_) return false;
  bool all = true;
  // The surface call stands before `&& all` so that it runs for each icon. The other way round,
  // the first icon missing from the skin would leave the ones after it without an action.
  for (int n = 1; n <= static_cast<int>(k_APPS_PANEL_ASSIGNABLE_ICONS); ++n)
    all = surface_->Connect_Target_In_Panel_With_Optional_Actions(action, Apps_Icon_Key(n)) && all;
  return all;
}

bool Drawer_Backpanel::Connect_Action_And_Target_Programmable_GPS_Icons(
    std::function<void(const std::string& item_Id)> action) {
  if (!surface_) return false;
  bool all = true;
  for (int n = 1; n <= static_cast<int>(k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS); ++n)
    all = surface_->Connect_Target_In_Panel_With_Optional_Actions(action, Gps_Icon_Key(n)) && all;
  return all;
}

// The callbacks capture `this`, so they must not be called once this object is gone.
// Disconnect_Tooltip_For_Programmable_Apps_Icons takes them off again and has to cover the same
// range of icon numbers.
void Drawer_Backpanel::Attach_Tooltip_For_Programmable_Apps_Icons() {
  if (!surface_) return;
  for (int n = 1; n <= static_cast<int>(k_APPS_PANEL_ASSIGNABLE_ICONS); ++n)
    surface_->Connect_Target_In_Panel_With_Active_Tooltip(
        [this](const std::string& id) { return Calculate_Tooltip_For_Programmable_Apps_Icons(id); }, Apps_Icon_Key(n));
}

void Drawer_Backpanel::Disconnect_Tooltip_For_Programmable_Apps_Icons() {
  if (!surface_) return;
  for (int n = 1; n <= static_cast<int>(k_APPS_PANEL_ASSIGNABLE_ICONS); ++n)
    surface_->Disconnect_Target_In_Panel_With_Active_Tooltip(Apps_Icon_Key(n));
}

// The same binding as for the apps icons, with the GPS panel's own icon count and keys; these
// callbacks hold `this` too.
void Drawer_Backpanel::Attach_Tooltip_For_Programmable_GPS_Icons() {
  if (!surface_) return;
  for (int n = 1; n <= static_cast<int>(k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS); ++n)
    surface_->Connect_Target_In_Panel_With_Active_Tooltip(
        [this](const std::string& id) { return Calculate_Tooltip_For_Programmable_GPS_Icons(id); }, Gps_Icon_Key(n));
}

void Drawer_Backpanel::Disconnect_Tooltip_For_Programmable_GPS_Icons() {
  if (!surface_) return;
  for (int n = 1; n <= static_cast<int>(k_GPS_PANEL_TOTAL_ASSIGNABLE_ICONS); ++n)
    surface_->Disconnect_Target_In_Panel_With_Active_Tooltip(Gps_Icon_Key(n));
}

// Runs when the surface asks for the text, not when the tooltip is attached, so the entry is
// looked up anew each time. A bad id, a missing entry or an entry without tooltip text gives no
// tooltip.
std::optional<std::string> Drawer_Backpanel::Calculate_Tooltip_For_Programmable_Apps_Icons(const std::string& invoker_Id) {
  std::optional<std::uint32_t> index = Entry_Index_From_Item_Id(invoker_Id);
  if (!index) return std::nullopt;
  std::optional<fnd::Value> entry = Drawer_Launcher_Entry::Entry_At(false, *index);
  if (!entry) return std::nullopt;
  return Drawer_Launcher_Entry::Text(*entry, Drawer_Launcher_Entry::kTooltip);
}

// Differs from the apps version in the `true` passed to Entry_At, which selects the GPS entries.
std::optional<std::string> Drawer_Backpanel::Calculate_Tooltip_For_Programmable_GPS_Icons(const std::string& invoker_Id) {
  std::optional<std::uint32_t> index = Entry_Index_From_Item_Id(invoker_Id);
  if (!index) return std::nullopt;
  std::optional<fnd::Value> entry = Drawer_Launcher_Entry::Entry_At(true, *index);
  if (!entry) return std::nullopt;
  return Drawer_Launcher_Entry::Text(*entry, Drawer_Launcher_Entry::kTooltip);
}

bool Drawer_Backpanel::Swap_Icons(bool is_GPS) {
  bool all = true;
  for (int n = 1; n <= 10; ++n) {
    const std::string key = is_GPS ? Gps_Icon_Key(n) : Apps_Icon_Key(n);
    // Each icon is first put back to the skin's art and then swapped according to its entry.
    // Without the first step, an icon whose entry has been removed would keep its former picture.
    // Only the second call counts for the result.
    Swap_Programmable_Icon_If_User_Defined(key, is_GPS, true, static_cast<std::uint32_t>(n - 1));
    all = Swap_Programmable_Icon_If_User_Defined(key, is_GPS, false, static_cast<std::uint32_t>(n - 1)) && all;
  }
  return all;
}

bool Drawer_Backpanel::Swap_Programmable_Apps_Icons_If_User_Defined() { return Swap_Icons(false); }
bool Drawer_Backpanel::Swap_Programmable_Gps_Icons_If_User_Defined() { return Swap_Icons(true); }

bool Drawer_Backpanel::Swap_Programmable_Icon_If_User_Defined(const std::string& key, bool is_GPS, bool unswap,
                                                             std::uint32_t index_Offset) {
  // False means that the skin has no such bitmap item. The later exits answer true even when they
  // change nothing, since an icon without a custom picture is a normal case.
  if (!surface_ || !surface_->Is_Bitmap_Item(key)) return false;
  if (unswap) {
    surface_->Unswap_Icon_Art(key);
    return true;
  }
  std::optional<fnd::Value> entry = Drawer_Launcher_Entry::Entry_At(is_GPS, index_Offset);
  if (!entry) return true;
  // An entry with neither parameters nor a path launches nothing, so the icon keeps its skin art.
  if (!entry->contains(Drawer_Launcher_Entry::kParams) && !entry->contains(Drawer_Launcher_Entry::kPath)) return true;
  // For a read-only entry the presence of the key is enough, whatever its value. Its picture comes
  // from the skin by art name, and an icon file named in the entry is not looked at.
  if (entry->contains(Drawer_Launcher_Entry::kRead_Only)) {
    if (auto art = Drawer_Launcher_Entry::Text(*entry, Drawer_Launcher_Entry::kIcon_Skin_Base_Name))
      surface_->Reattach_Highlighted_Image_Using_Art_Name(key, *art);
    return true;
  }
  // The entry's own icon: an image file named by "GPS Icon" (a path text), else the icon of the
  // desktop entry or application at "GPS Application Path" when it names an image file.
  std::optional<std::string> icon = Drawer_Launcher_Entry::Text(*entry, Drawer_Launcher_Entry::kIcon);
  if (icon && !icon->empty() && fnd::files::exists(*icon)) surface_->Swap_Icon_Image_File(key, *icon);
  return true;
}

// ----------------------------------------------------------------------------- satellites and NMEA

void Drawer_Backpanel::Attach_Tooltip_For_GPS_Satellite_Icon() {
  if (!surface_) return;
  // The icon and the panel label share one provider, which ignores the item id and so shows the
  // same text on both.
  auto provider = [this](const std::string&) { return Calculate_Tooltip_For_GPS_Satellite_Icon(); };
  surface_->Connect_Target_In_Panel_With_Active_Tooltip(provider, kSatellites_Icon);
  surface_->Connect_Target_In_Panel_With_Active_Tooltip(provider, kPanel_Label);
}

void Drawer_Backpanel::Disconnect_Tooltip_For_GPS_Satellite_Icon() {
  if (!surface_) return;
  surface_->Disconnect_Target_In_Panel_With_Active_Tooltip(kSatellites_Icon);
  surface_->Disconnect_Target_In_Panel_With_Active_Tooltip(kPanel_Label);
}

std::optional<std::string> Drawer_Backpanel::Calculate_Tooltip_For_GPS_Satellite_Icon() {
  auto* controller = app::Controller_Drawer();
  if (!controller || !controller->Determine_Any_Device_Might_GPS() || !sal::NQLSettings::isGPSEnabledOnDevice())
    return std::nullopt;
  // A count of 0 is shown only while a ready device has GPS enabled, as "0 Satellites". Otherwise
  // 0 means that nothing is known and there is no tooltip. A count above 0 needs no ready device.
  if (cached_Gps_Logic_Satellites == 0 && !(devices_ && devices_->Has_Ready_Device() && devices_->isGPSEnabled()))
    return std::nullopt;
  return fmt::format("{} Satellites", cached_Gps_Logic_Satellites);
}

bool Drawer_Backpanel::Connect_Action_And_Target_For_GPS_Nema_Button(std::function<void(const std::string&)> action) {
  return surface_ && surface_->Connect_Target_In_Panel_With_Optional_Actions(std::move(action), kNmea_Button);
}

bool Drawer_Backpanel::Change_State_GPS_Nema_Button(std::uint32_t state) {
  // States run from 0 to 8, and a larger one falls back to 0. The satellites icon below instead
  // holds values beyond its range at its highest state, 12. Both answer true without a surface as
  // well.
  if (state >= 9) state = 0;
  if (surface_) surface_->Change_State_Via_Enum_For_Image_In_Panel(kNmea_Button, state);
  return true;
}

bool Drawer_Backpanel::Change_State_GPS_Satellites_Icon(std::uint32_t state) {
  if (state >= 13) state = 12;
  if (surface_) surface_->Change_State_Via_Enum_For_Image_In_Panel(kSatellites_Icon, state);
  return true;
}

// ----------------------------------------------------------------------------- GPS fields

void Drawer_Backpanel::Update_Field(const std::optional<std::string>& text, const char* key) {
  // A missing text empties the field instead of leaving the old text in it.
  if (surface_) surface_->Update_Textfield_In_Panel(text.value_or(std::string()), key);
}

// Blank means missing, empty, or a single space or NUL character. The single space matters because
// the code below writes " " to clear a field. Two spaces do not count as blank.
bool Drawer_Backpanel::Determine_Blank_String(const std::optional<std::string>& text) {
  if (!text || text->empty()) return true;
  return text->size() == 1 && ((*text)[0] == ' ' || (*text)[0] == '\0');
}

void Drawer_Backpanel::Update_Textfield_Gps_Latitude_Data(const std::optional<std::string>& text) {
  const char* key = "text:hardwired:GPS.Slider:GPS.Latitude";
  std::optional<float> whole = text ? Whole_Float(*text) : std::nullopt;
  // A latitude of exactly 0 is treated like a blank one, as no position. That also clears the
  // satellite count and its icon, so a count set before this call is lost.
  if (Determine_Blank_String(text) || (whole && *whole == 0.0f)) {
    cached_Gps_Logic_Latitude = 0.0f;
    cached_Gps_Logic_Satellites = 0;
    Change_State_GPS_Satellites_Icon(0);
    Update_Field(" ", key);
    return;
  }
  // The field shows whatever number the text starts with, but the cache takes only a text that is
  // a number as a whole. "37.5N" shows "37.5000" and caches 0, while "37.5" is both shown and
  // cached as 37.5.
  float read = std::strtof(text->c_str(), nullptr);
  cached_Gps_Logic_Latitude = whole ? *whole : 0.0f;
  Update_Field(fmt::format("{:.4f}", read), key);
  // Only the latitude sets the status text; the longitude relies on being delivered along with it.
  Update_Field("Acquired", "text:hardwired:GPS.Slider:GPS.Status");
}

void Drawer_Backpanel::Update_Textfield_Gps_Longitude_Data(const std::optional<std::string>& text) {
  const char* key = "text:hardwired:GPS.Slider:GPS.Longitude";
  std::optional<float> whole = text ? Whole_Float(*text) : std::nullopt;
  // Follows the latitude's rule, so a blank or zero longitude clears the satellite count and icon
  // too, even when the latitude is good.
  if (Determine_Blank_String(text) || (whole && *whole == 0.0f)) {
    cached_Gps_Logic_Longitude = 0.0f;
    cached_Gps_Logic_Satellites = 0;
    Change_State_GPS_Satellites_Icon(0);
    Update_Field(" ", key);
    return;
  }
  float read = std::strtof(text->c_str(), nullptr);
  cached_Gps_Logic_Longitude = whole ? *whole : 0.0f;
  Update_Field(fmt::format("{:.4f}", read), key);
}

void Drawer_Backpanel::Update_Textfield_Gps_Satellites_Data(const std::optional<std::string>& text) {
  // The text is shown as it came, even when it turns out not to be a count and the cache falls
  // back to 0.
  Update_Field(text, "text:hardwired:GPS.Slider:GPS.Satellites");
  if (!Determine_Blank_String(text)) {
    char* end = nullptr;
    long n = std::strtol(text->c_str(), &end, 10);
    if (end != text->c_str() && *end == '\0' && n >= 0) {
      cached_Gps_Logic_Satellites = static_cast<std::uint32_t>(n);
      // A known count is shown two states higher, which keeps it apart from state 0 for no count:
      // 0 satellites give state 2, 5 give 7, and 10 or more give 12.
      Change_State_GPS_Satellites_Icon(static_cast<std::uint32_t>(std::min<long>(n + 2, 12)));
      return;
    }
  }
  cached_Gps_Logic_Satellites = 0;
  Change_State_GPS_Satellites_Icon(0);
}

void Drawer_Backpanel::Update_Textfield_Gps_Timestamp_Data(const std::optional<std::string>& text) {
  Update_Field(text, "text:hardwired:GPS.Slider:GPS.LastFix");
  // A new fix time is also the moment at which the port field is brought up to date. A blank time
  // leaves the port as it was.
  if (!Determine_Blank_String(text)) Update_Available_NEMA_Port_If_Needed();
}

void Drawer_Backpanel::Update_Textfield_Gps_Timestamp_Data_WithDate(const std::optional<fnd::Date>& date) {
  // A missing date keeps the last shown time, unlike a missing text, which empties the field.
  if (!date) return;
  Update_Textfield_Gps_Timestamp_Data(sal::Registry_Eternal_Item_Management::Copy_Date_Into_GPS_GUI_String(*date));
}

void Drawer_Backpanel::Update_Textfield_Gps_Port_Data(const std::optional<std::string>& text) {
  // A missing text leaves the field alone here, so a caller that wants it cleared has to pass a
  // blank text, as Update_Available_NEMA_Port_If_Needed does.
  if (!text) return;
  Update_Field(text, "text:GPS.Slider:GPS.NMEAPort1");
}

// Shows the port only when some device might have GPS, the setting allows it, and a ready device
// has GPS enabled. If one of these fails, a space replaces a port shown earlier.
void Drawer_Backpanel::Update_Available_NEMA_Port_If_Needed() {
  auto* controller = app::Controller_Drawer();
  if (controller && controller->Determine_Any_Device_Might_GPS() && sal::NQLSettings::isGPSEnabledOnDevice() && devices_ &&
      devices_->Has_Ready_Device() && devices_->isGPSEnabled())
    Update_Textfield_Gps_Port_Data(devices_->sharedNMEAPort().value_or(std::string()));
  else
    Update_Textfield_Gps_Port_Data(std::string(" "));
}

// Defines a setter that passes its text straight to one field, without caching or checking it. The
// keys differ on purpose of lookup: the heading and speed values have no "hardwired:" part, while
// their descriptions do.
#define DRAWER_PLAIN_FIELD(Name, Key) \
  void Drawer_Backpanel::Name(const std::optional<std::string>& text) { Update_Field(text, Key); }
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Altitude_Data, "text:hardwired:GPS.Slider:GPS.Altitude")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_HEPE_Data, "text:hardwired:GPS.Slider:GPS.HEPE")
DRAWER_PLAIN_FIELD(Update_Textfield_GPS_Status, "text:hardwired:GPS.Slider:GPS.Status")
DRAWER_PLAIN_FIELD(Update_Textfield_GPS_Panel_Label, "text:hardwired:GPS.Slider:GPS Panel description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Heading_Data, "text:GPS.Slider:GPS.Heading1")
DRAWER_PLAIN_FIELD(Update_Textfield_GPS_Speed_Data, "text:GPS.Slider:GPS.Speed1")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Latitude_Description, "text:hardwired:GPS.Slider:GPS.Latitude description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Longitude_Description, "text:hardwired:GPS.Slider:GPS.Longitude description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Altitude_Description, "text:hardwired:GPS.Slider:GPS.Altitude description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Timestamp_Description, "text:hardwired:GPS.Slider:GPS.LastFix description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Satellites_Description, "text:hardwired:GPS.Slider:GPS.Satellites description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_HEPE_Description, "text:hardwired:GPS.Slider:GPS.HEPE description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Port_Description, "text:hardwired:GPS.Slider:GPS.NMEAPort1 description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Heading_Description, "text:hardwired:GPS.Slider:GPS.Heading1 description")
DRAWER_PLAIN_FIELD(Update_Textfield_Gps_Speed_Description, "text:hardwired:GPS.Slider:GPS.Speed1 description")
#undef DRAWER_PLAIN_FIELD

// ----------------------------------------------------------------------------- cached position

bool Drawer_Backpanel::Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(float* cached_Latitude,
                                                                      float* cached_Longitude) const {
  // Either pointer may be null when the caller wants one value only. The answer is true even when
  // nothing is cached; a coordinate without a usable value reads as 0.
  if (cached_Latitude) *cached_Latitude = cached_Gps_Logic_Latitude;
  if (cached_Longitude) *cached_Longitude = cached_Gps_Logic_Longitude;
  return true;
}

// Forgets the position only. The satellite count and the texts on the panel stay.
void Drawer_Backpanel::Purge_Cached_GPS_GUI_States() {
  cached_Gps_Logic_Latitude = 0.0f;
  cached_Gps_Logic_Longitude = 0.0f;
}

// Updates the cache without touching the text fields. A coordinate missing from the fix keeps its
// cached value, while one that is present but not entirely a number becomes 0.
void Drawer_Backpanel::Refresh_Cached_GPS_From_Most_Recent_Device_Fix(const fnd::Value& fix) {
  if (const fnd::Value* v = fix.find("Latitude")) cached_Gps_Logic_Latitude = Whole_Float(v->toString()).value_or(0.0f);
  if (const fnd::Value* v = fix.find("Longitude")) cached_Gps_Logic_Longitude = Whole_Float(v->toString()).value_or(0.0f);
}

}  // namespace main_window
