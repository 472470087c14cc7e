// TarvelCMAppDelegate: the quit question, the status-bar menu (a system tray icon's menu) and the
// Dock menu, the advert and theater web areas with the advert refresh timer, the special keys,
// the 3G/4G connect toggles and the small account, forum and system-information actions.

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <algorithm>
#include <cctype>

#include "application/TarvelCMAppDelegate.h"
#include "foundation/Bundle.h"
#include "foundation/Strings.h"

namespace application {

namespace {

// Turns menu, tray, key and timer events into calls on Window_Parts() and parts, which do the
// window and device work. The tray menu is built once and refilled each time it opens; refilling
// goes through applicationDockMenu, which copies the Tools menu, so choosing a tray item passes
// through the Dock copy to the original action. Changes to the advert and theater sections run
// with the main window hidden. The 3G and 4G connects share Connect_Using, which depends on
// registering a pending connect before it switches sides.
constexpr const char* kCDMA = "CDMA Devices";
constexpr const char* kWiMAX = "WiMAX";
constexpr const char* kAdvert_Refresh_Rate_Feature =
    "fm ::group ::feature :>id :=General ::setting :>id :=AdvertisementRefreshRate";
constexpr const char* kAdvert_On_Connect_Feature =
    "fm ::group ::feature :>id :=General ::setting :>id :=UpdateAdvertisementAreaOnConnectDisconnect";

// A missing value counts as false. The whole text is compared after lowercasing, so "TRUE" and
// "Yes" are true, while "on" or "true " with a trailing space is false.
bool Feature_Is_True(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string v = *value;
  // The lambda takes unsigned char because std::tolower is undefined for negative char values,
  // which bytes above 127 can be.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return v == "true" || v == "yes" || v == "1";
}

// Appends to `menu` a copy of every item of `source` (`addToNewMenu:`): same title, state and
// submenu; choosing the copy chooses the original.
void Add_Copies(QMenu& menu, QMenu& source) {
  // The copies are a snapshot: a later change to an original's title, enabled state or check mark
  // does not reach them, so the menus that use them have to be refilled.
  for (QAction* original : source.actions()) {
    if (original->isSeparator()) {
      menu.addSeparator();
      continue;
    }
    if (!original->isVisible()) continue;
    QAction* copy = menu.addAction(original->text());
    copy->setEnabled(original->isEnabled());
    // An action has to be checkable before a check mark takes effect. Setting the mark emits
    // toggled, not triggered, so copying the state never runs the original.
    copy->setCheckable(original->isCheckable());
    copy->setChecked(original->isChecked());
    // A submenu is shared, not copied, and setMenu takes no ownership of it. In the other case the
    // original is the connection's context object, so the connection ends when the original is
    // destroyed and the lambda cannot use a dangling pointer.
    if (original->menu()) copy->setMenu(original->menu());
    else QObject::connect(copy, &QAction::triggered, original, [original] { original->trigger(); });
  }
}

// The tray's picture: the application's icon, or a plain disc when it has none.
QIcon Status_Item_Icon() {
  QIcon icon = QApplication::windowIcon();
  if (!icon.isNull()) return icon;
  QPixmap pixmap(22, 22);
  // A new QPixmap has undefined contents, so it is cleared first; the disc then keeps a margin of
  // 2 pixels on each side (2 + 18 + 2 = 22).
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(0x1e, 0x6f, 0xb8));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(2, 2, 18, 18);
  return QIcon(pixmap);
}

}  // namespace

// ------------------------------------------------------------------ quitting

void TarvelCMAppDelegate::verifyTerminate(skin::Skinnable_Window_View*) {
  // The question is asked only for a present, connected device whose connection is not hidden.
  // Answer 1 cancels the quit; another answer, or no question at all, goes on to terminate.
  if (parts.Has_Backpanel()) {
    Ready_Device_State ready = parts.Ready_Device();
    if (ready.present && ready.connected && !ready.hidden_Connection) {
      int answer = parts.Display_Alert(Get_Multilanguage_String("kWarning"),
                                       Get_Multilanguage_String("kQuitAppWhileConnectedAlert"), true, true);
      if (answer == 1) return;
    }
  }
  // No local GPS server task runs in this build (the GPS data stream is served on the session bus).
  Set_App_Quitting_Now(true);
  parts.Window_Order_Out();
  Terminate_Application();
}

