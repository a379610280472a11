#pragma once
// Drawing of a crystal view into a port: the cell box as lines (faces turned away first, then the
// atoms, then the faces turned towards the viewer), the atoms as shaded balls rendered once per
// element and copied for every atom, and the origin axes.

#include <memory>

#include "crystal/TCrystal.h"
#include "platform/Geometry.h"

namespace platform {
class TPort;
class TOffscreenWorld;
}  // namespace platform

// A shaded sphere of one colour rendered into a small offscreen world, lit from (1, 1, 3).
class TAtomBall {
public:
  // Radius factor · the atom's radius [pixels] in the atom's colour, rendered at once.
  TAtomBall(platform::TPort* port, float factor, const TAtom& atom);
  ~TAtomBall();
  TAtomBall(const TAtomBall&) = delete;
  TAtomBall& operator=(const TAtomBall&) = delete;

  // Copies the ball centred at (h, v) of the port, clipped to its circle.
  void Draw(float h, float v) const;

  // The world's bounds: (a - b, a - b, a + b, a + b) with a = int(radius), b = a or at least 3.
  static platform::Rect WorldBounds(float radius);
  // Highlight steps: int(radius / 3), at most 16.
  static int HighlightSteps(float radius);
  // The darkest colour: a quarter of each component, truncated.
  static platform::RGBColor BaseColor(platform::RGBColor color);
  const platform::TOffscreenWorld* World() const { return mWorld.get(); }

private:
  void Create();

  std::unique_ptr<platform::TOffscreenWorld> mWorld;
  platform::RGBColor mColor;
  float mRadius;
  platform::TPort* mPort;
};

// The whole picture of the view into the port (the crystal's Draw).
void DrawCrystalView(TCrystal& crystal, platform::TPort& port);
// The faces turned away from (visible false) or towards the viewer; a selected crystal draws
// them red with a 3-pixel pen. extent (when given) grows to include their corners.
void DrawCrystalFaces(TCrystal& crystal, platform::TPort& port, bool visible,
                      platform::Rect* extent = nullptr);
// Every screen atom, back to front, as a ball with a black ring.
void Draw3DScreenBalls(TCrystal& crystal, platform::TPort& port);
// Axes to 0.5 of each cell edge from the origin, labelled "A", "B", "C" at 0.6.
void DrawCrystalOrigin(TCrystal& crystal, platform::TPort& port);
