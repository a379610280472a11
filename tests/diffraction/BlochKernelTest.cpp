// The Bloch-wave kernels: beam selection by its rules, the eigen-solver by the eigen-equation,
// the incident-beam column by C x = e0, the three chained on the two-beam case, whose intensity
// is known in closed form.

#include "diffraction/BlochKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <fstream>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using cplx = std::complex<double>;

struct ColumnMajor {
  long nm, n;
  std::vector<double> re, im;
  ColumnMajor(long ld, long order) : nm(ld), n(order), re(ld * order), im(ld * order) {}
  cplx At(long i, long j) const { return {re[i + j * nm], im[i + j * nm]}; }
  void Set(long i, long j, cplx v) {
    re[i + j * nm] = v.real();
    im[i + j * nm] = v.imag();
  }
};

ColumnMajor RandomMatrix(long nm, long n, unsigned seed, double absorption) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  ColumnMajor a(nm, n);
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) a.Set(i, j, {u(rng), absorption * u(rng)});
  return a;
}

double Frobenius(const ColumnMajor& a) {
  double sum = 0;
  for (long j = 0; j < a.n; ++j)
    for (long i = 0; i < a.n; ++i) sum += std::norm(a.At(i, j));
  return std::sqrt(sum);
}

struct EigenResult {
  long ierr = -1;
  std::vector<double> wr, wi, zr, zi;
};

EigenResult Solve(ColumnMajor a, long matz = 1) {
  EigenResult r;
  const long nm = a.nm, n = a.n;
  r.wr.assign(nm, 0);
  r.wi.assign(nm, 0);
  r.zr.assign(nm * nm, 0);
  r.zi.assign(nm * nm, 0);
  std::vector<double> fv1(nm), fv2(nm), fv3(nm);
  bloch::cg(nm, n, a.re.data(), a.im.data(), r.wr.data(), r.wi.data(), matz, r.zr.data(),
            r.zi.data(), fv1.data(), fv2.data(), fv3.data(), &r.ierr);
  return r;
}

// --- cg ----------------------------------------------------------------------------------------

TEST(BlochEigenSolver, VectorsSatisfyTheEigenEquationAsUnitColumns) {
  for (long n : {1L, 2L, 7L, 40L, 120L}) {
    const long nm = n + 3;  // a leading dimension larger than the order
    const ColumnMajor a = RandomMatrix(nm, n, static_cast<unsigned>(n), 0.1);
    const EigenResult r = Solve(a);
    ASSERT_EQ(r.ierr, 0) << n;
    const double norm = Frobenius(a);
    for (long k = 0; k < n; ++k) {
      const cplx lambda(r.wr[k], r.wi[k]);
      double residual = 0, length = 0;
      for (long i = 0; i < n; ++i) {
        cplx av = 0;
        for (long j = 0; j < n; ++j) av += a.At(i, j) * cplx(r.zr[j + k * nm], r.zi[j + k * nm]);
        const cplx v(r.zr[i + k * nm], r.zi[i + k * nm]);
        residual += std::norm(av - lambda * v);
        length += std::norm(v);
      }
      EXPECT_LE(std::sqrt(residual), 1e-10 * norm) << "n " << n << " k " << k;
      EXPECT_NEAR(length, 1.0, 1e-12);
    }
  }
}

