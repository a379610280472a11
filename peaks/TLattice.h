#pragma once
// The lattice the user lays over an image or a graph (type 'latt'): origin o and vectors u, v
// [pixels]; point (h, k) lies at o + h·u + k·v. It is drawn as two families of grid lines clipped
// to the image, a red U and a blue V handle vector from the handle origin, and green handles that
// the user drags. On a graph it is a row of vertical lines at equal spacing along x. The handle
// vectors span `uSteps` and `vSteps` lattice steps: u = uHandle / uSteps (uHandle itself when
// uSteps is 0, the lattice then having no period along u), the same for v, and the origin is the
// handle origin.
//
// The fits adjust it to measured peaks: a plain least-squares fit of origin and vectors to the
// peaks near lattice points, a robust one with Tukey biweights, and polynomial distortions.
//
// Points handed to the mouse and hit functions are image pixels on image windows and window
// pixels on graphs. Drawing, the drag and the parameter dialog go through the peak window sinks,
// so the model carries no window code. A copy by value (a lattice kept by a table or a fit) takes
// the geometry and the image, never a window or list.

#include "app/TObject.h"
#include "numeric/FloatPoint.h"
#include "numeric/TVector.h"
#include "peaks/TLatticeFigure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TImage;
struct TGraphRange;
struct TPeakArray;

struct TLatticeIndices {
  float h = 0, k = 0;  // fractional indices along u and v
};

class TLattice : public TObject {
public:
  static constexpr platform::FourCharCode kLatticeType = platform::FourChar("latt");

  // Every field 0, one step each way, info text "Lattice", no image, no window.
  TLattice();
  // Origin, u and v (and the handles) from the x and y of the three vectors; one step each way.
  TLattice(const TVector& o, const TVector& a, const TVector& b);
  TLattice(const FloatPoint& o, const FloatPoint& a, const FloatPoint& b);
  // The object part as TObject copies it (no window, no list, not selected), the image, the
  // geometry, both handles and both step counts; a new info record "Lattice".
  explicit TLattice(const TLattice* other);
  TLattice(const TLattice& other) : TLattice(&other) {}
  // The geometry, the handles, the step counts and the image; this lattice's window, list,
  // selection and info stay.
  TLattice& operator=(const TLattice& other);
  // The lattice the user places at p on the image, selected: on a graph window's image the
  // one-dimensional lattice at p's graph x (PlaceOnGraph); otherwise each vector points towards
  // the farther image edge and spans an eighth of the distance to it (16-bit integer divisions:
  // at (10, 20) on 256 × 256, u = (30, 0) and v = (0, 29)).
  TLattice(const platform::Point& p, TImage* image);
  TLattice* Copy() const override;

  // The one-dimensional lattice at graph x on a graph whose visible range is given: origin at
  // the middle of the y range, u an eighth of (xmax − xmin − x), no v; selected.
  void PlaceOnGraph(float graphX, const TGraphRange& range);

  // ---- The overlay ---------------------------------------------------------------------------
  void Draw(platform::TPort& port, bool redraw) override;
  // Moves the handle origin (the origin follows when the drag ends).
  void Shift(int dh, int dv) override;
  bool InObject(const platform::Point& p) const override { return InLattice(p); }
  // Whether p lies on the U tip, V tip or origin handle (squares −6 … +6 about each); the one
  // hit goes to grabbedHandle (0 origin, 1 U tip, 2 V tip).
  bool InHandles(const platform::Point& p) const override;
  // Unselected: selects when p is on the lattice. Selected: p off the lattice deselects; on it,
  // Option changes the step counts, otherwise the handle under p is dragged.
  void DoMouseDown(const platform::Point& p) override;
  // Other tools than the pointer are consumed without effect; a double click opens the dialog.
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  bool DoMouseRightClick(const platform::Point& p, ToolType tool) override;
  bool IsEditable() const override { return true; }
  void Edit() override { EditLatticeParameters(); }
  // The window's image (a graph's data image) becomes the lattice's.
  void SetWindow(TObjectWindow* window) override;
  // "Lattice: \nU=… V=… \nGa=… Deg" in the unit of the image's calibration.
  std::string GetObjectInfoText() const override;

