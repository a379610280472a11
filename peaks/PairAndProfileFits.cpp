// The one-dimensional and the double-peak drivers of PeakFitDrivers.h.

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/PeakFitShared_p.h"
#include "peaks/TPeakArray.h"
#include "peaks/TSpiral.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Complex data is interleaved, so the real part of element (c, r) sits at twice its index; with
// width 8, (3, 1) is read from mData[22]. The indices are not checked, so callers wrap or limit
// them first.
float RealAt(const TArray& a, long c, long r) {
  return a.mIsComplex ? a.mData[2 * (r * a.mWidth + c)] : a.mData[r * a.mWidth + c];
}

// |fitted − pixel| more than half of |pixel|.
bool FarOff(double fitted, double pixel) {
  // For a pixel of 100, fitted values from 50 to 150 pass. A zero pixel has no relative error, so
  // there any difference counts as far.
  const double d = std::fabs(fitted - pixel);
  return pixel == 0 ? d > 0 : d / std::fabs(pixel) > 0.5;
}

}  // namespace

// Fits row 0 of the image only. Each listed peak gets its own run of pixels, starting values and
// acceptance test, and only accepted fits become table rows.
std::unique_ptr<TArray> Fit1DPeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                                   int pixelsPerPeak, int iterations, PeakShapeType shape) {
  if (!CheckFitSizes(peakSize, pixelsPerPeak, 4, "Number pf pixels per Peak is too small")) return nullptr;
  if (int(shape) < 0 || int(shape) > 4) {
    PutMessage("Peaks can be fitted as Gaussian, exponential, parabola, cone or cosine only");
    return nullptr;
  }
  const TArray& a0 = *image.mData;
  const long nx = a0.mWidth, r0 = peakSize / 2;
  const TSpiral spiral(peakSize, static_cast<int>(nx / 2), 1);
  TPeakFitContext context;
  context.spiral = &spiral;
  context.peakSize = peakSize;
  context.pixelOrderCount = static_cast<int>(spiral.Count());
  // Differences are taken between neighbours in list order, so this is the smallest spacing only
  // when the peaks are sorted by x. Peaks at 20, 32 and 50 give 12, hence at least 10 pixels per
  // peak and a smoothing box of 3. With fewer than two peaks the 10000 stays, giving 10 and 5.
  long spacing = 10000;
  for (long i = 1; i < peaks.Count(); ++i)
    spacing = std::min(spacing, std::labs(numeric::near(peaks.x[std::size_t(i)]) - numeric::near(peaks.x[std::size_t(i - 1)])));
  const long minPixels = spacing < 10 ? spacing : 10;
  context.minPixelsPerPeak = static_cast<int>(minPixels);
  const long box = spacing >= 16 ? 5 : spacing >= 10 ? 3 : 1;
  // The smoothed row serves only to find extrema, so that noise does not end a peak early; the fit
  // itself takes unsmoothed pixels. The double modulo keeps the index in range for negative c + d,
  // wrapping the row's ends.
  std::vector<float> s(static_cast<std::size_t>(nx));
  for (long c = 0; c < nx; ++c) {
    double sum = 0;
    for (long d = -(box / 2); d <= box / 2; ++d) sum += RealAt(a0, ((c + d) % nx + nx) % nx, 0);
    s[std::size_t(c)] = float(sum / double(box));
  }
  std::vector<float> mark(static_cast<std::size_t>(nx), 0.0f);
  for (long c = 0; c < nx; ++c) {
    const float v = s[std::size_t(c)], L = s[std::size_t((c - 1 + nx) % nx)], R = s[std::size_t((c + 1) % nx)];
    // 1 marks a maximum, 2 a minimum. On a plateau both tests hold, and the maximum wins.
    mark[std::size_t(c)] = v >= L && v >= R ? 1.0f : (v <= L && v <= R ? 2.0f : 0.0f);
  }
  const TPeakModel model = OneDimensionalModel(shape);
  const long valid = spiral.Count();
  std::vector<float> values(static_cast<std::size_t>(std::max(valid, 1L)));
  std::vector<std::vector<float>> rows;
  char line[32];
  for (long i = 0; i < peaks.Count(); ++i) {
    const long c = numeric::near(peaks.x[std::size_t(i)]);
    std::snprintf(line, sizeof line, "\nPeak # %ld\n", i + 1);
    Report(line);
    if (c <= minPixels / 2 || c >= nx - minPixels / 2) continue;
    const float vc = RealAt(a0, c, 0);
    float vmin = vc;
    int k = 0, minima = 0;
    // Pixels are taken in spiral order until at least minPixels are in hand and two minima have
    // been met, normally one on either side. Reaching the end of the row stops the run early, and
    // the fit gets what was gathered. Minima keep their mark, so a neighbouring peak can stop at
    // the same one.
    while (k < valid) {
      const long p = c + spiral.xOffsets[std::size_t(k)] - r0;
      if (p < 0 || p >= nx) break;
      float& m = mark[std::size_t(p)];
      if (m == 2.0f) ++minima;
      if (m == 1.0f) m = 0;
      values[std::size_t(k)] = RealAt(a0, p, 0);
      vmin = std::min(vmin, values[std::size_t(k)]);
      ++k;
      if (k >= minPixels && (minima >= 2 || k >= valid)) break;
    }
    const int n = k;
    // The centre a[1] is counted from the start of the peakSize box, so r0 means the listed pixel.
    // By default a[2] is the width, a[3] the background and a[4] the height above it; the other
    // shapes give these slots their own meaning.
    double a[5] = {0, double(r0), double(n / 4), double(vmin), double(vc - vmin)};
    switch (shape) {
      case PeakShapeType::kParabola: a[2] = 200.0; a[3] = -(vc - vmin); break;
      case PeakShapeType::kCone: a[1] = r0 + 0.1; a[2] = -20.0; a[3] = vc; break;
      // With vc = 100 and vmin = 20 this starts a[2] at -60 and a[3] at 40, so that -a[3] - a[2],
      // reported below as a table column, begins at 20, the lowest pixel.
      case PeakShapeType::kCosine: a[1] = r0 + 0.1; a[2] = -(vmin + vc) / 2.0; a[3] = (vc - vmin) / 2.0; a[4] = 0.2; break;
      default: break;
    }
    double chi = 0;
    const bool fitted = FitPeakModel(context, model, values.data(), n, &chi, a, iterations, n, false);
    const double perPixel = n > 0 ? chi / n : 0;
    WriteFitStatus("Peak", rows.size(), perPixel);
    // Largest accepted shift of the centre in pixels: 4, or half the fitted width where that is
    // more, so a width of 11 allows 5. A parabola keeps 4 and has no height test.
    double w = 4;
    if (shape == PeakShapeType::kGaussian || shape == PeakShapeType::kExponential) {
      if (FarOff(a[4] + a[3], vc)) continue;
      w = std::max(4.0, std::trunc(std::fabs(a[2]) / 2));
    } else if (shape == PeakShapeType::kCone || shape == PeakShapeType::kCosine) {
      if (FarOff(a[3], vc)) continue;
    }
    // Written as !(perPixel < maxChiSquare) so that a NaN chi-square is rejected too.
    if (!fitted || a[1] <= r0 - w || a[1] >= r0 + w || !(perPixel < maxChiSquare)) continue;
    // Undoes the box offset: with c = 50, r0 = 10 and a[1] = 10.4 the peak lies at 50.4.
    const float x = float(c + a[1] - r0), chiRow = float(perPixel);
    switch (shape) {
      case PeakShapeType::kParabola: rows.push_back({float(c), 0, x, 0, float(-a[3]), float(a[2]), 0, chiRow}); break;
      case PeakShapeType::kCone: rows.push_back({float(c), 0, x, 0, float(a[3]), 1.0f, 0, float(a[2]), chiRow}); break;
      case PeakShapeType::kCosine:
        rows.push_back({float(c), 0, x, 0, float((a[3] - a[2]) / 2), float((std::numbers::pi / 2) / a[4]), 0,
                        float(-a[3] - a[2]), chiRow});
        break;
      default:
        rows.push_back({float(c), 0, x, 0, float(a[4]), float(std::fabs(a[2])), float(a[3]), chiRow});
        break;
    }
  }
  WriteStatus("IDLE");
  // The column count must match the rows pushed above: cone and cosine rows hold 9 values, the
  // others 8.
  return FitTableOf(rows, shape == PeakShapeType::kCone || shape == PeakShapeType::kCosine ? 9 : 8);
}

