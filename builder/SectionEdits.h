#pragma once
// Changes of a built section view that do not build it anew: the zoom, which puts the atoms on a
// new frame at the current magnification, and the precipitate cut out of the penetrating
// lattices, which hides the host crystal's atoms inside a marked region and the precipitate's
// outside it. A removed atom keeps its record: its occupancy q becomes −999 − q, so it is neither
// drawn nor picked, and −999 − (−999 − q) gives q back.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
struct Xtal;

// A marked region of the canvas, in the window's top-down coordinates: its bounding rectangle and
// whether a point lies inside it.
struct TCanvasRegion {
  platform::Rect bounds;
  std::function<bool(platform::Point)> contains;
};

// The interface view or the single-crystal section.
bool IsSectionView(const TBuilderState& state);

// The bounds of the magnification for a field width × height [Å] on the state's canvas: the
// frame stays within ±2²⁰ pixels and the scale at least 1/1000 of the fitted one.
struct TMagnificationRange {
  float low = 0.001f, high = 1.0f;
};
TMagnificationRange MagnificationRange(const TBuilderState& state, float width, float height);

// In the interface view or the single-crystal section: the magnification clamped to its range,
// the frame and every screen atom's pixel place, depth and radius (near(covRad × 0.5 × p), as a
// fresh build gives) anew, the order of the list kept; the line annotations no longer fit and are
// deleted. False, nothing changed, in any other view.
bool DoZoomCrystal(TBuilderState& state, const std::function<void()>& deleteLineAnnotations = {});

// The occupancy a region command leaves: q ↦ −999 − q.
float RemovedOccupancy(float q);
// The shown screen atoms of `crystal` whose centre lies inside (or outside) the region: removed,
// their indices answered (for the atom clipboard).
std::vector<std::int32_t> ClearAtomsInRegion(TBuilderState& state, const TCanvasRegion& region, const Xtal& crystal);
std::vector<std::int32_t> ClearAtomsNotInRegion(TBuilderState& state, const TCanvasRegion& region, const Xtal& crystal);

// What a precipitate command did.
struct TPrecipitateResult {
  bool done = false;
  std::vector<std::int32_t> hostRemoved, precipitateRemoved;
};
// In the penetrating lattices: inside the region only the precipitate (A when
// state.precipitateA, else B) stays, outside only the host. Without a region "No Selection
// Made", with one reaching beyond the canvas "Region must be entirely within the window", in any
// other view a message saying the lattices must be shown first: each time nothing changes.
// The user cell's atoms follow when a cell is defined.
TPrecipitateResult CreatePrecipitate(TBuilderState& state, const TCanvasRegion* region);

}  // namespace qrvs::builder
