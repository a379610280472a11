// The angle and reciprocal-space tables of a crystal's reflections.

#include "diffraction/ReflectionTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "crystal/TCrystal.h"
#include "numeric/ElectronConstants.h"
#include "numeric/ShellSort.h"
#include "specimen/TSpecimen.h"
#include "platform/FormatText.h"

namespace {

// Walks a crystal's index triples shell by shell, computes |F| for each and turns the ones that
// scatter into sorted rows and tab-separated text. Both table builders hand
// EnumerateReflectionShells a callback that filters and collects; its return value decides whether
// the walk goes on. |F| comes from StructureFactorModulus through a factor function supplied by
// the caller, so the tables do not depend on where the factors come from. Sorting happens after
// the walk, because which reflections are kept depends on the order in which they are met.
constexpr double kTablePi = std::numbers::pi;

template <typename Less>
void ShellSortRows(std::vector<TReciprocalSpaceRow>& rows, Less exchange) {
  numeric::ShellSort(rows.data(), static_cast<long>(rows.size()), exchange);
}

}  // namespace

// The returned function holds a reference to the specimen, not a copy, so the specimen must
// outlive it.
TAtomScatteringFactor SpecimenScatteringFactor(const TSpecimen& specimen) {
  return [&specimen](float g2, const TAtom& a) {
    return specimen.ScatteringFactor(g2, a.type, a.atomicNumber, a.debyeWaller);
  };
}

// Sums the atoms' waves as real and imaginary parts. Two equal atoms at x = 0 and x = 0.5 have
// phases 0 and π for h = 1 and cancel; for h = 2 the phases are 0 and 2π and they add to 2f.
float StructureFactorModulus(const TCrystal& c, const TVector& hkl,
                             const TAtomScatteringFactor& factor) {
  const float g = c.LengthOfRecipVector(hkl);
  const float g2 = g * g;
  // The stored count and the array may differ, so the smaller one bounds the loop; a negative
  // count gives no atoms and a modulus of 0.
  const int atoms =
      std::min<int>(std::max<int>(c.mNumAtoms, 0), static_cast<int>(c.mGeneratedAtoms.size()));
  float re = 0, im = 0, f = 0;
  for (int i = 0; i < atoms; ++i) {
    const TAtom& a = c.mGeneratedAtoms[static_cast<std::size_t>(i)];
    // The test for i == 0 comes first because it keeps i - 1 from being read there. A factor that
    // depended on another atom field, such as occupancy, would be carried over stale from the
    // previous atom.
    if (i == 0 || a.type != c.mGeneratedAtoms[static_cast<std::size_t>(i - 1)].type ||
        a.debyeWaller != c.mGeneratedAtoms[static_cast<std::size_t>(i - 1)].debyeWaller)
      f = factor(g2, a);
    const float phase = 2 * std::numbers::pi_v<float> * (hkl.x * a.x + hkl.y * a.y + hkl.z * a.z);
    re += f * a.occupancy * std::cos(phase);
    im -= f * a.occupancy * std::sin(phase);
  }
  return std::sqrt(re * re + im * im);
}

// Each shell runs over the whole cube up to n and skips its inside. Shell 1 starts (0,0,1),
// (0,0,-1), (0,1,0), (0,1,1), (0,1,-1), (0,-1,0). A zero index gets one pass of its sign loop, so
// no triple is visited twice.
void EnumerateReflectionShells(int hMax, int kMax, int lMax,
                               const std::function<bool(int, int, int)>& visit) {
  const int nMax = std::max({hMax, kMax, lMax});
  for (int n = 0; n <= nMax; ++n)
    for (int mh = 0; mh <= std::min(n, hMax); ++mh)
      for (int sh = 0; sh < (mh == 0 ? 1 : 2); ++sh)
        for (int mk = 0; mk <= std::min(n, kMax); ++mk)
          for (int sk = 0; sk < (mk == 0 ? 1 : 2); ++sk)
            for (int ml = 0; ml <= std::min(n, lMax); ++ml)
              for (int sl = 0; sl < (ml == 0 ? 1 : 2); ++sl) {
                // A triple whose largest index is below n was visited in an earlier shell.
                if (std::max({mh, mk, ml}) != n) continue;
                if (!visit(sh ? -mh : mh, sk ? -mk : mk, sl ? -ml : ml)) return;
              }
}

