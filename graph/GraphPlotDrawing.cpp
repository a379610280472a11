/*
 * Draws one complete plot by driving the shared plotting kernel in the order it needs: device
 * size, plot area, world window, then curves. The port's state is held by a saver for the whole
 * call.
 */
#include "graph/GraphPlotDrawing.h"

#include "graph/GraphKernel.h"
#include "graph/TGraphData.h"
#include "platform/ui/Port.h"

#include <algorithm>

void DrawGraphPlot(const TGraphData& graph, platform::TPort& port, const platform::Rect& bounds,
                   const TGraphFrame& frame) {
  platform::TPortSaver saver(&port);
  port.EraseRect(bounds);
  // The kernel takes its device size as 16-bit values, hence the limit of 32767.
  plot::SetDisplayLimits(static_cast<short>(std::min(bounds.right - bounds.left, 32767)),
                         static_cast<short>(std::min(bounds.bottom - bounds.top, 32767)));
  plot::physor(0.1f, 0.1f);
  plot::area2d(0.8f, 0.8f);
  plot::drawframe();
  // Without graphs the plot ends here, as an empty frame with no labels or ticks.
  if (!graph.HasGraphs()) return;
  TGraphFrame shown = frame;
  shown.plot = GraphPlotRect(bounds);
  float left, right, bottom, top;
  graph.ShownWorld(shown, left, right, bottom, top);
  if (!graph.mXLabel.empty()) plot::xname("[" + graph.mXLabel + "]", 1.2f);
  if (!graph.mYLabel.empty()) plot::yname("[" + graph.mYLabel + "]", 1.2f);
  // One flag, the first graph's, switches the grid of both axes.
  const bool grid = graph.mGraphProperties.empty() || graph.mGraphProperties[0].mShowGrid;
  plot::graph2d(left, right, bottom, top, grid, grid);
  for (int k = 0; k < graph.mNumGraphs; ++k) {
    // A copy, because the curve colour comes from mGraphColors and must replace the one in the
    // record without changing the graph.
    GraphWindowProperties props = graph.mGraphProperties[static_cast<std::size_t>(k)];
    props.mColor = graph.mGraphColors[static_cast<std::size_t>(k)];
    plot::curve(graph.XRow(k), graph.YRow(k), graph.mGraphLengths[static_cast<std::size_t>(k)], props);
  }
  plot::axes(false, false);
}
