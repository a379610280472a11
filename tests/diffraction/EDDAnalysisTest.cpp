// The analysis of a recorded pattern as the window drives it: three marked spots with their
// indices give the lattice, the search finds every spot, the residuals rank the plane groups of
// the pattern's symmetry first, and the cell-angle limit of the lattice definition.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "peaks/DiffractionSpotCriteria.h"
#include "cip/TDiffractionPeaks.h"
#include "diffraction/TEDDAnalysis.h"
#include "app/UserMessages.h"
#include "tests/peaks/SyntheticSpotPatterns.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace spotfixture;

class EDDAnalysis : public ::testing::Test {
protected:
  void TearDown() override {
    gDiffractionAperture = 0;
    SetGlobalDiffractionPeakCriteria(TPeakMotifOptions{});
    RememberedSpotCriteria().motifSum = 1;
  }
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& messages = captured.messages;
};

float SpotX(int h, int k) { return kMotifOrigin[0] + h * kMotifU[0] + k * kMotifV[0]; }
float SpotY(int h, int k) { return kMotifOrigin[1] + h * kMotifU[1] + k * kMotifV[1]; }

TEST_F(EDDAnalysis, MarkedSpotsGiveTheLatticeAndTheResidualsRankP4mmFirst) {
  TEDDAnalysis analysis(MotifSpotImage(), "pattern");
  EXPECT_FLOAT_EQ(analysis.mOptions.mPeakIsSaturated, 255);
  EXPECT_FALSE(analysis.DefineLattice());
  EXPECT_EQ(messages.back(), "You haven't marked 3 independent diffraction spots yet");

  // Clicks two pixels off each spot.
  const int marks[3][2] = {{2, 1}, {-1, 3}, {3, -2}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(analysis.MarkSpot(i, SpotX(marks[i][0], marks[i][1]) + 2, SpotY(marks[i][0], marks[i][1]) - 2));
    analysis.SetSpotIndices(i, marks[i][0], marks[i][1]);
  }
  // Marking a spot again moves only that one.
  const TMarkedSpot first = analysis.Spots()[0];
  ASSERT_TRUE(analysis.MarkSpot(1, SpotX(-1, 3) - 1, SpotY(-1, 3) + 1));
  EXPECT_EQ(analysis.Spots()[0].x, first.x);
  EXPECT_NEAR(analysis.Spots()[1].x, SpotX(-1, 3), 0.5);
  EXPECT_FALSE(analysis.MarkSpot(2, 5, 5));  // nothing but background there
  EXPECT_FALSE(analysis.Spots()[2].marked);
  ASSERT_TRUE(analysis.MarkSpot(2, SpotX(3, -2), SpotY(3, -2)));

  ASSERT_TRUE(analysis.DefineLattice());
  const TLattice& l = *analysis.Lattice();
  EXPECT_NEAR(l.origin.x, kMotifOrigin[0], 0.1);
  EXPECT_NEAR(l.origin.y, kMotifOrigin[1], 0.1);
  EXPECT_NEAR(l.u.x, kMotifU[0], 0.1);
  EXPECT_NEAR(l.u.y, kMotifU[1], 0.1);
  EXPECT_NEAR(l.v.x, kMotifV[0], 0.1);
  EXPECT_NEAR(l.v.y, kMotifV[1], 0.1);
  const TEDDLatticeFigures f = analysis.LatticeFigures();
  EXPECT_NEAR(f.uLength, 22, 0.05);
  EXPECT_NEAR(f.gamma, 90, 0.3);
  EXPECT_NEAR(f.widthRatio, 256 / 22.0, 0.05);

  ASSERT_TRUE(analysis.FindDiffractionPeaks(0.5f));
  EXPECT_FALSE(analysis.Spots()[0].marked);
  ASSERT_GT(analysis.Peaks()->Count(), 60);

  const auto residuals = analysis.AmplitudeResiduals(true);
  ASSERT_TRUE(residuals);
  const auto r = [&](int code) { return (*residuals)[std::size_t(code - 1)]; };
  // p4mm and its subgroups p2, pm, p11m, p2mm and p4 hold every reflection the pattern shows
  // (the square groups 16 and 17 are measured without their absences, so they read as p4mm);
  // the groups with glide or centring absences meet spots where they expect none.
  float worstAllowed = 0, bestForbidden = 1e9f;
  for (int code : {2, 3, 4, 9, 14, 15, 16, 17}) worstAllowed = std::max(worstAllowed, r(code));
  for (int code : {5, 6, 7, 8, 10, 11, 12, 13}) bestForbidden = std::min(bestForbidden, r(code));
  EXPECT_LT(worstAllowed, 0.1f);
  EXPECT_GT(bestForbidden, 10 * worstAllowed);
  for (int code = 18; code <= 22; ++code) EXPECT_EQ(r(code), -1) << code;

  // Spots carry no phase (all 0): every group whose relations keep those phases equal fits at the
  // origin, p4mm and its subgroups among them; the glide groups put half their mates at π.
  const auto phases = analysis.PhaseResiduals();
  ASSERT_TRUE(phases);
  const auto p = [&](int code) { return (*phases)[std::size_t(code - 1)]; };
  for (int code : {1, 2, 3, 4, 9, 14, 15}) EXPECT_NEAR(p(code), 0, 0.01) << code;
  for (int code : {10, 11, 12, 16, 17}) EXPECT_GT(p(code), 10) << code;
  for (int code = 18; code <= 22; ++code) EXPECT_EQ(p(code), -1) << code;

  // Excluding a spot keeps it out of the reflections; including it again brings it back.
  const TPeak& spot = analysis.Peaks()->peaks.front();
  const long n = spot.n, m = spot.m;
  const float x = spot.x, y = spot.y;
  ASSERT_TRUE(analysis.ExcludePeakAt(x + 1, y - 1));
  EXPECT_EQ(analysis.ExtractReflections()->Amplitude(n, m), 0);
  ASSERT_TRUE(analysis.IncludePeakAt(x, y));
  EXPECT_GT(analysis.ExtractReflections()->Amplitude(n, m), 0);

  const auto pattern = analysis.SymmetrizedPatternImage(15, true);
  ASSERT_TRUE(pattern);
  EXPECT_EQ(pattern->mWidth, 256);
}

