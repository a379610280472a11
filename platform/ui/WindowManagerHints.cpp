// What the program asks of an X window manager beyond what the toolkit's window flags say.

#include "platform/ui/PlatformInternal.h"

#include <QGuiApplication>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace platform {

#if QT_CONFIG(xcb)
namespace {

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
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(frame.winId()), property,
                      XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(types.size()), types.data());
  xcb_flush(connection);
}
#else
void AskForPaletteTitleBar(QWidget&) {}
#endif

}  // namespace platform
