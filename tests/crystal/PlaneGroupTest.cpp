// Symmetry-equivalent reflections of the plane groups: the relations and absences of glides,
// mirrors and centring, exchanged axes, the survivors of the fourfold groups' duplicates, and the
// threefold and sixfold orbits; the phase relations and the table of settings.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crystal/PlaneGroup.h"

namespace {

// A reflection with its relation by the number of the reflection tables.
struct TCodedReflection {
  long h, k, code;
};

struct TEquivalentsCase {
  const char* symbol;
  long h, k;
  std::vector<TCodedReflection> expected;
};

bool SameEquivalents(const std::vector<TEquivalentReflection>& a, const std::vector<TCodedReflection>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].h != b[i].h || a[i].k != b[i].k || PhaseRelationCode(a[i].relation) != b[i].code) return false;
  return true;
}

std::string Listed(const std::vector<TEquivalentReflection>& e) {
  std::string text;
  for (const auto& r : e)
    text += "(" + std::to_string(r.h) + "," + std::to_string(r.k) + ")" +
            std::to_string(PhaseRelationCode(r.relation)) + " ";
  return text;
}

TEST(PlaneGroupEquivalents, RelationsAbsencesAndOrbits) {
  const std::vector<TEquivalentsCase> cases = {
      {"p2gm", 3, 2, {{3, 2, 3}, {-3, -2, 3}, {-3, 2, 3}, {3, -2, 3}}},
      {"p2gm", 2, 3, {{2, 3, 3}, {-2, -3, 3}, {-2, 3, 1000}, {2, -3, 1000}}},
      {"p2gm", 0, 3, {{0, 3, 0}, {0, -3, 0}}},
      {"p2gm", 3, 0, {{3, 0, 3}, {-3, 0, 3}}},
      {"p2mg", 3, 2, {{3, 2, 3}, {-3, -2, 3}, {3, -2, 1000}, {-3, 2, 1000}}},
      {"p2mg", 3, 0, {{3, 0, 0}, {-3, 0, 0}}},
      {"p11g", -3, 0, {{-3, 0, 0}, {3, 0, 0}}},
      {"p11g", 0, 5, {{0, 5, 3}, {0, -5, 3}}},
      {"c1m1", 2, 1, {{2, 1, 0}, {-2, -1, 0}, {-2, 1, 0}, {2, -1, 0}}},
      {"c11m", 2, 2, {{2, 2, 1}, {-2, -2, -1}, {2, -2, 1}, {-2, 2, -1}}},
      {"p4mm", 2, 0, {{-2, 0, 3}, {2, 0, 3}, {0, 2, 3}, {0, -2, 3}}},
      {"p4mm", 2, 2, {{2, 2, 3}, {-2, -2, 3}, {-2, 2, 3}, {2, -2, 3}}},
      // (1, 0) would be its own member turned by π: the glide lines extinguish it.
      {"p4mg", 1, 0, {{0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}}},
      {"p4mg", 2, 0, {{0, 2, 3}, {-2, 0, 3}, {0, -2, 3}, {2, 0, 3}}},
      {"p1  ", 2, -1, {{2, -1, 1}, {-2, 1, -1}}},
      {"p6mm", 1, 1, {{1, 1, 3}, {1, -2, 3}, {-2, 1, 3}, {-1, -1, 3}, {-1, 2, 3}, {2, -1, 3}}},
      {"p31m", 2, 0, {{2, 0, 3}, {0, -2, 3}, {-2, 2, 3}, {-2, 0, 3}, {0, 2, 3}, {2, -2, 3}}},
      {"p31m", 1, 1, {{1, 1, 1}, {1, -2, 1}, {-2, 1, 1}, {-1, -1, -1}, {-1, 2, -1}, {2, -1, -1}}},
      {"p2gg", 0, 0, {{0, 0, 1}},
  }};
  for (const auto& c : cases) {
    const auto found = equiv2(c.h, c.k, c.symbol);
    EXPECT_TRUE(SameEquivalents(found, c.expected)) << c.symbol << " (" << c.h << "," << c.k << "): " << Listed(found);
  }
  EXPECT_EQ(equiv2(2, 1, "p31m").size(), 12u);
}

TEST(PlaneGroupEquivalents, SymbolsOfBothListsAndTheirSettingsAgree) {
  // The 17-group list writes pg "pg  ": the first pg setting's equivalents.
  for (int group = 1; group <= 17; ++group) {
    const PlaneGroup g = PlaneGroup(group);
    SCOPED_TRACE(PlaneGroupSymbol(g));
    const TPlaneGroupSetting& first = PlaneGroupSettingOf(g);
    EXPECT_EQ(first.group, g);
    for (long h = -3; h <= 3; ++h)
      for (long k = -3; k <= 3; ++k)
        EXPECT_EQ(Listed(equiv2(h, k, PlaneGroupSymbol(g))), Listed(equiv2(h, k, first))) << h << "," << k;
  }
  // At most four characters count; an unknown symbol gives the reflection alone.
  EXPECT_EQ(Listed(equiv2(3, 2, "p2mg and more")), Listed(equiv2(3, 2, "p2mg")));
  EXPECT_EQ(Listed(equiv2(3, 2, "p9  ")), "(3,2)1 ");
}

TEST(PlaneGroupEquivalents, RelatedPhaseAndFirstPhaseUndoEachOther) {
  struct TCase {
    PhaseRelation relation;
    double related;  // of a first phase 30 [degrees]
  };
  const TCase cases[] = {{PhaseRelation::kEqual, 30},        {PhaseRelation::kNegated, -30},
                         {PhaseRelation::kCentric, 30},      {PhaseRelation::kHalfTurned, 210},
                         {PhaseRelation::kNegatedHalfTurned, -210}, {PhaseRelation::kCentricHalfTurned, 210}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(PhaseRelationCode(c.relation));
    EXPECT_DOUBLE_EQ(RelatedPhase(30, c.relation, 180), c.related);
    EXPECT_DOUBLE_EQ(FirstPhase(c.related, c.relation, 180), 30);
  }
}

}  // namespace
