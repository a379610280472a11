/*
 * Matches measured peaks to an ideal lattice and derives row means, a text table and arrows from
 * the differences. Matching fills two parallel lists, in which equal positions hold a peak and its
 * lattice point; sorting must therefore move both together. The index ranges returned by the
 * matching fix where row numbering starts, so the averages, the table and the averaged arrows need
 * the ranges of that same matching. Row means must be computed before the table or the averaged
 * arrows can use them. The remembered settings are not read by these steps, which take their
 * options as arguments.
 */
#include "peaks/DisplacementAnalysis.h"

#include "numeric/ShellSort.h"
#include "peaks/TPeakArray.h"
#include "numeric/Rounding.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Created with its defaults at the first call; callers get a reference, so their edits persist.
TRememberedDisplacementSettings& RememberedDisplacementSettings() {
  static TRememberedDisplacementSettings settings;
  return settings;
}

namespace {

// Both lists sorted side by side, keyed by m or n of the first (the program's Shell sort).
template <typename Key>
void ShellSortDisplacements(LatticePeak* key, LatticePeak* other, long count, Key keyOf) {
  // The sort works on positions and leaves the exchange to the caller, which lets one ordering
  // drive both arrays. Both must hold at least count elements.
  numeric::ShellSortPositions(
      count, [&](long a, long b) { return keyOf(key[b]) < keyOf(key[a]); },
      [&](long a, long b) {
        std::swap(key[a], key[b]);
        std::swap(other[a], other[b]);
      });
}

// Peak minus lattice point, so the vector points from the lattice towards the peak. The
// subtraction is done in double before narrowing, which keeps small shifts between large
// coordinates accurate.
float DisplacementX(const LatticePeak& matched, const LatticePeak& ideal) {
  return static_cast<float>(matched.x - ideal.x);
}
float DisplacementY(const LatticePeak& matched, const LatticePeak& ideal) {
  return static_cast<float>(matched.y - ideal.y);
}

// Squared lengths are compared, so no root is needed. With limits 0 and 10, the displacement (6,
// 8) gives 100 <= 100 and still passes.
bool DisplacementWithinLimits(float dx, float dy, const TDisplacementOptions& o) {
  const float r2 = dx * dx + dy * dy;
  return o.displacementLowerLimit * o.displacementLowerLimit <= r2 &&
         r2 <= o.displacementUpperLimit * o.displacementUpperLimit;
}

long RoundedStart(double v) { return numeric::near(static_cast<float>(v)); }

}  // namespace

std::vector<LatticePeak> LatticePeaksOf(const TPeakArray& peaks) {
  std::vector<LatticePeak> out(static_cast<std::size_t>(peaks.Count()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].x = peaks.x[i];
    out[i].y = peaks.y[i];
  }
  return out;
}

// Both output lists are cleared first, so they hold only this matching, even when the lattice is
// degenerate and nothing is kept.
TDisplacementRanges CreateDisplacementList(const std::vector<LatticePeak>& peaks, std::vector<LatticePeak>& ideal,
                                           std::vector<LatticePeak>& matched, const Lattice2D& l,
                                           const TDisplacementOptions& options) {
  ideal.clear();
  matched.clear();
  TDisplacementRanges r;
  double shortest = 10000, longest = -1;
  const double det = l.ux * l.vy - l.uy * l.vx;
  if (det != 0) {
    for (const LatticePeak& p : peaks) {
      // Solves p − o = a·u + b·v by Cramer's rule. With u = (10,0), v = (0,10), o = (5,5) and the
      // peak (26,14), a = 2.1 and b = 0.9, so n = 2 and m = 1; the lattice point is (25,15) and
      // the displacement (1,−1).
      const auto a = static_cast<float>((l.vy * (p.x - l.ox) - l.vx * (p.y - l.oy)) / det);
      const auto b = static_cast<float>((l.ux * (p.y - l.oy) - l.uy * (p.x - l.ox)) / det);
      const long n = numeric::near(a), m = numeric::near(b);
      // The negated form also drops a peak whose coordinates came out as NaN. Both indices must
      // pass: one good direction is not enough.
      if (!(std::fabs(a - static_cast<float>(n)) < options.toleranse && std::fabs(b - static_cast<float>(m)) < options.toleranse))
        continue;
      // Indices beyond 16 bits cannot be a lattice row of an image.
      if (n < -32768 || n > 32767 || m < -32768 || m > 32767) continue;
      // The casts lose nothing because the range test above has already limited both indices to 16
      // bits.
      LatticePeak kept{p.x, p.y, static_cast<std::int16_t>(n), static_cast<std::int16_t>(m)};
      LatticePeak point{l.ox + n * l.ux + m * l.vx, l.oy + n * l.uy + m * l.vy, kept.n, kept.m};
      matched.push_back(kept);
      ideal.push_back(point);
      r.minN = std::min(r.minN, kept.n);
      r.maxN = std::max(r.maxN, kept.n);
      r.minM = std::min(r.minM, kept.m);
      r.maxM = std::max(r.maxM, kept.m);
      const double length = std::hypot(p.x - point.x, p.y - point.y);
      shortest = std::min(shortest, length);
      longest = std::max(longest, length);
    }
  }
  r.displacementMin = static_cast<float>(shortest);
  r.displacementMax = static_cast<float>(longest);
  return r;
}