double ReflectionAngleDegrees(const TCrystal& c, const TVector& a, const TVector& b) {
  const double la = c.LengthOfRecipVector(a), lb = c.LengthOfRecipVector(b);
  if (la == 0 || lb == 0) return 0;
  const double cosine = c.ReciprocalDotProduct(a, b) / (la * lb);
  // Cosines beyond ±0.999 snap to 0 or 180, so directions less than about 2.6° apart read as
  // parallel. This also catches a cosine that rounding pushed past ±1, where acos would give NaN.
  if (1 - std::fabs(cosine) < 0.001) return cosine > 0 ? 0 : 180;
  return std::acos(cosine) * 180 / kTablePi;
}

TAngleTable MakeAngleTable(const TCrystal& crystal, const TAtomScatteringFactor& factor) {
  std::vector<TReciprocalSpaceRow> found;
  EnumerateReflectionShells(9, 9, 9, [&](int h, int k, int l) {
    // 000 has no direction, so it can form no angle; returning true moves on to the next triple.
    if (h == 0 && k == 0 && l == 0) return true;
    TReciprocalSpaceRow row;
    row.hkl = TVector(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), 0);
    row.structureFactor = StructureFactorModulus(crystal, row.hkl, factor);
    if (row.structureFactor > 0.001f) {
      row.g = crystal.LengthOfRecipVector(row.hkl);
      found.push_back(row);
    }
    // Tested after the push, so the walk ends with exactly 64 rows. These are the first 64 met,
    // not the 64 of smallest g; the sort below only orders them.
    return found.size() < TAngleTable::kMaxReflections;
  });
  SortReciprocalSpaceRows(found, TReciprocalSortKey::kG);
  TAngleTable table;
  for (const auto& r : found) {
    table.reflections.push_back(r.hkl);
    table.g.push_back(r.g);
  }
  const std::size_t n = found.size();
  // The cells use the same index as reflections and g, so the three must stay in the same order.
  table.cells.assign(n, std::vector<std::string>(n));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      table.cells[i][j] = i == j ? "0"
                                 : platform::FormatText("%.2f", ReflectionAngleDegrees(crystal, table.reflections[i],
                                                                                       table.reflections[j]));
  return table;
}

std::string ReflectionLabel(const TVector& v) {
  char text[48];
  // Indices are held as floats, so they are rounded; a plain cast would turn 1.9999 into 1. (1,
  // -1, 0) gives "  1 -1  0".
  std::snprintf(text, sizeof text, "%3d%3d%3d", static_cast<int>(std::lround(v.x)),
                static_cast<int>(std::lround(v.y)), static_cast<int>(std::lround(v.z)));
  return text;
}

// The size is fixed at 64 by 64 whatever was found. With 10 reflections, column 11 is headed "C11"
// and row 11 "R11", and their cells stay empty but keep their tabs, so the columns still line up.
std::string AngleTableText(const TAngleTable& table) {
  const int size = TAngleTable::kMaxReflections;
  const std::size_t n = table.reflections.size();
  std::string text = "col/row";
  for (int j = 0; j < size; ++j)
    text += "\t" + (static_cast<std::size_t>(j) < n ? ReflectionLabel(table.reflections[j])
                                                     : "C" + std::to_string(j + 1));
  text += "\n";
  for (int i = 0; i < size; ++i) {
    const auto row = static_cast<std::size_t>(i);
    text += row < n ? ReflectionLabel(table.reflections[row]) : "R" + std::to_string(i + 1);
    for (int j = 0; j < size; ++j) {
      text += "\t";
      if (row < n && static_cast<std::size_t>(j) < n) text += table.cells[row][static_cast<std::size_t>(j)];
    }
    text += "\n";
  }
  return text;
}

