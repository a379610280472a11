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

// The top-left corner for a window of width × height inside `area` that meets none of
// `obstacles` and hides as little as it can of `windows` (what each shows, front window first).
// It keeps clear of as many of the front windows as room allows, giving up those at the back
// first, though not so far that it hides one of them whole while keeping clear of fewer would
// spare it. Of the windows it may cover it hides least: the squares of the shares of them it
// covers, summed (so a small window is not buried to spare a corner of a large one, nor one
// window to spare a little of several). Places whose sums differ by less than 0.05 count as
// equal, and of equal places the highest, then the leftmost is taken: windows thus open side by
// side, in rows, until the area is full. Nothing when no place in the area clear of the
// obstacles holds the window.
std::optional<Point> FreestPlace(const Rect& area, int width, int height, const std::vector<Rect>& obstacles,
                                 const std::vector<Rect>& windows);

}  // namespace platform
