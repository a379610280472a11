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

#include "AlternatingRatio.h"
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

// One incident direction through the kernels: the beams chosen, the strong beams' matrix
// eigen-solved, the incident-beam column of the inverse eigenvector matrix.
class TKernelRun {
public:
  explicit TKernelRun(const StructureMatrix& s)
      : mS(s), mRe(s.n * s.n), mIm(s.n * s.n), mList(s.n), mAr(s.n * s.n), mAi(s.n * s.n), mWr(s.n), mWi(s.n),
        mZr(s.n * s.n), mZi(s.n * s.n), mFv(s.n), mC(s.n * s.n), mX(s.n) {
    const long n = s.n;
    for (long h = 0; h < n; ++h)
      for (long g = 0; g < n; ++g) {
        mRe[h * n + g] = static_cast<float>(s.At(h, g).real());
        mIm[h * n + g] = static_cast<float>(s.At(h, g).imag());
      }
  }
  // False when not every beam was strong or the eigen-solution failed.
  bool operator()() {
    const long n = mS.n, nm = n;
    long strong = 0, weak = 0, ierr = 0;
    const long fixed = 0;
    bloch::bmchk(mList.data(), strong, weak, mS.excitation.data(), &fixed, 1, 0.3f, 2.0f, 20.0f, mRe.data(),
                 mIm.data(), n, n);
    for (long j = 0; j < strong; ++j)
      for (long i = 0; i < strong; ++i) {
        const std::complex<double> v = mS.At(mList[i], mList[j]);
        mAr[i + j * nm] = v.real();
        mAi[i + j * nm] = v.imag();
      }
    bloch::cg(nm, strong, mAr.data(), mAi.data(), mWr.data(), mWi.data(), 1, mZr.data(), mZi.data(), mFv.data(),
              mFv.data(), mFv.data(), &ierr);
    for (long j = 0; j < strong; ++j)
      for (long i = 0; i < strong; ++i) mC[i + j * nm] = {mZr[i + j * nm], mZi[i + j * nm]};
    benchmark::DoNotOptimize(bloch::inv2(nm, strong, mC.data(), mX.data()));
    return strong == n && ierr == 0;
  }

private:
  const StructureMatrix& mS;
  std::vector<float> mRe, mIm;
  std::vector<long> mList;
  std::vector<double> mAr, mAi, mWr, mWi, mZr, mZi, mFv;
  std::vector<bloch::DCmplx> mC, mX;
};

// The same matrix through zgeev alone (right eigenvectors), workspace sized once.
class TBareZgeev {
public:
  explicit TBareZgeev(const StructureMatrix& s)
      : mS(s), mA(s.n * s.n), mW(s.n), mVr(s.n * s.n), mRwork(2 * s.n) {
    const lapack_int ln = static_cast<lapack_int>(s.n);
    std::complex<double> query;
    LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', 'V', ln, mA.data(), ln, mW.data(), nullptr, 1, mVr.data(), ln, &query,
                       -1, mRwork.data());
    mWork.resize(static_cast<std::size_t>(query.real()));
  }
  void operator()() {
    const long n = mS.n;
    const lapack_int ln = static_cast<lapack_int>(n);
    for (long j = 0; j < n; ++j)
      for (long i = 0; i < n; ++i) mA[i + j * n] = mS.At(i, j);
    benchmark::DoNotOptimize(LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', 'V', ln, mA.data(), ln, mW.data(), nullptr,
                                                1, mVr.data(), ln, mWork.data(),
                                                static_cast<lapack_int>(mWork.size()), mRwork.data()));
  }

private:
  const StructureMatrix& mS;
  std::vector<std::complex<double>> mA, mW, mVr, mWork;
  std::vector<double> mRwork;
};

// Also reports `vs_zgeev`: the kernels' time over zgeev's, the two timed in turns.
void BM_BlochKernels(benchmark::State& state) {
  const StructureMatrix s(state.range(0));
  TKernelRun kernels(s);
  bool solved = kernels();
  for (auto _ : state) solved = kernels() && solved;
  if (!solved) {
    state.SkipWithError("not every beam was strong, or cg failed");
    return;
  }
  TBareZgeev zgeev(s);
  state.counters["vs_zgeev"] = AlternatingRatio(kernels, zgeev);
}

void BM_BareZgeev(benchmark::State& state) {
  const StructureMatrix s(state.range(0));
  TBareZgeev zgeev(s);
  for (auto _ : state) zgeev();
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
