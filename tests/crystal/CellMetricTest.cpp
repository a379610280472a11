#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/TCommander.h"
#include "app/TObjectInfo.h"
#include "crystal/TCrystal.h"
#include "crystal/TCrystalInfo.h"
#include "numeric/Rounding.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180.0; }

// The reciprocal metric G* = G⁻¹ of a cell, in double precision (International Tables for
// Crystallography Vol. B, 1.1.3), as an independent check of the crystal's reciprocal cell.
struct TMetric {
  double g[3][3];
  double gStar[3][3];
};

TMetric MetricOf(double a, double b, double c, double alpha, double beta, double gamma) {
  TMetric m{};
  const double ca = std::cos(Rad(alpha)), cb = std::cos(Rad(beta)), cg = std::cos(Rad(gamma));
  const double g[3][3] = {{a * a, a * b * cg, a * c * cb},
                          {a * b * cg, b * b, b * c * ca},
                          {a * c * cb, b * c * ca, c * c}};
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                     g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m.g[i][j] = g[i][j];
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      m.gStar[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  return m;
}

double Quadratic(const double t[3][3], const TVector& v) {
  const double x[3] = {v.x, v.y, v.z};
  double s = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s += x[i] * t[i][j] * x[j];
  return s;
}

}  // namespace

TEST(CellMetric, DefaultCrystal) {
  TCrystal crystal;
  EXPECT_FLOAT_EQ(crystal.mRecipA, 0.25f);
  EXPECT_FLOAT_EQ(crystal.mRecipC, 0.25f);
  EXPECT_FLOAT_EQ(RadToDegree(crystal.mRecipGamma), 90.0f);
  EXPECT_FLOAT_EQ(crystal.mRecipVolume, 1.0f / 64);
  EXPECT_EQ(crystal.mNumSymops, 1);
  EXPECT_STREQ(crystal.mSymopText[0].data(), "x,y,z");
  EXPECT_EQ(crystal.mSymops[0], TMatrix(1.0f));
  ASSERT_EQ(crystal.mBasisAtoms.size(), 1u);
  EXPECT_STREQ(crystal.mBasisAtoms[0].symbol, "Cu");
}

TEST(CellMetric, OneObliqueAngleTakesTheGeneralPath) {
  TCrystal crystal;
  SetCell(crystal, 4, 5, 6, 80, 90, 90);
  const float s80 = std::sin(DegreeToRad(80.0f));
  EXPECT_NEAR(crystal.mVolume, 4 * 5 * 6 * s80, 1e-4);
  EXPECT_NEAR(crystal.mRecipA, 1.0f / 4, 1e-6);
  EXPECT_NEAR(crystal.mRecipB, 1.0f / (5 * s80), 1e-6);
  EXPECT_NEAR(crystal.mRecipC, 1.0f / (6 * s80), 1e-6);
  EXPECT_NEAR(crystal.mCosRecipAlpha, -0.173648f, 1e-5);
  EXPECT_EQ(crystal.mCosRecipBeta, 0.0f);
  EXPECT_EQ(crystal.mSinRecipBeta, 1.0f);
  EXPECT_EQ(crystal.mCosRecipGamma, 0.0f);
  EXPECT_EQ(crystal.mSinRecipGamma, 1.0f);
}

TEST(CellMetric, AnAngleWithinAThousandthOfADegreeOfNinetyCountsAsNinety) {
  TCrystal nearly;
  SetCell(nearly, 4, 4, 4, 89.9995f, 90, 90);
  EXPECT_EQ(nearly.mRecipAlpha, nearly.mAlpha);  // orthogonal path: the angles are copied
  EXPECT_EQ(nearly.mCosRecipAlpha, 0.0f);
  TCrystal oblique;
  SetCell(oblique, 4, 4, 4, 89.998f, 90, 90);
  EXPECT_NE(oblique.mRecipAlpha, oblique.mAlpha);
  EXPECT_NEAR(oblique.mCosRecipAlpha, -std::cos(DegreeToRad(89.998f)), 1e-7);
}

