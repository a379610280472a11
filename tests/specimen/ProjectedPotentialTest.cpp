// Projected potentials against closed forms and published silicon values: one atom's Gaussian
// projected potential and its plane integral, the Si [110] cell's Fourier coefficients and
// systematic absences, the transform against a direct double sum, and slabs that average to the
// whole cell.

#include "specimen/ProjectedPotential.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <set>
#include <tuple>

#include "numeric/TArray.h"

namespace {

constexpr double kPotentialPi = std::numbers::pi;

TScatteringParameters SiliconFactors(bool electron) {
  TScatteringParameters p;
  p.useElectronFits = electron;
  EXPECT_TRUE(p.LoadScatteringFactors({{"Si", 14}}));
  return p;
}

std::complex<double> ElementAt(TArray& a, long h, long k) {
  h = (h % a.mWidth + a.mWidth) % a.mWidth;
  k = (k % a.mHeight + a.mHeight) % a.mHeight;
  return {*a.GetRealHK(h, k), *a.GetImagHK(h, k)};
}

// The coefficient (h, k) [V] summed term by term: 47.874/Ω Σ f(g²) occ e^{-2πi(hx+ky)}, 0 beyond
// the cut-off gmax [1/Å].
std::complex<double> LiteralCoefficient(const TPotentialCell& cell, const std::vector<TPotentialAtom>& atoms,
                                        const TScatteringParameters& factors, long h, long k, double gmax) {
  const double g2 = cell.G2(h, k, 0);
  std::complex<double> sum;
  if (g2 <= gmax * gmax)
    for (const TPotentialAtom& a : atoms)
      sum += double(factors.ScatteringFactor(float(g2), a.type, a.atomicNumber, a.thermal)) * a.occupancy *
             std::polar(1.0, -2 * kPotentialPi * (h * a.x + k * a.y));
  return sum * (47.874 / cell.volume);
}

TEST(ProjectedPotential, SingleAtomMatchesTheGaussianClosedForm) {
  const double edge = 20, thickness = 2;
  const long n = 512;
  const TPotentialCell cell{1 / edge, 1 / edge, 0, 1, edge * edge * thickness};
  const auto factors = SiliconFactors(true);
  TArray v(n, n, kComplexArray);
  ASSERT_TRUE(CalculateProjectedPotential(v, cell, {{0, 0, 0, 1, 14, 0, 1}}, factors, {}));
  const ElectronFitRecord& fit = factors.electronFits[0];
  for (long i = 0; i * edge / n <= 2.0; i += 3) {
    const double r = i * edge / n;
    double expected = 0;
    for (int j = 0; j < 4; ++j)
      expected += fit.a[j] * (4 * kPotentialPi / fit.b[j]) * std::exp(-4 * kPotentialPi * kPotentialPi * r * r / fit.b[j]);
    expected *= 47.874;
    EXPECT_NEAR(ElementAt(v, i, 0).real() * thickness / expected, 1.0, 1e-3) << "r = " << r;
    EXPECT_NEAR(ElementAt(v, 0, i).real() * thickness / expected, 1.0, 1e-3) << "r = " << r;
  }
  double integral = 0;
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h) integral += *v.GetRealHK(h, k);
  integral *= edge * edge / (n * n) * thickness;
  EXPECT_NEAR(integral / (47.874 * (fit.a[0] + fit.a[1] + fit.a[2] + fit.a[3])), 1.0, 1e-4);
}

TEST(ProjectedPotential, PlaneIntegralOfTheMottRouteIsSumOfAB) {
  const double edge = 20, thickness = 2;
  const long n = 128;
  TScatteringParameters carbon;
  ASSERT_TRUE(carbon.LoadScatteringFactors({{"C", 6}}));
  TArray v(n, n, kComplexArray);
  ASSERT_TRUE(CalculateProjectedPotential(v, {1 / edge, 1 / edge, 0, 1, edge * edge * thickness},
                                          {{0.3, 0.6, 0, 1, 6, 0, 1}}, carbon, {}));
  double integral = 0;
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h) integral += *v.GetRealHK(h, k);
  integral *= edge * edge / (n * n) * thickness;
  EXPECT_NEAR(integral, 118.06, 0.05);  // V A^2; with the fit's constant added it would be 122.99
}

