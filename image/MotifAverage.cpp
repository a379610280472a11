/*
 * Averages the image around a list of peaks into one motif picture and, when asked, a standard
 * deviation for each output pixel. AverageMotif checks the input and sends it down one of two
 * paths: upright patches in pixel steps, or unit cells sampled on a grid that follows the lattice
 * vectors. Both paths first collect the corners of the usable patches, then sum, divide, and go
 * over the same corners again for the deviation. The unit-cell path keeps its mean as a periodic
 * grid, which is read again either as one resampled cell or as a block of cells.
 */
#include "image/MotifAverage.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Measured in lattice indices, not pixels: along a vector 40 pixels long, 0.05 allows 2 pixels.
constexpr double kLatticePointTolerance = 0.05;

float Length(TMotifPoint p) { return std::hypot(p.x, p.y); }

// ⌈length⌉ as a whole number of grid points (the length itself when it is whole), at least 1.
long GridPoints(float length) { return std::max(1L, static_cast<long>(std::ceil(length))); }

std::unique_ptr<TImage> NewMotifImage(long width, long height, const std::vector<float>& values, const std::string& name,
                                      float gamma) {
  // The caller's values must already fill width × height floats. The gamma passed here is an angle
  // in degrees: 90 for upright pictures, the angle between u and v for a resampled cell.
  auto image = std::make_unique<TImage>(std::max(width, 1L), std::max(height, 1L), values.data(), gamma,
                                        ImageDataType::kFloat32);
  image->mName = name;
  return image;
}

// The periodic cell grid (lu × lv) read bilinearly at grid coordinates (s, t): the neighbour after
// the last column is column 0, after the last row row 0.
float ReadCell(const std::vector<float>& grid, long lu, long lv, double s, double t) {
  // s and t must not be negative, since truncation and % would then give a negative index. The
  // fraction is taken before the wrap, so s = lu, which rounding can produce, becomes column 0.
  // With lu = 4, s = 3.5 mixes columns 3 and 0 half and half.
  long i = static_cast<long>(s), j = static_cast<long>(t);
  double fx = s - static_cast<double>(i), fy = t - static_cast<double>(j);
  i %= lu;
  j %= lv;
  const long i1 = (i + 1) % lu, j1 = (j + 1) % lv;
  const auto at = [&](long x, long y) { return static_cast<double>(grid[static_cast<std::size_t>(x + y * lu)]); };
  return static_cast<float>(((1 - fx) * at(i, j) + fx * at(i1, j)) * (1 - fy) + ((1 - fx) * at(i, j1) + fx * at(i1, j1)) * fy);
}

// The part of a above its floor, so -0.25 gives 0.75. For a tiny negative value the subtraction
// rounds to exactly 1.0, which is turned into 0 to keep the result below 1.
double Fraction(double a) {
  a -= std::floor(a);
  return a >= 1.0 ? 0.0 : a;
}