  // Whether p lies within 4 pixels of a grid line (or on a handle).
  bool InLattice(const platform::Point& p) const;
  // Option-click at p: one more step on the tip hit (Shift: one fewer, not below 1 while the
  // other count is 0, else not below 0); the vectors follow, the handles stay.
  void EditLattice(const platform::Point& p, bool shift);
  // The parameter dialog through the sinks; the window redraws whatever the outcome. False
  // when cancelled or when no dialog can be shown.
  bool EditLatticeParameters();
  // u, v and the origin from the handle vectors, the step counts and the handle origin.
  void DeriveVectors();
  // After a refinement wrote origin, u and v: the handles follow (uSteps·u, vSteps·v, origin).
  void HandlesFromVectors();
  // The drag of the grabbed handle by (dx, dy): the U or V tip moves, or the whole handle origin.
  void MoveGrabbedHandle(float dx, float dy);

  // What Draw draws on an image of width × height pixels (image pixels), with or without the
  // handles. Each family of lines stops after diagonal / spacing + 1 lines; lines of parallel
  // vectors are not drawn.
  TLatticeFigure ImageFigure(long width, long height, bool withHandles) const;
  // Where grid line `index` of a family (0: lines along v through origin + i·u; 1: lines along u
  // through origin + j·v) meets the top, bottom, left or right border of a width × height image.
  bool InterceptY0(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptYH(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptX0(long width, long height, int index, platform::Point* out, int family) const;
  bool InterceptXH(long width, long height, int index, platform::Point* out, int family) const;

  // Whether the lattice lies on a graph window or a graph pane.
  bool OnGraph() const;

  // ---- Lattice points and fits ---------------------------------------------------------------
  // The fractional indices of a point; zero when u and v are parallel.
  TLatticeIndices IndicesOf(float x, float y) const;
  // Whether the point lies within tolerance (a fraction of a lattice step, both indices strictly
  // nearer than it to whole numbers) of a lattice point, and which point.
  bool NearLatticePoint(float x, float y, float tolerance, long* h, long* k) const;

  // Least squares of origin, u and v to the peaks within tolerance, weight 1. Returns the
  // residual √(Σ(dx² + dy²))/n of those peaks against the lattice as it was before the fit; 0
  // (lattice unchanged) with fewer than two such peaks or a singular system.
  // A lattice with one step count 0 (or a negative u count) is a line: origin and the vector in
  // use are fitted to the peaks within tolerance of a step and 3 pixels of the line, and the
  // residual of the fitted line is returned; 0 (unchanged) with fewer than two such peaks or all
  // on one step.
  float Refine(const TPeakArray& peaks, float tolerance);
  // The one-dimensional lattice of a graph: x of origin and u in calibrated units (÷ scale for
  // the fit, which runs along u with every y 0).
  float RefineOnGraph(const TPeakArray& peaks, float tolerance, float scale);
  // Two passes of the fit weighted by the peaks' values; the residual of the fitted lattice, or 0
  // (lattice unchanged) when a pass has no peak or a singular system.
  float RefineUV(const TPeakArray& peaks, float tolerance);
  // Ten reweighted passes with weights b·value, b the biweight of each peak's mean absolute
  // residual over the weighted mean residual scale (tuning constant 4.685); peaks outside the
  // tolerance count with residual 1000. Returns the last scale; 0 (lattice as the failing pass
  // found it) when a pass has no peak to fit or its system is singular.
  float RefineBiweight(const TPeakArray& peaks, float tolerance, float tuning = 4.685f);
  // Fits of a distorted lattice whose point (h, k) lies at a polynomial in h and k per coordinate
  // (RealXYValueQ, RealXYValueC), in three passes from the linear lattice, each peak weighted by
  // its value and used when its squared distance to the nearest model point is below tolerance
  // [pixels²]. cx and cy receive 6 (quadratic) or 13 (cubic) coefficients; origin, u and v
  // become the first three. False when a pass has no usable peak or a singular system: then
  // neither the lattice nor the coefficients are written.
  bool RefineQuad(const TPeakArray& peaks, float tolerance, float* cx, float* cy);
  bool RefineCubic(const TPeakArray& peaks, float tolerance, float* cx, float* cy);

  FloatPoint origin;        // lattice point (0, 0)
  FloatPoint u, v;          // one lattice step along each vector
  FloatPoint handleOrigin;  // start of the drawn handle vectors and the origin handle
  TImage* image = nullptr;  // bounds the grid and calibrates the info text; not owned
  // Steps spanned by the handle vectors; a count of 0 leaves that vector out (a lattice line).
  std::int16_t uSteps = 1, vSteps = 1;
  TVector uHandle, vHandle;             // x and y used
  mutable std::int16_t grabbedHandle = 0;  // 0 origin, 1 U tip, 2 V tip
  // The graph pane the lattice lies on (its coordinates are the pane's in the host window);
  // null on windows.
  TObject* graphPane = nullptr;

private:
  float RefinePlane(const TPeakArray& peaks, float tolerance);
  // The fit of the line along u (which 0) or v (1); flat: every y taken as 0.
  float RefineLine(const TPeakArray& peaks, float tolerance, int which, bool flat);
  // One weighted fit of origin, u and v to the peaks within tolerance; false (unchanged) when
  // the weights sum to 0 or the system is singular, which is said unless `quiet`.
  bool FitWeighted(const TPeakArray& peaks, float tolerance, const float* robustWeights, bool useValues,
                   bool quiet = false);
  // The line's point and direction of a family, zero vectors replaced by perpendiculars.
  void LineOf(int index, int family, float& px, float& py, float& dx, float& dy) const;
  TLatticeFigure GraphFigure(bool withHandles);
  std::vector<platform::Point> HandleCentres() const;
  // The window, or the graph pane, redraws.
  void Redraw() const;
};

// The window's overlay as a lattice; null when it is none.
TLattice* AsLattice(TObject* object);

// The info text of a lattice with the calibration (scale and unit 0 … 5); empty for other units.
std::string LatticeInfoText(const TLattice& lattice, float scale, int unit);

// The coordinate of lattice point (h, k) from one coordinate's coefficients: terms 1, h, k, h²,
// k², h·k (quadratic) and further h³, h²·k, h·k², k³, h⁴, k⁴, h²·k² (cubic, 13 terms).
float RealXYValueQ(long h, long k, const float* c);
float RealXYValueC(long h, long k, const float* c);
// The squared distance from (x, y) to the nearest model point among the nine about the linear
// lattice's nearest point (first strictly nearer wins), whose indices go to h and k.
float RealHKValueQ(const float* cx, const float* cy, float x, float y, long& h, long& k);
float RealHKValueC(const float* cx, const float* cy, float x, float y, long& h, long& k);

// Solves origin and lattice vectors from three spots, each (x, y, h, k) in a vector's four
// components: on success a's x, y become the origin, b's the vector u and c's the vector v;
// false (nothing changed) when the three index pairs lie on one line or the system is singular.
bool FindInitialReciprocalLattice(TVector& a, TVector& b, TVector& c);

// Symmetry of a cell (u, v): rectangular within 2° of 90°, square when also |(|u| − |v|)/|u||
// < 0.02, hexagonal at that length ratio within 2° of 60°.
struct TCellSymmetry {
  int rectangular = 0, square = 0, hexagonal = 0;
};
TCellSymmetry psymcheck(float ux, float uy, float vx, float vy);

// The cells (u + i·v, v), then (u, v + i·u), for i = −8 … 8 without 0, that are rectangular,
// square or hexagonal where (u, v) is not.
struct TLatticeCell {
  float ux, uy, vx, vy;
};
std::vector<TLatticeCell> trace2D(float ux, float uy, float vx, float vy);

// The choices of unit cell for a lattice: the lattice itself, then, with its origin, the first
// seven cells of trace2D. Empty when no equivalent cell gains symmetry.
std::vector<TLattice> EquivalentUnitCellChoices(const TLattice& lattice);
