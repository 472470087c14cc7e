// Main_Menu: the application's main menu (see Main_Menu.h).

#include "application/Main_Menu.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>
#include <QMenu>
#include <QString>

#include <map>
#include <utility>

namespace application {

namespace {

// One item of the layout: an empty title is a separator; `key` (when given) names the localised
// title; `sub` (when given) makes the item a submenu.
struct Entry {
  const char* title;
  // The selector text is stored on the action as a property, and Find_Item matches it exactly, so
  // changing one here breaks lookups such as the one for "verifyTerminate:" in Install_Shortcuts.
  const char* action;
  int tag;
  const char* key = nullptr;
  // Points at another of the tables below, which Fill walks recursively. For such an entry
  // `action` and `tag` are ignored.
  const std::vector<Entry>* sub = nullptr;
};

constexpr const char* kActionProperty = "airdeck_action";
constexpr const char* kTagProperty = "airdeck_tag";
// Set only on items made by Add_Windows_Item. Validate passes over them, because they carry no
// action for the rules to judge.
constexpr const char* kWindowItemProperty = "airdeck_window_item";

const std::vector<Entry> kFile = {
    {"About airdeck", "openAboutBox:", 0},
    {"Settings\u2026", "openSettingsWindow:", 25},
    {"", "", 0},
    {"Connect", "doConnection:", 0},
    {"Enable Device", "doEnableDisableDevice:", 0},
    {"Airplane Mode", "toggleAirplaneMode:", 1},
    {"Auto Connect", "doEnableDisableAutoConnect:", 0},
    {"", "", 0},
    {"Connect to 3G", "toggle3GConnection:", 40},
    {"Connect to 4G", "toggle4GConnection:", 41},
    {"Connect Using 3G", "connectTo3g:", 0},
    {"Connect Using 4G", "connectTo4g:", 0},
    {"Switch to 3G", "switchToCDMA:", 0},
    {"Switch to 4G", "switchToWiMAX:", 0},
    {"Enable 3G", "toggle3g:", 0},
    {"Enable 4G", "toggle4g:", 0},
    {"", "", 0},
    {"Quit", "verifyTerminate:", 0},
};

const std::vector<Entry> kTransparency = {
    {"Solid", "chooseTrans_Solid:", 0, "kSolid"},
    {"20%", "chooseTrans_20:", 0},
    {"40%", "chooseTrans_40:", 0},
    {"60%", "chooseTrans_60:", 0},
    {"80%", "chooseTrans_80:", 0},
};

const std::vector<Entry> kZoom = {
    {"100%", "invoke_Menu_Select_Zoom_Size_100_Normal:", 0},
    {"125%", "invoke_Menu_Select_Zoom_Size_125:", 0},
    {"150%", "invoke_Menu_Select_Zoom_Size_150:", 0},
    {"175%", "invoke_Menu_Select_Zoom_Size_175:", 0},
    {"200%", "invoke_Menu_Select_Zoom_Size_200:", 0},
};

// Tags need not be unique here: the PRL and ERI items both have 21, so only their actions tell
// them apart. The submenu tables must be defined above this one, since it takes their addresses.
const std::vector<Entry> kTools = {
    {"Profiles\u2026", "doShowProfiles:", 26},
    {"Select Device\u2026", "openSelectDeviceWindow:", 0},
    {"Network Settings\u2026", "openSystemPrefs:", 0},
    {"Event History\u2026", "openEventManagerWindow:", 27},
    {"Load Skin\u2026", "doLoadSkin:", 28},
    {"My Account", "showMyAccount:", 30},
    {"Check for Updates\u2026", "doCheckForUpdates:", 24},
    {"", "", 0},
    {"Lock Device\u2026", "openLockUnlockWindow:", 20},
    {"Change PIN\u2026", "openChangePINWindow:", 33},
    {"Update Services", "doOMA:", 22},
    {"Activate Device\u2026", "doActivateDevice:", 23},
    {"Update PRL\u2026", "openPRLWindow:", 21},
    {"Update ERI\u2026", "openERIWindow:", 21},
    {"GPS\u2026", "openGPSWindow:", 0},
    {"IP Address\u2026", "openIPWindow:", 0},
    {"Rescan 4G", "rescan4G:", 35},
    {"", "", 0},
    {"Transparency", "", 0, "kTransparencyMenuItemTitle", &kTransparency},
    {"Zoom", "", 0, "kZoomMenuItemTitle", &kZoom},
    {"Always On Top", "toggleAlwaysOnTop:", 0, "kAlwaysOnTopMenuItemTitle"},
    {"", "", 0},
    {"Customize Buttons\u2026", "doCustomizeButtons:", 31},
    {"WiFi Information\u2026", "openWiFiInfoWindow:", 32},
    {"Credentials\u2026", "openCredentialsWindow:", 34},
};

const std::vector<Entry> kWindow = {
    {"Minimize", "performMiniaturize:", 0},
    {"Close", "performClose:", 0},
    {"", "", 0},
};

const std::vector<Entry> kHelp = {
    {"airdeck Help", "openHelp:", 0},
    {"Support Web Page", "openHelpURL:", 0},
    {"Mini Browser", "openMiniBrowser:", 0},
    {"Diagnostics Archive", "generateDiagnosticsArchive:", 0},
};

const std::vector<Entry> kDebug = {
    {"Show Web Areas", "invoke_Debug_Feature_1:", 0},
    {"Hide Web Areas", "invoke_Debug_Feature_2:", 0},
};

// Menu texts keep an ampersand as it is.
QString Menu_Text(const std::string& title) { return QString::fromStdString(title).replace('&', QStringLiteral("&&")); }
// Reverses Menu_Text. Qt reads a single ampersand as a mnemonic mark, so "A & B" is kept on the
// widget as "A && B" and comes back here as "A & B". Titles must go through this before they are
// compared with a caller's plain title.
std::string Plain_Text(const QString& text) { return QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString(); }

}  // namespace

// Lives on the heap for the whole life of Main_Menu, so the item handlers can keep a pointer to
// `performer`.
struct Main_Menu::Impl {
  Validator validator;
  Performer performer;
  Text text;
  std::vector<std::unique_ptr<QMenu>> menus;
  // A borrowed pointer into `menus`, as is `window`. Remove_Menu sets it to null when that menu
  // goes, and the methods that use it then do nothing.
  QMenu* tools = nullptr;
  QMenu* window = nullptr;
  // Tools items taken out, by tag: the item and its former index.
  std::map<int, std::pair<QAction*, int>> removed_Tools_Items;

