// What the program asks of an X window manager beyond what the toolkit's window flags say.

#include "platform/ui/PlatformInternal.h"

#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace platform {

#if QT_CONFIG(xcb)
namespace {

// Turns a name into the server's number for it, at the cost of a wait for the reply. The 0 lets
// the server create a name it does not know yet, so XCB_ATOM_NONE means that the request failed,
// not that the name is new.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

}  // namespace

void AskForPaletteTitleBar(QWidget& frame) {
  // The interface is null where the program runs on another platform than X11, such as Wayland,
  // even though xcb was built in. The functions below begin with the same test and then report
  // that they know nothing.
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  // The toolkit marks a tool window as a utility window, which openbox decorates with a document
  // window's buttons; its toolbars get a title and a close box only. The utility type follows
  // for a window manager that knows no toolbars.
  const xcb_atom_t property = Atom(connection, "_NET_WM_WINDOW_TYPE");
  const std::array<xcb_atom_t, 2> types{Atom(connection, "_NET_WM_WINDOW_TYPE_TOOLBAR"),
                                        Atom(connection, "_NET_WM_WINDOW_TYPE_UTILITY")};
  if (property == XCB_ATOM_NONE || types[0] == XCB_ATOM_NONE || types[1] == XCB_ATOM_NONE) return;
  // Replaces the whole list of types, the toolkit's own included; the order is the order of
  // preference. The 32 is the size of an item in bits and the length counts items, so two atoms go
  // as 2, not as 8 bytes. Asking for winId() creates the native window if the frame has none yet.
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(frame.winId()), property,
                      XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(types.size()), types.data());
  // The change has no reply to wait for, so without this it could stay in the connection's buffer.
  xcb_flush(connection);
}
// Reads the list that the window manager keeps on the root window, from the bottom window to the
// top one. An empty result may also mean no X11, no such list or a failed request.
std::vector<WId> WindowManagerStackingIds() {
  std::vector<WId> stacking;
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return stacking;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t property = Atom(connection, "_NET_CLIENT_LIST_STACKING");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (property == XCB_ATOM_NONE || screen == nullptr) return stacking;
  // The list of a window manager with many windows: up to 4096 of them.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(connection, 0, screen->root, property, XCB_ATOM_WINDOW, 0, 4096);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  if (reply == nullptr) return stacking;
  const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
  // The length is in bytes, four to an id: 12 bytes are 3 windows. A property that does not exist
  // comes back with format 0 and counts as an empty list.
  const int count = reply->format == 32 ? xcb_get_property_value_length(reply) / 4 : 0;
  // The ids lie inside the reply, so they are copied before it is freed.
  stacking.assign(ids, ids + count);
  std::free(reply);
  return stacking;
}
// Asks the server itself for the outermost frame around a window and for the window, in that
// order. Nothing comes back if a request fails, as when the window is destroyed between two of
// them.
std::optional<std::pair<Rect, Rect>> ServerFrameAndWindow(WId id) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr || id == 0) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  // The rectangle of a window in root coordinates, its border included.
  const auto onRoot = [connection](xcb_window_t window, xcb_window_t root) -> std::optional<Rect> {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr) return std::nullopt;
    const int width = geometry->width + 2 * geometry->border_width,
              height = geometry->height + 2 * geometry->border_width;
    std::free(geometry);
    xcb_translate_coordinates_reply_t* at =
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    if (at == nullptr) return std::nullopt;
    const Rect r = MakeRect(at->dst_x, at->dst_y, at->dst_x + width, at->dst_y + height);
    std::free(at);
    return r;
  };
  xcb_window_t window = static_cast<xcb_window_t>(id), outermost = window, root = XCB_WINDOW_NONE;
  // Climbs from the window to the ancestor that sits directly on the root. With root, frame,
  // holder and window nested in that order, it ends at the frame; a window that was never
  // reparented is its own outermost, and both rectangles are then equal. The second test ends the
  // climb when the id is the root itself, which has no parent.
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, outermost), nullptr);
    if (tree == nullptr) return std::nullopt;
    root = tree->root;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == root || parent == XCB_WINDOW_NONE) break;
    outermost = parent;
  }
  const std::optional<Rect> frame = onRoot(outermost, root), own = onRoot(window, root);
  if (!frame || !own) return std::nullopt;
  return std::pair(*frame, *own);
}
// Blocks the calling thread until the window manager answers or the seconds run out; with 0
// seconds it returns false without looking for an answer. The probe window is never mapped, so
// nothing shows on the screen.
bool WindowManagerAnsweredProbe(int seconds) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t request = Atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
  const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || screen == nullptr) return false;
  // A window manager handles the requests it gets in order: once it has answered a question
  // about a window it does not manage, it has handled every request sent before it.
  const xcb_window_t probe = xcb_generate_id(connection);
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, nullptr);
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = probe;
  message.type = request;
  // The request goes to the root window with the substructure masks because that is where a window
  // manager listens. Where none runs, nobody answers and the loop below lasts to its limit.
  xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(connection);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < limit) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
      // A property that is not set yet still gives a reply, with length 0, so the length and not
      // the reply tells whether the answer has come.
      answered = xcb_get_property_value_length(reply) > 0;
      std::free(reply);
    }
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Reached with or without an answer, so that no probe is left on the server.
  xcb_destroy_window(connection, probe);
  xcb_flush(connection);
  return answered;
}
#else
// Without xcb these give the same results as the functions above do off X11, so callers need no
// conditions of their own.
std::optional<std::pair<Rect, Rect>> ServerFrameAndWindow(WId) { return std::nullopt; }
bool WindowManagerAnsweredProbe(int) { return false; }
void AskForPaletteTitleBar(QWidget&) {}
std::vector<WId> WindowManagerStackingIds() { return {}; }
#endif

}  // namespace platform
