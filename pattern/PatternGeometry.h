#pragma once
// What one draw of a kinematical pattern puts on the screen, as data: filled and framed discs,
// rings and arcs with their pen width, line segments, small squares and text labels, each with its
// colour, in window pixels (y downwards). The reciprocal lattice computes it (and the placement of
// its reflections); the window code paints it, and tests read it.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Geometry.h"

struct TPatternShape {
  enum class Kind {
    kFilledDisc,    // disc of `radius` around (x, y)
    kFramedDisc,    // circle outline of `radius` around (x, y), pen 1
    kArc,           // arc of the circle of `radius` around (x, y), pen `penWidth`: QuickDraw
                    // angles, `startAngle` clockwise from 12 o'clock, `arcAngle` (360: full ring)
    kSegment,       // line from (x, y) to (x2, y2), pen `penWidth`
    kFilledSquare,  // square of half-size `radius` around (x, y)
    kFramedSquare,  // its outline
    kLabel,         // `text` centred on x by its width, baseline at y, Monaco 9 plain
    kFrameRect,     // outline of the rectangle (x, y) - (x2, y2): left, top, right, bottom
  };
  Kind kind = Kind::kFilledDisc;
  std::int32_t x = 0, y = 0, x2 = 0, y2 = 0;
  std::int32_t radius = 0;
  std::int32_t penWidth = 1;
  float startAngle = 0, arcAngle = 360;
  platform::RGBColor color{0, 0, 0};
  // When not negative, the colour is this entry of the application's colour table instead.
  std::int32_t colorTableIndex = -1;
  std::string text;
  // Ring labels drawn with the copy transfer mode (when the lattice's default text mode is off).
  bool copyTextMode = false;
  // What the shape shows: 0 pattern, 1 Kikuchi line, 2 HOLZ line; and the reflection it belongs
  // to (spots, discs, rings and lines).
  std::int32_t layer = 0;
  std::int16_t h = 0, k = 0, l = 0;
};

struct TPatternGeometry {
  std::vector<TPatternShape> shapes;
  // The object rectangle after the draw (empty when nothing bounds the pattern).
  platform::Rect bounds;
  platform::Point center;
};
