// Measured reflections: amplitude residuals of the plane-group codes (exact for p4mm amplitudes,
// refused for cells that do not suit), symmetrisation by code, the ideal pattern built from a spot
// shape and the centred cut of the image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "cip/DiffractionPatternSynthesis.h"
#include "cip/OriginTrialGrid.h"
#include "peaks/LatticePeaks.h"
#include "cip/TDiffractionPeaks.h"
#include "peaks/TLattice.h"
#include "app/UserMessages.h"
#include "SymmetricMotifs.h"
#include "tests/support/TestSupport.h"
#include "app/StopRequests.h"
#include <memory>

namespace {

TPeakList SquareSymmetricSpots(bool withFourFold) {
  TPeakList spots;
  for (long h = -5; h <= 5; ++h)
    for (long k = -5; k <= 5; ++k)
      if (h * h + k * k <= 25) {
        // Heights of h² + k² alone have p4mm symmetry; a term in h² alone keeps p2mm, not p4.
        float value = 100 + 50 * std::exp(-0.1f * float(h * h + k * k));
        if (!withFourFold) value += 7 * float(h * h);
        spots.AppendPeak({0, 0, value, h, k, 0});
      }
  return spots;
}

TLattice SquareLattice(float gammaDegrees, float vLength) {
  TLattice l;
  l.origin.x = 128, l.origin.y = 128, l.u.x = 20, l.u.y = 0;
  const float g = gammaDegrees * std::numbers::pi_v<float> / 180;
  l.v.x = vLength * std::cos(g), l.v.y = vLength * std::sin(g);
  return l;
}

TEST(AmplitudeResidual, ExactSymmetryGivesZeroAndUnsuitableCellsAreRefused) {
  TDiffractionPeaks square(SquareSymmetricSpots(true), SquareLattice(90, 20), 1, false);
  EXPECT_FLOAT_EQ(square.mGammaStar, 90);
  for (int code : {1, 2, 3, 4, 9, 14, 15, 16, 17}) EXPECT_NEAR(square.CalculateAmplitudeResidual(code, false), 0, 1e-6) << code;
  // Reflections with h + k odd are present: the centred groups see them as violations.
  for (int code : {7, 8, 13}) EXPECT_GT(square.CalculateAmplitudeResidual(code, false), 0.5) << code;
  for (int code : {18, 19, 20, 21, 22}) EXPECT_EQ(square.CalculateAmplitudeResidual(code, false), -1) << code;

  // Rectangular: the fourfold groups see the difference, the rectangular ones not.
  TDiffractionPeaks rectangular(SquareSymmetricSpots(false), SquareLattice(90, 20), 1, false);
  EXPECT_NEAR(rectangular.CalculateAmplitudeResidual(9, false), 0, 1e-6);
  EXPECT_GT(rectangular.CalculateAmplitudeResidual(14, false), 0.05);

  // γ* 92° and edges 2 % apart suit codes 3 to 17; 95° suits none of them; 62° with equal
  // edges suits the hexagonal codes only.
  TDiffractionPeaks near(SquareSymmetricSpots(true), SquareLattice(92, 20.4f), 1, false);
  EXPECT_GE(near.CalculateAmplitudeResidual(15, false), 0);
  EXPECT_GE(near.CalculateAmplitudeResidual(3, false), 0);
  TDiffractionPeaks far(SquareSymmetricSpots(true), SquareLattice(95, 20), 1, false);
  EXPECT_EQ(far.CalculateAmplitudeResidual(3, false), -1);
  EXPECT_EQ(far.CalculateAmplitudeResidual(15, false), -1);
  TDiffractionPeaks hexagonal(SquareSymmetricSpots(true), SquareLattice(62, 20), 1, false);
  EXPECT_EQ(hexagonal.CalculateAmplitudeResidual(9, false), -1);
  EXPECT_GE(hexagonal.CalculateAmplitudeResidual(22, false), 0);
}

TEST(AmplitudeSymmetrisation, MeansOverPresentMembersAndFriedelPairs) {
  TPeakList spots;
  spots.AppendPeak({0, 0, 10, -2, -3, 0});
  spots.AppendPeak({0, 0, 30, -2, 3, 0});
  spots.AppendPeak({0, 0, 8, 1, 0, 0});
  spots.AppendPeak({0, 0, 4, -1, 0, 0});
  spots.AppendPeak({0, 0, 6, 1, 1, 0});
  TLattice l = SquareLattice(91, 20.2f);
  TDiffractionPeaks plain(spots, l, 1, false);
  plain.Symmetrize(1, false);
  EXPECT_EQ(plain.Amplitude(1, 0), 8);
  EXPECT_EQ(plain.Amplitude(-1, 0), 4);
  plain.Symmetrize(1, true);
  EXPECT_EQ(plain.Amplitude(1, 0), 6);
  EXPECT_EQ(plain.Amplitude(-1, 0), 6);
  EXPECT_EQ(plain.Amplitude(-1, -1), 6);  // its mate held nothing: it takes the pair's mean

  TDiffractionPeaks mirror(spots, l, 1, false);
  mirror.Symmetrize(3, false);  // pm
  for (const auto& [h, k] : {std::pair{2, 3}, {-2, -3}, {-2, 3}, {2, -3}}) EXPECT_EQ(mirror.Amplitude(h, k), 20) << h << k;
  EXPECT_EQ(mirror.mGammaStar, 90);
  TDiffractionPeaks centred(spots, l, 1, false);
  centred.Symmetrize(7, false);  // c1m1: h + k odd is absent
  EXPECT_EQ(centred.Amplitude(-2, 3), 0);
  EXPECT_EQ(centred.Amplitude(1, 0), 0);
  EXPECT_EQ(centred.Amplitude(1, 1), 6);
}

TEST(PhaseResidual, FindsTheOriginOfACentrosymmetricList) {
  // A p2 list with phases 0 or π about the point (x0, y0) of a 64-step cell: seen from the
  // list's origin each phase carries −2π(h·x0 + k·y0)/64. The search must land on (x0, y0) or one
  // of the three other centres of symmetry half a cell away, with a residual of 0.
  constexpr int x0 = 16, y0 = 24;
  TPeakList spots;
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k)
      if (h != 0 || k != 0) spots.AppendPeak({0, 0, float(50 + 10 * ((h * 7 + k * 3) % 5 + 5)), h, k, 0});
  TDiffractionPeaks list(spots, SquareLattice(90, 20), 1, false);
  ASSERT_EQ(TDiffractionPeaks::kPhaseOriginSteps, 64);
  const double turn = 2 * std::numbers::pi;
  for (long h = -4; h <= 4; ++h)
    for (long k = -4; k <= 4; ++k) {
      const double centric = ((h + 2 * k) % 3 == 0) ? 0 : std::numbers::pi;
      *list.mReflections->GetImagHK(h, k) = float(std::remainder(centric * (h > 0 || (h == 0 && k > 0) ? 1 : -1) -
                                                                     turn * (h * x0 + k * y0) / 64.0,
                                                                 turn));
    }
  float residual = -2;
  int x = -1, y = -1;
  const auto map = list.CalculatePhaseResidual(PlaneGroup::kP2, residual, x, y);
  ASSERT_NE(map, nullptr);
  EXPECT_NEAR(residual, 0, 1e-3);
  EXPECT_EQ((x - x0) % 32, 0) << x;
  EXPECT_EQ((y - y0) % 32, 0) << y;
  EXPECT_EQ(map->mWidth, 64);
  // A quarter cell away every odd reflection is off by π/2: the map shows a clear error there.
  EXPECT_GT(map->mData[y0 * 64 + x0 + 16], 0.3f);

