// Trials of the structure refinement: their statistics (seeded), how accepted trials change the
// atoms, the saved basis and the annealing settings that cannot run.

#include "multislice/RandomDisplacement.h"
#include "numeric/RandomNumbers.h"
#include "refinement/StructureTrials.h"
#include "refinement/TRelaxationParamRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// Checks how a trial change is drawn at random, how an accepted one alters the atoms, how the
// basis is saved and restored, and which annealing settings are refused. A refinement step pairs
// atom indices with flag bytes by position, and the helper here gives all atoms of a group the
// same flags. The drawing tests compare large samples with the expected distribution, within
// limits of several standard errors. Symmetry use, the one-by-one mode and the basis are globals,
// so the fixture resets them after each test.
TRefinementStep Step(std::vector<std::int16_t> atoms, std::uint8_t flags) {
  TRefinementStep s;
  s.atoms = std::move(atoms);
  s.flags.assign(s.atoms.size(), flags);
  return s;
}

class StructureTrialsTest : public testing::Test {
protected:
  // With a fixed seed each test sees the same draws on every run, so a statistical limit cannot
  // fail now and then by chance.
  void SetUp() override { SeedRandomNumberGenerator(4711); }
  void TearDown() override {
    gModifyOneByOne = false;
    gUseSymmetryElements = false;
    gBasis.clear();
    DeleteSavedBasis();
  }
};

TEST_F(StructureTrialsTest, GroupIndicesAreUniform) {
  EXPECT_EQ(CreateRandomAtomIndex(1), 0);
  std::array<int, 3> counts{};
  const int draws = 30000;
  for (int i = 0; i < draws; ++i) {
    const int g = CreateRandomAtomIndex(3);
    // These two stop the test before an index outside 0 to 2 could write past the three counters.
    ASSERT_GE(g, 0);
    ASSERT_LE(g, 2);
    ++counts[static_cast<std::size_t>(g)];
  }
  // χ² with two degrees of freedom: 13.8 is its 0.1 % point.
  double chi2 = 0;
  // Each index is expected 10000 times. Counts of 10100, 9900 and 10000 would add 1 + 1 + 0 and
  // give 2, well under the limit.
  for (int c : counts) chi2 += (c - draws / 3.0) * (c - draws / 3.0) / (draws / 3.0);
  EXPECT_LT(chi2, 13.8) << counts[0] << " " << counts[1] << " " << counts[2];
}

TEST_F(StructureTrialsTest, OneByOneStepsAreSymmetricAndChangeOneQuantity) {
  gModifyOneByOne = true;
  TRelaxationParamRecord settings;
  settings.temperature = settings.startTemperature;  // L = maximum displacement
  settings.maximumDisplacement = 0.5f;
  const std::vector<TRefinementStep> list{Step({0}, TRefinementStep::kMoveX | TRefinementStep::kChangeOccupancy)};
  // Displacements come back as fractions of the cell edge, so 0.5 Å along an edge of 4 Å allows at
  // most 0.125.
  const float a = 4.0f;
  double sum = 0;
  int xs = 0, occupancies = 0, negative = 0;
  for (int i = 0; i < 20000; ++i) {
    const TTrialChange t = ModifyStructure(list, settings, a, 5, 6);
    EXPECT_EQ(t.dy, 0.0f);
    EXPECT_EQ(t.dz, 0.0f);
    EXPECT_EQ(t.ddw, 0.0f);
    // On two truth values the inequality is an exclusive or: exactly one of the two enabled
    // quantities has to change, never both and never neither.
    ASSERT_TRUE((t.dx != 0) != (t.docc != 0));
    if (t.dx != 0) {
      ++xs;
      sum += t.dx;
      negative += t.dx < 0;
      EXPECT_LE(std::fabs(t.dx), 0.5f / a);
    } else {
      ++occupancies;
      EXPECT_LE(std::fabs(t.docc), 0.2f);
    }
  }
  // Two quantities are enabled, so each should be picked half the time. The standard error is
  // about 0.0035, which leaves the tolerance more than five of them wide.
  EXPECT_NEAR(xs / 20000.0, 0.5, 0.02);
  EXPECT_NEAR(negative / static_cast<double>(xs), 0.5, 0.03);
  // Uniform on [−L/a, L/a]: the mean's standard error is (L/a)/sqrt(3·n).
  EXPECT_NEAR(sum / xs, 0.0, 4 * (0.5 / a) / std::sqrt(3.0 * xs));
  EXPECT_GT(occupancies, 0);
}