// Silicon (origin choice 2, a = 5.431 A) seen along [110]: a along [001], b = [1-10]/2,
// depth c = [110]; 8 atoms in 5.431 x 3.840 x 7.681 A.
std::vector<TPotentialAtom> SiliconAlong110() {
  std::set<std::tuple<long, long, long>> seen;
  std::vector<TPotentialAtom> atoms;
  const double fcc[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
  for (int t = -2; t <= 2; ++t)
    for (int u = -2; u <= 2; ++u)
      for (int w = -2; w <= 2; ++w)
        for (const auto& f : fcc)
          for (double sign : {1.0, -1.0}) {
            const double rx = f[0] + sign * 0.125 + t, ry = f[1] + sign * 0.125 + u, rz = f[2] + sign * 0.125 + w;
            auto wrap = [](double q) { return q - std::floor(q + 1e-9); };
            const double x = wrap(rz), y = wrap(rx - ry), z = wrap((rx + ry) / 2);
            if (seen.insert({std::lround(x * 1e6), std::lround(y * 1e6), std::lround(z * 1e6)}).second)
              atoms.push_back({x, y, z, 1, 14, 0, 1});
          }
  return atoms;
}

struct SiliconCell {
  double a = 5.431;
  TPotentialCell cell{1 / a, std::sqrt(2.0) / a, 0, 1, a * a / std::sqrt(2.0) * a * std::sqrt(2.0)};
};

TEST(ProjectedPotential, Silicon110CoefficientsMatchPublishedValues) {
  const auto atoms = SiliconAlong110();
  ASSERT_EQ(atoms.size(), 8u);
  const SiliconCell si;
  const auto factors = SiliconFactors(true);
  TArray v(64, 64, kComplexArray);
  TPotentialRequest request;
  request.transform = false;
  ASSERT_TRUE(CalculateProjectedPotential(v, si.cell, atoms, factors, request));
  // (h', k') of the specimen cell for crystal (h k l): h' = l, k' = h = -k.
  struct Case {
    long h, k;
    double volts;
  };
  for (const Case c : {Case{0, 0, 13.83}, {1, 1, 5.51}, {0, 2, 4.46}, {4, 0, 2.74}, {1, 3, 1.71}}) {
    const auto value = ElementAt(v, c.h, c.k);
    EXPECT_NEAR(std::abs(value) / c.volts, 1.0, 0.01) << c.h << " " << c.k;
    EXPECT_NEAR(std::abs(ElementAt(v, -c.h, -c.k)) / c.volts, 1.0, 0.01) << c.h << " " << c.k;
  }
  for (const auto& [h, k] : {std::pair{2L, 0L}, {2L, 2L}, {-2L, 2L}}) EXPECT_LT(std::abs(ElementAt(v, h, k)), 1e-5);
}

TEST(ProjectedPotential, TransformEqualsDirectDoubleSumAndSlabsAverageToTheCell) {
  const auto atoms = SiliconAlong110();
  const SiliconCell si;
  const auto factors = SiliconFactors(false);
  const long n = 32;
  TArray coefficients(n, n, kComplexArray);
  TPotentialRequest keep;
  keep.transform = false;
  ASSERT_TRUE(CalculateProjectedPotential(coefficients, si.cell, atoms, factors, keep));
  TArray whole(n, n, kComplexArray);
  TPotentialRequest centro;
  centro.dropImaginary = true;
  ASSERT_TRUE(CalculateProjectedPotential(whole, si.cell, atoms, factors, centro));
  for (const auto& [i, j] : {std::pair{0L, 0L}, {5L, 11L}, {16L, 3L}, {31L, 31L}}) {
    std::complex<double> direct = 0;
    for (long k = -n / 2; k < n / 2; ++k)
      for (long h = -n / 2; h < n / 2; ++h)
        direct += ElementAt(coefficients, h, k) * std::polar(1.0, 2 * kPotentialPi * (double(h) * i / n + double(k) * j / n));
    EXPECT_NEAR(ElementAt(whole, i, j).real(), direct.real(), 1e-4);
    EXPECT_NEAR(ElementAt(whole, i, j).imag(), 0.0, 1e-4);
  }
  // Four slabs, each 47.874 * 4 / volume, imaginary parts kept: their mean is the whole cell.
  TArray mean(n, n, kComplexArray);
  mean = 0.0f;
  double largestImaginary = 0;
  for (int s = 0; s < 4; ++s) {
    TArray slab(n, n, kComplexArray);
    TPotentialRequest r;
    r.zLow = s / 4.0;
    r.zHigh = (s + 1) / 4.0;
    r.slabCount = 4;
    r.transform = false;
    ASSERT_TRUE(CalculateProjectedPotential(slab, si.cell, atoms, factors, r));
    for (long k = 0; k < n; ++k)
      for (long h = 0; h < n; ++h) {
        *mean.GetRealHK(h, k) += *slab.GetRealHK(h, k) / 4;
        *mean.GetImagHK(h, k) += *slab.GetImagHK(h, k) / 4;
        largestImaginary = std::max(largestImaginary, std::abs(double(*slab.GetImagHK(h, k))));
      }
  }
  EXPECT_GT(largestImaginary, 0.1);
  for (long k = 0; k < n; ++k)
    for (long h = 0; h < n; ++h) ASSERT_NEAR(std::abs(ElementAt(mean, h, k) - ElementAt(coefficients, h, k)), 0, 1e-4);
}

TEST(ProjectedPotential, EmptyListIsZeroAndBadGridsOrCellsAreRefused) {
  const auto factors = SiliconFactors(true);
  const SiliconCell si;
  TArray v(8, 8, kComplexArray);
  v = 1.0f;
  EXPECT_TRUE(CalculateProjectedPotential(v, si.cell, {}, factors, {}));
  EXPECT_EQ(*v.GetRealHK(3, 3), 0.0f);
  const std::vector<TPotentialAtom> one = {{0.5, 0.5, 0.5, 1, 14, 0, 1}};
  TArray narrow(1, 8, kComplexArray);
  EXPECT_FALSE(CalculateProjectedPotential(narrow, si.cell, one, factors, {}));
  TPotentialCell flat = si.cell;
  flat.bStar = 0;
  EXPECT_FALSE(CalculateProjectedPotential(v, flat, one, factors, {}));
  EXPECT_EQ(*v.GetRealHK(0, 0), 0.0f);
}

}  // namespace