  // The localised text of `key`, or `fallback` when there is none.
  std::string Title(const char* key, const char* fallback) const {
    if (!key) return fallback;
    std::string t = text ? text(key) : std::string();
    // An empty result and the text "#####" both count as no translation, so the English fallback
    // is shown.
    return t.empty() || t == "#####" ? std::string(fallback) : t;
  }

  // Builds the items in table order and calls itself for submenus. Each QAction and submenu is a
  // child of its menu and is deleted with it.
  void Fill(QMenu& menu, const std::vector<Entry>& entries, Main_Menu* owner) {
    for (const Entry& e : entries) {
      if (!*e.title) {
        menu.addSeparator();
        continue;
      }
      if (e.sub) {
        QMenu* sub = menu.addMenu(Menu_Text(Title(e.key, e.title)));
        Fill(*sub, *e.sub, owner);
        // The submenu needs its own connection, because Validate on the parent menu does not
        // descend into it.
        QObject::connect(sub, &QMenu::aboutToShow, sub, [owner, sub] { owner->Validate(*sub); });
        continue;
      }
      QAction* a = menu.addAction(Menu_Text(Title(e.key, e.title)));
      a->setProperty(kActionProperty, QString::fromUtf8(e.action));
      a->setProperty(kTagProperty, e.tag);
      Performer* perform = &performer;
      // The item is described when it is chosen, not when it is built, so the performer gets the
      // title the validator last set. The connection ends with the action, and an empty performer
      // is skipped because calling it would throw.
      QObject::connect(a, &QAction::triggered, a, [perform, a] {
        if (*perform) (*perform)(Main_Menu::Describe(*a));
      });
    }
  }

