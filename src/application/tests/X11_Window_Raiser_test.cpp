// Raising another program's window on a real X server (Xvfb): the test plays the window manager
// (it keeps the client list and receives the activation requests) and another program's windows.

#include "application/X11_Window_Raiser.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/Xvfb_Display.h"

namespace {

using application::X11_Window_Raiser;

std::uint32_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  std::uint32_t atom = r ? r->atom : 0;
  std::free(r);
  return atom;
}

class Fake_Window_Manager {
 public:
  explicit Fake_Window_Manager(const std::string& display) {
    c = xcb_connect(display.c_str(), nullptr);
    root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // A window manager that follows the conventions announces the activation request.
    std::uint32_t supported = Atom(c, "_NET_ACTIVE_WINDOW");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, Atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &supported);
    xcb_flush(c);
  }
  ~Fake_Window_Manager() { xcb_disconnect(c); }
  // A top-level window of process `pid`, listed in the client list.
  std::uint32_t Add_Client(std::uint32_t pid) {
    xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, root, 10, 10, 100, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, Atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    clients.push_back(w);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, Atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
                        static_cast<std::uint32_t>(clients.size()), clients.data());
    xcb_flush(c);
    return w;
  }
  // The next activation request sent to the root window.
  bool Next_Activation(std::uint32_t* window, std::uint32_t* source) {
    const std::uint32_t active = Atom(c, "_NET_ACTIVE_WINDOW");
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
      bool found = false;
      if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
        if (m->type == active) {
          *window = m->window;
          *source = m->data.data32[0];
          found = true;
        }
      }
      std::free(e);
      if (found) return true;
    }
    return false;
  }

  xcb_connection_t* c;
  xcb_window_t root;
  std::vector<xcb_window_t> clients;
};

TEST(X11WindowRaiser, FindsAnotherProgramsWindowByItsProcessAndAsksTheWindowManagerToRaiseIt) {
  testsupport::Xvfb_Display xvfb;
  if (!xvfb.ok()) GTEST_SKIP() << xvfb.reason();
  xcb_connection_t* program = xcb_connect(xvfb.display().c_str(), nullptr);
  ASSERT_FALSE(xcb_connection_has_error(program));
  X11_Window_Raiser raiser(program);
  ASSERT_TRUE(raiser.Available());
  // Without a window manager's client list nothing is found.
  EXPECT_EQ(raiser.Find_Window_For_Pid(2222), 0u);
  {
    Fake_Window_Manager wm(xvfb.display());
    const std::uint32_t first = wm.Add_Client(1111);
    const std::uint32_t second = wm.Add_Client(2222);
    struct Case {
      std::int32_t pid;
      std::uint32_t window;
    };
    for (const Case& c : {Case{1111, first}, Case{2222, second}, Case{3333, 0}, Case{0, 0}, Case{-5, 0}})
      EXPECT_EQ(raiser.Find_Window_For_Pid(c.pid), c.window) << "pid " << c.pid;
    ASSERT_TRUE(raiser.Activate_Window(second));
    std::uint32_t window = 0, source = 0;
    ASSERT_TRUE(wm.Next_Activation(&window, &source));
    EXPECT_EQ(window, second);
    EXPECT_EQ(source, 2u);
    EXPECT_FALSE(raiser.Activate_Window(0));
  }
  xcb_disconnect(program);
}

TEST(X11WindowRaiser, WithoutAnX11DisplayNothingIsFoundOrRaised) {
  X11_Window_Raiser raiser(nullptr);
  EXPECT_FALSE(raiser.Available());
  EXPECT_EQ(raiser.Find_Window_For_Pid(::getpid()), 0u);
  EXPECT_FALSE(raiser.Activate_Window(42));
  // The tests run on the offscreen platform, which has no X11 connection.
  EXPECT_EQ(X11_Window_Raiser::Qt_Connection(), nullptr);
}

}  // namespace
