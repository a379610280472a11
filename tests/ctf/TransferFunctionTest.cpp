#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "CtfTestSupport.h"
#include "ctf/DefocusFromRings.h"
#include "ctf/FocusSettings.h"
#include "ctf/TransferFunction.h"
#include "numeric/ElectronConstants.h"
#include "numeric/ParallelBlocks.h"

namespace {

TLensValues Lens(double kv, double df, double cs, double cs5, double spread, double conv) {
  TLensValues v;
  v.voltage = static_cast<float>(kv);
  v.wavelength = static_cast<float>(ElectronWavelength(v.voltage));
  v.aberrations.focusA = static_cast<float>(df);
  v.aberrations.csA = static_cast<float>(cs);
  v.aberrations.c5A = static_cast<float>(cs5);
  v.spread = static_cast<float>(spread);
  v.convergenceRad = static_cast<float>(conv);
  return v;
}

void ExpectNear(double expected, double actual, const char* what) {
  EXPECT_NEAR(actual, expected, 1e-5 * std::max(1.0, std::fabs(expected))) << what;
}

}  // namespace

TEST(TransferFunction, ChiAndBothEnvelopeConventionsMatchNumpy) {
  const auto rows = ReadCtfTable("transfer_reference.txt");
  ASSERT_EQ(rows.size(), 39u);
  for (const auto& r : rows) {
    const TLensValues lens = Lens(r[0], r[1], r[2], r[3], r[4], r[5]);
    const TransferFunction given(lens, EnvelopeConvention::kAsGiven);
    const TransferFunction half(lens, EnvelopeConvention::kHalfWidth);
    const auto g = static_cast<float>(r[6]);
    const float g2 = g * g;
    ExpectNear(r[7], given.Chi(g2, g2 * g, g2 * g2, 0.3f), "chi");
    ExpectNear(r[7], given.RoundChi(g2), "round chi");
    ExpectNear(r[8], given.TemporalEnvelope(g2), "Et as given");
    ExpectNear(r[9], given.SpatialEnvelope(g2), "Es as given");
    ExpectNear(r[10], half.TemporalEnvelope(g2), "Et half width");
    ExpectNear(r[11], half.SpatialEnvelope(g2), "Es half width");
  }
}

TEST(TransferFunction, SinChiVanishesWhereTheRingFormulaPutsItsZeros) {
  // sin χ = 0 at g² = (−Δf ± √(Δf² + 2 n Cs λ)) / (Cs λ²): the even extrema of the ring formula.
  const TLensValues lens = Lens(300, -1200, 6e6, 0, 0, 0);
  const TransferFunction tf(lens, EnvelopeConvention::kAsGiven);
  for (int n : {-2, -4, -6, 2, 4}) {
    const float q = RingFrequency(float(lens.aberrations.focusA), n, float(lens.aberrations.csA), lens.wavelength);
    ASSERT_TRUE(std::isfinite(q)) << n;
    const double df = lens.aberrations.focusA, cs = lens.aberrations.csA;
    const double expectedG2 = (-df + (n < 0 ? -1 : 1) * std::sqrt(df * df + n * cs * lens.wavelength)) /
                              (cs * lens.wavelength * lens.wavelength);
    if (n < 0) {
      EXPECT_NEAR(q * q, expectedG2, 1e-4 * expectedG2);
    }
    EXPECT_NEAR(std::sin(tf.RoundChi(q * q)), 0.0, 2e-4) << n;
  }
}

TEST(TransferFunction, CurveRangesOfTheOneDimensionalPlot) {
  TCTFCurve curve;
  TCTFCurveInput in;  // spread 0, convergence 0: every sample counts
  in.csMm = 0.6f;
  in.defocus = -600;
  ASSERT_TRUE(ComputeCTFCurve(in, curve));
  EXPECT_EQ(curve.pointCount, 500);
  EXPECT_NEAR(curve.range, 1.1976f, 1e-5);
  EXPECT_EQ(curve.sinChi[0], 0.0f);
  EXPECT_EQ(curve.temporal[0], 1.0f);
  EXPECT_EQ(curve.spatial[0], 1.0f);

  in.autoRange = false;
  in.maxG = 2.0f;
  in.spread = 200;
  ASSERT_TRUE(ComputeCTFCurve(in, curve));
  EXPECT_EQ(curve.pointCount, 500);
  EXPECT_NEAR(curve.g[1], 0.004f, 1e-7);
  EXPECT_FLOAT_EQ(curve.range, 2.0f);

  // A large spread ends the automatic range where Et falls to exp(−4).
  in.autoRange = true;
  ASSERT_TRUE(ComputeCTFCurve(in, curve));
  const float lambda = static_cast<float>(ElectronWavelength(300));
  const double gEnd = std::pow(2.0 * std::sqrt(2.0) / (200.0 * lambda * std::numbers::pi), 0.5);
  EXPECT_LT(curve.range, gEnd);
  EXPECT_GT(curve.range, gEnd - 0.0025);
  EXPECT_GT(curve.temporal[curve.pointCount - 1], std::exp(-4.0f));
}

