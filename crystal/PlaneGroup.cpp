/*
 * Lists the reflections that a plane-group setting makes equivalent to (h, k), with the phase
 * relation of each. Both equiv2 forms pick a row of kSettings, by code or by symbol, and hand its
 * Rule to EquivalentsByRule, which calls the routine for that family of symmetries. RelatedPhase
 * and FirstPhase let a caller carry a phase from the first entry to a member and back. The tables
 * are constant and the rules keep no state, so a result depends on the arguments alone.
 */
#include "crystal/PlaneGroup.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace {

using Equivalents = std::vector<TEquivalentReflection>;
using enum PhaseRelation;

// The rule that lists a setting's equivalents; an exchanged rule acts with the axes swapped.
enum class Rule {
  kFriedelPair, kTwofold, kMirror, kMirrorExchanged, kGlide, kGlideExchanged, kCentredMirror,
  kCentredMirrorExchanged, kTwofoldMirrors, kMirrorGlide, kMirrorGlideExchanged, kGlideGlide,
  kCentredTwofoldMirrors, kFourfold, kFourfoldMirrors, kFourfoldGlide, kThreefold, kThreefoldMirrorsOn1,
  kThreefoldMirrorsOn2, kSixfold, kSixfoldMirrors
};

// Ties a public setting to its rule. A row must stand at index code - 1, because lookups by code
// index the table directly, and the first row of a group is the one PlaneGroupSettingOf returns.
struct TSettingRow {
  TPlaneGroupSetting setting;
  Rule rule;
};

constexpr PlaneLattice kObl = PlaneLattice::kOblique, kRect = PlaneLattice::kRectangular,
                       kSq = PlaneLattice::kSquare, kHex = PlaneLattice::kHexagonal;

// Labels 16 and 17 read "p4g (p4gm)" and "p4mg", the other way round from the symbols; both
// codes list the same equivalents, so the labels change nothing but the text.
constexpr std::array<TSettingRow, 22> kSettings = {{
    {{1, PlaneGroup::kP1, "p1  ", "p1", kObl}, Rule::kFriedelPair},
    {{2, PlaneGroup::kP2, "p2  ", "p2 (p211)", kObl}, Rule::kTwofold},
    {{3, PlaneGroup::kPm, "pm  ", "pm (p1m1)", kRect}, Rule::kMirror},
    {{4, PlaneGroup::kPm, "p11m", "p11m", kRect}, Rule::kMirrorExchanged},
    {{5, PlaneGroup::kPg, "p1g1", "pg (p1g1)", kRect}, Rule::kGlideExchanged},
    {{6, PlaneGroup::kPg, "p11g", "p11g", kRect}, Rule::kGlide},
    {{7, PlaneGroup::kCm, "c1m1", "cm( c1m1)", kRect}, Rule::kCentredMirror},
    {{8, PlaneGroup::kCm, "c11m", "c11m", kRect}, Rule::kCentredMirrorExchanged},
    {{9, PlaneGroup::kPmm, "p2mm", "pmm (p2mm)", kRect}, Rule::kTwofoldMirrors},
    {{10, PlaneGroup::kPmg, "p2mg", "pmg (p2mg)", kRect}, Rule::kMirrorGlide},
    {{11, PlaneGroup::kPmg, "p2gm", "p2gm", kRect}, Rule::kMirrorGlideExchanged},
    {{12, PlaneGroup::kPgg, "p2gg", "pgg (p2gg)", kRect}, Rule::kGlideGlide},
    {{13, PlaneGroup::kCmm, "c2mm", "cmm (c2mm)", kRect}, Rule::kCentredTwofoldMirrors},
    {{14, PlaneGroup::kP4, "p4  ", "p4", kSq}, Rule::kFourfold},
    {{15, PlaneGroup::kP4m, "p4mm", "p4m (p4mm)", kSq}, Rule::kFourfoldMirrors},
    {{16, PlaneGroup::kP4g, "p4mg", "p4g (p4gm)", kSq}, Rule::kFourfoldGlide},
    {{17, PlaneGroup::kP4g, "p4gm", "p4mg", kSq}, Rule::kFourfoldGlide},
    {{18, PlaneGroup::kP3, "p3  ", "p3", kHex}, Rule::kThreefold},
    {{19, PlaneGroup::kP3m1, "p3m1", "p3m1", kHex}, Rule::kThreefoldMirrorsOn1},
    {{20, PlaneGroup::kP31m, "p31m", "p31m", kHex}, Rule::kThreefoldMirrorsOn2},
    {{21, PlaneGroup::kP6, "p6  ", "p6", kHex}, Rule::kSixfold},
    {{22, PlaneGroup::kP6m, "p6mm", "p6m (p6mm)", kHex}, Rule::kSixfoldMirrors},
}};

