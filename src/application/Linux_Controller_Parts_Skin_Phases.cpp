// Linux_Controller_Parts: skin choice, skin loading and the attach phases on the real objects (the
// skin engine, the main window's back panel and view, the launch drawer's manager, the GPS manager).

#include <fcntl.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <cstring>
#include <optional>

#include "app_services/Resource_Path.h"
#include "application/Linux_Controller_Parts.h"
#include "application/Linux_Controller_Parts_Impl.h"
#include "foundation/Strings.h"
#include "profiles_and_gps/GPSManager.h"
#include "settings_and_logs/NQLSettings.h"
#include "skin/Skin_Window_Multimode.h"
#include "update_content/Supported_File_Enum.h"
#include "update_content/Update_Manager_Registry.h"

namespace application {

namespace {
// Carries out the steps of a skin change on the objects held in the shared record `d`: it finds
// the skin's description file and the user's choice, makes the skin engine, starts the reading of
// the panel images and passes the detach and attach steps on to the drawer manager, the back panel
// and its view. A step whose object has not been made does nothing, or answers false or an empty
// value, so steps can be asked for before the window is complete. The methods fix the order of the
// calls inside one step, while the order of the steps themselves is left to whoever calls them.
// Panel pictures come back as shared futures, so their size is known before their pixels are.
constexpr const char* kSkins_Folder = "Defaults_Encrypted/Skins/";

// The size in a GIF file's header (its logical screen, the size its picture decodes to), read
// without Qt's image plugins: their first use on a thread scans the plugin folder and loads the
// GIF plugin there, a millisecond of the launch that the decoding thread can spend instead.
// nullopt for a file that is not a GIF or whose header gives no size: Qt's reader then decides.
std::optional<QSize> Gif_Header_Size(const std::string& path) {
  // Ten bytes are enough: six of signature, then the width and the height in two bytes each.
  unsigned char header[10];
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The count is kept and the descriptor closed before the count is tested, so that none of the
  // returns below leaves the file open.
  const ssize_t n = ::read(fd, header, sizeof header);
  ::close(fd);
  // A file shorter than ten bytes and a failed read (-1) both end here, so the bytes looked at
  // below have all been filled.
  if (n != static_cast<ssize_t>(sizeof header)) return std::nullopt;
  if (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0) return std::nullopt;
  // The sizes are stored low byte first. Bytes 0x40 0x01 give 64 | 1 << 8, and as the shift binds
  // tighter than the `|`, that is 64 + 256 = 320.
  const int width = header[6] | header[7] << 8, height = header[8] | header[9] << 8;
  if (width == 0 || height == 0) return std::nullopt;
  return QSize(width, height);
}

// A panel image of few colours (the window's mask is black and white) is kept in the smallest form
// that holds every pixel as decoded: a bit or a byte a pixel through a colour table, instead of
// four bytes. The window keeps the mask for its whole life and draws it the same; an image that no
// such form holds exactly stays as decoded.
QImage Compact_Panel_Image(QImage image) {
  // A null image is handed back as it came, so a failed decode stays visible to whoever takes the
  // result. At 8 bits a pixel or fewer there is nothing worth saving.
  if (image.isNull() || image.depth() <= 8) return image;
  // The smaller form is tried first. A 100 by 100 picture takes 40,000 bytes at 32 bits a pixel,
  // 10,000 in Indexed8 and 1,600 in Mono, whose 13-byte lines are padded to 16.
  for (const QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8}) {
    // The flags ask Qt not to dither. Dithering would spread colour errors over neighbouring
    // pixels, and the comparison below would then refuse the copy.
    QImage compact = image.convertToFormat(format, Qt::ThresholdDither | Qt::ThresholdAlphaDither | Qt::AvoidDither);
    // Images of different formats do not compare equal, so the copy is first turned back into the
    // format it came from. Only a round trip that changes no pixel lets the compact copy replace
    // the original.
    if (!compact.isNull() && compact.convertToFormat(image.format()) == image) return compact;
  }
  return image;
}
}  // namespace

// ------------------------------------------------------------------ skin choice

std::optional<std::string> Linux_Controller_Parts::Skin_Description_Path(std::uint32_t skin) {
  // The picker's name already begins with the skins folder, while the folder is passed here as an
  // argument of its own, so its 25 characters are cut off. The cut goes by length alone: the
  // picker must keep returning names under this same folder, and `substr` throws for a name
  // shorter than that.
  return app::Controller_Resource_Path(kSkins_Folder, skin::Skin_Picker_File(skin).substr(std::string(kSkins_Folder).size()));
}