// Returns a flat list in which entries 2k and 2k + 1 form a pair. Pairing is greedy in list order:
// with a limit of 9, peaks at x = 10, 18 and 13 on one row pair 10 with 18, although 13 is nearer,
// and 13 is left single.
TPeakArray CreateDoublePeaks(const TPeakArray& peaks, float maxSeparation, bool keepSingles, float dx, float dy) {
  // A working copy, in which -1 marks a peak as already used; the caller's list stays unchanged.
  std::vector<float> x = peaks.x;
  TPeakArray pairs;
  const long count = peaks.Count();
  for (long i = 0; i < count; ++i) {
    const auto a = static_cast<std::size_t>(i);
    if (x[a] == -1) continue;
    bool paired = false;
    for (long j = i + 1; j < count; ++j) {
      const auto b = static_cast<std::size_t>(j);
      if (x[b] == -1) continue;
      if (std::hypot(x[b] - x[a], peaks.y[b] - peaks.y[a]) >= maxSeparation) continue;
      pairs.Add(x[a], peaks.y[a], peaks.value[a]);
      pairs.Add(x[b], peaks.y[b], peaks.value[b]);
      x[a] = x[b] = -1;
      paired = true;
      break;
    }
    if (!paired && keepSingles) {
      pairs.Add(x[a], peaks.y[a], peaks.value[a]);
      // A single peak gets an invented partner as a starting point for the fit: a peak of value
      // 100 at (40, 30) with dx = 3, dy = 0 adds one of 80 at (43, 30).
      pairs.Add(x[a] + dx, peaks.y[a] + dy, 0.8f * peaks.value[a]);
      x[a] = -1;
    }
  }
  return pairs;
}