// The symbols of the list of the 17 groups (pg written "pg  ", p4g "p4mg") and their short ones.
constexpr std::array<std::string_view, 17> kGroupSymbols = {"p1  ", "p2  ", "pm  ", "pg  ", "c1m1", "p2mm",
                                                            "p2mg", "p2gg", "c2mm", "p4  ", "p4mm", "p4mg",
                                                            "p3  ", "p3m1", "p31m", "p6  ", "p6mm"};
// Same order as PlaneGroup and kGroupSymbols, since GroupIndex serves both tables.
constexpr std::array<std::string_view, 17> kShortSymbols = {"p1",  "p2",  "pm",  "pg", "cm",   "pmm",
                                                            "pmg", "pgg", "cmm", "p4", "p4m",  "p4g",
                                                            "p3",  "p3m1", "p31m", "p6", "p6m"};
// Spellings accepted besides the settings' symbols, with the code they stand for.
constexpr std::pair<std::string_view, int> kOtherSpellings[] = {{"pg  ", 5}};

// Turns group numbers 1..17 into indices 0..16. Where assert is compiled out, the clamp keeps a
// cast-in value inside the tables: 20 gives index 16.
std::size_t GroupIndex(PlaneGroup group) {
  const int n = static_cast<int>(group);
  assert(n >= 1 && n <= 17);
  return std::size_t(std::clamp(n, 1, 17) - 1);
}

// Compared with 0 and not with 1 because % keeps the sign: -3 % 2 is -1.
bool IsOddIndex(long v) { return v % 2 != 0; }

// Glide that changes the sign of k and turns the phase by π for odd h. (1, 2) gives (1, 2) equal,
// (-1, -2) negated, (1, -2) half turned and (-1, 2) negated half turned; for (2, 1) the last two
// are plain equal and negated.
Equivalents GlideRule(long h, long k) {
  Equivalents e = {{h, k, kEqual}, {-h, -k, kNegated}};
  if (k != 0) {
    if (h != 0) {
      e.push_back({h, -k, IsOddIndex(h) ? kHalfTurned : kEqual});
      e.push_back({-h, k, IsOddIndex(h) ? kNegatedHalfTurned : kNegated});
    } else {
      // (0, k) is carried to (0, -k) without a turn, and that is its Friedel mate too, so the
      // phase equals its own negative and must be 0 or π.
      e[0].relation = e[1].relation = kCentric;
    }
  }
  // Comes last so that absence overrides the relations set above: (3, 0) and (-3, 0) end absent,
  // while (2, 0) and (-2, 0) stay equal and negated.
  for (auto& r : e)
    if (r.k == 0 && IsOddIndex(r.h)) r.relation = kAbsent;
  return e;
}

// Mirror that changes the sign of h. For k = 0 the image is the Friedel mate, hence centric; for h
// = 0 the image is the reflection itself, so no second pair is added. (2, 1) gives (2, 1) and (-2,
// 1) equal, (-2, -1) and (2, -1) negated.
Equivalents MirrorRule(long h, long k, bool centred) {
  Equivalents e = {{h, k, kEqual}, {-h, -k, kNegated}};
  if (k == 0) {
    e[0].relation = e[1].relation = kCentric;
  } else if (h != 0) {
    e.push_back({-h, k, kEqual});
    e.push_back({h, -k, kNegated});
  }
  // A sign change alters h + k by an even amount, so the members are absent together or not at
  // all: (2, 1) loses all four, (3, 1) keeps them.
  if (centred)
    for (auto& r : e)
      if (IsOddIndex(r.h + r.k)) r.relation = kAbsent;
  return e;
}