TEST_F(EDDAnalysis, CellAnglesUpTo94DegreesAreAccepted) {
  struct Case {
    double gammaDegrees;
    bool accepted;
  };
  for (const Case c : {Case{92, true}, Case{95, false}}) {
    SCOPED_TRACE(c.gammaDegrees);
    messages.clear();
    TArray image(128, 128);
    image = 2.0f;
    const double g = c.gammaDegrees * std::numbers::pi / 180;
    const float spots[3][2] = {{64, 64}, {84, 64}, {float(64 + 20 * std::cos(g)), float(64 + 20 * std::sin(g))}};
    for (const auto& s : spots) AddGaussianSpot(image, s[0], s[1], 100);
    TEDDAnalysis analysis(std::move(image), "cell");
    const int indices[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(analysis.MarkSpot(i, spots[i][0], spots[i][1]));
      analysis.SetSpotIndices(i, indices[i][0], indices[i][1]);
    }
    EXPECT_EQ(analysis.DefineLattice(), c.accepted);
    EXPECT_EQ(analysis.Lattice() != nullptr, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(messages.back(), "Please use a reciprocal lattice with an angle <= 90 degrees");
    }
  }
}

TEST_F(EDDAnalysis, AnEquivalentCellOfHigherSymmetryCanReplaceTheMarkedOne) {
  // A rectangular lattice (20 × 25 pixels) marked on the oblique cell u = a, v = a + b.
  TArray image(160, 160);
  image = 2.0f;
  for (int i = -3; i <= 3; ++i)
    for (int j = -2; j <= 2; ++j) AddGaussianSpot(image, 80 + 20 * i, 80 + 25 * j, 100);
  struct Case {
    bool takeRectangular;
    float vx;
  };
  for (const Case c : {Case{false, 20}, Case{true, 0}}) {
    SCOPED_TRACE(c.takeRectangular);
    TEDDAnalysis analysis(TArray(image), "rectangular");
    std::vector<TLattice> offered;
    analysis.mChooseUnitCell = [&](const std::vector<TLattice>& choices) {
      offered = choices;
      for (std::size_t i = 0; i < choices.size(); ++i)
        if (c.takeRectangular && std::fabs(choices[i].u.x * choices[i].v.x + choices[i].u.y * choices[i].v.y) < 1) return int(i);
      return c.takeRectangular ? -1 : 0;
    };
    const float spots[3][2] = {{80, 80}, {100, 80}, {100, 105}};
    const int indices[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(analysis.MarkSpot(i, spots[i][0], spots[i][1]));
      analysis.SetSpotIndices(i, indices[i][0], indices[i][1]);
    }
    ASSERT_TRUE(analysis.DefineLattice());
    ASSERT_GE(offered.size(), 2u);
    EXPECT_NEAR(offered[0].v.x, 20, 0.1);
    EXPECT_NEAR(analysis.Lattice()->v.x, c.vx, 0.1);
    EXPECT_NEAR(analysis.Lattice()->v.y, 25, 0.1);
    EXPECT_NEAR(analysis.Lattice()->origin.x, 80, 0.1);
  }
}

TEST_F(EDDAnalysis, CollinearIndicesAreRefused) {
  TEDDAnalysis analysis(MotifSpotImage(), "pattern");
  const int marks[3][2] = {{1, 0}, {2, 0}, {-1, 0}};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(analysis.MarkSpot(i, SpotX(marks[i][0], marks[i][1]), SpotY(marks[i][0], marks[i][1])));
    analysis.SetSpotIndices(i, marks[i][0], marks[i][1]);
  }
  EXPECT_FALSE(analysis.DefineLattice());
  EXPECT_EQ(messages.back(), "Failed to find a lattice based on the marked spots Check the indices of the reflections!");
}

}  // namespace