bool Linux_Controller_Parts::Skin_Description_Exists(std::uint32_t skin) {
  std::optional<std::string> p = Skin_Description_Path(skin);
  // No path at all counts as a missing description, and testing `p` first keeps the empty optional
  // from being dereferenced.
  return p && app::Resource_Path::Validate_File_Path(*p);
}

bool Linux_Controller_Parts::Make_Skin_Choices() {
  // The old choices are dropped before anything can fail, so after a false result
  // Fetch_User_Skin_Gui_Choice answers nullopt instead of a choice from the earlier file.
  d->skin_Choices.reset();
  update_content::Update_Manager_Registry* registry = Get_Update_Manager_Registry();
  if (!registry) return false;
  std::optional<std::string> path =
      registry->Get_Best_External_User_Storage_File_Path(update_content::k_SUPPORTED_FILE_SKIN_CHOICE, false);
  if (!path || path->empty()) return false;
  d->skin_Choices = std::make_unique<skin::User_Preference_Skin_Choices>(*path);
  return true;
}

void Linux_Controller_Parts::Release_Skin_Choices() { d->skin_Choices.reset(); }

std::optional<std::uint32_t> Linux_Controller_Parts::Fetch_User_Skin_Gui_Choice() {
  std::uint32_t choice = 0;
  // nullopt stands both for choices that were not made and for a fetch that failed. This keeps a
  // stored choice of 0 apart from no choice.
  if (!d->skin_Choices || !d->skin_Choices->Fetch_User_Skin_Gui_Choice(&choice)) return std::nullopt;
  return choice;
}

// The preference calls go straight to the settings and use nothing in `d`, so they need none of
// the Make steps first.
int Linux_Controller_Parts::getSkinPreference() { return static_cast<int>(sal::NQLSettings::getSkinPreference()); }
void Linux_Controller_Parts::setSkinPreference(int skin) { sal::NQLSettings::setSkinPreference(skin); }
int Linux_Controller_Parts::getSkinMiniviewPreference() {
  return static_cast<int>(sal::NQLSettings::getSkinMiniviewPreference());
}
void Linux_Controller_Parts::setSkinMiniviewPreference(int miniview) { sal::NQLSettings::setSkinMiniviewPreference(miniview); }
void Linux_Controller_Parts::checkSettings() { sal::NQLSettings::checkSettings(); }

// ------------------------------------------------------------------ skin engine and panel images

bool Linux_Controller_Parts::Make_Skin_Engine(std::uint32_t) {
  // A second call replaces the engine. Pointers taken earlier from Get_Interface_Skin_Loading must
  // be fetched again after it.
  d->skin_Engine = skin::Interface_Skin_Loading::Create();
  return d->skin_Engine != nullptr;
}
void Linux_Controller_Parts::Release_Skin_Engine() { d->skin_Engine.reset(); }
bool Linux_Controller_Parts::Load_All_Supported_Skin_Panels() {
  return d->skin_Engine && d->skin_Engine->Load_All_Supported_Skin_Panels_From_XML();
}
// The engine stays owned by `d`. The pointer is null before Make_Skin_Engine has succeeded and
// after Release_Skin_Engine.
skin::Interface_Skin_Loading* Linux_Controller_Parts::Get_Interface_Skin_Loading() { return d->skin_Engine.get(); }

void Linux_Controller_Parts::Force_Detach_Unload_Of_Every_Window_Item() {
  if (!d->skin_Engine) return;
  skin::Main_Window_Skin_Slots* record = d->skin_Engine->Get_Main_Window_Ref();
  skin::Skin_Window_Multimode* full = record->For_Mode(0, 0);
  skin::Skin_Window_Multimode* mini = record->For_Mode(1, 0);
  if (full) full->Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
  // Both modes can be served by the same object. The comparison keeps it from being unloaded a
  // second time after the call above.
  if (mini && mini != full) mini->Force_Detach_Unload_Of_Every_Window_Item_For_Skin_Close();
}