TEST(CellMetric, CubicSilicon) {
  TCrystal si;
  SetCell(si, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  EXPECT_FLOAT_EQ(si.LengthOfRealVector(TVector(1, 1, 1, 0)), 5.431f * std::sqrt(3.0f));
  EXPECT_FLOAT_EQ(si.LengthOfRecipVector(TVector(1, 1, 0, 0)), std::sqrt(2.0f) / 5.431f);
  EXPECT_NEAR(si.RealDotProduct(TVector(1, 0, 0, 0), TVector(0, 1, 0, 0)), 0.0f, 1e-5);
  // d(111) of silicon is 3.1356 Å.
  EXPECT_NEAR(1.0f / si.LengthOfRecipVector(TVector(1, 1, 1, 0)), 3.1356f, 1e-4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_FLOAT_EQ(si.mSMatrix.m[i][j], i != j ? 0.0f : (i == 3 ? 1.0f : 5.431f * 5.431f));
}

TEST(CellMetric, Hexagonal) {
  const float a = 3.21f, c = 5.21f;
  TCrystal hex;
  SetCell(hex, a, a, c, 90, 90, 120);
  EXPECT_NEAR(hex.LengthOfRealVector(TVector(1, 1, 0, 0)), a, 1e-5);
  EXPECT_NEAR(RadToDegree(hex.mRecipGamma), 60.0f, 1e-4);
  EXPECT_NEAR(hex.mVolume, a * a * c * std::sqrt(3.0f) / 2, 1e-3);
  EXPECT_NEAR(hex.mSMatrix.m[0][1], -a * a / 2, 1e-5);
  EXPECT_NEAR(hex.mSMatrix.m[1][0], -a * a / 2, 1e-5);
  EXPECT_FLOAT_EQ(hex.mSMatrix.m[2][2], c * c);
  // d(100) of a hexagonal cell is a √3 / 2.
  EXPECT_NEAR(1.0f / hex.LengthOfRecipVector(TVector(1, 0, 0, 0)), a * std::sqrt(3.0f) / 2, 1e-5);
}

// Lengths and products against G and G* of the same cell computed directly, for cells of every
// shape, and the Cartesian frame against the cell's own edges and angles.
TEST(CellMetric, AgreesWithTheMetricTensors) {
  const struct {
    float a, b, c, alpha, beta, gamma;
  } cells[] = {{5.431f, 5.431f, 5.431f, 90, 90, 90}, {4.9134f, 4.9134f, 5.4052f, 90, 90, 120},
               {5.1f, 6.3f, 7.2f, 90, 104.5f, 90},   {6.1f, 7.4f, 8.3f, 78.2f, 86.9f, 101.3f}};
  const TVector vectors[] = {TVector(1, 0, 0, 0), TVector(1, 1, 1, 0), TVector(2, -1, 3, 0),
                             TVector(0, 1, -2, 0)};
  for (const auto& cell : cells) {
    SCOPED_TRACE(cell.gamma);
    TCrystal crystal;
    SetCell(crystal, cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    const TMetric metric = MetricOf(cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma);
    for (const TVector& v : vectors) {
      EXPECT_NEAR(crystal.LengthOfRealVector(v), std::sqrt(Quadratic(metric.g, v)), 1e-4);
      const double recip = std::sqrt(Quadratic(metric.gStar, v));
      EXPECT_NEAR(crystal.LengthOfRecipVector(v), recip, 1e-5);
      // The Cartesian reciprocal vector has that length, and g · u = h u + k v + l w.
      TVector cartesian;
      crystal.RecipToCartVector(v, cartesian);
      EXPECT_NEAR(cartesian.length(), recip, 1e-5);
      const TMatrix& t = crystal.mTMatrix;
      for (int edge = 0; edge < 3; ++edge) {
        const float component = edge == 0 ? v.x : (edge == 1 ? v.y : v.z);
        const float dot = t.m[edge][0] * cartesian.x + t.m[edge][1] * cartesian.y +
                          t.m[edge][2] * cartesian.z;
        EXPECT_NEAR(dot, component, 1e-4);
      }
      // Real and reciprocal components convert back and forth.
      TVector covariant, back;
      crystal.RlToRecipVector(v, covariant);
      crystal.RecipToRlVector(covariant, back);
      EXPECT_NEAR(back.x, v.x, 1e-4);
      EXPECT_NEAR(back.y, v.y, 1e-4);
      EXPECT_NEAR(back.z, v.z, 1e-4);
      EXPECT_NEAR(crystal.RealDotProduct(v, TVector(1, 0, 0, 0)), covariant.x, 1e-3);
    }
    // The rows of T are vectors of the cell's edge lengths.
    const auto rowLength = [&](int r) {
      const auto& m = crystal.mTMatrix.m;
      return std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    };
    EXPECT_NEAR(rowLength(0), cell.a, 1e-4);
    EXPECT_NEAR(rowLength(1), cell.b, 1e-4);
    EXPECT_NEAR(rowLength(2), cell.c, 1e-4);
    EXPECT_NEAR(crystal.mRecipVolume * crystal.mVolume, 1.0f, 1e-5);
  }
}

TEST(CrystalAssert, RefusesTheOperationWithoutEndingTheProgram) {
  TCapturedMessages captured;
  TCrystal crystal;
  int value = 0;
  EXPECT_NO_THROW(crystal.Assert(&value));
  EXPECT_THROW(crystal.Assert(nullptr), TOutOfMemory);
  Assert(nullptr);
  Assert(&value);
  // A refusal already told is not told again where it is caught; one not yet told is, once.
  try {
    crystal.Assert(nullptr);
  } catch (const TOutOfMemory& refusal) {
    EXPECT_TRUE(refusal.Told());
    ReportOutOfMemory(refusal);
  }
  ReportOutOfMemory(TOutOfMemory());
  EXPECT_EQ(captured.messages,
            (std::vector<std::string>{"Assertion Failure in TCrystal. We ran out of memory", "Pointer == 0",
                                      "Assertion Failure in TCrystal. We ran out of memory", "Out of Memory"}));
}

namespace {

// The crystal sits in the display window as a drawable object and hears the simulation's
// commands as a listener: both roles must hold for a freshly made crystal.
TEST(CrystalObject, IsACrystalDisplayObjectAndAListener) {
  TCrystal crystal;
  EXPECT_EQ(crystal.GetObjectType(), platform::FourChar("crys"));
  EXPECT_FALSE(crystal.mOwnedByList);
  ASSERT_NE(crystal.mInfo, nullptr);
  EXPECT_EQ(crystal.mInfo->mInfoKind, TObjectInfo::kCrystalInfo);
  EXPECT_EQ(crystal.GetObjectInfoText(), "Crystal  Zone = [0,0,1]");

  TCommander display;
  crystal.AttachToCommander(&display);
  EXPECT_TRUE(display.Listeners().FindListener(&crystal));
}

TEST(CrystalObject, InfoTextTruncatesTheZoneAxis) {
  EXPECT_EQ(CrystalInfoText("Si", TVector(1.9f, -1.9f, 0.2f, 0)), "Crystal Si Zone = [1,-1,0]");
}

}  // namespace