// The twofold axis gives (h, k) and (-h, -k) the same phase while Friedel's law gives them
// opposite ones, so the entries are centric. On the axes the mirror images coincide with the first
// pair and are not added again.
Equivalents TwofoldRule(long h, long k, bool mirrors, bool centred) {
  Equivalents e = {{h, k, kCentric}, {-h, -k, kCentric}};
  if (mirrors && h != 0 && k != 0) {
    e.push_back({-h, k, kCentric});
    e.push_back({h, -k, kCentric});
  }
  if (centred)
    for (auto& r : e)
      if (IsOddIndex(r.h + r.k)) r.relation = kAbsent;
  return e;
}

// Centric as in TwofoldRule, but the images carry the glide's turn for odd h: (1, 2) gives (1, -2)
// and (-1, 2) half turned, (2, 1) gives its images unturned, and (1, 0) is absent.
Equivalents MirrorGlideRule(long h, long k) {
  Equivalents e = {{h, k, kCentric}, {-h, -k, kCentric}};
  if (h != 0 && k != 0) {
    const PhaseRelation c = IsOddIndex(h) ? kCentricHalfTurned : kCentric;
    e.push_back({h, -k, c});
    e.push_back({-h, k, c});
  }
  for (auto& r : e)
    if (r.k == 0 && IsOddIndex(r.h)) r.relation = kAbsent;
  return e;
}

// Glides along both axes make the turn depend on h + k and extinguish odd reflections on either
// axis: (1, 2) has half-turned images, (1, 1) unturned ones, and (3, 0) and (0, 3) are absent.
Equivalents GlideGlideRule(long h, long k) {
  Equivalents e = {{h, k, kCentric}, {-h, -k, kCentric}};
  if (h != 0 && k != 0) {
    const PhaseRelation c = IsOddIndex(h + k) ? kCentricHalfTurned : kCentric;
    e.push_back({h, -k, c});
    e.push_back({-h, k, c});
  }
  for (auto& r : e)
    if ((r.k == 0 && IsOddIndex(r.h)) || (r.h == 0 && IsOddIndex(r.k))) r.relation = kAbsent;
  return e;
}

// Of equal entries the last survives; the kept ones close up in their order.
Equivalents WithoutEarlierDuplicates(const Equivalents& e) {
  Equivalents kept;
  for (std::size_t i = 0; i < e.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < e.size(); ++j)
      if (e[j].h == e[i].h && e[j].k == e[i].k) later = true;
    // For p4mm and (2, 0) the eight candidates shrink to (-2, 0), (2, 0), (0, 2), (0, -2), so a
    // caller must not take entry 0 for the reflection it asked about.
    if (!later) kept.push_back(e[i]);
  }
  return kept;
}

Equivalents FourfoldRule(long h, long k, bool mirrors) {
  // The four quarter turns of (h, k) differ for anything but (0, 0), which EquivalentsByRule
  // answers itself, so there are no duplicates to remove.
  if (!mirrors) return {{h, k, kCentric}, {-k, h, kCentric}, {-h, -k, kCentric}, {k, -h, kCentric}};
  return WithoutEarlierDuplicates({{h, k, kCentric}, {-h, -k, kCentric}, {-h, k, kCentric}, {h, -k, kCentric},
                                   {k, h, kCentric}, {-k, -h, kCentric}, {-k, h, kCentric}, {k, -h, kCentric}});
}

// The rotations keep the phase and the four reflected members take c: (1, 2) has (2, 1), (-1, 2),
// (-2, -1) and (1, -2) half turned. Duplicates arise when h = ±k, where h + k is even and c is
// plain centric, or on the axes, where odd indices are made absent below; so it does not matter
// for the relation which duplicate survives.
Equivalents FourfoldGlideRule(long h, long k) {
  const PhaseRelation c = IsOddIndex(h + k) ? kCentricHalfTurned : kCentric;
  Equivalents e = WithoutEarlierDuplicates({{h, k, kCentric}, {k, h, c}, {-k, h, kCentric}, {-h, k, c},
                                            {-h, -k, kCentric}, {-k, -h, c}, {k, -h, kCentric}, {h, -k, c}});
  // The glide lines extinguish (h, 0) and (0, k) of odd index: such a reflection would be its own
  // member both equal and turned by π.
  if ((k == 0 && IsOddIndex(h)) || (h == 0 && IsOddIndex(k)))
    for (auto& r : e) r.relation = kAbsent;
  return e;
}

