// Beam selection and Bloch-wave convergent-beam patterns: the selection's rules, the extinction
// rule of a face-centred lattice, and the two-beam Pendellösung sin²(πt/ξg).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <numbers>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "diffraction/BlochKernels.h"
#include "numeric/TCellMetric.h"
#include "numeric/TArray.h"
#include "multislice/CBEDBeams.h"
#include "multislice/CBEDPattern.h"
#include "multislice/TDiffractionPattern.h"
#include "diffraction/CBEDRecord.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"
#include "app/StopRequests.h"

namespace {

// G and G* of a cube of 4 Å.
numeric::TCellMetric CubeMetric() {
  const float right = std::numbers::pi_v<float> / 2;
  const TUnitCell cube(4, 4, 4, right, right, right);
  TMatrix gStar;
  EXPECT_TRUE(cube.ReciprocalMetric(gStar));
  return numeric::TCellMetric(cube.Metric(), gStar);
}

TEST(CBEDBeams, SortinIsAStableKeyedInsertionSort) {
  long hkl[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
  float keys[] = {3, 1, 2, 1};
  sortin(hkl, keys, 4);
  const float sortedKeys[] = {1, 1, 2, 3};
  const long sorted[] = {2, 2, 2, 4, 4, 4, 3, 3, 3, 1, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(keys[i], sortedKeys[i]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(hkl[i], sorted[i]);
}

// 2K s = 2 Kz (n·g) − (2k + g)·G*·g on a cubic cell of 4 Å (G* = I/16 Å⁻²): zero at the Bragg
// condition k = −g/2, the Laue-zone term for g out of the zone, negative past the condition.
TEST(CBEDBeams, ExcitationErrorTimesTwoK) {
  const numeric::TCellMetric metric = CubeMetric();
  const float n[3] = {0, 0, 0.25f}, kz = 40;
  struct Case { float g[3], k[3], expected; };
  const Case cases[] = {
      {{1, 0, 0}, {-0.5f, 0, 0}, 0},             // Bragg condition
      {{0, 0, 3}, {0, 0, 0}, 60 - 9.0f / 16},    // 2·40·0.75 − 9/16
      {{1, 0, 0}, {0.5f, 0, 0}, -2.0f / 16},     // (2, 0, 0)·(1, 0, 0)/16
      {{1, 1, 0}, {0, 0, 0}, -2.0f / 16},
  };
  for (const Case& c : cases) EXPECT_NEAR(excit(metric, c.g, c.k, n, kz), c.expected, 1e-5f) << c.g[0] << c.g[1] << c.g[2];
}

TEST(CBEDBeams, AcceptanceTestAndOrderOfTheList) {
  const numeric::TCellMetric metric = CubeMetric();
  const float zone[3] = {0, 0, 0.25f};  // [001] of unit length
  // Disc centred on the zone axis, radius 0.6 along a* and b* (reciprocal components): (100) is at
  // its Bragg condition at k = (−0.5, 0, 0).
  const float tilts[9] = {0, 0.6f, 0, 0, 0, 0.6f, 0, 0, 0};
  const float q[1] = {0.1f};
  const float kz = 40;
  const long origin[3] = {0, 0, 0}, far[3] = {9, 0, 0}, near[3] = {1, 0, 0}, holz[3] = {0, 0, 3};
  EXPECT_FALSE(gcheck(metric, origin, 3, 0.1f, 2, zone, tilts, kz, 1, q, 1, true));
  EXPECT_FALSE(gcheck(metric, far, 2, 0.0f, 2, zone, tilts, kz, 1, q, 1, true));  // |g| = 2.25 > gMax
  // (100) crosses its Bragg condition inside the disc: accepted for any strength limit below 10⁴.
  EXPECT_TRUE(gcheck(metric, near, 3, 9999, 0, zone, tilts, kz, 1, q, 1, true));
  // (003) is far from its Bragg condition (2Kz·0.75 = 60 Å⁻²) and weak: refused.
  EXPECT_FALSE(gcheck(metric, holz, 3, 0.1f, 2, zone, tilts, kz, 1, q, 1, true));

  TBeamSelectionInput in;
  in.metric = metric;
  in.a1[0] = 1, in.a2[1] = 1, in.a3[2] = 1;
  in.zoneUnit[2] = 0.25f;
  in.wavelength = 0.0251f;
  std::copy(tilts, tilts + 9, in.tilts);
  in.gMax = 0.8f, in.minStrength = 0.01f, in.maxExcitation = 2;
  in.typeZ = {14};
  in.sigma = 0.02f;
  std::vector<TBeamIndices> list;
  long count = 0, counted = 0;
  gselct(count, list, in);
  CountInitialBeams(counted, in);
  EXPECT_EQ(count, counted);
  ASSERT_GT(count, 9);
  EXPECT_EQ(list[0], (TBeamIndices{0, 0, 0}));
  // The zero-order zone first, by ascending length, each reflection once.
  long zolz = 1;
  while (zolz < count && list[std::size_t(zolz)][2] == 0) ++zolz;
  for (long i = zolz; i < count; ++i) EXPECT_NE(list[std::size_t(i)][2], 0);
  for (long i = 2; i < zolz; ++i) {
    const auto& a = list[std::size_t(i - 1)];
    const auto& b = list[std::size_t(i)];
    EXPECT_LE(a[0] * a[0] + a[1] * a[1], b[0] * b[0] + b[1] * b[1]);
  }
  for (long i = 0; i < count; ++i)
    for (long j = 0; j < i; ++j) EXPECT_NE(list[std::size_t(i)], list[std::size_t(j)]);
}

// The record for a pattern of Δ = discRadius / samples per pixel over ±1 1/Å, with dialog
// pixels of 0.01 1/Å so that every disc within the area counts.
CBEDRecord PatternRecord(double aStar, double bStar, float discRadius, int samples) {
  CBEDRecord r;
  r.zoneAxis = TVector(0, 0, 1, 0);
  r.foilNormal = TVector(0, 0, 1, 0);
  r.referenceG = TVector(1, 0, 0, 0);
  r.voltage = 200;
  r.discRadius = discRadius;
  r.discSamples = samples;
  r.crystalToPattern = TMatrix(1.0f);
  r.crystalToPattern.m[0][0] = float(aStar);
  r.crystalToPattern.m[1][1] = float(bStar);
  r.crystalToDialog = TMatrix(1.0f);
  r.crystalToDialog.m[0][0] = float(100 * aStar);
  r.crystalToDialog.m[1][1] = float(-100 * bStar);
  r.crystalToDialog.m[0][3] = 500;
  r.crystalToDialog.m[1][3] = 500;
  r.dialogScale = 0.01f;
  r.imageRect = {400, 400, 600, 600};  // ±1 1/Å
  const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  std::copy(corners, corners + 8, r.imageCorners);
  return r;
}

TEST(CBEDBlochWave, TwoBeamsFollowThePendelloesung) {
  // A cell of 2 × 1 × 20 Å with one carbon atom: in zone [001] with g-max 0.6 1/Å only (±100) are
  // near, and at the Bragg condition of (100) the (−100) beam is 0.5 1/Å² off, 35 times its
  // coupling: two beams, I(100) = sin²(π t / ξ), ξ = K / (σ |F|).
  TSimulationMessages messages;
  TBlochCBEDCrystal crystal;
  crystal.cell.a = 2, crystal.cell.b = 1, crystal.cell.c = 20;
  crystal.atoms.push_back({"C", 6, 1, 0, 0, 0, 0, 1});
  crystal.typeZ = {6};
  ASSERT_TRUE(crystal.factors.LoadScatteringFactors({{"C", 6}}));
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  CBEDRecord r = PatternRecord(0.5, 1, 0.02f, 4);
  r.gMax = 0.6f;
  r.laueCentre = TVector(0.5f, 0, 0, 0);
  const double lambda = ElectronWavelength(200);
  const double sigma = RelativisticGamma(200) / (std::numbers::pi * 40);
  const double f = crystal.factors.ScatteringFactor(0.25f, 1, 6, 0);
  const double k = std::sqrt(1 / (lambda * lambda) + sigma * crystal.factors.ScatteringFactor(0, 1, 6, 0));
  const double xi = k / (sigma * f);
  for (const double fraction : {0.25, 0.5, 0.7}) {
    SCOPED_TRACE(fraction);
    r.thickness = float(fraction * xi);
    TCBEDPattern p;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p));
    ASSERT_EQ(p.pattern->mWidth, 400);
    // Tilt (0, 0) of the (100) disc: column (0.5 + 1)/Δ, row 1/Δ.
    // The third beam, 35 times its coupling off, shifts ξ by about 1 %.
    const double expected = std::pow(std::sin(std::numbers::pi * fraction), 2);
    EXPECT_NEAR(p.pattern->mData[200 * 400 + 300], expected, 0.025);
  }
}

// Without absorption the Bloch waves only share the intensity out among the beams: at every
// tilt the strong beams (all drawn, within an area wider than g-max) add up to the incident
// intensity, the weak ones folded in by perturbation, so the pattern sums to the count of tilts
// drawn (those strictly inside the disc). A mean absorption takes its share away.
TEST(CBEDBlochWave, EveryTiltsBeamsAddUpToTheIncidentIntensityLessTheMeanAbsorption) {
  TSimulationMessages messages;
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = 4, crystal.cell.c = 2;
  crystal.atoms.push_back({"Si", 14, 1, 0, 0, 0, 0, 1});
  crystal.atoms.push_back({"Si", 14, 1, 0.5, 0.3, 0.5, 0, 1});
  crystal.typeZ = {14};
  ASSERT_TRUE(crystal.factors.LoadScatteringFactors({{"Si", 14}}));
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  const int samples = 4;
  CBEDRecord r = PatternRecord(0.25, 0.25, 0.12f, samples);
  r.imageRect = {300, 300, 700, 700};  // ±2 1/Å
  const float corners[8] = {-2, 2, 2, 2, -2, -2, 2, -2};
  std::copy(corners, corners + 8, r.imageCorners);
  r.voltage = 300;
  r.gMax = 1.3f;
  r.thickness = 60;
  r.laueCentre = TVector(0.3f, 0.1f, 0, 0);
  // Beams more than 0.4 1/Å² off their Bragg condition are folded in by perturbation.
  r.perturbationLimit = r.maxExcitation = 0.4f;
  long inside = 0;
  for (const auto& [ix, iy] : CBEDDiscTilts(samples)) inside += ix * ix + iy * iy < samples * samples;
  // A mean absorptive potential A0 = 0.1 U0 (U0 = σ Σ f(0), σ = γ/(πΩ)) damps every Bloch wave
  // alike: the intensity falls by e^{−2π A0 t/K}, K = √(1/λ² + U0) (the tilts change K·n by
  // a few 10⁻⁵).
  const double sigma = RelativisticGamma(300) / (std::numbers::pi * 4 * 4 * 2);
  const double u0 = sigma * 2 * crystal.factors.ScatteringFactor(0, 1, 14, 0);
  const double lambda = ElectronWavelength(300);
  const double k = std::sqrt(1 / (lambda * lambda) + u0);
  for (const float absorption : {0.0f, 0.1f}) {
    SCOPED_TRACE(absorption);
    r.meanAbsorption = absorption;
    TCBEDPattern p;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p)) << (messages.messages.empty() ? "" : messages.messages.back());
    ASSERT_GT(p.discs.size(), 8u);
    double total = 0;
    for (long i = 0; i < p.pattern->mCount; ++i) total += p.pattern->mData[i];
    const double expected = double(inside) * std::exp(-2 * std::numbers::pi * absorption * u0 * r.thickness / k);
    EXPECT_NEAR(total, expected, (absorption == 0 ? 1e-6 : 2e-4) * expected);
  }
}

