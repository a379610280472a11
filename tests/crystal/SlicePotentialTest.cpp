// Potentials that keep the structure along the beam, against direct sums of the cell's
// three-dimensional Fourier series (metric from the direct cell, independent of the specimen's
// reciprocal cell): slices that average to the cell and to slab averages by quadrature, the full
// volume, and the frozen-phonon and STEM slice potentials with the Debye-Waller factor that
// emerges from random displacements.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "crystal/TCrystal.h"
#include "specimen/TQuorvalisDataRec.h"
#include "specimen/TSpecimen.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

constexpr double kSliceTestPi = std::numbers::pi;

TQuorvalisDataRec SliceTestRecord(float u, float v, float w) {
  TQuorvalisDataRec record;
  record.mZoneAxis = record.mZoneAxis3 = TVector(u, v, w, 0);
  return record;
}

void MakeSliceTestCrystal(TCrystal& crystal, float a, float b, float c, float alpha, float beta, float gamma,
                          const std::vector<TAtom>& atoms) {
  SetCell(crystal, a, b, c, alpha, beta, gamma);
  SetBasis(crystal, atoms);
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

void MakeSliceTestSilicon(TCrystal& crystal) {
  SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(227, 2).operators);
  crystal.mCentrosymmetric = 1;
  SetBasis(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.5f)});
  crystal.SetAtomTypes();
  ASSERT_TRUE(crystal.ApplySymmops());
}

// The reciprocal metric of the specimen cell from its direct edges and angles.
struct TDirectMetric {
  double g[3][3];  // inverse of the direct metric tensor
  explicit TDirectMetric(const TSpecimen& s) {
    const double ca = std::cos(double(s.mAlpha)), cb = std::cos(double(s.mBeta)), cg = std::cos(double(s.mGamma));
    const double a = s.mA, b = s.mB, c = s.mC;
    const double m[3][3] = {{a * a, a * b * cg, a * c * cb}, {a * b * cg, b * b, b * c * ca}, {a * c * cb, b * c * ca, c * c}};
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        g[j][i] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
      }
  }
  double G2(double h, double k, double l) const {
    const double v[3] = {h, k, l};
    double s = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) s += v[i] * g[i][j] * v[j];
    return s;
  }
};

// The cell's potential as a Fourier series: coefficients 47.874/Ω F(hkl) for the in-plane (h, k)
// and l in [-lMax, lMax] inside gmax (in-plane and three-dimensional |g| both).
struct TDirectSeries {
  struct Term {
    int h, k, l;
    std::complex<double> v;
  };
  std::vector<Term> terms;
  TDirectSeries(const TSpecimen& s, long nx, long ny, int lMax, double gmax) {
    const TDirectMetric metric(s);
    const std::vector<TCellAtom> atoms = s.CellAtoms();
    for (int h = int(1 - nx / 2); h <= nx / 2; ++h)
      for (int k = int(1 - ny / 2); k <= ny / 2; ++k) {
        if (metric.G2(h, k, 0) > gmax * gmax) continue;
        for (int l = -lMax; l <= lMax; ++l) {
          const double g2 = metric.G2(h, k, l);
          if (g2 > gmax * gmax) continue;
          std::complex<double> f;
          for (const TCellAtom& a : atoms)
            f += double(s.ScatteringFactor(float(g2), short(a.type), short(a.atomicNumber), a.thermal)) * a.occupancy *
                 std::polar(1.0, -2 * kSliceTestPi * (h * a.x + k * a.y + l * a.z));
          terms.push_back({h, k, l, 47.874 / s.mVolume * f});
        }
      }
  }
  double At(double x, double y, double z) const {
    std::complex<double> sum;
    for (const Term& t : terms) sum += t.v * std::polar(1.0, 2 * kSliceTestPi * (t.h * x + t.k * y + t.l * z));
    return sum.real();
  }
};

double MaxAbs(const TArray& a) {
  double m = 0;
  for (long i = 0; i < a.mWidth * a.mHeight; ++i) m = std::max(m, double(std::abs(a.mData[2 * i])));
  return m;
}