TEST(TransferFunction, CurveRefusesVoltagesThatAreNotPositive) {
  TCTFCurve curve;
  TCTFCurveInput in;
  for (float kv : {0.0f, -100.0f, NAN}) {
    in.voltage = kv;
    EXPECT_FALSE(ComputeCTFCurve(in, curve)) << kv;
    EXPECT_EQ(curve.pointCount, 0);
  }
}

TEST(TransferFunction, TwoDimensionalMapMatchesNumpy) {
  TLensValues lens = Lens(300, -600, 6e6, 0, 20, 1.5e-4);
  lens.aberrations.a1A = 50;
  lens.aberrations.a1AngleRad = DegreesToRadians(30);
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  TCTFMapGeometry geometry;
  geometry.Build(512, 1.25f);
  std::vector<float> sinMap, envelopeMap, profile;
  TCTFMapOptions options;
  ComputeCTFMap(geometry, tf, options, sinMap, profile);
  options.display = CTFMapDisplay::kEnvelope;
  ComputeCTFMap(geometry, tf, options, envelopeMap, profile);
  const auto rows = ReadCtfTable("map_reference.txt");
  ASSERT_EQ(rows.size(), 300u);
  for (const auto& r : rows) {
    const auto i = static_cast<std::size_t>(r[0] * 512 + r[1]);
    EXPECT_NEAR(sinMap[i], r[2], 2e-4) << r[0] << "," << r[1];
    EXPECT_NEAR(envelopeMap[i], r[3], 1e-5) << r[0] << "," << r[1];
  }
  // The profile is the centre row from the centre rightwards.
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(profile[i], envelopeMap[256 * 512 + 256 + i]);
  EXPECT_FLOAT_EQ(geometry.gAxis[1], 1.25f / 256);
}

TEST(TransferFunction, MapCentreAndNonLinearEnvelopes) {
  TLensValues lens = Lens(300, -600, 6e6, 0, 20, 1.5e-4);
  lens.phaseShift = 0.5f;
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  TCTFMapGeometry geometry;
  geometry.Build(64, 1.25f);
  std::vector<float> map, linear, nonlinear;
  TCTFMapOptions options;
  options.display = CTFMapDisplay::kCosChi;
  ComputeCTFMap(geometry, tf, options, map, linear);
  EXPECT_NEAR(map[32 * 64 + 32], std::cos(0.5 * std::numbers::pi), 1e-6);
  options.display = CTFMapDisplay::kEnvelope;
  ComputeCTFMap(geometry, tf, options, map, linear);
  options.linearEnvelope = false;
  ComputeCTFMap(geometry, tf, options, map, nonlinear);
  // E(g, 0) is the linear envelope; with θ = 0 the map is 1 on g' = g.
  for (std::size_t i = 0; i < 32; ++i) EXPECT_NEAR(nonlinear[i], linear[i], 1e-5);
  for (long c = 1; c < 64; ++c) EXPECT_NEAR(map[static_cast<std::size_t>((64 - c) * 64 + c)], 1.0f, 1e-6) << c;
  options.modulusSquare = true;
  options.nonLinearKind = NonLinearKind::kTemporal;
  EXPECT_STREQ(CTFMapName(options), "Modulus-square Non-Linear Temporal Coherence  Damping Envelope");
  options.linearEnvelope = true;
  EXPECT_STREQ(CTFMapName(options), "Modulus-square Linear Damping Envelope");
}

TEST(TransferFunction, SummedEnvelopeStartsAtOneOrSaysItIsNotNormalised) {
  TLensValues lens = Lens(300, -600, 6e6, 0, 20, 1.5e-4);
  lens.outerAperture = 0.5f;
  TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  TCTFMapGeometry geometry;
  geometry.Build(32, 1.25f);
  bool normalised = false;
  std::vector<float> s = SummedNonLinearEnvelope(geometry, tf, false, &normalised);
  ASSERT_EQ(s.size(), 16u);
  EXPECT_TRUE(normalised);
  EXPECT_FLOAT_EQ(s[0], 1.0f);
  EXPECT_LT(s[10], s[1]);
  // An annulus without grid points: no division by zero.
  lens.innerAperture = 0.2f;  // no grid point lies at exactly 0.2
  lens.outerAperture = 0.2f;
  tf.SetLens(lens);
  s = SummedNonLinearEnvelope(geometry, tf, false, &normalised);
  EXPECT_FALSE(normalised);
  for (float v : s) EXPECT_TRUE(std::isfinite(v));
}

