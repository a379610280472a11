#pragma once
// The crystal view painted onto a port (the view window's offscreen world): the background
// erased to white, the faces that look away in a light grey pattern and the others with the black
// pen, the lattice plane as a see-through hatching inverted into what lies under it, and the balls
// far to near, shaded or flat, with their sticks and layer outlines (ScreenBalls.h), those lying
// behind the plane clipped to the outside of its outline. Screen Y counts upwards from the bottom
// of the drawing area, so a plane point lands on row yRes − Y and a ball centre or line end on
// row yRes − Y − 1.

#include <array>
#include <cstdint>
#include <string_view>

#include "builder/CrystalDrawing.h"
#include "platform/Geometry.h"
#include "platform/ui/Region.h"

namespace platform {
class TPort;
}

namespace qrvs::builder {

class TBuilderState;

// The flat colour of element Z (1..92): the element colour the atom data file gave the builder,
// otherwise a hue of its own so that neighbouring elements differ; grey outside.
platform::RGBColor ViewElementColor(const TBuilderState& state, int atomicNumber);

class TViewWindowPainter : public TViewPainter {
public:
  // `state` gives the drawing area's height and the crystal whose unit-cell atoms the balls name.
  TViewWindowPainter(platform::TPort& port, const TBuilderState& state, const Xtal& crystal);

  void Erase() override;
  void Face(const UCellFace& face, bool hidden) override;
  void Plane(const TPlaneOnScreen& plane) override;
  bool Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>& plane,
             bool onlyInDepthOrder) override;

  // One ball at its screen place; a marked ball (state 2) is ringed in red.
  void Ball(const ScreenAtomRec& atom);
  // A line between two screen points (Y upwards).
  void Line(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  // Text with its baseline at the port point, in the colour given (font "monaco", size, face).
  void Text(std::string_view text, platform::Point at, int size, std::uint8_t face, platform::RGBColor color,
            bool opaque = false);
  int TextWidth(std::string_view text, int size, std::uint8_t face);

private:
  platform::TPort& mPort;
  const TBuilderState& mState;
  const Xtal& mCrystal;
  platform::TRegion mPlaneRegion;
};


}  // namespace qrvs::builder
