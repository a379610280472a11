// The cell, boundary and grain tools' steps and maths: the silicon cell seen down [1 1 0] against
// its closed form (a/√2 × a, γ 90°, depth a√2, the eight atoms of the diamond structure), the
// refused corners, the different-depth warning's threshold, the boundary's segments and steps,
// and the grain's turn about the pivot.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <utility>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "builder/CellTool.h"
#include "builder/CrossSections.h"
#include "builder/InterfaceDocument.h"
#include "builder/ScreenAtoms.h"
#include "builder/StructureReading.h"
#include "builder/StructureWriting.h"
#include "builder/TBuilderState.h"
#include "document/StructureFile.h"
#include "specimen/TQuorvalisDataRec.h"
#include "tests/builder/BuilderTestSupport.h"

namespace qrvs::builder::test {
namespace {

constexpr double kSi = 5.4309;  // [Å], the fixture's cell

TToolPick PickOf(const ScreenAtomRec& a) { return {{a.sx, a.sy}, a.rx, a.ry, a.rz}; }
TToolPick FreePick(float x, float y) { return {{static_cast<std::int32_t>(10 * x), static_cast<std::int32_t>(10 * y)}, x, y, 0}; }

// The screen atom at `at` + (dx, dy) [Å] in the view plane and at its depth, or null.
const ScreenAtomRec* AtomAt(const TBuilderState& state, const ScreenAtomRec& at, double dx, double dy) {
  for (const ScreenAtomRec& a : state.screenAtoms)
    if (std::fabs(a.rx - at.rx - dx) < 0.01 && std::fabs(a.ry - at.ry - dy) < 0.01 && std::fabs(a.rz - at.rz) < 0.01)
      return &a;
  return nullptr;
}

// The distance of two fractional coordinates on the circle of period 1.
double Wrapped(double a, double b) {
  const double d = std::fabs(a - b) - std::floor(std::fabs(a - b));
  return std::min(d, 1 - d);
}

// The eight atoms of silicon in the cell (½[1 −1 0], [0 0 1], [1 1 0]) of the cubic lattice,
// from the origin atom: the fcc points (0,0,0), (0,0,½), (½,½,¼), (½,½,¾) and each shifted by
// the cubic (¼,¼,¼), which is (0, ¼, ¼) in this cell. The picks may run the b and c edges the
// other way, and the origin may be an atom of either sublattice (the inverse picture), so the
// signs of b and c are left open.
bool MatchesSiliconCell(const std::vector<AtomRec>& atoms, double& worst) {
  const std::array<std::array<double, 3>, 8> closed{{{0, 0, 0},
                                                      {0, 0, 0.5},
                                                      {0.5, 0.5, 0.25},
                                                      {0.5, 0.5, 0.75},
                                                      {0, 0.25, 0.25},
                                                      {0, 0.25, 0.75},
                                                      {0.5, 0.75, 0.5},
                                                      {0.5, 0.75, 0}}};
  if (atoms.size() != closed.size()) return false;
  // The origin's column: the atom at (0, 0) nearest the slab's front.
  double c0 = 1;
  for (const AtomRec& a : atoms)
    if (Wrapped(a.x, 0) < 1e-3 && Wrapped(a.y, 0) < 1e-3) c0 = std::min(c0, double(a.z));
  for (const double sb : {1.0, -1.0})
    for (const double sc : {1.0, -1.0}) {
      double w = 0;
      bool all = true;
      for (const auto& c : closed) {
        double best = 1;
        for (const AtomRec& a : atoms)
          best = std::min(best, std::max({Wrapped(a.x, c[0]), Wrapped(a.y, sb * c[1]), Wrapped(a.z - c0, sc * c[2])}));
        w = std::max(w, best);
        all = all && best < 2e-3;
      }
      if (all) {
        worst = w;
        return true;
      }
    }
  return false;
}

class SiliconSection : public ::testing::Test {
protected:
  SiliconSection() {
    state.geometry.xRes = state.geometry.yRes = 400;
    EXPECT_EQ(OpenStructFile(state, TCrystalId::A, DataFile("files/Si.at")), TOpenResult::kOpened);
    state.current = TCrystalId::A;
    state.view.fieldOfViewX = 30;
    state.view.fieldOfViewY = 20;
    EXPECT_EQ(ViewXtalXSection(state, {1, 1, 0}), TSectionResult::kBuilt);
    // The origin: the atom nearest the middle of the field.
    origin = &*std::min_element(state.screenAtoms.begin(), state.screenAtoms.end(), [](const auto& p, const auto& q) {
      return std::hypot(p.rx - 15, p.ry) < std::hypot(q.rx - 15, q.ry);
    });
  }
  // The end of an edge of length l along x or y of the view, whichever holds an atom there.
  const ScreenAtomRec* EdgeEnd(double l) const {
    for (const auto& d : std::array<std::array<double, 2>, 4>{{{l, 0}, {0, l}, {-l, 0}, {0, -l}}})
      if (const ScreenAtomRec* a = AtomAt(state, *origin, d[0], d[1])) return a;
    return nullptr;
  }
  TCapturedState captured;
  TBuilderState& state = captured.state;
  const ScreenAtomRec* origin = nullptr;
};

TEST_F(SiliconSection, ThreePicksGiveTheCellOfTheDiamondStructure) {
  const ScreenAtomRec* aEnd = EdgeEnd(kSi / std::sqrt(2.0));
  const ScreenAtomRec* bEnd = EdgeEnd(kSi);
  ASSERT_TRUE(aEnd != nullptr && bEnd != nullptr);
  EXPECT_EQ(CellClick(state, PickOf(*origin)).step, TCellStep::kOrigin);
  EXPECT_EQ(state.cellTool.whatDefined, 1);
  EXPECT_EQ(CellClick(state, PickOf(*aEnd)).step, TCellStep::kAEdge);
  EXPECT_EQ(state.cellTool.whatDefined, 2);
  EXPECT_EQ(CellClick(state, PickOf(*bEnd)).step, TCellStep::kComplete);
  EXPECT_EQ(state.cellTool.whatDefined, 0);
  EXPECT_TRUE(state.view.ucellDefined);
  const UCellRec& cell = state.uCell;
  EXPECT_NEAR(cell.aLength, kSi / std::sqrt(2.0), 2e-3);  // 3.840 Å
  EXPECT_NEAR(cell.bLength, kSi, 2e-3);                   // 5.431 Å
  EXPECT_NEAR(cell.cLength, kSi * std::sqrt(2.0), 2e-3);  // 7.681 Å, the repeat along [1 1 0]
  EXPECT_NEAR(cell.gamma, 90, 0.01);
  EXPECT_EQ(cell.alpha, 90);
  EXPECT_EQ(cell.beta, 90);
  double worst = 0;
  EXPECT_TRUE(MatchesSiliconCell(cell.atoms, worst)) << cell.atoms.size() << " atoms";
  for (const AtomRec& a : cell.atoms) EXPECT_EQ(a.atomicNumber, 14);
  EXPECT_TRUE(captured.messages.empty());

  // A new definition left after two corners: the defined cell keeps its corners and atoms.
  const UCellRec defined = cell;
  EXPECT_EQ(CellClick(state, PickOf(*aEnd)).step, TCellStep::kOrigin);
  EXPECT_EQ(CellClick(state, PickOf(*bEnd)).step, TCellStep::kAEdge);
  SetUCellAtoms(state);
  EXPECT_TRUE(state.view.ucellDefined);
  EXPECT_EQ(cell.origin.x, defined.origin.x);
  EXPECT_EQ(cell.aEnd.y, defined.aEnd.y);
  EXPECT_EQ(cell.atoms.size(), defined.atoms.size());

  // The edge read-outs: ±½[1 −1 0], 3.84 Å long, and ±[0 0 1], 5.43 Å, both in one layer of the
  // slab.
  struct TEdge {
    const ScreenAtomRec* end;
    std::array<double, 3> direction;
    double length;
  };
  for (const TEdge& e : {TEdge{aEnd, {0.5, -0.5, 0}, 3.84}, TEdge{bEnd, {0, 0, 1}, 5.43}}) {
    const auto text = XtalDirectionText(state, e.end->rx - origin->rx, e.end->ry - origin->ry, e.end->rz - origin->rz);
    ASSERT_TRUE(text.has_value());
    double d[3], length = 0;
    ASSERT_EQ(std::sscanf(text->c_str(), "Direction:\n%lf,%lf,%lf\nDistance:\n%lf", &d[0], &d[1], &d[2], &length), 4)
        << *text;
    EXPECT_DOUBLE_EQ(length, e.length);
    // The direction or its opposite: d = ±direction as printed to one decimal.
    const double sign = std::fabs(d[0] - e.direction[0]) + std::fabs(d[2] - e.direction[2]) < 1e-9 ? 1 : -1;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], sign * e.direction[i], 1e-9) << *text;
  }
}

