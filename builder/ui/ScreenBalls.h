#pragma once
// The screen atoms painted as balls into a port, back to front: shaded balls with rims and bond
// sticks (Print3DScreenBalls), or flat discs with their selection overlays (Draw2DScreenBalls).
// The shown layer is drawn whole and the atoms outside it as coloured outlines; in the
// rotated-crystal view, atoms lying more than three pixels behind the drawn lattice plane are
// clipped to the outside of its region.
//
// A 32-bit port that clips nothing and records no picture is painted on all cores in horizontal
// bands, each band drawing in list order the atoms and sticks that reach it, from sprites kept per
// look and a square-pen line writer with LineTo's pixels; without sticks or a clipping plane the
// bands follow the walk over the atoms in the same loop. Any other port (pictures, printers,
// clipped ports) gets the same drawing one call at a time. Both roads, and every thread count,
// give the same pixels.

#include <array>
#include <vector>

#include "builder/ScreenAtom.h"
#include "builder/Xtal.h"

namespace platform {
class TPort;
class TRegion;
}  // namespace platform

namespace qrvs::builder {

class TBuilderState;

struct TScreenBallsOptions {
  long maxThreads = 0;  // 0: every core
  bool stamps = true;   // false: one call at a time even where stamps would do
  // true: the atoms' depth order is checked as they are walked, and where they do not run far to
  // near the drawing stops short (painting the sorted atoms over it gives their picture).
  bool onlyInDepthOrder = false;
};

// The lattice plane of the rotated-crystal view: a·X + b·Y + c·D = 1 in the pixel frame, and its
// region in port coordinates; (0, 0, 0) and an empty region when none is drawn.
struct TScreenPlane {
  std::array<float, 3> equation{0, 0, 0};
  const platform::TRegion* region = nullptr;
};

// Shaded balls of the screen atoms; `crystal` is the shown crystal (its unit-cell atoms name the
// elements of the rotated-crystal view, its bond kinds and switches serve the single-crystal views).
// False when `onlyInDepthOrder` found the atoms out of depth order and the drawing stopped short.
bool Print3DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                        const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                        const TScreenBallsOptions& options = {});
// Flat discs of the screen atoms, by the same rules.
bool Draw2DScreenBalls(platform::TPort& port, const TBuilderState& state, const Xtal& crystal,
                       const std::vector<ScreenAtomRec>& atoms, const TScreenPlane& plane,
                       const TScreenBallsOptions& options = {});

}  // namespace qrvs::builder
