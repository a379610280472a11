// Symmetry-equivalent reflections of the plane groups: the relations and absences of glides,
// mirrors and centring, exchanged axes, the survivors of the fourfold groups' duplicates, and the
// threefold and sixfold orbits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cip/PlaneGroupEquivalents.h"

namespace {

// Checks equiv2 against a table: each row gives a plane-group symbol, a reflection and the full
// list expected for it. The loop compares the lists through SameEquivalents and prints the one
// found through Listed on a mismatch. A row fixes the members, their codes and their order
// together, so reordering equiv2's output fails the test too.
struct TEquivalentsCase {
  const char* symbol;
  long h, k;
  std::vector<TEquivalentReflection> expected;
};

bool SameEquivalents(const std::vector<TEquivalentReflection>& a, const std::vector<TEquivalentReflection>& b) {
  // Equal sizes keep b[i] in range below; the match is by position, not as sets.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].h != b[i].h || a[i].k != b[i].k || a[i].code != b[i].code) return false;
  return true;
}

std::string Listed(const std::vector<TEquivalentReflection>& e) {
  std::string text;
  // The code follows the bracket directly: (3, 2) with code 3 prints as "(3,2)3 ".
  for (const auto& r : e) text += "(" + std::to_string(r.h) + "," + std::to_string(r.k) + ")" + std::to_string(r.code) + " ";
  return text;
}

TEST(PlaneGroupEquivalents, RelationsAbsencesAndOrbits) {
  // Codes can depend on parity: in p2gm the mirrored members of (3, 2) carry 3, but those of (2,
  // 3), with k odd, carry 1000.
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
  // A general reflection keeps all twelve members, while (2, 0) and (1, 1) above lie on special
  // lines where members coincide, leaving six.
  EXPECT_EQ(equiv2(2, 1, "p31m").size(), 12u);
}

}  // namespace
