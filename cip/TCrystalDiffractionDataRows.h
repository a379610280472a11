#pragma once
// The rows of the [h,k] table of a crystal image's reflection list: one row per reflection of
// one half of reciprocal space (without (0, 0)) with its indices, reciprocal length d* (in the
// list's reciprocal unit, on the cell the plane group idealises), amplitude and phase [degrees],
// and the number of its group of symmetry-related reflections for the plane group (1 to 17).
// Rows sort on d* (rising) or on amplitude (falling); either sort then brings the rows of
// nearly equal key together by group.

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/PlaneGroup.h"

class TDiffractionPeaks;

struct TCrystalDiffractionDataRow {
  std::int32_t h = 0, k = 0;
  float dStar = 0;
  float amplitude = 0;
  float phase = 0;  // [degrees]
  std::int32_t group = 0;
};

class TCrystalDiffractionDataRows {
public:
  enum class SortMode { kDStar = 0, kAmplitude = 1 };

  // The reflections of amplitude above 0, scanned k = 0 … N/2 − 2 and h = −(N/2 − 1) … N/2 − 2
  // (h ≥ 1 on k = 0) for the list's N × N array, grouped in scan order, sorted on d*.
  static TCrystalDiffractionDataRows FromReflections(const TDiffractionPeaks& reflections, PlaneGroup planeGroup);

  void SortOnG();
  void SortOnAmplitude();
  void GroupSymmetryRelatedReflections();

  // The text of cell (row, column), both from 1: "[%3d,%3d]", d* "%.3f", amplitude and phase
  // "%.2f"; empty outside the table.
  std::string CellText(long row, long column) const;
  // The saved file: "col/row" and the column labels, then each row's number and cells, tab
  // separated.
  std::string Text() const;

  std::vector<TCrystalDiffractionDataRow> mRows;
  SortMode mSortMode = SortMode::kDStar;
  PlaneGroup mPlaneGroup = PlaneGroup::kP1;
};
