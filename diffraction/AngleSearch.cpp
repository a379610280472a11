// The reciprocal-angle search and the hkl calculator's angle list.

#include "diffraction/AngleSearch.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "app/EncodeNumber.h"
#include "crystal/TCrystal.h"
#include "numeric/Directions.h"

TAngleSearchParameters gAngleSearchParameters;

namespace {

// The cross product of two reflections' indices gives the lattice direction perpendicular to both
// in a cell of any shape, so no cell metric is needed. (1 1 1) and (2 0 0) give (0 2 -2) before
// reduction. Swapping the arguments flips the sign.
TVector ZoneOfPair(const TVector& a, const TVector& b) {
  TVector z(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0);
  ReduceVector(z);
  return z;
}

}  // namespace

std::string TAngleSearchResult::Title() const {
  std::string title = "Matching Angles";
  // When both lists were cut, the title mentions just the matches.
  if (matchesCut)
    title += " (first 64 matches only)";
  else if (candidatesCut)
    title += " (first 1000 reflections only)";
  return title;
}

TAngleSearchResult FindMatchingAngles(const TCrystal& crystal, const TAtomScatteringFactor& factor,
                                      const TAngleSearchParameters& s) {
  TAngleSearchResult result;
  std::vector<TReciprocalSpaceRow> candidates;
  const float volume = crystal.mVolume;
  // Returning true from the callback moves on to the next reflection; false ends the enumeration.
  EnumerateReflectionShells(9, 9, 9, [&](int h, int k, int l) {
    TReciprocalSpaceRow c;
    c.hkl = TVector(static_cast<float>(h), static_cast<float>(k), static_cast<float>(l), 0);
    c.g = crystal.LengthOfRecipVector(c.hkl);
    // A zero length would make the spacing 1 / g infinite further down.
    if (c.g == 0) return true;
    if (s.excludeForbidden) {
      const float F = StructureFactorModulus(crystal, c.hkl, factor);
      // The comparison is negated so that a NaN amplitude is dropped too.
      if (!(47.874f / volume * F > 0.01f)) return true;
    }
    if (candidates.size() == TAngleSearchResult::kMaxCandidates) {
      result.candidatesCut = true;  // a reflection beyond the list's room
      return false;
    }
    candidates.push_back(c);
    return true;
  });
  // Sorting comes after the cut, so a full list holds the first 1000 accepted reflections in
  // enumeration order, not necessarily the 1000 shortest.
  SortReciprocalSpaceRows(candidates, TReciprocalSortKey::kG);
  // Percentages become absolute half-widths: ratio 1.5 with 5 percent gives 0.075, which accepts
  // ratios between 1.425 and 1.575.
  const float tolR = s.ratioTolerance * s.ratio / 100;
  const float tol1 = s.spacing1Tolerance * s.spacing1 / 100;
  const float tol2 = s.spacing2Tolerance * s.spacing2 / 100;
  const std::size_t n = candidates.size();
  // Both orders of a pair are visited, so method 0 can list it twice, the second time with its
  // members exchanged. A reflection paired with itself counts as angle 0.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t k = 0; k < n; ++k) {
      const auto& ci = candidates[i];
      const auto& ck = candidates[k];
      const float angle =
          k == i ? 0.0f : static_cast<float>(ReflectionAngleDegrees(crystal, ck.hkl, ci.hkl));
      if (!(std::fabs(s.angle - angle) < s.angleTolerance)) continue;
      const float di = 1 / ci.g, dk = 1 / ck.g;
      const TReciprocalSpaceRow* first = nullptr;
      const TReciprocalSpaceRow* second = nullptr;
      if (s.method == 0) {
        first = &ck;
        second = &ci;
      } else if (s.method == 1) {
        // With ratio 1.5, dk = 3 and di = 2 pass here and make ck the numerator; dk = 2 and di = 3
        // pass in the branch below, with the roles exchanged.
        if (std::fabs(dk / di - s.ratio) < tolR) {
          first = &ck;
          second = &ci;
        } else if (std::fabs(di / dk - s.ratio) < tolR) {
          first = &ci;
          second = &ck;
        }
      } else {
        if (std::fabs(dk - s.spacing1) < tol1 && std::fabs(di - s.spacing2) < tol2) {
          first = &ck;
          second = &ci;
        } else if (std::fabs(dk - s.spacing2) < tol2 && std::fabs(di - s.spacing1) < tol1) {
          first = &ci;
          second = &ck;
        }
      }
      if (!first) continue;
      TAngleMatch m;
      m.first = first->hkl;
      m.second = second->hkl;
      m.angle = angle;
      m.d1 = 1 / first->g;
      m.d2 = 1 / second->g;
      m.zoneAxis = ZoneOfPair(m.first, m.second);
      result.matches.push_back(m);
      // The flag is set on storing match 64, without looking whether another would follow.
      if (result.matches.size() == TAngleSearchResult::kMaxMatches) {
        result.matchesCut = true;
        return result;
      }
    }
  }
  return result;
}