  // p1 always fits; cells that do not suit a group are refused without a map.
  EXPECT_EQ(list.CalculatePhaseResidual(PlaneGroup::kP1, residual, x, y), nullptr);
  EXPECT_EQ(residual, 0);
  TDiffractionPeaks oblique(spots, SquareLattice(80, 20), 1, false);
  EXPECT_EQ(oblique.CalculatePhaseResidual(PlaneGroup::kPmm, residual, x, y), nullptr);
  EXPECT_EQ(residual, -1);
  EXPECT_EQ(oblique.CalculatePhaseResidual(PlaneGroup::kP3, residual, x, y), nullptr);
}

}  // namespace

namespace {

TEST(DiffractionPatternSynthesis, ShapesAtLatticePointsAndTheCentredCut) {
  TPeakList spots;
  spots.AppendPeak({0, 0, 2, 0, 0, 0});
  spots.AppendPeak({0, 0, 3, 1, 0, 0});
  spots.AppendPeak({0, 0, 5, -3, 0, 0});  // its corner would fall on x = 0: left out
  TLattice l;
  l.origin.x = 31.5f, l.origin.y = 30, l.u.x = 10, l.u.y = 0, l.v.x = 0, l.v.y = 10;
  const TDiffractionPeaks reflections(spots, l, 1, false);
  TArray shape(3, 3);
  shape = 1.0f;
  shape.mData[4] = 5;  // a bright centre over a floor of 1, which is taken away
  for (const bool centred : {false, true}) {
    SCOPED_TRACE(centred);
    const TArray p = SymmetrizedPattern(100, 80, l, reflections, shape, centred);
    const long cx = centred ? 50 : 31, cy = centred ? 40 : 30;
    EXPECT_FLOAT_EQ(p.mData[cy * 100 + cx], 2 * 4);
    EXPECT_FLOAT_EQ(p.mData[cy * 100 + cx + 10], 3 * 4);
    EXPECT_FLOAT_EQ(p.mData[cy * 100 + cx + 1], 0);
    double total = 0;
    for (long i = 0; i < p.mCount; ++i) total += p.mData[i];
    EXPECT_FLOAT_EQ(float(total), centred ? 2 * 4 + 3 * 4 + 5 * 4 : 2 * 4 + 3 * 4);
  }
  // A pattern is the sum of its spots: shapes laid closer than their size add where they overlap,
  // so the ideal pattern keeps every reflection's integrated intensity (a copy that replaced
  // values would cut the earlier spot where the later one lies).
  {
    TLattice close = l;
    close.u.x = 4;
    TArray round(5, 5);
    for (long j = 0; j < 5; ++j)
      for (long i = 0; i < 5; ++i) round.mData[j * 5 + i] = std::exp(-float((i - 2) * (i - 2) + (j - 2) * (j - 2)) / 2);
    const float floor = round.mData[0];
    const TDiffractionPeaks near(spots, close, 1, false);
    const TArray p = SymmetrizedPattern(100, 80, close, near, round, false);
    double total = 0, expected = 0;
    for (long i = 0; i < p.mCount; ++i) total += p.mData[i];
    for (long i = 0; i < round.mCount; ++i) expected += (2 + 3 + 5) * (round.mData[i] - floor);
    EXPECT_NEAR(total, expected, 1e-4 * expected);
    // Column 33 is the right edge of the 000 spot at 31.5 and the left edge of the 100 one at 35.5.
    const float edge = round.mData[2 * 5 + 4] - floor, start = round.mData[2 * 5 + 0] - floor;
    EXPECT_FLOAT_EQ(p.mData[30 * 100 + 33], 2 * edge + 3 * start);
  }
  // The cut about the origin, and none when the origin sits on an edge.
  EXPECT_EQ(CenteredImageSide(40.4f, 30, 100, 80), 58);
  qrvs::test_support::CapturedMessages captured;
  EXPECT_FALSE(CenteredImageSide(0.2f, 30, 100, 80));
  EXPECT_FALSE(CenteredImageSide(50, 79.6f, 100, 80));
  EXPECT_EQ(captured.messages.size(), 2u);
}

}  // namespace

