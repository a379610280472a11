/*
 * Builds the status text in stages: pixels alone, then Å, then the unit-cell tool's offset, length
 * and angle. Each earlier form returns as soon as the inputs call for nothing further.
 */
#include "builder/PositionLine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/FormatText.h"

namespace qrvs::builder {

std::optional<std::string> PositionLine(const TPositionInputs& in) {
  if (!in.crossSection) return platform::FormatText("x,y: %dpx,%dpx", in.h, in.v);
  const double x = double(in.h - in.originH) * in.scale;
  // Mouse rows count downwards but section heights upwards: with yRes 400 and originV 0, row 399
  // gives y = 0.
  const double y = double(in.yRes - in.v - in.originV - 1) * in.scale;
  if (in.tool != TCanvasTool::kCell || in.whatDefined == 0)
    return platform::FormatText("x,y: %dpx,%dpx (%.2f\u00c5,%.2f\u00c5)", in.h, in.v, x, y);
  if (in.whatDefined != 1 && in.whatDefined != 2) return std::nullopt;
  const double dx = x - in.originX, dy = y - in.originY;
  const int ph = in.h - in.originPixelH, pv = in.v + 1 - in.yRes + in.originPixelV;
  const double length = std::sqrt(dx * dx + dy * dy);
  std::string line = platform::FormatText(
      " %d,%d (%.2f\u00c5,%.2f\u00c5), \u2206x,\u2206y: %d,%d (%.2f\u00c5,%.2f\u00c5),%s: %.2f\u00c5", in.h, in.v, x, y,
      ph, pv, dx, dy, in.whatDefined == 1 ? "a" : "b", length);
  constexpr double kDegrees = 90.0 / (std::numbers::pi / 2);
  // While only the origin is set, the angle is signed and measured from the horizontal; afterwards
  // it is the unsigned angle to the a axis.
  if (in.whatDefined == 1) {
    if (length > 0) line += platform::FormatText(",\u00df: %.2f", std::atan2(dy, dx) * kDegrees);
  } else {
    const double axDx = double(in.axisX) - in.originX, axDy = double(in.axisY) - in.originY;
    const double axis = std::sqrt(axDx * axDx + axDy * axDy);
    if (length > 0 && axis > 0) {
      // Rounding can carry the quotient just past ±1, where acos would give NaN.
      const double c = std::clamp((axDx * dx + axDy * dy) / (axis * length), -1.0, 1.0);
      line += platform::FormatText(",\u00df: %.2f", std::acos(c) * kDegrees);
    }
  }
  return line;
}

}  // namespace qrvs::builder