std::string AngleMatchLabel(const TAngleMatch& m) {
  return ReflectionLabel(m.first) + "/" + ReflectionLabel(m.second);
}

std::string AngleSearchTableText(const TAngleSearchResult& result) {
  std::string text =
      "Reflection Pairs\tAngle [Deg.]\t|d1| [\u00C5]\t|d2| [\u00C5]\t|d1|/|d2|\tZone Axis\n";
  for (const TAngleMatch& m : result.matches) {
    text += AngleMatchLabel(m);
    for (float v : {m.angle, m.d1, m.d2, m.d1 / m.d2}) text += "\t" + EncodeNumber(v);
    text += "\t" + ReflectionLabel(m.zoneAxis) + "\n";
  }
  return text;
}

std::vector<TVector> SignVariants(const TVector& v) {
  std::vector<TVector> variants;
  const float hs[2] = {v.x, -v.x}, ks[2] = {v.y, -v.y}, ls[2] = {v.z, -v.z};
  // An index of 0 runs its loop once, which keeps duplicates out. (1 1 0) gives (1 1 0), (1 -1 0),
  // (-1 1 0) and (-1 -1 0), in that order.
  for (int a = 0; a < (v.x == 0 ? 1 : 2); ++a)
    for (int b = 0; b < (v.y == 0 ? 1 : 2); ++b)
      for (int c = 0; c < (v.z == 0 ? 1 : 2); ++c) variants.emplace_back(hs[a], ks[b], ls[c], 0);
  return variants;
}

std::vector<TAngleDataRecord> CalculateHKLAngles(const TCrystal& crystal, const TVector& p,
                                                 const TVector& q, std::string* problem) {
  std::vector<TAngleDataRecord> records;
  const auto zero = [](const TVector& v) { return v.x == 0 && v.y == 0 && v.z == 0; };
  const auto set = [&](const char* text) {
    if (problem) *problem = text;
  };
  // The positive tests sit inside a negation, so a NaN length or volume is turned away as well.
  if (!(crystal.mA > 0 && crystal.mB > 0 && crystal.mC > 0 && crystal.mVolume > 0 &&
        std::isfinite(crystal.mVolume))) {
    set("The cell lengths and angles do not make a cell.");
    return records;
  }
  if (zero(p) || zero(q)) {
    set("A reflection needs an index other than 0.");
    return records;
  }
  for (const TVector& a : SignVariants(p))
    for (const TVector& b : SignVariants(q)) {
      const double la = crystal.LengthOfRecipVector(a), lb = crystal.LengthOfRecipVector(b);
      const double c = crystal.ReciprocalDotProduct(a, b) / (la * lb);
      // Drops pairs within about 2.6 degrees of parallel or antiparallel (arccos 0.999), since
      // parallel reflections span no zone. It also keeps c inside the range acos accepts when
      // rounding pushes it past 1.
      if (1 - std::fabs(c) < 0.001) continue;
      TAngleDataRecord r;
      r.p = a;
      r.q = b;
      r.angle = static_cast<float>(std::acos(c) * 180 / std::numbers::pi);
      r.zoneAxis = ZoneOfPair(a, b);
      records.push_back(r);
    }
  return records;
}