namespace {

// A p4 cell with its 4-fold at (7, 3) of a 32-pixel cell, measured to |h|, |k| ≤ 6: the phase
// residual of p4 vanishes at the 4-fold (or the other one at (23, 19)) and is large for the
// supergroup p4m; symmetrising there gives back the cell's own coefficients with the origin
// moved onto the 4-fold.
TEST(PhaseSymmetrisation, RestoresAShiftedFourFoldCellAtItsOrigin) {
  using namespace symmetric_motifs;
  const TArray t = Motif(10, 7, 3, 11);
  constexpr long M = 6;
  TPeakList spots;
  for (long h = -M; h <= M; ++h)
    for (long k = -M; k <= M; ++k)
      if (h != 0 || k != 0) spots.AppendPeak({0, 0, std::hypot(t.GetRealHK(Wrap(h), Wrap(k))[0], t.GetImagHK(Wrap(h), Wrap(k))[0]), h, k, 0});
  TDiffractionPeaks list(spots, SquareLattice(90, 20), 1, false);
  list.mImageWidth = list.mImageHeight = N;
  for (long h = -M; h <= M; ++h)
    for (long k = -M; k <= M; ++k)
      *list.mReflections->GetImagHK(h, k) = std::atan2(t.GetImagHK(Wrap(h), Wrap(k))[0], t.GetRealHK(Wrap(h), Wrap(k))[0]);

  TDiffractionPeaks supergroup(list);
  float residual = -1;
  int x = -1, y = -1;
  EXPECT_TRUE(supergroup.CalculatePhaseResidual(PlaneGroup::kP4m, residual, x, y));
  EXPECT_GT(residual, 10);
  ASSERT_TRUE(list.CalculatePhaseResidual(PlaneGroup::kP4, residual, x, y));
  EXPECT_LT(residual, 1);
  EXPECT_TRUE((x == 7 && y == 3) || (x == 23 && y == 19)) << x << ", " << y;

  const auto out = list.Symmetrize(PlaneGroup::kP4, x, y);
  ASSERT_TRUE(out);
  ASSERT_EQ(out->mWidth, 128);
  ASSERT_EQ(out->mHeight, 128);
  const double turn = 2 * std::numbers::pi;
  double largest = 0;
  for (long i = 0; i < N * N; ++i) largest = std::max(largest, std::hypot(double(t.mData[2 * i]), double(t.mData[2 * i + 1])));
  for (long h = -M; h <= M; ++h)
    for (long k = -M; k <= M; ++k) {
      if (h == 0 && k == 0) continue;
      const float* f = t.GetRealHK(Wrap(h), Wrap(k));
      const double shift = turn * double(h * x + k * y) / double(N);
      const double re = f[0] * std::cos(shift) - f[1] * std::sin(shift), im = f[0] * std::sin(shift) + f[1] * std::cos(shift);
      const float* o = out->GetRealHK(h < 0 ? h + 128 : h, k < 0 ? k + 128 : k);
      EXPECT_NEAR(o[0], re, 1e-4 * largest) << h << ", " << k;
      EXPECT_NEAR(o[1], im, 1e-4 * largest) << h << ", " << k;
      EXPECT_NEAR(std::fabs(im), 0, 1e-4 * largest) << h << ", " << k;  // p4 is centric
    }
  EXPECT_EQ(out->GetRealHK(0, 0)[0], 0);
  EXPECT_EQ(out->GetRealHK(M + 1, 0)[0], 0);
}

}  // namespace