// Returns at once with the size and the read state, while the pixels follow through `panel.image`.
// Only a panel marked Read has that future set, so `read` must be looked at before the picture is
// waited for.
Controller_Parts::Panel_Image Linux_Controller_Parts::Begin_Reading_Panel_Image(const std::string& name) {
  Panel_Image panel;
  std::optional<std::string> path = app::Controller_Resource_Path("/", name);
  // A name that leads to no path gives back the panel as it was constructed, with no size, state
  // or picture set here.
  if (!path) return panel;
  // The header says what the file holds; the picture itself (the large mask's GIF takes a couple of
  // milliseconds) is decoded on a thread of its own while the launch goes on.
  const QString file = QString::fromStdString(*path);
  if (std::optional<QSize> size = Gif_Header_Size(*path)) {
    panel.size = *size;
  } else {
    QImageReader header(file);
    if (!header.canRead()) {
      panel.read = Panel_Image_Read::Unreadable;
      return panel;
    }
    panel.size = header.size();
  }
  // QImageReader answers an invalid size when the format cannot tell it without decoding. The size
  // from a GIF header has passed the zero test and so goes on to the thread below.
  if (!panel.size.isValid()) {
    // A format that tells no size before decoding is read here and now.
    QImage image(file);
    if (image.isNull()) {
      panel.read = Panel_Image_Read::Unreadable;
      return panel;
    }
    // The size is taken before the image is moved into the compacting call, because the moved-from
    // image can no longer tell it.
    panel.size = image.size();
    // A promise that is fulfilled at once gives this branch the same kind of future as the
    // threaded one, so the reader of the panel need not know which way was taken.
    std::promise<QImage> read;
    read.set_value(Compact_Panel_Image(std::move(image)));
    panel.image = read.get_future().share();
  } else {
    // The path is captured by value because this method returns while the thread still needs it.
    // The explicit async policy starts the decoding now; a deferred one would leave it to the
    // first `get`. Letting go of the last copy of this future waits until the decoding has ended.
    panel.image = std::async(std::launch::async, [file] { return Compact_Panel_Image(QImage(file)); }).share();
  }
  // For a picture decoded on the thread, Read only says that the header was understood. If the
  // pixels then fail to decode, the future holds a null image.
  panel.read = Panel_Image_Read::Read;
  return panel;
}

bool Linux_Controller_Parts::Missing_Panel_Image_Alert_Quits(const std::string& name) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("airdeck"),
                  QString::fromStdString(fnd::substitute("Image file missing from main bundle: %@", name)));
  box.setInformativeText(QStringLiteral("Missing images could cause program to fail (update or repair soon)."));
  QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("Continue"), QMessageBox::RejectRole);
  box.exec();
  // Only the Quit button itself answers true. Escape counts as Continue, the one button with the
  // reject role.
  return box.clickedButton() == quit;
}

bool Linux_Controller_Parts::GPS_Manager_Is_GPS_Enabled() { return pgs::GPSManager::sharedGPSManager().isGPSEnabled(); }

// ------------------------------------------------------------------ the launch drawer's manager

bool Linux_Controller_Parts::Drawer_Is_Opening_Or_Open() {
  return d->drawer_Manager && d->drawer_Manager->Is_Drawer_Openning_Or_Open();
}
bool Linux_Controller_Parts::Drawer_Is_GPS_Open() { return d->drawer_Manager && d->drawer_Manager->Is_GPS_Drawer_Open(); }
void Linux_Controller_Parts::Drawer_Toggle_Bottom_Drawer() {
  if (d->drawer_Manager) d->drawer_Manager->toggleBottomDrawer();
}
void Linux_Controller_Parts::Drawer_Hide_Backdrop_Artwork(bool with_Satellite_Tooltip) {
  main_window::Drawer_Manager* m = d->drawer_Manager.get();
  if (!m) return;
  m->Hide_GPS_Backdrop_Artwork();
  m->Hide_Apps_Drawer_Backdrop_Artwork();
  if (with_Satellite_Tooltip) m->Attach_Tooltip_For_GPS_Satellite_Icon();
}
void Linux_Controller_Parts::Drawer_Force_Load_And_Attach_Of_All_Visible_Window_Items() {
  if (d->drawer_Manager) d->drawer_Manager->Force_Load_And_Attach_Of_All_Visible_Window_Items();
}
void Linux_Controller_Parts::Drawer_Connect_Programmable_Icons() {
  main_window::Drawer_Manager* m = d->drawer_Manager.get();
  main_window::Window_Backpanel* b = d->backpanel.get();
  // Both objects are needed, since the button sits in the drawer but its action runs on the back
  // panel. With either one missing, no icon is connected at all.
  if (!m || !b) return;
  m->Change_State_GPS_Nema_Button(0);
  // The action keeps a plain pointer to the back panel, so the panel must live for as long as the
  // drawer manager can call it.
  m->Connect_Action_And_Target_For_GPS_Nema_Button([b](const std::string&) { b->Toggle_GPS_NMEA_Button(); });
  m->Attach_Tooltip_For_Programmable_GPS_Icons();
  m->Attach_Tooltip_For_Programmable_Apps_Icons();
  m->Connect_Action_And_Target_Programmable_Apps_Icons();
  m->Connect_Action_And_Target_Programmable_GPS_Icons();
  // The swaps come last, when the programmable icons already have their tooltips and actions.
  m->Swap_Programmable_Apps_Icons_If_User_Defined();
  m->Swap_Programmable_Gps_Icons_If_User_Defined();
}
void Linux_Controller_Parts::Drawer_Show_Applications_For_Skin(bool restart_GPS) {
  main_window::Drawer_Manager* m = d->drawer_Manager.get();
  if (!m) return;
  // Both flags are set before the GPS drawer is closed, so Set_GPS_Drawer_Open already runs with
  // applications as the content to show.
  m->Set_Drawer_Will_Show_Gps(false);
  m->Set_Drawer_Will_Show_Applications(true);
  m->Set_GPS_Drawer_Open(false, restart_GPS);
}

