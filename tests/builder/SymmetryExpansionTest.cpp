// The symmetry expansion: unit cells against gemmi's cell sites, the site tests and their
// messages, the atom capacity, refused operator texts, and the grid's agreement with a direct
// search of every earlier atom.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "builder/SpaceGroupCoding.h"
#include "builder/StructureReading.h"
#include "builder/SymmetryExpansion.h"
#include "crystal/CellExpansion.h"
#include "app/UserMessages.h"
#include "crystal/CifStructureReader.h"
#include "crystal/TCrystal.h"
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
    Xtal x = Cell(std::stof(head[4]), std::stof(head[5]), std::stof(head[6]), std::stof(head[7]), std::stof(head[8]),
                  std::stof(head[9]));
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
          return Wrapped(atom.x - p[0]) < 1e-4f && Wrapped(atom.y - p[1]) < 1e-4f && Wrapped(atom.z - p[2]) < 1e-4f;
        });
        EXPECT_TRUE(found) << atom.x << " " << atom.y << " " << atom.z;
      }
      next += expected[b].size();
    }
    EXPECT_EQ(x.atoms.size(), next);
  }
  EXPECT_EQ(structures, 6);
}

// The unit cell of a CIF as each program expands it: element and position of every atom.
struct TCellSite {
  int atomicNumber;
  float x, y, z;
};

std::vector<TCellSite> QuorvalisXCell(const std::filesystem::path& file, std::vector<std::string>& messages) {
  const TMessageSinks previous =
      InstallMessageSinks({[&](std::string_view t) { messages.emplace_back(t); }, {}, {}, nullptr});
  std::ifstream in(file, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TCellSite> sites;
  if (TCifDictionaries* dictionaries = TCifDictionaries::Bundled())
    if (const auto crystal = ReadCifText(text, file.filename().string(), *dictionaries))
      for (int i = 0; i < crystal->mNumAtoms; ++i) {
        const TAtom& a = crystal->mGeneratedAtoms[std::size_t(i)];
        sites.push_back({a.atomicNumber, a.x, a.y, a.z});
      }
  InstallMessageSinks(previous);
  return sites;
}

std::vector<TCellSite> PrismolithXCell(const std::filesystem::path& file, std::vector<std::string>& messages) {
  TCapturedState captured;
  std::vector<TCellSite> sites;
  if (const auto crystal = ReadCrystalFile(captured.state, file))
    for (const AtomRec& a : crystal->atoms) sites.push_back({a.atomicNumber, a.x, a.y, a.z});
  messages = captured.messages;
  messages.insert(messages.end(), captured.alerts.begin(), captured.alerts.end());
  return sites;
}

// Both programs' unit cells of the CIF fixtures against gemmi's: the number of atoms for every
// file (disordered ones included: partners of one element closer than the site tolerance stay
// when their occupancies differ), and the sites themselves where gemmi's are listed.
TEST(BuilderExpansion, BothProgramsCellsEqualGemmis) {
  const std::filesystem::path crystal = std::filesystem::path(QRVS_TEST_DATA_DIR) / "crystal";
  struct TCase {
    std::filesystem::path file;
    std::size_t atoms;
    std::filesystem::path sites;  // gemmi's sites, when listed
  };
  std::vector<TCase> cases;
  for (const char* folder : {"cif_settings", "cif_hexagonal"}) {
    std::ifstream expected(crystal / folder / "expected.txt");
    ASSERT_TRUE(expected) << folder;
    for (std::string line; std::getline(expected, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string name, number, setting;
      std::size_t atoms = 0;
      fields >> name >> number >> setting >> atoms;
      cases.push_back({crystal / folder / (name + ".cif"), atoms, {}});
    }
  }
  for (const char* name : {"NaCl", "Si", "rutile", "quartz", "corundum"}) {
    const auto sites = crystal / "structures" / (std::string(name) + "_sites.txt");
    std::ifstream in(sites);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) count += !line.empty() && line[0] != '#';
    cases.push_back({crystal / "structures" / (std::string(name) + ".cif"), count, sites});
  }
  ASSERT_EQ(cases.size(), 20u);
  for (const TCase& c : cases) {
    std::vector<std::vector<std::string>> gemmi;
    if (!c.sites.empty()) {
      std::ifstream in(c.sites);
      for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string w; words >> w;) fields.push_back(w);
        gemmi.push_back(fields);
      }
    }
    for (const bool quorvalisx : {true, false}) {
      SCOPED_TRACE(c.file.filename().string() + (quorvalisx ? " QuorvalisX" : " PrismolithX"));
      std::vector<std::string> messages;
      const std::vector<TCellSite> cell =
          quorvalisx ? QuorvalisXCell(c.file, messages) : PrismolithXCell(c.file, messages);
      EXPECT_EQ(cell.size(), c.atoms) << (messages.empty() ? "" : messages[0]);
      if (gemmi.empty()) continue;
      auto left = gemmi;
      for (const TCellSite& a : cell) {
        const auto match = std::find_if(left.begin(), left.end(), [&](const std::vector<std::string>& s) {
          return s[0] == ElementSymbol(a.atomicNumber) && Wrapped(a.x - std::stof(s[1])) < 1e-4f &&
                 Wrapped(a.y - std::stof(s[2])) < 1e-4f && Wrapped(a.z - std::stof(s[3])) < 1e-4f;
        });
        ASSERT_NE(match, left.end()) << ElementSymbol(a.atomicNumber) << " " << a.x << " " << a.y << " " << a.z;
        left.erase(match);
      }
    }
  }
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
    for (int i = 0; i < n; ++i) x.basis.push_back(Atom(14, 0.1f * (i % 10), 0.1f * ((i / 10) % 10), 0.09f * (i / 100)));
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
      EXPECT_EQ(captured.messages, std::vector<std::string>{"There is a total of 1 duplicate atom"});
    }
  }
}