// A dense complex matrix, n × n by rows, and its exponential by scaling and squaring of the
// Taylor series: an outside solution of the Bloch-wave equations, sharing nothing with the
// engine's eigen-solution.
using ReferenceComplex = std::complex<double>;
struct TReferenceMatrix {
  long n = 0;
  std::vector<ReferenceComplex> v;
  explicit TReferenceMatrix(long order) : n(order), v(std::size_t(order * order), 0.0) {}
  ReferenceComplex& operator()(long i, long j) { return v[std::size_t(i * n + j)]; }
  ReferenceComplex operator()(long i, long j) const { return v[std::size_t(i * n + j)]; }
};
TReferenceMatrix operator*(const TReferenceMatrix& a, const TReferenceMatrix& b) {
  TReferenceMatrix c(a.n);
  for (long i = 0; i < a.n; ++i)
    for (long k = 0; k < a.n; ++k) {
      const ReferenceComplex aik = a(i, k);
      for (long j = 0; j < a.n; ++j) c(i, j) += aik * b(k, j);
    }
  return c;
}
TReferenceMatrix ReferenceExponential(TReferenceMatrix a) {
  double norm = 0;
  for (long j = 0; j < a.n; ++j) {
    double column = 0;
    for (long i = 0; i < a.n; ++i) column += std::abs(a(i, j));
    norm = std::max(norm, column);
  }
  const int squarings = norm > 0.25 ? int(std::ceil(std::log2(norm / 0.25))) : 0;
  for (ReferenceComplex& x : a.v) x = std::ldexp(1.0, -squarings) * x;
  TReferenceMatrix sum(a.n), term(a.n);
  for (long i = 0; i < a.n; ++i) sum(i, i) = term(i, i) = 1;
  for (int k = 1; k <= 16; ++k) {
    term = term * a;
    for (ReferenceComplex& x : term.v) x /= double(k);
    for (std::size_t i = 0; i < sum.v.size(); ++i) sum.v[i] += term.v[i];
  }
  for (int s = 0; s < squarings; ++s) sum = sum * sum;
  return sum;
}

