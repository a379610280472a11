/*
 * Shows a list of circles on graph axes, one circle per row with centre x, centre y and radius in
 * the first three columns. The constructor copies the list and fits the view around the circles,
 * leaving the graph count at 0 because there are no curves. Draw sets the kernel's world window
 * and then draws circles and display objects through it. TGraphCircle depends on that mapping
 * being current when it is drawn.
 */
#include "graph/TGraphCircleWindow.h"

#include "app/UserMessages.h"
#include "graph/GraphColors.h"
#include "graph/GraphKernel.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>

TGraphCircleWindow::TGraphCircleWindow(const TImage* circles) : TGraphWindow(GraphWindowSpec(circles != nullptr && circles->mData ? circles->mData->mWidth : 0), nullptr) {
  // One property record and one colour are kept although there are no graphs, because Draw reads
  // entry 0 for grid, colour and pen width.
  mGraph.mGraphProperties.assign(1, GraphWindowProperties{});
  mGraph.mGraphProperties[0].mStyle = kGraphBars;
  mGraph.mGraphColors.assign(1, kDefaultGraphColor);
  mGraph.mNumGraphs = 0;
  std::string name = "Untitled";
  if (circles != nullptr && circles->mData) {
    // A list that is too narrow still opens a window, but without data, so the circle count is 0.
    if (circles->mData->mWidth < 3) {
      PutMessage("A circle list needs three columns: centre x, centre y and radius");
    } else {
      mGraph.mGraphImage = std::make_unique<TImage>(circles, nullptr);
      mGraph.mGraphData = std::make_unique<TArray>(*mGraph.mGraphImage->mData);
      if (!circles->mName.empty()) name = circles->mName;
    }
  }
  // The limits start reversed so that the first circle replaces them. The radius counts: a circle
  // at (10, 5) with radius 2 gives x 8 to 12 and y 3 to 7.
  mGraph.mMinX = mGraph.mMinY = 1e20f;
  mGraph.mMaxX = mGraph.mMaxY = -1e20f;
  for (long k = 0; k < CircleCount(); ++k) {
    float x, y, r;
    Circle(k, x, y, r);
    mGraph.mMinY = std::min(mGraph.mMinY, y - r);
    mGraph.mMaxY = std::max(mGraph.mMaxY, y + r);
    mGraph.mMinX = std::min(mGraph.mMinX, x - r);
    mGraph.mMaxX = std::max(mGraph.mMaxX, x + r);
  }
  // With no circles the reversed start values would remain, so a unit square takes their place.
  if (CircleCount() == 0) mGraph.mMinX = mGraph.mMinY = 0, mGraph.mMaxX = mGraph.mMaxY = 1;
  mGraph.mViewMinX = mGraph.mMinX;
  mGraph.mViewMaxX = mGraph.mMaxX;
  mGraph.mViewMinY = mGraph.mMinY;
  mGraph.mViewMaxY = mGraph.mMaxY;
  // The y range is flat only if the circles have no height and share one y. A y of 20 is then
  // shown as 19 to 21.
  if (mGraph.mMinY == mGraph.mMaxY) {
    const float m = std::fabs(mGraph.mMaxY);
    mGraph.mViewMaxY += 0.05f * m;
    mGraph.mViewMinY -= 0.05f * m;
  }
  FinishWindow(name);
}

long TGraphCircleWindow::CircleCount() const { return mGraph.mGraphData ? mGraph.mGraphData->mHeight : 0; }

// Needs data and a k from 0 to CircleCount() - 1. Loops bounded by that count never get here
// without data.
void TGraphCircleWindow::Circle(long k, float& x, float& y, float& r) const {
  const TArray& a = *mGraph.mGraphData;
  x = *a.GetRealHK(0, k);
  y = *a.GetRealHK(1, k);
  r = *a.GetRealHK(2, k);
}

void TGraphCircleWindow::Draw() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  platform::TPortSaver saver(&port);
  // Frame and axes as a graph window draws them; no curves (the window holds none).
  DrawPlot(port, port.Bounds());
  TGraphFrame frame = Frame();
  float left, right, bottom, top;
  mGraph.ShownWorld(frame, left, right, bottom, top);
  const GraphWindowProperties& first = mGraph.mGraphProperties[0];
  if (mGraph.mGraphImage) {
    // Sets the world window that plot::circle needs to place centres and radii.
    plot::graph2d(left, right, bottom, top, first.mShowGrid, first.mShowGrid);
    THSVColor hsv = RGB2HSV(first.mColor);
    const std::uint16_t step = GraphHueStep(CircleCount());
    for (long k = 0; k < CircleCount(); ++k) {
      float x, y, r;
      Circle(k, x, y, r);
      plot::circle(x, y, r, HSV2RGB(hsv), first.mPenWidth);
      // Each circle takes the next hue, starting from the first record's colour, with a step that
      // depends on the number of circles.
      hsv.hue = NextGraphHue(hsv.hue, step);
    }
  }
  plot::axes(false, false);
  // Display objects are clipped to the plot area, and the clip is opened again afterwards.
  port.ClipRect(PlotRect());
  mDisplayObjects.DrawObjects(port);
  port.ClipWideOpen();
}

TGraphCircle::TGraphCircle(float x, float y, float radius, platform::RGBColor color)
    : mX(x), mY(y), mRadius(radius), mColor(color) {}

// The top edge comes from mY + mRadius, since y grows upward in the graph and downward in the
// port.
void TGraphCircle::Draw(platform::TPort& port, bool) {
  if (GetWindow() == nullptr) return;
  const platform::RGBColor saved = port.GetForeColor();
  port.ForeColor(mColor);
  port.FrameOval(platform::MakeRect(static_cast<std::int32_t>(plot::x_abs_pdc(mX - mRadius)),
                                    static_cast<std::int32_t>(plot::y_abs_pdc(mY + mRadius)),
                                    static_cast<std::int32_t>(plot::x_abs_pdc(mX + mRadius)),
                                    static_cast<std::int32_t>(plot::y_abs_pdc(mY - mRadius))));
  port.ForeColor(saved);
}