// ------------------------------------------------------------------ status-bar and Dock menus

QMenu* TarvelCMAppDelegate::Build_Status_Bar_Menu() {
  // Later calls return the same menu, which mStatusMenu owns. Widgets need a QApplication, so
  // without one the result is null.
  if (mStatusMenu) return mStatusMenu.get();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  mStatusMenu = std::make_shared<QMenu>();
  // This line must stay the first action, because updateSignalStrengthInStatusMenu rewrites
  // whatever stands first.
  QAction* signal = mStatusMenu->addAction(QString::fromStdString(Get_Multilanguage_String("Signal Strength")));
  signal->setEnabled(false);
  mStatusMenu->addSeparator();
  // Below the signal line: the Dock menu's items (copies of the Tools menu), fresh on every show.
  const int fixed = static_cast<int>(mStatusMenu->actions().size());
  QObject::connect(mStatusMenu.get(), &QMenu::aboutToShow, mStatusMenu.get(), [this, fixed] {
    QList<QAction*> items = mStatusMenu->actions();
    // Here fixed is 2, the signal line and its separator. With ten actions, indexes 9 down to 2
    // are removed and 0 and 1 stay.
    for (int i = static_cast<int>(items.size()) - 1; i >= fixed; --i) {
      mStatusMenu->removeAction(items[i]);
      // removeAction only detaches an action. Those parented to this menu, as addAction(text) and
      // addSeparator make them, must be deleted too or they would pile up with each opening.
      if (items[i]->parent() == mStatusMenu.get()) delete items[i];
    }
    // The call replaces mDockMenu and destroys its previous actions, which is why the old copies
    // are cleared first. The new copies trigger the Dock menu's actions, so that menu must live as
    // long as they do.
    if (QMenu* dock = applicationDockMenu()) Add_Copies(*mStatusMenu, *dock);
    // The application's own items (About, Settings, Auto Connect, Airplane Mode, Quit) and the
    // help, as the help book names them: the File and Help menus themselves, validated as they open.
    bool separated = false;
    for (const std::string& title : {std::string("File"), Get_Multilanguage_String("kHelpMenuItemTitle")}) {
      QMenu* menu = Get_Main_Menu_Submenu(title);
      if (!menu) continue;
      // One separator goes before the first menu found, and none is added when neither exists.
      if (!separated) mStatusMenu->addSeparator();
      separated = true;
      mStatusMenu->addAction(menu->title())->setMenu(menu);
    }
  });
  return mStatusMenu.get();
}

// True means the icon exists, whether made now or earlier. It is false when there is no tray, when
// the icon is not wanted, or when the menu cannot be built.
bool TarvelCMAppDelegate::Create_Status_Bar_Menu() {
  if (mStatusItem) return true;
  if (!Window_Parts().System_Tray_Available() || !Window_Parts().Status_Item_Wanted()) return false;
  if (!Build_Status_Bar_Menu()) return false;
  mStatusItem = std::make_shared<QSystemTrayIcon>();
  mStatusItem->setIcon(Status_Item_Icon());
  // The tray icon does not own its context menu, so mStatusMenu has to outlive mStatusItem.
  mStatusItem->setContextMenu(mStatusMenu.get());
  QObject::connect(mStatusItem.get(), &QSystemTrayIcon::activated, mStatusItem.get(),
                   [this](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger) showMainWindow();
                   });
  mStatusItem->show();
  return true;
}

// Without a tray icon the text is dropped, not kept for later. A text of "75%" is shown as the
// translated label followed by ": 75%".
void TarvelCMAppDelegate::updateSignalStrengthInStatusMenu(const std::string& text) {
  if (!mStatusItem || !mStatusMenu || mStatusMenu->actions().isEmpty()) return;
  const std::string title = Get_Multilanguage_String("Signal Strength") + ": " + text;
  mStatusMenu->actions().first()->setText(QString::fromStdString(title));
}

