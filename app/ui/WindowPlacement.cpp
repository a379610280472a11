/*
 * Computes opening rectangles from saved ones by plain arithmetic, without touching a window.
 */
#include "app/ui/WindowPlacement.h"

#include <algorithm>

platform::Rect PlaceFloatingWindow(const platform::Rect& saved, int width, int height,
                                   int screenWidth, int screenHeight, bool mayLeaveScreen) {
  int left = std::max(saved.left, 0);
  int top = saved.top < kMenuBarBottom ? kMenuBarBottom : saved.top;
  if (!mayLeaveScreen) {
    // On a screen 1024 pixels wide, a window of 200 saved at 900 moves to 824.
    left = std::min(left, screenWidth - width);
    top = std::min(top, screenHeight - height);
  }
  return platform::MakeRect(left, top, left + width, top + height);
}

platform::Rect PlaceDisplayWindow(const platform::Rect& saved, int screenWidth,
                                  int screenHeight) {
  // On a screen 1024 pixels wide, a saved width of 1000 becomes 904 and one of 50 becomes 128.
  const int width = std::min(screenWidth - 120, std::max(128, saved.Width()));
  const int height = std::min(screenHeight - 66, std::max(128, saved.Height()));
  return platform::MakeRect(saved.left, saved.top, saved.left + width, saved.top + height);
}
