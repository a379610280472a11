#pragma once
// Where the floating windows and the display window open: their saved places from the
// preferences, brought back onto the main screen and below the menu bar.

#include "platform/Geometry.h"

// The highest top edge a window may have; above it lies the menu bar.
inline constexpr int kMenuBarBottom = 38;

// A floating window keeps its fixed size and its saved top-left corner, moved right of the
// screen's left edge and below the menu bar, and (except the tool palette, which may hang off
// the screen) moved up and left until it ends on the screen.
platform::Rect PlaceFloatingWindow(const platform::Rect& saved, int width, int height,
                                   int screenWidth, int screenHeight, bool mayLeaveScreen);

// The display window keeps its saved top-left corner; each side is at least 128 pixels and at
// most the screen less the room of the floating windows (120 across, 66 down).
platform::Rect PlaceDisplayWindow(const platform::Rect& saved, int screenWidth,
                                  int screenHeight);
