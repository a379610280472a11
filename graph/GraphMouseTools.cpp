/*
 * Turns mouse gestures on a plot into changes of a graph's view limits. The rubber band yields a
 * rectangle in window pixels, which ApplyMagnifier makes the new view or, when it is small, treats
 * as a click. The hand tool does its own tracking and rewrites the limits at each mouse step, then
 * calls back to redraw. The magnifier functions redraw nothing, so that is left to the caller.
 */
#include "graph/GraphMouseTools.h"

#include "graph/TGraphData.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>

namespace {

// Half-open test: a point exactly on the right or bottom edge counts as outside.
bool ToolRectContains(const platform::Rect& r, platform::Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The corners are sorted, so a drag up or to the left still gives a rectangle with positive sides.
platform::Rect SpanOf(platform::Point a, platform::Point b) {
  return platform::MakeRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

}  // namespace

platform::Rect TrackGraphRubberBand(platform::TPlatformWindow& window, const platform::Rect& plot,
                                    platform::Point start) {
  auto inside = [&](platform::Point q) {
    q.h = std::clamp(q.h, plot.left, plot.right);
    q.v = std::clamp(q.v, plot.top, plot.bottom);
    return q;
  };
  start = inside(start);
  platform::Point end = start;
  platform::TPort& port = window.Port();
  // XOR drawing makes one call show the band and a second call with the same ends remove it. Calls
  // must therefore pair up, with `end` unchanged between them.
  auto band = [&] {
    const auto state = port.SaveState();
    port.PenPattern(platform::kGrayPattern);
    port.PenMode(platform::TransferMode::Xor);
    port.FrameRect(SpanOf(start, end));
    port.RestoreState(*state);
  };
  bool drawn = false;
  platform::TrackMouse(window, [&](platform::Point q) {
    // The old band has to be erased before `end` moves; afterwards its rectangle would be lost and
    // a trace would stay on the plot.
    if (drawn) band();
    end = inside(q);
    band();
    drawn = true;
  });
  if (drawn) band();
  return SpanOf(start, end);
}

float MagnifierZoomFactor(const platform::TModifiers& keys) {
  // The pair is tested first, or Option with Shift would be taken for Option alone.
  if (keys.option && keys.shift) return 0.5f;
  if (keys.option) return 0.90909094f;
  if (keys.shift) return 2.0f;
  return 1.1f;
}

bool ApplyMagnifier(TGraphData& graph, const TGraphFrame& frame, const platform::Rect& dragged,
                    platform::Point click, const platform::TModifiers& keys, bool reset) {
  // Both sides must exceed 8 pixels: a drag 8 wide and 50 high still counts as a click. A large
  // enough drag wins over `reset`.
  if (dragged.right - dragged.left > 8 && dragged.bottom - dragged.top > 8) {
    float x0, y0, x1, y1;
    // Pixel rows grow downward, so the top left corner gives the lowest x and the highest y.
    graph.PixelToGraph(frame, dragged.left, dragged.top, x0, y1);
    graph.PixelToGraph(frame, dragged.right, dragged.bottom, x1, y0);
    graph.mViewMinX = x0;
    graph.mViewMaxY = y1;
    graph.mViewMaxX = x1;
    graph.mViewMinY = y0;
    return false;
  }
  if (reset) {
    graph.SetViewToData();
    return true;
  }
  float x, y;
  graph.PixelToGraph(frame, click.h, click.v, x, y);
  graph.ZoomAbout(x, y, MagnifierZoomFactor(keys));
  return false;
}

void TrackGraphHand(platform::TPlatformWindow& window, TGraphData& graph, const TGraphFrame& frame,
                    platform::Point p, const std::function<void()>& redraw) {
  const platform::Rect plot = frame.plot;
  const float w = static_cast<float>(plot.right - plot.left);
  const float h = static_cast<float>(plot.bottom - plot.top);
  if (!(w > 0) || !(h > 0)) return;
  float x0, y0;
  graph.PixelToGraph(frame, p.h, p.v, x0, y0);
  const platform::Rect inner = platform::MakeRect(plot.left + 8, plot.top + 8, plot.right - 8, plot.bottom - 8);
  const platform::Rect outer = platform::MakeRect(plot.left - 8, plot.top - 8, plot.right + 8, plot.bottom + 8);
  enum class Drag { None, Pan, StretchX, StretchY } drag = Drag::None;
  // The order settles the corners. A press 4 pixels in from both the left and the top edge
  // stretches x, while one 1 pixel from the left and 4 from the top fails that test and stretches
  // y.
  if (ToolRectContains(inner, p))
    drag = Drag::Pan;
  else if (ToolRectContains(outer, p) && p.h > plot.left + 2 && p.h < plot.right - 2 &&
           (p.v < plot.top + 8 || p.v > plot.bottom - 8))
    drag = Drag::StretchX;
  else if (ToolRectContains(outer, p) && p.v > plot.top + 2 && p.v < plot.bottom - 2 &&
           (p.h < plot.left + 8 || p.h > plot.right - 8))
    drag = Drag::StretchY;
  if (drag == Drag::None) return;
  // The stretch levers are fixed at the click and never shorter than a pixel.
  const float kx = (graph.mViewMaxX - x0) / static_cast<float>(std::max(1, plot.right + 8 - p.h));
  // The divisor is held at -1 or below, so dragging up lowers the top limit and the curve grows
  // with the mouse. For x, a lever of 50 units over 200 pixels gives 0.25, and 20 pixels to the
  // right take 5 off the right limit.
  const float ky = (graph.mViewMaxY - y0) / static_cast<float>(std::min(-1, plot.top - 8 - p.v));
  platform::Point previous = p;
  platform::TrackMouse(window, [&](platform::Point q) {
    const float dh = static_cast<float>(q.h - previous.h);
    const float dv = static_cast<float>(q.v - previous.v);
    if (drag == Drag::Pan) {
      // Both limits move by the same amount, so the scale stays: a range of 0 to 10 over 200
      // pixels, dragged 20 to the right, becomes -1 to 9. The y signs are opposite because v grows
      // downward.
      const float dx = (graph.mViewMaxX - graph.mViewMinX) * dh / w;
      const float dy = (graph.mViewMaxY - graph.mViewMinY) * dv / h;
      graph.mViewMinX -= dx;
      graph.mViewMaxX -= dx;
      graph.mViewMinY += dy;
      graph.mViewMaxY += dy;
    } else if (drag == Drag::StretchX) {
      // The moving end never passes the fixed one: the view keeps a length.
      const float top = graph.mViewMaxX - dh * kx;
      if (top > graph.mViewMinX) graph.mViewMaxX = top;
    } else {
      const float top = graph.mViewMaxY - dv * ky;
      if (top > graph.mViewMinY) graph.mViewMaxY = top;
    }
    redraw();
    // This advances even when a stretch was refused, so the next step measures only its own
    // movement.
    previous = q;
  });
}
