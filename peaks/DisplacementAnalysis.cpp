#include "peaks/DisplacementAnalysis.h"

#include "peaks/TPeakArray.h"
#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

float gToleranse = 0.3f;
bool gInvertYCoordinate = false;
bool gDoAveragePlanes = false;
std::int16_t gAverageXDirection = 0;
std::int16_t gAverageYDirection = 1;
int gAveragePlane = 0;
std::int16_t gCalculateDerivatives = 0;
bool gCreateDisplacementVectors = true;
bool gUseBlankBackground = false;
float gDisplacementScale = 10.0f;
float gDisplacementLowerLimit = 0.0f;
float gDisplacementUpperLimit = 10.0f;
bool gSaveDisplacements = false;
bool gUseDisplacementArrows = true;
int gDisplacementPlotType = 0;
float gDisplacementMin = 0.0f, gDisplacementMax = 10.0f;
std::int16_t gMinN = 0, gMaxN = 0, gMinM = 0, gMaxM = 0;

namespace {

// Shell sort with halving gaps over both lists, keyed by m or n of the first; the exchanges are
// those of the classic routine, so equal keys end in its order.
template <typename Key>
void ShellSortDisplacements(LatticePeak* key, LatticePeak* other, long count, Key keyOf) {
  for (long gap = count / 2; gap > 0; gap /= 2)
    for (long i = gap; i < count; ++i)
      for (long j = i - gap; j >= 0 && keyOf(key[j + gap]) < keyOf(key[j]); j -= gap) {
        std::swap(key[j], key[j + gap]);
        std::swap(other[j], other[j + gap]);
      }
}

float DisplacementX(const LatticePeak& matched, const LatticePeak& ideal) {
  return static_cast<float>(matched.x - ideal.x);
}
float DisplacementY(const LatticePeak& matched, const LatticePeak& ideal) {
  return static_cast<float>(matched.y - ideal.y);
}

bool DisplacementWithinLimits(float dx, float dy) {
  const float r2 = dx * dx + dy * dy;
  return gDisplacementLowerLimit * gDisplacementLowerLimit <= r2 && r2 <= gDisplacementUpperLimit * gDisplacementUpperLimit;
}

long RoundedStart(double v) { return numeric::near(static_cast<float>(v)); }

std::string FormatDisplacementLine(const char* format, auto... values) {
  char line[512];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

}  // namespace

std::vector<LatticePeak> LatticePeaksOf(const TPeakArray& peaks) {
  std::vector<LatticePeak> out(static_cast<std::size_t>(peaks.Count()));
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i].x = peaks.x[i];
    out[i].y = peaks.y[i];
  }
  return out;
}

void CreateDisplacementList(const std::vector<LatticePeak>& peaks, std::vector<LatticePeak>& ideal,
                            std::vector<LatticePeak>& matched, const Lattice2D& l) {
  ideal.clear();
  matched.clear();
  gMinN = gMinM = 10000;
  gMaxN = gMaxM = -10000;
  double shortest = 10000, longest = -1;
  const double det = l.ux * l.vy - l.uy * l.vx;
  if (det != 0) {
    for (const LatticePeak& p : peaks) {
      const auto a = static_cast<float>((l.vy * (p.x - l.ox) - l.vx * (p.y - l.oy)) / det);
      const auto b = static_cast<float>((l.ux * (p.y - l.oy) - l.uy * (p.x - l.ox)) / det);
      const long n = numeric::near(a), m = numeric::near(b);
      if (!(std::fabs(a - static_cast<float>(n)) < gToleranse && std::fabs(b - static_cast<float>(m)) < gToleranse))
        continue;
      // Indices beyond 16 bits cannot be a lattice row of an image.
      if (n < -32768 || n > 32767 || m < -32768 || m > 32767) continue;
      LatticePeak kept{p.x, p.y, static_cast<std::int16_t>(n), static_cast<std::int16_t>(m)};
      LatticePeak point{l.ox + n * l.ux + m * l.vx, l.oy + n * l.uy + m * l.vy, kept.n, kept.m};
      matched.push_back(kept);
      ideal.push_back(point);
      gMinN = std::min(gMinN, kept.n);
      gMaxN = std::max(gMaxN, kept.n);
      gMinM = std::min(gMinM, kept.m);
      gMaxM = std::max(gMaxM, kept.m);
      const double length = std::hypot(p.x - point.x, p.y - point.y);
      shortest = std::min(shortest, length);
      longest = std::max(longest, length);
    }
  }
  gDisplacementMin = static_cast<float>(shortest);
  gDisplacementMax = static_cast<float>(longest);
}

void SortDisplacements(std::vector<LatticePeak>& matched, std::vector<LatticePeak>& ideal) {
  const long count = static_cast<long>(std::min(matched.size(), ideal.size()));
  ShellSortDisplacements(matched.data(), ideal.data(), count, [](const LatticePeak& p) { return p.m; });
  for (long start = 0; start < count;) {
    long end = start + 1;
    while (end < count && matched[static_cast<std::size_t>(end)].m == matched[static_cast<std::size_t>(start)].m) ++end;
    ShellSortDisplacements(matched.data() + start, ideal.data() + start, end - start,
                           [](const LatticePeak& p) { return p.n; });
    start = end;
  }
}

