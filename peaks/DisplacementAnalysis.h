#pragma once
// How far the peaks of a lattice image lie from the points of an ideal two-dimensional lattice:
// each peak is tied to its nearest lattice point (when it lies near enough), the pairs are sorted
// by lattice row, the displacements are averaged per lattice row, written as a tab-separated
// table and turned into arrows from each lattice point.
//
// Positions are image pixels, x to the right and y down. Lattice point (n, m) lies at
// o + n·u + m·v. Every function takes the analysis's options; the options dialog keeps one
// remembered record of them from one analysis to the next.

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

// The choices of one analysis (the options dialog's fields).
struct TDisplacementOptions {
  // Largest distance, in lattice-index units along each vector, from a peak to its nearest
  // lattice point for the peak to be kept.
  float toleranse = 0.3f;
  bool invertYCoordinate = false;         // the table's y points up
  bool doAveragePlanes = false;           // average the displacements per row
  std::int16_t averageXDirection = 0;     // 1: x displacements enter the row means
  std::int16_t averageYDirection = 1;     // 1: y displacements enter the row means
  int averagePlane = 0;                   // 0: rows of equal m; 1: rows of equal n
  std::int16_t calculateDerivatives = 0;  // the row differences are computed and written
  bool createDisplacementVectors = true;
  bool useBlankBackground = false;
  float displacementScale = 10.0f;       // arrow length [pixels] per pixel of displacement
  float displacementLowerLimit = 0.0f;   // shortest displacement with an arrow [pixels]
  float displacementUpperLimit = 10.0f;  // longest displacement with an arrow [pixels]
  bool saveDisplacements = false;
  bool useDisplacementArrows = true;  // arrows, else plain lines
  // 0: one arrow per peak; 1: the row mean at each peak; 2: the row difference at each peak.
  int displacementPlotType = 0;

  bool operator==(const TDisplacementOptions&) const = default;
};

// What a matching found besides its lists: the index ranges of the kept peaks, and the shortest
// and longest displacement [pixels] (10000 and −1 when nothing matched).
struct TDisplacementRanges {
  std::int16_t minN = 10000, maxN = -10000, minM = 10000, maxM = -10000;
  float displacementMin = 10000.0f, displacementMax = -1.0f;
};

// What the options dialog shows and edits, kept from one analysis to the next while the program
// runs: the options, and the displacement range of the last matching (or lattice-peak image).
struct TRememberedDisplacementSettings {
  TDisplacementOptions options;
  float displacementMin = 0.0f, displacementMax = 10.0f;
};
TRememberedDisplacementSettings& RememberedDisplacementSettings();

// The peaks of the array as the analysis reads them (x and y; indices 0).
std::vector<LatticePeak> LatticePeaksOf(const TPeakArray& peaks);

// Ties each peak to its nearest lattice point: the peak is kept when both fractional lattice
// coordinates lie strictly nearer than options.toleranse to that point's indices. The kept peaks go
// to `matched`, their lattice points to `ideal`, in input order; the index ranges and the
// displacement range are returned. A lattice whose vectors are parallel keeps nothing.
TDisplacementRanges CreateDisplacementList(const std::vector<LatticePeak>& peaks, std::vector<LatticePeak>& ideal,
                                           std::vector<LatticePeak>& matched, const Lattice2D& lattice,
                                           const TDisplacementOptions& options);

// Sorts both lists by m of `matched`, then every run of equal m by n (the same exchanges in both).
void SortDisplacements(std::vector<LatticePeak>& matched, std::vector<LatticePeak>& ideal);

// The row means, one entry per row index from 0 to the highest index in use (a row is the peaks
// of equal m, or of equal n with averagePlane 1; its index counts from minM or minN of the
// matching). The differences are filled when calculateDerivatives is set or the plot type is 2;
// the last row has none. Rows without peaks have mean 0.
std::vector<AverageList> CreateAverageDisplacementList(const std::vector<LatticePeak>& ideal,
                                                       const std::vector<LatticePeak>& matched,
                                                       const TDisplacementOptions& options,
                                                       const TDisplacementRanges& ranges);
// The row index of a peak under options.averagePlane.
long DisplacementRowIndex(const LatticePeak& peak, const TDisplacementOptions& options,
                          const TDisplacementRanges& ranges);

// The displacement table: a header line and one line per peak, 9 columns, 11 with the row means
// (doAveragePlanes) and 13 with their differences too. With invertYCoordinate the y positions
// are imageHeight − 1 − y and the y displacements change sign.
std::string DisplacementTableText(const std::vector<LatticePeak>& matched, const std::vector<LatticePeak>& ideal,
                                  const std::vector<AverageList>& averages, long imageHeight,
                                  const TDisplacementOptions& options, const TDisplacementRanges& ranges);

// An arrow (or line) from a lattice point (x1, y1) towards its peak, the displacement scaled by
// displacementScale [pixels].
struct TDisplacementArrow {
  long x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// One per peak whose displacement length lies within the limits (both inclusive).
std::vector<TDisplacementArrow> CreateDisplacementVectors(const std::vector<LatticePeak>& matched,
                                                          const std::vector<LatticePeak>& ideal,
                                                          const TDisplacementOptions& options);
// The same with every peak's vector taken from its row: the mean (plot type 1) or the difference
// (plot type 2). Without row averages there are no arrows.
std::vector<TDisplacementArrow> CreateAverageDisplacementVectors(const std::vector<AverageList>& averages,
                                                                 const std::vector<LatticePeak>& ideal,
                                                                 const TDisplacementOptions& options,
                                                                 const TDisplacementRanges& ranges);