// The cell picked in the silicon section, then another view drawn (rock salt down the same zone):
// the saved interface's data fork holds the atoms that lie in the cell in that view, Na and Cl,
// none of the silicon of the view it was picked in.
TEST_F(SiliconSection, TheSavedCellHoldsTheAtomsOfTheViewSaved) {
  const ScreenAtomRec* aEnd = EdgeEnd(kSi / std::sqrt(2.0));
  const ScreenAtomRec* bEnd = EdgeEnd(kSi);
  ASSERT_TRUE(aEnd != nullptr && bEnd != nullptr);
  for (const ScreenAtomRec* pick : {origin, aEnd, bEnd}) CellClick(state, PickOf(*pick));
  ASSERT_TRUE(state.view.ucellDefined);
  ASSERT_EQ(state.uCell.atoms.size(), 8u);

  ASSERT_EQ(OpenStructFile(state, TCrystalId::B, DataFile("files/NaCl.at")), TOpenResult::kOpened);
  state.current = TCrystalId::B;
  ASSERT_EQ(ViewXtalXSection(state, {1, 1, 0}), TSectionResult::kBuilt);
  // The atoms of the new view in the cell, counted from the corners: (u, w) solves
  // p − origin = u·(aEnd − origin) + w·(bEnd − origin), and the slab is the field's depth.
  const UCellRec& cell = state.uCell;
  const double ux = cell.aEnd.x - cell.origin.x, uy = cell.aEnd.y - cell.origin.y;
  const double wx = cell.bEnd.x - cell.origin.x, wy = cell.bEnd.y - cell.origin.y;
  const double det = ux * wy - uy * wx;
  std::size_t inside = 0;
  for (const ScreenAtomRec& a : state.screenAtoms) {
    const double dx = a.rx - cell.origin.x, dy = a.ry - cell.origin.y;
    const double u = (dx * wy - dy * wx) / det, w = (ux * dy - uy * dx) / det, c = a.rz / state.view.fieldOfViewZ;
    const double e = 1e-4;  // the cell's own snapping of corners and faces
    if (a.occupancy > 0 && u > -e && u < 1 - e && w > -e && w < 1 - e && c > -e && c < 1 - e) ++inside;
  }
  ASSERT_GT(inside, 0u);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("builder-cell-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<std::filesystem::path> {
    return folder / "cell.at";
  };
  ASSERT_EQ(WriteFile(state), TWriteResult::kSaved) << ::testing::PrintToString(captured.messages);
  TQuorvalisDataRec record;
  std::ifstream in(folder / "cell.at");
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(ReadStructureFileText(text.str(), record));
  EXPECT_EQ(record.mStructure.atoms.size(), inside);
  for (const TAtom& a : record.mStructure.atoms)
    EXPECT_TRUE(a.atomicNumber == 11 || a.atomicNumber == 17) << a.atomicNumber;
}

