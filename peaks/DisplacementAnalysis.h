#pragma once
// How far the peaks of a lattice image lie from the points of an ideal two-dimensional lattice:
// each peak is tied to its nearest lattice point (when it lies near enough), the pairs are sorted
// by lattice row, the displacements are averaged per lattice row, written as a tab-separated
// table and turned into arrows from each lattice point.
//
// Positions are image pixels, x to the right and y down. Lattice point (n, m) lies at
// o + n·u + m·v. The settings are program-wide: the options dialog sets them and they keep their
// values from one analysis to the next.

#include <cstdint>
#include <string>
#include <vector>

struct TPeakArray;

// One peak tied to a lattice point.
struct LatticePeak {
  double x = 0, y = 0;  // [pixels]
  std::int16_t n = 0, m = 0;
};

// The ideal lattice: u, v and the origin o [pixels].
struct Lattice2D {
  double ux = 0, uy = 0, vx = 0, vy = 0, ox = 0, oy = 0;
};

// The mean displacement of one lattice row [pixels], and the difference of the next row's mean to
// it.
struct AverageList {
  float dx = 0, dy = 0;
  float ddx = 0, ddy = 0;
  std::int16_t count = 0;
};

// Largest distance, in lattice-index units along each vector, from a peak to its nearest lattice
// point for the peak to be kept.
extern float gToleranse;
extern bool gInvertYCoordinate;     // the table's y points up
extern bool gDoAveragePlanes;       // average the displacements per row
extern std::int16_t gAverageXDirection;  // 1: x displacements enter the row means
extern std::int16_t gAverageYDirection;  // 1: y displacements enter the row means
extern int gAveragePlane;           // 0: rows of equal m; 1: rows of equal n
extern std::int16_t gCalculateDerivatives;  // the row differences are computed and written
extern bool gCreateDisplacementVectors;
extern bool gUseBlankBackground;
extern float gDisplacementScale;       // arrow length [pixels] per pixel of displacement
extern float gDisplacementLowerLimit;  // shortest displacement with an arrow [pixels]
extern float gDisplacementUpperLimit;  // longest displacement with an arrow [pixels]
extern bool gSaveDisplacements;
extern bool gUseDisplacementArrows;    // arrows, else plain lines
// 0: one arrow per peak; 1: the row mean at each peak; 2: the row difference at each peak.
extern int gDisplacementPlotType;
// Shortest and longest displacement of the last matching [pixels]: 10000 and −1 when nothing matched.
extern float gDisplacementMin, gDisplacementMax;
// Index ranges of the last matching.
extern std::int16_t gMinN, gMaxN, gMinM, gMaxM;

// The peaks of the array as the analysis reads them (x and y; indices 0).
std::vector<LatticePeak> LatticePeaksOf(const TPeakArray& peaks);

// Ties each peak to its nearest lattice point: the peak is kept when both fractional lattice
// coordinates lie strictly nearer than gToleranse to that point's indices. The kept peaks go to
// `matched`, their lattice points to `ideal`, in input order. Sets the index ranges and
// gDisplacementMin/Max. A lattice whose vectors are parallel keeps nothing.
void CreateDisplacementList(const std::vector<LatticePeak>& peaks, std::vector<LatticePeak>& ideal,
                            std::vector<LatticePeak>& matched, const Lattice2D& lattice);

// Sorts both lists by m of `matched`, then every run of equal m by n (the same exchanges in both).
void SortDisplacements(std::vector<LatticePeak>& matched, std::vector<LatticePeak>& ideal);

// The row means, one entry per row index from 0 to the highest index in use (a row is the peaks
// of equal m, or of equal n with gAveragePlane 1; its index counts from gMinM or gMinN). The
// differences are filled when gCalculateDerivatives is set or the plot type is 2; the last row
// has none. Rows without peaks have mean 0.
std::vector<AverageList> CreateAverageDisplacementList(const std::vector<LatticePeak>& ideal,
                                                       const std::vector<LatticePeak>& matched);
// The row index of a peak under gAveragePlane.
long DisplacementRowIndex(const LatticePeak& peak);

// The displacement table: a header line and one line per peak, 9 columns, 11 with the row means
// (gDoAveragePlanes) and 13 with their differences too. With gInvertYCoordinate the y positions
// are imageHeight − 1 − y and the y displacements change sign.
std::string DisplacementTableText(const std::vector<LatticePeak>& matched, const std::vector<LatticePeak>& ideal,
                                  const std::vector<AverageList>& averages, long imageHeight);

// An arrow (or line) from a lattice point (x1, y1) towards its peak, the displacement scaled by
// gDisplacementScale [pixels].
struct TDisplacementArrow {
  long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// One per peak whose displacement length lies within the limits (both inclusive).
std::vector<TDisplacementArrow> CreateDisplacementVectors(const std::vector<LatticePeak>& matched,
                                                          const std::vector<LatticePeak>& ideal);
// The same with every peak's vector taken from its row: the mean (plot type 1) or the difference
// (plot type 2). Without row averages there are no arrows.
std::vector<TDisplacementArrow> CreateAverageDisplacementVectors(const std::vector<AverageList>& averages,
                                                                 const std::vector<LatticePeak>& ideal);