// Fits both peaks of a pair together, with one common width and background. Table and peaks stay
// empty when the sizes are refused or no pair is found.
TDoublePeakFit FitDoublePeaks(const TImage& image, const TPeakArray& peaks, float maxChiSquare, int peakSize,
                              int pixelsPerPeak, float maxSeparation, int iterations, bool keepSingles, float dx,
                              float dy) {
  TDoublePeakFit result;
  if (!CheckFitSizes(peakSize, pixelsPerPeak, 4, "Number pf pixels per Peak is too small")) return result;
  const TPeakArray pairs = CreateDoublePeaks(peaks, maxSeparation, keepSingles, dx, dy);
  if (pairs.Count() == 0) {
    PutMessage("No double peaks were found");
    return result;
  }
  const TArray& a0 = *image.mData;
  const long nx = a0.mWidth, ny = a0.mHeight, r0 = peakSize / 2;
  // The spiral's pixel count is three quarters of the area of the circle of diameter peakSize,
  // about 236 pixels for a size of 20.
  const TSpiral spiral(peakSize, static_cast<int>(numeric::near(0.75f * std::numbers::pi_v<float> * float(peakSize * peakSize) / 4)), 2);
  std::vector<float> columns, rowsOf;
  TPeakFitContext context;
  context.spiral = &spiral;
  context.peakSize = peakSize;
  context.pixelOrderCount = static_cast<int>(spiral.Count());
  context.minPixelsPerPeak = pixelsPerPeak;
  // The context points at these two vectors, so they must outlive the fits and hold one position
  // per value, in the same order.
  context.positionColumns = &columns;
  context.positionRows = &rowsOf;
  // Maxima and strict minima of the image itself, restored after every peak.
  std::vector<float> saved(static_cast<std::size_t>(nx * ny), 0.0f);
  const auto at = [&](long c, long r) { return RealAt(a0, (c + nx) % nx, (r + ny) % ny); };
  for (long r = 0; r < ny; ++r)
    for (long c = 0; c < nx; ++c) {
      const float v = at(c, r), L = at(c - 1, r), R = at(c + 1, r), U = at(c, r - 1), D = at(c, r + 1);
      float m = v >= L && v >= R && v >= U && v >= D ? 1.0f : 0.0f;
      // A strict minimum along the row or the column alone is enough, so the floor of a valley
      // between two peaks counts as well.
      if ((v < L && v < R) || (v < U && v < D)) m = 2.0f;
      saved[std::size_t(r * nx + c)] = m;
    }
  std::vector<float> mark = saved;
  const long valid = spiral.Count();
  std::vector<float> values(static_cast<std::size_t>(2 * std::max(valid, 1L)));
  // Appends one peak's pixels and positions, stopping once pixelsPerPeak are taken and four minima
  // met, or when the spiral runs out. vmin carries over from the first peak to the second, giving
  // the pair one background estimate. The marks are restored at the end because the partner's
  // pixels may overlap these.
  const auto gather = [&](long c, long r, float* out, float& vmin) {
    int k = 0, minima = 0;
    while (k < valid && (k < pixelsPerPeak || minima < 4)) {
      const long qc = c + spiral.xOffsets[std::size_t(k)] - r0, qr = r + spiral.yOffsets[std::size_t(k)] - r0;
      float& m = mark[std::size_t(qr * nx + qc)];
      if (m == 2.0f) ++minima;
      m = 0;
      out[k] = RealAt(a0, qc, qr);
      vmin = std::min(vmin, out[k]);
      columns.push_back(float(qc));
      rowsOf.push_back(float(qr));
      ++k;
    }
    mark = saved;
    return k;
  };
  // gather does not check its indices, so both centres must pass this first. With r0 = 10 and nx =
  // 512, columns 11 to 501 are accepted.
  const auto inside = [&](long c, long r) { return r0 < c && c < nx - r0 && r0 < r && r < ny - r0; };
  std::vector<std::vector<float>> rows;
  for (long p = 0; p + 1 < pairs.Count(); p += 2) {
    const auto e1 = static_cast<std::size_t>(p), e2 = e1 + 1;
    const long c1 = numeric::near(pairs.x[e1]), r1 = numeric::near(pairs.y[e1]);
    const long c2 = numeric::near(pairs.x[e2]), r2 = numeric::near(pairs.y[e2]);
    if (!inside(c1, r1) || !inside(c2, r2)) continue;
    columns.clear();
    rowsOf.clear();
    float vmin = RealAt(a0, c1, r1);
    const int nA = gather(c1, r1, values.data(), vmin);
    const int nB = gather(c2, r2, values.data() + nA, vmin);
    const int n = nA + nB;
    // Centres are in image pixels here, not box coordinates: a[1], a[2] and height a[5] for the
    // first peak, a[6], a[7] and a[8] for the second. The width a[3] and background a[4] are
    // shared.
    double a[9] = {0,        double(c1), double(r1), 5.0, double(vmin), double(RealAt(a0, c1, r1) - vmin),
                   double(c2), double(r2), double(RealAt(a0, c2, r2) - vmin)};
    double chi = 0;
    // nA tells the fit where the second peak's values begin.
    const bool fitted = FitSingleDoublePeak(context, values.data(), n, &chi, a, nA, iterations);
    const double perPixel = n > 0 ? chi / n : 0;
    WriteFitStatus("Pair", rows.size(), perPixel);
    // One centre that moves 4 pixels or more along either axis discards the whole pair.
    if (!fitted || std::fabs(a[1] - c1) >= 4 || std::fabs(a[2] - r1) >= 4 || std::fabs(a[6] - c2) >= 4 ||
        std::fabs(a[7] - r2) >= 4 || !(perPixel < maxChiSquare))
      continue;
    rows.push_back({float(a[1]), float(a[2]), float(a[5]), float(a[6]), float(a[7]), float(a[8]),
                    float(std::fabs(a[3])), float(a[4]), float(perPixel)});
  }
  WriteStatus("IDLE");
  result.table = FitTableOf(rows, 9);
  // Peaks are made only along with a table, and table row k corresponds to peaks 2k and 2k + 1.
  if (result.table) {
    result.peaks = std::make_unique<TPeakArray>();
    for (const auto& row : rows) {
      result.peaks->Add(row[0], row[1], row[2]);
      result.peaks->Add(row[3], row[4], row[5]);
    }
  }
  return result;
}
