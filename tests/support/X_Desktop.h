#pragma once
// A desktop of its own for the window tests where mapping, stacking, focus or modality matter: an X
// server (Xvfb) on a free display with a real window manager (IceWM) managing it, as on a user's
// desktop. The desktop is ready once the window manager has announced itself on the root window
// (_NET_SUPPORTING_WM_CHECK); both programs are stopped at the end. The desktop's session has a
// bus of its own (support/Private_Session_Bus.h), named to the process before its application
// is made.
//
// A test program that includes this header gets the ctest label "window_manager" (see
// cmake/Airdeck.cmake), so `ctest -L window_manager` runs every such test. Use it through
// Desktop_Environment: one desktop and one QApplication for the whole test program, made before
// any widget; the tests skip with the reason when no desktop can be started.
//
// The X side is asked directly (xcb), never through Qt: whether a window is mapped on the screen,
// which of two windows the window manager stacks above the other, whose transient a window is; the
// pointer and the keyboard are driven through the server (XTest), so Qt's modality and the window
// manager see them as a user's.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ModalSession.h"
#include "support/Private_Session_Bus.h"
#include "support/Xvfb_Display.h"


namespace testsupport {

// One connection to an X server, closed at the end.
class Xcb_Connection {
 public:
  explicit Xcb_Connection(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {}
  ~Xcb_Connection() { xcb_disconnect(c_); }
  Xcb_Connection(const Xcb_Connection&) = delete;
  Xcb_Connection& operator=(const Xcb_Connection&) = delete;
  bool ok() const { return c_ && !xcb_connection_has_error(c_); }
  xcb_connection_t* get() const { return c_; }
  xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

  xcb_atom_t atom(const char* name) const {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
  }
  // The first 32-bit value of a window's property (a window or a number); 0 when it has none.
  std::uint32_t property32(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) const {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, property, type, 0, 1), nullptr);
    std::uint32_t value = 0;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      std::memcpy(&value, xcb_get_property_value(r), 4);
    std::free(r);
    return value;
  }
  // XCB_MAP_STATE_VIEWABLE when the window and all its ancestors are mapped.
  int mapState(xcb_window_t w) const {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const int state = r ? r->map_state : -1;
    std::free(r);
    return state;
  }
  // The root's children, bottom to top (the window manager's frames and unmanaged windows).
  std::vector<xcb_window_t> stacking() const {
    std::vector<xcb_window_t> out;
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, root()), nullptr);
    if (!r) return out;
    const xcb_window_t* children = xcb_query_tree_children(r);
    out.assign(children, children + xcb_query_tree_children_length(r));
    std::free(r);
    return out;
  }
  // Moves the pointer to (x, y) on the screen; clicks there with `button` (1 left, 3 right).
  void movePointer(int x, int y) const {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), std::int16_t(x), std::int16_t(y), 0);
    xcb_flush(c_);
  }
  void click(int x, int y, std::uint8_t button = 1) const {
    movePointer(x, y);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  // Presses and releases the key of an X key code (9 is Escape on Xvfb's keyboard).
  void pressKey(std::uint8_t keycode) const {
    xcb_test_fake_input(c_, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_test_fake_input(c_, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  // Waits until the server has handled every request sent so far.
  void sync() const { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  // The child of the root that holds `w` (its frame when the window manager reparented it).
  xcb_window_t topLevelOf(xcb_window_t w) const {
    const xcb_window_t rootWindow = root();
    for (int depth = 0; depth < 16 && w != XCB_WINDOW_NONE; ++depth) {
      auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
      if (!r) return XCB_WINDOW_NONE;
      const xcb_window_t parent = r->parent;
      std::free(r);
      if (parent == rootWindow) return w;
      w = parent;
    }
    return XCB_WINDOW_NONE;
  }

 private:
  xcb_connection_t* c_;
};

class X_Desktop {
 public:
  X_Desktop() {
    if (!xvfb_.ok()) {
      reason_ = xvfb_.reason();
      return;
    }
    Start_Window_Manager();
  }
  ~X_Desktop() {
    if (wm_ > 0) Stop_Spawned(wm_);
  }
  X_Desktop(const X_Desktop&) = delete;
  X_Desktop& operator=(const X_Desktop&) = delete;

  bool ok() const { return wm_ > 0 && reason_.empty(); }
  const std::string& display() const { return xvfb_.display(); }
  const std::string& reason() const { return reason_; }

 private:
  void Start_Window_Manager() {
    Xcb_Connection x(display());
    if (!x.ok()) {
      reason_ = "cannot connect to " + display();
      return;
    }
    // Told of every change of the root's properties before the window manager starts, so its
    // announcement cannot pass unseen.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.get());

    wm_ = Spawn_Quietly({"icewm", "--display=" + display()});
    if (wm_ == -1) {
      reason_ = "icewm could not be started (is the icewm package installed?)";
      return;
    }

    const xcb_atom_t check = x.atom("_NET_SUPPORTING_WM_CHECK");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Managing(x, check)) {
      if (::waitpid(wm_, nullptr, WNOHANG) == wm_) {
        wm_ = -1;
        reason_ = "icewm ended before it managed the display";
        return;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        reason_ = "icewm did not announce itself on " + display();
        return;
      }
      // Waits for the next event from the server (a property change of the root), at most 100 ms
      // at a time so that an icewm that ended is seen.
      pollfd p{xcb_get_file_descriptor(x.get()), POLLIN, 0};
      ::poll(&p, 1, int(std::min<long long>(left.count(), 100)));
      while (xcb_generic_event_t* e = xcb_poll_for_event(x.get())) std::free(e);
      if (xcb_connection_has_error(x.get())) {
        reason_ = "lost the connection to " + display();
        return;
      }
    }
  }

  // The window manager is managing once the root names its check window and that window names
  // itself (the convention's proof that the announcement is not stale).
  static bool Managing(const Xcb_Connection& x, xcb_atom_t check) {
    const std::uint32_t w = x.property32(x.root(), check, XCB_ATOM_WINDOW);
    return w != 0 && x.property32(w, check, XCB_ATOM_WINDOW) == w;
  }

  Xvfb_Display xvfb_;
  pid_t wm_ = -1;
  std::string reason_;
};

// One desktop and one QApplication (on Qt's xcb platform) for a whole test program. Register it
// once per program:
//   const auto* const env = ::testing::AddGlobalTestEnvironment(new testsupport::Desktop_Environment);
// and skip in a test's SetUp with `if (!Desktop_Environment::ready()) GTEST_SKIP() << ...reason()`.
class Desktop_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    current() = this;  // also when the desktop cannot be made: the tests skip with its reason
    desktop_ = std::make_unique<X_Desktop>();
    if (!desktop_->ok()) return;
    bus_ = std::make_unique<Private_Session_Bus>();
    if (!bus_->ok()) return;
    bus_->Name_In_Environment();
    ::setenv("DISPLAY", desktop_->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "window_manager_test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    x_ = std::make_unique<Xcb_Connection>(desktop_->display());
  }
  void TearDown() override {
    current() = nullptr;
    x_.reset();
    app_.reset();
    bus_.reset();
    desktop_.reset();
  }

  static bool ready() { return current() && current()->app_ && current()->x_ && current()->x_->ok(); }
  static std::string reason() {
    if (!current() || !current()->desktop_) return "no desktop";
    if (!current()->desktop_->ok() || !current()->bus_) return current()->desktop_->reason();
    return current()->bus_->reason();
  }
  static const Xcb_Connection& x() { return *current()->x_; }
  static const std::string& display() { return current()->desktop_->display(); }
  // The address of the desktop's own session bus.
  static const std::string& bus_address() { return current()->bus_->address(); }

 private:
  static Desktop_Environment*& current() {
    static Desktop_Environment* env = nullptr;
    return env;
  }
  std::unique_ptr<X_Desktop> desktop_;
  std::unique_ptr<Private_Session_Bus> bus_;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<Xcb_Connection> x_;
};

// The X window of a widget's top-level window (made when missing).
inline xcb_window_t X_Window_Of(QWidget* widget) { return xcb_window_t(widget->window()->winId()); }

// Whether the window manager shows the widget's window: mapped with its frame on the screen.
inline bool Is_Mapped_On_Screen(QWidget* widget) {
  return Desktop_Environment::x().mapState(X_Window_Of(widget)) == XCB_MAP_STATE_VIEWABLE;
}

// Whether `upper`'s window is stacked above `lower`'s on the screen.
inline bool Is_Stacked_Above(QWidget* upper, QWidget* lower) {
  const auto& x = Desktop_Environment::x();
  const xcb_window_t a = x.topLevelOf(X_Window_Of(upper)), b = x.topLevelOf(X_Window_Of(lower));
  const auto order = x.stacking();
  int ia = -1, ib = -1;
  for (int i = 0; i < int(order.size()); ++i) {
    if (order[std::size_t(i)] == a) ia = i;
    if (order[std::size_t(i)] == b) ib = i;
  }
  return ia >= 0 && ib >= 0 && ia > ib;
}

// The window the widget's window is transient for (WM_TRANSIENT_FOR), 0 when none.
inline xcb_window_t Transient_For(QWidget* widget) {
  const auto& x = Desktop_Environment::x();
  return x.property32(X_Window_Of(widget), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
}

// Saves the whole screen, as the user sees it, to <build>/screenshots/<name>.png.
inline void Save_Screen_Screenshot(const std::string& name) {
  const char* binary = std::getenv("AIRDECK_TEST_BINARY_DIR");
  const std::string dir = std::string(binary ? binary : ".") + "/screenshots";
  std::filesystem::create_directories(dir);
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->grabWindow(0).save(QString::fromStdString(dir + "/" + name + ".png"))) << name;
}

// Runs Qt's events until `done` answers true or `milliseconds` pass; answers `done`'s last word.
// For waiting on what the X server and the window manager do (a window mapped, a click delivered).
template <class F>
bool Pump_Until(F done, int milliseconds = 3000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Whether a window is on the screen for the user: exposed to Qt and mapped by the window manager.
inline bool Is_On_Screen(QWidget* widget) {
  QWindow* handle = widget->window()->windowHandle();
  return handle && handle->isExposed() && Is_Mapped_On_Screen(widget);
}

// Clicks the middle of `target` through the X server and answers whether the press reached it.
inline bool Click_Reaches(QWidget* target, std::uint8_t button = 1, int milliseconds = 3000) {
  struct Press_Watch : QObject {
    bool pressed = false;
    bool eventFilter(QObject*, QEvent* e) override {
      // A press soon after the last one at the same place reaches a widget as a double click.
      if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) pressed = true;
      return false;
    }
  } watch;
  target->installEventFilter(&watch);
  const QPoint middle = target->mapToGlobal(target->rect().center());
  // A window that has just closed may still be on its way off the screen: the click waits (a
  // while) until the window manager shows the target's window at that point.
  Pump_Until([&] { return QGuiApplication::topLevelAt(middle) == target->window()->windowHandle(); }, milliseconds);
  Desktop_Environment::x().click(middle.x(), middle.y(), button);
  const bool reached = Pump_Until([&] { return watch.pressed; }, milliseconds);
  target->removeEventFilter(&watch);
  return reached;
}

// What a user met in one modal run of a dialog.
struct Seen_Modal_Run {
  bool shown = false;      // the run showed a modal window
  bool on_Screen = false;  // the window manager put it on the screen
  bool ended = false;      // Escape typed on the keyboard ended the run
  bool other_Blocked = false;  // a click on the other window, while the run went on, did not reach it
  std::string title;
};

// Plays the user of one modal run: `run_Modal` runs a dialog modally and returns when the run ends.
// Meanwhile the modal window is awaited, checked on the screen (pictured as `screenshot` when one
// is named) and sent Escape from the keyboard; when `other` is given, it is clicked first (and
// must not take the click). A window that never appears, or a run that Escape
// does not end, is ended with `abort_Run` so that the test goes on.
inline Seen_Modal_Run Run_And_Escape(const std::function<void()>& run_Modal, const std::function<void()>& abort_Run,
                                     const std::string& screenshot = {}, QWidget* other = nullptr) {
  Seen_Modal_Run seen;
  bool returned = false, aborted = false;
  QObject guard;  // cancels the timers below once the run is over
  QTimer::singleShot(0, &guard, [&] {
    QPointer<QWidget> w;
    // The modal window; a window the caller showed itself is not modal to Qt: the innermost modal
    // run's window then.
    Pump_Until([&] {
      w = QApplication::activeModalWidget();
      if (!w && fnd::ModalSession::current()) w = fnd::ModalSession::current()->window();
      return w != nullptr;
    });
    if (!w) {
      abort_Run();
      return;
    }
    seen.shown = true;
    seen.title = w->windowTitle().toStdString();
    seen.on_Screen = Pump_Until([&] { return !w || Is_On_Screen(w); }) && w;
    if (!seen.on_Screen) {
      abort_Run();
      return;
    }
    if (!screenshot.empty()) Save_Screen_Screenshot(screenshot);
    if (other) seen.other_Blocked = !Click_Reaches(other, 1, 500);
    if (!w) return;
    w->activateWindow();
    Pump_Until([&] { return !w || QApplication::activeWindow() == w; }, 1000);
    Desktop_Environment::x().pressKey(9);  // Escape
    QTimer::singleShot(3000, &guard, [&] {
      if (returned) return;
      aborted = true;
      abort_Run();
    });
  });
  run_Modal();
  returned = true;
  seen.ended = seen.on_Screen && !aborted && !QApplication::activeModalWidget();
  return seen;
}

// What a user met of a question (an alert, a file panel) that a window asked.
struct Seen_Question {
  bool shown = false;                // a modal window other than the asker came up
  bool on_Screen = false;            // the window manager put it on the screen
  bool transient_For_Asker = false;  // it belongs to the asking window (WM_TRANSIENT_FOR)
  bool above_Asker = false;          // the window manager stacks it above the asking window
  std::string title;
};

// Plays the user of a question: `ask` makes `asker` ask it (an alert or a file panel run modally;
// returns when it ends). Meanwhile the question's window is awaited, checked on the screen and
// against the asker (pictured as `screenshot` when one is named), and answered with Escape from
// the keyboard; one still up later is closed.
inline Seen_Question Ask_And_Look(const std::function<void()>& ask, QWidget* asker, const std::string& screenshot = {}) {
  Seen_Question seen;
  QObject guard;  // cancels the timers below once the question is over
  QPointer<QWidget> question;
  QTimer::singleShot(0, &guard, [&] {
    Pump_Until([&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal && modal->window() != asker->window() && modal->isVisible()) question = modal;
      return question != nullptr;
    });
    if (!question) return;
    seen.shown = true;
    seen.title = question->windowTitle().toStdString();
    seen.on_Screen = Pump_Until([&] { return !question || Is_On_Screen(question); }) && question;
    if (!question) return;
    seen.transient_For_Asker = Transient_For(question) == X_Window_Of(asker);
    seen.above_Asker = Pump_Until([&] { return question && Is_Stacked_Above(question, asker); }, 1000);
    if (!screenshot.empty()) Save_Screen_Screenshot(screenshot);
    if (!question) return;
    question->activateWindow();
    Pump_Until([&] { return !question || QApplication::activeWindow() == question; }, 1000);
    Desktop_Environment::x().pressKey(9);  // Escape
    QTimer::singleShot(3000, &guard, [&] {
      if (question && question->isVisible()) question->close();
    });
  });
  ask();
  return seen;
}

// A plain window standing for the program's main window: the one the user clicks while a dialog is
// up and once it is gone. It fills most of the screen; the part that takes the clicks sits at its
// bottom left, where a dialog opened over the window leaves it uncovered. On the screen before it
// is returned.
class Other_Window {
 public:
  Other_Window() {
    window_.setWindowTitle("Other window");
    window_.setGeometry(20, 40, 900, 600);
    button_ = new QWidget(&window_);
    button_->setGeometry(10, 530, 80, 60);
    window_.show();
    Pump_Until([&] { return Is_On_Screen(&window_); });
  }
  QWidget* window() { return &window_; }
  // The part that takes the clicks.
  QWidget* target() { return button_; }

 private:
  QWidget window_;
  QWidget* button_ = nullptr;
};

// How `runs` modal runs of one dialog went for the user (see Run_And_Escape).
struct Modal_Runs_Seen {
  int runs = 0;
  int on_Screen = 0;         // the dialog was on the screen
  int ended_By_Escape = 0;   // Escape ended the run
  int other_Clickable = 0;   // afterwards a click on the other window reached it
  bool other_Blocked = true; // during the first run the other window took no click
  std::string title;         // the dialog's title in the first run
};

// Runs a dialog `runs` times as Run_And_Escape does, with `other` behind it: during the first run
// the other window is clicked (it must not take the click) and the screen pictured as
// `screenshot`; after each run the other window is clicked again (it must take the click).
inline Modal_Runs_Seen Run_Modal_Dialog(int runs, const std::function<void()>& run_Modal,
                                        const std::function<void()>& abort_Run, Other_Window& other,
                                        const std::string& screenshot) {
  Modal_Runs_Seen seen;
  for (int run = 0; run < runs; ++run) {
    const Seen_Modal_Run one =
        Run_And_Escape(run_Modal, abort_Run, run == 0 ? screenshot : std::string(), run == 0 ? other.target() : nullptr);
    ++seen.runs;
    if (run == 0) {
      seen.title = one.title;
      seen.other_Blocked = one.other_Blocked;
    }
    seen.on_Screen += one.on_Screen;
    seen.ended_By_Escape += one.ended;
    seen.other_Clickable += Click_Reaches(other.target());
  }
  return seen;
}

// Expects what every modal dialog owes its user: `title`, on the screen and ended by Escape in every
// run, the other window kept from clicks while it runs and clickable after each run.
inline void Expect_Shown_Every_Time(const Modal_Runs_Seen& seen, const std::string& title) {
  EXPECT_EQ(seen.title, title);
  EXPECT_EQ(seen.on_Screen, seen.runs);
  EXPECT_EQ(seen.ended_By_Escape, seen.runs);
  EXPECT_TRUE(seen.other_Blocked);
  EXPECT_EQ(seen.other_Clickable, seen.runs);
}

}  // namespace testsupport
