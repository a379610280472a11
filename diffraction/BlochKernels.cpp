// Beam selection, the complex eigen-solution (LAPACK zgeev) and the incident-beam column of the
// inverse eigenvector matrix (LAPACK zgetrf/zgetrs).

#include "diffraction/BlochKernels.h"

#include <cmath>
#include <complex>
#include <vector>

// Both macros must precede lapacke.h, which otherwise picks its own complex types for the
// prototypes.
#define lapack_complex_float std::complex<float>
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "numeric/KeptWorkspaces.h"

namespace bloch {

// inv2 passes DCmplx arrays to LAPACK through reinterpret_cast, so the element sizes must agree.
static_assert(sizeof(DCmplx) == sizeof(std::complex<double>));

void bmchk(long* beamList, long& numStrong, long& numWeak, const float* excitation,
           const long* fixedBeams, long numFixed, float strongLimit, float weakLimit,
           float couplingRatio, const float* matrixRe, const float* matrixIm, long rowStride,
           long N) {
  numStrong = numWeak = 0;
  if (N <= 0) return;
  // Beam states: 1 strong, 2 promoted (strong, promotes nothing), 0 weak and eligible for
  // promotion, -1 weak for good.
  std::vector<float> magnitude(static_cast<std::size_t>(N));
  std::vector<signed char> state(static_cast<std::size_t>(N), 0);
  for (long k = 0; k < N; ++k) magnitude[k] = std::fabs(excitation[k]);
  for (long i = 0; i < numFixed; ++i)
    if (fixedBeams[i] >= 0 && fixedBeams[i] < N) state[fixedBeams[i]] = 1;
  // Beam 0 is strong whatever its excitation. The loops below start at 1 to leave it so, and the
  // ascending fill then puts it first in beamList.
  state[0] = 1;

  const float ratioLimit = 2.0f * couplingRatio;
  // Raising strongLimit to at least weakLimit forces the branch without promotion below. Should
  // rounding swallow the 1e-6, the two are equal and the <= there still holds.
  if (ratioLimit < 1e-7f) strongLimit = weakLimit + 1e-6f;

  // Two ascending passes write the strong beams, then the rest, and return the strong count. The
  // plain-limit branch sets no state to -1, so with either flag value all N beams are listed and
  // beamList needs room for N.
  auto fillList = [&](bool strongOnly) {
    long count = 0;
    for (long k = 0; k < N; ++k)
      if (state[k] >= 1) beamList[count++] = k;
    const long strong = count;
    for (long k = 0; k < N; ++k)
      if (state[k] == 0 || (!strongOnly && state[k] == -1)) beamList[count++] = k;
    return strong;
  };

  if (weakLimit <= strongLimit) {
    for (long k = 1; k < N; ++k)
      if (magnitude[k] <= strongLimit) state[k] = 1;
    numStrong = fillList(true);
    numWeak = N - numStrong;
    return;
  }

  // With limits 1 and 5, a magnitude of 0.5 becomes strong, 7 is weak for good, and 3 keeps state
  // 0 and waits for the promotion scan. Fixed beams between the limits keep their state 1.
  for (long k = 1; k < N; ++k) {
    if (magnitude[k] <= strongLimit)
      state[k] = 1;
    else if (magnitude[k] > weakLimit)
      state[k] = -1;
  }
  // Every promotion restarts the scan, so there are at most N passes.
  for (long pass = 0; pass <= N; ++pass) {
    bool promoted = false;
    // The scan stops at the first promotion and starts over, because a beam that has just reached
    // state 1 can now promote a lower-numbered beam already passed.
    for (long h = 1; h < N && !promoted; ++h) {
      if (state[h] != 0) continue;
      // Starting at g = 0 tests the incident beam first, so a beam that qualifies through it gets
      // state 1 rather than 2.
      for (long g = 0; g < N; ++g) {
        if (state[g] < 1) continue;
        const float re = matrixRe[h * rowStride + g];
        const float im = matrixIm[h * rowStride + g];
        const float coupling = std::sqrt(re * re + im * im);
        // A vanishing coupling gets a huge ratio instead of a division by zero. With couplingRatio
        // 20 the limit is 40: magnitude 3 against coupling 0.1 gives 30 and promotes, against 0.05
        // it gives 60 and does not.
        const float ratio = coupling <= 1e-7f ? 1e7f : magnitude[h] / coupling;
        if (ratio > ratioLimit) continue;
        // Coupling to the incident beam makes a full strong beam; to another strong beam, a
        // promoted one, which passes no promotion on.
        if (g == 0) {
          state[h] = 1;
          promoted = true;
          break;
        }
        if (state[g] == 1) {
          state[h] = 2;
          promoted = true;
          break;
        }
      }
    }
    if (!promoted) break;
  }
  numStrong = fillList(false);
  numWeak = N - numStrong;
}

namespace {

// LAPACK work space kept per thread, so a calculation over many incident directions allocates
// once.
struct BlochLapackWork {
  std::vector<std::complex<double>> matrix, values, vectors, work;
  std::vector<double> rwork;
  std::vector<lapack_int> pivots;
  std::size_t KeptBytes() const {
    return sizeof(std::complex<double>) * (matrix.capacity() + values.capacity() + vectors.capacity() + work.capacity()) +
           sizeof(double) * rwork.capacity() + sizeof(lapack_int) * pivots.capacity();
  }
};

numeric::TKeptLease<BlochLapackWork> BlochWorkspace() { return numeric::KeptPerThread<BlochLapackWork>(); }

}  // namespace

long cg(long nm, long n, double* ar, double* ai, double* wr, double* wi, long matz, double* zr,
        double* zi, double* /*fv1*/, double* /*fv2*/, double* /*fv3*/, long* ierr) {
  *ierr = 0;
  if (n > nm) {
    *ierr = 10 * n;
    return 0;
  }
  if (n <= 0) return 0;
  // The lease must outlive all uses of w, which refers to the workspace it holds.
  const numeric::TKeptLease<BlochLapackWork> work = BlochWorkspace();
  BlochLapackWork& w = *work;
  const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
  w.matrix.resize(nn);
  w.values.resize(static_cast<std::size_t>(n));
  w.rwork.resize(2 * static_cast<std::size_t>(n));
  const bool vectors = matz != 0;
  if (vectors) w.vectors.resize(nn);
  // Packs the columns from leading dimension nm to n, the one passed to LAPACK below.
  for (long j = 0; j < n; ++j)
    for (long i = 0; i < n; ++i)
      w.matrix[j * n + i] = {ar[i + j * nm], ai[i + j * nm]};

  const char jobvr = vectors ? 'V' : 'N';
  const lapack_int ln = static_cast<lapack_int>(n);
  std::complex<double> query;
  // A work length of -1 makes this a size query: LAPACK puts the best length into query and solves
  // nothing.
  lapack_int info = LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', jobvr, ln, w.matrix.data(), ln,
                                       w.values.data(), nullptr, 1, w.vectors.data(), ln, &query,
                                       -1, w.rwork.data());
  // Should the query fail, 4n² still covers the 2n elements zgeev requires at least.
  const std::size_t lwork = info == 0 ? static_cast<std::size_t>(query.real()) : 4 * nn;
  if (w.work.size() < lwork) w.work.resize(lwork);
  info = LAPACKE_zgeev_work(LAPACK_COL_MAJOR, 'N', jobvr, ln, w.matrix.data(), ln,
                            w.values.data(), nullptr, 1, w.vectors.data(), ln, w.work.data(),
                            static_cast<lapack_int>(w.work.size()), w.rwork.data());
  // Copied before info is checked, so that the eigenvalues that did converge reach the caller
  // after a failure.
  for (long k = 0; k < n; ++k) {
    wr[k] = w.values[k].real();
    wi[k] = w.values[k].imag();
  }
  if (info != 0) {
    // info = i > 0: the iteration failed at eigenvalue i, the ones above it converged. An
    // argument error cannot come from here; it is reported as a failure at the first value.
    *ierr = info > 0 ? static_cast<long>(info) : 1;
    return 0;
  }
  if (!vectors) return 0;
  // Scaling by a real factor sets the length to 1 and keeps the phases: (3, 4i) has norm 5 and
  // becomes (0.6, 0.8i). A zero column is left as it is.
  for (long k = 0; k < n; ++k) {
    const std::complex<double>* column = &w.vectors[k * n];
    double norm = 0;
    for (long i = 0; i < n; ++i) norm += std::norm(column[i]);
    norm = std::sqrt(norm);
    const double scale = norm > 0 ? 1.0 / norm : 1.0;
    for (long i = 0; i < n; ++i) {
      zr[i + k * nm] = column[i].real() * scale;
      zi[i + k * nm] = column[i].imag() * scale;
    }
  }
  return 0;
}

