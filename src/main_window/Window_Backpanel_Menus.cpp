// Window_Backpanel: the popup menus that buttons of the main window open right under themselves
// (technology profiles, networks, 3G/4G, tools, applications, the file menu, the account page, GPS
// modes, the current device's networks), built as QMenus and shown at the pressed item.
#include <QAction>
#include <QFont>
#include <QMenu>
#include <QUrl>
#include <memory>

#include "controller_api/Controller_Main_Window_View_Services.h"
#include "main_window/Window_Backpanel_Controls.h"
#include "main_window/Window_Backpanel_Menu_Builders.h"
#include "skin/Bitmap_Skin_Object.h"
#include "skin/Region_Skin_Object.h"
#include "skin/Interface_Skin_Loading.h"
#include "skin/Skin_Window_Multimode.h"
#include "controller_api/Controller_Skin_Services.h"

namespace main_window {

namespace {
// Turns a button press into a popup menu. Each handler casts its untyped sender to a bitmap item,
// goes on only if that item reports a recent mouse-down, obtains a menu and passes it to Present
// with a point and a font size. Present gives the menu to an installed presenter or runs it
// itself, and menus built for a handler are freed when that handler returns. The sender must have
// been a Skin_Item_Protocol pointer when it became a void pointer, because static_cast cannot
// correct for another base; dynamic_cast then turns other kinds of item into null.
skin::Bitmap_Skin_Object* Bitmap_Sender(void* sender) {
  return sender ? dynamic_cast<skin::Bitmap_Skin_Object*>(static_cast<skin::Skin_Item_Protocol*>(sender)) : nullptr;
}

// The point under an item: (x, y − 2) of its resized rect, (200, 400) for a zero-width rect.
skin::Skin_Point Point_Under(skin::Bitmap_Skin_Object* b) {
  if (!b) return {200.0f, 400.0f};
  skin::Skin_Rect r = b->Get_Resized_Location_Rect(nullptr);
  if (r.width == 0) return {200.0f, 400.0f};
  // Skin y grows upwards, as the flip in Present shows, so subtracting 2 moves the point down,
  // just below the rect's origin.
  return {r.x, r.y - 2.0f};
}
}  // namespace

// Shows `menu` (nothing for none) at `at` of the main window's view.
static void Present(Window_Backpanel::Window_Controls& c, QMenu* menu, skin::Skin_Point at, float font_Size) {
  // Lets handlers pass on a builder's null result without testing it themselves.
  if (!menu) return;
  QFont f = menu->font();
  f.setPointSizeF(font_Size);
  menu->setFont(f);
  // A presenter replaces the modal run completely, so no view is needed on this path. It gets the
  // menu by reference and must be done with it on return, since the handlers then free the menus
  // they own.
  if (c.menu_Presenter) {
    c.menu_Presenter(*menu, at, font_Size);
    return;
  }
  auto* v = c.view.data();
  if (!v) return;
  // Skin points count up from the bottom and Qt counts down from the top: with a view 600 high, y
  // = 98 becomes 502. exec blocks until the menu closes, which keeps the handler's unique_ptr
  // alive for long enough.
  menu->exec(v->mapToGlobal(QPoint(int(at.x), int(v->height() - at.y))));
}

void Window_Backpanel::Show_Popupmenu_Technology_Button_Skin_V2(void* item, const std::string&,
                                                                const std::string& profiles_Item, int technology) {
  // The number only gates the call; the menu below is made for the current device's technology,
  // whichever of 1, 2 or 4 was passed.
  if (technology != 1 && technology != 2 && technology != 4) return;
  auto& c = Controls();
  auto& d = c.Devices();
  auto* b = Bitmap_Sender(item);
  if (!d.Has_GPS_Manager() || !b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  // This point stands whenever the skin, its current tree or the profiles item cannot be found.
  // Otherwise the menu opens under the profiles item, not under the pressed button.
  skin::Skin_Point at{200.0f, 400.0f};
  auto* s = app::Controller_Skin();
  skin::Main_Window_Skin_Slots* skin_Slots = s ? s->Get_Main_Window_Ref() : nullptr;
  if (skin::Skin_Window_Multimode* tree = skin_Slots ? skin_Slots->Current() : nullptr)
    if (auto* p = dynamic_cast<skin::Bitmap_Skin_Object*>(tree->Get_Window_Items_By_Key_And_Redirect(profiles_Item).get()))
      at = Point_Under(p);
  std::unique_ptr<QMenu> menu = d.createProfileMenuForCurrentDeviceTechnology();
  Present(c, menu.get(), at, 11.0f);
}

void Window_Backpanel::Display_Popup_List_Networks_Button_Skin_V2(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  std::unique_ptr<QMenu> menu = Controls().Devices().createProfileMenuForTechnology(0);
  Present(Controls(), menu.get(), Point_Under(b), 11.0f);
}

void Window_Backpanel::Display_Popup_List_3G_4G_V2(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  std::unique_ptr<QMenu> menu = Copy_Popup_Menu_3G_4G_Auto();
  Present(Controls(), menu.get(), Point_Under(b), 12.0f);
}

void Window_Backpanel::Display_Popup_List_Tools_Menu_Button(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  std::unique_ptr<QMenu> menu = Create_Kestrel_Popup_Tools_Menu();
  Present(Controls(), menu.get(), Point_Under(b), 11.0f);
}

void Window_Backpanel::Display_Popup_List_Applications_Button_Skin_V2(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  // The pressed button is the fallback anchor; the launch area item takes its place when the skin
  // tree has one.
  skin::Bitmap_Skin_Object* anchor = b;
  if (skin::Skin_Window_Multimode* tree = b->Get_Region_Skin_Object() ? b->Get_Region_Skin_Object()->Get_Owning_Skin_Ref() : nullptr)
    if (auto* l = dynamic_cast<skin::Bitmap_Skin_Object*>(
            tree->Get_Window_Items_By_Key_And_Redirect(std::string("imagebutton:Launch.Area:RE.AppLauncher")).get()))
      anchor = l;
  std::unique_ptr<QMenu> menu = Create_Applications_Popup_Menu();
  Present(Controls(), menu.get(), Point_Under(anchor), 11.0f);
}

void Window_Backpanel::Display_Popup_List_File_Menu_Button(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  // The menu's actions refer to this panel by reference, which holds because the menu is destroyed
  // before this method returns.
  std::unique_ptr<QMenu> menu = Create_Ostrowave_Popup_File_Menu(*this, Controls().Devices());
  Present(Controls(), menu.get(), Point_Under(b), 11.0f);
}

void Window_Backpanel::Display_Popup_List_Ostrowave_Accounts_Button(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  auto* c = app::Controller_Main_Window_View();
  // Without a controller the setting is empty as well, so that case ends in the error log and the
  // profile menu. It also means that `c` is non-null wherever a setting was found.
  std::optional<std::string> setting =
      c ? c->Get_Feature("fm ::group ::feature :>id :=General ::setting :>id :=OstroWave.MyAccount.Link") : std::nullopt;
  if (setting && !setting->empty()) {
    QUrl url(QString::fromStdString(*setting), QUrl::StrictMode);
    // A bare host name parses as a valid relative URL, hence the separate scheme test. A setting
    // that fails here falls through to the profile menu without a log line, as the error below
    // covers only a missing or empty one.
    if (url.isValid() && !url.scheme().isEmpty() && setting->find(' ') == std::string::npos) {
      Log("Launching URL with browser : " + *setting);
      c->Open_URL(*setting);
      return;
    }
  } else {
    Log("Error ! Display_Popup_List_Ostrowave_Accounts_Button : Missing feature flag setting for ostrowave user account "
        "page!");
  }
  std::unique_ptr<QMenu> menu = Controls().Devices().createProfileMenuForTechnology(0);
  Present(Controls(), menu.get(), Point_Under(b), 11.0f);
}

void Window_Backpanel::doGPSPopupMenu(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  auto& d = Controls().Devices();
  auto* c = app::Controller_Main_Window_View();
  // A raw pointer, as the menu comes from the controller and is not freed here. It is therefore
  // reused, and its items have to be prepared again before it is shown.
  QMenu* menu = c && d.Has_GPS_Manager() ? c->getGPSPopupMenu() : nullptr;
  if (!menu) return;
  Prepare_GPS_Popup_Menu(*menu, d);
  // Takes the rect as it is, without the zero-width fallback of Point_Under.
  skin::Skin_Rect r = b->Get_Resized_Location_Rect(nullptr);
  Present(Controls(), menu, {r.x, r.y - 2.0f}, 11.0f);
}

void Window_Backpanel::doMyNetworksPopupMenu(void* sender) {
  auto* b = Bitmap_Sender(sender);
  if (!b || !b->Get_Recent_Mouse_Event_Was_Down()) return;
  std::unique_ptr<QMenu> menu = Controls().Devices().createProfileMenuForCurrentDeviceTechnology();
  skin::Skin_Rect r = b->Get_Resized_Location_Rect(nullptr);
  Present(Controls(), menu.get(), {r.x, r.y - 2.0f}, 11.0f);
}

}  // namespace main_window
