#pragma once
// The 17 plane groups and the 22 settings by which the diffraction-data analysis names them (a
// group in an alternative setting counts as a setting of its own), with the reflections each
// setting relates to a reflection (h, k) and how their phases follow from the first one's.

#include <array>
#include <string_view>
#include <vector>

// The plane groups in their usual order, numbered 1 to 17 as the menus and tables number them.
enum class PlaneGroup : int {
  kP1 = 1, kP2, kPm, kPg, kCm, kPmm, kPmg, kPgg, kCmm, kP4, kP4m, kP4g, kP3, kP3m1, kP31m, kP6, kP6m
};

// The lattice a plane group needs.
enum class PlaneLattice { kOblique, kRectangular, kSquare, kHexagonal };

// How the phase φ of a related reflection follows from the phase φ1 of the first one.
enum class PhaseRelation {
  kAbsent,              // systematically absent: amplitude 0, in no mean
  kEqual,               // φ = φ1
  kNegated,             // φ = −φ1 (Friedel mate)
  kCentric,             // φ = φ1; on the first entry: φ1 is 0 or π
  kHalfTurned,          // φ = φ1 + π
  kNegatedHalfTurned,   // φ = −φ1 − π
  kCentricHalfTurned,   // φ = φ1 + π, the first entry centric
};

// A present reflection (any relation but kAbsent).
inline bool IsPresent(PhaseRelation r) { return r != PhaseRelation::kAbsent; }
// The phase of a member in relation r to a first entry of phase first; halfTurn is π or 180
// (the unit of the phases), negative to turn the other way.
double RelatedPhase(double first, PhaseRelation relation, double halfTurn);
// The first entry's phase from a member's phase, the inverse of RelatedPhase.
double FirstPhase(double member, PhaseRelation relation, double halfTurn);
// The relation's number as the published tables of plane-group equivalents write it (absent 0,
// equal 1, Friedel mate −1; the turned ones by numbers of their own).
long PhaseRelationCode(PhaseRelation relation);

struct TPlaneGroupSetting {
  int code = 1;                     // 1 to 22, the order of the residual table
  PlaneGroup group = PlaneGroup::kP1;
  std::string_view symbol;          // four characters, blank-padded ("p2  ", "p2mg")
  std::string_view label;           // the text of the plane-group menu
  PlaneLattice lattice = PlaneLattice::kOblique;
};

// The 22 settings, index code − 1.
const std::array<TPlaneGroupSetting, 22>& PlaneGroupSettings();
// The setting of a code 1 to 22 (a code out of range gives p1).
const TPlaneGroupSetting& PlaneGroupSettingOfCode(int code);
// The first setting of a group: the one whose equivalents stand for the group.
const TPlaneGroupSetting& PlaneGroupSettingOf(PlaneGroup group);

// The group's four-character symbol in the list of the 17 groups ("pg  ", p4g written "p4mg").
std::string_view PlaneGroupSymbol(PlaneGroup group);
// Its short symbol ("pmm", "p4g", "p6m").
std::string_view PlaneGroupShortSymbol(PlaneGroup group);
PlaneLattice PlaneLatticeOf(PlaneGroup group);

struct TEquivalentReflection {
  long h = 0, k = 0;
  PhaseRelation relation = PhaseRelation::kEqual;
};

// The reflections the setting relates to (h, k), (h, k) first unless the removal of duplicates
// of p4mm and p4g dropped it for a later equal entry, each with its phase relation to the first.
// (0, 0) gives itself, equal.
std::vector<TEquivalentReflection> equiv2(long h, long k, const TPlaneGroupSetting& setting);
// The same by four-character symbol (at most four characters compared) of either list of symbols;
// an unknown symbol gives (h, k) alone, equal.
std::vector<TEquivalentReflection> equiv2(long h, long k, std::string_view symbol);
