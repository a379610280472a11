#pragma once
// What the rotated-crystal view draws and in which order, through a painter that the windows
// implement on their offscreen picture: the background, the faces of the block that look away,
// the lattice plane, the balls far to near, then the faces that look toward the viewer.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/CellFaces.h"
#include "builder/ScreenAtom.h"
#include "builder/TBuilderState.h"
#include "builder/Xtal.h"

namespace qrvs::builder {

class TViewPainter {
public:
  virtual ~TViewPainter() = default;
  // Erases the picture to its background.
  virtual void Erase() = 0;
  // The four edges of a face: in the hidden-face pattern when it looks away, else with the pen.
  virtual void Face(const UCellFace& face, bool hidden) = 0;
  // The plane polygon, see-through over what lies behind it.
  virtual void Plane(const TPlaneOnScreen& plane) = 0;
  // The screen atoms far to near, as 3-D shaded or flat balls; the plane equation lets balls
  // behind the plane be covered by it ((0, 0, 0) when there is none). With onlyInDepthOrder, the
  // answer is false when the atoms do not run far to near: the drawing stopped short, and the
  // sorted atoms are to be painted over it.
  virtual bool Balls(const std::vector<ScreenAtomRec>& atoms, bool threeD, const std::array<float, 3>& plane,
                     bool onlyInDepthOrder) = 0;
};

// Redraws the crystal's block with the current rotation and magnification: screen matrix,
// background, hidden faces (when the outline is on), plane (when shown), balls, visible faces.
// False when the block did not fit in the screen atoms (drawn with those that did).
bool RotateCrystal(TBuilderState& state, Xtal& crystal, TViewPainter& painter);

// Turns the crystal so that the zone (a plane normal when the crystal's reciprocalZone is set)
// points at the viewer, fits the magnification, draws, and answers the zone label of the view;
// the bond strengths are evaluated again when they are active.
std::optional<std::string> ViewCrystalFromZone(TBuilderState& state, Xtal& crystal,
                                               const std::array<std::int16_t, 3>& zone, TViewPainter& painter);

}  // namespace qrvs::builder
