#pragma once
// The tables of a crystal's reflections: the angles between its low-order reflections, and its
// reflections out to a chosen g with spacing, structure factor and two-beam extinction distance,
// sortable by g, structure factor or extinction distance; both as tab-separated text.
//
// Units: g [1/Å], d [Å], |F| [Å], extinction distance [Å], angles in degrees, voltage [kV].

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numeric/TVector.h"

class TCrystal;
struct TAtom;

// The electron scattering factor [Å] of an atom of the unit cell at g² [1/Å²], its thermal
// damping included.
using TAtomScatteringFactor = std::function<float(float g2, const TAtom& atom)>;

class TSpecimen;
// The specimen's electron scattering factors (the kind of fits in force), for the tables.
TAtomScatteringFactor SpecimenScatteringFactor(const TSpecimen& specimen);

// |Σ f·occ·exp(−2πi h·x)| over the unit cell's atoms; the factor is asked again only when the
// atom's type or thermal parameter differs from the previous atom's.
float StructureFactorModulus(const TCrystal& crystal, const TVector& hkl,
                             const TAtomScatteringFactor& factor);

// The order in which the tables meet reflections: shell n = max(|h|, |k|, |l|) = 0, 1, ...;
// inside it |h| upwards, +m before −m, then k, then l in the same way. visit returns false to
// stop.
void EnumerateReflectionShells(int hMax, int kMax, int lMax,
                               const std::function<bool(int h, int k, int l)>& visit);

// ---- Angles between reflections ----------------------------------------------------------
struct TAngleTable {
  static constexpr int kMaxReflections = 64;
  std::vector<TVector> reflections;  // sorted by g
  std::vector<float> g;
  // angles[i][j] as the table shows it: "0" on the diagonal, "%.2f" elsewhere.
  std::vector<std::vector<std::string>> cells;
};
// The first 64 reflections of shells 0 to 9 with |F| > 0.001 (000 left out), by g.
TAngleTable MakeAngleTable(const TCrystal& crystal, const TAtomScatteringFactor& factor);
// The angle [degrees] between two reflections: 0 or 180 within 0.001 of parallel.
double ReflectionAngleDegrees(const TCrystal& crystal, const TVector& a, const TVector& b);
// Header "col/row" and 64 column labels, then 64 rows of label and 64 cells.
std::string AngleTableText(const TAngleTable& table);

// ---- Reciprocal-space data ---------------------------------------------------------------
struct TReciprocalSpaceRow {
  TVector hkl;
  float g = 0, d = 0, structureFactor = 0, extinctionDistance = 0;
};
enum class TReciprocalSortKey { kG = 0, kStructureFactor = 1, kExtinctionDistance = 2 };

// One row for every distinct (g, |F|) with g ≤ gMax and |F| > 0.001, the first met in shell
// order, sorted by g. The index limits cover the whole sphere of gMax. The extinction distance
// is πV·cos θB/(λγ|F|), γ the relativistic factor; 0 for 000.
std::vector<TReciprocalSpaceRow> MakeReciprocalSpaceRows(const TCrystal& crystal,
                                                         const TAtomScatteringFactor& factor,
                                                         float kilovolts, float gMax);
// Shell sort (gaps n/2, n/4, ..., 1): g and extinction distance ascending, structure factor
// descending.
void SortReciprocalSpaceRows(std::vector<TReciprocalSpaceRow>& rows, TReciprocalSortKey key);
// "%3d%3d%3d" of the indices.
std::string ReflectionLabel(const TVector& hkl);
// Header "Reflection\td[Å]\tg[1/Å]\tS.F.\tEx.[Å]", then a row per reflection.
std::string ReciprocalSpaceTableText(const std::vector<TReciprocalSpaceRow>& rows);