// The cell and fractional positions of a P1 CIF as written, read line by line.
struct TCifCell {
  double a = 0, b = 0, c = 0, alpha = 0, beta = 0, gamma = 0;
  std::vector<std::array<double, 3>> sites;
};
TCifCell ReadCifCell(const std::string& text) {
  TCifCell cell;
  std::istringstream in(text);
  std::string line;
  std::vector<std::string> columns;
  bool inSites = false;
  const std::pair<const char*, double*> items[] = {
      {"_cell_length_a", &cell.a},        {"_cell_length_b", &cell.b},      {"_cell_length_c", &cell.c},
      {"_cell_angle_alpha", &cell.alpha}, {"_cell_angle_beta", &cell.beta}, {"_cell_angle_gamma", &cell.gamma}};
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) {
      inSites = false;
      continue;
    }
    for (const auto& [name, value] : items)
      if (first == name) words >> *value;
    if (first == "loop_") {
      columns.clear();
      inSites = false;
    } else if (first.rfind("_atom_site_", 0) == 0) {
      columns.push_back(first);
      inSites = true;
    } else if (inSites && first[0] != '_') {
      std::vector<std::string> fields{first};
      for (std::string w; words >> w;) fields.push_back(w);
      std::array<double, 3> f{};
      for (std::size_t k = 0; k < columns.size() && k < fields.size(); ++k)
        for (int i = 0; i < 3; ++i)
          if (columns[k] == std::string("_atom_site_fract_") + "xyz"[i]) f[std::size_t(i)] = std::stod(fields[k]);
      cell.sites.push_back(f);
    }
  }
  return cell;
}