// The high-energy Bloch-wave equations of a crystal of orthogonal cell edges `cell` along [001],
// written from the textbook: for the beams g of `beams` (Miller indices), the incident tilt k
// [1/Å, Cartesian, in the zero-order plane] and the foil's unit normal n (Cartesian, pointing up
// the column as the zone axis does: the electrons run along −z and enter along n_in = −n),
//   2(K + g)·n_in dψ_g/dz / (2πi) = 2K s_g ψ_g + Σ_h (U_{g−h} + iU′_{g−h}) ψ_h,
// z the depth along n_in, K = (k, −Kz), 2K s_g = K′² − |K + g|², K′ = √(1/λ² + U0),
// U_q = σ Σ occ f(q) e^{−2πi q·r} and U′_q the same sum of the absorptive factors f′, the diagonal
// taking the mean absorption iU′_0. Returns |ψ_g(t)|² with ψ(0) the incident beam alone (beam 0),
// and in `flux` each beam's share of the flux through a face per unit of intensity,
// (K + g)·n_in / K·n_in.
std::vector<double> ReferenceBeamIntensities(const TBlochCBEDCrystal& crystal, const double cell[3], double kilovolts,
                                             double t, const std::vector<TBeamIndices>& beams, const double k[2],
                                             const double n[3], std::vector<double>* flux = nullptr) {
  const double pi = std::numbers::pi, lambda = ElectronWavelength(kilovolts);
  const double sigma = RelativisticGamma(kilovolts) / (pi * cell[0] * cell[1] * cell[2]);
  auto cartesian = [&](const TBeamIndices& q) {
    return std::array<double, 3>{double(q[0]) / cell[0], double(q[1]) / cell[1], double(q[2]) / cell[2]};
  };
  std::map<std::pair<TBeamIndices, bool>, ReferenceComplex> known;  // each difference worked out once
  auto potential = [&](const TBeamIndices& q, bool absorptive) {
    const auto [kept, added] = known.try_emplace({q, absorptive}, 0.0);
    if (!added) return kept->second;
    const std::array<double, 3> c = cartesian(q);
    const double q2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    ReferenceComplex u = 0;
    for (const TBlochAtom& atom : crystal.atoms) {
      double f = crystal.factors.ScatteringFactor(float(q2), atom.type, atom.z, atom.thermal);
      if (absorptive) {
        double fr = 0;
        EXPECT_EQ(bloch::atom(atom.symbol.c_str(), atom.thermal, std::sqrt(q2) / 2, kilovolts, fr, f), 0);
      }
      u += sigma * atom.occupancy * f *
           std::polar(1.0, -2 * pi * (double(q[0]) * atom.x + double(q[1]) * atom.y + double(q[2]) * atom.zf));
    }
    kept->second = u;
    return u;
  };
  const double u0 = potential({0, 0, 0}, false).real();
  const double kPrime = std::sqrt(1 / (lambda * lambda) + u0);
  const double kz = std::sqrt(kPrime * kPrime - k[0] * k[0] - k[1] * k[1]);
  const double kIn = kz * n[2] - k[0] * n[0] - k[1] * n[1];  // K·n_in
  const long count = long(beams.size());
  std::vector<double> depthRate;  // (K + g)·n_in
  TReferenceMatrix m(count);
  for (long i = 0; i < count; ++i) {
    const std::array<double, 3> g = cartesian(beams[std::size_t(i)]);
    const double twoKs = 2 * kz * g[2] - 2 * (k[0] * g[0] + k[1] * g[1]) - (g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    depthRate.push_back(kIn - (g[0] * n[0] + g[1] * n[1] + g[2] * n[2]));
    for (long j = 0; j < count; ++j) {
      const TBeamIndices& g0 = beams[std::size_t(i)];
      const TBeamIndices& h = beams[std::size_t(j)];
      const TBeamIndices d{g0[0] - h[0], g0[1] - h[1], g0[2] - h[2]};
      ReferenceComplex element = ReferenceComplex(0, 1) * potential(d, true);
      element += i == j ? ReferenceComplex(twoKs) : potential(d, false);
      m(i, j) = ReferenceComplex(0, pi * t) * element / depthRate.back();
    }
  }
  const TReferenceMatrix propagator = ReferenceExponential(m);
  std::vector<double> intensities;
  for (long i = 0; i < count; ++i) intensities.push_back(std::norm(propagator(i, 0)));
  if (flux) {
    flux->clear();
    for (const double rate : depthRate) flux->push_back(rate / kIn);
  }
  return intensities;
}

// Diamond silicon along [001] (B 0.47 Å², from group 227), every beam of the zero-order zone
// within 1.2 1/Å diagonalised exactly, against the textbook solution above: the thermal diffuse
// scattering takes its mean share U′0 = σ Σ f′(0) out of every Bloch wave, so no tilt sends out
// more than came in, and each disc's intensity agrees with the solution. Without thermal motion
// there is nothing to absorb and each tilt's beams add up to the incident beam.
TEST(CBEDBlochWave, SiliconBeamsLoseTheMeanAbsorptionOfTheSolutionOfTheEquations) {
  TSimulationMessages messages;
  const double a = 5.431, cell[3] = {a, a, a}, up[3] = {0, 0, 1};
  struct Row {
    double kilovolts, thickness, laueH, laueK;
    float thermal;
  };
  const Row rows[] = {{100, 500, 0, 0, 0.47f},      {100, 4000, 0, 0, 0.47f},     {100, 500, 1.3, 5.2, 0.47f},
                      {100, 4000, 1.3, 5.2, 0.47f}, {300, 500, 0, 0, 0.47f},      {300, 4000, 0, 0, 0.47f},
                      {300, 500, 1.3, 5.2, 0.47f},  {300, 4000, 1.3, 5.2, 0.47f}, {100, 1500, 1.3, 5.2, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.kilovolts << " kV, " << row.thickness << " A, Laue centre " << row.laueH
                                    << " " << row.laueK << ", B " << row.thermal);
    TCrystal si;
    SetCell(si, float(a), float(a), float(a), 90, 90, 90);
    SetOperators(si, ReferenceGroup(227, 2).operators);
    SetBasis(si, {MakeAtom(14, 0.125f, 0.125f, 0.125f, row.thermal)});
    ASSERT_TRUE(si.ApplySymmops());
    si.SetAtomTypes();
    ASSERT_EQ(si.mNumAtoms, 8);
    const float discRadius = 0.02f;
    const int samples = 2;
    CBEDRecord r = PatternRecord(1 / a, 1 / a, discRadius, samples);
    r.imageRect = {360, 360, 640, 640};  // ±1.4 1/Å
    const float corners[8] = {-1.4f, 1.4f, 1.4f, 1.4f, -1.4f, -1.4f, 1.4f, -1.4f};
    std::copy(corners, corners + 8, r.imageCorners);
    r.voltage = float(row.kilovolts);
    r.thickness = float(row.thickness);
    r.laueCentre = TVector(float(row.laueH), float(row.laueK), 0, 0);
    // The zero-order zone within 1.2 1/Å is at most 3.9 1/Å² from its Bragg condition over the
    // disc, the first-order zone at least 6: all of the first and none of the second.
    r.gMax = 1.2f;
    r.perturbationLimit = r.maxExcitation = 5;
    r.minStrength = 0.01f;
    TBlochCBEDCrystal crystal;
    ASSERT_TRUE(BlochCBEDCrystalOf(si, r, crystal));
    TCBEDPattern p;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p))
        << (messages.messages.empty() ? "" : messages.messages.back());
    ASSERT_GT(p.discs.size(), 15u);
    ASSERT_EQ(p.discs[0], (TBeamIndices{0, 0, 0}));
    for (const TBeamIndices& b : p.discs) ASSERT_EQ(b[2], 0);
    ASSERT_EQ(long(p.discs.size()), p.beams);  // every beam drawn
    const long width = p.pattern->mWidth;
    const double delta = discRadius / samples;
    double least = 1, most = 0;  // of the tilts' sums
    for (const auto& [ix, iy] : CBEDDiscTilts(samples)) {
      if (ix * ix + iy * iy >= samples * samples) continue;  // rim samples are not drawn
      const double k[2] = {-row.laueH / a + ix * delta, -row.laueK / a + iy * delta};
      const std::vector<double> expected =
          ReferenceBeamIntensities(crystal, cell, row.kilovolts, row.thickness, p.discs, k, up);
      double sum = 0, expectedSum = 0;
      for (std::size_t b = 0; b < p.discs.size(); ++b) {
        const long column = std::lround((p.discs[b][0] / a + 1.4) / delta) + ix;
        const long line = std::lround((1.4 - p.discs[b][1] / a) / delta) - iy;
        const double intensity = p.pattern->mData[line * width + column];
        EXPECT_NEAR(intensity, expected[b], 1e-3)
            << "tilt " << ix << " " << iy << ", beam " << p.discs[b][0] << " " << p.discs[b][1];
        sum += intensity, expectedSum += expected[b];
      }
      EXPECT_LE(sum, 1 + 1e-6) << "tilt " << ix << " " << iy;
      EXPECT_NEAR(sum, expectedSum, 1e-3) << "tilt " << ix << " " << iy;
      if (row.thermal == 0) {
        EXPECT_NEAR(sum, 1, 1e-5) << "tilt " << ix << " " << iy;
      }
      least = std::min(least, sum), most = std::max(most, sum);
    }
    // A crystal thick enough to absorb keeps much less than it took in.
    if (row.thermal > 0 && row.thickness > 1000) {
      EXPECT_LT(most, 0.9);
    }
    EXPECT_GT(least, 0.02);
  }
}

