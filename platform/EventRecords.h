#pragma once
// Input events as the program's windows and drawable objects see them.
//
// Keys: Command is Ctrl, Option is Alt (and Super+Alt where the user chose it, OptionKey.h),
// Control is Meta (the Super key). A key's `charCode` is the character code the program's key
// handlers test: the character typed, or 3 Enter, 8 Backspace or Delete (either key removes a
// selection), 9 Tab, 13 Return, 27 Escape, 1 Home, 4 End, 11 Page Up, 12 Page Down and 28 to 31
// for the arrows left, right, up, down.

#include "platform/Geometry.h"

#include <cstdint>
#include <string>

namespace platform {

struct TModifiers {
  bool shift = false;
  bool command = false;  // Ctrl
  bool option = false;   // Alt
  bool control = false;  // Meta
  friend bool operator==(const TModifiers&, const TModifiers&) = default;
};

enum class MouseButton { Primary = 1, Secondary = 2, Other = 3 };

struct TMouseEvent {
  Point where;        // window-local: content coordinates of the window that gets the event
  Point globalWhere;  // screen coordinates
  MouseButton button = MouseButton::Primary;
  int clickCount = 1;  // 2 for a double click within DoubleClickTicks(), 3 for a triple ...
  TModifiers modifiers;
  std::uint32_t ticks = 0;  // TickCount() when the event arrived
};

struct TKeyEvent {
  std::uint32_t charCode = 0;
  std::string text;  // the UTF-8 text typed, empty for keys that type nothing
  TModifiers modifiers;
  bool isRepeat = false;
};

}  // namespace platform
