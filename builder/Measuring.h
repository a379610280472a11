#pragma once
// The measuring tools of the canvas: what lies under the pointer (an atom, or a free point), the
// progress of the distance, angle and plane tools between their clicks, and the texts they leave
// in the info window. Canvas points have h to the right and v upward; window points (the mouse)
// v downward, v = yRes − 1 − canvas v. Pixel read-outs are in window orientation, Å read-outs in
// canvas orientation (y upward).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "numeric/TMatrix.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;
struct Xtal;

// What a pick found. For an atom: its centre, its place and a copy of its record; for a free
// point: the point itself and a record of copper at the point's place, z = 0.
struct TPick {
  platform::Point canvas;  // h right, v up
  float x = 0, y = 0;      // the place [Å] from the section's left edge and centre line
  const char* symbol = "Cu";
  std::int32_t atomicNumber = 0;  // Z; in the rotated-crystal view the unit-cell atom's index
  float rx = 0, ry = 0, rz = 0;   // view coordinates [Å]
  float thermal = 0.5f, occupancy = 1.0f;
  std::int32_t index = -1;          // the screen atom picked, −1 for a free point
  std::vector<std::int32_t> sites;  // every atom under the pointer, front-most first
  bool IsAtom() const { return index >= 0; }
};

// The atom under the window point (the front-most shown one of the current layer), or nothing.
std::optional<TPick> PickAtom(const TBuilderState& state, platform::Point mouse);
// The free point under the window point; with Shift held it keeps the row or the column of the
// last click (a canvas point; (0, 0) means none).
TPick PickFreePoint(const TBuilderState& state, platform::Point mouse, bool shift, platform::Point lastClick);

// The measuring tools' progress (and the add-atom tool's element and depth). The steps change
// only inside their tools (the angle step also in the reciprocal lattice's tools, which read and
// write `anglePt` here), so choosing another tool resumes a measurement where it stopped, from
// the tool's own picks: another tool's picks in between do not replace them.
struct TMeasureState {
  std::int32_t wAtom = 0;    // distance tool: 0 waiting for the first pick, 1 for the second
  std::int32_t anglePt = 0;  // angle tool: 0, 1 or 2
  std::int32_t planePt = 0;  // plane tool: 0 or 1
  std::array<TPick, 2> distancePicks, anglePicks;
  TPick planePick;
  platform::Point lastMouseClick;  // canvas point of Shift-constrained picks, of every picking tool
  std::string info;                // the info window's text as the tools last wrote it
  float zPos = 0;                  // depth of the atoms the add-atom tool adds [Å]
  std::int16_t atomicNum = 29;     // the element the add-atom tool adds (the tools window sets it)
};

// The rotated-crystal view (its screen atoms name unit-cell atoms of the current crystal).
bool IsRotatedCrystalView(const TBuilderState& state);

// The symbol of a pick as the reports name it: in the rotated-crystal view an atom pick names the
// unit-cell atom it stands for; otherwise the pick's own symbol.
std::string PickName(const TBuilderState& state, const TPick& pick);
// "'Si' at:\nx: …": in the rotated-crystal view an atom pick shows its unit-cell atom's symbol and
// fractional place, any other pick (a free point there too) its own symbol and view coordinates.
std::string PointReport(const TBuilderState& state, const TPick& pick);
// The first pick of the distance tool without the atom constraint: the Å place in a section,
// else the pixel (window row).
std::string FreePositionReport(const TBuilderState& state, const TPick& pick);
// The distance between two atom picks: the real one and the one projected onto the screen [Å].
std::string AtomDistanceReport(const TBuilderState& state, const TPick& first, const TPick& second);
// The distance between two free points (canvas points): pixels in window orientation, and in a
// section also Å in canvas orientation.
std::string FreeDistanceReport(const TBuilderState& state, platform::Point first, platform::Point second);

// The angle at the vertex between the legs to `first` and to `third` [degrees]; in the rotated-
// crystal view in space, in the section views in the screen plane (depth ignored). Nothing when
// a leg has no length.
std::optional<float> MeasuredAngle(const TBuilderState& state, const TPick& first, const TPick& vertex,
                                   const TPick& third);
// "Measured Angle: …", or "Two points coincide" when a leg has no length.
std::string AngleReport(const TBuilderState& state, const TPick& first, const TPick& vertex, const TPick& third);

// The lattice plane through two atoms that stands perpendicular to the screen.
struct TPlaneMeasure {
  std::optional<std::string> report;  // "Plane: …" when found
  std::string refusal;                // otherwise why not, for the message box
  bool switchCrystal = false;         // the interface view: the atoms' crystal becomes current
  int crystal = 0;                    // its slot (0 A, 1 B)
  std::array<float, 3> hkl{};
  float d = 0;  // [Å]
};
TPlaneMeasure PlaneThroughAtoms(const TBuilderState& state, const TPick& first, const TPick& second);

// The matrix carrying a view-frame vector [Å] into the crystal's lattice components, for the
// crystal of `slot` (0..3) in the view shown: the interface view's box of A or B, or the current
// crystal's cross-section. Nothing when the view has none or it is singular.
std::optional<TMatrix> ViewToLattice(const TBuilderState& state, int slot);
// "Element: …\nIF Coord.: …" of an atom pick.
std::string InterfaceCoordinatesReport(const TPick& pick);

}  // namespace qrvs::builder
