#pragma once
// The diffraction patterns of the builder's reciprocal lattices as shapes (TPatternGeometry):
// spots, rings, Kikuchi lines, labels and the marks of unexcited points of one lattice, the
// double-diffraction spots of two, and the superposed patterns of the matrix/precipitate view;
// with what the mouse tools compute on a drawn pattern (the info and angle texts, the spot size
// or scale of a drag, the turn of one pattern or of all).
//
// Pattern frame: (x, y, z) = M·(h, k, l) with M = Mv·G*, Mv the crystal's view matrix (fractional
// direction to the view frame [Å]: x right, y up, z along the viewing direction) and G* the
// lattice's reciprocal metric, so (x, y, z) is the reflection's g [1/Å]. A spot lies at
// H = near(x·scale + xRes/2), V = yRes − near(yRes/2 + y·scale) − 1 (canvas pixels, v down). A
// reflection is excited when |½λ(x² + y²) − z| is below the excitation tolerance.
//
// Every drawing rewrites the shown flags, places, radii and drawn amplitudes of the lattice's
// records, which the hit tests and the double-diffraction drawing read afterwards.

#include <array>
#include <string>

#include "builder/TBuilderState.h"
#include "builder/TBuilderRecipLattice.h"
#include "pattern/PatternGeometry.h"
#include "numeric/TMatrix.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

// Colour-table entries of the drawings: the marks of unexcited points, and the colour a screen
// drawing returns to.
inline constexpr std::int16_t kUnexcitedColor = 63;
inline constexpr std::int16_t kForegroundColor = 255;

// The canvas a pattern is drawn on: its size [pixels] and the crystal's view matrix Mv.
struct TPatternFrame {
  std::int32_t xRes = 640, yRes = 480;
  TMatrix view = TMatrix(1.0f);
};

// M = Mv·G* (upper 3 × 3; the fourth row and column of the identity).
TMatrix PatternMatrix(const TMatrix& view, const TBuilderRecipLattice& lattice);

// The spot pattern (the ring pattern when ringPattern is set; then the Kikuchi lines when
// kikuchiLines is set), its table built first when it has none. False, nothing drawn, when the
// lattice is disabled or its table cannot be had. `printing` clips the Kikuchi lines as a printer
// page does (a line counts as vertical only below |y| = 1e-10).
bool DrawLatticePattern(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                        const TPatternFrame& frame, TPatternGeometry& out, bool printing = false);
// Rings of radius |g|·scale about the pattern centre for the reflections inside g-max above the
// amplitude threshold (maxAmplitude left at −1e20: a ring lattice gives no double diffraction).
bool DrawRingPattern(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                     const TPatternFrame& frame, TPatternGeometry& out);
// The Bragg line x·X + y·Y = z/λ − g²/2 of each excited reflection other than 000 inside g-max
// above the threshold, clipped to the g-max circle; g and −g each draw one.
bool DrawKikuchiLines(TBuilderRecipLattice& lattice, const Xtal& crystal, const TBuilderState& state,
                      const TPatternFrame& frame, TPatternGeometry& out, bool printing = false);

// The double-diffraction spots of the last drawings of lattice and other (which may be the same
// lattice): for each pair of shown reflections other than 000 with ½λg² < 1/t, a disc at the sum
// of their offsets from other's centre, of radius trunc(√(I/threshold)) when that exceeds 1, with
// I = 10^exponent · (A1/max1)·|sinc(π t g1)| · (A2/max2)·|sinc(π t g2)|. Painted in `color` (or
// the colour-table entry colorIndex when it is not negative).
void DrawDoubleDiffraction(const TBuilderRecipLattice& lattice, const TBuilderRecipLattice& other, float exponent,
                           platform::RGBColor color, std::int32_t colorIndex, TPatternGeometry& out);
// The shown reflections of the last drawing again (discs, or circles in ring mode).
void RedrawLatticePattern(const TBuilderRecipLattice& lattice, TPatternGeometry& out);

// The view matrix of a crystal's lattice in the current view: A's and B's in the interface view
// (view 1) from the interface frame with their in-plane turns, any other the crystal's transform.
TMatrix LatticeViewMatrix(const TBuilderState& state, TCrystalId id);
TPatternFrame LatticeFrame(const TBuilderState& state, TCrystalId id);
// The lattices a redraw or a print shows with the atoms: A's then B's in the interface view
// (and views 4 and 5, which are drawn like it), the current crystal's otherwise (defined crystals
// with a lattice only).
void DrawShownLattices(TBuilderState& state, TPatternGeometry& out, bool printing = false);

// --- The matrix/precipitate view -----------------------------------------------------------
// Gives each shown crystal's lattice the record's scale, tolerance and threshold and builds its
// table when it has none, or anew (a new lattice with the same options) when its reload flag is
// set; a crystal not defined or without a lattice has its pattern switched off.
void PrepareMatrixPrecipitateLattices(TBuilderState& state, const std::array<bool, 4>& reload);
// The shown patterns in the order matrix, precipitates 1 to 3; with double diffraction each
// lattice with itself and then with every other shown one, then every shown lattice redrawn on
// top. Screen double-diffraction spots take the mean of the two spot colours of `colors`; printed
// ones the lattice's own colour.
void DrawMatrixPrecipitateSuperposition(TBuilderState& state, const platform::ColorTable& colors,
                                        TPatternGeometry& out, bool printing = false);
// The crystal (0 matrix … 3) whose drawn pattern has a reflection under p, tested from
// precipitate 3 down to the matrix; −1 for none.
int PatternUnder(const TBuilderState& state, platform::Point p);
// The in-plane angle [radians] from p0 to p1 about c: |asin(k/(|a||b|))| with a = p0 − c,
// b = p1 − c, k = a.h·b.v − a.v·b.h, negated when k > 0; 0 when a or b is the zero vector.
float InPlaneAngle(platform::Point c, platform::Point p0, platform::Point p1);
// a − 360·trunc(a/360): the angle folded into (−360, 360) [degrees].
float FoldDegrees(float degrees);
// Turns crystal k's pattern by −phi about the viewing direction, its rotationAngle by −phi in
// degrees (folded), and sets its transform to display rotation × transf matrix.
void TurnPattern(TBuilderState& state, int k, float phi);
// Turns all four display rotations together: without shift about the screen's y axis by half a
// degree per pixel across and about x by half a degree per pixel down; with shift by the
// in-plane angle about the viewing direction. The angles of the record stay.
void TurnAllPatterns(TBuilderState& state, platform::Point c, platform::Point p0, platform::Point p1, bool shift);

// --- The tools on a drawn pattern --------------------------------------------------------------
std::string ReflectionInfoText(const Reflection& r);
std::string ReflectionAngleText(const Reflection& first, const Reflection& second, float degrees);
// The angle [degrees] between the reciprocal vectors of two reflections of the crystal.
float ReflectionAngle(const Xtal& crystal, const Reflection& first, const Reflection& second);

// One step of the arrow tool's drag of a grabbed reflection to q (c the canvas centre, f the
// spot size over the grabbed radius): 000 sizes the spots by |q − c|; another reflection sizes
// them by its distance from the spot in views 1, 4, 5 and 6, and sets the scale so that it lies
// |q − c| from the centre in view 2. False when the view takes no drag.
bool ArrowDragStep(TBuilderRecipLattice& lattice, const Reflection& grabbed, float f, platform::Point c, platform::Point q,
                   TViewKind currentView);

}  // namespace qrvs::builder
