#pragma once
// The energy plot of a refinement's progress window: one point per display refresh, left to
// right, wrapping to the left edge (and clearing the plot) after as many points as the plot is
// wide. The energy scale starts at 0 … 1.1 E (or 10 E … 0.9 E for a negative E); when the
// energy falls to within 3 pixels of the bottom the scale shrinks to 0 … 1.2 E (10 E … 0.8 E)
// and a red line marks where.

#include "platform/Geometry.h"

namespace platform {
class TPort;
}

class TEnergyPlot {
public:
  // Frames `bounds`, clears the plot inside it and puts the pen at the first energy.
  void Start(platform::TPort& port, const platform::Rect& bounds, float energy);
  void Add(platform::TPort& port, float energy);

  // The plot's vertical position of an energy, clamped to the plot.
  int Y(float energy) const;
  float Minimum() const { return mYMin; }
  float Maximum() const { return mYMax; }
  long Count() const { return mCount; }
  platform::Point Pen() const { return mPen; }

private:
  static void ScaleFor(float energy, float high, float low, float& yMin, float& yMax);
  int Unclamped(float energy) const;

  platform::Rect mPlot{};
  float mYMin = 0, mYMax = 1;
  long mCount = 0;
  platform::Point mPen{};
};