TEST(BlochEigenSolver, EigenvaluesOfAKnownMatrix) {
  // Upper triangular: the eigenvalues are the diagonal. A similarity by a fixed dense matrix
  // hides that; the values come back whatever the order.
  const long n = 4;
  const cplx diag[n] = {{3, -0.5}, {-1, 0.25}, {0.5, 0}, {2, 1}};
  ColumnMajor t(n, n), s(n, n), sinv(n, n), a(n, n);
  for (long i = 0; i < n; ++i) {
    t.Set(i, i, diag[i]);
    for (long j = i + 1; j < n; ++j) t.Set(i, j, {0.3 * (i + 1), -0.2 * j});
  }
  // S = I + N with N strictly lower triangular, so S⁻¹ = I - N + N² - N³.
  ColumnMajor nil(n, n);
  for (long i = 1; i < n; ++i)
    for (long j = 0; j < i; ++j) nil.Set(i, j, {0.5 * (i - j), 0.1 * i});
  auto mul = [&](const ColumnMajor& x, const ColumnMajor& y) {
    ColumnMajor z(n, n);
    for (long i = 0; i < n; ++i)
      for (long j = 0; j < n; ++j) {
        cplx sum = 0;
        for (long k = 0; k < n; ++k) sum += x.At(i, k) * y.At(k, j);
        z.Set(i, j, sum);
      }
    return z;
  };
  const ColumnMajor n2 = mul(nil, nil), n3 = mul(n2, nil);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) {
      const cplx id = i == j ? 1.0 : 0.0;
      s.Set(i, j, id + nil.At(i, j));
      sinv.Set(i, j, id - nil.At(i, j) + n2.At(i, j) - n3.At(i, j));
    }
  a = mul(mul(s, t), sinv);
  const EigenResult r = Solve(a, 0);
  ASSERT_EQ(r.ierr, 0);
  std::vector<bool> found(n, false);
  for (long k = 0; k < n; ++k)
    for (long i = 0; i < n; ++i)
      if (!found[i] && std::abs(cplx(r.wr[k], r.wi[k]) - diag[i]) < 1e-10) {
        found[i] = true;
        break;
      }
  EXPECT_EQ(std::count(found.begin(), found.end(), true), n);
}

TEST(BlochEigenSolver, OrderAboveTheLeadingDimensionIsRefused) {
  std::vector<double> ar(9, 1), ai(9, 0), wr(5, -7), wi(5), zr(25), zi(25), fv(5);
  long ierr = 0;
  bloch::cg(3, 5, ar.data(), ai.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(), fv.data(),
            fv.data(), fv.data(), &ierr);
  EXPECT_EQ(ierr, 50);
  EXPECT_EQ(wr[0], -7);  // nothing computed
}

// --- inv2 --------------------------------------------------------------------------------------

std::vector<bloch::DCmplx> Packed(const ColumnMajor& a) {
  std::vector<bloch::DCmplx> c(a.nm * a.n);
  for (long j = 0; j < a.n; ++j)
    for (long i = 0; i < a.nm; ++i) c[i + j * a.nm] = {a.re[i + j * a.nm], a.im[i + j * a.nm]};
  return c;
}

void ExpectSolvesIncidentColumn(const ColumnMajor& a) {
  std::vector<bloch::DCmplx> c = Packed(a);
  std::vector<bloch::DCmplx> x(a.n);
  ASSERT_EQ(bloch::inv2(a.nm, a.n, c.data(), x.data()), 100);
  for (long i = 0; i < a.n; ++i) {
    cplx sum = 0;
    for (long j = 0; j < a.n; ++j) sum += a.At(i, j) * cplx(x[j].re, x[j].im);
    EXPECT_NEAR(std::abs(sum - (i == 0 ? 1.0 : 0.0)), 0, 1e-10) << "row " << i;
  }
}

TEST(BlochInverse, SolvesTheIncidentColumn) {
  ColumnMajor identity(6, 5);
  for (long i = 0; i < 5; ++i) identity.Set(i, i, 1);
  ExpectSolvesIncidentColumn(identity);
  for (long n : {2L, 9L, 64L}) ExpectSolvesIncidentColumn(RandomMatrix(n + 1, n, 100 + n, 0.5));

  // The incident row is the only non-zero entry of column 0 once it is moved to the bottom: an
  // elimination that never pivots on that row calls this regular matrix singular.
  ColumnMajor blocked(3, 3);
  blocked.Set(0, 0, 1);
  blocked.Set(0, 2, 2);
  blocked.Set(1, 1, 1);
  blocked.Set(2, 2, 1);
  ExpectSolvesIncidentColumn(blocked);
}