long DisplacementRowIndex(const LatticePeak& peak) {
  return gAveragePlane == 1 ? static_cast<long>(peak.n) - gMinN : static_cast<long>(peak.m) - gMinM;
}

std::vector<AverageList> CreateAverageDisplacementList(const std::vector<LatticePeak>& ideal,
                                                       const std::vector<LatticePeak>& matched) {
  const std::size_t count = std::min(ideal.size(), matched.size());
  // One entry for every row index in use, however few peaks there are.
  long rows = 0;
  for (std::size_t i = 0; i < count; ++i) rows = std::max(rows, DisplacementRowIndex(matched[i]) + 1);
  std::vector<AverageList> list(static_cast<std::size_t>(rows));
  for (std::size_t i = 0; i < count; ++i) {
    const long r = DisplacementRowIndex(matched[i]);
    if (r < 0) continue;
    AverageList& row = list[static_cast<std::size_t>(r)];
    if (gAverageXDirection == 1) row.dx += DisplacementX(matched[i], ideal[i]);
    if (gAverageYDirection == 1) row.dy += DisplacementY(matched[i], ideal[i]);
    ++row.count;
  }
  for (AverageList& row : list)
    if (row.count != 0) {
      row.dx /= row.count;
      row.dy /= row.count;
    }
  if (gCalculateDerivatives != 0 || gDisplacementPlotType == 2) {
    const long last = gAveragePlane != 0 ? static_cast<long>(gMaxN) - gMinN : static_cast<long>(gMaxM) - gMinM;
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
                                  const std::vector<AverageList>& averages, long imageHeight) {
  const bool withMeans = gDoAveragePlanes;
  const bool withDifferences = withMeans && gCalculateDerivatives != 0;
  std::string text = "Lattice(x)\tLattice(y)\tPeak(x)\tPeak(y)\tdx\tdy\tdr\tn\tm";
  if (withMeans) {
    text += gAveragePlane == 0 ? "\t<dx>along a,n\t<dy>along a,n"
            : gAveragePlane == 1 ? "\t<dx>along b,m\t<dy>along b,m"
                                 : "\t<dx>\t<dy>";
    if (withDifferences) text += "\t<ddx>\t<ddy>";
  }
  text += '\n';
  const double flip = gInvertYCoordinate ? -1.0 : 1.0;
  const auto yOf = [&](double y) { return gInvertYCoordinate ? static_cast<double>(imageHeight - 1) - y : y; };
  const std::size_t count = std::min(matched.size(), ideal.size());
  for (std::size_t i = 0; i < count; ++i) {
    const LatticePeak& p = matched[i];
    const LatticePeak& l = ideal[i];
    const float dx = DisplacementX(p, l), dy = DisplacementY(p, l);
    const float dr = std::sqrt(dx * dx + dy * dy);
    text += FormatDisplacementLine("%f\t%f\t%f\t%f\t%f\t%f\t%f\t%d\t%d", l.x, yOf(l.y), p.x, yOf(p.y),
                                   static_cast<double>(dx), flip * dy, static_cast<double>(dr), int{p.n}, int{p.m});
    if (withMeans) {
      const long r = DisplacementRowIndex(p);
      const AverageList row =
          r >= 0 && r < static_cast<long>(averages.size()) ? averages[static_cast<std::size_t>(r)] : AverageList{};
      text += FormatDisplacementLine("\t%f\t%f", static_cast<double>(row.dx), flip * row.dy);
      if (withDifferences) text += FormatDisplacementLine("\t%f\t%f", static_cast<double>(row.ddx), flip * row.ddy);
    }
    text += '\n';
  }
  return text;
}

std::vector<TDisplacementArrow> CreateDisplacementVectors(const std::vector<LatticePeak>& matched,
                                                          const std::vector<LatticePeak>& ideal) {
  std::vector<TDisplacementArrow> arrows;
  const std::size_t count = std::min(matched.size(), ideal.size());
  for (std::size_t i = 0; i < count; ++i) {
    const long x0 = RoundedStart(ideal[i].x), y0 = RoundedStart(ideal[i].y);
    const float dx = DisplacementX(matched[i], ideal[i]), dy = DisplacementY(matched[i], ideal[i]);
    if (!DisplacementWithinLimits(dx, dy)) continue;
    arrows.push_back({x0, y0, numeric::near(dx * gDisplacementScale + static_cast<float>(x0)),
                      numeric::near(dy * gDisplacementScale + static_cast<float>(y0))});
  }
  return arrows;
}

std::vector<TDisplacementArrow> CreateAverageDisplacementVectors(const std::vector<AverageList>& averages,
                                                                 const std::vector<LatticePeak>& ideal) {
  std::vector<TDisplacementArrow> arrows;
  for (const LatticePeak& point : ideal) {
    const long r = DisplacementRowIndex(point);
    if (r < 0 || r >= static_cast<long>(averages.size())) continue;
    const AverageList& row = averages[static_cast<std::size_t>(r)];
    const float vx = gDisplacementPlotType == 1 ? row.dx : row.ddx;
    const float vy = gDisplacementPlotType == 1 ? row.dy : row.ddy;
    if (!DisplacementWithinLimits(vx, vy)) continue;
    const long x0 = RoundedStart(point.x), y0 = RoundedStart(point.y);
    arrows.push_back({x0, y0, x0 + numeric::near(vx * gDisplacementScale), y0 + numeric::near(vy * gDisplacementScale)});
  }
  return arrows;
}