TEST(SlicePotential, SlicesAverageToTheCellAndOneSliceIsTheProjection) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSliceTestSilicon(crystal);
  TSpecimen specimen(&crystal, SliceTestRecord(1, 1, 0));
  const long n = 64;
  TArray whole(n, n, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&whole, -1));
  const double scale = MaxAbs(whole);
  // Mean inner potential of neutral silicon (47.874/Ω · 8 f(0), Ω = 160.2 Å^3): about 13.9 V.
  double mean = 0;
  for (long i = 0; i < n * n; ++i) mean += whole.mData[2 * i];
  mean /= double(n * n);
  EXPECT_GT(mean, 13.3);
  EXPECT_LT(mean, 14.4);
  for (int slices : {1, 2, 3, 5}) {
    SCOPED_TRACE(slices);
    specimen.mSlicesPerCell = static_cast<std::int16_t>(slices);
    std::vector<double> sum(std::size_t(n * n) * 2, 0.0);
    for (int s = 0; s < slices; ++s) {
      TArray slice(n, n, kComplexArray);
      ASSERT_TRUE(specimen.Calculate3DPotential(&slice, short(s), false));
      for (long i = 0; i < 2 * n * n; ++i) sum[std::size_t(i)] += slice.mData[i];
      if (slices == 1) {
        for (long i = 0; i < 2 * n * n; ++i) ASSERT_NEAR(slice.mData[i], whole.mData[i], 1e-5 * scale);
      }
      // The table holds the slice's coefficients.
      EXPECT_FALSE(specimen.mStructureFactors.empty());
    }
    for (long i = 0; i < 2 * n * n; ++i) ASSERT_NEAR(sum[std::size_t(i)] / slices, whole.mData[i], 1e-5 * scale) << i;
  }
  EXPECT_TRUE(captured.messages.empty());
  TArray slice(n, n, kComplexArray);
  EXPECT_FALSE(specimen.Calculate3DPotential(&slice, 5, false));
  EXPECT_EQ(captured.messages.size(), 1u);
}

// A slice equals the average over its slab of the cell's potential (harmonics |l| <= 8), by
// Simpson's rule, in an orthogonal and an oblique cell; undisplaced STEM slices are the same.
TEST(SlicePotential, SliceIsTheSlabAverageOfTheCellPotential) {
  struct Case {
    const char* name;
    float a, c, beta, gamma;
    TVector zone;
  };
  for (const Case c : {Case{"hexagonal [001]", 3.2f, 5.2f, 90, 120, {0, 0, 1, 0}},
                       Case{"hexagonal [101]", 3.2f, 5.2f, 90, 120, {1, 0, 1, 0}},
                       Case{"monoclinic [101]", 4.0f, 5.0f, 105, 90, {1, 0, 1, 0}}}) {
    SCOPED_TRACE(c.name);
    TCapturedMessages captured;
    TCrystal crystal;
    MakeSliceTestCrystal(crystal, c.a, c.a, c.c, 90, c.beta, c.gamma,
                         {MakeAtom(30, 1 / 3.0f, 2 / 3.0f, 0.1f, 0.4f), MakeAtom(8, 2 / 3.0f, 1 / 3.0f, 0.45f, 0.6f),
                          MakeAtom(30, 0.2f, 0.7f, 0.8f, 0.4f)});
    TSpecimen specimen(&crystal, SliceTestRecord(c.zone.x, c.zone.y, c.zone.z));
    ASSERT_TRUE(captured.messages.empty()) << captured.messages[0];
    const long n = 32;
    const int slices = 3;
    specimen.mSlicesPerCell = slices;
    const double gmax = specimen.mSinRecipGamma * std::min((n / 2 - 1) * specimen.mRecipA, (n / 2 - 1) * specimen.mRecipB);
    const TDirectSeries series(specimen, n, n, 8, gmax);
    for (int s = 0; s < slices; ++s) {
      TArray slice(n, n, kComplexArray), stem(n, n, kComplexArray);
      ASSERT_TRUE(specimen.Calculate3DPotential(&slice, short(s), false));
      ASSERT_TRUE(specimen.CalculateSTEMFrozenPhonon3DPotential(&stem, short(s), false));
      const double scale = MaxAbs(slice);
      for (long i = 0; i < 2 * n * n; ++i) ASSERT_EQ(stem.mData[i], slice.mData[i]);
      for (const auto& [px, py] : {std::pair{0L, 0L}, {5L, 11L}, {17L, 3L}, {30L, 29L}}) {
        const int steps = 64;
        // Slice s is counted from the top face, where the beam enters.
        const double z0 = 1 - double(s + 1) / slices, dz = 1.0 / slices / steps;
        double integral = 0;
        for (int i = 0; i <= steps; ++i) {
          const double w = (i == 0 || i == steps) ? 1 : (i % 2 == 1 ? 4 : 2);
          integral += w * series.At(double(px) / n, double(py) / n, z0 + i * dz);
        }
        const double average = integral * dz / 3 * slices;
        EXPECT_NEAR(*slice.GetRealHK(px, py), average, 1e-4 * scale) << px << " " << py << " slice " << s;
        EXPECT_NEAR(*slice.GetImagHK(px, py), 0, 1e-4 * scale);
      }
    }
  }
}