// With i = -h - k the threefold axis cycles (h, k), (k, i), (i, h); the second three entries are
// their Friedel mates. (2, 1) gives (2, 1), (1, -3), (-3, 2) and the negatives. kThreefold passes
// through the branches below unchanged.
Equivalents ThreefoldRule(long h, long k, Rule rule) {
  Equivalents e = {{h, k, kEqual},      {k, -h - k, kEqual},   {-h - k, h, kEqual},
                   {-h, -k, kNegated}, {-k, h + k, kNegated}, {h + k, -h, kNegated}};
  // Tested over all six members, so it finds any two of h, k, i being equal: (1, -2) counts
  // because its cycle contains (1, 1). The zero test works likewise, and apart from (0, 0) no
  // reflection meets both.
  const bool equalIndices = std::any_of(e.begin(), e.end(), [](const auto& r) { return r.h == r.k; });
  const bool zeroIndex = std::any_of(e.begin(), e.end(), [](const auto& r) { return r.h == 0 || r.k == 0; });
  const auto allRelations = [&e](PhaseRelation c) {
    for (auto& r : e) r.relation = c;
  };
  // The mirror (h, k) to (h + k, -k) takes (1, 1) to (2, -1), a Friedel mate in its own list,
  // hence centric. With a zero index the image is already listed with the same relation, so
  // nothing is added or changed.
  if (rule == Rule::kThreefoldMirrorsOn1) {
    if (equalIndices) {
      allRelations(kCentric);
    } else if (!zeroIndex) {
      // The bound is 6 and not e.size(), since e grows here. Each image takes its source's
      // relation, so images of the Friedel mates stay negated.
      for (int i = 0; i < 6; ++i) e.push_back({e[i].h + e[i].k, -e[i].k, e[i].relation});
    }
  } else if (rule == Rule::kThreefoldMirrorsOn2) {
    // The mirror that swaps h and k has the two special cases the other way round: (1, 0) goes to
    // (0, 1), a Friedel mate, and (1, 1) to itself.
    if (zeroIndex) {
      allRelations(kCentric);
    } else if (!equalIndices) {
      for (int i = 0; i < 6; ++i) e.push_back({e[i].k, e[i].h, e[i].relation});
    }
  } else if (rule == Rule::kSixfoldMirrors) {
    allRelations(kCentric);
    if (!equalIndices && !zeroIndex)
      for (int i = 0; i < 6; ++i) e.push_back({e[i].h + e[i].k, -e[i].k, kCentric});
  }
  return e;
}

// Swaps the indices back. The caller must already have passed (k, h) to the rule: for the
// exchanged glide, (0, 3) is worked out as (3, 0), found absent and returned as (0, 3) and (0,
// -3).
Equivalents Exchanged(const Equivalents& onSwapped) {
  Equivalents e;
  for (const auto& r : onSwapped) e.push_back({r.k, r.h, r.relation});
  return e;
}

Equivalents EquivalentsByRule(long h, long k, Rule rule) {
  // Needed before the rules, which would list the origin more than once.
  if (h == 0 && k == 0) return {{0, 0, kEqual}};
  switch (rule) {
    case Rule::kFriedelPair: return {{h, k, kEqual}, {-h, -k, kNegated}};
    case Rule::kTwofold: return TwofoldRule(h, k, false, false);
    case Rule::kMirror: return MirrorRule(h, k, false);
    case Rule::kMirrorExchanged: return Exchanged(MirrorRule(k, h, false));
    case Rule::kGlide: return GlideRule(h, k);
    case Rule::kGlideExchanged: return Exchanged(GlideRule(k, h));
    case Rule::kCentredMirror: return MirrorRule(h, k, true);
    case Rule::kCentredMirrorExchanged: return Exchanged(MirrorRule(k, h, true));
    case Rule::kTwofoldMirrors: return TwofoldRule(h, k, true, false);
    case Rule::kMirrorGlide: return MirrorGlideRule(h, k);
    case Rule::kMirrorGlideExchanged: return Exchanged(MirrorGlideRule(k, h));
    case Rule::kGlideGlide: return GlideGlideRule(h, k);
    case Rule::kCentredTwofoldMirrors: return TwofoldRule(h, k, true, true);
    case Rule::kFourfold: return FourfoldRule(h, k, false);
    case Rule::kFourfoldMirrors: return FourfoldRule(h, k, true);
    case Rule::kFourfoldGlide: return FourfoldGlideRule(h, k);
    case Rule::kThreefold:
    case Rule::kThreefoldMirrorsOn1:
    case Rule::kThreefoldMirrorsOn2:
    case Rule::kSixfoldMirrors: return ThreefoldRule(h, k, rule);
    case Rule::kSixfold:
      return {{h, k, kCentric},  {k, -h - k, kCentric}, {-h - k, h, kCentric},
              {-h, -k, kCentric}, {-k, h + k, kCentric}, {h + k, -h, kCentric}};
  }
  return {{h, k, kEqual}};
}