  QMenu* Add(const std::string& title, const std::vector<Entry>& entries, Main_Menu* owner) {
    auto menu = std::make_unique<QMenu>(Menu_Text(title));
    Fill(*menu, entries, owner);
    QMenu* m = menu.get();
    QObject::connect(m, &QMenu::aboutToShow, m, [owner, m] { owner->Validate(*m); });
    menus.push_back(std::move(menu));
    return m;
  }
};

// The callbacks are stored before any menu is built, because Title already calls `text` while the
// items are being added. The order of the Add calls is the order Menus() returns.
Main_Menu::Main_Menu(Validator validator, Performer performer, Text text) : d(std::make_unique<Impl>()) {
  d->validator = std::move(validator);
  d->performer = std::move(performer);
  d->text = std::move(text);
  auto title = [this](const char* key, const char* fallback) { return d->Title(key, fallback); };
  d->Add("File", kFile, this);
  d->tools = d->Add(title("kToolsMenuItemTitle", "Tools"), kTools, this);
  d->window = d->Add("Window", kWindow, this);
  d->Add(title("kHelpMenuItemTitle", "Help"), kHelp, this);
  d->Add(title("kDebugMenuItemTitle", "Debug"), kDebug, this);
}

Main_Menu::~Main_Menu() {
  // Items taken out of the Tools menu have no parent, so no menu deletes them; those still
  // recorded here are freed by hand.
  for (auto& [tag, removed] : d->removed_Tools_Items) delete removed.first;
}

std::vector<QMenu*> Main_Menu::Menus() const {
  std::vector<QMenu*> out;
  for (const auto& m : d->menus) out.push_back(m.get());
  return out;
}

// `title` must be the shown, localised title. The menu stays owned by this object, so the pointer
// is valid only until Remove_Menu or destruction.
QMenu* Main_Menu::Submenu(const std::string& title) {
  for (const auto& m : d->menus) {
    if (Plain_Text(m->title()) != title) continue;
    Validate(*m);
    return m.get();
  }
  return nullptr;
}

// An item without the properties, such as one from Add_Windows_Item, yields an empty action and
// tag 0.
Menu_Item Main_Menu::Describe(const QAction& item) {
  Menu_Item out;
  out.action = item.property(kActionProperty).toString().toStdString();
  out.tag = item.property(kTagProperty).toInt();
  out.title = Plain_Text(item.text());
  out.state_On = item.isChecked();
  return out;
}

// Hands the validator a copy of each item, then writes the answer back to the action. A changed
// title stays on the action, so the next validation starts from it. Without a validator the items
// keep their state.
void Main_Menu::Validate(QMenu& menu) {
  if (!d->validator) return;
  for (QAction* a : menu.actions()) {
    if (a->isSeparator() || a->menu() || a->property(kWindowItemProperty).toBool()) continue;
    Menu_Item item = Describe(*a);
    bool enabled = d->validator(item);
    a->setEnabled(enabled);
    // Only a ticked item shows a check mark.
    a->setCheckable(item.state_On);
    // This has to follow setCheckable, as an action must be checkable before it can be checked.
    a->setChecked(item.state_On);
    if (item.title != Plain_Text(a->text())) a->setText(Menu_Text(item.title));
  }
}

namespace {
// Searches depth first and returns the first match. A submenu's holder is never returned itself,
// only items inside it. A negative `tag` matches any tag.
QAction* Find_In(const QMenu& menu, const std::string& action, int tag) {
  for (QAction* a : menu.actions()) {
    if (QMenu* sub = a->menu()) {
      if (QAction* found = Find_In(*sub, action, tag)) return found;
      continue;
    }
    if (a->property(kActionProperty).toString().toStdString() != action) continue;
    if (tag >= 0 && a->property(kTagProperty).toInt() != tag) continue;
    return a;
  }
  return nullptr;
}
}  // namespace

// Items currently taken out by Set_Tools_Item_Present are in no menu and so are not found.
QAction* Main_Menu::Find_Item(const std::string& action, int tag) const {
  for (const auto& m : d->menus)
    if (QAction* a = Find_In(*m, action, tag)) return a;
  return nullptr;
}

void Main_Menu::Mark(app::Settings_Menu which, const std::string& checked_Title, bool on) {
  if (!d->tools) return;
  // Matches the text now shown, which is why the callers below pass localised titles through
  // Title.
  auto item_Titled = [](QMenu& menu, const std::string& title) -> QAction* {
    for (QAction* a : menu.actions())
      if (!a->isSeparator() && Plain_Text(a->text()) == title) return a;
    return nullptr;
  };
  auto tick = [](QAction& a, bool ticked) {
    a.setCheckable(ticked);
    a.setChecked(ticked);
  };
  if (which == app::Settings_Menu::Always_On_Top) {
    if (QAction* a = item_Titled(*d->tools, d->Title("kAlwaysOnTopMenuItemTitle", "Always On Top"))) tick(*a, on);
    return;
  }
  const bool transparency = which == app::Settings_Menu::Transparency;
  QAction* holder = item_Titled(*d->tools, transparency ? d->Title("kTransparencyMenuItemTitle", "Transparency")
                                                        : d->Title("kZoomMenuItemTitle", "Zoom"));
  if (!holder || !holder->menu()) return;
  // Clearing all items first makes the submenu behave like a radio group: for "40%", the five
  // transparency items go off and then "40%" alone is ticked. An unknown title leaves them all
  // off.
  for (QAction* a : holder->menu()->actions())
    if (!a->isSeparator()) tick(*a, false);
  if (checked_Title.empty()) return;
  if (QAction* a = item_Titled(*holder->menu(), checked_Title)) tick(*a, true);
}

bool Main_Menu::Remove_Menu(const std::string& title) {
  for (auto it = d->menus.begin(); it != d->menus.end(); ++it) {
    if (Plain_Text((*it)->title()) != title) continue;
    // Cleared before the erase, which destroys the QMenu and would leave these pointers dangling.
    if (it->get() == d->tools) d->tools = nullptr;
    if (it->get() == d->window) d->window = nullptr;
    d->menus.erase(it);
    return true;
  }
  return false;
}

void Main_Menu::Set_Tools_Item_Present(int tag, bool present) {
  if (!d->tools) return;
  auto removed = d->removed_Tools_Items.find(tag);
  if (!present) {
    // Already taken out: a second removal must not overwrite the remembered item and index.
    if (removed != d->removed_Tools_Items.end()) return;
    QList<QAction*> items = d->tools->actions();
    for (int i = 0; i < items.size(); ++i) {
      // A separator has no tag property and would read as tag 0, so it is skipped. It still counts
      // in the index: with the full table, tag 24 is found at index 6.
      if (items[i]->isSeparator() || items[i]->property(kTagProperty).toInt() != tag) continue;
      d->tools->removeAction(items[i]);
      // removeAction leaves the parent unchanged. Detaching the item keeps the Tools menu from
      // deleting it while the map holds it.
      items[i]->setParent(nullptr);
      d->removed_Tools_Items[tag] = {items[i], i};
      return;
    }
    return;
  }
  if (removed == d->removed_Tools_Items.end()) return;
  // Copies the pair out, since the erase on the next line destroys the map's entry.
  auto [item, index] = removed->second;
  d->removed_Tools_Items.erase(removed);
  item->setParent(d->tools);
  QList<QAction*> items = d->tools->actions();
  // The item goes back in front of whatever now stands at its old index, or to the end when the
  // menu has become shorter.
  if (index < items.size())
    d->tools->insertAction(items[index], item);
  else
    d->tools->addAction(item);
}

void Main_Menu::Install_Shortcuts(QWidget& window) {
  QAction* quit = Find_Item("verifyTerminate:");
  if (!quit) return;
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // The application-wide context lets the key work whichever of the program's windows is active.
  quit->setShortcutContext(Qt::ApplicationShortcut);
  // A shortcut works only for an action that sits on a widget.
  window.addAction(quit);
}

// When an item with this title exists, the call returns early and the first `raise` stays in
// force.
void Main_Menu::Add_Windows_Item(const std::string& title, std::function<void()> raise) {
  if (!d->window) return;
  for (QAction* a : d->window->actions())
    if (a->property(kWindowItemProperty).toBool() && Plain_Text(a->text()) == title) return;
  QAction* a = d->window->addAction(Menu_Text(title));
  a->setProperty(kWindowItemProperty, true);
  QObject::connect(a, &QAction::triggered, a, [raise = std::move(raise)] {
    if (raise) raise();
  });
}

}  // namespace application