// Copper down [1 1 0]: every projected column looks alike, but the nearest one (2.214 Å away)
// lies a quarter of the 5.112 Å repeat deeper, so an edge to it is no repeat of the crystal and is
// refused; the column beyond it (4.427 Å) is at the same depth, and the cell from it is a true
// repeat: each copper atom of the written CIF, counted by its own distances over the
// neighbouring cells, has the 12 nearest neighbours of fcc copper at a/√2 = 2.556 Å.
TEST(CellCorners, AnEdgeToAColumnAtAnotherDepthIsRefusedAndATrueRepeatIsWritten) {
  constexpr double kCu = 3.615;  // [Å]
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("builder-cu-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "Cu.at")
      << "copper, fcc on P 1\n1\n3.615 3.615 3.615 90 90 90\n2.0\n0 0 1\n1 1\n4 1\n"
         "1 Cu 0 0 0 0.5 1\n1 Cu 0.5 0.5 0 0.5 1\n1 Cu 0.5 0 0.5 0.5 1\n1 Cu 0 0.5 0.5 0.5 1\n"
         "TEM 1.2 60 0.5\n200\n0 0\n100\nNO\n600\n1\n0 0 0 0\nx,y,z\n";
  TCapturedState captured;
  TBuilderState& state = captured.state;
  state.geometry.xRes = state.geometry.yRes = 400;
  ASSERT_EQ(OpenStructFile(state, TCrystalId::A, folder / "Cu.at"), TOpenResult::kOpened);
  state.current = TCrystalId::A;
  state.view.fieldOfViewX = 30;
  state.view.fieldOfViewY = 20;
  ASSERT_EQ(ViewXtalXSection(state, {1, 1, 0}), TSectionResult::kBuilt);
  ASSERT_NEAR(state.view.fieldOfViewZ, kCu * std::sqrt(2.0), 2e-3);
  const ScreenAtomRec* origin = &*std::min_element(
      state.screenAtoms.begin(), state.screenAtoms.end(),
      [](const auto& p, const auto& q) { return std::hypot(p.rx - 15, p.ry) < std::hypot(q.rx - 15, q.ry); });
  // An atom of the column at (dx, dy) from the origin's [Å], at any depth.
  auto column = [&](double dx, double dy) -> const ScreenAtomRec* {
    for (const ScreenAtomRec& a : state.screenAtoms)
      if (std::fabs(a.rx - origin->rx - dx) < 0.01 && std::fabs(a.ry - origin->ry - dy) < 0.01) return &a;
    return nullptr;
  };
  const ScreenAtomRec* next = nullptr;
  for (const ScreenAtomRec& a : state.screenAtoms)
    if (std::fabs(std::hypot(a.rx - origin->rx, a.ry - origin->ry) - std::sqrt(3.0 / 8.0) * kCu) < 0.01) next = &a;
  ASSERT_NE(next, nullptr);  // 2.214 Å away
  const double dx = next->rx - origin->rx, dy = next->ry - origin->ry;
  const ScreenAtomRec* beyond = column(2 * dx, 2 * dy);
  // The [0 0 1] edge of the cubic cell lies along whichever view axis has the longer component.
  const ScreenAtomRec* bEnd =
      std::fabs(dy) > std::fabs(dx) ? column(0, dy > 0 ? -kCu : kCu) : column(dx > 0 ? -kCu : kCu, 0);
  ASSERT_TRUE(beyond != nullptr && bEnd != nullptr);

  ASSERT_EQ(CellClick(state, PickOf(*origin)).step, TCellStep::kOrigin);
  EXPECT_EQ(CellClick(state, PickOf(*next)).step, TCellStep::kRefused);
  EXPECT_EQ(state.cellTool.whatDefined, 1);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find(
                "The edge is no repeat of the crystal: the atoms it joins lie 1.278 \u00c5 apart in depth"),
            std::string::npos)
      << captured.messages[0];
  // Whole within the 255 bytes an alert shows.
  EXPECT_LE(captured.messages[0].size(), 255u);
  EXPECT_TRUE(captured.messages[0].ends_with("Pick an atom of a column at the same depth"));
  EXPECT_FALSE(state.view.ucellDefined);
  // Neither is an end of b that is no repeat taken once a is.
  ASSERT_EQ(CellClick(state, PickOf(*beyond)).step, TCellStep::kAEdge);
  EXPECT_EQ(CellClick(state, PickOf(*next)).step, TCellStep::kRefused);
  EXPECT_EQ(captured.messages.size(), 2u);
  ASSERT_EQ(CellClick(state, PickOf(*bEnd)).step, TCellStep::kComplete);
  ASSERT_TRUE(state.view.ucellDefined);
  EXPECT_EQ(state.uCell.atoms.size(), 4u);  // one cubic cell's worth: 4.427 × 3.615 × sin γ × 5.112 = a³

  state.hooks.chooseSaveFile = [&](std::string_view, std::string_view) -> std::optional<std::filesystem::path> {
    return folder / "cell.cif";
  };
  ASSERT_EQ(WriteCIFFFile(state), TWriteResult::kSaved) << ::testing::PrintToString(captured.messages);
  std::ifstream in(folder / "cell.cif");
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  const TCifCell cell = ReadCifCell(text.str());
  ASSERT_EQ(cell.sites.size(), 4u) << text.str();
  // Cartesian from fractional in the cell (α = β = 90°, γ between a and b).
  const double g = cell.gamma * std::numbers::pi / 180;
  auto cartesian = [&](double u, double v, double w) {
    return std::array<double, 3>{u * cell.a + v * cell.b * std::cos(g), v * cell.b * std::sin(g), w * cell.c};
  };
  for (const auto& p : cell.sites) {
    std::vector<double> distances;
    for (const auto& q : cell.sites)
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
          for (int k = -2; k <= 2; ++k) {
            const auto d = cartesian(q[0] + i - p[0], q[1] + j - p[1], q[2] + k - p[2]);
            const double r = std::hypot(d[0], d[1], d[2]);
            if (r > 1e-6 && r < 3.0) distances.push_back(r);
          }
    ASSERT_EQ(distances.size(), 12u);
    for (const double r : distances) EXPECT_NEAR(r, kCu / std::sqrt(2.0), 2e-3);
  }
}