std::vector<TReciprocalSpaceRow> MakeReciprocalSpaceRows(const TCrystal& c,
                                                         const TAtomScatteringFactor& factor,
                                                         float kV, float gMax) {
  std::vector<TReciprocalSpaceRow> rows;
  // Written as negations so that NaN is refused along with zero and negative values.
  if (!(gMax > 0) || !(kV > 0)) return rows;
  // |h| = |g·a| ≤ gMax·a: these limits hold every reflection of the sphere.
  const auto limit = [&](float length) {
    // For gMax = 2 and an axis of 4.05 Å the limit is ceil(8.1) = 9. The cap of 200 bounds the
    // walk for large cells.
    return static_cast<int>(std::min(std::ceil(gMax * length), 200.0f));
  };
  const int hMax = limit(c.mA), kMax = limit(c.mB), lMax = limit(c.mC);
  const double lambda = static_cast<float>(ElectronWavelength(kV));
  const double gamma = RelativisticGamma(kV);
  EnumerateReflectionShells(hMax, kMax, lMax, [&](int h, int k, int l) {
    TReciprocalSpaceRow row;
    row.hkl = TVector(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), 0);
    row.g = c.LengthOfRecipVector(row.hkl);
    // Skips this triple but goes on, since later ones may still lie inside the sphere.
    if (row.g > gMax) return true;
    row.structureFactor = StructureFactorModulus(c, row.hkl, factor);
    if (!(row.structureFactor > 0.001f)) return true;
    // Symmetry-equivalent reflections share g and |F|, so only the first met gets a row; unrelated
    // ones that agree in both merge too. The |F| tolerance is relative above 1: for |F| = 20 it is
    // 0.002.
    for (const auto& r : rows)
      if (std::fabs(r.g - row.g) <= 1e-5f &&
          std::fabs(r.structureFactor - row.structureFactor) <=
              1e-4f * std::max(1.0f, r.structureFactor))
        return true;
    // 000 keeps d and the extinction distance at 0, which avoids dividing by g = 0.
    if (row.g > 0) {
      row.d = 1 / row.g;
      // From sin θ = λg/2. The max keeps the root real when λg exceeds 2 and no Bragg angle
      // exists.
      const double cosTheta = std::sqrt(std::max(0.0, 1 - lambda * lambda * row.g * row.g / 4));
      row.extinctionDistance = static_cast<float>(kTablePi * c.mVolume * cosTheta /
                                                  (lambda * gamma * row.structureFactor));
    }
    rows.push_back(row);
    return true;
  });
  SortReciprocalSpaceRows(rows, TReciprocalSortKey::kG);
  return rows;
}

// Each predicate is true when a belongs after b, the reverse of what std::sort expects. The
// structure-factor one is also true for equal values, so it is no strict ordering and must not be
// passed to a standard sort.
void SortReciprocalSpaceRows(std::vector<TReciprocalSpaceRow>& rows, TReciprocalSortKey key) {
  switch (key) {
    case TReciprocalSortKey::kG:
      ShellSortRows(rows, [](const auto& a, const auto& b) { return a.g > b.g; });
      break;
    case TReciprocalSortKey::kStructureFactor:
      ShellSortRows(rows, [](const auto& a, const auto& b) {
        return a.structureFactor <= b.structureFactor;
      });
      break;
    case TReciprocalSortKey::kExtinctionDistance:
      ShellSortRows(rows, [](const auto& a, const auto& b) {
        return a.extinctionDistance > b.extinctionDistance;
      });
      break;
  }
}

std::string ReciprocalSpaceTableText(const std::vector<TReciprocalSpaceRow>& rows) {
  std::string text = "Reflection\td[\u00C5]\tg[1/\u00C5]\tS.F.\tEx.[\u00C5]\n";
  for (const auto& r : rows)
    text += ReflectionLabel(r.hkl) + "\t" + platform::FormatText("%.2f", r.d) + "\t" +
            platform::FormatText("%.2f", r.g) + "\t" + platform::FormatText("%.2f", r.structureFactor) + "\t" +
            platform::FormatText("%.0f", r.extinctionDistance) + "\n";
  return text;
}