#include "specimen/SpecimenCell.h"
#include "crystal/TCrystal.h"
#include "tests/crystal/CrystalTestSupport.h"

namespace {

// The whole road: silicon in space group 227 (origin choice 2), its [110] specimen cell, the
// projected potential; coefficients are matched by |g| so that the cell's orientation is free.
TEST(ProjectedPotential, SiliconFromGroup227Along110) {
  TCapturedMessages captured;
  TCrystal crystal;
  SetCell(crystal, 5.431f, 5.431f, 5.431f, 90, 90, 90);
  SetOperators(crystal, ReferenceGroup(227, 2).operators);
  SetBasis(crystal, {MakeAtom(14, 0.125f, 0.125f, 0.125f, 0.0f)});
  ASSERT_TRUE(crystal.ApplySymmops());
  ASSERT_EQ(crystal.mNumAtoms, 8);
  TSpecimenCell cell;
  ASSERT_TRUE(BuildSpecimenCell(ParentLatticeOf(crystal), ParentAtomsOf(crystal), {1, 1, 0}, {}, cell));
  ASSERT_EQ(cell.atoms.size(), 8u);
  std::vector<TAtomTypeKey> types;
  const auto atoms = PotentialAtomsOf(cell, types);
  TScatteringParameters factors;
  factors.useElectronFits = true;
  ASSERT_TRUE(factors.LoadScatteringFactors(types));
  const TPotentialCell pc = PotentialCellOf(cell);
  const long n = 64;
  TArray v(n, n, kComplexArray);
  TPotentialRequest request;
  request.transform = false;
  ASSERT_TRUE(CalculateProjectedPotential(v, pc, atoms, factors, request));
  const double a = 5.431;
  struct Ring {
    double g2;  // in units of 1/a^2
    double volts;
  };
  int matched = 0;
  for (long k = -n / 2 + 1; k < n / 2; ++k)
    for (long h = -n / 2 + 1; h < n / 2; ++h) {
      const double ha = h * pc.aStar, kb = k * pc.bStar;
      const double g2 = (ha * ha + kb * kb - 2 * ha * kb * pc.cosGamma) * a * a;
      for (const Ring r : {Ring{0, 13.83}, {3, 5.51}, {8, 4.46}, {16, 2.74}, {19, 1.71}, {4, 0}, {12, 0}}) {
        if (std::abs(g2 - r.g2) > 1e-3) continue;
        const double value = std::abs(ElementAt(v, h, k));
        if (r.volts == 0) {
          EXPECT_LT(value, 1e-5) << h << " " << k;
        } else
          EXPECT_NEAR(value / r.volts, 1.0, 0.01) << h << " " << k;
        ++matched;
      }
    }
  EXPECT_EQ(matched, 1 + 4 + 2 + 2 + 4 + 2 + 4);  // members of each ring in the [110] zone
  EXPECT_TRUE(captured.messages.empty());
}

}  // namespace