// A foil cut off the zone axis: each beam runs into the foil at its own rate (K + g)·n_in, so it
// takes its own path per unit depth and carries its own share of the flux. One silicon atom in a
// cell of 4 × 4 × 2 Å along [001], 200 kV, 1500 Å, every zero-order beam within 1 1/Å
// diagonalised exactly, normals from the zone axis to 33.7° off it, against the textbook
// solution; without thermal motion the flux through the exit face is what entered.
TEST(CBEDBlochWave, FoilNormalOffTheZoneAxisFollowsTheSolutionOfTheEquations) {
  TSimulationMessages messages;
  const double cell[3] = {4, 4, 2};
  struct Row {
    float normal[3];
    float thermal;
  };
  const Row rows[] = {{{0, 0, 1}, 0},     {{1, 0, 10}, 0},     {{1, 0, 3}, 0},
                      {{0, 0, 1}, 0.47f}, {{1, 0, 10}, 0.47f}, {{1, 0, 3}, 0.47f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "normal " << row.normal[0] << " " << row.normal[1] << " " << row.normal[2]
                                    << ", B " << row.thermal);
    TBlochCBEDCrystal crystal;
    crystal.cell.a = crystal.cell.b = float(cell[0]), crystal.cell.c = float(cell[2]);
    crystal.atoms.push_back({"Si", 14, 1, 0, 0, 0, row.thermal, 1});
    crystal.typeZ = {14};
    ASSERT_TRUE(crystal.factors.LoadScatteringFactors({{"Si", 14}}));
    crystal.g1 = TVector(1, 0, 0, 0);
    crystal.g2 = TVector(0, 1, 0, 0);
    const float discRadius = 0.1f;
    const int samples = 2;
    CBEDRecord r = PatternRecord(1 / cell[0], 1 / cell[1], discRadius, samples);
    r.imageRect = {360, 360, 640, 640};  // ±1.4 1/Å
    const float corners[8] = {-1.4f, 1.4f, 1.4f, 1.4f, -1.4f, -1.4f, 1.4f, -1.4f};
    std::copy(corners, corners + 8, r.imageCorners);
    r.foilNormal = TVector(row.normal[0], row.normal[1], row.normal[2], 0);
    r.thickness = 1500;
    r.laueCentre = TVector(1.3f, 0.6f, 0, 0);
    // The zero-order beams are at most 2 1/Å² from their Bragg condition, the first-order
    // zone 40 1/Å² off: all of the first, none of the second.
    r.gMax = 1.0f;
    r.perturbationLimit = r.maxExcitation = 5;
    r.minStrength = 0.01f;
    TCBEDPattern p;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p))
        << (messages.messages.empty() ? "" : messages.messages.back());
    ASSERT_GT(p.discs.size(), 30u);
    ASSERT_EQ(long(p.discs.size()), p.beams);  // every beam drawn
    for (const TBeamIndices& b : p.discs) ASSERT_EQ(b[2], 0);
    double n[3] = {row.normal[0] * cell[0], row.normal[1] * cell[1], row.normal[2] * cell[2]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& v : n) v /= length;
    const long width = p.pattern->mWidth;
    const double delta = discRadius / samples;
    for (const auto& [ix, iy] : CBEDDiscTilts(samples)) {
      if (ix * ix + iy * iy >= samples * samples) continue;  // rim samples are not drawn
      const double k[2] = {-r.laueCentre.x / cell[0] + ix * delta, -r.laueCentre.y / cell[1] + iy * delta};
      std::vector<double> flux;
      const std::vector<double> expected =
          ReferenceBeamIntensities(crystal, cell, r.voltage, r.thickness, p.discs, k, n, &flux);
      double current = 0, expectedCurrent = 0;
      for (std::size_t b = 0; b < p.discs.size(); ++b) {
        const long column = std::lround((p.discs[b][0] / cell[0] + 1.4) / delta) + ix;
        const long line = std::lround((1.4 - p.discs[b][1] / cell[1]) / delta) - iy;
        const double intensity = p.pattern->mData[line * width + column];
        EXPECT_NEAR(intensity, expected[b], 1e-3)
            << "tilt " << ix << " " << iy << ", beam " << p.discs[b][0] << " " << p.discs[b][1];
        current += intensity * flux[b], expectedCurrent += expected[b] * flux[b];
      }
      if (row.thermal == 0) {
        EXPECT_NEAR(expectedCurrent, 1, 1e-6) << "tilt " << ix << " " << iy;
        EXPECT_NEAR(current, 1, 1e-5) << "tilt " << ix << " " << iy;
      } else {
        EXPECT_LT(current, 0.99) << "tilt " << ix << " " << iy;
      }
    }
  }
}

TEST(CBEDBlochWave, FaceCentredLatticeShowsOnlyUnmixedReflections) {
  TSimulationMessages messages;
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = crystal.cell.c = 3.615f;
  for (const auto& [x, y, z] : {std::tuple{0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5}})
    crystal.atoms.push_back({"Cu", 29, 1, x, y, z, 0.5f, 1});
  crystal.typeZ = {29};
  ASSERT_TRUE(crystal.factors.LoadScatteringFactors({{"Cu", 29}}));
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  CBEDRecord r = PatternRecord(1 / 3.615, 1 / 3.615, 0.05f, 3);
  r.gMax = 1.0f;
  r.thickness = 200;
  TCBEDPattern p;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p));
  ASSERT_FALSE(p.discs.empty());
  bool sawTwoZeroZero = false;
  for (const TBeamIndices& b : p.discs) {
    const bool allEven = b[0] % 2 == 0 && b[1] % 2 == 0 && b[2] % 2 == 0;
    const bool allOdd = b[0] % 2 != 0 && b[1] % 2 != 0 && b[2] % 2 != 0;
    EXPECT_TRUE(allEven || allOdd) << b[0] << " " << b[1] << " " << b[2];
    sawTwoZeroZero |= b == TBeamIndices{2, 0, 0};
  }
  EXPECT_TRUE(sawTwoZeroZero);
}

