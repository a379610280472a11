/*
 * Fits saved window rectangles to the screen: floating windows are moved but keep the given size,
 * display windows are resized but keep their place.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

TScreenRect PlaceFloatingWindow(const TScreenRect& saved, int width, int height, int screenWidth,
                                int screenHeight, bool mayLeaveScreen) {
  int left = std::max(saved.mLeft, 0);
  int top = saved.mTop < kMenuBarBottom ? kMenuBarBottom : saved.mTop;
  if (!mayLeaveScreen) {
    // This bound comes last and wins: a window 1100 wide on a screen of 1024 starts at -76.
    left = std::min(left, screenWidth - width);
    top = std::min(top, screenHeight - height);
  }
  return {top, left, top + height, left + width};
}

TScreenRect PlaceDisplayWindow(const TScreenRect& saved, int screenWidth, int screenHeight) {
  const int width = std::min(screenWidth - 120, std::max(128, saved.Width()));
  const int height = std::min(screenHeight - 66, std::max(128, saved.Height()));
  return {saved.mTop, saved.mLeft, saved.mTop + height, saved.mLeft + width};
}