namespace {

// Seven atoms of two elements and two thermal parameters (four go through a column together,
// three one by one), on an oblique cell.
std::vector<TPotentialAtom> MixedAtoms(double shift) {
  std::vector<TPotentialAtom> atoms;
  for (int n = 0; n < 7; ++n)
    atoms.push_back({0.13 * n + shift, 0.29 * n * n / 7.0 + 0.5 * shift, 0.1 * n, short(n % 2 + 1), short(n % 2 ? 8 : 14),
                     n < 4 ? 0.0f : 0.45f, n == 3 ? 0.5f : 1.0f});
  return atoms;
}

std::vector<float> Coefficients(const TPotentialCell& cell, const std::vector<TPotentialAtom>& atoms,
                                const TScatteringParameters& factors, TPotentialFactorCache* cache) {
  TArray v(64, 64, kComplexArray);
  TPotentialRequest request;
  request.transform = false;
  request.factorCache = cache;
  EXPECT_TRUE(CalculateProjectedPotential(v, cell, atoms, factors, request));
  return std::vector<float>(v.mData, v.mData + 2 * 64 * 64);
}

}  // namespace

// Factors kept between calls give the coefficients computed afresh, bit for bit: for other
// positions, another subset of the atoms, and after the factors themselves changed.
TEST(ProjectedPotential, KeptFactorsGiveTheSameCoefficients) {
  const TPotentialCell cell{1 / 6.0, 1 / 7.0, 0.3, std::sqrt(1 - 0.09), 6.0 * 7.0 * 5.0 * std::sqrt(1 - 0.09)};
  TScatteringParameters electron;
  electron.useElectronFits = true;
  ASSERT_TRUE(electron.LoadScatteringFactors({{"Si", 14}, {"O", 8}}));
  TScatteringParameters mott = electron;
  mott.useElectronFits = false;
  TPotentialFactorCache cache;
  const auto first = MixedAtoms(0), moved = MixedAtoms(0.031);
  const std::vector<TPotentialAtom> siliconOnly(first.begin(), first.begin() + 1);
  EXPECT_EQ(Coefficients(cell, first, electron, &cache), Coefficients(cell, first, electron, nullptr));
  EXPECT_EQ(Coefficients(cell, moved, electron, &cache), Coefficients(cell, moved, electron, nullptr));
  EXPECT_EQ(Coefficients(cell, siliconOnly, electron, &cache), Coefficients(cell, siliconOnly, electron, nullptr));
  EXPECT_EQ(Coefficients(cell, moved, mott, &cache), Coefficients(cell, moved, mott, nullptr));
  EXPECT_NE(Coefficients(cell, moved, mott, &cache), Coefficients(cell, moved, electron, nullptr));
}