namespace {

// The centred transform of two cosine waves: 8 periods along x with phase 0.5, and 8 along y
// with phase −1 at half the height (a lattice u = (8, 0), v = (0, 8) about the centre).
TArray TwoWaveTransform(long side) {
  TArray a(side, side);
  const double w = 2 * std::numbers::pi * 8 / double(side);
  for (long y = 0; y < side; ++y)
    for (long x = 0; x < side; ++x)
      a.mData[y * side + x] = static_cast<float>(std::cos(w * double(x) + 0.5) + 0.5 * std::cos(w * double(y) - 1.0));
  a.FFT();
  return a;
}

}  // namespace

TEST(TransformReflections, MeasuresAmplitudeAndPhaseAtLatticePointsWithFriedelMates) {
  const long side = 128;
  const TArray transform = TwoWaveTransform(side);
  TLattice l;
  l.origin.x = side / 2, l.origin.y = side / 2, l.u.x = 8, l.u.y = 0, l.v.x = 0, l.v.y = 8;
  const float savedAperture = gDiffractionAperture;
  gDiffractionAperture = 40;
  TDiffractionPeaks list(transform, l);
  // cos(ωx + φ) holds amplitude 1/2 and phase φ at +ω, the conjugate at −ω.
  EXPECT_NEAR(list.Amplitude(1, 0), 0.5, 1e-4);
  EXPECT_NEAR(list.Phase(1, 0), 0.5, 1e-4);
  EXPECT_NEAR(list.Amplitude(-1, 0), 0.5, 1e-4);
  EXPECT_NEAR(list.Phase(-1, 0), -0.5, 1e-4);
  EXPECT_NEAR(list.Amplitude(0, 1), 0.25, 1e-4);
  EXPECT_NEAR(list.Phase(0, 1), -1.0, 1e-4);
  EXPECT_NEAR(list.Phase(0, -1), 1.0, 1e-4);
  EXPECT_EQ(list.Amplitude(1, 1), 0);
  EXPECT_FLOAT_EQ(list.mAStar, 8);
  EXPECT_FLOAT_EQ(list.mGammaStar, 90);
  EXPECT_EQ(list.mImageWidth, side);
  EXPECT_EQ(list.mCalibrationUnit, CalibrationUnit::kReciprocalPixels);
  EXPECT_EQ(list.mReflections->mWidth, 128);

  // An aperture of 6 pixels keeps none of the spots, 8 apart from the centre.
  gDiffractionAperture = 6;
  TDiffractionPeaks small(transform, l);
  EXPECT_EQ(small.Amplitude(1, 0), 0);
  EXPECT_EQ(small.Amplitude(0, 1), 0);
  gDiffractionAperture = savedAperture;
}