TEST(CBEDBlochWave, RefusalsAreFailures) {
  TSimulationMessages messages;
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = crystal.cell.c = 3.615f;
  crystal.atoms.push_back({"Cu", 29, 1, 0, 0, 0, 0.5f, 1});
  crystal.typeZ = {29};
  ASSERT_TRUE(crystal.factors.LoadScatteringFactors({{"Cu", 29}}));
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  CBEDRecord r = PatternRecord(1 / 3.615, 1 / 3.615, 0.05f, 2);
  TCBEDPattern p;
  // A g-max of more reflections than the largest number of beams can be chosen from is refused
  // before the beams are searched, with the figure: about 4π/3 20³ 47.2 = 1.58e6.
  for (const float gMax : {20.0f, 1e6f}) {
    CBEDRecord huge = r;
    huge.gMax = gMax;
    EXPECT_FALSE(CalculateBlochWaveCBEDPattern(crystal, huge, p));
    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().rfind("A largest g of ", 0), 0u) << messages.messages.back();
    if (gMax == 20) {
      EXPECT_NE(messages.messages.back().find("about 1.58e+06 reflections"), std::string::npos)
          << messages.messages.back();
    }
  }
  EXPECT_EQ(std::count(messages.statuses.begin(), messages.statuses.end(), "Calculating initial # beams..."), 0);
  EXPECT_FALSE(p.pattern);
  r.maxBeams = 300;
  r.discSamples = 0;
  EXPECT_FALSE(CalculateBlochWaveCBEDPattern(crystal, r, p));
  EXPECT_FALSE(p.pattern);
  // A disc sampled so finely that its tilts or its pattern could not be held is refused first.
  r.discSamples = 100000;
  EXPECT_FALSE(CalculateBlochWaveCBEDPattern(crystal, r, p));
  EXPECT_NE(messages.messages.back().find("too large"), std::string::npos);
}

// Silicon atoms on a tetragonal lattice of 4 × 4 × 2 Å, zone [001], 300 kV: the specimen of a
// multislice and the crystal of a Bloch-wave pattern.
TSimulationSpecimen TetragonalSiliconSpecimen() { return OneSiliconAtomSpecimen(4, 2, 90); }
TBlochCBEDCrystal TetragonalSiliconCrystal(const TSimulationSpecimen& s) {
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = 4, crystal.cell.c = 2;
  crystal.atoms.push_back({"Si", 14, 1, 0, 0, 0, 0, 1});
  crystal.typeZ = {14};
  crystal.factors = s.scatteringFactors;
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  return crystal;
}
CBEDRecord TetragonalSiliconRecord(int samples, float thickness, const TVector& laueCentre) {
  CBEDRecord r = PatternRecord(0.25, 0.25, 0.12f, samples);
  r.voltage = 300;
  r.gMax = 2.5f;
  r.thickness = thickness;
  r.laueCentre = laueCentre;
  // Every beam within 5 1/Å² of its Bragg condition diagonalised exactly.
  r.perturbationLimit = r.maxExcitation = 5;
  return r;
}

// Each disc (h, k) of two patterns of ±1 1/Å and discs of 0.12 1/Å (the same record), centred at
// at(h, k) [1/Å], agrees within `bound` of its peak in the Bloch-wave pattern, which is above
// `least`.
void ExpectTheSameDiscs(const TCBEDPattern& bloch, const TCBEDPattern& multislice, int samples,
                        const std::vector<std::pair<int, int>>& discs, double least, double bound,
                        const std::function<std::array<double, 2>(int, int)>& at) {
  const long width = bloch.pattern->mWidth;
  ASSERT_EQ(multislice.pattern->mWidth, width);
  const double delta = 0.12 / samples;
  for (const auto& [h, k] : discs) {
    SCOPED_TRACE(testing::Message() << "disc " << h << " " << k);
    const std::array<double, 2> g = at(h, k);
    const long c0 = std::lround((g[0] + 1) / delta), r0 = std::lround((1 - g[1]) / delta);
    double peak = 0, worst = 0;
    for (long dy = -samples + 1; dy < samples; ++dy)
      for (long dx = -samples + 1; dx < samples; ++dx) {
        if (dx * dx + dy * dy >= samples * samples) continue;
        const float b = bloch.pattern->mData[(r0 + dy) * width + c0 + dx];
        const float m = multislice.pattern->mData[(r0 + dy) * width + c0 + dx];
        peak = std::max(peak, double(b));
        worst = std::max(worst, std::fabs(double(b) - m));
      }
    EXPECT_GT(peak, least);
    EXPECT_LT(worst, bound * peak);
  }
}

TEST(CBEDMultislice, AgreesWithBlochWavesForAThinCubicCrystal) {
  // The tetragonal silicon cell 16 Å thick (8 slices of a phase below 0.3 rad, so that slicing
  // errors stay near 1 %), the disc off the zone axis.
  TTemporaryFolder folder;
  TSimulationMessages messages;
  const TSimulationSpecimen s = TetragonalSiliconSpecimen();
  TSimulation sim(s, MicroscopeAt(300), folder / "si.at");
  const float gMaxBefore = sim.mGMax;
  const long nxBefore = sim.mNx;
  const int samples = 4;
  const CBEDRecord r = TetragonalSiliconRecord(samples, 16, TVector(0.35f, 0.1f, 0, 0));
  TCBEDPattern bloch, multislice;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(TetragonalSiliconCrystal(s), r, bloch))
      << (messages.messages.empty() ? "" : messages.messages.back());
  ASSERT_TRUE(sim.CalculateMultisliceCBEDPattern(r, multislice));
  EXPECT_EQ(sim.mGMax, gMaxBefore);
  EXPECT_EQ(sim.mNx, nxBefore);
  EXPECT_EQ(sim.mBaseName, "si");
  // The transmitted disc too, in both.
  ExpectTheSameDiscs(bloch, multislice, samples, {{0, 0}, {1, 0}, {0, 1}, {-1, 1}}, 1e-3, 0.03, [](int h, int k) {
    return std::array<double, 2>{0.25 * h, 0.25 * k};
  });
}

// Silicon atoms on a hexagonal lattice (a = b = 4 Å, γ = 120°, c = 2 Å), the pattern drawn in the
// frame of the simulation's diffraction pattern (a along x, b* along y, so the reference
// reflection along x is 2-10), 100 Å thick and the disc centred on the Bragg condition of 1 0:
// the multislice discs lie where the diffraction pattern puts the reflections, and each agrees
// within 5 % of its peak with the Bloch-wave solution of the same crystal, which takes its tilts
// from the record alone (within 2.7 %; tilts taken with the pattern's x along a* miss by 8 to
// 37 %).
TEST(CBEDMultislice, HexagonalDiscsLieWhereTheDiffractionPatternPutsThemAndAgreeWithBlochWaves) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  const TSimulationSpecimen s = OneSiliconAtomSpecimen(4, 2, 120);
  TSimulation sim(s, MicroscopeAt(300), folder / "si.at");
  // Where the diffraction pattern of the simulation puts (h, k).
  const TArray transform(8, 8, kComplexArray);
  const TDiffractionPattern dp(transform, DPGeometryOf(s, MicroscopeAt(300), false), TDPDataObject(), 1.0f);
  const auto at = [&dp](int h, int k) {
    for (const TDPReflection& r : dp.Reflections())
      if (r.hk.x == float(h) && r.hk.y == float(k)) return std::array<double, 2>{r.gx, r.gy};
    ADD_FAILURE() << "no reflection " << h << " " << k;
    return std::array<double, 2>{0, 0};
  };
  CBEDRecord r = TetragonalSiliconRecord(4, 100, TVector(0.5f, 0, 0, 0));
  r.referenceG = TVector(2, -1, 0, 0);
  for (int column = 0; column < 2; ++column) {
    const std::array<double, 2> g = at(column == 0 ? 1 : 0, column == 0 ? 0 : 1);
    r.crystalToPattern.m[0][column] = float(g[0]);
    r.crystalToPattern.m[1][column] = float(g[1]);
    r.crystalToDialog.m[0][column] = float(100 * g[0]);
    r.crystalToDialog.m[1][column] = float(-100 * g[1]);
  }
  TBlochCBEDCrystal crystal;
  const float right = std::numbers::pi_v<float> / 2;
  crystal.cell = TUnitCell(4, 4, 2, right, right, 2 * std::numbers::pi_v<float> / 3);
  crystal.atoms.push_back({"Si", 14, 1, 0, 0, 0, 0, 1});
  crystal.typeZ = {14};
  crystal.factors = s.scatteringFactors;
  crystal.g1 = TVector(1, 0, 0, 0);
  crystal.g2 = TVector(0, 1, 0, 0);
  TCBEDPattern bloch, multislice;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, bloch))
      << (messages.messages.empty() ? "" : messages.messages.back());
  ASSERT_TRUE(sim.CalculateMultisliceCBEDPattern(r, multislice));
  ExpectTheSameDiscs(bloch, multislice, 4, {{0, 0}, {1, 0}, {0, 1}, {-1, 1}, {1, -1}, {-1, 0}}, 1e-3, 0.05, at);
}