// Corners that would give γ 0° or 180°, or an edge of no length: the cell would divide by sin² γ.
// The pick is refused with a message and the step stays; a good pick then completes the cell.
TEST(CellCorners, DegenerateCornersAreRefusedAndTheStepStays) {
  struct TCase {
    const char* name;
    TViewPoint aEnd, bEnd;
    int refusedAt;  // the step that refuses
    const char* message;
  };
  const std::array<TCase, 5> cases{{
      {"a on the origin", {1, 1}, {1, 4}, 1, kTwoPointsCoincide},
      {"b on the origin", {4, 1}, {1, 1}, 2, kTwoPointsCoincide},
      {"b along a", {4, 1}, {7, 1}, 2, kCellOnOneLine},
      {"b against a", {4, 1}, {-2, 1}, 2, kCellOnOneLine},
      {"b along a, sloped", {4, 1.3f}, {10, 1.9f}, 2, kCellOnOneLine},
  }};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCapturedState captured;
    TBuilderState& state = captured.state;
    state.view.currentView = TViewKind::kCrystal;
    state.view.xtalView = TXtalViewKind::kSection;
    state.view.fieldOfViewZ = 3;
    state.screenAtoms.resize(1);
    state.screenAtoms[0].rx = state.screenAtoms[0].ry = 1.5f;
    state.screenAtoms[0].occupancy = 1;
    ASSERT_EQ(CellClick(state, FreePick(1, 1)).step, TCellStep::kOrigin);
    TCellStepResult r = CellClick(state, FreePick(c.aEnd.x, c.aEnd.y));
    if (c.refusedAt == 1) {
      EXPECT_EQ(r.step, TCellStep::kRefused);
      EXPECT_EQ(state.cellTool.whatDefined, 1);
      ASSERT_EQ(CellClick(state, FreePick(4, 1)).step, TCellStep::kAEdge);
    } else {
      ASSERT_EQ(r.step, TCellStep::kAEdge);
    }
    r = CellClick(state, FreePick(c.bEnd.x, c.bEnd.y));
    if (c.refusedAt == 2) {
      EXPECT_EQ(r.step, TCellStep::kRefused);
      EXPECT_EQ(state.cellTool.whatDefined, 2);
      EXPECT_FALSE(state.view.ucellDefined);
      r = CellClick(state, FreePick(1, 4));
    }
    EXPECT_EQ(captured.messages, std::vector<std::string>{c.message});
    ASSERT_EQ(r.step, TCellStep::kComplete);
    EXPECT_TRUE(state.view.ucellDefined);
    EXPECT_GT(state.uCell.gamma, 0);
    EXPECT_LT(state.uCell.gamma, 180);
    ASSERT_EQ(state.uCell.atoms.size(), 1u);
    for (const AtomRec& a : state.uCell.atoms) EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z));
  }
}

