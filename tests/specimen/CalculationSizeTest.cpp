// Calculation sizes from the maximum spatial frequency, worked by hand, and refusals.

#include "specimen/CalculationSize.h"

#include <gtest/gtest.h>

namespace {

TEST(CalculationSize, WorkedCases) {
  struct Case {
    double a, b, c;
    long nx, ny, nz;
    float gMax;
  };
  for (const Case k : {Case{4, 4, 4, 32, 32, 32, 2.0f}, Case{5.43, 5.43, 5.43, 64, 64, 32, 2.0f},
                       Case{4.2, 4.2, 4.2, 32, 32, 32, 1.9047620f}, Case{4, 4, 12, 32, 32, 128, 2.0f},
                       Case{4.05, 4.05, 2.86, 32, 32, 16, 1.9753085f}}) {
    // The frequency is both input and output, so each case starts again from 2.
    float g = 2.0f;
    long nx = 0, ny = 0, nz = 0;
    ASSERT_TRUE(SetCalculationSize(&g, &nx, &ny, &nz, k.a, k.b, k.c));
    EXPECT_EQ(nx, k.nx) << k.a;
    EXPECT_EQ(ny, k.ny) << k.a;
    EXPECT_EQ(nz, k.nz) << k.a;
    // A frequency is lowered when the grid cannot reach it: 32 / (4 * 4.2) = 1.904762 is below 2
    // and replaces it, while 64 / (4 * 5.43) = 2.95 leaves 2 as it was. The depth sets no such
    // limit: 16 / (4 * 2.86) = 1.40, yet that case keeps 32 / (4 * 4.05) = 1.975309.
    EXPECT_NEAR(g, k.gMax, 1e-6f) << k.a;
  }
}

TEST(CalculationSize, NonPositiveFrequencyOrEdgeIsRefusedAndValuesKept) {
  struct Case {
    float g;
    double a, b, c;
  };
  for (const Case k : {Case{0, 4, 4, 4}, Case{-1, 4, 4, 4}, Case{2, 0, 4, 4}, Case{2, 4, 0, 4}, Case{2, 4, 4, 0}}) {
    float g = k.g;
    long nx = 7, ny = 8, nz = 9;
    EXPECT_FALSE(SetCalculationSize(&g, &nx, &ny, &nz, k.a, k.b, k.c));
    EXPECT_EQ(g, k.g);
    EXPECT_EQ(nx, 7);
    EXPECT_EQ(ny, 8);
    EXPECT_EQ(nz, 9);
  }
}

}  // namespace
