/*
 * Supplies the crystal tests with recorded messages, reference data and ready-made crystal state.
 * One object swaps the message sinks and user hooks for recorders and puts the earlier ones back
 * when destroyed. Space-group operators are read from a text fixture once, expanded by their
 * centrings and compared as unordered sets modulo lattice translations. Setters write operators,
 * atoms and cell straight into a crystal, and generated atoms are matched one to one against a
 * site list. Double-precision vector helpers build direct and reciprocal axes without using the
 * crystal's own matrices.
 */
#include "tests/crystal/CrystalTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

#include "crystal/SymopText.h"
#include "crystal/TCrystal.h"
#include "numeric/Rounding.h"

// The recorders capture this, so the object must stay at its address for as long as they are
// installed.
TCapturedMessages::TCapturedMessages() {
  mPreviousSinks = InstallMessageSinks({
      [this](std::string_view t) { messages.emplace_back(t); },
      [this](std::string_view t) { statuses.emplace_back(t); },
      [this](std::string_view t) { reports.emplace_back(t); },
      nullptr,
  });
  TCrystalUserHooks hooks;
  // The answer is read when the alert is raised, so a test can change alertAnswer after
  // construction.
  hooks.alertMultipleSite = [this](std::string_view t) {
    alerts.emplace_back(t);
    return alertAnswer;
  };
  hooks.drawMark = [this](const TCrystal&, const TCrystalMark& m) { marks.push_back(m); };
  hooks.redrawCrystal = [this](TCrystal&) { ++redraws; };
  hooks.beep = [this] { ++beeps; };
  hooks.shiftKeyDown = [this] { return shiftDown; };
  hooks.optionKeyDown = [this] { return optionDown; };
  mPreviousHooks = InstallCrystalUserHooks(hooks);
  gTestMultipleSite = true;
}

TCapturedMessages::~TCapturedMessages() {
  InstallMessageSinks(mPreviousSinks);
  InstallCrystalUserHooks(mPreviousHooks);
  // The flag goes back to true whatever the test left in it, so the next test does not inherit a
  // change.
  gTestMultipleSite = true;
}

namespace {

// Translations and centrings are whole numbers of 24ths of a cell edge. The full operator list of
// a group is each representative combined with each centring.
std::vector<TReferenceGroup> LoadReferenceGroups() {
  const std::string path = std::string(QRVS_TEST_DATA_DIR) + "/crystal/spacegroup_operators.txt";
  std::ifstream file(path);
  if (!file) throw std::runtime_error("missing fixture " + path);
  std::vector<TReferenceGroup> groups;
  std::vector<TMatrix> representatives;
  std::vector<std::array<int, 3>> centrings;
  // Expands the lines gathered for the latest group. It runs when the next group starts and once
  // more after the loop, without which the last group would have no operators.
  auto finish = [&] {
    if (groups.empty()) return;
    for (const auto& centring : centrings)
      for (const TMatrix& op : representatives) {
        TMatrix m = op;
        for (int r = 0; r < 3; ++r) m.m[r][3] += centring[r] / 24.0f;
        // Reduction brings sums back into the cell: 12/24 plus a centring of 12/24 gives 1, stored
        // as 0.
        groups.back().operators.push_back(Reduced(m));
      }
    representatives.clear();
    centrings.clear();
  };
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "group") {
      finish();
      TReferenceGroup group;
      fields >> group.number >> group.setting;
      // The symbol takes the rest of the line, so it may contain spaces.
      std::getline(fields >> std::ws, group.symbol);
      groups.push_back(group);
      // The zero centring is added here, which keeps the unshifted representatives; "cen" lines
      // add further ones.
      centrings.push_back({0, 0, 0});
    } else if (kind == "op") {
      std::string rotation;
      int t[3];
      fields >> rotation >> t[0] >> t[1] >> t[2];
      TMatrix m;
      // Nine characters fill the rotation row by row: "+000-000-" gives the diagonal 1, -1, -1.
      for (int i = 0; i < 9; ++i)
        m.m[i / 3][i % 3] = rotation[i] == '+' ? 1.0f : (rotation[i] == '-' ? -1.0f : 0.0f);
      for (int r = 0; r < 3; ++r) m.m[r][3] = t[r] / 24.0f;
      m.m[3][3] = 1.0f;
      representatives.push_back(m);
    } else if (kind == "cen") {
      std::array<int, 3> c{};
      fields >> c[0] >> c[1] >> c[2];
      centrings.push_back(c);
    }
  }
  finish();
  return groups;
}

}  // namespace