// Many atoms (the columns' phases then follow a recurrence, four atoms at a time, the last group
// filled with empty ones) and few (tabulated phases): every coefficient is the direct sum
// 47.874/Ω Σ f(g²) occ e^{-2πi(hx+ky)}.
TEST(ProjectedPotential, CoefficientsOfManyAndFewAtomsAreTheDirectSums) {
  const TPotentialCell cell{1 / 9.0, 1 / 8.0, -0.2, std::sqrt(1 - 0.04), 9.0 * 8.0 * 4.0 * std::sqrt(1 - 0.04)};
  TScatteringParameters factors;
  factors.useElectronFits = true;
  ASSERT_TRUE(factors.LoadScatteringFactors({{"Si", 14}, {"O", 8}}));
  for (const int count : {3, 1031}) {
    std::vector<TPotentialAtom> atoms;
    for (int n = 0; n < count; ++n)
      atoms.push_back({std::fmod(0.618034 * n, 1.0), std::fmod(0.4142136 * n * n, 1.0), 0.5, short(n % 3 ? 1 : 2),
                       short(n % 3 ? 14 : 8), n % 2 ? 0.3f : 0.0f, n % 5 ? 1.0f : 0.6f});
    TArray v(32, 32, kComplexArray);
    TPotentialRequest request;
    request.transform = false;
    ASSERT_TRUE(CalculateProjectedPotential(v, cell, atoms, factors, request));
    const double gmax = cell.sinGamma * std::min(15 * cell.aStar, 15 * cell.bStar);
    double worst = 0, largest = 0;
    for (long h = -15; h <= 15; ++h)
      for (long k = -15; k <= 15; ++k) {
        const std::complex<double> sum = LiteralCoefficient(cell, atoms, factors, h, k, gmax);
        worst = std::max(worst, std::abs(ElementAt(v, h, k) - sum));
        largest = std::max(largest, std::abs(sum));
      }
    EXPECT_LT(worst, 1e-5 * largest) << count << " atoms, largest " << largest;
  }
}

namespace {

// Random atoms of three kinds (two elements, two thermal parameters, partial occupancies) at
// heights through the cell.
std::vector<TPotentialAtom> RandomAtoms(std::size_t count, unsigned seed) {
  std::vector<TPotentialAtom> atoms;
  unsigned state = seed;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  for (std::size_t n = 0; n < count; ++n) {
    const bool oxygen = n % 3 == 0;
    atoms.push_back({next(), next(), next(), short(oxygen ? 2 : 1), short(oxygen ? 8 : 14), n % 2 ? 0.4f : 0.0f,
                     n % 7 ? 1.0f : 0.5f});
  }
  atoms.push_back({0, 0, 0, 1, 14, 0, 1});    // at the origin
  atoms.push_back({1, 0.5, 0, 1, 14, 0, 1});  // on the cell's edge
  return atoms;
}

}  // namespace