// The tetragonal silicon cell 100 Å thick, the disc centred so that (100) is in its Bragg
// condition, against a converged float64 solution of the Bloch-wave equations
// (tools/make_cbed_agreement_fixture.py: the zero-order zone to 7 1/Å, 2463 beams) at nine tilts
// of the disc, every disc of the first and second order. At the record's defaults (every beam to
// 5 1/Å diagonalised exactly) each disc's centre agrees within 5 % of the disc's peak, and the
// Log names the beams and what bound them; the old defaults (beams within 2 1/Å² of their Bragg
// condition, most of them folded in by perturbation: 114 beams) miss the discs by more than 40 %
// of their peaks, and the Log warns. The multislice misses by what its slices and its g-max leave
// out: one slice per 2 Å cell at a g-max of 5 1/Å keeps within 12 % (a slice advances the beams
// at 5 1/Å by π λ Δz g² ≈ 3 rad, and the splitting error of transmitting and propagating one
// after the other grows with it), four slices per cell within 4 % (the Bloch-wave solution of the
// same beams, those to 5 1/Å, misses by 3.2 %), and sixteen slices per cell at a g-max of 7 1/Å,
// the reference's own beams, within 0.5 %.
TEST(CBEDPatterns, TetragonalSiliconDiscsAgreeWithTheConvergedSolution) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/simulation/tetragonal_si_cbed.txt");
  ASSERT_TRUE(in);
  std::map<std::tuple<int, int, int, int>, double> reference;
  std::string word;
  while (in >> word) {
    int h = 0, k = 0, ix = 0, iy = 0;
    double intensity = 0;
    in >> h >> k >> ix >> iy >> intensity;
    reference[{h, k, ix, iy}] = intensity;
  }
  ASSERT_EQ(reference.size(), 24u * 9u);
  TTemporaryFolder folder;
  TSimulationMessages messages;
  std::vector<std::string> log;
  TMessageSinks sinks;
  sinks.putMessage = [&messages](std::string_view text) { messages.messages.emplace_back(text); };
  sinks.report = [&log](std::string_view text) { log.emplace_back(text); };
  sinks.processEvents = [] {};
  sinks.writeStatus = [](std::string_view) {};
  TMessageSinks previous = InstallMessageSinks(std::move(sinks));
  const TSimulationSpecimen s = TetragonalSiliconSpecimen();
  const int samples = 2;
  // Each disc's largest miss, as a share of its peak.
  auto worstMiss = [&](const TCBEDPattern& p, int reach) {
    const long width = p.pattern->mWidth;
    const double delta = 0.12 / (reach == 1 ? 1 : samples);
    double worst = 0;
    for (int k = -2; k <= 2; ++k)
      for (int h = -2; h <= 2; ++h) {
        if (h == 0 && k == 0) continue;
        const long c0 = std::lround((0.25 * h + 1) / delta), r0 = std::lround((1 - 0.25 * k) / delta);
        double peak = 0, miss = 0;
        for (int iy = -1; iy <= 1; ++iy)
          for (int ix = -1; ix <= 1; ++ix) {
            const double expected = reference.at({h, k, 2 * ix, 2 * iy});
            peak = std::max(peak, expected);
            if (reach == 1 && (ix != 0 || iy != 0)) continue;
            miss = std::max(miss, std::fabs(p.pattern->mData[(r0 - iy) * width + c0 + ix] - expected));
          }
        worst = std::max(worst, miss / peak);
      }
    return worst;
  };
  CBEDRecord r = PatternRecord(0.25, 0.25, 0.12f, samples);
  r.voltage = 300;
  r.thickness = 100;
  r.laueCentre = TVector(0.5f, 0, 0, 0);
  {
    // At the disc's centre alone (the run's four rim tilts are not drawn): every beam to 5 1/Å
    // diagonalised.
    SCOPED_TRACE("Bloch waves of every beam to 5 1/A");
    CBEDRecord centre = r;
    centre.discSamples = 1;
    centre.gMax = 5, centre.maxExcitation = 25, centre.perturbationLimit = 25;
    TCBEDPattern bloch;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(TetragonalSiliconCrystal(s), centre, bloch))
        << (messages.messages.empty() ? "" : messages.messages.back());
    EXPECT_LT(worstMiss(bloch, 1), 0.05);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().rfind("Bloch-wave CBED: " + std::to_string(bloch.beams) + " beams", 0), 0u) << log.back();
    EXPECT_EQ(log.back().find("Warning"), std::string::npos) << log.back();
  }
  {
    SCOPED_TRACE("Bloch waves at the old defaults");
    CBEDRecord old = r;
    old.gMax = 3.5f, old.maxExcitation = 2.0f, old.perturbationLimit = 0.3f, old.maxBeams = 300;
    TCBEDPattern bloch;
    log.clear();
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(TetragonalSiliconCrystal(s), old, bloch));
    EXPECT_EQ(bloch.beams, 114);
    EXPECT_GT(worstMiss(bloch, samples), 0.4);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("bound by the excitation and strength limits"), std::string::npos) << log[0];
  }
  struct TSlicing {
    short slicesPerCell;
    float gMax;
    double bound;
  };
  for (const TSlicing& slicing : {TSlicing{1, 5, 0.12}, {4, 5, 0.04}, {16, 7, 0.005}}) {
    SCOPED_TRACE(testing::Message() << "multislice of " << slicing.slicesPerCell << " slices per cell at a g-max of "
                                    << slicing.gMax << " 1/A");
    TSimulationSpecimen sliced = s;
    sliced.slicesPerCell = slicing.slicesPerCell;
    TSimulation sim(sliced, MicroscopeAt(300), folder / "si.at");
    CBEDRecord m = r;
    m.gMax = slicing.gMax;
    TCBEDPattern multislice;
    ASSERT_TRUE(sim.CalculateMultisliceCBEDPattern(m, multislice));
    EXPECT_LT(worstMiss(multislice, samples), slicing.bound);
  }
  InstallMessageSinks(std::move(previous));
}