// Only the icon is released. mStatusMenu stays, so the next Create_Status_Bar_Menu reuses it.
void TarvelCMAppDelegate::disableStatusBarMenu() {
  if (!mStatusItem) return;
  mStatusItem->hide();
  mStatusItem.reset();
}

// Each call builds a new menu and releases the last one, so a returned pointer is good only until
// the next call. Without a Tools menu the result is empty, not null.
QMenu* TarvelCMAppDelegate::applicationDockMenu() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  mDockMenu = std::make_shared<QMenu>();
  if (QMenu* tools = Get_Main_Menu_Submenu(Get_Multilanguage_String("kToolsMenuItemTitle"))) Add_Copies(*mDockMenu, *tools);
  return mDockMenu.get();
}

// ------------------------------------------------------------------ advert and theater web areas

namespace {

// Runs `work` with the main window hidden and shows it again afterwards.
template <typename Work>
void With_Window_Hidden(QWidget* window, Work&& work) {
  // Visibility is read before the work, so a window that was already hidden stays hidden, and a
  // null window just lets the work run.
  const bool shown = window && window->isVisible();
  if (shown) window->hide();
  work();
  if (shown) window->show();
}

}  // namespace

// Sections are shown only when both are hidden, and then only those that have HTML. If just one is
// showing, the toggle hides both instead of adding the other.
void TarvelCMAppDelegate::toggleWebViews() {
  Main_Window_Parts& w = Window_Parts();
  QWidget* window = Get_Current_Window();
  if (!w.Shows_Middle_Window_Section() && !w.Shows_Bottom_Window_Section()) {
    const bool advert = Get_Current_Advert_HTML().has_value();
    const bool theater = Get_Current_Theater_HTML().has_value();
    if (!advert && !theater) return;
    With_Window_Hidden(window, [&] {
      w.Set_Shows_Bottom_Window_Section(advert);
      w.Set_Shows_Middle_Window_Section(theater);
      w.Connect_Web_View_Items();
      w.Reposition_And_Restate_Service_Panels();
    });
  } else {
    With_Window_Hidden(window, [&] {
      w.Set_Shows_Bottom_Window_Section(false);
      w.Set_Shows_Middle_Window_Section(false);
      w.Reposition_And_Restate_Service_Panels();
    });
  }
}

// A running timer is left alone, so a changed rate takes effect only after stopAdvertRefreshTimer.
void TarvelCMAppDelegate::startAdvertRefreshTimer() {
  if (mAdvertRefreshTimer.timer) return;
  std::optional<std::string> value = Get_Feature(kAdvert_Refresh_Rate_Feature);
  if (!value) return;
  double seconds = 0;
  try {
    // std::stod reads a leading number, so "300 s" gives 300, while "abc" throws and leaves the
    // advert without a timer.
    seconds = std::stod(*value);
  } catch (...) {
    return;
  }
  // Written as a negated test so that NaN, which std::stod can return, is refused along with zero
  // and negative rates.
  if (!(seconds > 0)) return;
  mAdvertRefreshTimer.timer = fnd::Timer::make(seconds, true, [this](fnd::Timer&) { refreshAdvert(); });
  loop.addTimer(mAdvertRefreshTimer.timer, fnd::Mode::Default());
}

void TarvelCMAppDelegate::stopAdvertRefreshTimer() {
  // The loop was handed the timer too, so it is invalidated before this pointer is dropped. The
  // reset lets startAdvertRefreshTimer make a new one.
  if (mAdvertRefreshTimer.timer) mAdvertRefreshTimer.timer->invalidate();
  mAdvertRefreshTimer.timer.reset();
}

void TarvelCMAppDelegate::refreshAdvert() {
  Main_Window_Parts& w = Window_Parts();
  if (!w.Any_Valid_Connection() || !w.Has_View()) return;
  With_Window_Hidden(Get_Current_Window(), [&] { w.Refresh_Advert_Web_View_Item(true); });
}

