#pragma once
// Main_Menu: the application's main menu. Its top items are "File", the Tools menu (titled with the
// localised "kToolsMenuItemTitle"), "Window", the Help menu ("kHelpMenuItemTitle") and the debug
// menu ("kDebugMenuItemTitle", which start-up takes out). Every item carries the action and tag of
// the controller's menu rules; each menu asks the validator for every item's enabled state, title
// and tick just before it shows (the menus' aboutToShow), and a chosen item goes to the performer.
//
// Linux desktops have no application-wide menu bar: the menus are reached through the main
// window's context and popup menus, the tray icon's menu and the window menu, which copy these
// submenus (Submenu() validates a submenu before handing it out, so a copy shows the current
// states).
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "application/Menu_And_Event_Facts.h"
#include "controller_api/Controller_Window_Effects.h"

class QAction;
class QMenu;
class QWidget;

namespace application {

class Main_Menu {
 public:
  // `validator` answers an item's enabled state and may change its title and tick; `performer`
  // carries out a chosen item; `text` is the localised text of a key.
  using Validator = std::function<bool(Menu_Item&)>;
  using Performer = std::function<void(const Menu_Item&)>;
  using Text = std::function<std::string(const std::string& key)>;
  Main_Menu(Validator validator, Performer performer, Text text);
  ~Main_Menu();
  Main_Menu(const Main_Menu&) = delete;
  Main_Menu& operator=(const Main_Menu&) = delete;

  // The top menus, in order.
  std::vector<QMenu*> Menus() const;
  // The submenu of the top item titled `title`, validated; nullptr when there is none.
  QMenu* Submenu(const std::string& title);
  // Runs every item of `menu` through the validator (what happens just before it shows).
  void Validate(QMenu& menu);
  // The item with this action (and tag, when `tag` is not negative) anywhere in the menus.
  QAction* Find_Item(const std::string& action, int tag = -1) const;
  // The item's description as the rules see it.
  static Menu_Item Describe(const QAction& item);

  // The check marks the settings keep: in the Tools menu's Transparency or Zoom submenu every item
  // goes off and the one titled `checked_Title` (when not empty) on; the Always On Top item
  // follows `on`. Missing menus or items are left alone.
  void Mark(app::Settings_Menu which, const std::string& checked_Title, bool on);
  // Takes the top item titled `title` out (the debug menu at start-up); false when none.
  bool Remove_Menu(const std::string& title);
  // Takes the Tools item with `tag` out, remembering its place, or puts it back there.
  void Set_Tools_Item_Present(int tag, bool present);
  // The Quit item answers Ctrl+Q (the desktop's quit key) over every window of the program; the
  // shortcut lives on `window` (the main window), which must outlive nothing of the menu.
  void Install_Shortcuts(QWidget& window);
  // An item for a window titled `title` at the end of the Window menu (once per title); choosing it
  // runs `raise`.
  void Add_Windows_Item(const std::string& title, std::function<void()> raise);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace application
