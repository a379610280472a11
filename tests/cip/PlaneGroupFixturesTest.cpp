// The plane-group relations against orbits written by an outside crystallographic library
// (tools/make_plane_group_fixtures.py): for |h|, |k| ≤ 6, each group's members, the phase shift
// of each member and the systematic absences. Checked: the equivalents of all 22 codes and the
// members, sign factors and 0/π targets of the origin search's 16 groups.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "cip/PhaseOrigin.h"
#include "cip/TDiffractionPeaks.h"
#include "crystal/PlaneGroup.h"

namespace {

struct TOrbit {
  bool absent = false;
  std::map<std::pair<long, long>, int> shifts;  // member → phase shift [degrees]
};

using TOrbits = std::map<std::string, std::map<std::pair<long, long>, TOrbit>>;

const TOrbits& Orbits() {
  static const TOrbits orbits = [] {
    TOrbits all;
    std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/cip/plane_group_orbits.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string symbol;
      long h = 0, k = 0;
      int absent = 0;
      words >> symbol >> h >> k >> absent;
      for (char& c : symbol)
        if (c == '_') c = ' ';
      TOrbit& orbit = all[symbol][{h, k}];
      orbit.absent = absent != 0;
      long mh = 0, mk = 0;
      int shift = 0;
      while (words >> mh >> mk >> shift) orbit.shifts[{mh, mk}] = shift;
    }
    return all;
  }();
  return orbits;
}

// The phase shift of (h, k) from the first reflection: through the orbit, or through the Friedel
// mate of an orbit member (negated); nullopt when (h, k) is not related to it.
std::optional<int> ShiftOf(const TOrbit& orbit, long h, long k, bool& friedel) {
  friedel = false;
  if (const auto it = orbit.shifts.find({h, k}); it != orbit.shifts.end()) return it->second;
  friedel = true;
  if (const auto it = orbit.shifts.find({-h, -k}); it != orbit.shifts.end()) return it->second;
  return std::nullopt;
}

TEST(PlaneGroupFixtures, EquivalentsOfEveryCodeFollowTheOrbits) {
  ASSERT_EQ(Orbits().size(), 23u);
  for (int code = 1; code <= 22; ++code) {
    const std::string symbol(PlaneGroupSettingOfCode(code).symbol);
    SCOPED_TRACE(symbol);
    ASSERT_TRUE(Orbits().count(symbol));
    for (const auto& [hk, orbit] : Orbits().at(symbol)) {
      const auto [h, k] = hk;
      if (h == 0 && k == 0) continue;
      SCOPED_TRACE(std::to_string(h) + "," + std::to_string(k));
      const auto members = equiv2(h, k, symbol);
      ASSERT_FALSE(members.empty());
      EXPECT_EQ(members.front().relation == PhaseRelation::kAbsent, orbit.absent);
      if (orbit.absent) continue;
      for (const TEquivalentReflection& m : members) {
        bool friedel = false;
        const std::optional<int> shift = ShiftOf(orbit, m.h, m.k, friedel);
        ASSERT_TRUE(shift) << m.h << "," << m.k;
        // Equal (1, 3), turned by π (200, 1000), Friedel mate (−1: −φ, 300: −φ − π).
        switch (PhaseRelationCode(m.relation)) {
          case 1:
          case 3: EXPECT_EQ(*shift, 0) << m.h << "," << m.k; EXPECT_FALSE(friedel); break;
          case 200:
          case 1000: EXPECT_EQ(*shift, 180) << m.h << "," << m.k; EXPECT_FALSE(friedel); break;
          case -1: EXPECT_EQ(*shift, 0) << m.h << "," << m.k; EXPECT_TRUE(friedel); break;
          case 300: EXPECT_EQ(*shift, 180) << m.h << "," << m.k; EXPECT_TRUE(friedel); break;
          default: ADD_FAILURE() << "code " << PhaseRelationCode(m.relation);
        }
      }
      // A first member restricted to 0 or π is centric: its own Friedel mate is in the orbit.
      if (members.front().relation == PhaseRelation::kCentric) {
        EXPECT_EQ(orbit.shifts.count({-h, -k}), 1u);
      }
    }
  }
}

TEST(PlaneGroupFixtures, OriginSearchRelationsFollowTheOrbits) {
  for (int group = 2; group <= 17; ++group) {
    // The search takes pmg in the setting whose glide runs along y: (−h, k) turned by (−1)^k.
    const std::string symbol = group == 7 ? "p2gm" : std::string(PlaneGroupSymbol(PlaneGroup(group)));
    SCOPED_TRACE(symbol);
    ASSERT_TRUE(Orbits().count(symbol));
    for (const auto& [hk, orbit] : Orbits().at(symbol)) {
      const auto [h, k] = hk;
      if (h == 0 && k == 0) continue;
      SCOPED_TRACE(std::to_string(h) + "," + std::to_string(k));
      bool centric = false;
      const auto members = OriginSearchMembers(PlaneGroup(group), h, k, centric);
      // Absent reflections are left out (the search may leave out more: whole classes).
      if (orbit.absent) {
        EXPECT_TRUE(members.empty());
        continue;
      }
      for (const TOriginSearchMember& m : members) {
        const auto it = orbit.shifts.find({m.h, m.k});
        EXPECT_TRUE(it != orbit.shifts.end() && it->second == (m.sign < 0 ? 180 : 0)) << m.h << "," << m.k;
      }
      // A 0/π target only where the reflection is centric with a real phase.
      if (centric && !members.empty()) {
        const auto mate = orbit.shifts.find({-h, -k});
        EXPECT_TRUE(mate != orbit.shifts.end() && mate->second == 0);
      }
    }
  }
}

}  // namespace