// ------------------------------------------------------------------ the back panel and its view

void Linux_Controller_Parts::Backpanel_Close_GPS_Drawer_Panel(bool from_Reopen_Skin_Swap) {
  if (d->backpanel) d->backpanel->Close_Attached_Bottom_Drawer_For_GPS_Panel(from_Reopen_Skin_Swap);
}

void Linux_Controller_Parts::Backpanel_Detach_Skin_Version_2_Items() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  // The late items have their counterpart in Backpanel_Attach_Late_Stage_Items, the two groups of
  // buttons in Backpanel_Attach_Skin_Version_2_Buttons. An item added to one side needs its match
  // on the other.
  b->Detach_Late_Stage_Items_Skin_Version_2();
  // The window buttons are attached again with the other buttons of the next skin.
  b->Detach_Close_Zoom_Minimize_Window_Buttons();
  b->Detach_Other_Buttons_Skin_Version_2();
}

void Linux_Controller_Parts::Backpanel_Remove_Subviews() {
  if (!d->view) return;
  // Deleting a widget deletes its own children too, so only direct children are listed; a
  // recursive list would hold pointers to widgets already gone. The list is a separate copy, so
  // the deletions do not disturb the loop.
  for (QWidget* child : d->view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
}

void Linux_Controller_Parts::Backpanel_Place_Known_Window_Items() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Set_Mac_Specific_Realignment_For_Known_Window_Items();
  b->Set_Default_Hidden_Object_States_For_Known_Window_Items();
}

void Linux_Controller_Parts::Backpanel_Reinitialize_Hardwired_Skin_Regions() {
  if (d->view) d->view->Reset_Hardwired_Regions();
}

void Linux_Controller_Parts::Backpanel_Set_Had_One_Full_Update(bool had) {
  if (d->view) d->view->Set_Had_One_Full_Update(had);
}

// Nothing is read back first: whatever the groupings showed before is overwritten by fixed states,
// then the popups are hidden and the tooltips are attached.
void Linux_Controller_Parts::Backpanel_Set_Initial_Grouping_States() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Change_State_Via_Enum_For_GPRS_Connect_Cdma_Grouping(3);
  b->Change_State_Via_Enum_For_GPRS_Cdma_Grouping_Tab(3);
  b->Change_State_Via_Enum_For_GPRS_Bookmarks_Cdma_Grouping(4);
  b->Change_State_Via_Enum_For_GPRS_Roaming_Indicator(0);
  b->Change_State_Via_Enum_For_GPRS_Cdma_LED_Light(0);
  b->Change_State_Via_Enum_For_GPRS_Cdma_Grouping_Tab(3);
  b->Hide_Redundant_GPRS_Background_Cdma_Grouping();
  b->Hide_File_Menu_Popup();
  b->Hide_Help_Menu_Popup();
  b->Hide_Tools_Menu_Popup();
  b->Hide_GPS_Privacy_Icon();
  b->Change_State_GPS_Button_Cdma_Grouping(99, 0);
  b->Attach_Tooltip_For_GPRS_Roaming_Indicator();
  b->Attach_Tooltip_For_GPRS_VPN_Button();
}