TMotifAverage TemplateAverage(const TImage& image, const std::vector<TMotifPoint>& peaks,
                              const std::optional<TMotifLattice>& lattice, const TMotifOptions& options) {
  TMotifAverage result;
  const TArray& a = *image.mData;
  const long nx = a.mWidth, ny = a.mHeight;
  const long w = std::max(options.width, 1), h = std::max(options.height, 1);
  std::vector<float> sum(static_cast<std::size_t>(w * h), 0.0f);
  std::vector<TMotifPoint> corners;
  for (const TMotifPoint& p : peaks) {
    // Without a lattice the lattice-point option has no effect here and the peak is kept.
    if (options.latticePointsOnly && lattice && !IsNearLatticePoint(*lattice, p)) continue;
    // The halves are whole numbers, so the peak falls on column w / 2 of the patch: column 2 for a
    // width of 4 or of 5.
    const TMotifPoint c{p.x - static_cast<float>(w / 2), p.y - static_cast<float>(h / 2)};
    const long cx = static_cast<long>(c.x), cy = static_cast<long>(c.y);
    // The last sample column also reads its right neighbour, column cx + w, which must exist. With
    // nx = 100 and w = 10, cx = 89 reads up to column 99 and is kept, while 90 is skipped.
    if (cx < 0 || cx + w >= nx || cy < 0 || cy + h >= ny) continue;
    corners.push_back(c);
  }
  for (const TMotifPoint& c : corners)
    for (long row = 0; row < h; ++row)
      for (long col = 0; col < w; ++col)
        sum[static_cast<std::size_t>(col + row * w)] +=
            BilinearSample(a.mData, nx, c.x + static_cast<float>(col), c.y + static_cast<float>(row));
  result.used = static_cast<int>(corners.size());
  // With no usable patch the division is left out and the sum stays zero.
  if (result.used > 0)
    for (float& v : sum) v /= static_cast<float>(result.used);
  // The divisor below is used - 1, so a single patch has no deviation. Two samples 1 and 3 have
  // mean 2, squared deviations summing to 2, and a result of √(2 / 1) ≈ 1.41.
  if (options.makeSigma && result.used >= 2) {
    std::vector<float> deviation(sum.size(), 0.0f);
    for (const TMotifPoint& c : corners)
      for (long row = 0; row < h; ++row)
        for (long col = 0; col < w; ++col) {
          const std::size_t k = static_cast<std::size_t>(col + row * w);
          // By now sum holds the mean, so this pass has to come after the division above.
          const float d = BilinearSample(a.mData, nx, c.x + static_cast<float>(col), c.y + static_cast<float>(row)) - sum[k];
          deviation[k] += d * d;
        }
    for (float& v : deviation) v = std::sqrt(v / static_cast<float>(result.used - 1));
    result.sigma = NewMotifImage(w, h, deviation, "Standard Deviation of Template", 90.0f);
  } else if (options.makeSigma) {
    // Only the deviation is given up: sigma stays null and the average is still returned.
    PutMessage("The standard deviation of the template needs at least two usable peaks (" +
               std::to_string(result.used) + " found)");
  }
  result.average = NewMotifImage(w, h, sum, "Average Template", 90.0f);
  return result;
}

