// The bundled scattering-factor tables against International Tables Vol. C Table 4.3.2.2 for
// all 92 elements (tests/data/crystal/scattering/c4322_electron.txt, written from gemmi by
// tools/make_specimen_fixtures.py): the four-Gaussian electron fits over 0 <= s <= 2 1/Å, and
// the Mott route from the five-Gaussian X-ray table (0.1 <= s <= 1 1/Å, and at s = 0).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "specimen/ScatteringFactors.h"

namespace {

struct TReferenceFactors {
  std::string symbol;
  int z = 0;
  std::vector<double> values;  // at s = 0, 0.05, ..., 2.0
};

std::vector<TReferenceFactors> ReadInternationalTables() {
  std::vector<TReferenceFactors> rows;
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/crystal/scattering/c4322_electron.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TReferenceFactors row;
    fields >> row.symbol >> row.z;
    for (double v; fields >> v;) row.values.push_back(v);
    rows.push_back(row);
  }
  return rows;
}

double FactorAt(const TScatteringParameters& p, double s) {
  return p.ScatteringFactor(static_cast<float>(4 * s * s), 1, 0, 0.0f);
}

TEST(ScatteringTables, AllElementsAgainstInternationalTables) {
  const auto reference = ReadInternationalTables();
  ASSERT_EQ(reference.size(), 92u);
  double worstElectron = 0, worstMott = 0, worstMottForward = 0;
  for (const TReferenceFactors& row : reference) {
    ASSERT_EQ(row.values.size(), 41u) << row.symbol;
    TScatteringParameters electron, mott;
    electron.useElectronFits = true;
    ASSERT_TRUE(electron.LoadScatteringFactors({{row.symbol, row.z}})) << row.symbol;
    ASSERT_TRUE(mott.LoadScatteringFactors({{row.symbol, row.z}})) << row.symbol;
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      const double s = 0.05 * static_cast<double>(i), expected = row.values[i];
      const double e = std::abs(FactorAt(electron, s) / expected - 1);
      EXPECT_LT(e, 0.018) << row.symbol << " s = " << s;
      worstElectron = std::max(worstElectron, e);
      const double m = std::abs(FactorAt(mott, s) / expected - 1);
      if (s >= 0.1 - 1e-9 && s <= 1.0 + 1e-9) {
        // For Rb and Cs the Mott values of both X-ray tables (Waasmaier-Kirfel and IT92 alike)
        // lie up to 4 % above Table 4.3.2.2's fit near s = 0.8: a difference of the published
        // tables, not of the route.
        const bool alkali = row.z == 37 || row.z == 55;
        EXPECT_LT(m, alkali ? 0.04 : 0.025) << row.symbol << " s = " << s;
        worstMott = std::max(worstMott, m);
      }
      if (i == 0) {
        EXPECT_LT(m, 0.07) << row.symbol;
        worstMottForward = std::max(worstMottForward, m);
      }
    }
  }
  RecordProperty("worst_electron_fit", std::to_string(worstElectron));
  RecordProperty("worst_mott_0.1_to_1", std::to_string(worstMott));
  RecordProperty("worst_mott_forward", std::to_string(worstMottForward));
}

}  // namespace
