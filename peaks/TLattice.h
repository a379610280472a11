#pragma once
// A two-dimensional lattice in an image: origin o and vectors u, v [pixels]; point (h, k) lies at
// o + h·u + k·v. The fits adjust it to measured peaks: a plain least-squares fit of origin and
// vectors to the peaks near lattice points, and a robust one with Tukey biweights.

#include <vector>

struct TVector;
struct TPeakArray;

struct TLatticeIndices {
  float h = 0, k = 0;  // fractional indices along u and v
};

class TLattice {
public:
  TLattice() = default;
  // Origin, u and v from the x and y of the three vectors.
  TLattice(const TVector& origin, const TVector& u, const TVector& v);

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

  float ox = 0, oy = 0, ux = 0, uy = 0, vx = 0, vy = 0;
  // Steps drawn along u and v; a count of 0 leaves that vector out (a lattice line).
  long uSteps = 1, vSteps = 1;

private:
  float RefinePlane(const TPeakArray& peaks, float tolerance);
  // The fit of the line along u (which 0) or v (1); flat: every y taken as 0.
  float RefineLine(const TPeakArray& peaks, float tolerance, int which, bool flat);
  // One weighted fit of origin, u and v to the peaks within tolerance; false (unchanged) when
  // the weights sum to 0 or the system is singular.
  bool FitWeighted(const TPeakArray& peaks, float tolerance, const float* robustWeights, bool useValues);
};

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