TMotifAverage UnitCellAverage(const TImage& image, const std::vector<TMotifPoint>& peaks, const TMotifLattice& lattice,
                              const TMotifOptions& options) {
  TMotifAverage result;
  const TArray& a = *image.mData;
  const long nx = a.mWidth, ny = a.mHeight;
  TMotifPoint u = lattice.u, v = lattice.v;
  // Turns u to point right and v to point down. A negated vector spans the same lattice, so only
  // the cell's orientation changes: u = (-10, 2) becomes (10, -2).
  if (u.x < 0) u = TMotifPoint{-u.x, -u.y};
  if (v.y < 0) v = TMotifPoint{-v.x, -v.y};
  // Rounding up keeps grid steps at one pixel or less: a vector of length 10.3 gets 11 points
  // about 0.94 pixel apart.
  const long lu = GridPoints(Length(u)), lv = GridPoints(Length(v));
  // Maps grid point (i, j) of the cell with corner c to image pixels. The fractions stop short of
  // 1, because i = lu would repeat column 0 of the next cell; ReadCell supplies that column by
  // wrapping.
  const auto samplePoint = [&](const TMotifPoint& c, long i, long j) {
    const float fu = static_cast<float>(i) / static_cast<float>(lu), fv = static_cast<float>(j) / static_cast<float>(lv);
    return TMotifPoint{c.x + fu * u.x + fv * v.x, c.y + fu * u.y + fv * v.y};
  };
  // A cell is used when every sample and its bilinear neighbours lie inside the image; the grid
  // is an affine image of the cell, so its extreme samples are at the grid's four corners.
  std::vector<TMotifPoint> corners;
  for (const TMotifPoint& p : peaks) {
    if (options.latticePointsOnly && !IsNearLatticePoint(lattice, p)) continue;
    // Half of each vector back from the peak, so that the peak sits at the centre of its cell.
    const TMotifPoint c{p.x - u.x / 2 - v.x / 2, p.y - u.y / 2 - v.y / 2};
    bool inside = true;
    for (const long i : {0L, lu - 1})
      for (const long j : {0L, lv - 1}) {
        const TMotifPoint s = samplePoint(c, i, j);
        // The upper bounds are strict because BilinearSample also reads the next column and row.
        // With nx = 100, x = 98.9 uses columns 98 and 99, while x = 99 would need column 100.
        inside = inside && s.x >= 0 && s.y >= 0 && s.x < static_cast<float>(nx - 1) && s.y < static_cast<float>(ny - 1);
      }
    if (inside) corners.push_back(c);
  }
  std::vector<float> cell(static_cast<std::size_t>(lu * lv), 0.0f);
  for (const TMotifPoint& c : corners)
    for (long j = 0; j < lv; ++j)
      for (long i = 0; i < lu; ++i) {
        const TMotifPoint s = samplePoint(c, i, j);
        cell[static_cast<std::size_t>(i + j * lu)] += BilinearSample(a.mData, nx, s.x, s.y);
      }
  result.used = static_cast<int>(corners.size());
  if (result.used > 0)
    for (float& value : cell) value /= static_cast<float>(result.used);
  // Stays empty unless a deviation is computed; both output forms below test for that before
  // making sigma.
  std::vector<float> sigmaCell;
  if (options.cellMakeSigma && result.used >= 2) {
    sigmaCell.assign(cell.size(), 0.0f);
    for (const TMotifPoint& c : corners)
      for (long j = 0; j < lv; ++j)
        for (long i = 0; i < lu; ++i) {
          const TMotifPoint s = samplePoint(c, i, j);
          const std::size_t k = static_cast<std::size_t>(i + j * lu);
          const float d = BilinearSample(a.mData, nx, s.x, s.y) - cell[k];
          sigmaCell[k] += d * d;
        }
    for (float& value : sigmaCell) value = std::sqrt(value / static_cast<float>(result.used - 1));
  } else if (options.cellMakeSigma) {
    PutMessage("The standard deviation of the unit cell needs at least two usable peaks (" +
               std::to_string(result.used) + " found)");
  }

  if (options.resample) {
    const long w = std::max(options.resampledWidth, 1), h = std::max(options.resampledHeight, 1);
    // The cosine of the angle between u and v, clamped below because rounding may push it just
    // past ±1, where acos gives NaN. For u = (10, 0) and v = (-5, 8.66) it is -0.5, so gamma is
    // 120 degrees.
    const double cosine = (static_cast<double>(u.x) * v.x + static_cast<double>(u.y) * v.y) /
                          (static_cast<double>(Length(u)) * Length(v));
    const auto gamma = static_cast<float>(std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi);
    const auto resampled = [&](const std::vector<float>& grid) {
      std::vector<float> out(static_cast<std::size_t>(w * h));
      for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i)
          out[static_cast<std::size_t>(i + j * w)] =
              ReadCell(grid, lu, lv, static_cast<double>(i) * lu / w, static_cast<double>(j) * lv / h);
      return out;
    };
    result.average = NewMotifImage(w, h, resampled(cell), "Resampled Average Unit Cell", gamma);
    if (!sigmaCell.empty()) result.sigma = NewMotifImage(w, h, resampled(sigmaCell), "Resampled Sigma Unit Cell", gamma);
    return result;
  }

  // A block of n × m cells about the origin.
  const int n = std::max(options.cellsAlongU, 1), m = std::max(options.cellsAlongV, 1);
  // Half the block's diagonal back from the origin, cut to whole pixels. For 2 × 1 cells with u =
  // (10, 0) and v = (0, 8), A is (-10, -4), B is (10, -4), and the picture is 20 × 8.
  const TMotifPoint cornerA{static_cast<float>(static_cast<long>(-(n * u.x + m * v.x) / 2)),
                            static_cast<float>(static_cast<long>(-(n * u.y + m * v.y) / 2))};
  const TMotifPoint cornerB{static_cast<float>(static_cast<long>(cornerA.x + n * u.x)),
                            static_cast<float>(static_cast<long>(cornerA.y + n * u.y))};
  const TMotifPoint cornerC{cornerB.x + m * v.x, cornerB.y + m * v.y};
  const TMotifPoint cornerD{cornerC.x - n * u.x, cornerC.y - n * u.y};
  // The vectors may lean either way, so each of the four corners can be an extreme one.
  const float xmin = std::min({cornerA.x, cornerB.x, cornerC.x, cornerD.x});
  const float xmax = std::max({cornerA.x, cornerB.x, cornerC.x, cornerD.x});
  const float ymin = std::min({cornerA.y, cornerB.y, cornerC.y, cornerD.y});
  const float ymax = std::max({cornerA.y, cornerB.y, cornerC.y, cornerD.y});
  const long w = std::max(1L, static_cast<long>(xmax - xmin + 0.5f));
  const long h = std::max(1L, static_cast<long>(ymax - ymin + 0.5f));
  const double d = static_cast<double>(u.x) * v.y - static_cast<double>(u.y) * v.x;
  const auto block = [&](const std::vector<float>& grid) {
    std::vector<float> out(static_cast<std::size_t>(w * h), 0.0f);
    // Parallel or zero vectors enclose no area and give no indices, so the block stays zero.
    if (d == 0) return out;
    for (long y = 0; y < h; ++y)
      for (long x = 0; x < w; ++x) {
        const double rx = xmin + static_cast<double>(x) - cornerA.x, ry = ymin + static_cast<double>(y) - cornerA.y;
        // Solves r = a·u + b·v and keeps the fractions, so pixels outside the parallelogram are
        // filled by the periodic cell too. For u = (10, 0), v = (0, 8) and r = (13, 4), a = 1.3
        // and b = 0.5, which reads the cell at 0.3 and 0.5.
        const double fa = Fraction((v.y * rx - v.x * ry) / d), fb = Fraction((-u.y * rx + u.x * ry) / d);
        out[static_cast<std::size_t>(x + y * w)] = ReadCell(grid, lu, lv, lu * fa, lv * fb);
      }
    return out;
  };
  const std::string size = std::to_string(n) + " by " + std::to_string(m);
  result.average = NewMotifImage(w, h, block(cell), size + " Average Unit Cells", 90.0f);
  if (!sigmaCell.empty()) result.sigma = NewMotifImage(w, h, block(sigmaCell), size + " Sigma Unit Cells", 90.0f);
  return result;
}

}  // namespace