// The coefficients through non-uniform transforms against the same request summed directly,
// everything else alike: oblique and hexagonal cells, odd and even grids, absorption and its
// table of strong terms, harmonics along the beam and whole-plane layers. Every coefficient
// within 1e-6 of the largest.
TEST(ProjectedPotential, NonUniformSumsGiveTheDirectSums) {
  TScatteringParameters factors;
  factors.useElectronFits = true;
  ASSERT_TRUE(factors.LoadScatteringFactors({{"Si", 14}, {"O", 8}}));
  const double s100 = std::sin(100 * kPotentialPi / 180), s120 = std::sin(120 * kPotentialPi / 180);
  // Reciprocal cells: oblique a = 23, b = 31, γ = 100°; hexagonal a = b = 25, γ = 120° (the
  // reciprocal angle 60°, cosGamma = −cos γ*).
  const TPotentialCell oblique{1 / (23 * s100), 1 / (31 * s100), std::cos(80 * kPotentialPi / 180), s100,
                               23 * 31 * s100 * 6, 1 / 6.0};
  const TPotentialCell hexagonal{1 / (25 * s120), 1 / (25 * s120), -0.5, s120, 25 * 25 * s120 * 5, 1 / 5.0};
  struct TCase {
    const TPotentialCell* cell;
    long nx, ny;
    std::size_t atoms;
    int variant;  // 0 plain, 1 proportional absorption and strong terms, 2 harmonics, 3 whole-plane layer
    double band = 0;  // a cut-off at this fraction of the grid's highest frequency (0: the default)
  };
  const TCase cases[] = {{&oblique, 64, 64, 1, 0},     {&oblique, 128, 96, 400, 0}, {&hexagonal, 75, 81, 1500, 0},
                         {&hexagonal, 128, 128, 600, 1}, {&oblique, 64, 80, 300, 2}, {&hexagonal, 96, 96, 500, 3},
                         {&oblique, 256, 256, 3000, 0}, {&oblique, 128, 96, 400, 0, 0.3},
                         {&hexagonal, 96, 81, 500, 3, 0.45}, {&hexagonal, 128, 128, 600, 2, 0.6}};
  unsigned seed = 11;
  for (const TCase& t : cases) {
    const auto atoms = RandomAtoms(t.atoms, seed++);
    TPotentialRequest request;
    request.transform = false;
    std::vector<TPotentialTerm> strongDirect, strongFast;
    if (t.variant == 1) request.absorption = TAbsorptionKind::kProportional, request.absorptionPercent = 8;
    if (t.variant == 2) request.harmonics = {{0, 1.0}, {1, {0.3, 0.2}}, {-1, {0.3, -0.2}}};
    if (t.variant == 3) request.allColumns = true, request.harmonics = {{2, 1.0}};
    if (t.band > 0)
      request.gMax = t.band * t.cell->sinGamma * std::min((t.nx / 2 - 1) * t.cell->aStar, (t.ny / 2 - 1) * t.cell->bStar);
    TArray direct(t.nx, t.ny, kComplexArray), fast(t.nx, t.ny, kComplexArray);
    request.structureFactorSum = TStructureFactorSum::kDirect;
    request.strongTerms = t.variant == 1 ? &strongDirect : nullptr;
    ASSERT_TRUE(CalculateProjectedPotential(direct, *t.cell, atoms, factors, request));
    request.structureFactorSum = TStructureFactorSum::kNonUniform;
    request.strongTerms = t.variant == 1 ? &strongFast : nullptr;
    ASSERT_TRUE(CalculateProjectedPotential(fast, *t.cell, atoms, factors, request));
    double largest = 0, worst = 0;
    long nonzero = 0;
    for (long i = 0; i < t.nx * t.ny; ++i) {
      const std::complex<double> d(direct.mData[2 * i], direct.mData[2 * i + 1]);
      const std::complex<double> f(fast.mData[2 * i], fast.mData[2 * i + 1]);
      largest = std::max(largest, std::abs(d));
      worst = std::max(worst, std::abs(d - f));
      nonzero += d != 0.0;
      ASSERT_EQ(d == 0.0, f == 0.0) << i;  // the same cut-off
    }
    // The disc inside the cut-off: about π/4 of the grid (half with mirrored mates), band² of it.
    EXPECT_GT(nonzero, (t.band > 0 ? t.band * t.band : 1.0) * t.nx * t.ny / 3);
    EXPECT_LT(worst, 1e-6 * largest) << t.nx << " x " << t.ny << ", " << t.atoms << " atoms, variant " << t.variant;
    if (t.variant == 0) {
      // A real potential: the column h = 0 exactly Hermitian, its mean real.
      EXPECT_EQ(fast.mData[1], 0.0f);
      for (long k = 1; k < t.ny / 2; ++k) {
        EXPECT_EQ(fast.mData[2 * k * t.nx], fast.mData[2 * (t.ny - k) * t.nx]) << k;
        EXPECT_EQ(fast.mData[2 * k * t.nx + 1], -fast.mData[2 * (t.ny - k) * t.nx + 1]) << k;
      }
      // The real-space potentials of both: the transforms' coefficients go through the half
      // spectrum's real inverse transform straight into the array. Both within a few float
      // roundings of each other (about 2e-7 of the highest value).
      request.transform = true;
      request.structureFactorSum = TStructureFactorSum::kDirect;
      ASSERT_TRUE(CalculateProjectedPotential(direct, *t.cell, atoms, factors, request));
      request.structureFactorSum = TStructureFactorSum::kNonUniform;
      ASSERT_TRUE(CalculateProjectedPotential(fast, *t.cell, atoms, factors, request));
      double highest = 0, apart = 0;
      for (long i = 0; i < t.nx * t.ny; ++i) {
        highest = std::max(highest, double(std::abs(direct.mData[2 * i])));
        apart = std::max(apart, double(std::abs(direct.mData[2 * i] - fast.mData[2 * i])));
        ASSERT_EQ(fast.mData[2 * i + 1], 0.0f);
      }
      EXPECT_LT(apart, 2e-6 * highest) << t.nx << " x " << t.ny << ", " << t.atoms << " atoms";
      EXPECT_EQ(fast.mStorageMode, kRealSpaceStorage);
    }
    ASSERT_EQ(strongDirect.size(), strongFast.size());
    for (std::size_t n = 0; n < strongDirect.size(); ++n) {
      EXPECT_EQ(strongDirect[n].h, strongFast[n].h);
      EXPECT_EQ(strongDirect[n].k, strongFast[n].k);
      EXPECT_NEAR(std::abs(strongDirect[n].elastic - strongFast[n].elastic), 0, 1e-6 * largest);
    }
  }
}

