#pragma once
// The screen atoms of the interface and cross-section views: their scale from Angstrom to canvas
// pixels, the hit test of the pointer against them, their selection, and the atoms of the cell
// the user drew, fractional in that cell. Canvas points have h to the right and v upward; the
// screen atoms' view coordinates are x from the left edge of the view box, y from its centre
// line and z into the box [Å].

#include <cstdint>
#include <utility>
#include <vector>

#include "builder/ScreenAtom.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

// The atomic number of a screen atom: its own in the section views, that of the current crystal's
// unit-cell atom it names in the rotated-crystal view; 0 when it names none.
int ScreenAtomElement(const TBuilderState& state, const ScreenAtomRec& atom);

// The first and last index of the current layer (all atoms without one), clipped to the list;
// first > last when it holds none.
std::pair<std::int32_t, std::int32_t> LayerRange(const TBuilderState& state);

// The scale (pixels per Å, 0.9 of the shorter canvas side for the longer box side, times the
// magnification) and the frame of a box width × height [Å] on the state's canvas.
TXSection XSectionScale(float width, float height, std::int32_t xRes, std::int32_t yRes, float magnification);
// After a change of canvas size or magnification, in the interface view or the cross-section
// view: the scale and frame anew, and every screen atom's pixel position, depth, symbol and
// radius (half its element's drawing radius). The list keeps its order.
void RecalculateScreenAtoms(TBuilderState& state);

// After an element of the crystals was replaced by another: the screen atoms of that element in a
// section view take the new one (their symbol and radius follow at the next recalculation); the
// rotated crystal's atoms name unit-cell atoms and are left alone.
void ChangeScreenAtomElement(TBuilderState& state, int oldZ, int newZ);

// The atoms under a canvas point (the window's point turned upward: v = yRes − mouse.v − 1),
// front-most first: shown elements, occupancy ≥ 0, within the current layer, closer to the
// centre than the radius less 2 pixels. The atoms are looked up in a grid kept in the state and
// made again after the list changed: whoever moves, resizes, reorders or replaces screen atoms
// calls the state's ScreenAtomsChanged (the depth sort and the recalculation do).
struct TAtomHit {
  std::int32_t index = -1;  // the front-most atom, −1 for none
  std::vector<std::int32_t> sites;  // every atom hit, front-most first
  bool oneSite() const { return sites.size() <= 1; }
};
TAtomHit HitScreenAtoms(const TBuilderState& state, platform::Point mouse);

// A free point under the pointer: the canvas point (with Shift, locked to the column of the last
// click for a move at least as steep as 45°, else to its row) and its view coordinates.
struct TFreePoint {
  platform::Point canvas;
  float x = 0, y = 0;  // [Å]
};
TFreePoint FreePointAt(const TBuilderState& state, platform::Point mouse, bool shift, platform::Point lastClick);

// Selection by a click on the atoms of `hit`: without Shift the selection of the current layer is
// cleared first; then the atom (or every atom of a stack) is toggled. Answers the atoms whose
// state changed, to be drawn again.
std::vector<std::int32_t> SelectScreenAtoms(TBuilderState& state, const TAtomHit& hit, bool shift);
// Clears the selection of the current layer; marked atoms stay marked. Answers the atoms changed.
std::vector<std::int32_t> DeselectAllScreenAtoms(TBuilderState& state);

// The atoms of the drawn cell: every shown screen atom inside the cell (fractional coordinates
// within the boundary tolerance of 0 or 1 snapped to them; 1 belongs to the next cell), typed and
// sorted by type. The depth is measured against the view's slab depth.
void SetUCellAtoms(TBuilderState& state);

}  // namespace qrvs::builder
