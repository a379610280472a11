#pragma once
// Averaging the repeated motif of a crystal image over the positions of its peaks: patches of a
// template's size centred on the peaks, or the lattice's unit cell centred on each peak, shown as
// a block of cells or as one cell resampled to a chosen size, with the standard deviation of the
// averaged pixels when asked.
//
// Positions are in pixels of the image, x to the right and y down; pixel (x, y) is sampled
// bilinearly between its four neighbours (x, y truncated toward zero).

#include <memory>
#include <optional>
#include <vector>

class TImage;

struct TMotifPoint {
  float x = 0;  // [pixels]
  float y = 0;
};

// The lattice: origin O and the two vectors U and V [pixels].
struct TMotifLattice {
  TMotifPoint origin, u, v;
};

struct TMotifOptions {
  enum class Mode { kTemplate = 0, kUnitCell = 1 };
  Mode mode = Mode::kTemplate;
  int width = 0, height = 0;  // template size [pixels]
  bool makeSigma = false;     // template mode: also the standard deviation
  bool cellMakeSigma = false; // unit-cell mode: also the standard deviation
  bool resample = true;       // unit-cell mode: one resampled cell, else a block of cells
  int resampledWidth = 0, resampledHeight = 0;
  int cellsAlongU = 1, cellsAlongV = 1;
  bool latticePointsOnly = false;  // only peaks within 0.05 of a lattice point in both indices
};

struct TMotifAverage {
  std::unique_ptr<TImage> average;
  std::unique_ptr<TImage> sigma;  // null when not asked for, or fewer than two patches were used
  int used = 0;                   // patches or cells averaged
};

// The average (and standard deviation) of the motif. Patches or cells that would read beyond the
// image are skipped; with none used the average is all zero. Unit-cell mode needs the lattice
// (null without one); template mode uses it only for the lattice-point test. The names and sizes
// of the results are those the image window shows them with ("Average Template", "Resampled
// Average Unit Cell", "%d by %d Average Unit Cells" ...).
TMotifAverage AverageMotif(const TImage& image, const std::vector<TMotifPoint>& peaks,
                           const std::optional<TMotifLattice>& lattice, const TMotifOptions& options);

// The bilinear sample of a row-major width × height array at (x, y); the caller keeps (x, y)
// where (int)x + 1 and (int)y + 1 are inside the array.
float BilinearSample(const float* values, long width, float x, float y);
// Whether the point lies within 0.05 of a lattice point in both fractional coordinates.
bool IsNearLatticePoint(const TMotifLattice& lattice, TMotifPoint p);
