/*
 * Finds the cell that repeats along a zone axis and fills it with the crystal's atoms.
 * BuildSpecimenCell keeps the parent's cell for a plain [001] zone; otherwise the reflections
 * normal to the zone are listed and sorted, two become a* and b*, and their inverse gives the
 * edges that translated parent atoms are tested against. The search needs the sorted list, which
 * starts with (0 0 0), and the atom step needs the edges and translation ranges left by the
 * search. Index vectors stay on the parent's axes, so physical lengths and angles go through its
 * metric tensors. A failed search falls back to the parent's cell.
 */
#include "specimen/SpecimenCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/UserMessages.h"
#include "numeric/ShellSort.h"
#include "specimen/ProjectedPotential.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"
#include "numeric/TVector.h"
#include "platform/NumberText.h"

namespace {

using V3 = TIndexVector;

// Direct indices are multiplied through g and give A^2; reciprocal indices go through gStar and
// give 1/A^2.
struct TLatticeMetric {
  double g[3][3];      // real metric tensor
  double gStar[3][3];  // reciprocal metric tensor
  double volume;
};

TLatticeMetric MetricOf(const TParentLattice& p) {
  const double toRad = std::numbers::pi / 180.0;
  const double ca = std::cos(p.alpha * toRad), cb = std::cos(p.beta * toRad), cg = std::cos(p.gamma * toRad);
  TLatticeMetric m{};
  const double g[3][3] = {{p.a * p.a, p.a * p.b * cg, p.a * p.c * cb},
                          {p.a * p.b * cg, p.b * p.b, p.b * p.c * ca},
                          {p.a * p.c * cb, p.b * p.c * ca, p.c * p.c}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m.g[i][j] = g[i][j];
      // Taking the indices cyclically gives each cofactor its sign, so no separate sign factor
      // appears. For a cubic 4 A cell det is 4096 and gStar[0][0] = 16 * 16 / 4096 = 1/16.
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      m.gStar[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  // The determinant of the metric is the squared volume; the clamp keeps a slightly negative
  // rounding result from becoming NaN.
  m.volume = std::sqrt(std::max(det, 0.0));
  return m;
}

double MetricDot(const double (&t)[3][3], const V3& u, const V3& v) {
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += u[i] * t[i][j] * v[j];
  return s;
}

// Two reciprocal index triples give the direct-lattice direction normal to both, and two direct
// triples a reciprocal one. The volume factor is left out, so callers must scale the result where
// length matters.
V3 CrossOfIndices(const V3& u, const V3& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

V3 ScaledIndices(const V3& u, double s) { return {u[0] * s, u[1] * s, u[2] * s}; }

double PlainLength(const V3& u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); }

V3 IntegerDirectionOf(const V3& u) {
  TVector v{float(u[0]), float(u[1]), float(u[2]), 0.0f};
  v.SetIntegerDirection();
  return {v.x, v.y, v.z};
}

// Returns false with out untouched when the determinant is below 1e-12 in size.
bool Inverse3(const double (&m)[3][3], double (&out)[3][3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (std::abs(det) < 1e-12) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      out[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
    }
  return true;
}

// Rounds away from zero so that a range covers a fractional edge: 0.5 gives 1 and -0.5 gives -1. A
// component within 0.001 of an integer takes that integer, so noise such as 2.0004 does not add a
// layer of parent cells.
long RangeBound(double component) {
  const double nearest = std::round(component);
  if (std::abs(component - nearest) < 0.001) return long(nearest);
  return component >= 0 ? long(component + 1) : long(component - 1);
}

// The cell is reset before the atoms are copied, so parentAtoms must not be the atom list of that
// same cell. The reset also leaves searched false and the edge and reciprocal vectors at their
// unit defaults.
void UseParentCell(const TParentLattice& parent, const std::vector<TCellAtom>& parentAtoms, TSpecimenCell& cell) {
  const TLatticeMetric m = MetricOf(parent);
  cell = TSpecimenCell{};
  cell.a = parent.a, cell.b = parent.b, cell.c = parent.c;
  cell.alpha = parent.alpha, cell.beta = parent.beta, cell.gamma = parent.gamma;
  cell.aStar = std::sqrt(m.gStar[0][0]), cell.bStar = std::sqrt(m.gStar[1][1]), cell.cStar = std::sqrt(m.gStar[2][2]);
  cell.volume = m.volume;
  cell.atoms = parentAtoms;
  for (std::size_t i = 0; i < cell.atoms.size(); ++i) cell.atoms[i].parentIndex = int(i);
}

// Fills cell's geometry but not its atoms, and sets low and high to the parent translations to
// try. On an early false return the ranges are not set.
bool FindSpecimenUnitCell(const TParentLattice& parent, const TIndexVector& zone, const TSpecimenCellOptions& options,
                          TSpecimenCell& cell, long (&low)[3], long (&high)[3]) {
  const TLatticeMetric m = MetricOf(parent);
  auto list = SetPerpendicularReflections(zone, parent);
  SortPerpendicularReflections(list);
  const V3 t = IntegerDirectionOf(zone);
  const std::size_t n = list.size();
  if (n > 1) {
    bool hasA = false, hasB = false;
    for (std::size_t i = 1; i < n; ++i) {
      const V3& h = list[i].hkl;
      hasA |= std::abs(h[0] - 1) < 1e-4 && std::abs(h[1]) < 1e-4 && std::abs(h[2]) < 1e-4;
      hasB |= std::abs(h[0]) < 1e-4 && std::abs(h[1] - 1) < 1e-4 && std::abs(h[2]) < 1e-4;
    }
    // (1 0 0) and (0 1 0) are both normal to the zone only when it runs along c. The two tests
    // cover +c and -c, so such a zone is refused here and the caller takes the parent's cell.
    if (hasA && hasB) {
      if (MetricDot(m.g, t, CrossOfIndices({1, 0, 0}, {0, 1, 0})) > 0) return false;
      if (MetricDot(m.g, t, CrossOfIndices({1, 0, 0}, {0, -1, 0})) > 0) return false;
    }
  }
  if (n <= 2) return false;
  // Entry 0 is (0 0 0), so entry 1 is the shortest usable vector.
  V3 g1 = list[1].hkl, g2{};
  const double lg1 = std::sqrt(MetricDot(m.gStar, g1, g1));
  bool accepted = false;
  // Takes the shortest partner that makes an angle above 45 and up to about 90 degrees with g1 and
  // is right-handed with the zone; the margin to 90.2 admits right angles despite rounding. For a
  // cubic [110] zone, g1 = (0 0 1) accepts g2 = (1 -1 0), whose cross product is (1 1 0), but not
  // (-1 1 0).
  for (std::size_t k = 2; k < n && !accepted; ++k) {
    g2 = list[k].hkl;
    const double lg2 = std::sqrt(MetricDot(m.gStar, g2, g2));
    const double cosine = std::clamp(MetricDot(m.gStar, g1, g2) / (lg2 * lg1), -1.0, 1.0);
    const double angle = std::acos(cosine) * 180.0 / 3.1415927;  // π as the float 3.1415927, as the search has it
    accepted = angle > 45 && angle < 90.2 && MetricDot(m.g, t, CrossOfIndices(g1, g2)) > 0;
  }
  if (!accepted) return false;

  auto rlen = [&](const V3& u) { return std::sqrt(MetricDot(m.gStar, u, u)); };
  const double as = rlen(g1), bs = rlen(g2), cs = rlen(t);
  const double caS = MetricDot(m.gStar, g2, t) / (bs * cs), cbS = MetricDot(m.gStar, g1, t) / (as * cs),
               cgS = MetricDot(m.gStar, g1, g2) / (as * bs);
  const double volumeStar =
      as * bs * cs * std::sqrt(std::max(0.0, 1 - caS * caS - cbS * cbS - cgS * cgS + 2 * caS * cbS * cgS));
  if (!(volumeStar > 0)) return false;
  // Here s equals one over the size of the index product (g1 x g2) . t, which makes a1 . g1 and b1
  // . g2 equal to 1. In the cubic [110] example it is 1/2, so a1 = (0 0 1), b1 = (1/2 -1/2 0) and
  // c1 = (1 1 0).
  const double s = (1.0 / m.volume) / volumeStar;
  V3 a1 = ScaledIndices(CrossOfIndices(g2, t), s), b1 = ScaledIndices(CrossOfIndices(t, g1), s);
  const V3 c1 = CrossOfIndices(g1, g2);
  V3 tt = t;
  // Edges such as (1/2 -1/2 0) repeat only in projection. When the cell is sliced in depth, the
  // scaling is undone and a1 and b1 become whole-index vectors, which are true lattice
  // translations.
  if (options.slicesPerCell > 1 && (options.threeDCalculation || options.subSlicing)) {
    a1 = ScaledIndices(a1, 1 / s), b1 = ScaledIndices(b1, 1 / s);
    g1 = ScaledIndices(g1, s), g2 = ScaledIndices(g2, s), tt = ScaledIndices(t, s);
    const double la = PlainLength(a1), lb = PlainLength(b1);
    a1 = IntegerDirectionOf(a1), b1 = IntegerDirectionOf(b1);
    // Old and new edges are parallel, so the ratio of plain index lengths is the factor between
    // them. Applying it to g1 and g2 keeps a1 . g1 and b1 . g2 at 1: with b1 = (1 -1 0), g2
    // becomes (1/2 -1/2 0).
    g1 = ScaledIndices(g1, la / PlainLength(a1));
    g2 = ScaledIndices(g2, lb / PlainLength(b1));
  }
  cell.searched = true;
  cell.recipA = g1, cell.recipB = g2, cell.recipC = tt;
  cell.aStar = rlen(g1), cell.bStar = rlen(g2), cell.cStar = rlen(tt);
  cell.cellA = a1, cell.cellB = b1, cell.cellC = c1;
  for (int i = 0; i < 3; ++i) {
    // The extremes over the cell's eight corners bound the parent translations needed to fill it.
    // In the projected [110] example the second components are 0, -1 and 1, so y runs from -1 to
    // 1.
    const long A = RangeBound(a1[i]), B = RangeBound(b1[i]), C = RangeBound(c1[i]);
    const long corners[8] = {0, A, B, C, A + B, A + C, B + C, A + B + C};
    low[i] = *std::min_element(corners, corners + 8);
    high[i] = *std::max_element(corners, corners + 8);
  }
  auto len = [&](const V3& u) { return std::sqrt(MetricDot(m.g, u, u)); };
  cell.a = len(a1), cell.b = len(b1), cell.c = len(c1);
  auto angleOf = [&](const V3& u, const V3& v, double lu, double lv) {
    double cosine = MetricDot(m.g, u, v) / (lu * lv);
    // Tiny cosines are set to zero so that a right angle comes out as 90 degrees without rounding
    // noise.
    if (std::abs(cosine) < 1e-5) cosine = 0;
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
  };
  cell.alpha = angleOf(b1, c1, cell.b, cell.c);
  cell.beta = angleOf(a1, c1, cell.a, cell.c);
  cell.gamma = angleOf(a1, b1, cell.a, cell.b);
  const double rows[3][3] = {{a1[0], a1[1], a1[2]}, {b1[0], b1[1], b1[2]}, {c1[0], c1[1], c1[2]}};
  const double det = rows[0][0] * (rows[1][1] * rows[2][2] - rows[1][2] * rows[2][1]) -
                     rows[0][1] * (rows[1][0] * rows[2][2] - rows[1][2] * rows[2][0]) +
                     rows[0][2] * (rows[1][0] * rows[2][1] - rows[1][1] * rows[2][0]);
  // The determinant of the edges counts parent volumes: 1 for the projected [110] example, 2 for
  // its whole-index edges.
  cell.volume = std::abs(det) * m.volume;
  return cell.volume > 0;
}

// Moves each parent atom through the translation range, converts it to fractions of the new edges
// and keeps one copy per position. Edges that cannot be inverted leave the list empty without a
// message, and atoms beyond capacity are dropped.
void FindAtomsInNewUnitCell(const std::vector<TCellAtom>& parentAtoms, const TSpecimenCellOptions& options,
                            const long (&low)[3], const long (&high)[3], std::size_t capacity, TSpecimenCell& cell) {
  // q = (M^T)^-1 p with the rows of M the cell edges.
  const double mt[3][3] = {{cell.cellA[0], cell.cellB[0], cell.cellC[0]},
                           {cell.cellA[1], cell.cellB[1], cell.cellC[1]},
                           {cell.cellA[2], cell.cellB[2], cell.cellC[2]}};
  double toCell[3][3];
  cell.atoms.clear();
  if (!Inverse3(mt, toCell)) return;
  const double edges[3] = {cell.a, cell.b, cell.c};
  std::size_t expected = 0;
  for (const auto& atom : parentAtoms) expected += atom.occupancy != 0;
  for (long z = low[2]; z <= high[2]; ++z)
    for (long y = low[1]; y <= high[1]; ++y)
      for (long x = low[0]; x <= high[0]; ++x)
        for (std::size_t i = 0; i < parentAtoms.size(); ++i) {
          const TCellAtom& parentAtom = parentAtoms[i];
          if (!(parentAtom.occupancy > 0)) continue;
          const double p[3] = {parentAtom.x + x, parentAtom.y + y, parentAtom.z + z};
          double q[3];
          bool inside = true;
          for (int r = 0; r < 3; ++r) {
            q[r] = toCell[r][0] * p[0] + toCell[r][1] * p[1] + toCell[r][2] * p[2];
            if (options.threeDCalculation) {
              // Every translate is folded into the cell, so none is outside; the duplicate test
              // below removes the repeats.
              q[r] = numeric::one(float(q[r]));
            } else {
              // Fractions are compared in A along the edge. With a 4 A edge and a 0.05 A
              // tolerance, -0.001 becomes 0 and is kept, while 0.99 becomes 1 and is rejected, so
              // a boundary atom is counted on one face only.
              if (std::abs(q[r]) * edges[r] < options.tolerance) q[r] = 0;
              if (std::abs(1 - q[r]) * edges[r] < options.tolerance) q[r] = 1;
              inside = inside && q[r] >= 0 && q[r] < 1;
            }
          }
          if (!inside || cell.atoms.size() >= capacity) continue;
          // Only atoms of the same element can be duplicates, so different elements sharing a
          // mixed site all stay.
          const bool duplicate = std::any_of(cell.atoms.begin(), cell.atoms.end(), [&](const TCellAtom& found) {
            if (found.atomicNumber != parentAtom.atomicNumber) return false;
            const double d[3] = {found.x - q[0], found.y - q[1], found.z - q[2]};
            for (int r = 0; r < 3; ++r)
              if (std::abs(d[r]) * edges[r] >= options.tolerance) return false;
            return true;
          });
          if (duplicate) continue;
          TCellAtom atom = parentAtom;
          atom.x = q[0], atom.y = q[1], atom.z = q[2];
          atom.parentIndex = int(i);
          cell.atoms.push_back(atom);
        }
  char text[160];
  const std::size_t found = cell.atoms.size();
  if (found < expected) {
    std::snprintf(text, sizeof text, "Failed to find %ld atom(s) for the transformed cell !!",
                  long(parentAtoms.size()) - long(found));
    // An excess is reported only for a projected cell, because a cell with whole-index edges may
    // hold several parent cells.
    PutMessage(text);
  } else if (found > expected && !options.threeDCalculation && !options.subSlicing) {
    std::snprintf(text, sizeof text, "Error : Transformed cell contains %ld more atoms than original.",
                  long(found) - long(parentAtoms.size()));
    PutMessage(text);
  }
}

}  // namespace

std::vector<TZoneReflection> SetPerpendicularReflections(const TIndexVector& zone, const TParentLattice& parent) {
  const long u = long(zone[0]), v = long(zone[1]), w = long(zone[2]);
  const TLatticeMetric m = MetricOf(parent);
  std::vector<TZoneReflection> list;
  auto add = [&](double h, double k, double l) {
    if (list.size() >= 10000) return;
    const V3 hkl{h, k, l};
    list.push_back({hkl, float(MetricDot(m.gStar, hkl, hkl))});
  };
  // Solves the zone equation for the remaining index and accepts whole results only. For zone
  // [112], h = k = 1 gives l = -1, while h = 1, k = 0 gives -1/2 and is skipped.
  auto third = [](long numerator, long denominator, double& out) {
    const float q = float(numerator) / float(denominator);
    if (q != std::trunc(q)) return false;
    out = q;
    return true;
  };
  for (long i = -15; i <= 15; ++i)
    for (long j = -15; j <= 15; ++j) {
      double x = 0;
      // The cases are ordered so that the index solved for has a nonzero zone component as its
      // divisor. That index may go beyond 15: [111] with h = k = 15 gives l = -30.
      if (u == 0 && v == 0) add(i, j, 0);
      else if (u == 0 && w == 0) add(i, 0, j);
      else if (u == 0) { if (third(-(j * v), w, x)) add(i, j, x); }
      else if (v == 0 && w == 0) add(0, i, j);
      else if (v == 0) { if (third(-(j * u), w, x)) add(j, i, x); }
      else if (w == 0) { if (third(-(j * u), v, x)) add(j, x, i); }
      else if (third(-(i * u + j * v), w, x)) add(i, j, x);
    }
  return list;
}

// A vector and its negative have equal lengths, so the order in which ties end up decides which
// one becomes g1, and with it the signs of the cell edges.
void SortPerpendicularReflections(std::vector<TZoneReflection>& list) {
  numeric::ShellSort(list.data(), long(list.size()), [](const TZoneReflection& a, const TZoneReflection& b) {
    return a.lengthSquared > b.lengthSquared;
  });
}

// The zone is compared exactly, so [002] or [00-1] does not pass, though the search then refuses
// it and the parent's cell is used after all.
bool IsParentCellZone(const TParentLattice& parent, const TIndexVector& zone) {
  return zone[0] == 0 && zone[1] == 0 && zone[2] == 1 && std::abs(parent.alpha - 90) < 0.01 &&
         std::abs(parent.beta - 90) < 0.01;
}

bool BuildSpecimenCell(const TParentLattice& parent, const std::vector<TCellAtom>& parentAtoms,
                       const TIndexVector& zone, const TSpecimenCellOptions& options, TSpecimenCell& cell,
                       const char* failureFormat) {
  if (IsParentCellZone(parent, zone)) {
    UseParentCell(parent, parentAtoms, cell);
    return true;
  }
  // The search works on a local cell, so a failed attempt leaves no partial geometry in the
  // caller's cell.
  long low[3], high[3];
  TSpecimenCell found;
  if (FindSpecimenUnitCell(parent, zone, options, found, low, high)) {
    const double parentVolume = MetricOf(parent).volume;
    // Allows twice the atom count implied by the volume ratio, which is taken as at least 1, so
    // that surplus atoms can still be found and reported.
    const auto capacity =
        std::size_t(parentAtoms.size() * std::max(1L, numeric::near(float(found.volume / parentVolume + 0.5))) * 2);
    FindAtomsInNewUnitCell(parentAtoms, options, low, high, capacity, found);
    cell = std::move(found);
    return true;
  }
  if (failureFormat != nullptr) {
    char text[200];
    platform::FormatInto(text, sizeof text, failureFormat, numeric::near(float(zone[0])), numeric::near(float(zone[1])),
                         numeric::near(float(zone[2])));
    PutMessage(text);
  }
  UseParentCell(parent, parentAtoms, cell);
  return false;
}

// The crystal holds its angles in radians, while TParentLattice takes degrees.
TParentLattice ParentLatticeOf(const TCrystal& crystal) {
  const double toDegrees = 180.0 / std::numbers::pi;
  return {crystal.mA, crystal.mB, crystal.mC, crystal.mAlpha * toDegrees, crystal.mBeta * toDegrees,
          crystal.mGamma * toDegrees};
}

std::vector<TCellAtom> ParentAtomsOf(const TCrystal& crystal) {
  std::vector<TCellAtom> atoms;
  // The smaller of the stored count and the list's size is used, and a negative count gives no
  // atoms.
  const auto count = std::min<std::size_t>(std::size_t(std::max(crystal.mNumAtoms, 0)), crystal.mGeneratedAtoms.size());
  for (std::size_t i = 0; i < count; ++i) {
    const TAtom& a = crystal.mGeneratedAtoms[i];
    atoms.push_back(
        {a.x, a.y, a.z, a.atomicNumber, a.debyeWaller, a.occupancy, a.symbol ? a.symbol : "", int(i), a.type});
  }
  return atoms;
}

TPotentialCell PotentialCellOf(const TSpecimenCell& cell) {
  const double gamma = cell.gamma * std::numbers::pi / 180.0;
  return {cell.aStar, cell.bStar, std::cos(gamma), std::sin(gamma), cell.volume};
}

// Types are matched by atomic number alone and appended to what the list already holds, so
// existing entries keep their numbers. With an empty list, Sr, Ti, O, O get 1, 2, 3, 3. Each atom
// carries its own thermal parameter, so atoms of one type may differ in it.
std::vector<TPotentialAtom> PotentialAtomsOf(const TSpecimenCell& cell, std::vector<TAtomTypeKey>& types) {
  std::vector<TPotentialAtom> atoms;
  for (const auto& a : cell.atoms) {
    std::size_t t = 0;
    while (t < types.size() && types[t].z != a.atomicNumber) ++t;
    if (t == types.size()) types.push_back({a.symbol, a.atomicNumber});
    atoms.push_back({a.x, a.y, a.z, short(t + 1), short(a.atomicNumber), a.thermal, a.occupancy});
  }
  return atoms;
}