long inv2(long nm, long n, DCmplx* C, DCmplx* x) {
  constexpr double kTinyPivot = 1e-8;
  if (n < 1 || nm < n) return 0;
  if (n == 1) {
    const double m2 = C[0].re * C[0].re + C[0].im * C[0].im;
    if (std::sqrt(m2) < kTinyPivot) {
      x[0] = {0, 0};
      return 0;
    }
    // The reciprocal is the conjugate over the squared modulus: C = 2i gives x = -0.5i.
    x[0] = {C[0].re / m2, -C[0].im / m2};
    return 100;
  }
  const numeric::TKeptLease<BlochLapackWork> work = BlochWorkspace();
  BlochLapackWork& w = *work;
  w.pivots.resize(static_cast<std::size_t>(n));
  auto* a = reinterpret_cast<std::complex<double>*>(C);
  const lapack_int ln = static_cast<lapack_int>(n);
  const lapack_int lda = static_cast<lapack_int>(nm);
  const lapack_int info = LAPACKE_zgetrf_work(LAPACK_COL_MAJOR, ln, ln, a, lda, w.pivots.data());
  // A positive info, an exactly zero pivot, passes here because the factorisation still completes;
  // the diagonal test below catches it.
  if (info < 0) return 0;
  // The diagonal now holds the pivots of U. The threshold is absolute, so the scale of C matters.
  for (long k = 0; k < n; ++k)
    if (std::abs(a[k + k * nm]) < kTinyPivot) return 0;
  auto* b = reinterpret_cast<std::complex<double>*>(x);
  // x first holds the right-hand side e0, and zgetrs replaces it with the solution, column 0 of
  // the inverse. It needs the pivots from zgetrf to repeat the row exchanges.
  b[0] = 1.0;
  for (long i = 1; i < n; ++i) b[i] = 0.0;
  if (LAPACKE_zgetrs_work(LAPACK_COL_MAJOR, 'N', ln, 1, a, lda, w.pivots.data(), b, ln) != 0)
    return 0;
  return 100;
}

}  // namespace bloch