// The volume's planes are the direct three-dimensional sum; their mean along the beam is the
// projected potential; a depth of 2 keeps only the mean potential and a depth of 1 is refused.
TEST(SlicePotential, FullVolumeIsTheDirectSum) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSliceTestCrystal(crystal, 3.2f, 3.2f, 5.2f, 90, 90, 120,
                       {MakeAtom(30, 1 / 3.0f, 2 / 3.0f, 0.1f, 0.4f), MakeAtom(8, 2 / 3.0f, 1 / 3.0f, 0.45f, 0.6f)});
  TSpecimen specimen(&crystal, SliceTestRecord(1, 0, 1));
  const long n = 16, nz = 32;
  TArray3D volume(n, n, nz, kComplexArray);
  ASSERT_TRUE(specimen.CalculateFull3DPotential(&volume, false));
  const double gmax = std::min({double(specimen.mSinRecipGamma * (n / 2 - 1) * specimen.mRecipA),
                                double(specimen.mSinRecipGamma * (n / 2 - 1) * specimen.mRecipB),
                                (nz / 2 - 1) * std::sqrt(TDirectMetric(specimen).g[2][2])});
  const TDirectSeries series(specimen, n, n, int(nz / 2 - 1), gmax);
  double scale = 0;
  for (long i = 0; i < volume.mCount; ++i) scale = std::max(scale, double(std::abs(volume.mData[2 * i])));
  for (const auto& [x, y, z] : {std::tuple{0L, 0L, 0L}, {3L, 9L, 1L}, {11L, 2L, 7L}, {15L, 15L, 12L}, {8L, 4L, 31L}}) {
    const std::size_t at = std::size_t(x + n * (y + n * z));
    EXPECT_NEAR(volume.mData[2 * at], series.At(double(x) / n, double(y) / n, double(z) / nz), 1e-4 * scale)
        << x << " " << y << " " << z;
    EXPECT_NEAR(volume.mData[2 * at + 1], 0, 1e-4 * scale);
  }
  // Mean along the beam against the projected potential of the same in-plane cut-off.
  TArray projection(n, n, kComplexArray);
  ASSERT_TRUE(specimen.Calculate2DPotential(&projection, -1));
  ASSERT_GT(gmax, specimen.mSinRecipGamma * (n / 2 - 1) * std::min(specimen.mRecipA, specimen.mRecipB) - 1e-6)
      << "the depth must not limit the cut-off here";
  for (long i = 0; i < n * n; ++i) {
    double mean = 0;
    for (long z = 0; z < nz; ++z) mean += volume.mData[2 * (i + n * n * z)];
    EXPECT_NEAR(mean / nz, projection.mData[2 * i], 1e-4 * scale);
  }
  // Proportional absorption: i p V, so every voxel's imaginary part is p times its real part.
  specimen.mAbsorptionType = kProportionalAbsorption;
  specimen.mAbsorptionPercent = 10;
  TArray3D absorbing(n, n, nz, kComplexArray);
  ASSERT_TRUE(specimen.CalculateFull3DPotential(&absorbing, false));
  for (long i = 0; i < volume.mCount; ++i) {
    ASSERT_NEAR(absorbing.mData[2 * i], volume.mData[2 * i], 1e-4 * scale);
    ASSERT_NEAR(absorbing.mData[2 * i + 1], 0.1 * volume.mData[2 * i], 1e-4 * scale);
  }
  specimen.mAbsorptionType = kNoAbsorption;
  TArray3D flat(n, n, 2, kComplexArray);
  ASSERT_TRUE(specimen.CalculateFull3DPotential(&flat, false));
  const double meanPotential = series.terms.empty() ? 0 : TDirectSeries(specimen, 2, 2, 0, 1e-30).terms.at(0).v.real();
  for (long i = 0; i < flat.mCount; ++i) ASSERT_NEAR(flat.mData[2 * i], meanPotential, 1e-4 * meanPotential);
  TArray3D thin(n, n, 1, kComplexArray);
  EXPECT_FALSE(specimen.CalculateFull3DPotential(&thin, false));
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_EQ(captured.messages.back(), "Error: Height of calculation is zero");
}

