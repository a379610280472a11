// What a graph ruler asks of the graph window it lies on, and the window's ruler tool.

#include "graph/TGraphWindow.h"

#include "app/ui/ToolPalette.h"
#include "app/ui/TCursorWindow.h"
#include "imagewindow/TLineTrace.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>

void TGraphWindow::RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const {
  GetWindowPositionFromGraphXY(x, y, h, v);
}

void TGraphWindow::RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYFromWindowPosition(h, v, x, y);
}

void TGraphWindow::RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const {
  GetGraphXYDataFromWindowPosition(h, v, x, y);
}

// Reports the x values of the selected graph's first and last points, not its smallest and
// largest, so last comes out below first when the row runs downwards. Both are 0 when there are no
// graphs, no x row or no columns.
void TGraphWindow::RulerXDataRange(float& first, float& last) const {
  first = last = 0;
  if (!mGraph.HasGraphs()) return;
  // A selection outside the graphs is brought to the nearest one: -1 becomes graph 0.
  const int g = std::clamp(mGraph.mSelectedGraph, 0, mGraph.mNumGraphs - 1);
  const float* x = mGraph.XRow(g);
  long n = mGraph.Width();
  // A graph may fill only part of its row: with 10 points in a row 100 wide, the last x is x[9],
  // not x[99]. A length of 0 or less leaves the full width.
  if (static_cast<std::size_t>(g) < mGraph.mGraphLengths.size() && mGraph.mGraphLengths[static_cast<std::size_t>(g)] > 0)
    n = std::min<long>(n, mGraph.mGraphLengths[static_cast<std::size_t>(g)]);
  if (x == nullptr || n <= 0) return;
  first = x[0];
  last = x[n - 1];
}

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

TWindow* TGraphWindow::RulerWindow() const { return const_cast<TGraphWindow*>(this); }
platform::Rect TGraphWindow::RulerBounds() const { return PortBounds(); }

void TGraphWindow::RulerRedrawNow() {
  Redraw();
  if (PlatformWindow() != nullptr) PlatformWindow()->UpdateNow();
}

// The tool removes the marker even if no ruler follows. The selection is cleared only once the
// ruler proves valid, so an abandoned one leaves it alone and is deleted before the object list
// has seen it.
void TGraphWindow::DoRulerTool(platform::Point p) {
  DeleteMarker();
  if (!mGraph.HasGraphs()) return;
  const platform::RGBColor black{0, 0, 0};
  auto* ruler = new TGraphRuler(p, this, &black);
  if (!ruler->isValid) {
    delete ruler;
    return;
  }
  DeSelectAllObjects();
  ruler->SetWindow(this);
  mDisplayObjects.AddObject(ruler);
  ruler->Select(true);
  Redraw();
  WriteObjectInfo(ruler);
}