TEST(CellCorners, GammaIsTheAngleOfTheEdgesAndNeverNaN) {
  struct TCase {
    TViewPoint u, w;
    float gamma;
  };
  const std::array<TCase, 5> cases{{
      {{2, 0}, {0, 3}, 90},
      {{1, 0}, {0.5f, std::sqrt(3.0f) / 2}, 60},
      {{1, 0}, {-1, 1}, 135},
      // Rounding puts the cosine of these just past ±1.
      {{0.1f, 0.3f}, {0.3f, 0.9f}, 0},
      {{0.1f, 0.3f}, {-0.3f, -0.9f}, 180},
  }};
  for (const TCase& c : cases) EXPECT_NEAR(CellGamma(c.u, c.w), c.gamma, 0.05) << c.u.x << "," << c.u.y;
}

// In the interface view the cell takes the deeper slab; the warning comes only for slabs that
// differ by more than 0.1 Å.
TEST(CellCorners, InterfaceDepthAndTheWarningThreshold) {
  struct TCase {
    float ca, cb;
    bool warned;
  };
  for (const TCase& c : std::array<TCase, 4>{{{5.431f, 5.431f, false},
                                               {5.0f, 5.1f, false},
                                               {5.0f, 5.11f, true},
                                               {5.64f, 5.431f, true}}}) {
    SCOPED_TRACE(c.cb);
    TCapturedState captured;
    TBuilderState& state = captured.state;
    state.view.currentView = TViewKind::kInterface;
    state.view.xtalView = TXtalViewKind::kSection;
    state.view.interfaceCA = c.ca;
    state.view.interfaceCB = c.cb;
    state.view.interfaceC = std::max(c.ca, c.cb);
    CellClick(state, FreePick(0, 0));
    CellClick(state, FreePick(3, 0));
    const TCellStepResult r = CellClick(state, FreePick(0, 2));
    ASSERT_EQ(r.step, TCellStep::kComplete);
    EXPECT_EQ(r.depthsDiffer, c.warned);
    EXPECT_FLOAT_EQ(state.uCell.cLength, std::max(c.ca, c.cb));
  }
}