const std::array<TPlaneGroupSetting, 22> kSettingList = [] {
  std::array<TPlaneGroupSetting, 22> list{};
  for (std::size_t i = 0; i < kSettings.size(); ++i) list[i] = kSettings[i].setting;
  return list;
}();

}  // namespace

// The result is not brought back into a range: 170 degrees half turned by 180 gives 350. An absent
// member returns the first phase unchanged, so callers test IsPresent themselves.
double RelatedPhase(double first, PhaseRelation relation, double halfTurn) {
  switch (relation) {
    case kNegated: return -first;
    case kHalfTurned:
    case kCentricHalfTurned: return first + halfTurn;
    case kNegatedHalfTurned: return -first - halfTurn;
    default: return first;
  }
}

// The negated half turn is its own inverse: 30 with a half turn of 180 gives -210, and -(-210) -
// 180 is 30 again.
double FirstPhase(double member, PhaseRelation relation, double halfTurn) {
  switch (relation) {
    case kNegated: return -member;
    case kHalfTurned:
    case kCentricHalfTurned: return member - halfTurn;
    case kNegatedHalfTurned: return -member - halfTurn;
    default: return member;
  }
}

long PhaseRelationCode(PhaseRelation relation) {
  switch (relation) {
    case kAbsent: return 0;
    case kEqual: return 1;
    case kNegated: return -1;
    case kCentric: return 3;
    case kHalfTurned: return 200;
    case kNegatedHalfTurned: return 300;
    case kCentricHalfTurned: return 1000;
  }
  return 1;
}

const std::array<TPlaneGroupSetting, 22>& PlaneGroupSettings() { return kSettingList; }

const TPlaneGroupSetting& PlaneGroupSettingOfCode(int code) {
  assert(code >= 1 && code <= 22);
  return kSettingList[std::size_t(std::clamp(code, 1, 22) - 1)];
}

// Table order decides among several settings of a group: kPg gives code 5 and not 6, kPmg gives 10
// and not 11. A value that is no group gives the p1 row.
const TPlaneGroupSetting& PlaneGroupSettingOf(PlaneGroup group) {
  for (const TPlaneGroupSetting& s : kSettingList)
    if (s.group == group) return s;
  return kSettingList[0];
}

std::string_view PlaneGroupSymbol(PlaneGroup group) { return kGroupSymbols[GroupIndex(group)]; }
std::string_view PlaneGroupShortSymbol(PlaneGroup group) { return kShortSymbols[GroupIndex(group)]; }
PlaneLattice PlaneLatticeOf(PlaneGroup group) { return PlaneGroupSettingOf(group).lattice; }

// The code alone selects the rule; the other fields of the setting are not read.
std::vector<TEquivalentReflection> equiv2(long h, long k, const TPlaneGroupSetting& setting) {
  return EquivalentsByRule(h, k, kSettings[std::size_t(std::clamp(setting.code, 1, 22) - 1)].rule);
}

std::vector<TEquivalentReflection> equiv2(long h, long k, std::string_view symbol) {
  if (h == 0 && k == 0) return {{0, 0, kEqual}};
  // Longer text is cut to four characters, but shorter text is not padded: "p2" without its blanks
  // matches no row and falls through to the unknown-symbol answer.
  const std::string_view s = symbol.substr(0, std::min<std::size_t>(4, symbol.size()));
  for (const TSettingRow& row : kSettings)
    if (row.setting.symbol == s) return EquivalentsByRule(h, k, row.rule);
  // Covers "pg  ", which PlaneGroupSymbol returns but no setting carries, so that every group
  // symbol finds a rule.
  for (const auto& [spelling, code] : kOtherSpellings)
    if (spelling == s) return EquivalentsByRule(h, k, kSettings[std::size_t(code - 1)].rule);
  return {{h, k, kEqual}};
}
