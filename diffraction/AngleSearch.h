#pragma once
// Searches among a crystal's reflections for pairs that match a measured angle and spacings (or
// a spacing ratio), and the hkl calculator's angles between the sign variants of two
// reflections, with the zone axis each pair spans.
//
// Units: spacings [Å], angles in degrees.

#include <cstdint>
#include <string>
#include <vector>

#include "numeric/TVector.h"
#include "diffraction/ReflectionTables.h"

class TCrystal;

struct TAngleSearchParameters {
  float angle = 45.0f, angleTolerance = 5.0f;           // degrees, absolute
  float spacing1 = 2.0f, spacing1Tolerance = 2.0f;      // Å, percent
  float spacing2 = 2.0f, spacing2Tolerance = 2.0f;      // Å, percent
  float ratio = 1.5f, ratioTolerance = 5.0f;            // d1/d2, percent
  bool excludeForbidden = true;
  std::int32_t method = 0;  // 0 angle only, 1 angle and ratio, 2 angle and both spacings
};
// The program-wide parameters, kept between searches.
extern TAngleSearchParameters gAngleSearchParameters;

struct TAngleMatch {
  TVector first, second;  // the first matches spacing 1 (or the ratio's numerator)
  float angle = 0, d1 = 0, d2 = 0;
  TVector zoneAxis;  // first × second, reduced
};

struct TAngleSearchResult {
  static constexpr std::size_t kMaxCandidates = 1000;
  static constexpr std::size_t kMaxMatches = 64;
  std::vector<TAngleMatch> matches;
  bool candidatesCut = false;  // the candidate list reached its limit
  bool matchesCut = false;     // the match list reached its limit
  // "Matching Angles", with a note when a list was cut short.
  std::string Title() const;
};

// The candidates (shells 0 to 9 without 000; with excludeForbidden only those with
// 47.874/V·|F| > 0.01), sorted by |g|, then every ordered pair that matches.
TAngleSearchResult FindMatchingAngles(const TCrystal& crystal, const TAtomScatteringFactor& factor,
                                      const TAngleSearchParameters& parameters);
// "%3d%3d%3d/%3d%3d%3d" of the pair.
std::string AngleMatchLabel(const TAngleMatch& match);
// Header "Reflection Pairs" and the five column labels; a row of six fields per match.
std::string AngleSearchTableText(const TAngleSearchResult& result);

// ---- The hkl calculator ------------------------------------------------------------------
struct TAngleDataRecord {
  TVector p, q, zoneAxis;
  float angle = 0;
};
// Every sign variant of the vector: the given signs first, h outermost; a zero only once.
std::vector<TVector> SignVariants(const TVector& v);
// The angles between all variants of p and of q, parallel and antiparallel pairs left out.
// Empty (and *problem says why) for a zero reflection or a cell that is not positive.
std::vector<TAngleDataRecord> CalculateHKLAngles(const TCrystal& crystal, const TVector& p,
                                                 const TVector& q, std::string* problem);
