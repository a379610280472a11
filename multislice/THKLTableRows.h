#pragma once
// The rows of the [h,k,l] reflection table of a computed zone-axis pattern: one row per
// reflection with its Miller indices, reciprocal length d* [1/Å], amplitude and phase [degrees],
// and the number of its group of symmetry-related reflections. Rows sort on d* (rising) or on
// amplitude (falling); either sort then brings the rows of nearly equal key together by group.

#include <cstdint>
#include <string>
#include <vector>

#include "crystal/PlaneGroup.h"

class TArray;
class TDiffractionPattern;
struct TDPSimulationGeometry;

struct THKLRow {
  std::int32_t p = 0, q = 0;      // position in the zone plane (the transform's indices)
  std::int32_t h = 0, k = 0, l = 0;  // Miller indices
  float dStar = 0;       // [1/Å]
  float amplitude = 0;   // a pattern's squared modulus re² + im², or |F| of structure factors
  float phase = 0;       // atan2(im, re) [degrees]
  std::int32_t group = 0;
};

class THKLTableRows {
public:
  enum class SortMode { kDStar = 0, kAmplitude = 1 };

  // The pattern's reflections of modulus above 1, in their stored order, grouped for the plane
  // group, sorted on d*. Indices are the nearest integers of the pattern's index vectors.
  static THKLTableRows FromPattern(const TDiffractionPattern& pattern, PlaneGroup planeGroup);
  // The structure factors of a complex array (wrapped indices (p, q)) of modulus above 1 over
  // the half plane q ≥ 0 (p > 0 on q = 0), amplitude |F|; Miller indices the index matrix times
  // (p, q, 0), truncated toward zero; d* from the reciprocal cell a*, b*, cos γ*.
  static THKLTableRows FromStructureFactors(const TArray& factors, const TDPSimulationGeometry& geometry,
                                            PlaneGroup planeGroup);

  void SortOnG();
  void SortOnAmplitude();
  // Rows of nearly equal key (d* within 1e-4 1/Å, or equal amplitude) ordered by the other key,
  // rows of one group kept together; groups renumbered 1, 2, … down the table.
  void GroupSymmetryRelatedReflections();
  // The text file: a header line, then per row its number, indices, d*, amplitude and phase.
  std::string Text() const;

  std::vector<THKLRow> mRows;
  SortMode mSortMode = SortMode::kDStar;
  PlaneGroup mPlaneGroup = PlaneGroup::kP1;
};

// Gives each row a group number: a row whose position an earlier row of the plane group marked
// takes that row's number, otherwise the next new one, marking its own symmetry-related
// positions on a map of width × height with wrapped indices.
void AssignReflectionGroups(std::vector<THKLRow>& rows, PlaneGroup planeGroup, std::int32_t width,
                            std::int32_t height);