const std::vector<TReferenceGroup>& ReferenceGroups() {
  // Loaded on the first call and kept until the program ends, so references to its groups stay
  // valid. If loading throws, the next call tries again.
  static const std::vector<TReferenceGroup> groups = LoadReferenceGroups();
  return groups;
}

const TReferenceGroup& ReferenceGroup(int number, int setting) {
  for (const auto& group : ReferenceGroups())
    if (group.number == number && group.setting == setting) return group;
  throw std::runtime_error("no reference group " + std::to_string(number));
}

// Brings each translation into 0 to 1: -0.25 becomes 0.75, and 0.99995 becomes 0, so rounding just
// below a whole cell does not look like a different operator.
TMatrix Reduced(const TMatrix& m) {
  TMatrix r = m;
  for (int i = 0; i < 3; ++i) {
    float t = r.m[i][3] - std::floor(r.m[i][3]);
    if (t > 1.0f - 1e-4f) t = 0.0f;
    r.m[i][3] = t;
  }
  return r;
}

namespace {
bool Same(const TMatrix& a, const TMatrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float d = a.m[r][c] - b.m[r][c];
      // Translations 0.9995 and 0 differ by -0.0005 after this and so count as equal.
      if (c == 3 && r < 3) d -= std::nearbyint(d);  // modulo lattice translations
      if (std::fabs(d) > 1e-3f) return false;
    }
  return true;
}
}  // namespace

std::string OperatorString(const TMatrix& m) {
  TMatrix copy = Reduced(m);
  return EncodeGeneralSymop(&copy);
}

// Each operator of b can be matched only once, so with equal sizes one pass over a is enough, and
// a duplicate in a cannot hide one missing from b. The reason is written only if why is not null.
bool SameOperatorSet(const std::vector<TMatrix>& a, const std::vector<TMatrix>& b,
                     std::string* why) {
  if (a.size() != b.size()) {
    if (why) *why = std::to_string(a.size()) + " operators against " + std::to_string(b.size());
    return false;
  }
  std::vector<bool> used(b.size(), false);
  for (const TMatrix& op : a) {
    bool found = false;
    for (std::size_t j = 0; j < b.size() && !found; ++j)
      if (!used[j] && Same(op, b[j])) used[j] = found = true;
    if (!found) {
      if (why) *why = "operator " + OperatorString(op) + " is not in the reference set";
      return false;
    }
  }
  return true;
}

void SetOperators(TCrystal& crystal, const std::vector<TMatrix>& operators) {
  // A failed assertion returns from this function alone, before the crystal is changed; the
  // calling test runs on.
  ASSERT_LE(operators.size(), static_cast<std::size_t>(kMaxSymops));
  crystal.mNumSymops = static_cast<std::int16_t>(operators.size());
  for (std::size_t i = 0; i < operators.size(); ++i) {
    crystal.mSymops[i] = operators[i];
    // The text is encoded from the stored matrix, so the two agree. Entries beyond the new count
    // keep their old contents.
    EncodeGeneralSymop(crystal.mSymopText[i].data(), kSymopTextSize, &crystal.mSymops[i]);
  }
}

TAtom MakeAtom(int Z, float x, float y, float z, float debyeWaller, float occupancy) {
  TAtom atom;
  atom.SetElement(Z);
  atom.x = x;
  atom.y = y;
  atom.z = z;
  atom.debyeWaller = debyeWaller;
  atom.occupancy = occupancy;
  return atom;
}

void SetBasis(TCrystal& crystal, const std::vector<TAtom>& atoms) {
  crystal.mBasisAtoms = atoms;
  crystal.mNumBasisAtoms = static_cast<std::int32_t>(atoms.size());
}