void Linux_Controller_Parts::Backpanel_Enable_Window_Controls() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Change_State_Via_Enum_For_Window_Controls(1);
  b->Attach_Tooltip_For_Close_Window_Button();
}

void Linux_Controller_Parts::Backpanel_Initialize_Window_Dynamic_Shape(bool stackable) {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  // A stackable skin takes the version 2 shape, any other the version 1 shape; exactly one of the
  // two is set up in a call.
  if (stackable) b->Initialize_Window_Dynamic_Shape_Skin_V2();
  else b->Initialize_Window_Dynamic_Shape_Skin_V1();
}

void Linux_Controller_Parts::Backpanel_Set_Shows_Window_Sections(bool middle, bool bottom) {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Set_Shows_Middle_Window_Section(middle);
  b->Set_Shows_Bottom_Window_Section(bottom);
}

void Linux_Controller_Parts::Backpanel_Attach_Skin_Version_2_Buttons() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Attach_Close_Zoom_Minimize_Window_Buttons();
  b->Attach_Other_Buttons_Skin_Version_2();
}

void Linux_Controller_Parts::Backpanel_Force_Load_And_Attach_Of_All_Visible_Window_Items(
    const std::optional<std::string>& named_View) {
  if (d->view) d->view->Force_Load_And_Attach_Of_All_Visible_Window_Items(named_View);
}

void Linux_Controller_Parts::Backpanel_Connect_Drawer_Buttons() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  // The panel is both the target and the captured object, so the actions ignore the pointer they
  // are handed and toggle the drawer on `b` directly.
  b->Connect_Action_And_Target_For_GPS_Button_Cdma_Grouping(b, [b](void*) { b->Toggle_Attached_Bottom_Drawer_GPS(); });
  b->Connect_Action_And_Target_For_Apps_Button_Cdma_Grouping(b, [b](void*) { b->Toggle_Attached_Bottom_Drawer_Apps(); });
}

void Linux_Controller_Parts::Backpanel_Reset_Lock_Icon_And_Connectivity() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Change_Device_Lock_Status_Icon(1);
  b->Hide_Device_Lock_Status_Icon_Cdma_Grouping();
  b->Set_GUI_States_Internet_Connectivity();
}

void Linux_Controller_Parts::Backpanel_Readjust_Window_Shape_Rect_If_Nonstacking_Window() {
  if (d->backpanel) d->backpanel->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
}

void Linux_Controller_Parts::Backpanel_Attach_Late_Stage_Items() {
  if (d->backpanel) d->backpanel->Attach_Late_Stage_Items_Skin_Version_2();
  // The regions are worked out after the late items are attached. The view is tested on its own,
  // so this also happens when there is no back panel.
  if (d->view) d->view->Reinitialize_Hardwired_Skin_Regions_After_Skin_Possible_Swap();
}

void Linux_Controller_Parts::Backpanel_Attach_Deferred_Skin_View_Items() {
  if (d->view) d->view->Attach_Deferred_Skin_View_Items();
}

void Linux_Controller_Parts::Backpanel_Refresh_After_Reveal() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  main_window::Window_Backpanel_View* v = d->view;
  if (!b || !v) return;
  v->Attach_Deferred_Skin_View_Items();
  // Both marks, the view's full update and the panel's alpha mask, are cleared before the window
  // shape is readjusted, so that the readjustment does not run with the marks of the earlier
  // drawing still set.
  v->Set_Had_One_Full_Update(false);
  b->Set_Skin_Alphamask_Created(false);
  b->Readjust_Window_Shape_Rect_If_Nonstacking_Window();
  v->Force_Redraw_Of_All_Visible_Text_Strings(true);
  b->Reinitialize_Attached_Text_Edits_If_Needed();
}

void Linux_Controller_Parts::Backpanel_Init_Skin_States() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Change_State_Via_Enum_For_All_Service_Panels();
  b->initSkinStates();
}

void Linux_Controller_Parts::Backpanel_Reopen_GPS_Drawer() {
  main_window::Window_Backpanel* b = d->backpanel.get();
  if (!b) return;
  b->Toggle_Attached_Bottom_Drawer_GPS_Internal(true);
  // Checked after the toggle, so that the button is judged with the drawer in its new state.
  b->Check_MNEA_Button_State();
}

void Linux_Controller_Parts::Window_Set_Almost_Ready_To_Reveal() {
  if (d->window) d->window->Set_Window_Almost_Ready_To_Reveal(true);
}

}  // namespace application