TEST(BlochInverse, SingleBeamAndSingularMatrices) {
  bloch::DCmplx one{2, 0}, x{};
  EXPECT_EQ(bloch::inv2(1, 1, &one, &x), 100);
  EXPECT_DOUBLE_EQ(x.re, 0.5);
  EXPECT_DOUBLE_EQ(x.im, 0);
  bloch::DCmplx tiny{1e-9, 0};
  EXPECT_EQ(bloch::inv2(1, 1, &tiny, &x), 0);

  ColumnMajor twin = RandomMatrix(4, 4, 7, 0.3);
  for (long i = 0; i < 4; ++i) twin.Set(i, 3, twin.At(i, 1));  // two equal columns
  std::vector<bloch::DCmplx> c = Packed(twin), xs(4);
  EXPECT_EQ(bloch::inv2(4, 4, c.data(), xs.data()), 0);
}

// --- bmchk -------------------------------------------------------------------------------------

struct SelectionCase {
  const char* name;
  std::vector<float> excitation;
  std::vector<long> fixed;
  float strongLimit, weakLimit, couplingRatio;
  // Couplings |A(h, g)| (symmetric) other than the default; others are `background`.
  std::vector<std::tuple<long, long, float>> couplings;
  float background;
  std::vector<long> expected;
  long expectedStrong;
};

TEST(BlochBeamSelection, CaseTable) {
  const std::vector<SelectionCase> cases = {
      // Beam 0 leads whatever its excitation; within strongLimit strong, past weakLimit weak.
      {"plain limits", {9, 0.1f, 0.5f, 3, -0.2f}, {}, 0.3f, 2, 20, {}, 0.0f, {0, 1, 4, 2, 3}, 3},
      // couplingRatio 0: every beam within weakLimit + 1e-6 strong, fixed beams too.
      {"no promotion", {0, 1.5f, 2.0f, 2.5f, 5}, {4}, 0.3f, 2, 0, {}, 1.0f, {0, 1, 2, 4, 3}, 4},
      // strongLimit >= weakLimit: plain selection by strongLimit.
      {"limits crossed", {0, 1, 3, 0.5f}, {}, 2.5f, 2, 20, {}, 1.0f, {0, 1, 3, 2}, 3},
      // A fixed beam past weakLimit ends among the weak beams while promotion is on.
      {"fixed past weak", {0, 2.5f, 0.1f}, {1}, 0.3f, 2, 20, {}, 1.0f, {0, 2, 1}, 2},
      // Promotion through beam 0: beam 2 strong, so it promotes beam 3 (state 2), which
      // cannot promote beam 4.
      {"chain",
       {0, 1.9f, 1.0f, 1.0f, 1.0f},
       {},
       0.3f,
       2,
       1,
       {{2, 0, 1.0f}, {3, 2, 1.0f}, {4, 3, 1.0f}},
       0.0f,
       {0, 2, 3, 1, 4},
       3},
      // Coupling to another strong beam that is not 0 (here strong by its excitation).
      {"partner strong", {0, 0.2f, 1.0f}, {}, 0.3f, 2, 1, {{2, 1, 0.6f}}, 0.0f, {0, 1, 2}, 3},
      // Coupling below 1e-7 counts as ratio 1e7.
      {"vanishing coupling", {0, 1.0f}, {}, 0.3f, 2, 4e6f, {}, 0.0f, {0, 1}, 1},
      {"vanishing coupling huge ratio", {0, 1.0f}, {}, 0.3f, 2, 5e6f, {}, 0.0f, {0, 1}, 2},
      // Exactly strongLimit is strong; exactly weakLimit can still be promoted.
      {"edges", {0, 0.3f, 2.0f}, {}, 0.3f, 2, 20, {{2, 0, 1.0f}}, 0.0f, {0, 1, 2}, 3},
  };
  for (const SelectionCase& c : cases) {
    const long n = static_cast<long>(c.excitation.size());
    std::vector<float> re(n * n, c.background), im(n * n, 0);
    for (auto [h, g, v] : c.couplings) re[h * n + g] = re[g * n + h] = v;
    std::vector<long> list(n, -1);
    long strong = -1, weak = -1;
    bloch::bmchk(list.data(), strong, weak, c.excitation.data(), c.fixed.data(),
                 static_cast<long>(c.fixed.size()), c.strongLimit, c.weakLimit, c.couplingRatio,
                 re.data(), im.data(), n, n);
    EXPECT_EQ(list, c.expected) << c.name;
    EXPECT_EQ(strong, c.expectedStrong) << c.name;
    EXPECT_EQ(strong + weak, n) << c.name;
  }
}

