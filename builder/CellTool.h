#pragma once
// The geometry tools of the section views: the user's two-dimensional cell from three picks
// (origin, end of a, end of b), the interface boundary drawn as a chain of segments from left to
// right across the interface view, and the turning of one grain of the interface about the
// viewing direction. The windows pick, draw and track the mouse; the steps and the maths are
// here. Canvas points have h to the right and v upward; positions are view coordinates [Å].

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "builder/ScreenAtom.h"
#include "builder/SectionTypes.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

// A boundary has room for this many segments; the last one must reach the right edge.
inline constexpr std::size_t kMaxBoundarySegments = 100;

inline constexpr const char* kTwoPointsCoincide = "Two points coincide";
inline constexpr const char* kCellOnOneLine = "The three corners of a cell must not lie on one line";
inline constexpr const char* kDrawCrossSectionFirst = "You must draw a cross-section first !";
inline constexpr const char* kFirstPointLeft = "First Point must be to the left of cross-section or at boundary !";
inline constexpr const char* kCannotBacktrack = "You cannot backtrack !";
inline constexpr const char* kTooManySegments =
    "A boundary has at most 100 segments: end it with a click at the right edge of the cross-section";

// What the picks of the cell and boundary tools give: the canvas point and the view position.
struct TToolPick {
  platform::Point canvas;
  float x = 0, y = 0, z = 0;  // [Å]; z is 0 for a free point
};

// The progress of the cell and boundary tools between mouse-downs (it survives tool changes).
struct TCellToolState {
  // Cell: 0 waiting for the origin, 1 for the end of a, 2 for the end of b. The corners picked
  // so far; they replace the defined cell's only when the third completes a new one, so that a
  // cell whose definition was left half-way keeps its own corners.
  std::int32_t whatDefined = 0;
  TViewPoint origin, aEnd;
  platform::Point originPt, aEndPt, bEndPt;
  TToolPick firstPick, secondPick;
  // Boundary: 0 the next click starts one, 1 the next click adds a segment. The segments of a
  // boundary being drawn are kept here and replace the interface's only once it is complete, so
  // the view and its boundary never disagree.
  std::int32_t inputStep = 0;
  platform::Point lastPt;
  TViewPoint lastPos;
  std::vector<TBoundarySegment> segments;
};

// ---- Cell ----

// The angle between the edges u and w [degrees], in [0, 180]; 90 for an edge of no length.
float CellGamma(TViewPoint u, TViewPoint w);
// What one pick of the cell tool did.
enum class TCellStep {
  kRefused,  // told why; the step stays
  kOrigin,   // the origin taken, waiting for the end of a
  kAEdge,    // the end of a taken, waiting for the end of b
  kComplete  // the cell defined and its atoms collected
};
struct TCellStepResult {
  TCellStep step = TCellStep::kRefused;
  // After kComplete in the interface view: A's and B's slabs differ by more than 0.1 Å, which
  // the user is warned of (the cell takes the deeper one).
  bool depthsDiffer = false;
};
// One pick of the cell tool. An end of a on the origin, an end of b on the origin or on the
// line of a is refused with a message, as the cell's angle would be 0 or 180°. So is an edge
// along which the section does not repeat: the cell's edges lie in the view plane, so the edge
// from one atom to another at a different depth (in a projection every column looks alike) would
// write a cell that is no repeat of the crystal.
TCellStepResult CellClick(TBuilderState& state, const TToolPick& pick);
// A new view ends the cell picked in the one before, and a definition left half-way: its corners
// are places in a view that is gone, and the commands that save the cell dim.
void EndPickedCell(TBuilderState& state);
// Whether the cell defined holds an atom; when it holds none the user is told that nothing of
// it is saved.
inline constexpr const char* kCellWithoutAtoms =
    "The cell holds no atoms: nothing is saved. Pick its corners again on the atoms shown";
bool CellHoldsAtoms(TBuilderState& state);

// The lattice components of a view-frame vector [Å] in the crystal of the single-crystal
// section, with its length, as the info window shows it; nothing in other views.
std::optional<std::string> XtalDirectionText(const TBuilderState& state, float x, float y, float z);

// ---- Boundary ----

// The segment from p1 to p2 and its line y = slope·x + intercept; when both share x, the right
// end lies 0.1 Å further right so that the slope stays finite.
TBoundarySegment CreateSegment(TViewPoint p1, TViewPoint p2);
enum class TBoundaryStep {
  kRefused,  // told why; nothing changed
  kStarted,  // the first point taken
  kAdded,    // a segment added, the boundary goes on
  kComplete  // the last segment reached the right edge: the boundary waits to be built
};
// One free pick of the boundary tool (the caller has checked that an interface is drawn).
TBoundaryStep BoundaryClick(TBuilderState& state, const TToolPick& pick);
// Makes the boundary just completed the interface's and builds the segmented interface with new
// layers (the lattices no longer shown). False when it could not be built: the interface keeps
// its earlier boundary and view.
bool BuildDrawnBoundary(TBuilderState& state);

// ---- Grains ----

enum class TGrain { kNone, kA, kB };
// The grain of an interface atom at view height y [Å]: the upper one for y ≥ 0.
TGrain GrainAt(const TBuilderState& state, float y);
// The turn [degrees] from p0 to q, both relative to the pivot in window orientation (v
// downward): counter-clockwise on the screen is positive. 0 when either point is the pivot.
double GrainTurn(platform::Point p0, platform::Point q);
// Adds the turn to the grain's angle, kept within (−360, 360).
void TurnGrain(TBuilderState& state, TGrain grain, double turn);

}  // namespace qrvs::builder
