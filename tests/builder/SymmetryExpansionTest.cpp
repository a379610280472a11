// The symmetry expansion: unit cells against gemmi's cell sites, the site tests and their
// messages, the atom capacity, refused operator texts, and the grid's agreement with a direct
// search of every earlier atom.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "builder/SpaceGroupCoding.h"
#include "builder/SymmetryExpansion.h"
#include "crystal/ElementData.h"
#include "numeric/Rounding.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

float Wrapped(float d) { return std::fabs(d - std::nearbyint(d)); }

// gemmi's sites of each structure: the same count, our atoms grouped by basis atom in basis
// order, and each group the same positions modulo 1 (1e-4).
TEST(BuilderExpansion, UnitCellsEqualGemmiSites) {
  const auto lines = FixtureLines("expansion_sites.txt");
  std::size_t i = 0;
  int structures = 0;
  while (i < lines.size()) {
    const auto& head = lines[i++];
    ASSERT_EQ(head[0], "structure");
    SCOPED_TRACE(head[1]);
    Xtal x = Cell(std::stof(head[4]), std::stof(head[5]), std::stof(head[6]), std::stof(head[7]),
                  std::stof(head[8]), std::stof(head[9]));
    x.originChoice2 = head[3] == "1";
    std::vector<std::vector<std::array<float, 3>>> expected;
    for (; lines[i][0] != "end"; ++i) {
      const auto& l = lines[i];
      if (l[0] == "basis") {
        x.basis.push_back(Atom(std::stoi(l[2]), std::stof(l[3]), std::stof(l[4]), std::stof(l[5])));
        expected.emplace_back();
      } else {
        expected[std::stoul(l[1])].push_back({std::stof(l[2]), std::stof(l[3]), std::stof(l[4])});
      }
    }
    ++i;
    ++structures;
    TCapturedState captured;
    ASSERT_TRUE(AssembleSpacegroup(captured.state, x, std::stoi(head[2])));
    ASSERT_TRUE(ApplySymops(captured.state, x));
    EXPECT_TRUE(captured.messages.empty());
    std::size_t next = 0;
    for (std::size_t b = 0; b < expected.size(); ++b) {
      SCOPED_TRACE("basis atom " + std::to_string(b));
      ASSERT_LE(next + expected[b].size(), x.atoms.size());
      for (std::size_t k = next; k < next + expected[b].size(); ++k) {
        const AtomRec& atom = x.atoms[k];
        EXPECT_EQ(atom.atomicNumber, x.basis[b].atomicNumber);
        EXPECT_GE(atom.x, 0.0f);
        EXPECT_LT(atom.x, 1.0f);
        const bool found = std::any_of(expected[b].begin(), expected[b].end(), [&](const auto& p) {
          return Wrapped(atom.x - p[0]) < 1e-4f && Wrapped(atom.y - p[1]) < 1e-4f &&
                 Wrapped(atom.z - p[2]) < 1e-4f;
        });
        EXPECT_TRUE(found) << atom.x << " " << atom.y << " " << atom.z;
      }
      next += expected[b].size();
    }
    EXPECT_EQ(x.atoms.size(), next);
  }
  EXPECT_EQ(structures, 6);
}

Xtal P1(float a) {
  Xtal x = Cell(a, a, a, 90, 90, 90);
  x.symopText = {"x,y,z"};
  return x;
}

TEST(BuilderExpansion, SiteTestsAndTheirMessages) {
  // P1 with 1001 basis atoms is expanded without tests: two silicon atoms on one site both stay.
  for (const int n : {1001, 1000}) {
    SCOPED_TRACE(n);
    TCapturedState captured;
    Xtal x = P1(100.0f);
    for (int i = 0; i < n; ++i)
      x.basis.push_back(Atom(14, 0.1f * (i % 10), 0.1f * ((i / 10) % 10), 0.09f * (i / 100)));
    x.basis[1] = x.basis[0];  // on the site of atom 1
    ASSERT_TRUE(ApplySymops(captured.state, x));
    if (n == 1001) {
      EXPECT_EQ(x.atoms.size(), 1001u);
      EXPECT_TRUE(captured.alerts.empty());
      EXPECT_TRUE(captured.messages.empty());
    } else {
      EXPECT_EQ(x.atoms.size(), 999u);
      ASSERT_EQ(captured.alerts.size(), 1u);
      EXPECT_EQ(captured.alerts[0],
                "Atom generated from basis atom 2 symbol: 'Si' at position (0.0000,0.0000,0.0000) "
                "occupancy = 1.0000 already exists as atom # 1 in the atom list");
      EXPECT_EQ(captured.messages, std::vector<std::string>{"There are a total of 1 duplicate atom{s)"});
    }
  }
}