// Both single-precision forms of χ, from the azimuth and from the map's stored cosines, give the
// aberration model's phase with every term set.
TEST(TransferFunction, ChiIsTheAberrationModelsPhase) {
  TLensValues lens = Lens(300, -450, 5e6, 2e7, 30, 3e-4);
  lens.aberrations.a1A = 80, lens.aberrations.a1AngleRad = DegreesToRadians(30);
  lens.aberrations.a2A = 400, lens.aberrations.a2AngleRad = DegreesToRadians(50);
  lens.aberrations.b2A = 300, lens.aberrations.b2AngleRad = DegreesToRadians(70);
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  TCTFMapGeometry geo;
  geo.Build(64, 1.0f);
  const TAberrations& aberrations = lens.aberrations;
  for (std::size_t i = 0; i < geo.g2.size(); i += 7) {
    const long r = long(i) / 64, c = long(i) % 64;
    const double gx = (c - 32) * (2.0 / 64), gy = (32 - r) * (2.0 / 64);
    const double expected = AberrationPhase(aberrations, lens.wavelength, gx, gy);
    // float: a few units of 1e-7 of the largest term (≈ 180 rad at the corner).
    EXPECT_NEAR(tf.Chi(geo.g2[i], geo.g3[i], geo.g4[i], geo.phi[i]), expected, 2e-4) << r << ", " << c;
    EXPECT_NEAR(tf.Chi(geo, i), expected, 2e-4) << r << ", " << c;
  }
}

// The geometry and the maps of the window's 512² and the live controls' 128², in blocks of rows on
// the pool, and of 200² (blocks of 3 rows, the last of 2): the same bits on one, two and four
// threads, each display and the live map.
TEST(TransferFunction, MapsAreTheSameOnOneTwoAndFourThreads) {
  TLensValues lens = Lens(300, -600, 6e6, 0, 20, 1.5e-4);
  lens.aberrations.a1A = 50;
  lens.aberrations.a1AngleRad = DegreesToRadians(30);
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  const auto maps = [&](long n) {
    TCTFMapGeometry geometry;
    geometry.Build(n, 1.25f);
    std::vector<std::vector<float>> out = {geometry.g2, geometry.g3, geometry.phi, geometry.cos2, geometry.sin3};
    std::vector<float> map, profile;
    for (const CTFMapDisplay display : {CTFMapDisplay::kCosChi, CTFMapDisplay::kSinChi, CTFMapDisplay::kEnvelope})
      for (const bool linear : {true, false}) {
        TCTFMapOptions options;
        options.display = display;
        options.linearEnvelope = linear;
        ComputeCTFMap(geometry, tf, options, map, profile);
        out.push_back(map);
        out.push_back(profile);
      }
    ComputeLiveCTFMap(geometry, tf, map, profile);
    out.push_back(map);
    out.push_back(profile);
    return out;
  };
  for (const long n : {512L, 128L, 200L}) {
    std::vector<std::vector<float>> one;
    numeric::RunOnOneThread([&] { one = maps(n); });
    for (const long threads : {2L, 4L}) {
      std::vector<std::vector<float>> many;
      numeric::RunOnThreads(threads, [&] { many = maps(n); });
      EXPECT_TRUE(many == one) << n << "², " << threads << " threads";
    }
  }
}

// The live map is sin²χ damped: defocus, Cs and two-fold astigmatism make χ even in g, so each
// pixel equals its mirror through the centre, and every row of a map filled by blocks of rows
// (200²: 3 rows a block, the last of 2) holds values, the rings' zeros apart; its profile is the
// signed value whose square is the map's centre row.
TEST(TransferFunction, LiveMapIsEvenInGAndFilledInEveryRow) {
  TLensValues lens = Lens(300, -600, 6e6, 0, 20, 1.5e-4);
  lens.aberrations.a1A = 50;
  lens.aberrations.a1AngleRad = DegreesToRadians(30);
  const TransferFunction tf(lens, EnvelopeConvention::kHalfWidth);
  const long n = 200, half = n / 2;
  TCTFMapGeometry geometry;
  geometry.Build(n, 1.25f);
  std::vector<float> map, profile;
  ComputeLiveCTFMap(geometry, tf, map, profile);
  const auto at = [&](long r, long c) { return map[static_cast<std::size_t>(r * n + c)]; };
  for (long r = 1; r < n; ++r) {
    float rowLargest = 0;
    for (long c = 1; c < n; ++c) {
      // χ reaches hundreds of radians at the corners, the azimuths of the two differ by π in
      // float: mirrored values agree to a few 1e-7.
      EXPECT_NEAR(at(r, c), at(n - r, n - c), 1e-5) << r << ", " << c;
      rowLargest = std::max(rowLargest, at(r, c));
    }
    EXPECT_GT(rowLargest, 0.0f) << "row " << r;
  }
  ASSERT_EQ(profile.size(), static_cast<std::size_t>(half));
  for (long i = 0; i < half; ++i)
    EXPECT_EQ(profile[static_cast<std::size_t>(i)] * profile[static_cast<std::size_t>(i)], at(half, half + i));
}