TEST(TransformReflections, ManyIndicesWidenTheArraySoNoPairAliases) {
  // Lattice vectors of one pixel on a 256² transform reach |h| = 64: the array must hold ±64.
  TArray transform(256, 256, kComplexArray);
  for (long i = 0; i < transform.mCount; ++i) transform.mData[2 * i] = 1;
  TLattice l;
  l.origin.x = 128, l.origin.y = 128, l.u.x = 1, l.u.y = 0, l.v.x = 0, l.v.y = 1;
  const float savedAperture = gDiffractionAperture;
  gDiffractionAperture = 90;
  TDiffractionPeaks list(transform, l);
  gDiffractionAperture = savedAperture;
  EXPECT_GE(list.mMaxH, 64);
  EXPECT_GT(list.mReflections->mWidth / 2, list.mMaxH);
  EXPECT_GT(list.Amplitude(64, 0), 0);
  EXPECT_GT(list.Amplitude(-64, 0), 0);
}

TEST(TransformReflections, GlideGroupsRelateMembersThroughTheirMates) {
  // A 64² crystal of 2 × 2 cells of a random pg motif, its glide line x = 9 (mirror x → −x about
  // it, then half a cell along y). pg relates (−h, k) to the Friedel mate of (h, k) turned by π
  // for odd h: it fits within a degree at the glide line (64 steps a cell; the glide lines
  // repeat every half cell), the cell has no twofold axis, so p2 does not fit.
  constexpr long N = 32, px = 9;
  std::mt19937 random(4);
  std::uniform_real_distribution<float> uniform(0, 1);
  std::vector<float> r(std::size_t(N * N));
  for (auto& v : r) v = uniform(random);
  const auto wrap = [](long v) { return ((v % N) + N) % N; };
  TArray image(64, 64);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x)
      image.mData[y * 64 + x] =
          r[std::size_t(wrap(y) * N + wrap(x))] + r[std::size_t(wrap(y + N / 2) * N + wrap(2 * px - x))];
  image.FFT();
  for (long i = 0; i < 64; ++i) {  // band-limited: no Nyquist row or column
    float* row = image.GetRealHK(i, 32);
    float* column = image.GetRealHK(32, i);
    row[0] = row[1] = column[0] = column[1] = 0;
  }
  TLattice l;
  l.origin.x = 32, l.origin.y = 32, l.u.x = 2, l.v.y = 2;
  const float savedAperture = gDiffractionAperture;
  gDiffractionAperture = 24;
  const TDiffractionPeaks list(image, l);
  gDiffractionAperture = savedAperture;
  TDiffractionPeaks pg(list), p2(list);
  float residual = -2;
  int x = -1, y = -1;
  ASSERT_TRUE(pg.CalculatePhaseResidual(PlaneGroup::kPg, residual, x, y));
  EXPECT_LT(residual, 1.0f);
  EXPECT_EQ(x % 32, (2 * px) % 32);
  ASSERT_TRUE(p2.CalculatePhaseResidual(PlaneGroup::kP2, residual, x, y));
  EXPECT_GT(residual, 10);
}