// Coefficient (h, k) of a potential, from its samples.
std::complex<double> SliceTestCoefficient(TArray a, long h, long k) {
  a.FFT();
  const long n = a.mWidth * a.mHeight;
  return std::complex<double>(*a.GetRealHK((h + a.mWidth) % a.mWidth, (k + a.mHeight) % a.mHeight),
                              *a.GetImagHK((h + a.mWidth) % a.mWidth, (k + a.mHeight) % a.mHeight)) /
         double(n);
}

// Sixteen atoms on a 4 x 4 grid of a square or hexagonal cell, all of one B.
void MakeSliceTestGrid(TCrystal& crystal, float gamma, float b) {
  std::vector<TAtom> atoms;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) atoms.push_back(MakeAtom(29, i / 4.0f, j / 4.0f, 0.3f, b));
  MakeSliceTestCrystal(crystal, 12, 12, 2.5f, 90, 90, gamma, atoms);
}

TEST(FrozenPhononPotential, DebyeWallerFactorEmergesFromTheDisplacements) {
  for (float gamma : {90.0f, 120.0f}) {
    SCOPED_TRACE(gamma);
    TCapturedMessages captured;
    TCrystal crystal;
    const float b = 1.5f;
    MakeSliceTestGrid(crystal, gamma, b);
    TSpecimen specimen(&crystal, SliceTestRecord(0, 0, 1));
    const long n = 64;
    TArray still(n, n, kComplexArray);
    // Undisplaced and undamped: the STEM slice potential of the atoms as they are.
    ASSERT_TRUE(specimen.CalculateSTEMFrozenPhonon2DPotential(&still, -1));
    const std::pair<long, long> reflections[] = {{8, 0}, {4, 4}, {8, 8}};
    std::complex<double> mean[3];
    const int snapshots = 500;
    gSeed = -4711;
    TArray snapshot(n, n, kComplexArray);
    for (int i = 0; i < snapshots; ++i) {
      ASSERT_TRUE(specimen.CalculateFrozenPhonon2DPotential(&snapshot, -1));
      TArray copy(snapshot);
      copy.FFT();
      for (int r = 0; r < 3; ++r)
        mean[r] += std::complex<double>(*copy.GetRealHK(reflections[r].first, reflections[r].second),
                                        *copy.GetImagHK(reflections[r].first, reflections[r].second));
    }
    for (int r = 0; r < 3; ++r) {
      const auto [h, k] = reflections[r];
      const std::complex<double> f0 = SliceTestCoefficient(still, h, k);
      const std::complex<double> f = mean[r] / double(snapshots) / double(n * n);
      const TVector g(float(h), float(k), 0, 0);
      const double g2 = std::pow(specimen.LengthOfRecipVector(g), 2);
      ASSERT_GT(std::abs(f0), 0.1);
      EXPECT_NEAR(std::abs(f / f0), std::exp(-b * g2 / 4), 0.02) << h << " " << k;
    }
  }
}

