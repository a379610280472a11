#pragma once
// Where a new window may open so that it hides neither the palettes nor, as far as there is
// room, the windows already open: plain arithmetic on rectangles in screen coordinates, kept
// apart from the window system so that any screen and any layout can be checked.

#include "platform/Geometry.h"

#include <optional>
#include <vector>

namespace platform {

// The largest rectangle inside `area` that meets none of `obstacles` (the area itself when none
// lies in it; an empty rectangle when they cover it all). Of equal ones the highest, then the
// leftmost.
Rect LargestClearRect(const Rect& area, const std::vector<Rect>& obstacles);

// What an open window shows that a new one should leave in view: its title bar and menu bar
// across its whole width, where the person reaches the window and its menus, and below them the
// part of its content that shows its document (the rest of the window, or less).
struct TShownWindow {
  Rect bars;
  Rect shown;
  // How much its bars weigh in the share of the window a place covers, the rest going to what it
  // shows below them, whatever their sizes.
  double barsWeight = 0.5;
};

// The top-left corner for a window of width × height inside `area` where `obstacles` cover the
// least of it (the areas they share with it, summed), of equal places the highest, then the
// leftmost: for a window that no place clear of them holds. The area's top-left corner when the
// window is larger than the area.
Point LeastCoveredPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles);

// The top-left corner for a window of width × height inside `area` that meets none of
// `obstacles` and hides as little as it can of `windows` (front window first). It keeps clear of
// as many of the front windows as room allows, giving up those at the back first, though not so
// far that it hides their bars or all they show whole while keeping clear of fewer would spare
// it. Of the windows it may cover it hides least: the squares of the shares of them it covers
// (the shares of its bars and of what it shows, each by its weight), summed (so a small window is
// not buried to spare a corner of a large one, nor one window to spare a little of several, nor a
// window's menus to spare a strip of what it shows). Places whose sums differ by less than 0.05
// count as equal, and of equal places the highest, then the leftmost is taken: windows thus open
// side by side, in rows, until the area is full. Nothing when no place in the area clear of the
// obstacles holds the window.
std::optional<Point> FreestPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles,
                                 const std::vector<TShownWindow>& windows);

}  // namespace platform