// Left to the choice, a large cell of many atoms is summed by transforms and a small one
// directly; both give the direct sums.
TEST(ProjectedPotential, TheCostEstimateChoosesTheTransformsForLargeCells) {
  TScatteringParameters factors;
  factors.useElectronFits = true;
  ASSERT_TRUE(factors.LoadScatteringFactors({{"Si", 14}, {"O", 8}}));
  const TPotentialCell large{1 / 60.0, 1 / 60.0, 0, 1, 60 * 60 * 4.0};
  const auto atoms = RandomAtoms(2000, 3);
  TPotentialRequest request;
  request.transform = false;
  TArray chosen(256, 256, kComplexArray), direct(256, 256, kComplexArray), fast(256, 256, kComplexArray);
  ASSERT_TRUE(CalculateProjectedPotential(chosen, large, atoms, factors, request));
  request.structureFactorSum = TStructureFactorSum::kNonUniform;
  ASSERT_TRUE(CalculateProjectedPotential(fast, large, atoms, factors, request));
  EXPECT_EQ(std::vector<float>(chosen.mData, chosen.mData + 2 * 256 * 256),
            std::vector<float>(fast.mData, fast.mData + 2 * 256 * 256));
  request.structureFactorSum = TStructureFactorSum::kDirect;
  ASSERT_TRUE(CalculateProjectedPotential(direct, large, atoms, factors, request));
  EXPECT_NE(std::vector<float>(chosen.mData, chosen.mData + 2 * 256 * 256),
            std::vector<float>(direct.mData, direct.mData + 2 * 256 * 256));
  // Five atoms on a small grid: the direct sum.
  const std::vector<TPotentialAtom> few(atoms.begin(), atoms.begin() + 5);
  TArray small(32, 32, kComplexArray), smallDirect(32, 32, kComplexArray);
  request.structureFactorSum = TStructureFactorSum::kChosen;
  ASSERT_TRUE(CalculateProjectedPotential(small, large, few, factors, request));
  request.structureFactorSum = TStructureFactorSum::kDirect;
  ASSERT_TRUE(CalculateProjectedPotential(smallDirect, large, few, factors, request));
  EXPECT_EQ(std::vector<float>(small.mData, small.mData + 2 * 32 * 32),
            std::vector<float>(smallDirect.mData, smallDirect.mData + 2 * 32 * 32));
}