void SortDisplacements(std::vector<LatticePeak>& matched, std::vector<LatticePeak>& ideal) {
  // Only the common length is sorted; surplus entries of a longer list stay where they are.
  const long count = static_cast<long>(std::min(matched.size(), ideal.size()));
  // A Shell sort does not keep the order of equal keys, so m must be sorted first and n then
  // within each run of equal m. As (n, m), the input (2,1), (0,1), (1,0) becomes (1,0), (0,1),
  // (2,1).
  ShellSortDisplacements(matched.data(), ideal.data(), count, [](const LatticePeak& p) { return p.m; });
  for (long start = 0; start < count;) {
    long end = start + 1;
    while (end < count && matched[static_cast<std::size_t>(end)].m == matched[static_cast<std::size_t>(start)].m) ++end;
    ShellSortDisplacements(matched.data() + start, ideal.data() + start, end - start,
                           [](const LatticePeak& p) { return p.n; });
    start = end;
  }
}

// Counting from the lowest index makes rows usable as list positions even for negative indices:
// with minM = −3, a peak with m = −1 is in row 2.
long DisplacementRowIndex(const LatticePeak& peak, const TDisplacementOptions& options,
                          const TDisplacementRanges& ranges) {
  return options.averagePlane == 1 ? static_cast<long>(peak.n) - ranges.minN : static_cast<long>(peak.m) - ranges.minM;
}

std::vector<AverageList> CreateAverageDisplacementList(const std::vector<LatticePeak>& ideal,
                                                       const std::vector<LatticePeak>& matched,
                                                       const TDisplacementOptions& options,
                                                       const TDisplacementRanges& ranges) {
  const std::size_t count = std::min(ideal.size(), matched.size());
  // One entry for every row index in use, however few peaks there are.
  long rows = 0;
  // The list is sized by the highest row, so gaps between rows get entries too and a row index can
  // be used directly.
  for (std::size_t i = 0; i < count; ++i) rows = std::max(rows, DisplacementRowIndex(matched[i], options, ranges) + 1);
  std::vector<AverageList> list(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < count; ++i) {
    const long r = DisplacementRowIndex(matched[i], options, ranges);
    // A peak below the minimum of the given ranges has no entry and is left out of the means.
    if (r < 0) continue;
    AverageList& row = list[static_cast<std::size_t>(r)];
    // A direction that is switched off keeps the mean 0, while the peak still counts. Two peaks
    // with dy 1 and 2 and only y switched on give dx 0 and dy 1.5.
    if (options.averageXDirection == 1) row.dx += DisplacementX(matched[i], ideal[i]);
    if (options.averageYDirection == 1) row.dy += DisplacementY(matched[i], ideal[i]);
    ++row.count;
  }
  for (AverageList& row : list)
    if (row.count != 0) {
      row.dx /= row.count;
      row.dy /= row.count;
    }
  if (options.calculateDerivatives != 0 || options.displacementPlotType == 2) {
    const long last = options.averagePlane != 0 ? static_cast<long>(ranges.maxN) - ranges.minN
                                                : static_cast<long>(ranges.maxM) - ranges.minM;
    // Runs after the division, since it subtracts finished means. Means dy of 0.5 and 0.8 give row
    // 0 a ddy of 0.3. An empty neighbouring row enters as 0.
    for (long r = 0; r < rows; ++r) {
      AverageList& row = list[static_cast<std::size_t>(r)];
      if (r >= last || r + 1 >= rows) {
        row.ddx = row.ddy = 0;
      } else {
        row.ddx = list[static_cast<std::size_t>(r + 1)].dx - row.dx;
        row.ddy = list[static_cast<std::size_t>(r + 1)].dy - row.dy;
      }
    }
  }
  return list;
}

