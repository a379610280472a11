/*
 * Builds a circle whose bounds are rounded to whole units, and paints it through the plotting
 * kernel.
 */
#include "graph/TGraphicsCircle.h"

#include "graph/GraphKernel.h"
#include "graph/GraphWindowProperties.h"
#include "numeric/Rounding.h"

TGraphicsCircle::TGraphicsCircle(float x, float y, float r, const platform::RGBColor& circleColor, TWindow*)
    : centerX(x), centerY(y), radius(r), color(circleColor) {
  const auto near = [](float v) { return static_cast<std::int32_t>(numeric::near(v)); };
  // Each edge is rounded by itself: x = 10.4 with r = 2.3 spans 8 to 13.
  mObjectRect = platform::MakeRect(near(x - r), near(y - r), near(x + r), near(y + r));
}

void TGraphicsCircle::Draw(platform::TPort&, bool) {
  const GraphWindowProperties defaults;
  plot::circle(centerX, centerY, radius, color, static_cast<float>(defaults.mPenWidth));
}
