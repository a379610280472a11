#pragma once
// Where a person finds the menus on the screen, for tests that click through the window system
// (on an X server) as a person does: the titles of a window's own menu bar and the items of the
// menus shown.

#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"

#include <optional>
#include <string>

namespace platform {

// The centre of the title of the menu `title` in the window's own menu bar, in screen
// coordinates; none when the window shows no menu bar, its bar has no menu of that title, or the
// title is folded behind the bar's extension button.
std::optional<Point> MenuTitleOnScreen(TPlatformWindow& window, const std::string& title);

// The centre, in screen coordinates, of the first item carrying the command in a menu shown now;
// when no shown menu holds that item, of the shown item whose submenu holds it (isSubmenu). None
// when neither is shown.
struct TShownMenuItem {
  Point where;
  bool isSubmenu = false;
};
std::optional<TShownMenuItem> ShownMenuItem(FourCharCode command);

}  // namespace platform