TEST(BoundarySegments, LineThroughTheEndsAndAVerticalOneMovedATenthRight) {
  const TBoundarySegment s = CreateSegment({-1, 2}, {3, 4});
  EXPECT_FLOAT_EQ(s.slope, 0.5f);
  EXPECT_FLOAT_EQ(s.intercept, 2.5f);
  EXPECT_FLOAT_EQ(s.x1, 3);
  const TBoundarySegment v = CreateSegment({5, -1}, {5, 2});
  EXPECT_FLOAT_EQ(v.x0, 5);
  EXPECT_FLOAT_EQ(v.x1, 5.1f);
  EXPECT_NEAR(v.slope, 30, 1e-3);
  EXPECT_TRUE(std::isfinite(v.intercept));
  EXPECT_NEAR(v.slope * v.x0 + v.intercept, -1, 1e-4);
  EXPECT_NEAR(v.slope * v.x1 + v.intercept, 2, 1e-3);
}

class BoundarySteps : public ::testing::Test {
protected:
  BoundarySteps() { state.interfaceSettings.width = 10; }
  // A free pick at x [Å] on a canvas of 10 pixels per Å.
  TBoundaryStep Click(float x, float y) { return BoundaryClick(state, FreePick(x, y)); }
  TCapturedState captured;
  TBuilderState& state = captured.state;
};

TEST_F(BoundarySteps, LeftToRightWithRefusals) {
  EXPECT_EQ(Click(0.5f, 0), TBoundaryStep::kRefused);
  EXPECT_EQ(state.cellTool.inputStep, 0);
  EXPECT_EQ(Click(0, 1), TBoundaryStep::kStarted);  // at the boundary
  EXPECT_EQ(Click(4, 1), TBoundaryStep::kAdded);
  EXPECT_EQ(Click(3, 0), TBoundaryStep::kRefused);  // left of the last
  EXPECT_EQ(state.cellTool.segments.size(), 1u);
  EXPECT_EQ(Click(4, -2), TBoundaryStep::kAdded);  // the same column
  EXPECT_FLOAT_EQ(state.cellTool.segments.back().x1, 4.1f);
  EXPECT_EQ(Click(10, -2), TBoundaryStep::kComplete);
  EXPECT_EQ(state.cellTool.inputStep, 0);
  EXPECT_EQ(state.cellTool.segments.size(), 3u);
  EXPECT_EQ(captured.messages, (std::vector<std::string>{kFirstPointLeft, kCannotBacktrack}));
  // Nothing reached the interface: it is built only from a complete boundary.
  EXPECT_EQ(state.ifBoundary.kind, 0);
  EXPECT_TRUE(state.ifBoundary.segments.empty());
}