TEST(TransformReflections, PhaseResidualMapsDoNotDependOnThreadsAndStopCleanly) {
  // A 64² crystal of 2 × 2 cells of a p4m motif, measured at its lattice.
  TArray cell = symmetric_motifs::Motif(11, 3, 6, 9);
  cell.IFFT(false, true);
  TArray image(64, 64);
  for (long y = 0; y < 64; ++y)
    for (long x = 0; x < 64; ++x) image.mData[y * 64 + x] = cell.mData[(y % 32) * 32 + x % 32];
  image.FFT();
  TLattice l;
  l.origin.x = 32, l.origin.y = 32, l.u.x = 2, l.v.y = 2;
  const float savedAperture = gDiffractionAperture;
  gDiffractionAperture = 20;
  TDiffractionPeaks list(image, l);
  gDiffractionAperture = savedAperture;
  const long maxH = list.mMaxH;

  auto stopped = std::make_unique<TStopScope>();  // a run the user has stopped
  RequestStop();
  float residual = 0;
  int ox = -1, oy = -1;
  EXPECT_FALSE(list.CalculatePhaseResidual(PlaneGroup::kP4m, residual, ox, oy));
  EXPECT_EQ(residual, -1);
  EXPECT_EQ(list.mMaxH, maxH);
  stopped.reset();

  TDiffractionPeaks one(list);
  int x1 = 0, y1 = 0;
  float r1 = 0;
  const auto map1 = one.CalculatePhaseResidual(PlaneGroup::kP4m, r1, x1, y1, numeric::ThreadLimit(1));
  int xn = 0, yn = 0;
  float rn = 0;
  const auto mapN = list.CalculatePhaseResidual(PlaneGroup::kP4m, rn, xn, yn);
  ASSERT_TRUE(map1 && mapN);
  EXPECT_EQ(std::make_pair(x1, y1), std::make_pair(xn, yn));
  EXPECT_EQ(r1, rn);
  EXPECT_TRUE(std::equal(map1->mData, map1->mData + map1->mCount, mapN->mData));
  // The motif's fourfold axis at (3, 6) of a 32-pixel cell: 64 steps a cell.
  EXPECT_LT(rn, 1.0f);
  EXPECT_EQ(xn % 32, 6);
  EXPECT_EQ(yn % 32, 12);
}