TEST(BuilderExpansion, NegativeCoordinatesAndMinimumImage) {
  // x = -0.25 is x = 0.75 when expanded and when tested; 0.0001 and 0.9999 of a 4 Å edge are
  // one site (0.0008 Å apart across the face).
  TCapturedState captured;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.symopText = {"x,y,z", "-x,-y,-z"};
  x.basis = {Atom(29, -0.25f, 0.1f, 0.1f), Atom(29, 0.75f, 0.1f, 0.1f), Atom(8, 0.0001f, 0, 0),
             Atom(8, 0.9999f, 0, 0)};
  ASSERT_TRUE(ApplySymops(captured.state, x));
  ASSERT_EQ(x.atoms.size(), 3u);
  EXPECT_FLOAT_EQ(x.atoms[0].x, 0.75f);
  EXPECT_FLOAT_EQ(x.atoms[1].x, 0.25f);
  // The inversion image of (0.0001, 0, 0) lies at 0.9999: the same site, dropped.
  EXPECT_NEAR(x.atoms[2].x, 0.0001f, 1e-6f);
  ASSERT_EQ(captured.alerts.size(), 2u);
  EXPECT_NE(captured.alerts[0].find("basis atom 2 symbol: 'Cu' at position (0.7500"), std::string::npos);
  EXPECT_NE(captured.alerts[1].find("basis atom 4 symbol: 'O' at position (0.9999"), std::string::npos);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"There are a total of 2 duplicate atom{s)"});
}

TEST(BuilderExpansion, SharedSiteOccupancyAndTheStopAnswer) {
  TCapturedState captured;
  Xtal x = P1(5.0f);
  x.basis = {Atom(26, 0.25f, 0.25f, 0.25f, 0.6f), Atom(28, 0.25f, 0.25f, 0.25f, 0.5f)};
  ASSERT_TRUE(ApplySymops(captured.state, x));
  EXPECT_EQ(x.atoms.size(), 2u);
  EXPECT_EQ(captured.alerts, std::vector<std::string>{"Occupancy at (0.2500,0.2500,0.2500) is 1.10 ( greater than 1)"});
  EXPECT_TRUE(captured.messages.empty());

  // Answering "stop" ends the tests of later basis atoms in this expansion only.
  TCapturedState stop;
  stop.alertAnswer = false;
  Xtal y = P1(5.0f);
  y.basis = {Atom(14, 0.5f, 0.5f, 0.5f), Atom(14, 0.5f, 0.5f, 0.5f), Atom(14, 0.5f, 0.5f, 0.5f)};
  ASSERT_TRUE(ApplySymops(stop.state, y));
  EXPECT_EQ(y.atoms.size(), 2u);
  EXPECT_EQ(stop.alerts.size(), 1u);
  ASSERT_TRUE(ApplySymops(stop.state, y));
  EXPECT_EQ(stop.alerts.size(), 2u);
}

TEST(BuilderExpansion, CapacityStopsWithTheLimitMessageOnly) {
  TCapturedState captured;
  captured.state.maxAtoms = 100;
  Xtal x = Cell(10, 11, 12, 90, 90, 90);
  ASSERT_TRUE(AssembleSpacegroup(captured.state, x, 19));  // P2₁2₁2₁, four general positions
  for (int i = 0; i < 30; ++i) x.basis.push_back(Atom(6, 0.01f + 0.03f * i, 0.1f, 0.2f));
  x.basis[5] = x.basis[4];  // a duplicate: still no summary once the table is full
  EXPECT_FALSE(ApplySymops(captured.state, x));
  EXPECT_EQ(x.atoms.size(), 100u);
  EXPECT_EQ(captured.tooManyAtoms, 1);
  EXPECT_TRUE(captured.messages.empty());
}

TEST(BuilderExpansion, UnreadableOperatorsRefuseTheExpansion) {
  const std::vector<std::string> bad[] = {
      {"x,y,z", "-x,y"}, {"x,y,z", "-x+1/2,-y,q"}, std::vector<std::string>(193, "x,y,z"), {}};
  for (const auto& texts : bad) {
    TCapturedState captured;
    Xtal x = P1(4.0f);
    x.basis = {Atom(14, 0.1f, 0.2f, 0.3f)};
    x.atoms = {Atom(8, 0.5f, 0.5f, 0.5f)};
    x.symop = {TMatrix(1.0f)};
    x.symopText = texts;
    EXPECT_FALSE(ApplySymops(captured.state, x));
    ASSERT_EQ(x.atoms.size(), 1u);
    EXPECT_EQ(x.atoms[0].atomicNumber, 8);
    EXPECT_EQ(x.symop.size(), 1u);
    ASSERT_EQ(captured.messages.size(), 1u);
    if (texts.size() == 2) {
      EXPECT_NE(captured.messages[0].find("'" + texts[1] + "'"), std::string::npos) << captured.messages[0];
    }
  }
}