// The record has room for 100 segments: the hundredth must end the boundary.
TEST_F(BoundarySteps, TheHundredthSegmentMustReachTheRightEdge) {
  ASSERT_EQ(Click(-1, 0), TBoundaryStep::kStarted);
  for (int k = 1; k < 100; ++k) ASSERT_EQ(Click(0.09f * k, 0), TBoundaryStep::kAdded) << k;
  EXPECT_EQ(Click(9.5f, 0), TBoundaryStep::kRefused);
  EXPECT_EQ(captured.messages, std::vector<std::string>{kTooManySegments});
  EXPECT_EQ(state.cellTool.segments.size(), 99u);
  EXPECT_EQ(Click(10.5f, 0), TBoundaryStep::kComplete);
  EXPECT_EQ(state.cellTool.segments.size(), kMaxBoundarySegments);
  // A new boundary starts empty.
  EXPECT_EQ(Click(-1, 0), TBoundaryStep::kStarted);
  EXPECT_TRUE(state.cellTool.segments.empty());
}

TEST(GrainTurns, SignAndSizeOfOneStep) {
  struct TCase {
    platform::Point p0, q;
    double turn;
  };
  // Window orientation: v grows downward, so (10, 0) → (0, −10) turns counter-clockwise on the
  // screen.
  for (const TCase& c : std::array<TCase, 6>{{{{10, 0}, {0, -10}, 90},
                                               {{10, 0}, {0, 10}, -90},
                                               {{10, 0}, {10, -10}, 45},
                                               {{10, 0}, {30, 0}, 0},
                                               {{0, 0}, {5, 5}, 0},
                                               {{7, 3}, {0, 0}, 0}}}) {
    SCOPED_TRACE(std::to_string(c.q.h) + "," + std::to_string(c.q.v));
    EXPECT_NEAR(GrainTurn(c.p0, c.q), c.turn, 1e-9);
  }
}

TEST(GrainTurns, AFullCircleReturnsTheAngleModulo360) {
  TBuilderState state;
  state.interfaceSettings.rotationA = 12.5f;
  state.interfaceSettings.rotationB = -3;
  platform::Point p0{100, 0};
  for (int k = 1; k <= 72; ++k) {
    const double t = k * 5.0 * std::numbers::pi / 180;
    const platform::Point q{static_cast<std::int32_t>(std::lround(100 * std::cos(t))),
                            static_cast<std::int32_t>(std::lround(-100 * std::sin(t)))};
    TurnGrain(state, TGrain::kA, GrainTurn(p0, q));
    EXPECT_GT(state.interfaceSettings.rotationA, -360);
    EXPECT_LT(state.interfaceSettings.rotationA, 360);
    p0 = q;
  }
  EXPECT_NEAR(std::remainder(state.interfaceSettings.rotationA - 12.5, 360.0), 0, 1e-3);
  EXPECT_FLOAT_EQ(state.interfaceSettings.rotationB, -3);  // the other grain keeps its angle
}

TEST(GrainTurns, UpperGrainFromTheInterfaceLineUp) {
  TBuilderState state;
  EXPECT_EQ(GrainAt(state, 0), TGrain::kA);
  EXPECT_EQ(GrainAt(state, -0.01f), TGrain::kB);
  state.view.topIsA = false;
  EXPECT_EQ(GrainAt(state, 0), TGrain::kB);
  EXPECT_EQ(GrainAt(state, -2), TGrain::kA);
  state.interfaceSettings.rotationA = 5;
  TurnGrain(state, TGrain::kNone, 30);
  EXPECT_EQ(state.interfaceSettings.rotationA, 5);
  // Folding keeps the sign: 350 + 20 is 10, −350 − 20 is −10.
  state.interfaceSettings.rotationA = 350;
  TurnGrain(state, TGrain::kA, 20);
  EXPECT_NEAR(state.interfaceSettings.rotationA, 10, 1e-4);
  state.interfaceSettings.rotationA = -350;
  TurnGrain(state, TGrain::kA, -20);
  EXPECT_NEAR(state.interfaceSettings.rotationA, -10, 1e-4);
}

}  // namespace
}  // namespace qrvs::builder::test