TEST(BuilderExpansion, NegativeCoordinatesAndMinimumImage) {
  // x = -0.25 is x = 0.75 when expanded and when tested; 0.0001 and 0.9999 of a 4 Å edge are
  // one site (0.0008 Å apart across the face).
  TCapturedState captured;
  Xtal x = Cell(4, 4, 4, 90, 90, 90);
  x.symopText = {"x,y,z", "-x,-y,-z"};
  x.basis = {Atom(29, -0.25f, 0.1f, 0.1f), Atom(29, 0.75f, 0.1f, 0.1f), Atom(8, 0.0001f, 0, 0), Atom(8, 0.9999f, 0, 0)};
  ASSERT_TRUE(ApplySymops(captured.state, x));
  ASSERT_EQ(x.atoms.size(), 3u);
  EXPECT_FLOAT_EQ(x.atoms[0].x, 0.75f);
  EXPECT_FLOAT_EQ(x.atoms[1].x, 0.25f);
  // The inversion image of (0.0001, 0, 0) lies at 0.9999: the same site, dropped.
  EXPECT_NEAR(x.atoms[2].x, 0.0001f, 1e-6f);
  ASSERT_EQ(captured.alerts.size(), 2u);
  EXPECT_NE(captured.alerts[0].find("basis atom 2 symbol: 'Cu' at position (0.7500"), std::string::npos);
  EXPECT_NE(captured.alerts[1].find("basis atom 4 symbol: 'O' at position (0.9999"), std::string::npos);
  EXPECT_EQ(captured.messages, std::vector<std::string>{"There are a total of 2 duplicate atoms"});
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
  int imagesOnTheirAtomsImages = 0;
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
        if (r.atoms[k].atomicNumber == atom.atomicNumber && std::fabs(r.atoms[k].occupancy - atom.occupancy) < 5e-5f) {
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
        std::snprintf(text, sizeof text, "Occupancy at (%.4f,%.4f,%.4f) is %.2f ( greater than 1)", px, py, pz,
                      occupancy);
        r.alerts.push_back(text);
      }
    }
    if (skip) continue;
    const std::size_t first = r.atoms.size();
    for (const TMatrix& op : ops) {
      const float qx = image(op, atom, 0), qy = image(op, atom, 1), qz = image(op, atom, 2);
      bool equivalent = false;
      for (std::size_t k = first; k < r.atoms.size(); ++k) equivalent = equivalent || same(qx, qy, qz, r.atoms[k]);
      if (equivalent) {
        ++r.imagesOnTheirAtomsImages;
        continue;
      }
      AtomRec made = atom;
      made.x = qx, made.y = qy, made.z = qz;
      r.atoms.push_back(made);
    }
  }
  if (duplicates > 0) r.messages.push_back(DuplicateAtomsText(duplicates));
  return r;
}

// 500 basis atoms in P2₁2₁2₁ (2,000 atoms) and 50 in Fm-3m (192 operators, where many sit on special
// positions and their images on one another): on a coarse lattice, so that many land within the
// tolerance of one another, across cell faces too, with two elements and three occupancies, so
// that close atoms of one element are duplicates or disorder partners and shared sites overfill.
// The images are made in blocks on several cores; the cell is the direct search's all the same.
TEST(BuilderExpansion, GridGivesTheDirectSearchsAtomsOrderAndMessages) {
  for (const int group : {19, 225}) {
    SCOPED_TRACE(testing::Message() << "space group " << group);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(0, 19);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    std::uniform_int_distribution<int> element(0, 1);
    std::uniform_int_distribution<int> occupancy(0, 2);
    const float occupancies[3] = {0.3f, 0.45f, 0.9f};
    TCapturedState captured;
    Xtal x = Cell(6, 7, 8, 90, 90, 90);
    ASSERT_TRUE(AssembleSpacegroup(captured.state, x, group));
    for (int i = 0; i < (group == 19 ? 500 : 50); ++i)
      x.basis.push_back(Atom(element(random) ? 8 : 14, 0.05f * step(random) + jitter(random),
                             0.05f * step(random) + jitter(random), 0.05f * step(random) + jitter(random),
                             occupancies[occupancy(random)]));
    const TDirectResult direct = DirectExpansion(x, x.symop);
    ASSERT_TRUE(ApplySymops(captured.state, x));
    ASSERT_EQ(x.atoms.size(), direct.atoms.size());
    for (std::size_t k = 0; k < x.atoms.size(); ++k) {
      EXPECT_EQ(x.atoms[k].x, direct.atoms[k].x);
      EXPECT_EQ(x.atoms[k].y, direct.atoms[k].y);
      EXPECT_EQ(x.atoms[k].z, direct.atoms[k].z);
      EXPECT_EQ(x.atoms[k].atomicNumber, direct.atoms[k].atomicNumber);
    }
    EXPECT_EQ(captured.alerts, direct.alerts);
    EXPECT_EQ(captured.messages, direct.messages);
    EXPECT_GT(x.atoms.size(), 1000u);
    // The first case exercises both site rules between basis atoms, the second the images of one
    // atom on one another.
    const auto duplicates = std::count_if(direct.alerts.begin(), direct.alerts.end(), [](const std::string& a) {
      return a.find("already exists") != std::string::npos;
    });
    if (group == 19) {
      EXPECT_GT(duplicates, 5);
      EXPECT_GT(static_cast<long>(direct.alerts.size()) - duplicates, 5);
    } else {
      EXPECT_GT(direct.imagesOnTheirAtomsImages, 500);
    }
  }
}

}  // namespace
}  // namespace qrvs::builder::test