// Diamond silicon along [110], the beam on the zone axis, against a full Bloch-wave solution of
// the same crystal by matrix exponential (tools/make_cbed_fixtures.py, scattering factors from
// the same four-Gaussian fit, no absorption): (002) has no structure factor of its own yet takes
// about 10⁻³ of the incident intensity at 100 Å by double diffraction through (1-11) and
// (1-1-1), and every beam's intensity depends on its being in the matrix.
TEST(CBEDBlochWave, SiliconAlong110TakesItsForbiddenReflectionsByDoubleDiffraction) {
  TSimulationMessages messages;
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/simulation/silicon110_cbed.txt");
  ASSERT_TRUE(in);
  std::string word;
  ElectronFitRecord fit;
  std::snprintf(fit.symbol, sizeof fit.symbol, "Si");
  fit.z = 14;
  in >> word;
  ASSERT_EQ(word, "fit");
  for (float& v : fit.a) in >> v;
  for (float& v : fit.b) in >> v;
  struct TExpected {
    double t;
    long h, k, l;
    double intensity;
  };
  std::vector<TExpected> expected;
  while (in >> word)
    if (word == "intensity") {
      TExpected e{};
      in >> e.t >> e.h >> e.k >> e.l >> e.intensity;
      expected.push_back(e);
    }
  ASSERT_EQ(expected.size(), 20u);

  const double a = 5.431, root2 = std::sqrt(2.0);
  TBlochCBEDCrystal crystal;
  crystal.cell.a = crystal.cell.b = crystal.cell.c = float(a);
  for (const double shift : {0.0, 0.25})
    for (const auto& [x, y, z] : {std::tuple{0.0, 0.0, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}, {0.5, 0.5, 0.0}})
      crystal.atoms.push_back({"Si", 14, 1, x + shift, y + shift, z + shift, 0, 1});
  crystal.typeZ = {14};
  crystal.factors.useElectronFits = true;
  crystal.factors.electronFits = {fit};
  crystal.g1 = TVector(0, 0, 1, 0);
  crystal.g2 = TVector(1, -1, 0, 0);

  // The pattern's x along [001], y along [1-10]; one tilt (the disc centre) drawn per disc.
  CBEDRecord r;
  r.zoneAxis = r.foilNormal = TVector(1, 1, 0, 0);
  r.referenceG = TVector(0, 0, 2, 0);
  r.voltage = 200;
  r.gMax = 3.5f;
  r.discRadius = 0.02f;
  r.discSamples = 1;
  r.maxBeams = 1000;
  // Every beam within 5 1/Å² of its Bragg condition diagonalised exactly.
  r.perturbationLimit = r.maxExcitation = 5;
  r.crystalToPattern = TMatrix(1.0f);
  r.crystalToPattern.m[0][0] = r.crystalToPattern.m[1][1] = 0;
  r.crystalToPattern.m[0][2] = float(1 / a);
  r.crystalToPattern.m[1][0] = float(1 / (a * root2));
  r.crystalToPattern.m[1][1] = float(-1 / (a * root2));
  r.crystalToDialog = r.crystalToPattern;
  for (int c = 0; c < 3; ++c) r.crystalToDialog.m[0][c] *= 100, r.crystalToDialog.m[1][c] *= 100;
  r.crystalToDialog.m[0][3] = r.crystalToDialog.m[1][3] = 500;
  r.dialogScale = 0.01f;
  r.imageRect = {400, 400, 600, 600};  // ±1 1/Å
  const float corners[8] = {-1, 1, 1, 1, -1, -1, 1, -1};
  std::copy(corners, corners + 8, r.imageCorners);
  for (const double t : {50.0, 100.0}) {
    SCOPED_TRACE(t);
    r.thickness = float(t);
    TCBEDPattern p;
    ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p))
        << (messages.messages.empty() ? "" : messages.messages.back());
    const long width = p.pattern->mWidth;
    ASSERT_EQ(width, 100);
    for (const TExpected& e : expected) {
      if (e.t != t) continue;
      SCOPED_TRACE(testing::Message() << e.h << " " << e.k << " " << e.l);
      const TVector at = r.crystalToPattern * TVector(float(e.h), float(e.k), float(e.l), 0);
      const long column = std::lround((at.x + 1) / 0.02), row = std::lround((1 - at.y) / 0.02);
      const double intensity = p.pattern->mData[row * width + column];
      // Within 10 % (the engine folds the far beams in by perturbation), and never a shift of a
      // few 10⁻³ of the incident intensity.
      EXPECT_NEAR(intensity, e.intensity, std::min(8e-4, 0.05 * e.intensity + 1e-5));
    }
  }
}

// Quiet sinks that keep the status texts and press the stop key at the first that starts with
// `prefix`.
TMessageSinks StopAtStatus(std::vector<std::string>& statuses, const std::string& prefix) {
  TMessageSinks sinks;
  sinks.putMessage = [](std::string_view) {};
  sinks.report = [](std::string_view) {};
  sinks.processEvents = [] {};
  sinks.writeStatus = [&statuses, prefix](std::string_view text) {
    statuses.emplace_back(text);
    if (text.rfind(prefix, 0) == 0) gAbort = true;
  };
  return sinks;
}

TEST(CBEDMultislice, AStopDuringTheTiltsLeavesNoPatternAndRestoresTheSimulation) {
  TTemporaryFolder folder;
  TSimulationMessages quiet;
  const TSimulationSpecimen s = OneSiliconAtomSpecimen(4, 2, 90);
  TSimulation sim(s, MicroscopeAt(300), folder / "si.at");
  const float gMax = sim.mGMax, specimenGMax = sim.mSpecimen.gMax, voltage = sim.mMicroscope.voltage;
  const long nx = sim.mNx, ny = sim.mNy;
  const auto slices = sim.mNumSlices;
  // The user stops the run once the first tilt is done.
  TStopScope run;
  std::vector<std::string> statuses;
  TMessageSinks previous = InstallMessageSinks(StopAtStatus(statuses, "Calculating CBED tilt"));
  CBEDRecord r = PatternRecord(0.25, 0.25, 0.12f, 6);
  r.gMax = 2.5f;
  r.thickness = 16;
  TCBEDPattern p;
  const bool made = sim.CalculateMultisliceCBEDPattern(r, p, 2);
  InstallMessageSinks(std::move(previous));
  EXPECT_FALSE(made);
  EXPECT_FALSE(p.pattern);
  EXPECT_FALSE(gAbort);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Cancelled"), statuses.end());
  EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                          [](const std::string& t) { return t.rfind("Calculating CBED tilt", 0) == 0; }),
            1);
  EXPECT_EQ(sim.mGMax, gMax);
  EXPECT_EQ(sim.mSpecimen.gMax, specimenGMax);
  EXPECT_EQ(sim.mNx, nx);
  EXPECT_EQ(sim.mNy, ny);
  EXPECT_EQ(sim.mNumSlices, slices);
  EXPECT_EQ(sim.mMicroscope.voltage, voltage);
  EXPECT_EQ(sim.mBaseName, "si");
}

// Diamond silicon (a = 5.431 Å, B = 0.46 Å²) from group 227, as the example files hold it.
void MakeDiamondSilicon(TCrystal& si) {
  SetCell(si, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(si, ReferenceGroup(227, 2).operators);
  SetBasis(si, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.46f)});
  ASSERT_TRUE(si.ApplySymmops());
  si.SetAtomTypes();
}

// A stop asked for while the first tilts of a pattern of the record's defaults are worked on ends
// the run: no pattern, and no tilt after those under way (the stop is polled inside a tilt's work).
TEST(CBEDBlochWave, AStopInTheFirstTiltEndsTheRun) {
  TCrystal si;
  MakeDiamondSilicon(si);
  const double a = 5.431;
  CBEDRecord r = PatternRecord(1 / a, 1 / a, 0.1f, CBEDRecord().discSamples);
  r.zoneAxis = r.foilNormal = TVector(1, 1, 0, 0);
  r.referenceG = TVector(0, 0, 4, 0);
  r.voltage = 200;
  TBlochCBEDCrystal crystal;
  ASSERT_TRUE(BlochCBEDCrystalOf(si, r, crystal));
  TStopScope run;
  std::vector<std::string> statuses;
  TMessageSinks previous = InstallMessageSinks(StopAtStatus(statuses, "Calculating Pattern"));
  TCBEDPattern p;
  const bool made = CalculateBlochWaveCBEDPattern(crystal, r, p, 2);
  InstallMessageSinks(std::move(previous));
  EXPECT_FALSE(made);
  EXPECT_FALSE(p.pattern);
  EXPECT_FALSE(gAbort);
  const auto tilting = [](const std::string& t) { return t.rfind("Calculating Pattern", 0) == 0; };
  EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(), tilting), 1);
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), "IDLE");
}

