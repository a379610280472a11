#pragma once
// The mouse tools that graph windows and panes share, on a graph's data and a plot rectangle in
// the coordinates of the window that takes the mouse: the magnifier's rubber band and factor,
// and the hand's pan and axis stretch.

#include "platform/EventRecords.h"
#include "platform/Geometry.h"

#include <functional>

namespace platform {
class TPlatformWindow;
}
class TGraphData;
struct TGraphFrame;

// Follows the drag from `start` with an XOR rectangle kept inside the plot rectangle, and
// returns the rectangle dragged (empty for a click).
platform::Rect TrackGraphRubberBand(platform::TPlatformWindow& window, const platform::Rect& plot,
                                    platform::Point start);
// The magnifier's zoom: 1.1 plain, 2 with Shift, 1/1.1 with Option, 0.5 with both.
float MagnifierZoomFactor(const platform::TModifiers& keys);
// Applies a magnifier gesture: a rectangle wider and higher than 8 pixels becomes the view,
// a click zooms about its point, or with `reset` returns to the bare data extents. True when
// the view was reset (magnification and pan go back to 1 and 0 for the caller).
bool ApplyMagnifier(TGraphData& graph, const TGraphFrame& frame, const platform::Rect& dragged,
                    platform::Point click, const platform::TModifiers& keys, bool reset);
// The hand: inside the plot rectangle inset by 8 it pans, in the 8-pixel bands along the top
// and bottom edges it stretches x, along the left and right edges y (the top or right end moves,
// the other stays). `redraw` runs after each step.
void TrackGraphHand(platform::TPlatformWindow& window, TGraphData& graph, const TGraphFrame& frame,
                    platform::Point click, const std::function<void()>& redraw);
