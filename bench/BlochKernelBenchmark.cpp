// Cost of one incident direction of the Bloch-wave calculation's kernels (beam selection, the
// eigen-solution with eigenvectors and the incident-beam column of the inverse) against a bare
// LAPACK zgeev of the same absorbing structure matrix, n = 50 .. 300. The kernels should cost at
// most 1.3 times the bare eigen-solution from n = 100 on. zheev on the matrix's Hermitian
// (non-absorbing) part shows what absorption costs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "diffraction/BlochKernels.h"

namespace {

// A structure matrix of n beams: excitation errors spread along the diagonal, Fourier
// coefficients of the potential off it (Hermitian), and an absorptive part a tenth as large.
struct StructureMatrix {
  long n;
  std::vector<std::complex<double>> elastic, absorptive;  // column-major n × n
  std::vector<float> excitation;
  explicit StructureMatrix(long order) : n(order), elastic(order * order), absorptive(order * order),
                                         excitation(order) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-1, 1);
    for (long j = 0; j < n; ++j) {
      excitation[j] = j == 0 ? 0.0f : static_cast<float>(0.2 * u(rng));
      elastic[j + j * n] = excitation[j];
      absorptive[j + j * n] = {0.004, 0};
      for (long i = j + 1; i < n; ++i) {
        const std::complex<double> v(0.03 * u(rng), 0.03 * u(rng));
        elastic[i + j * n] = v;
        elastic[j + i * n] = std::conj(v);
        const std::complex<double> a(0.003 * u(rng), 0.003 * u(rng));
        absorptive[i + j * n] = a;
        absorptive[j + i * n] = std::conj(a);
      }
    }
  }
  // The absorbing matrix V + ιV'.
  std::complex<double> At(long i, long j) const {
    return elastic[i + j * n] + std::complex<double>(0, 1) * absorptive[i + j * n];
  }
};

void BM_BlochKernels(benchmark::State& state) {
  const long n = state.range(0), nm = n;
  const StructureMatrix s(n);
  std::vector<float> re(n * n), im(n * n);
  for (long h = 0; h < n; ++h)
    for (long g = 0; g < n; ++g) {
      re[h * n + g] = static_cast<float>(s.At(h, g).real());
      im[h * n + g] = static_cast<float>(s.At(h, g).imag());
    }
  std::vector<long> list(n), fixed = {0};
  std::vector<double> ar(nm * nm), ai(nm * nm), wr(nm), wi(nm), zr(nm * nm), zi(nm * nm),
      fv1(nm), fv2(nm), fv3(nm);
  std::vector<bloch::DCmplx> c(nm * nm), x(nm);
  for (auto _ : state) {
    long strong = 0, weak = 0, ierr = 0;
    bloch::bmchk(list.data(), strong, weak, s.excitation.data(), fixed.data(), 1, 0.3f, 2.0f,
                 20.0f, re.data(), im.data(), n, n);
    for (long j = 0; j < strong; ++j)
      for (long i = 0; i < strong; ++i) {
        const std::complex<double> v = s.At(list[i], list[j]);
        ar[i + j * nm] = v.real();
        ai[i + j * nm] = v.imag();
      }
    bloch::cg(nm, strong, ar.data(), ai.data(), wr.data(), wi.data(), 1, zr.data(), zi.data(),
              fv1.data(), fv2.data(), fv3.data(), &ierr);
    for (long j = 0; j < strong; ++j)
      for (long i = 0; i < strong; ++i) c[i + j * nm] = {zr[i + j * nm], zi[i + j * nm]};
    benchmark::DoNotOptimize(bloch::inv2(nm, strong, c.data(), x.data()));
    if (strong != n || ierr != 0) state.SkipWithError("not every beam was strong, or cg failed");
  }
}

// The same matrix through zgeev alone (right eigenvectors), workspace sized before the timing.
void BM_BareZgeev(benchmark::State& state) {
  const long n = state.range(0);
  const StructureMatrix s(n);
  std::vector<std::complex<double>> a(n * n), w(n), vr(n * n), work;
  std::vector<double> rwork(2 * n);
  const lapack_int ln = static_cast<lapack_int>(n);
  std::complex<double> query;
  LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', 'V', ln, a.data(), ln, w.data(), nullptr, 1,
                     vr.data(), ln, &query, -1, rwork.data());
  work.resize(static_cast<std::size_t>(query.real()));
  for (auto _ : state) {
    for (long j = 0; j < n; ++j)
      for (long i = 0; i < n; ++i) a[i + j * n] = s.At(i, j);
    benchmark::DoNotOptimize(LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', 'V', ln, a.data(), ln,
                                                w.data(), nullptr, 1, vr.data(), ln, work.data(),
                                                static_cast<lapack_int>(work.size()),
                                                rwork.data()));
  }
}

// The Hermitian part alone through zheev (eigenvectors), for comparison.
void BM_BareZheev(benchmark::State& state) {
  const long n = state.range(0);
  const StructureMatrix s(n);
  std::vector<std::complex<double>> a(n * n), work;
  std::vector<double> w(n), rwork(3 * n);
  const lapack_int ln = static_cast<lapack_int>(n);
  std::complex<double> query;
  LAPACKE_zheev_work(LAPACK_COL_MAJOR, 'V', 'U', ln, a.data(), ln, w.data(), &query, -1,
                     rwork.data());
  work.resize(static_cast<std::size_t>(query.real()));
  for (auto _ : state) {
    a = s.elastic;
    benchmark::DoNotOptimize(LAPACKE_zheev_work(LAPACK_COL_MAJOR, 'V', 'U', ln, a.data(), ln,
                                                w.data(), work.data(),
                                                static_cast<lapack_int>(work.size()),
                                                rwork.data()));
  }
}

BENCHMARK(BM_BlochKernels)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZgeev)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareZheev)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
