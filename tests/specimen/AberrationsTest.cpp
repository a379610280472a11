// The aberration model against the phase written out term by term in numpy
// (tools/make_thon_ring_fixtures.py, aberration_reference.txt and transfer_reference.txt): every
// azimuthal term along and across its axis, C5, and both envelope conventions.

#include "specimen/Aberrations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/ElectronConstants.h"
#include "specimen/TMicroscope.h"

namespace {

std::vector<std::vector<double>> ReadRows(const std::string& name) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/ctf/" + name);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::vector<double> row;
    for (double v; s >> v;) row.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

TEST(Aberrations, PhaseOfEveryTermAtSeveralAzimuths) {
  const auto rows = ReadRows("aberration_reference.txt");
  ASSERT_GT(rows.size(), 90u);
  for (const auto& r : rows) {
    ASSERT_EQ(r.size(), 13u);
    TAberrations a;
    a.focusA = r[1];
    a.csA = r[2];
    a.c5A = r[3];
    a.a1A = r[4];
    a.a1AngleRad = DegreesToRadians(r[5]);
    a.a2A = r[6];
    a.a2AngleRad = DegreesToRadians(r[7]);
    a.b2A = r[8];
    a.b2AngleRad = DegreesToRadians(r[9]);
    const double lambda = ElectronWavelength(r[0]);
    SCOPED_TRACE(testing::Message() << "kV " << r[0] << " g (" << r[10] << ", " << r[11] << ")");
    // The frequencies are written with 12 decimals: χ is known to about 1e-10 of its size.
    const double expected = r[12];
    EXPECT_NEAR(AberrationPhase(a, lambda, r[10], r[11]), expected, 1e-9 * std::max(1.0, std::fabs(expected)));
    // The round part alone is the same phase without the azimuthal terms.
    TAberrations round = a;
    round.a1A = round.a2A = round.b2A = 0;
    const TAberrationTerms roundTerms = TAberrationTerms::Of(round, lambda);
    const double g2 = r[10] * r[10] + r[11] * r[11];
    EXPECT_DOUBLE_EQ(RoundAberrationPhase(roundTerms, g2), AberrationPhase(roundTerms, r[10], r[11]));
  }
}

TEST(Aberrations, EnvelopesInBothConventions) {
  const auto rows = ReadRows("transfer_reference.txt");
  ASSERT_FALSE(rows.empty());
  for (const auto& r : rows) {
    const double lambda = ElectronWavelength(r[0]), df = r[1], cs = r[2], spread = r[4], conv = r[5], g = r[6];
    SCOPED_TRACE(testing::Message() << "kV " << r[0] << " g " << g);
    for (const auto convention : {EnvelopeConvention::kAsGiven, EnvelopeConvention::kHalfWidth}) {
      const int column = convention == EnvelopeConvention::kAsGiven ? 8 : 10;
      const double d = EffectiveSpread(spread, convention), alpha = EffectiveConvergence(conv, convention);
      EXPECT_NEAR(TemporalEnvelope(d, lambda, g * g), r[column], 1e-9);
      EXPECT_NEAR(SpatialEnvelope(alpha, df, cs, lambda, g * g), r[column + 1], 1e-9);
    }
  }
}

// The single-precision round phase of the maps is the same model to float accuracy.
TEST(Aberrations, SinglePrecisionRoundPhaseFollowsTheModel) {
  const double lambda = ElectronWavelength(300);
  TAberrations a;
  a.focusA = -450, a.csA = 5e6, a.c5A = 2e7;
  const TAberrationTerms terms = TAberrationTerms::Of(a, lambda);
  const TAberrationCoefficients c = TAberrationCoefficients::Of(lambda);
  const TSinglePrecisionPhase single{float(c.defocus), float(c.cs), float(c.c5), -450.0f, 5e6f, 2e7f};
  for (const float g : {0.1f, 0.5f, 0.9f, 1.3f}) {
    const float g2 = g * g;
    const double expected = RoundAberrationPhase(terms, g2);
    EXPECT_NEAR(single.RoundAt(g2), expected, 1e-5 * std::fabs(expected)) << g;
    EXPECT_NEAR(single.RoundAt(g2, g2 * g2), expected, 1e-5 * std::fabs(expected)) << g;
  }
}

}  // namespace
