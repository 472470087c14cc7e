/*
 * Finds a window by process id and asks the window manager to activate it, with plain xcb requests
 * on a connection the caller supplies. Both operations check the connection first, then resolve
 * the root window and the atoms they need, and give up with 0 or false when one of these is
 * missing. Each reply is waited for before the next request goes out, so a look-up costs a round
 * trip for each atom and for each window it examines.
 */
#include "application/X11_Window_Raiser.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>

namespace application {

namespace {
// Replies are freed with free(), as xcb allocates them with malloc().
template <typename T>
struct Reply {
  T* p;
  explicit Reply(T* reply) : p(reply) {}
  ~Reply() { std::free(p); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
};
constexpr std::uint32_t kMax_Clients = 4096;
}  // namespace

xcb_connection_t* X11_Window_Raiser::Qt_Connection() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app) return nullptr;
  auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

std::uint32_t X11_Window_Raiser::Atom(const char* name) {
  // The 1 asks for existing atoms only: a name that nobody on the display has interned comes back
  // as XCB_ATOM_NONE and is not created, which the callers take as a reason to stop.
  xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection_, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
  Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
  return reply.p ? reply.p->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

std::uint32_t X11_Window_Raiser::Root() {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  if (!setup) return 0;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  return it.rem > 0 ? it.data->root : 0;
}

std::uint32_t X11_Window_Raiser::Find_Window_For_Pid(std::int32_t pid) {
  if (!connection_ || pid <= 0 || xcb_connection_has_error(connection_)) return 0;
  const std::uint32_t root = Root(), client_List = Atom("_NET_CLIENT_LIST"), wm_Pid = Atom("_NET_WM_PID");
  if (!root || client_List == XCB_ATOM_NONE || wm_Pid == XCB_ATOM_NONE) return 0;
  Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root, client_List, XCB_ATOM_WINDOW, 0, kMax_Clients), nullptr));
  if (!list.p || list.p->format != 32) return 0;
  // The length is in bytes and a window id takes 4, so a 12-byte value holds 3 windows.
  // kMax_Clients counts 4-byte units as well, which caps the list at 4096 windows.
  const int count = xcb_get_property_value_length(list.p) / 4;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.p));
  for (int i = 0; i < count; ++i) {
    Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, windows[i], wm_Pid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property answers with format 0; it is passed over so that the search
    // goes on.
    if (!owner.p || owner.p->format != 32 || xcb_get_property_value_length(owner.p) < 4) continue;
    std::uint32_t value;
    std::memcpy(&value, xcb_get_property_value(owner.p), 4);
    if (value == static_cast<std::uint32_t>(pid)) return windows[i];
  }
  return 0;
}

bool X11_Window_Raiser::Activate_Window(std::uint32_t window) {
  if (!connection_ || !window || xcb_connection_has_error(connection_)) return false;
  const std::uint32_t root = Root(), active = Atom("_NET_ACTIVE_WINDOW");
  if (!root || active == XCB_ATOM_NONE) return false;
  xcb_client_message_event_t event;
  std::memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = active;
  event.data.data32[0] = 2;  // the request comes from a pager: window managers honour it
  event.data.data32[1] = XCB_CURRENT_TIME;
  // The event goes to the root with these two masks because the window manager listens for them
  // there. True therefore means that the server took the event, not that the window came to the
  // front.
  xcb_void_cookie_t cookie = xcb_send_event_checked(
      connection_, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
      reinterpret_cast<const char*>(&event));
  xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
  if (error) {
    std::free(error);
    return false;
  }
  return true;
}

}  // namespace application