TEST(FrozenPhononPotential, SeededRunsRepeatAndEachCallIsANewSnapshot) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSliceTestGrid(crystal, 90, 0);
  TSpecimen specimen(&crystal, SliceTestRecord(0, 0, 1));
  specimen.mSlicesPerCell = 2;
  const long n = 32;
  TArray first(n, n, kComplexArray), again(n, n, kComplexArray), next(n, n, kComplexArray),
      empty(n, n, kComplexArray);
  gSeed = -99;
  ASSERT_TRUE(specimen.CalculateFrozenPhonon2DPotential(&first, 1));
  ASSERT_TRUE(specimen.CalculateFrozenPhonon2DPotential(&next, 1));
  gSeed = -99;
  ASSERT_TRUE(specimen.CalculateFrozenPhonon2DPotential(&again, 1));
  bool differs = false;
  for (long i = 0; i < 2 * n * n; ++i) {
    ASSERT_EQ(first.mData[i], again.mData[i]);
    differs = differs || first.mData[i] != next.mData[i];
  }
  EXPECT_TRUE(differs) << "B = 0 still displaces the atoms, with a new snapshot per call";
  // The atoms, at height 0.3, lie in the second of the two slices counted from the top face.
  ASSERT_TRUE(specimen.CalculateFrozenPhonon2DPotential(&empty, 0));
  EXPECT_EQ(MaxAbs(empty), 0.0);
}

TEST(STEMPotential, OccupantsAreDrawnPerSite) {
  TCapturedMessages captured;
  TCrystal crystal;
  MakeSliceTestCrystal(crystal, 4, 4, 3, 90, 90, 90,
                       {MakeAtom(29, 0, 0, 0.2f, 0.5f), MakeAtom(82, 0.5f, 0.5f, 0.2f, 0.5f, 0.5f),
                        MakeAtom(6, 0.5f, 0.5f, 0.2f, 0.5f, 0.3f)});
  TSpecimen specimen(&crystal, SliceTestRecord(0, 0, 1));
  double f0[100] = {};
  for (const TCellAtom& a : specimen.CellAtoms())
    f0[a.atomicNumber] = 47.874 / specimen.mVolume * specimen.ScatteringFactor(0, short(a.type), short(a.atomicNumber), 0);
  ASSERT_GT(f0[82], 2 * f0[6]);
  const long n = 32;
  TArray drawn(n, n, kComplexArray);
  int seen[3] = {0, 0, 0};  // lead, carbon, vacancy
  gSeed = -5;
  const int draws = 400;
  for (int i = 0; i < draws; ++i) {
    ASSERT_TRUE(specimen.CalculateSTEM2DPotential(&drawn, -1));
    // The mean potential: copper (always there) and the centre's occupant with weight 1.
    const double centre = SliceTestCoefficient(drawn, 0, 0).real() - f0[29];
    const int kind = centre > (f0[82] + f0[6]) / 2 ? 0 : centre > f0[6] / 2 ? 1 : 2;
    ++seen[kind];
    EXPECT_NEAR(centre, kind == 0 ? f0[82] : kind == 1 ? f0[6] : 0.0, 1e-3 * f0[82]);
  }
  EXPECT_NEAR(seen[0] / double(draws), 0.5, 0.08);
  EXPECT_NEAR(seen[1] / double(draws), 0.3, 0.08);
  EXPECT_NEAR(seen[2] / double(draws), 0.2, 0.08);
  // Without partial occupancy it is the slice potential.
  TCrystal full;
  MakeSliceTestCrystal(full, 4, 4, 3, 90, 90, 90, {MakeAtom(29, 0, 0, 0.2f, 0.5f), MakeAtom(8, 0.3f, 0.5f, 0.7f, 0.3f)});
  TSpecimen plain(&full, SliceTestRecord(0, 0, 1));
  plain.mSlicesPerCell = 2;
  for (int s = 0; s < 2; ++s) {
    TArray a(n, n, kComplexArray), b(n, n, kComplexArray);
    ASSERT_TRUE(plain.CalculateSTEM2DPotential(&a, s));
    ASSERT_TRUE(plain.Calculate2DPotential(&b, s));
    for (long i = 0; i < 2 * n * n; ++i) ASSERT_EQ(a.mData[i], b.mData[i]);
  }
}

}  // namespace