// After a disconnect, refreshAdvert still does nothing if no valid connection remains.
void TarvelCMAppDelegate::refreshAdvertOnConnectDisconnect() {
  if (Feature_Is_True(Get_Feature(kAdvert_On_Connect_Feature))) refreshAdvert();
}

// Unlike refreshAdvert, this does not check for a connection or a view first.
void TarvelCMAppDelegate::connectAdvertWebView(bool connect) {
  With_Window_Hidden(Get_Current_Window(), [&] { Window_Parts().Refresh_Advert_Web_View_Item(connect); });
}

// Outside the Kestrel Canada skin both sections are shown without asking whether there is HTML for
// them, as toggleWebViews does.
void TarvelCMAppDelegate::invoke_Debug_Feature_1() {
  if (Is_Skin_Choice_Kestrel_Canada()) {
    connectAdvertWebView(true);
    return;
  }
  Main_Window_Parts& w = Window_Parts();
  With_Window_Hidden(Get_Current_Window(), [&] {
    w.Set_Shows_Bottom_Window_Section(true);
    w.Set_Shows_Middle_Window_Section(true);
    w.Connect_Web_View_Items();
    w.Reposition_And_Restate_Service_Panels();
  });
}

void TarvelCMAppDelegate::invoke_Debug_Feature_2() {
  if (Is_Skin_Choice_Kestrel_Canada()) {
    connectAdvertWebView(false);
    return;
  }
  Main_Window_Parts& w = Window_Parts();
  With_Window_Hidden(Get_Current_Window(), [&] {
    w.Set_Shows_Bottom_Window_Section(false);
    w.Set_Shows_Middle_Window_Section(false);
    w.Reposition_And_Restate_Service_Panels();
  });
}

// ------------------------------------------------------------------ keys

bool TarvelCMAppDelegate::Intercept_performKeyEquivalent(std::uint16_t, std::uint32_t, bool current_Result) {
  // The view receives its key-down and key-up events itself on every system this build runs on.
  return current_Result;
}

void TarvelCMAppDelegate::Intercept_Another_Keyboard_Key_From_Backpanel(std::uint16_t, bool, std::uint16_t interpreted_Result_Key,
                                                                       bool, bool, bool key_Held_Down_Option,
                                                                       bool key_Held_Down_Control) {
  Intercept_Another_Keyboard_Key_Answer(interpreted_Result_Key, key_Held_Down_Option, key_Held_Down_Control);
}

// Keys 128 and 296 press the connect button when neither Option nor Control is held, and its
// result is the answer. Otherwise the answer is false only with Control: 128 with Option gives
// true, 128 with Control gives false.
bool TarvelCMAppDelegate::Intercept_Another_Keyboard_Key_Answer(std::uint16_t interpreted_Result_Key,
                                                                bool key_Held_Down_Option, bool key_Held_Down_Control) {
  if (!key_Held_Down_Option && !key_Held_Down_Control && (interpreted_Result_Key == 128 || interpreted_Result_Key == 296))
    return doConnection();
  return !key_Held_Down_Control;
}

bool TarvelCMAppDelegate::doConnection() { return Window_Parts().Connect_Button_Action(); }

// ------------------------------------------------------------------ connect toggles

void TarvelCMAppDelegate::toggle3GConnection() {
  Toggle_Device_State current = Window_Parts().Current_Device();
  // A connected CDMA device is disconnected and a device of another category leads to a switch.
  // What remains, no device or an idle CDMA one, is a plain connect.
  if (current.present && current.category == kCDMA && current.connected) Window_Parts().User_Disconnect();
  else if (current.present && current.category != kCDMA) connectTo3g();
  else Window_Parts().User_Connect();
}

void TarvelCMAppDelegate::toggle4GConnection() {
  Toggle_Device_State current = Window_Parts().Current_Device();
  if (current.present && current.category == kWiMAX && current.connected) Window_Parts().User_Disconnect();
  else if (current.present && current.category != kWiMAX) connectTo4g();
  else Window_Parts().User_Connect();
}

