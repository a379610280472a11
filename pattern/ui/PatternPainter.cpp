/*
 * Paints a list of pattern shapes into a port in list order, so later shapes cover earlier ones.
 * Each shape has its colour resolved first and then goes to the port calls for its kind, arcs
 * being built here from short straight lines. Pen size returns to 1 and text mode to Or after a
 * shape that changes them, and the foreground colour ends as black, but the label font stays set
 * on the port.
 */
#include "pattern/ui/PatternPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "app/ui/ApplicationFunctions.h"
#include "platform/ui/Port.h"

namespace {

constexpr float kArcStepDegrees = 2.0f;

// An arc of QuickDraw's angles (clockwise from 12 o'clock) as a polyline with the pen's size.
void FramePatternArc(platform::TPort& port, const TPatternShape& s) {
  const float sweep = s.arcAngle;
  // Steps span at most 2°: a full ring takes 180 and a 5° arc takes 3. Using the magnitude lets a
  // negative sweep run anticlockwise through the same loop.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / kArcStepDegrees)));
  const float half = static_cast<float>(s.penWidth) * 0.5f;
  for (int i = 0; i <= steps; ++i) {
    const float a =
        (s.startAngle + sweep * static_cast<float>(i) / static_cast<float>(steps)) * std::numbers::pi_v<float> / 180.0f;
    // A QuickDraw pen hangs below and to the right of its position, so half is taken off once here
    // to keep the stroke inside the radius and once more below to centre the pen on the path. With
    // radius 50 and pen 4, r is 48.5.
    const float r = static_cast<float>(s.radius) - half + 0.5f;
    const auto h = static_cast<std::int32_t>(std::lround(s.x + r * std::sin(a) - half));
    const auto v = static_cast<std::int32_t>(std::lround(s.y - r * std::cos(a) - half));
    if (i == 0)
      port.MoveTo(h, v);
    else
      port.LineTo(h, v);
  }
}

platform::RGBColor ShapeColor(const TPatternShape& s, const platform::ColorTable* table) {
  if (s.colorTableIndex >= 0) {
    if (table && s.colorTableIndex < static_cast<int>(table->size()))
      return (*table)[static_cast<std::size_t>(s.colorTableIndex)];
    // Without the application's table: its grey ramp, white to almost black.
    const auto v = static_cast<std::uint16_t>((128 - std::clamp(s.colorTableIndex, 1, 127)) * 65535 / 127);
    // Index 1 gives 65535 and 127 gives 516; 0 is treated as 1 and larger indices as 127. An index
    // past the end of a given table lands here too.
    return {v, v, v};
  }
  return s.color;
}

}  // namespace

void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry) {
  PaintPatternGeometry(port, geometry, GetAppColorTable());
}

void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry, const platform::ColorTable* table) {
  bool fontSet = false;
  for (const TPatternShape& s : geometry.shapes) {
    port.ForeColor(ShapeColor(s, table));
    // The rectangle's order is top, left, bottom, right, so y comes before x.
    const platform::Rect box{s.y - s.radius, s.x - s.radius, s.y + s.radius, s.x + s.radius};
    switch (s.kind) {
      case TPatternShape::Kind::kFilledDisc: port.PaintOval(box); break;
      case TPatternShape::Kind::kFramedDisc: port.FrameOval(box); break;
      case TPatternShape::Kind::kFilledSquare: port.PaintRect(box); break;
      case TPatternShape::Kind::kFramedSquare: port.FrameRect(box); break;
      case TPatternShape::Kind::kArc:
        port.PenSize(s.penWidth, s.penWidth);
        FramePatternArc(port, s);
        port.PenSize(1, 1);
        break;
      case TPatternShape::Kind::kSegment:
        port.PenSize(s.penWidth, s.penWidth);
        port.MoveTo(s.x, s.y);
        port.LineTo(s.x2, s.y2);
        port.PenSize(1, 1);
        break;
      case TPatternShape::Kind::kFrameRect: port.FrameRect(platform::Rect{s.y, s.x, s.y2, s.x2}); break;
      case TPatternShape::Kind::kLabel: {
        // The font is set at the first label only, so a pattern without labels leaves the port's
        // font alone. It must precede StringWidth, which measures in the current font.
        if (!fontSet) {
          port.TextFont("Monaco");
          port.TextSize(9);
          port.TextFace(0);
          fontSet = true;
        }
        const platform::TransferMode mode = platform::TransferMode::Or;
        if (s.copyTextMode) port.TextMode(platform::TransferMode::Copy);
        port.MoveTo(s.x - port.StringWidth(s.text) / 2, s.y);
        port.DrawString(s.text);
        if (s.copyTextMode) port.TextMode(mode);
        break;
      }
    }
  }
  port.ForeColor(platform::kBlack);
}