float BilinearSample(const float* values, long width, float x, float y) {
  const long i = static_cast<long>(x), j = static_cast<long>(y);
  const float fx = x - static_cast<float>(i), fy = y - static_cast<float>(j);
  // All four neighbours are read even when a fraction is 0, so whole coordinates need the next
  // column and row as well. With 1, 3 above 5, 7 and fractions 0.25 and 0.5, the rows give 1.5 and
  // 5.5 and the result is 3.5.
  const float* row = values + j * width + i;
  return ((1 - fx) * row[0] + fx * row[1]) * (1 - fy) + ((1 - fx) * row[width] + fx * row[width + 1]) * fy;
}

// Solves p - origin = a·u + b·v and compares each index with its nearest whole number. For u =
// (20, 0) and v = (0, 20), an offset of (40.6, 19.5) gives 2.03 and 0.975 and passes; (42, 20)
// gives 2.1 and fails. Parallel vectors have no indices, so the answer is false.
bool IsNearLatticePoint(const TMotifLattice& lattice, TMotifPoint p) {
  const double dx = p.x - lattice.origin.x, dy = p.y - lattice.origin.y;
  const double d = static_cast<double>(lattice.u.x) * lattice.v.y - static_cast<double>(lattice.u.y) * lattice.v.x;
  if (d == 0) return false;
  const double a = (lattice.v.y * dx - lattice.v.x * dy) / d;
  const double b = (-lattice.u.y * dx + lattice.u.x * dy) / d;
  return std::abs(a - std::round(a)) <= kLatticePointTolerance && std::abs(b - std::round(b)) <= kLatticePointTolerance;
}

TMotifAverage AverageMotif(const TImage& image, const std::vector<TMotifPoint>& peaks,
                           const std::optional<TMotifLattice>& lattice, const TMotifOptions& options) {
  if (image.mData->mIsComplex || image.mData->IsEmpty()) {
    PutMessage("The motif can only be averaged over an image of real pixels");
    // A refusal returns no images at all, unlike a run that found no usable peak, which still
    // returns a zero average.
    return {};
  }
  // Decided before the lattice check, because templates can be averaged without a lattice.
  if (options.mode == TMotifOptions::Mode::kTemplate) return TemplateAverage(image, peaks, lattice, options);
  if (!lattice) {
    PutMessage("Averaging the unit cell needs a lattice");
    return {};
  }
  return UnitCellAverage(image, peaks, *lattice, options);
}