// --- the chain on two beams --------------------------------------------------------------------

// |ψ_g|² after thickness t for the structure matrix [[ιA, conj(U)], [U, s + ιA]], through the
// kernels as the Bloch-wave calculation chains them at normal incidence (all c_b = 1).
double TwoBeamIntensity(cplx U, double s, double A, double K, double t) {
  const long n = 2, nm = 4;
  const float excitation[2] = {0, static_cast<float>(s)};
  const float re[4] = {0, static_cast<float>(U.real()), static_cast<float>(U.real()),
                       excitation[1]};
  const float im[4] = {static_cast<float>(A), static_cast<float>(-U.imag()),
                       static_cast<float>(U.imag()), static_cast<float>(A)};
  long list[2], strong = 0, weak = 0;
  const long fixed[1] = {1};
  bloch::bmchk(list, strong, weak, excitation, fixed, 1, 0.3f, 2.0f, 20.0f, re, im, n, n);
  EXPECT_EQ(strong, 2);
  ColumnMajor m(nm, n);
  m.Set(0, 0, {0, A});
  m.Set(1, 1, {s, A});
  m.Set(1, 0, U);
  m.Set(0, 1, std::conj(U));
  const EigenResult r = Solve(m);
  EXPECT_EQ(r.ierr, 0);
  std::vector<bloch::DCmplx> c(nm * nm);
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i) c[i + j * nm] = {r.zr[i + j * nm], r.zi[i + j * nm]};
  const std::vector<bloch::DCmplx> z = c;
  bloch::DCmplx alpha[2];
  EXPECT_EQ(bloch::inv2(nm, n, c.data(), alpha), 100);
  cplx psi = 0;
  for (long j = 0; j < n; ++j) {
    const cplx gamma(r.wr[j], r.wi[j]);
    psi += cplx(z[1 + j * nm].re, z[1 + j * nm].im) * cplx(alpha[j].re, alpha[j].im) *
           std::exp(cplx(0, -std::numbers::pi) * gamma * t / K);
  }
  return std::norm(psi);
}

TEST(BlochChain, TwoBeamPendellosung) {
  const double K = 1 / 0.025079;  // 200 kV
  const cplx U(0.031, -0.012);   // 1/Å²
  const double xi = K / std::abs(U);
  for (double sg : {0.0, 0.002, -0.004, 0.01}) {  // excitation error [1/Å]
    const double s = -2 * K * sg;                  // diagonal term
    for (double t : {50.0, 180.0, 400.0}) {
      const double root = std::sqrt(sg * sg + 1 / (xi * xi));
      const double expected = std::pow(std::sin(std::numbers::pi * t * root), 2) / (1 + sg * sg * xi * xi);
      EXPECT_NEAR(TwoBeamIntensity(U, s, 0, K, t), expected, 1e-6) << sg << " " << t;
      // A common absorptive diagonal ιA damps both beams by e^(2πAt/K) (A < 0 absorbs).
      const double A = -0.004;
      EXPECT_NEAR(TwoBeamIntensity(U, s, A, K, t), expected * std::exp(2 * std::numbers::pi * A * t / K), 1e-6);
    }
  }
}

}  // namespace