TEST(CBEDBlochWave, SiliconAlong111HasItsDiscsAtTheBraggAnglesOf220) {
  // Diamond silicon (a = 5.431 Å) from group 227: along [111] the zero-order discs nearest the
  // centre are {2-20} at |g| = √8/a = 0.5208 1/Å (2θ = λ/d = 13.06 mrad at 200 kV); {1-10}, half
  // as far out, is extinct in the face-centred lattice.
  TSimulationMessages messages;
  TCrystal si;
  MakeDiamondSilicon(si);
  ASSERT_EQ(si.mNumAtoms, 8);
  const double a = 5.431, rx = 1 / (a * std::sqrt(2.0)), ry = 1 / (a * std::sqrt(6.0));
  CBEDRecord r = PatternRecord(1, 1, 0.1f, 4);
  r.zoneAxis = r.foilNormal = TVector(1, 1, 1, 0);
  r.referenceG = TVector(2, -2, 0, 0);
  r.thickness = 400;
  r.gMax = 1.2f;
  // Cartesian pattern axes along [1-10] and [11-2].
  r.crystalToPattern = TMatrix(1.0f);
  const float px[3] = {float(rx), float(-rx), 0}, py[3] = {float(ry), float(ry), float(-2 * ry)};
  for (int c = 0; c < 3; ++c) {
    r.crystalToPattern.m[0][c] = px[c], r.crystalToPattern.m[1][c] = py[c];
    r.crystalToDialog.m[0][c] = 100 * px[c], r.crystalToDialog.m[1][c] = -100 * py[c];
  }
  r.crystalToPattern.m[2][2] = 0;
  r.crystalToDialog.m[2][2] = 0;
  TBlochCBEDCrystal crystal;
  ASSERT_TRUE(BlochCBEDCrystalOf(si, r, crystal));
  TCBEDPattern p;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(crystal, r, p));
  double nearest = 1e9;
  int family220 = 0;
  bool transmitted = false;
  for (const TBeamIndices& b : p.discs) {
    if (b[0] + b[1] + b[2] != 0) continue;  // zero-order zone only
    if (b == TBeamIndices{0, 0, 0}) {
      transmitted = true;
      continue;
    }
    nearest = std::min(nearest, std::sqrt(double(b[0] * b[0] + b[1] * b[1] + b[2] * b[2])) / a);
    family220 += (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]) == 8;
  }
  EXPECT_TRUE(transmitted);
  EXPECT_NEAR(nearest, std::sqrt(8.0) / a, 1e-6);
  EXPECT_EQ(family220, 6);
  const double lambda = ElectronWavelength(200);
  EXPECT_NEAR(lambda * nearest * 1000, 13.06, 0.01);
  // In the pattern: light at the centre of the (2-20) disc, none where (1-10) would be.
  const double delta = 0.1 / 4;
  const long width = p.pattern->mWidth;
  auto at = [&](double x, double y) { return p.pattern->mData[std::lround((1 - y) / delta) * width + std::lround((x + 1) / delta)]; };
  EXPECT_GT(at(2 * std::sqrt(2.0) / a, 0), 1e-4);
  EXPECT_EQ(at(std::sqrt(2.0) / a, 0), 0.0f);
}

TEST(CBEDPatterns, OneThreadAndAllThreadsGiveTheSamePattern) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  TBlochCBEDCrystal copper;
  copper.cell.a = copper.cell.b = copper.cell.c = 3.615f;
  for (const auto& [x, y, z] : {std::tuple{0.0, 0.0, 0.0}, {0.5, 0.5, 0.0}, {0.5, 0.0, 0.5}, {0.0, 0.5, 0.5}})
    copper.atoms.push_back({"Cu", 29, 1, x, y, z, 0.5f, 1});
  copper.typeZ = {29};
  ASSERT_TRUE(copper.factors.LoadScatteringFactors({{"Cu", 29}}));
  copper.g1 = TVector(1, 0, 0, 0);
  copper.g2 = TVector(0, 1, 0, 0);
  CBEDRecord r = PatternRecord(1 / 3.615, 1 / 3.615, 0.05f, 3);
  r.gMax = 1.0f;
  r.thickness = 200;
  TCBEDPattern one, all;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(copper, r, one, 1));
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(copper, r, all, 0));
  ASSERT_EQ(one.pattern->mCount, all.pattern->mCount);
  for (long i = 0; i < one.pattern->mCount; ++i) ASSERT_EQ(one.pattern->mData[i], all.pattern->mData[i]) << i;
  // The workers keep their solver storage between patterns: one with more beams and a higher
  // limit in between changes nothing.
  CBEDRecord wider = r;
  wider.gMax = 1.6f;
  wider.maxBeams = 400;
  TCBEDPattern between, again;
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(copper, wider, between, 0));
  ASSERT_GT(between.beams, one.beams);
  ASSERT_TRUE(CalculateBlochWaveCBEDPattern(copper, r, again, 0));
  ASSERT_EQ(one.pattern->mCount, again.pattern->mCount);
  for (long i = 0; i < one.pattern->mCount; ++i) ASSERT_EQ(one.pattern->mData[i], again.pattern->mData[i]) << i;

  TSimulationSpecimen s = BareSpecimen(4, 4, 2, 90, 2);
  s.atoms.push_back({0, 0, 0, 1, 14, 0, 1});
  ASSERT_TRUE(s.scatteringFactors.LoadScatteringFactors({{"Si", 14}}));
  TSimulation sim(s, MicroscopeAt(300), folder / "si.at");
  CBEDRecord m = PatternRecord(0.25, 0.25, 0.12f, 3);
  m.gMax = 2.5f;
  m.thickness = 8;
  TCBEDPattern oneSlice, allSlices;
  ASSERT_TRUE(sim.CalculateMultisliceCBEDPattern(m, oneSlice, 1));
  ASSERT_TRUE(sim.CalculateMultisliceCBEDPattern(m, allSlices, 0));
  ASSERT_EQ(oneSlice.pattern->mCount, allSlices.pattern->mCount);
  for (long i = 0; i < oneSlice.pattern->mCount; ++i)
    ASSERT_EQ(oneSlice.pattern->mData[i], allSlices.pattern->mData[i]) << i;
}

TEST(CBEDRecordGeometry, DiscsInsideTheImageRectangle) {
  CBEDRecord r = PatternRecord(0.25, 0.25, 0.05f, 2);  // inset 5 pixels: 405 … 595
  struct Case {
    float h;
    bool partial, inside;
  };
  // h = 3.8: pixel 595 (outside the right edge of the inset); 3.79: 594.
  for (const Case c : {Case{3.79f, false, true}, Case{3.8f, false, false}, Case{4.19f, true, true}, Case{4.2f, true, false}}) {
    SCOPED_TRACE(c.h);
    r.includePartialDiscs = c.partial;
    EXPECT_EQ(IsWithinImage(r, TVector(c.h, 0, 0, 0)), c.inside);
  }
}

TEST(CBEDDiscTilts, CountOfTheDisc) {
  EXPECT_EQ(CBEDDiscTilts(64).size(), 12853u);
  EXPECT_EQ(CBEDDiscTilts(0).size(), 1u);
}

}  // namespace
