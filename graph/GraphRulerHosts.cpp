// What a graph ruler asks of the graph window or pane it lies on, and their ruler tools.

#include "graph/TGraphPane.h"
#include "graph/TGraphWindow.h"

#include "app/ui/ToolPalette.h"
#include "app/ui/TCursorWindow.h"
#include "imagewindow/TLineTrace.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>

// A ruler reaches its surroundings through these host methods alone. Window and pane each forward
// them to their own position conversions, so the same ruler class works on both.
void TGraphWindow::RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const {
  GetWindowPositionFromGraphXY(x, y, h, v);
}

void TGraphWindow::RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYFromWindowPosition(h, v, x, y);
}

void TGraphWindow::RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYDataFromWindowPosition(h, v, x, y);
}

namespace {

// The first and last x of the selected graph's own samples.
void GraphRulerDataRange(const TGraphData& graph, float& first, float& last) {
  // Callers get a range of 0 to 0 when there is nothing to measure.
  first = last = 0;
  if (!graph.HasGraphs()) return;
  // A selection outside the existing graphs falls back to the nearest one: 5 with three graphs
  // gives 2.
  const int g = std::clamp(graph.mSelectedGraph, 0, graph.mNumGraphs - 1);
  const float* x = graph.XRow(g);
  // The graph's own length limits the row width, so unused columns at the end are not read. With a
  // width of 512 and a length of 300 the last sample is x[299]; a length of 0 leaves the full
  // width.
  long n = graph.Width();
  if (static_cast<std::size_t>(g) < graph.mGraphLengths.size() && graph.mGraphLengths[static_cast<std::size_t>(g)] > 0)
    n = std::min<long>(n, graph.mGraphLengths[static_cast<std::size_t>(g)]);
  if (x == nullptr || n <= 0) return;
  // These are the first and last in storage order, not the smallest and largest, so `first`
  // exceeds `last` when x falls along the row.
  first = x[0];
  last = x[n - 1];
}

// Makes a ruler from the click on a graph and keeps it in `objects` when its ends differ.
TGraphRuler* MakeGraphRuler(platform::Point p, TGraphRulerHost* host, TDisplayObjectList& objects,
                            TObjectWindow* window) {
  const platform::RGBColor black{0, 0, 0};
  auto* ruler = new TGraphRuler(p, host, &black);
  // A rejected ruler is deleted before it reaches the list, and the objects already there keep
  // their selection.
  if (!ruler->isValid) {
    delete ruler;
    return nullptr;
  }
  // The others are deselected first, which leaves the new ruler as the one selected object.
  for (int i = 0; i < objects.Count(); ++i) objects.GetObject(i)->Select(false);
  ruler->SetWindow(window);
  objects.AddObject(ruler);
  ruler->Select(true);
  return ruler;
}

}  // namespace

void TGraphWindow::RulerXDataRange(float& first, float& last) const { GraphRulerDataRange(mGraph, first, last); }

// ShownWorld delivers all four limits; the x pair is discarded.
void TGraphWindow::RulerYRange(float& ymin, float& ymax) const {
  float left = 0, right = 0;
  mGraph.ShownWorld(Frame(), left, right, ymin, ymax);
}

long TGraphWindow::RulerDataColumns() const { return mGraph.Width(); }
TImage* TGraphWindow::RulerImage() const { return mGraph.mGraphImage.get(); }
bool TGraphWindow::RulerHasLineTrace() const { return mLineTrace != nullptr; }
void TGraphWindow::RulerShowMarkers(float x1, float x2) { ShowMarkerPositionOnLineTrace(x1, x2); }

void TGraphWindow::RulerRemoveMarkers() {
  if (mLineTrace != nullptr) mLineTrace->RemoveMarkerPosition();
}

// The interface method is const but hands out a window that can be changed, hence the cast.
TWindow* TGraphWindow::RulerWindow() const { return const_cast<TGraphWindow*>(this); }
platform::Rect TGraphWindow::RulerBounds() const { return PortBounds(); }

// UpdateNow follows Redraw so that the change appears during this call. It is skipped while there
// is no platform window.
void TGraphWindow::RulerRedrawNow() {
  Redraw();
  if (PlatformWindow() != nullptr) PlatformWindow()->UpdateNow();
}

// The marker is removed before anything is checked, so it disappears even when the click makes no
// ruler.
void TGraphWindow::DoRulerTool(platform::Point p) {
  DeleteMarker();
  if (!mGraph.HasGraphs()) return;
  if (TGraphRuler* ruler = MakeGraphRuler(p, this, mDisplayObjects, this)) {
    Redraw();
    WriteObjectInfo(ruler);
  }
}

// ---- Panes ---------------------------------------------------------------------------------------------

void TGraphPane::RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const {
  GetPanePositionFromGraphXY(x, y, h, v);
}

void TGraphPane::RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYFromPanePosition(h, v, x, y);
}

void TGraphPane::RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYDataFromPanePosition(h, v, x, y);
}

void TGraphPane::RulerXDataRange(float& first, float& last) const { GraphRulerDataRange(mGraph, first, last); }

void TGraphPane::RulerYRange(float& ymin, float& ymax) const {
  float left = 0, right = 0;
  mGraph.ShownWorld(Frame(), left, right, ymin, ymax);
}

long TGraphPane::RulerDataColumns() const { return mGraph.Width(); }
TImage* TGraphPane::RulerImage() const { return mGraph.mGraphImage.get(); }
bool TGraphPane::RulerHasLineTrace() const { return mLineTrace != nullptr; }

// Converts the ruler's calibrated x values to trace columns: with a scale of 0.5, 10 and 40 become
// columns 20 and 80. Both must lie from 0 up to, but not including, the graph width; if either
// falls outside, the markers are removed.
void TGraphPane::RulerShowMarkers(float x1, float x2) {
  if (mLineTrace == nullptr) return;
  const float s = mLineTrace->calibrationScale;
  // A scale of 0 gives -1, which fails the range test below and so removes the markers instead of
  // dividing by zero.
  const float a = s != 0 ? x1 / s : -1.0f, b = s != 0 ? x2 / s : -1.0f;
  const auto n = static_cast<float>(mGraph.Width());
  if (a >= 0 && a < n && b >= 0 && b < n)
    mLineTrace->ShowMarkerPosition(a, b);
  else
    mLineTrace->RemoveMarkerPosition();
}

void TGraphPane::RulerRemoveMarkers() {
  if (mLineTrace != nullptr) mLineTrace->RemoveMarkerPosition();
}

TWindow* TGraphPane::RulerWindow() const { return mHost; }
// The pane covers part of its host window, so its own rectangle is the limit here, not the port
// bounds that a graph window returns.
platform::Rect TGraphPane::RulerBounds() const { return mPaneRect; }
void TGraphPane::RulerRedrawNow() { RequestRedraw(); }

void TGraphPane::DoRulerTool(platform::Point p) {
  DeleteMarker();
  if (!mGraph.HasGraphs()) return;
  // The cast gives null when the host is not a TObjectWindow, and the ruler is then given a null
  // window.
  if (TGraphRuler* ruler = MakeGraphRuler(p, this, mDisplayObjects, dynamic_cast<TObjectWindow*>(mHost))) {
    RequestRedraw();
    WriteObjectInfo(ruler);
  }
}