namespace {

// Silicon [110] at 200 kV, 147 zero-layer beams to 1.5 1/Å with absorption: the kernels' chain
// against the matrix exponential exp(-iπtA/K)·e0 (scipy; tools/make_diffraction_fixtures.py).
TEST(BlochChain, SiliconZeroLayerAgainstTheMatrixExponential) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/simulation/silicon110_bloch.txt");
  ASSERT_TRUE(in.good());
  std::string word;
  long n = 0;
  double K = 0, u0 = 0;
  in >> word >> n >> word >> K >> word >> u0;
  ASSERT_GT(n, 100);
  std::vector<std::array<int, 3>> beams;
  std::map<std::array<int, 3>, cplx> u;
  std::map<double, std::vector<double>> expected;
  while (in >> word) {
    if (word == "beam") {
      std::array<int, 3> g{};
      in >> g[0] >> g[1] >> g[2];
      beams.push_back(g);
    } else if (word == "u") {
      std::array<int, 3> d{};
      double re = 0, im = 0;
      in >> d[0] >> d[1] >> d[2] >> re >> im;
      u[d] = {re, im};
    } else if (word == "thickness") {
      double t = 0;
      in >> t;
      std::vector<double> v(static_cast<std::size_t>(n));
      for (double& x : v) in >> x;
      expected[t] = v;
    }
  }
  ASSERT_EQ(static_cast<long>(beams.size()), n);
  ASSERT_EQ(expected.size(), 2u);

  // The structure matrix: (1 + 0.1ι)·U of the beam difference off the diagonal, -g² - 0.1ι·U0
  // on it (a mean absorption).
  const double a = 5.4307;
  std::vector<float> re(n * n), im(n * n), excitation(n);
  ColumnMajor m(n, n);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) {
      cplx v;
      if (i == j) {
        const auto& g = beams[i];
        v = cplx(-(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]) / (a * a), -0.1 * u0);
        excitation[i] = static_cast<float>(v.real());
      } else {
        const std::array<int, 3> d{beams[i][0] - beams[j][0], beams[i][1] - beams[j][1],
                                   beams[i][2] - beams[j][2]};
        const auto it = u.find(d);
        if (it != u.end()) v = it->second * cplx(1, 0.1);
      }
      m.Set(i, j, v);
      re[i * n + j] = static_cast<float>(v.real());
      im[i * n + j] = static_cast<float>(v.imag());
    }
  // Every beam strong: all fixed, and the limits put every excitation within reach.
  std::vector<long> fixed(n), list(n);
  for (long i = 0; i < n; ++i) fixed[i] = i;
  long strong = 0, weak = 0;
  bloch::bmchk(list.data(), strong, weak, excitation.data(), fixed.data(), n, 100.0f, 2.0f, 20.0f,
               re.data(), im.data(), n, n);
  ASSERT_EQ(strong, n);
  for (long i = 0; i < n; ++i) ASSERT_EQ(list[i], i);

  const EigenResult r = Solve(m);
  ASSERT_EQ(r.ierr, 0);
  std::vector<bloch::DCmplx> c(n * n), alpha(n);
  for (long k = 0; k < n * n; ++k) c[k] = {r.zr[k], r.zi[k]};
  const std::vector<bloch::DCmplx> z = c;
  ASSERT_EQ(bloch::inv2(n, n, c.data(), alpha.data()), 100);
  for (const auto& [t, intensities] : expected) {
    double total = 0;
    for (long g = 0; g < n; ++g) {
      cplx psi = 0;
      for (long j = 0; j < n; ++j)
        psi += cplx(z[g + j * n].re, z[g + j * n].im) * cplx(alpha[j].re, alpha[j].im) *
               std::exp(cplx(0, -std::numbers::pi) * cplx(r.wr[j], r.wi[j]) * t / K);
      EXPECT_NEAR(std::norm(psi), intensities[g], 1e-6) << "t " << t << " beam " << g;
      total += std::norm(psi);
    }
    // Absorption takes intensity away, and only a little at these thicknesses.
    EXPECT_LT(total, 1.0);
    EXPECT_GT(total, 0.8);
  }
}

}  // namespace