// The expansion as a search of every earlier atom, the reference for the grid.
struct TDirectResult {
  std::vector<AtomRec> atoms;
  std::vector<std::string> alerts, messages;
};

TDirectResult DirectExpansion(const Xtal& x, const std::vector<TMatrix>& ops) {
  TDirectResult r;
  auto same = [&x](float x1, float y1, float z1, const AtomRec& q) {
    auto near = [](float u, float v, float edge) { return Wrapped(u - v) * edge < 0.1f; };
    return near(x1, q.x, x.a) && near(y1, q.y, x.b) && near(z1, q.z, x.c);
  };
  auto image = [](const TMatrix& m, const AtomRec& a, int row) {
    return numeric::one(m.m[row][0] * a.x + m.m[row][1] * a.y + m.m[row][2] * a.z + m.m[row][3]);
  };
  bool test = true;
  int duplicates = 0;
  for (std::size_t b = 0; b < x.basis.size(); ++b) {
    const AtomRec& atom = x.basis[b];
    const float px = image(ops[0], atom, 0), py = image(ops[0], atom, 1), pz = image(ops[0], atom, 2);
    bool skip = false;
    if (test) {
      float occupancy = atom.occupancy;
      bool shared = false;
      for (std::size_t k = 0; k < r.atoms.size() && !skip; ++k) {
        if (!same(px, py, pz, r.atoms[k])) continue;
        if (r.atoms[k].atomicNumber == atom.atomicNumber) {
          ++duplicates;
          char text[300];
          std::snprintf(text, sizeof text,
                        "Atom generated from basis atom %d symbol: '%s' at position (%.4f,%.4f,%.4f) "
                        "occupancy = %.4f already exists as atom # %d in the atom list",
                        int(b + 1), atom.symbol, px, py, pz, atom.occupancy, int(k + 1));
          r.alerts.push_back(text);
          skip = true;
        } else {
          occupancy += r.atoms[k].occupancy, shared = true;
        }
      }
      if (!skip && shared && occupancy > 1.0f) {
        char text[120];
        std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)", px, py, pz, occupancy);
        r.alerts.push_back(text);
      }
    }
    if (skip) continue;
    const std::size_t first = r.atoms.size();
    for (const TMatrix& op : ops) {
      const float qx = image(op, atom, 0), qy = image(op, atom, 1), qz = image(op, atom, 2);
      bool equivalent = false;
      for (std::size_t k = first; k < r.atoms.size(); ++k) equivalent = equivalent || same(qx, qy, qz, r.atoms[k]);
      if (equivalent) continue;
      AtomRec made = atom;
      made.x = qx, made.y = qy, made.z = qz;
      r.atoms.push_back(made);
    }
  }
  if (duplicates > 0) r.messages.push_back("There are a total of " + std::to_string(duplicates) + " duplicate atom{s)");
  return r;
}

// 500 basis atoms in P2₁2₁2₁ (2,000 atoms): on a coarse lattice, so that many land within the
// tolerance of one another, across cell faces too, with two elements and occupancies that
// overfill some shared sites.
TEST(BuilderExpansion, GridGivesTheDirectSearchsAtomsOrderAndMessages) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> step(0, 19);
  std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
  std::uniform_int_distribution<int> element(0, 1);
  std::uniform_real_distribution<float> occupancy(0.3f, 0.9f);
  TCapturedState captured;
  Xtal x = Cell(6, 7, 8, 90, 90, 90);
  ASSERT_TRUE(AssembleSpacegroup(captured.state, x, 19));
  for (int i = 0; i < 500; ++i)
    x.basis.push_back(Atom(element(random) ? 8 : 14, 0.05f * step(random) + jitter(random),
                           0.05f * step(random) + jitter(random), 0.05f * step(random) + jitter(random),
                           occupancy(random)));
  const TDirectResult direct = DirectExpansion(x, x.symop);
  ASSERT_TRUE(ApplySymops(captured.state, x));
  ASSERT_EQ(x.atoms.size(), direct.atoms.size());
  for (std::size_t k = 0; k < x.atoms.size(); ++k) {
    EXPECT_EQ(x.atoms[k].x, direct.atoms[k].x);
    EXPECT_EQ(x.atoms[k].y, direct.atoms[k].y);
    EXPECT_EQ(x.atoms[k].z, direct.atoms[k].z);
    EXPECT_EQ(x.atoms[k].atomicNumber, direct.atoms[k].atomicNumber);
  }
  EXPECT_GT(direct.alerts.size(), 20u);  // the case exercises the site tests
  EXPECT_EQ(captured.alerts, direct.alerts);
  EXPECT_EQ(captured.messages, direct.messages);
  EXPECT_GT(x.atoms.size(), 1000u);
}

}  // namespace
}  // namespace qrvs::builder::test
