/*
 * Draws energies as a line that advances one pixel per Add. Start must come first, because it sets
 * the plot rectangle, the scale and the pen that Add continues from.
 */
#include "refinement/ui/TEnergyPlot.h"

#include "platform/ui/Port.h"

#include <algorithm>

void TEnergyPlot::ScaleFor(float energy, float high, float low, float& yMin, float& yMax) {
  if (energy > 0) {
    yMin = 0, yMax = high * energy;
  } else {
    yMax = low * energy, yMin = 10 * energy;
  }
  // For an energy of 0 both limits are 0, and Unclamped would divide by zero; this gives -1 to 0.
  if (!(yMax > yMin)) yMin = yMax - 1;  // a zero energy still gives a scale
}

int TEnergyPlot::Unclamped(float energy) const {
  const double scale = double(mPlot.bottom - mPlot.top) / double(mYMax - mYMin);
  // Screen coordinates grow downwards: with top 0, bottom 100 and a scale of 0 to 220, an energy
  // of 200 lies at 9.
  return static_cast<int>(double(mPlot.bottom) - double(energy - mYMin) * scale);
}

int TEnergyPlot::Y(float energy) const { return std::clamp(Unclamped(energy), int(mPlot.top), int(mPlot.bottom)); }

void TEnergyPlot::Start(platform::TPort& port, const platform::Rect& bounds, float energy) {
  port.ForeColor(platform::kBlack);
  port.FrameRect(bounds);
  mPlot = platform::MakeRect(bounds.left + 1, bounds.top + 1, bounds.right - 1, bounds.bottom - 1);
  port.ForeColor(platform::kWhite);
  port.PaintRect(mPlot);
  port.ForeColor(platform::kBlack);
  ScaleFor(energy, 1.1f, 0.9f, mYMin, mYMax);
  mCount = 0;
  mPen.h = mPlot.left;
  mPen.v = Y(energy);
  port.MoveTo(mPen.h, mPen.v);
}

void TEnergyPlot::Add(platform::TPort& port, float energy) {
  const int width = mPlot.right - mPlot.left;
  if (width <= 0) return;
  ++mCount;
  const int x = mPlot.left + static_cast<int>(mCount % width);
  int y = Y(energy);
  // In that plot an energy of 4 gives 98, so the scale becomes 0 to 4.8 and the point moves up to
  // 16.
  if (y > mPlot.bottom - 3) {
    ScaleFor(energy, 1.2f, 0.8f, mYMin, mYMax);
    port.ForeColor(platform::kRed);
    port.MoveTo(x, mPlot.bottom);
    port.LineTo(x, mPlot.top);
    y = Unclamped(energy);
    port.MoveTo(x, y);
  }
  if (x == mPlot.left) {
    port.ForeColor(platform::kWhite);
    port.PaintRect(mPlot);
    port.MoveTo(x, y);
  } else {
    port.ForeColor(platform::RGBColor{0, 0, 65535});
    port.MoveTo(mPen.h, mPen.v);
    port.LineTo(x, y);
  }
  mPen.h = x, mPen.v = y;
  port.ForeColor(platform::kBlack);
}