TEST_F(StructureTrialsTest, AllAtOnceStepsShrinkWithTemperatureAndZIsSymmetric) {
  TRelaxationParamRecord settings;
  settings.maximumDisplacement = 1.0f;
  const std::vector<TRefinementStep> list{Step({0, 1}, 31)};
  double sumZ = 0;
  float largestAtEnd = 0;
  const int n = 20000;
  settings.temperature = settings.endTemperature;  // L = 0.2 Å
  for (int i = 0; i < n; ++i) {
    const TTrialChange t = ModifyStructure(list, settings, 1, 1, 1);
    sumZ += t.dz;
    // The limit holds for the length of the in-plane step, not for x and y separately: a corner of
    // the square, 0.2 along both, would be 0.28 long and fail.
    largestAtEnd = std::max(largestAtEnd, std::hypot(t.dx, t.dy));
    EXPECT_LE(std::fabs(t.dz), 0.2f + 1e-6f);
  }
  EXPECT_LE(largestAtEnd, 0.2f + 1e-6f);
  // The lower bound shows that the draws really reach out to the limit; steps that were far too
  // short would pass the upper bound alone.
  EXPECT_GT(largestAtEnd, 0.19f);
  // A z step drawn from one side only would average 0.1, against a tolerance of about 0.003.
  EXPECT_NEAR(sumZ / n, 0.0, 4 * 0.2 / std::sqrt(3.0 * n));
}

TEST_F(StructureTrialsTest, EmptyGroupsGiveNoChange) {
  // With no atom in either group there is nothing to change, and the draw must still return
  // instead of searching on for a usable group.
  const std::vector<TRefinementStep> list{Step({}, 31), Step({}, 31)};
  const TTrialChange t = ModifyStructure(list, gRelaxationParamRecord, 1, 1, 1);
  EXPECT_EQ(t.group, 0);
  EXPECT_EQ(t.dx, 0.0f);
  EXPECT_EQ(t.dz, 0.0f);
  EXPECT_EQ(t.docc, 0.0f);
}

TEST_F(StructureTrialsTest, AcceptedTrialsWrapAndClamp) {
  std::vector<TAtom> atoms(3);
  atoms[0].x = 0.95f;
  atoms[0].y = 0.3f;
  atoms[0].debyeWaller = 0.1f;
  atoms[1].x = -0.02f;  // wraps whatever the flags
  atoms[1].z = 1.0f;    // exactly 1 stays
  atoms[2].occupancy = 0.1f;
  TRefinementStep group = Step({0, 1, 3}, TRefinementStep::kMoveX | TRefinementStep::kChangeThermal);
  // Atom 1 may change only its occupancy, so the x shift must pass it by although it belongs to
  // the group.
  group.flags[1] = TRefinementStep::kChangeOccupancy;
  TTrialChange t;
  t.dx = 0.1f;
  t.dy = 0.5f;  // y is not enabled
  t.ddw = -0.2f;
  t.docc = -1.5f;
  ReplaceStructureWithNew(atoms, group, t);  // index 3 equals the count: skipped
  // 0.95 + 0.1 is 1.05, which wraps to 0.05.
  EXPECT_NEAR(atoms[0].x, 0.05f, 1e-6f);
  EXPECT_EQ(atoms[0].y, 0.3f);
  // 0.1 − 0.2 would be negative, so the thermal parameter stops at zero.
  EXPECT_EQ(atoms[0].debyeWaller, 0.0f);
  EXPECT_NEAR(atoms[1].x, 0.98f, 1e-6f);
  EXPECT_EQ(atoms[1].z, 1.0f);
  EXPECT_EQ(atoms[1].occupancy, 0.0f);
  EXPECT_EQ(atoms[2].occupancy, 0.1f);
  gUseSymmetryElements = true;
  ReplaceStructureWithNew(atoms, group, t);
  // With symmetry in use the call leaves this atom where it was; a second shift would have put it
  // at 0.15.
  EXPECT_NEAR(atoms[0].x, 0.05f, 1e-6f);
}