// Each way of forming the structure-factor sums, forced, on a small oblique cell with an odd
// grid, against the literal sum 47.874/Ω Σ f(g²) occ e^{-2πi(hx+ky)} of every coefficient (0
// outside the cut-off): tabulated phases (few atoms), phase recurrences four atoms at a time (too
// many atoms for the table, the last group padded), non-uniform transforms row by row (a table
// of strong terms asked for) and through the half spectrum of a real projection.
TEST(ProjectedPotential, EveryStructureFactorSumIsTheLiteralSum) {
  const TPotentialCell cell{1 / 9.0, 1 / 8.0, -0.2, std::sqrt(1 - 0.04), 9.0 * 8.0 * 4.0 * std::sqrt(1 - 0.04)};
  TScatteringParameters factors;
  factors.useElectronFits = true;
  ASSERT_TRUE(factors.LoadScatteringFactors({{"Si", 14}, {"O", 8}}));
  struct TCase {
    const char* name;
    TStructureFactorSum sum;
    std::size_t atoms;
    bool strongTerms;
  };
  const TCase cases[] = {{"phase table", TStructureFactorSum::kDirect, 5, false},
                         {"recurrence", TStructureFactorSum::kDirect, 1101, false},
                         {"non-uniform rows", TStructureFactorSum::kNonUniform, 300, true},
                         {"half spectrum", TStructureFactorSum::kNonUniform, 300, false}};
  const long nx = 33, ny = 30;
  const double gmax = cell.sinGamma * std::min((nx / 2 - 1) * cell.aStar, (ny / 2 - 1) * cell.bStar);
  for (const TCase& t : cases) {
    const auto atoms = RandomAtoms(t.atoms, 5);
    TArray v(nx, ny, kComplexArray);
    TPotentialRequest request;
    request.transform = false;
    request.structureFactorSum = t.sum;
    std::vector<TPotentialTerm> strong;
    if (t.strongTerms) request.strongTerms = &strong;
    ASSERT_TRUE(CalculateProjectedPotential(v, cell, atoms, factors, request)) << t.name;
    double worst = 0, largest = 0;
    for (long h = 1 - nx / 2; h < nx / 2; ++h)
      for (long k = 1 - ny / 2; k < ny / 2; ++k) {
        const std::complex<double> sum = LiteralCoefficient(cell, atoms, factors, h, k, gmax);
        worst = std::max(worst, std::abs(ElementAt(v, h, k) - sum));
        largest = std::max(largest, std::abs(sum));
      }
    EXPECT_GT(largest, 1.0) << t.name;
    EXPECT_LT(worst, 1e-6 * largest) << t.name << ", largest " << largest;
  }
}
