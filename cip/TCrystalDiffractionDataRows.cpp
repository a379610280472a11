/*
 * Turns a list of diffraction peaks into a sorted table of reflections and formats it as text.
 * FromReflections idealises the reciprocal cell for the plane group, collects the rows of one half
 * plane, numbers their symmetry groups in scan order and then sorts. Both sorts record their mode
 * first, because the grouping step that follows reads it to know which key the rows are ordered
 * by. CellText formats single cells, and Text builds the saved file from them.
 */
#include "cip/TCrystalDiffractionDataRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

#include "cip/ReflectionRowSorting.h"
#include "cip/TDiffractionPeaks.h"
#include "numeric/TReciprocalCell2D.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

TCrystalDiffractionDataRows TCrystalDiffractionDataRows::FromReflections(const TDiffractionPeaks& reflections,
                                                                         PlaneGroup planeGroup) {
  TCrystalDiffractionDataRows table;
  table.mPlaneGroup = planeGroup;
  if (!reflections.mReflections) return table;
  const long N = reflections.mReflections->mWidth;
  // The cell edges and angle the plane group's lattice implies.
  float A = reflections.mAStar, B = reflections.mBStar, theta = reflections.mGammaStar;
  const PlaneLattice lattice = PlaneLatticeOf(planeGroup);
  if (lattice != PlaneLattice::kOblique) theta = 90;
  // The two measured edges are averaged, so 0.20 and 0.21 both become 0.205.
  if (lattice == PlaneLattice::kSquare || lattice == PlaneLattice::kHexagonal)
    A = B = (reflections.mAStar + reflections.mBStar) / 2;
  // Has to follow the 90° set above for every lattice that is not oblique.
  if (lattice == PlaneLattice::kHexagonal) theta = 60;
  const TReciprocalCell2D<float> cell{A, B, std::cos(theta * float(std::numbers::pi) / 180)};
  for (long k = 0; k <= N / 2 - 2; ++k)
    for (long h = k == 0 ? 1 : -(N / 2 - 1); h <= N / 2 - 2; ++h) {
      const float amplitude = reflections.Amplitude(h, k);
      // Written as a negation so that a NaN amplitude is dropped too.
      if (!(amplitude > 0)) continue;
      TCrystalDiffractionDataRow row;
      row.h = std::int32_t(h), row.k = std::int32_t(k);
      const float fh = float(h), fk = float(k);
      // Rounding can bring the squared length slightly below 0, where the root would be NaN.
      row.dStar = std::sqrt(std::max(0.0f, cell.G2<G2Order::kCosineFirst>(fh, fk)));
      row.amplitude = amplitude;
      row.phase = float(double(reflections.Phase(h, k)) * 180 / std::numbers::pi);
      table.mRows.push_back(row);
    }
  // Numbering comes before the sort because it depends on row order: the first row of a group met
  // in the scan opens it.
  AssignReflectionGroups(table.mRows, planeGroup, std::int32_t(N), std::int32_t(reflections.mReflections->mHeight),
                         [](const TCrystalDiffractionDataRow& r) { return std::make_pair(r.h, r.k); });
  table.SortOnG();
  return table;
}

void TCrystalDiffractionDataRows::SortOnG() {
  mSortMode = SortMode::kDStar;
  SortReflectionRowsOnDStar(mRows);
  GroupSymmetryRelatedReflections();
}

void TCrystalDiffractionDataRows::SortOnAmplitude() {
  mSortMode = SortMode::kAmplitude;
  SortReflectionRowsOnAmplitude(mRows);
  GroupSymmetryRelatedReflections();
}

void TCrystalDiffractionDataRows::GroupSymmetryRelatedReflections() {
  // Renumbers the groups down the table, so a group number holds until the next sort.
  GroupReflectionRows(mRows, mSortMode == SortMode::kDStar);
}

std::string TCrystalDiffractionDataRows::CellText(long row, long column) const {
  // The row is checked against 1 before the cast, which would turn a negative row into a huge
  // unsigned number.
  if (row < 1 || static_cast<std::size_t>(row) > mRows.size()) return {};
  const TCrystalDiffractionDataRow& r = mRows[std::size_t(row - 1)];
  char text[64];
  switch (column) {
    case 1: std::snprintf(text, sizeof text, "[%3d,%3d]", r.h, r.k); break;
    case 2: platform::FormatInto(text, sizeof text, "%.3f", double(r.dStar)); break;
    case 3: platform::FormatInto(text, sizeof text, "%.2f", double(r.amplitude)); break;
    case 4: platform::FormatInto(text, sizeof text, "%.2f", double(r.phase)); break;
    default: return {};
  }
  return text;
}

std::string TCrystalDiffractionDataRows::Text() const {
  std::string text = "col/row\t[h,k]\td-star\tAmplitude\tPhase\n";
  for (std::size_t i = 0; i < mRows.size(); ++i) {
    text += std::to_string(i + 1);
    for (long column = 1; column <= 4; ++column) text += '\t' + CellText(long(i + 1), column);
    text += '\n';
  }
  return text;
}