std::string DisplacementTableText(const std::vector<LatticePeak>& matched, const std::vector<LatticePeak>& ideal,
                                  const std::vector<AverageList>& averages, long imageHeight,
                                  const TDisplacementOptions& options, const TDisplacementRanges& ranges) {
  const bool withMeans = options.doAveragePlanes;
  // Differences are written only beside the means; the header and the lines test the same two
  // flags, so their columns agree.
  const bool withDifferences = withMeans && options.calculateDerivatives != 0;
  std::string text = "Lattice(x)\tLattice(y)\tPeak(x)\tPeak(y)\tdx\tdy\tdr\tn\tm";
  if (withMeans) {
    text += options.averagePlane == 0   ? "\t<dx>along a,n\t<dy>along a,n"
            : options.averagePlane == 1 ? "\t<dx>along b,m\t<dy>along b,m"
                                 : "\t<dx>\t<dy>";
    if (withDifferences) text += "\t<ddx>\t<ddy>";
  }
  text += '\n';
  const double flip = options.invertYCoordinate ? -1.0 : 1.0;
  // Mirrors positions within the image: for height 100, y = 10 becomes 89. A mirrored difference
  // only changes sign, hence flip for the displacements; dr is a length and stays as it is.
  const auto yOf = [&](double y) { return options.invertYCoordinate ? static_cast<double>(imageHeight - 1) - y : y; };
  const std::size_t count = std::min(matched.size(), ideal.size());
  for (std::size_t i = 0; i < count; ++i) {
    const LatticePeak& p = matched[i];
    const LatticePeak& l = ideal[i];
    const float dx = DisplacementX(p, l), dy = DisplacementY(p, l);
    const float dr = std::sqrt(dx * dx + dy * dy);
    text += platform::FormatText("%f\t%f\t%f\t%f\t%f\t%f\t%f\t%d\t%d", l.x, yOf(l.y), p.x, yOf(p.y),
                                 static_cast<double>(dx), flip * dy, static_cast<double>(dr), int{p.n}, int{p.m});
    if (withMeans) {
      const long r = DisplacementRowIndex(p, options, ranges);
      // A row outside the averages is written as zeros, which keeps the number of columns
      // constant.
      const AverageList row =
          r >= 0 && r < static_cast<long>(averages.size()) ? averages[static_cast<std::size_t>(r)] : AverageList{};
      text += platform::FormatText("\t%f\t%f", static_cast<double>(row.dx), flip * row.dy);
      if (withDifferences) text += platform::FormatText("\t%f\t%f", static_cast<double>(row.ddx), flip * row.ddy);
    }
    text += '\n';
  }
  return text;
}

std::vector<TDisplacementArrow> CreateDisplacementVectors(const std::vector<LatticePeak>& matched,
                                                          const std::vector<LatticePeak>& ideal,
                                                          const TDisplacementOptions& options) {
  std::vector<TDisplacementArrow> arrows;
  const std::size_t count = std::min(matched.size(), ideal.size());
  for (std::size_t i = 0; i < count; ++i) {
    const long x0 = RoundedStart(ideal[i].x), y0 = RoundedStart(ideal[i].y);
    const float dx = DisplacementX(matched[i], ideal[i]), dy = DisplacementY(matched[i], ideal[i]);
    // The limits apply to the displacement in pixels before scaling.
    if (!DisplacementWithinLimits(dx, dy, options)) continue;
    // The scaled shift is added to the already rounded start: an ideal x of 20.4 with dx 1.26 and
    // scale 10 starts at 20 and ends at 33.
    arrows.push_back({x0, y0, numeric::near(dx * options.displacementScale + static_cast<float>(x0)),
                      numeric::near(dy * options.displacementScale + static_cast<float>(y0))});
  }
  return arrows;
}

std::vector<TDisplacementArrow> CreateAverageDisplacementVectors(const std::vector<AverageList>& averages,
                                                                 const std::vector<LatticePeak>& ideal,
                                                                 const TDisplacementOptions& options,
                                                                 const TDisplacementRanges& ranges) {
  std::vector<TDisplacementArrow> arrows;
  for (const LatticePeak& point : ideal) {
    const long r = DisplacementRowIndex(point, options, ranges);
    if (r < 0 || r >= static_cast<long>(averages.size())) continue;
    const AverageList& row = averages[static_cast<std::size_t>(r)];
    // Plot types other than 1 take the differences, which are 0 unless they were calculated.
    const float vx = options.displacementPlotType == 1 ? row.dx : row.ddx;
    const float vy = options.displacementPlotType == 1 ? row.dy : row.ddy;
    // A zero vector, such as the difference of the last row, passes when the lower limit is 0 and
    // gives an arrow of no length.
    if (!DisplacementWithinLimits(vx, vy, options)) continue;
    const long x0 = RoundedStart(point.x), y0 = RoundedStart(point.y);
    arrows.push_back({x0, y0, x0 + numeric::near(vx * options.displacementScale),
                      y0 + numeric::near(vy * options.displacementScale)});
  }
  return arrows;
}