void TarvelCMAppDelegate::connectTo3g() {
  Connect_Using(kCDMA, [this] { static_cast<app::Controller_Main_Window_Services*>(this)->switchToCDMA(); });
}

void TarvelCMAppDelegate::connectTo4g() {
  Connect_Using(kWiMAX, [this] { static_cast<app::Controller_Main_Window_Services*>(this)->switchToWiMAX(); });
}

// If the category is not current, the connect is left pending and no connect is requested here. If
// it is current but idle, the connect follows the switch; if already connected, only the switch
// runs. Without a backpanel, too, only the switch runs.
void TarvelCMAppDelegate::Connect_Using(const std::string& category, const std::function<void()>& switch_Side) {
  // The switch can make the other side current before it returns, and the device manager connects
  // when the side of the pending category becomes current: the connect is made pending first.
  // A side that is current already is connected at once.
  const bool has_Backpanel = parts.Has_Backpanel();
  // The state is taken before the switch on purpose: read afterwards, a side that had just become
  // current could be connected here as well as through the pending request.
  Toggle_Device_State current = has_Backpanel ? Window_Parts().Current_Device() : Toggle_Device_State{};
  const bool already_Current = current.present && current.category == category;
  if (has_Backpanel && !already_Current) Window_Parts().Set_User_Connect_Pending(category);
  switch_Side();
  if (has_Backpanel && already_Current && !current.connected) Window_Parts().User_Connect();
}

void TarvelCMAppDelegate::toggle3g() {
  Main_Window_Parts& w = Window_Parts();
  Attached_Device_State device = w.Attached_Device(kCDMA, true);
  if (!device.present || !device.has_Node) return;
  // The result is false only for a node that is in use and not disabled. A node not in use, or one
  // in use but disabled, gives true.
  const bool in_Use = !device.node_In_Use ? true : device.disabled_Setting;
  w.Set_Attached_Device_In_Use(kCDMA, true, in_Use);
  w.Set_Attached_Device_As_GPS_Device(kCDMA, true, in_Use);
}

void TarvelCMAppDelegate::toggle4g() {
  Main_Window_Parts& w = Window_Parts();
  if (w.Dual_Mode_Device_Serves(kCDMA)) return;
  Attached_Device_State device = w.Attached_Device(kWiMAX, false);
  if (!device.present) return;
  // Sleep is tested before the node, so a sleeping device is woken even without one, and its
  // in-use setting is left unchanged until a later call.
  if (device.sleeping) {
    w.Wake_Attached_Device(kWiMAX);
    return;
  }
  if (!device.has_Node) return;
  w.Set_Attached_Device_In_Use(kWiMAX, false, !device.node_In_Use ? true : device.disabled_Setting);
}

// ------------------------------------------------------------------ small actions

void TarvelCMAppDelegate::showMyAccount() {
  Log_Error("showMyAccount not supported", "");
  if (!parts.Ready_Device().connected) (void)Window_Parts().Any_Valid_Connection();
}

// An empty string stands for no main bundle, a missing entry or an entry that is not text;
// showForums then does nothing.
std::string TarvelCMAppDelegate::Get_Forum_URL() {
  std::shared_ptr<fnd::Bundle> bundle = fnd::Bundle::mainBundle();
  const std::string* url = bundle ? bundle->infoDictionary()["ZV_ForumURL"].string() : nullptr;
  return url ? *url : std::string();
}

void TarvelCMAppDelegate::showForums() {
  const std::string url = Get_Forum_URL();
  if (url.empty()) return;
  Window_Parts().Open_Web_Address(url);
  Log_Error(fnd::substitute("Launching Forum URL : %@", url), "");
}

void TarvelCMAppDelegate::performSystemInfo() {
  // There is no System Profiler here: the system's identification (the debug log header's line)
  // is shown in an alert instead.
  Log_Error("performSystemInfo : no System Profiler on this system, showing the system identification", "");
  std::optional<std::string> os = logOSData();
  parts.Display_Alert("System Information", os.value_or(std::string("(unknown system)")), false, false);
}

}  // namespace application
