/*
 * Runs the launch drawer: its attach sequence, its size and open or closed state, the GPS feed and
 * the calls passed on to the panel view. Two start-up handshakes must both arrive before the
 * drawer is attached, and attaching creates the view that nearly all later calls need; without it
 * they do nothing or return false. Opening and closing only set a transitional state, which the
 * end of the animation settles. Opening or closing the GPS panel also starts a host probe on a
 * worker thread, whose answer returns through the main loop.
 */
#include "main_window/Drawer_Manager.h"

#include <fmt/format.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "controller_api/Controller_Drawer_Services.h"
#include "controller_api/Controller_Services.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "main_window/Drawer_Device_Source.h"
#include "main_window/Drawer_Skin_Surface.h"

namespace main_window {

// The probe's answer, shared with the worker thread; the worker only posts to the main loop, where
// the answer is stored when the manager still exists.
struct Drawer_Manager::Probe_Result {
  // Stays 0 until a probe succeeds, so an unanswered probe counts as unreachable.
  std::uint8_t mHostReachable = 0;
  std::uint32_t mReachableFlags = 0;
  // Number of the latest probe. An answer carrying an older number is discarded.
  std::uint64_t generation = 0;
};

namespace {

void Console(const std::string& line) { app::Console_Log(line); }

// Name lookup can block for a long time, so it runs on a detached thread with its own copy of the
// host. The callback is called on that thread and must not touch main-thread state directly.
void Resolve_On_Worker(const std::string& host, std::function<void(bool, std::uint32_t)> done) {
  std::thread([host, done = std::move(done)] {
    addrinfo hints{};
    // Limits the lookup to stream sockets, so an address is not repeated for each socket type.
    // Only the lookup's success matters; no address is kept.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const bool found = ::getaddrinfo(host.c_str(), "80", &hints, &result) == 0 && result;
    if (result) ::freeaddrinfo(result);
    // A name that resolves is reachable without a connection being made first.
    done(found, found ? 2u : 0u);
  }).detach();
}

}  // namespace

// Both pointers are borrowed, not owned, and must outlive their use here. The code checks them for
// null before using them itself. The name lookup above is the default probe.
Drawer_Manager::Drawer_Manager(Drawer_Skin_Surface* surface, Drawer_Device_Source* devices)
    : surface_(surface), devices_(devices), probe_Result_(std::make_shared<Probe_Result>()), probe_(Resolve_On_Worker) {}

Drawer_Manager::~Drawer_Manager() = default;

// ----------------------------------------------------------------------------- hand-shakes

void Drawer_Manager::awakeFromNib() {
  // Resets the attach state and makes the applications panel the one to show first. A missing
  // controller is only reported here, because attaching can still be held back until later.
  drawer_Already_Attached = false;
  drawer_Will_Show_Gps = false;
  drawer_Will_Show_Applications = true;
  if (!app::Controller_Drawer())
    Console("SERIOUS WARNING : Drawer_Manager: delegate still nil. Bad NIB unpack phase or programmer error");
}

// Latches one of the two conditions for attaching. A repeated call is logged and changes nothing.
void Drawer_Manager::Init_From_File_Owner_Nib_Handshake() {
  if (has_Finished_Awake_From_Nib_Handshake) {
    app::Controller_Log("Error : Init_From_File_Owner_Nib_Handshake redundant invoke.");
    return;
  }
  has_Finished_Awake_From_Nib_Handshake = true;
}

// The second latch, independent of the first, so the two handshakes may arrive in either order.
void Drawer_Manager::Init_From_App_Will_Finish_Launching_Handshake() {
  if (has_Finished_App_Will_Finish_Launching_Handshake) {
    app::Controller_Log("Error : Init_From_App_Will_Finish_Launching_Handshake redundant invoke.");
    return;
  }
  has_Finished_App_Will_Finish_Launching_Handshake = true;
}

void Drawer_Manager::Init_From_App_Final_Launching_Handshakes() {}

// Stays true until the drawer is attached and a controller exists, so a caller can keep asking
// whether start-up work remains.
bool Drawer_Manager::Get_Needs_More_Finish_Launching_Handshakes() const {
  if (!drawer_Already_Attached) return true;
  return app::Controller_Drawer() == nullptr;
}

// Attaches once at most. A call that comes before both handshakes returns without effect and can
// be repeated later.
void Drawer_Manager::Initialize_Drawer_For_Window_Attach() {
  if (drawer_Already_Attached || !has_Finished_Awake_From_Nib_Handshake || !has_Finished_App_Will_Finish_Launching_Handshake)
    return;
  // Set before the work below, so a nested call returns at once and a missing view is reported
  // from here on.
  drawer_Already_Attached = true;
  // No view exists yet, so this only stores the choice; setupBottomDrawer applies it once the view
  // is created. The offsets come last because they require has_Bottom_Drawer.
  Set_Drawer_Will_Show_Gps(false);
  Set_Drawer_Will_Show_Applications(true);
  setupBottomDrawer();
  setBottomDrawerOffsets();
}

// ----------------------------------------------------------------------------- the drawer window

void Drawer_Manager::setupBottomDrawer() {
  // Both panels' content sizes are 32 x 32 until the offsets are set from the bar size.
  content_Width = 0;
  content_Height = 32;
  has_Bottom_Drawer = true;
  drawer_State = Drawer_State::Closed;
  drawer_Backpanel = std::make_unique<Drawer_Backpanel>(surface_, devices_);
  // The view gets a plain pointer back to this manager, which owns it. It is introduced before its
  // initialization so that the delegate is already in place when that runs.
  drawer_Backpanel->introduce_Drawer_Backpanel_To_Delegate(this);
  drawer_Backpanel->Initialize_After_NIB();
  // Brings a new view in line with the stored choice. The view is given the inverse of the show
  // flag. The once flag makes the first application happen even when GPS is to stay hidden, which
  // would otherwise look like no change.
  if (drawer_Will_Show_Gps || !set_Drawer_Will_Show_Gps_Invoked_Once) {
    drawer_Backpanel->Show_Or_Hide_Skin_Items_In_GPS_Panel(!drawer_Will_Show_Gps);
    set_Drawer_Will_Show_Gps_Invoked_Once = true;
  }
}

// Centers the drawer under the window and sizes it from the skin's bar. Each early return leaves
// the previous offsets and content size untouched.
void Drawer_Manager::setBottomDrawerOffsets() {
  auto* controller = app::Controller_Drawer();
  if (!controller) {
    Console("SERIOUS WARNING : setBottomDrawerOffsets: delegate still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  std::optional<double> window_Width = controller->Get_Current_Window_Width();
  if (!window_Width) {
    Console("SERIOUS WARNING : setBottomDrawerOffsets: main_Window still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  app::Controller_Drawer_Services::Size bar;
  // The bar image's own size wins; the layout rectangle is used only when there is no image. Both
  // are asked for the panel that is_GPS_Drawer_Open selects, so that flag must be current before
  // this runs.
  if (auto image = controller->Get_Drawer_Bar_Image_Size(is_GPS_Drawer_Open)) bar = *image;
  else bar = controller->Get_Drawer_Bar_Image_Rect_Size(is_GPS_Drawer_Open);
  // A zero width is reported but not refused: the content width becomes 0 and the offset half the
  // window width.
  if (bar.width == 0)
    Console("SERIOUS WARNING : setupBottomDrawer: desired_Window_Backpanel still nil. Less desired NIB unpack phase order");
  float sx = 1.0f, sy = 1.0f;
  controller->Get_Current_Window_Scaling_Factors(&sx, &sy);
  const double width = bar.width * sx;
  const double height = bar.height * sy;
  // Only the bar size is scaled; the window width is taken as given. A 500 wide window and a 301
  // wide bar at scale 1 give 199 / 2 = 99.5, truncated to 99 on both sides. A bar as wide as the
  // window or wider gets 0, never a negative offset.
  const double offset = *window_Width > width ? std::trunc((*window_Width - width) / 2.0) : 0.0;
  if (!has_Bottom_Drawer) {
    Console("SERIOUS WARNING : setBottomDrawerOffsets: bottomDrawer not loaded yet for attachment. Unlucky NIB unpack order.");
    return;
  }
  leading_Offset = trailing_Offset = offset;
  content_Width = width;
  content_Height = height;
}

void Drawer_Manager::openBottomDrawer() {
  auto* controller = app::Controller_Drawer();
  if (!controller) {
    Console("SERIOUS WARNING : openBottomDrawer: delegate still nil. Bad NIB unpack phase or programmer error");
  } else if (controller->Get_Needs_Bottom_Drawer_Offsets_Reset()) {
    // The request is cleared before it is served, so one request causes one recalculation. Without
    // a request the offsets from the last calculation are kept.
    controller->Set_Needs_Bottom_Drawer_Offsets_Reset(false);
    setBottomDrawerOffsets();
  }
  if (!has_Bottom_Drawer) {
    Console("SERIOUS WARNING : openBottomDrawer: bottomDrawer still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  // An open drawer stays Open, since no animation would follow to settle it. A closing one turns
  // back to Opening.
  if (drawer_State != Drawer_State::Open) drawer_State = Drawer_State::Opening;
}

void Drawer_Manager::closeBottomDrawer() {
  if (!has_Bottom_Drawer) {
    Console("SERIOUS WARNING : closeBottomDrawer: bottomDrawer still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  // The mirror case: a closed drawer stays Closed, and one that is still opening turns to Closing.
  if (drawer_State != Drawer_State::Closed) drawer_State = Drawer_State::Closing;
}

// Recalculates the offsets on each call, unlike openBottomDrawer, which does so only on request.
void Drawer_Manager::toggleBottomDrawer() {
  setBottomDrawerOffsets();
  if (!has_Bottom_Drawer) {
    Console("SERIOUS WARNING : toggleBottomDrawer: bottomDrawer still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  // Opening counts as open, so a toggle in mid-animation reverses the direction: Opening becomes
  // Closing, and Closing becomes Opening.
  if (Is_Drawer_Openning_Or_Open()) drawer_State = Drawer_State::Closing;
  else drawer_State = Drawer_State::Opening;
}

bool Drawer_Manager::Is_Drawer_Openning_Or_Open() const {
  return has_Bottom_Drawer && (drawer_State == Drawer_State::Opening || drawer_State == Drawer_State::Open);
}

// Settles a transitional state. It must be called after each animation, or the drawer stays in
// Opening or Closing. In a resting state it does nothing.
void Drawer_Manager::Drawer_Animation_Finished() {
  if (drawer_State == Drawer_State::Opening) drawer_State = Drawer_State::Open;
  else if (drawer_State == Drawer_State::Closing) drawer_State = Drawer_State::Closed;
}

std::optional<Drawer_Manager::Drawer_State> Drawer_Manager::Get_Drawer_State() const {
  // Tells a drawer that was never set up apart from one that is closed.
  if (!has_Bottom_Drawer) return std::nullopt;
  return drawer_State;
}

void Drawer_Manager::Change_Window_Opacity(float alpha) {
  if (!has_Bottom_Drawer) {
    // Before attaching, a missing drawer is expected and passes silently; afterwards it is
    // reported. In both cases the alpha value is dropped, not remembered for later.
    if (drawer_Already_Attached)
      Console("SERIOUS WARNING : Drawer_Manager:Change_Window_Opacity: bottomDrawer still nil. Bad NIB unpack phase or "
              "programmer error");
    return;
  }
  window_Alpha = alpha;
}

// ----------------------------------------------------------------------------- panels and GPS

void Drawer_Manager::Set_Drawer_Will_Show_Gps(bool show) {
  // Compared before the new value is stored. Without a view only the flag is kept, and
  // setupBottomDrawer applies it later.
  const bool changed = show != drawer_Will_Show_Gps;
  drawer_Will_Show_Gps = show;
  if (!drawer_Backpanel) return;
  if (changed || !set_Drawer_Will_Show_Gps_Invoked_Once) {
    drawer_Backpanel->Show_Or_Hide_Skin_Items_In_GPS_Panel(!show);
    set_Drawer_Will_Show_Gps_Invoked_Once = true;
  }
}

// Records whether the GPS panel is open, starts a new reachability probe and keeps track of the
// device feeding the panel. A reopen for a skin swap skips the probe and, when closing, keeps the
// fields and the remembered device, so the panel returns with its data.
void Drawer_Manager::Set_GPS_Drawer_Open(bool open, bool is_Reopen_Skin_Swap) {
  const bool was_Open = is_GPS_Drawer_Open;
  is_GPS_Drawer_Open = open;
  const void* device = devices_ ? devices_->Ready_Device_Identity() : nullptr;
  if (!is_Reopen_Skin_Swap) {
    // The old answer is cleared first, so networkReachable reports false until the new probe
    // answers. Closing the panel starts a probe too.
    probe_Result_->mReachableFlags = 0;
    probe_Result_->mHostReachable = 0;
    // If the panel is opened and closed quickly, probes 1 and 2 overlap. A late answer from probe
    // 1 finds the generation at 2 and is dropped.
    const std::uint64_t generation = ++probe_Result_->generation;
    std::string host = fnd::UserDefaults::standardUserDefaults().objectForKey(kProbe_Host_Setting).toString(kProbe_Host_Default);
    if (host.empty()) host = kProbe_Host_Default;
    // The callback holds only a weak reference, so a slow lookup does not keep the result alive
    // after the manager is gone.
    std::weak_ptr<Probe_Result> weak = probe_Result_;
    fnd::RunLoop* main = &fnd::RunLoop::main();
    if (probe_) {
      probe_(host, [weak, generation, main](bool reachable, std::uint32_t flags) {
        // Moves the answer to the main loop before the shared result is read or written, which is
        // why the result needs no lock.
        main->post([weak, generation, reachable, flags] {
          auto result = weak.lock();
          if (!result || result->generation != generation) return;
          result->mHostReachable = reachable ? 1 : 0;
          result->mReachableFlags = flags;
        });
      });
    }
  }
  if (open) {
    // GPS is started only when it is off. This also applies to a skin swap reopen.
    if (devices_ && !devices_->GPS_isGPSEnabled()) devices_->GPS_enableAndStartGPS();
    // Reports a device change only when the panel was already open and a device had been
    // remembered. The first opening has nothing to compare with.
    if (was_Open == open && !is_Reopen_Skin_Swap && assumed_GPS_Device && device != assumed_GPS_Device)
      app::Controller_Log("GPS device feed possibly swapped in drawer");
    assumed_GPS_Device = device;
  } else if (!is_Reopen_Skin_Swap) {
    clearGPSFields();
    assumed_GPS_Device = nullptr;
  }
}

// Needs both a successful probe and a clear connection-required bit. False can therefore also mean
// that no answer has arrived yet.
bool Drawer_Manager::networkReachable() const {
  return probe_Result_->mHostReachable != 0 && (probe_Result_->mReachableFlags & kConnection_Required) == 0;
}

// Goes through the ordinary text forwarders, so their rule for empty text applies here as well.
void Drawer_Manager::clearGPSFields() {
  Update_Textfield_Gps_Timestamp_Data("");
  Update_Textfield_Gps_Latitude_Data("");
  Update_Textfield_Gps_Longitude_Data("");
  Update_Textfield_Gps_Satellites_Data("");
  Update_Textfield_Gps_HEPE_Data("");
  Update_Textfield_Gps_Altitude_Data("");
  Update_Textfield_Gps_Heading_Data("");
  Update_Textfield_GPS_Speed_Data("");
}

// Copies the current fix into the text fields without starting a new fix. Keys absent from the fix
// leave their fields as they were, so a partial fix does not blank the others.
void Drawer_Manager::updateDrawerGPSData() {
  if (!devices_) return;
  fnd::Value fix = devices_->GPS_getCurrentFixGPS_WithoutStartingFix();
  if (!fix.isDictionary()) return;
  if (const fnd::Value* v = fix.find("Timestamp")) Update_Textfield_Gps_Timestamp_Data_WithDate(v->getDate());
  if (const fnd::Value* v = fix.find("Latitude")) Update_Textfield_Gps_Latitude_Data(v->toString());
  if (const fnd::Value* v = fix.find("Longitude")) Update_Textfield_Gps_Longitude_Data(v->toString());
  // Keeps text as it is, prints integers and booleans as whole numbers and reals in their shortest
  // form: 7 gives "7" and 12.5 gives "12.5".
  auto number_Text = [](const fnd::Value& v) {
    if (v.isString()) return v.toString();
    if (v.isInteger() || v.isBool()) return fmt::format("{}", v.toInteger());
    return fmt::format("{}", v.toReal());
  };
  if (const fnd::Value* v = fix.find("Satellites")) Update_Textfield_Gps_Satellites_Data(number_Text(*v));
  if (const fnd::Value* v = fix.find("HEPE")) Update_Textfield_Gps_HEPE_Data(number_Text(*v));
  if (const fnd::Value* v = fix.find("Elevation Feet")) Update_Textfield_Gps_Altitude_Data(number_Text(*v));
  // Heading and speed have fixed decimals, so their text keeps a steady form: 87.5 becomes
  // "87.500" and a speed of 30.26 becomes "30.3".
  if (const fnd::Value* v = fix.find("Heading")) Update_Textfield_Gps_Heading_Data(fmt::format("{:.3f}", v->toReal()));
  if (const fnd::Value* v = fix.find("Speed MPH")) Update_Textfield_GPS_Speed_Data(fmt::format("{:.1f}", v->toReal()));
  // The redraw flag lives with the device. It is cleared only after the redraw was requested, so
  // each raised flag leads to one request.
  if (devices_->Get_M_Gps_Data_Needs_Draw()) {
    Set_Redisplay_Needed();
    devices_->Set_M_Gps_Data_Needs_Draw(false);
  }
}

bool Drawer_Manager::Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(float* cached_Latitude, float* cached_Longitude) {
  // Both outputs are zeroed first, so a false return without a view still leaves defined values.
  // Either pointer may be null up to this point.
  if (cached_Latitude) *cached_Latitude = 0.0f;
  if (cached_Longitude) *cached_Longitude = 0.0f;
  if (!drawer_Backpanel) return false;
  return drawer_Backpanel->Get_Gps_Longitude_Latitude_Cached_Data_If_Ready(cached_Latitude, cached_Longitude);
}

// ----------------------------------------------------------------------------- actions

void Drawer_Manager::Perform_Action_Programmable_Apps_By_Index(long index) {
  // The sign is checked before the cast, since -1 would turn into 4294967295. The upper bound is
  // not checked here.
  if (drawer_Backpanel && index >= 0)
    drawer_Backpanel->Perform_Action_Programmable_Apps_By_Index(static_cast<std::uint32_t>(index), false, false);
}

void Drawer_Manager::Perform_Action_Programmable_GPS_By_Index(long index) {
  if (drawer_Backpanel && index >= 0)
    drawer_Backpanel->Perform_Action_Programmable_Apps_By_Index(static_cast<std::uint32_t>(index), true, false);
}

bool Drawer_Manager::Connect_Action_And_Target_Programmable_Apps_Icons() {
  if (!drawer_Backpanel) return false;
  Drawer_Backpanel* view = drawer_Backpanel.get();
  // The action captures the view itself, not the manager, so it must not be invoked once the view
  // has been destroyed.
  return view->Connect_Action_And_Target_Programmable_Apps_Icons(
      [view](const std::string& id) { view->Perform_Action_Programmable_Apps_Icons(id); });
}

bool Drawer_Manager::Connect_Action_And_Target_Programmable_GPS_Icons() {
  if (!drawer_Backpanel) return false;
  Drawer_Backpanel* view = drawer_Backpanel.get();
  return view->Connect_Action_And_Target_Programmable_GPS_Icons(
      [view](const std::string& id) { view->Perform_Action_Programmable_Gps_Icons(id); });
}

// ----------------------------------------------------------------------------- forwarders

void Drawer_Manager::Set_Redisplay_Needed() {
  // A missing view is normal before attaching and is reported only afterwards.
  if (!drawer_Backpanel) {
    if (drawer_Already_Attached)
      Console("SERIOUS WARNING : Set_Redisplay_Needed: drawer_Backpanel still nil. Bad NIB unpack phase or programmer error");
    return;
  }
  drawer_Backpanel->Set_Redisplay_Needed();
}

void Drawer_Manager::Purge_Cached_GPS_GUI_States() {
  if (!drawer_Backpanel) {
    if (drawer_Already_Attached)
      Console("SERIOUS WARNING : Purge_Cached_GPS_GUI_States: drawer_Backpanel still nil. Bad NIB unpack phase or "
              "programmer error");
    return;
  }
  drawer_Backpanel->Purge_Cached_GPS_GUI_States();
}

// Generates forwarders that share their name with the view's method, so each name below must exist
// in both classes. Text that Drop_Empty_Text rejects never reaches the view.
#define DRAWER_TEXT_FORWARDER(Name)                             \
  void Drawer_Manager::Name(const std::string& text) {          \
    if (!drawer_Backpanel || Drop_Empty_Text(text)) return;     \
    drawer_Backpanel->Name(text);                               \
  }
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Latitude_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Longitude_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Altitude_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Timestamp_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Satellites_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_HEPE_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Port_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Heading_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_GPS_Speed_Data)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Latitude_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Longitude_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Altitude_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Timestamp_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Satellites_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_HEPE_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Port_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Heading_Description)
DRAWER_TEXT_FORWARDER(Update_Textfield_Gps_Speed_Description)
#undef DRAWER_TEXT_FORWARDER

void Drawer_Manager::Update_Textfield_Gps_Timestamp_Data_WithDate(const std::optional<fnd::Date>& date) {
  // An absent date is passed on only while the GPS panel is to be shown; a real date is passed on
  // whenever the view exists.
  if (!drawer_Backpanel || (!date && !drawer_Will_Show_Gps)) return;
  drawer_Backpanel->Update_Textfield_Gps_Timestamp_Data_WithDate(date);
}

void Drawer_Manager::Update_Textfield_GPS_Status(const std::string& text) {
  // Status and panel label skip the empty-text check, so an empty string does reach the view.
  if (drawer_Backpanel) drawer_Backpanel->Update_Textfield_GPS_Status(text);
}

void Drawer_Manager::Update_Textfield_GPS_Panel_Label(const std::string& text) {
  if (drawer_Backpanel) drawer_Backpanel->Update_Textfield_GPS_Panel_Label(text);
}

// In this and the following bool forwarders, false means either that there is no view or that the
// view itself answered false.
bool Drawer_Manager::Hide_GPS_Backdrop_Artwork() { return drawer_Backpanel && drawer_Backpanel->Hide_GPS_Backdrop_Artwork(); }
bool Drawer_Manager::Hide_Apps_Drawer_Backdrop_Artwork() {
  return drawer_Backpanel && drawer_Backpanel->Hide_Apps_Drawer_Backdrop_Artwork();
}
bool Drawer_Manager::Change_State_GPS_Satellites_Icon(std::uint32_t state) {
  return drawer_Backpanel && drawer_Backpanel->Change_State_GPS_Satellites_Icon(state);
}
bool Drawer_Manager::Change_State_GPS_Nema_Button(std::uint32_t state) {
  return drawer_Backpanel && drawer_Backpanel->Change_State_GPS_Nema_Button(state);
}
bool Drawer_Manager::Connect_Action_And_Target_For_GPS_Nema_Button(std::function<void(const std::string&)> action) {
  // The action is moved only once a view is found, because && stops at a missing view.
  return drawer_Backpanel && drawer_Backpanel->Connect_Action_And_Target_For_GPS_Nema_Button(std::move(action));
}
void Drawer_Manager::Attach_Tooltip_For_GPS_Satellite_Icon() {
  if (drawer_Backpanel) drawer_Backpanel->Attach_Tooltip_For_GPS_Satellite_Icon();
}
void Drawer_Manager::Disconnect_Tooltip_For_GPS_Satellite_Icon() {
  if (drawer_Backpanel) drawer_Backpanel->Disconnect_Tooltip_For_GPS_Satellite_Icon();
}
void Drawer_Manager::Attach_Tooltip_For_Programmable_GPS_Icons() {
  if (drawer_Backpanel) drawer_Backpanel->Attach_Tooltip_For_Programmable_GPS_Icons();
}
void Drawer_Manager::Disconnect_Tooltip_For_Programmable_GPS_Icons() {
  if (drawer_Backpanel) drawer_Backpanel->Disconnect_Tooltip_For_Programmable_GPS_Icons();
}
void Drawer_Manager::Attach_Tooltip_For_Programmable_Apps_Icons() {
  if (drawer_Backpanel) drawer_Backpanel->Attach_Tooltip_For_Programmable_Apps_Icons();
}
void Drawer_Manager::Disconnect_Tooltip_For_Programmable_Apps_Icons() {
  if (drawer_Backpanel) drawer_Backpanel->Disconnect_Tooltip_For_Programmable_Apps_Icons();
}
void Drawer_Manager::Launch_Pending_GPS_Queued_Items() {
  if (drawer_Backpanel) drawer_Backpanel->Launch_Pending_GPS_Queued_Items();
}
bool Drawer_Manager::Swap_Programmable_Gps_Icons_If_User_Defined() {
  return drawer_Backpanel && drawer_Backpanel->Swap_Programmable_Gps_Icons_If_User_Defined();
}
bool Drawer_Manager::Swap_Programmable_Apps_Icons_If_User_Defined() {
  return drawer_Backpanel && drawer_Backpanel->Swap_Programmable_Apps_Icons_If_User_Defined();
}
void Drawer_Manager::Track_App_Or_Url_Launch_From_Dictionary(const fnd::Value& entry, bool has_Valid_Index_Location,
                                                             std::uint32_t button_Index, bool is_Gps_drawer) {
  // Without a view the launch is not tracked and nothing is queued for later.
  if (drawer_Backpanel)
    drawer_Backpanel->Track_App_Or_Url_Launch_From_Dictionary(entry, has_Valid_Index_Location, button_Index, is_Gps_drawer);
}
void Drawer_Manager::Perform_Action_Programmable_Gps_Icons_Check_Network(std::uint32_t index) {
  // The index goes to the view unchecked, here and in the three methods below.
  if (drawer_Backpanel) drawer_Backpanel->Perform_Action_Programmable_Gps_Icons_Check_Network(index);
}
void Drawer_Manager::Perform_Action_Programmable_Gps_Icons_Network_Ready(std::uint32_t index) {
  if (drawer_Backpanel) drawer_Backpanel->Perform_Action_Programmable_Gps_Icons_Network_Ready(index);
}
void Drawer_Manager::Perform_Action_Programmable_Apps_Icons_Check_Network(std::uint32_t index) {
  if (drawer_Backpanel) drawer_Backpanel->Perform_Action_Programmable_Apps_Icons_Check_Network(index);
}
void Drawer_Manager::Perform_Action_Programmable_Apps_Icons_Network_Ready(std::uint32_t index) {
  if (drawer_Backpanel) drawer_Backpanel->Perform_Action_Programmable_Apps_Icons_Network_Ready(index, false);
}

void Drawer_Manager::Force_Load_And_Attach_Of_All_Visible_Window_Items() {
  // Asks the surface directly, so it works without drawer_Backpanel. The name must match the
  // view_Class_Name that Drawer_Backpanel_View sets.
  if (surface_) surface_->Force_Load_And_Attach_Of_All_Visible_Window_Items("Drawer_Backpanel");
}

}  // namespace main_window
