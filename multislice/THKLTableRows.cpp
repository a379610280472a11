/*
 * Builds the reflection table either from a pattern's stored reflections or from a complex array
 * of structure factors, and writes it out as tab-separated text. Both routes drop weak values,
 * fill one row per remaining reflection, assign the symmetry groups and finish with the sort on
 * d*. A sort records its mode, orders the rows and then regroups them, and the regrouping depends
 * on that mode. Group numbers must exist before the first sort.
 */
#include "multislice/THKLTableRows.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "cip/ReflectionRowSorting.h"
#include "numeric/TReciprocalCell2D.h"
#include "multislice/TDiffractionPattern.h"
#include "numeric/TArray.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/NumberText.h"

namespace {

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
long NearestWhole(float v) { return std::lround(v); }

}  // namespace

// Forwards to the overload that takes a position accessor, handing it each row's (p, q) rather
// than its Miller indices.
void AssignReflectionGroups(std::vector<THKLRow>& rows, PlaneGroup planeGroup, std::int32_t width,
                            std::int32_t height) {
  AssignReflectionGroups(rows, planeGroup, width, height, [](const THKLRow& r) { return std::make_pair(r.p, r.q); });
}

THKLTableRows THKLTableRows::FromPattern(const TDiffractionPattern& pattern, PlaneGroup planeGroup) {
  THKLTableRows table;
  table.mPlaneGroup = planeGroup;
  const TReciprocalCell2D<double> cell{pattern.AStar(), pattern.BStar(), pattern.CosGammaStar()};
  for (const TDPReflection& r : pattern.Reflections()) {
    const double re = r.re, im = r.im;
    // Written as a negated comparison so that a NaN modulus is dropped too. A modulus of exactly
    // 1, such as 0.6 and 0.8, is also left out.
    if (!(std::hypot(re, im) > 1)) continue;
    THKLRow row;
    // Index vectors come out of a float matrix product (2.9999998 for 3): the nearest integer.
    row.p = static_cast<std::int32_t>(NearestWhole(r.hk.x));
    row.q = static_cast<std::int32_t>(NearestWhole(r.hk.y));
    row.h = static_cast<std::int32_t>(NearestWhole(r.hkl.x));
    row.k = static_cast<std::int32_t>(NearestWhole(r.hkl.y));
    row.l = static_cast<std::int32_t>(NearestWhole(r.hkl.z));
    const double p = row.p, q = row.q;
    // Rounding can push a squared length near zero slightly below it; the clamp keeps the square
    // root from giving NaN.
    row.dStar = static_cast<float>(std::sqrt(std::max(0.0, cell.G2<G2Order::kCosineFirst>(p, q))));
    // For re = 3 and im = 4 this stores 25, where FromStructureFactors stores 5; the phase is
    // 53.13 degrees in both.
    row.amplitude = static_cast<float>(re * re + im * im);
    row.phase = static_cast<float>(std::atan2(im, re) * 180 / std::numbers::pi);
    table.mRows.push_back(row);
  }
  AssignReflectionGroups(table.mRows, planeGroup, pattern.TransformWidth(), pattern.TransformHeight());
  table.SortOnG();
  return table;
}

THKLTableRows THKLTableRows::FromStructureFactors(const TArray& F, const TDPSimulationGeometry& g,
                                                  PlaneGroup planeGroup) {
  THKLTableRows table;
  table.mPlaneGroup = planeGroup;
  // A real or empty array gives a table with no rows, with the plane group already set.
  if (!F.mIsComplex || F.IsEmpty()) return table;
  const TReciprocalCell2D<double> cell{g.aStar, g.bStar, g.cosGammaStar};
  const long W = F.mWidth, H = F.mHeight;
  // Starting at p = 1 on the row q = 0 leaves out the origin and the negative half of that row.
  // For an 8 x 8 array q runs from 0 to 3, and p from 1 to 3 on the first row and from -4 to 3 on
  // the others.
  for (long q = 0; q <= H / 2 - 1; ++q)
    for (long p = q == 0 ? 1 : -W / 2; p <= W / 2 - 1; ++p) {
      const float* f = F.GetRealHK(p, q);
      const double re = f[0], im = f[1];
      if (!(std::hypot(re, im) > 1)) continue;
      THKLRow row;
      row.p = std::int32_t(p), row.q = std::int32_t(q);
      const TVector hkl = g.indexMatrix * TVector(float(p), float(q), 0, 0);
      row.h = static_cast<std::int32_t>(hkl.x);
      row.k = static_cast<std::int32_t>(hkl.y);
      row.l = static_cast<std::int32_t>(hkl.z);
      const double dp = double(p), dq = double(q);
      row.dStar = static_cast<float>(std::sqrt(std::max(0.0, cell.G2<G2Order::kCosineFirst>(dp, dq))));
      row.amplitude = static_cast<float>(std::hypot(re, im));
      row.phase = static_cast<float>(std::atan2(im, re) * 180 / std::numbers::pi);
      table.mRows.push_back(row);
    }
  AssignReflectionGroups(table.mRows, planeGroup, std::int32_t(W), std::int32_t(H));
  table.SortOnG();
  return table;
}

void THKLTableRows::SortOnG() {
  // The mode must be set before the grouping call, which reads it to choose the key whose
  // near-equal rows are brought together.
  mSortMode = SortMode::kDStar;
  SortReflectionRowsOnDStar(mRows);
  GroupSymmetryRelatedReflections();
}

void THKLTableRows::SortOnAmplitude() {
  mSortMode = SortMode::kAmplitude;
  SortReflectionRowsOnAmplitude(mRows);
  GroupSymmetryRelatedReflections();
}

void THKLTableRows::GroupSymmetryRelatedReflections() { GroupReflectionRows(mRows, mSortMode == SortMode::kDStar); }

std::string THKLTableRows::Text() const {
  std::string text = "col/row\t[h,k,l]\td-star\tAmplitude\tPhase\n";
  char line[128];
  for (std::size_t i = 0; i < mRows.size(); ++i) {
    const THKLRow& r = mRows[i];
    // Row numbers start at 1 and follow the current sort order. Amplitude and phase are rounded
    // for the text only; the rows keep their fractions.
    platform::FormatInto(line, sizeof line, "%ld\t%3d %3d %3d\t%.3f\t%ld\t%ld\n", long(i + 1), r.h, r.k, r.l,
                         double(r.dStar), NearestWhole(r.amplitude), NearestWhole(r.phase));
    text += line;
  }
  return text;
}
