// The popup menus' builders (see Window_Backpanel_Menu_Builders.h).
#include "main_window/Window_Backpanel_Menu_Builders.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "controller_api/Controller_Main_Window_View_Services.h"
#include "main_window/Backpanel_Window_Device_Source.h"
#include "main_window/Window_Backpanel.h"

namespace main_window {

// Builds the popup menus as new QMenus handed to the caller, mostly by copying submenus of the
// main menu. A copied item has no behaviour of its own: choosing it triggers the original action,
// so the handlers stay with the main menu. Submenus are looked up by title through the view
// controller, and a failed lookup either leaves that part out or makes the builder return null.
// The GPS function works differently: it rewires a menu that already exists, in place, for the
// device state of the moment.
void Add_Menu_Copy(QMenu& target, const QMenu& source) {
  for (QAction* a : source.actions()) {
    if (a->isSeparator()) {
      target.addSeparator();
      continue;
    }
    // Handled before plain items, because a submenu has to be rebuilt level by level. addMenu
    // makes the new submenu a child of `target`, so it is freed along with it.
    if (QMenu* sub = a->menu()) {
      QMenu* copy = target.addMenu(a->text());
      Add_Menu_Copy(*copy, *sub);
      continue;
    }
    QAction* c = target.addAction(a->text());
    c->setEnabled(a->isEnabled());
    // Checkable is set first, since a check mark belongs only to a checkable action.
    c->setCheckable(a->isCheckable());
    c->setChecked(a->isChecked());
    // The original may be deleted while the copy still exists; the QPointer then reads null and
    // choosing the copy does nothing.
    QPointer<QAction> original(a);
    QObject::connect(c, &QAction::triggered, [original] {
      if (original) original->trigger();
    });
  }
}

namespace {
QMenu* Main_Submenu(const std::string& title) {
  auto* c = app::Controller_Main_Window_View();
  return c ? c->Get_Main_Menu_Submenu(title) : nullptr;
}
}  // namespace

std::unique_ptr<QMenu> Create_Ostrowave_Popup_File_Menu(Window_Backpanel& panel, Backpanel_Window_Device_Source&) {
  auto menu = std::make_unique<QMenu>();
  menu->setTitle("Settings");
  Backpanel_Device_Source* m = panel.Get_Device_Manager();
  // Airplane mode wins over a ready device, so at most one of the two items appears. With no
  // manager, or with neither condition met, the menu starts at "Settings".
  if (m && m->getAirplaneMode()) {
    QObject::connect(menu->addAction("Enable Wimax Adapter"), &QAction::triggered,
                     [&panel] { panel.Enable_Wimax_Airplane_Mode(); });
    menu->addSeparator();
  } else if (m && m->currentReadyDevice()) {
    QObject::connect(menu->addAction("Disable Wimax Adapter"), &QAction::triggered,
                     [&panel] { panel.Disable_Wimax_Airplane_Mode(); });
    menu->addSeparator();
  }
  QAction* settings = menu->addAction("Settings");  // `Void_Debug_Test:` does nothing
  if (QMenu* tools = Main_Submenu("Tools")) {
    // Parented to the menu because setMenu does not take ownership; without a parent the copy
    // would leak.
    auto* copy = new QMenu("Settings", menu.get());
    Add_Menu_Copy(*copy, *tools);
    settings->setMenu(copy);
  }
  menu->addSeparator();
  QObject::connect(menu->addAction("Quit"), &QAction::triggered, [&panel] { panel.Quit_Application(); });
  return menu;
}

std::unique_ptr<QMenu> Create_Kestrel_Popup_Tools_Menu() {
  if (!app::tarvelCMAppDelegate()) return nullptr;
  std::string title = app::Controller_Text("kToolsMenuItemTitle");
  if (title.empty()) return nullptr;
  QMenu* tools = Main_Submenu(title);
  if (!tools) return nullptr;
  auto menu = std::make_unique<QMenu>();
  menu->setTitle(tools->title());
  Add_Menu_Copy(*menu, *tools);
  return menu;
}

std::unique_ptr<QMenu> Copy_Popup_Menu_3G_4G_Auto() {
  auto menu = std::make_unique<QMenu>();
  menu->setTitle("Select Connection");
  return menu;
}

std::unique_ptr<QMenu> Create_Applications_Popup_Menu() {
  auto menu = std::make_unique<QMenu>();
  menu->setTitle("applications");
  auto* c = app::Controller_Main_Window_View();
  if (!c) return menu;
  // Counts every entry, even one that is no dictionary and gets an empty title, so an item's
  // number stays equal to its position in the settings list.
  int index = 0;
  for (const fnd::Value& entry : c->getDictionaryArrayForKey("Regular Applications")) {
    const fnd::Value* name = entry.isDictionary() ? entry.find("GPS Localized Profile Name") : nullptr;
    std::string title = name ? name->toString() : std::string();
    QAction* a = menu->addAction(QString::fromStdString(title));
    a->setData(index);
    // The controller is fetched again at the moment of choosing rather than captured, as it may be
    // gone by then.
    QObject::connect(a, &QAction::triggered, [index] {
      if (auto* ctl = app::Controller_Main_Window_View()) ctl->Perform_Action_Programmable_Apps_Icons_With_MenuItem(index);
    });
    ++index;
  }
  return menu;
}

std::unique_ptr<QMenu> Create_Context_Popup_Menu(bool classic_Layout) {
  auto menu = std::make_unique<QMenu>();
  menu->setTitle("Context");
  QMenu* tools = Main_Submenu(classic_Layout ? "Tools" : app::Controller_Text("kToolsMenuItemTitle"));
  QMenu* help = Main_Submenu(classic_Layout ? "Help" : app::Controller_Text("kHelpMenuItemTitle"));
  // The application's own items (About, Settings, Auto Connect, Airplane Mode, Quit) first.
  if (QMenu* file = Main_Submenu("File")) {
    // The file items go into a submenu of their own, while the Tools and Help items are copied
    // straight into the top level.
    Add_Menu_Copy(*menu->addMenu(file->title()), *file);
    menu->addSeparator();
  }
  if (tools) Add_Menu_Copy(*menu, *tools);
  menu->addSeparator();
  if (help) Add_Menu_Copy(*menu, *help);
  return menu;
}

void Prepare_GPS_Popup_Menu(QMenu& menu, Backpanel_Window_Device_Source& d) {
  QList<QAction*> items = menu.actions();
  for (int i = 0; i < 3 && i < items.size(); ++i) {
    QAction* a = items[i];
    // Removes the handlers of an earlier preparation; otherwise a menu prepared twice would set
    // the mode twice for one choice.
    QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
    a->setCheckable(true);
    a->setChecked(false);
    a->setEnabled(true);
    QObject::connect(a, &QAction::triggered, [&d, i] { d.GPS_Do_Mode(i); });
  }
  if (items.size() > 2 && d.GPS_Has_Current_Device() && !d.GPS_Current_Device_supportsNMEA()) items[2]->setEnabled(false);
  // Two icon states share one mode: 0 and 1 give item 0, 2 and 3 give item 1, 4 and 5 give item 2.
  // A result outside the menu checks nothing.
  int current = d.GPS_getIconState() / 2;
  if (current >= 0 && current < items.size()) {
    items[current]->setCheckable(true);
    items[current]->setChecked(true);
    QObject::disconnect(items[current], &QAction::triggered, nullptr, nullptr);
  }
}

}  // namespace main_window