TEST_F(StructureTrialsTest, SavedBasisFollowsTheBasisWhateverItsCount) {
  gBasis.resize(2);
  gBasis[1].x = 0.25f;
  SaveBasis();
  gBasis[1].x = 0.75f;
  RestoreBasis();
  EXPECT_EQ(gBasis[1].x, 0.25f);
  gBasis.resize(3);
  gBasis[2].z = 0.5f;
  SaveBasis();  // a different count is copied too
  gBasis[2].z = 0.1f;
  // A saved copy still holding the earlier two atoms could not bring back the third one.
  RestoreBasis();
  ASSERT_EQ(gBasis.size(), 3U);
  EXPECT_EQ(gBasis[2].z, 0.5f);
}

TEST_F(StructureTrialsTest, GaussianDisplacementsHaveTheVarianceOnEveryAxis) {
  const int n = 40000;
  const float sigma = 0.3f;
  std::array<double, 3> sum{}, squares{};
  int nearPoles = 0;
  for (int i = 0; i < n; ++i) {
    float v[3];
    Create3DGaussianDisplacement(sigma, &v[0], &v[1], &v[2]);
    for (int k = 0; k < 3; ++k) {
      sum[static_cast<std::size_t>(k)] += v[k];
      squares[static_cast<std::size_t>(k)] += double(v[k]) * v[k];
    }
    // Uniform directions: |cos θ| > 0.5 for half of them.
    nearPoles += std::fabs(v[2]) > 0.5 * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(sum[static_cast<std::size_t>(k)] / n, 0.0, 4 * sigma / std::sqrt(n));
    // The variance estimate's relative standard error is sqrt(2/n) = 0.7 %.
    EXPECT_NEAR(squares[static_cast<std::size_t>(k)] / n, sigma * sigma, 0.03 * sigma * sigma);
  }
  EXPECT_NEAR(nearPoles / double(n), 0.5, 0.01);
  for (int i = 0; i < 1000; ++i) {
    const float u = CreateRandomValue(3.0f);
    EXPECT_GE(u, 0.0f);
    EXPECT_LT(u, 3.0f);
  }
}

TEST_F(StructureTrialsTest, SettingsThatCannotRunAreRefused) {
  struct TCase {
    float factor, t0, tMin;
    int trials, acceptances;
    float step;
    bool runs;
  };
  // The first row runs, and each later row spoils one entry of it. A factor of 1 never cools, an
  // end temperature of zero is never reached by repeated multiplication, and NaN makes every
  // ordered comparison false, so a plain range check can miss it.
  const TCase cases[] = {
      {0.9f, 0.01f, 0.0001f, 25, 5, 0.1f, true},  {1.0f, 0.01f, 0.0001f, 25, 5, 0.1f, false},
      {0.0f, 0.01f, 0.0001f, 25, 5, 0.1f, false}, {0.9f, 0.0001f, 0.0001f, 25, 5, 0.1f, false},
      {0.9f, 0.01f, 0.0f, 25, 5, 0.1f, false},    {0.9f, 0.01f, 0.0001f, 0, 5, 0.1f, false},
      {0.9f, 0.01f, 0.0001f, 25, 0, 0.1f, false}, {0.9f, 0.01f, 0.0001f, 25, 5, 0.0f, false},
      {std::nanf(""), 0.01f, 0.0001f, 25, 5, 0.1f, false},
  };
  for (const TCase& c : cases) {
    TRelaxationParamRecord r;
    r.coolingFactor = c.factor;
    r.startTemperature = c.t0;
    r.endTemperature = c.tMin;
    r.trialsPerGroup = c.trials;
    r.acceptancesPerGroup = c.acceptances;
    r.maximumDisplacement = c.step;
    EXPECT_EQ(r.SettingsError().empty(), c.runs) << c.factor << " " << c.t0 << " " << c.tMin << " " << c.trials;
  }
}

}  // namespace