// Angles are given in degrees and stored in radians. The update comes last because it must see all
// six new values.
void SetCell(TCrystal& crystal, float a, float b, float c, float alpha, float beta, float gamma) {
  crystal.mA = a;
  crystal.mB = b;
  crystal.mC = c;
  crystal.mAlpha = DegreeToRad(alpha);
  crystal.mBeta = DegreeToRad(beta);
  crystal.mGamma = DegreeToRad(gamma);
  crystal.UpdateUnitCellParameters();
}

::testing::AssertionResult HasGemmiSites(const TCrystal& c, const std::string& name) {
  struct TSite {
    std::string symbol;
    double x, y, z;
  };
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/crystal/structures/" + name + "_sites.txt");
  std::vector<TSite> sites;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TSite s;
    fields >> s.symbol >> s.x >> s.y >> s.z;
    sites.push_back(s);
  }
  if (static_cast<std::size_t>(c.mNumAtoms) != sites.size())
    return ::testing::AssertionFailure() << c.mNumAtoms << " atoms, gemmi " << sites.size();
  // Coordinates match modulo whole cells: 0.99995 and 0 are 0.00005 apart.
  auto close = [](double d) { return std::fabs(d - std::nearbyint(d)) < 1e-4; };
  for (int i = 0; i < c.mNumAtoms; ++i) {
    const TAtom& a = c.mGeneratedAtoms[i];
    const auto match = std::find_if(sites.begin(), sites.end(), [&](const TSite& s) {
      return s.symbol == a.symbol && close(a.x - s.x) && close(a.y - s.y) && close(a.z - s.z);
    });
    if (match == sites.end())
      return ::testing::AssertionFailure()
             << a.symbol << " at " << a.x << " " << a.y << " " << a.z << " is not among gemmi's sites";
    // A matched site is removed so that two atoms cannot both claim it; with equal counts, every
    // site is then used.
    sites.erase(match);
  }
  return ::testing::AssertionSuccess();
}

TCartesian CartesianCross(const TCartesian& u, const TCartesian& v) {
  return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double CartesianDot(const TCartesian& u, const TCartesian& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

// The vector must not be zero, since its length is the divisor.
TCartesian CartesianUnit(const TCartesian& u) {
  const double n = std::sqrt(CartesianDot(u, u));
  return {u[0] / n, u[1] / n, u[2] / n};
}

// Angles are in degrees; a lies along x and b in the x-y plane. The y part of c follows from b · c
// = bc cos(alpha), its z part from the length of c. Gamma must not be 0 or 180, where sg vanishes.
TCartesianCell CartesianCellOf(double a, double b, double c, double alpha, double beta, double gamma) {
  const double d = std::numbers::pi / 180;
  const double ca = std::cos(alpha * d), cb = std::cos(beta * d), cg = std::cos(gamma * d), sg = std::sin(gamma * d);
  const double cy = (ca - cb * cg) / sg;
  TCartesianCell cell;
  cell.direct = {{{a, 0, 0}, {b * cg, b * sg, 0}, {c * cb, c * cy, c * std::sqrt(1 - cb * cb - cy * cy)}}};
  const double volume = CartesianDot(cell.direct[0], CartesianCross(cell.direct[1], cell.direct[2]));
  // Reciprocal axes carry no factor 2π, so each has product 1 with its own direct axis. For a 4 Å
  // cube, 16 / 64 gives 0.25 per Å.
  for (std::size_t i = 0; i < 3; ++i) {
    const TCartesian n = CartesianCross(cell.direct[(i + 1) % 3], cell.direct[(i + 2) % 3]);
    cell.reciprocal[i] = {n[0] / volume, n[1] / volume, n[2] / volume};
  }
  return cell;
}

TCartesian OnAxes(const std::array<TCartesian, 3>& axes, const TVector& v) {
  TCartesian out{};
  for (std::size_t j = 0; j < 3; ++j) out[j] = v.x * axes[0][j] + v.y * axes[1][j] + v.z * axes[2][j];
  return out;
}
