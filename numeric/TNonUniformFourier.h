#pragma once
// Fourier sums of points at arbitrary positions in a periodic cell, computed through one FFT:
//
//   S(h, k) = Σ_j c_j e^(−2πi (h x_j + k y_j))
//
// for integer h, k in a rectangle of modes, with x_j, y_j fractional coordinates (any real value;
// the sum is periodic) and complex strengths c_j. This is the type-1 non-uniform transform.
//
// Each point is spread onto an oversampled periodic grid (twice the mode range in each direction)
// with a compact kernel, the exponential of a semicircle φ(z) = exp(β (√(1 − z²) − 1)) over w grid
// points; the grid is transformed once (TFftPlan, single precision, kept plans); each wanted mode
// is then divided by the kernel's transform at that mode. With real strengths the grid is real and
// is transformed as a complex grid of half its width. The kernel width follows from the
// requested accuracy: w = ⌈log₁₀(1/ε)⌉ + 1 points, β = 2.30 w; the error of every S is then about
// ε times Σ |c_j| (plus the rounding of single-precision transforms, a few parts in 10⁷).
//
// Spreading runs over fixed bands of grid rows on the machine's cores; each band takes its points
// in their given order and writes only its own rows, so the result does not depend on the number
// of threads. One object serves one thread at a time; it keeps its grid and kernel tables for
// repeated sums of the same shape.

#include <complex>
#include <cstddef>
#include <memory>
#include <vector>

class TNonUniformFourier {
public:
  // The modes h = firstH … firstH + countH − 1, k = firstK … firstK + countK − 1 (counts at least
  // 1), to relative accuracy `tolerance` (clamped to 1e−9 … 1e−1).
  TNonUniformFourier(long firstH, long countH, long firstK, long countK, double tolerance);
  ~TNonUniformFourier();
  TNonUniformFourier(const TNonUniformFourier&) = delete;
  TNonUniformFourier& operator=(const TNonUniformFourier&) = delete;

  // Whether this object computes that rectangle of modes to that accuracy.
  bool Fits(long firstH, long countH, long firstK, long countK, double tolerance) const;

  // Whether Transform divides each mode by the kernel's transform, or leaves that last step to a
  // caller that folds it into factors of its own: S(h, k) = CorrectionsH()[h − firstH]
  // CorrectionsK()[k − firstK] times each mode left uncorrected.
  enum class KernelCorrection { kApplied, kLeftToCaller };

  // The sums of n points into the modes, stored with h fastest: out[(h − firstH) + (k − firstK)
  // countH] (resized). strengths may be null for all c_j = 1. False, with out empty, when the
  // grid's transform cannot be made.
  bool Transform(const double* x, const double* y, const std::complex<double>* strengths, std::size_t n,
                 std::vector<std::complex<double>>& out, KernelCorrection correction = KernelCorrection::kApplied);

  const std::vector<double>& CorrectionsH() const { return mCorrectionH; }
  const std::vector<double>& CorrectionsK() const { return mCorrectionK; }

  // The oversampled grid [points] and the kernel width [points].
  long GridWidth() const { return mGridX; }
  long GridHeight() const { return mGridY; }
  int KernelWidth() const { return mWidth; }

  // A rough cost of one Transform of n points into countH × countK modes, in the units of one
  // direct-sum term (one point at one mode), for choosing between this and the direct sum.
  static double EstimatedCost(long countH, long countK, double tolerance, std::size_t n);

private:
  // Spreads the points onto the grid and transforms it: with real strengths (`real`) and firstH ≥
  // 0 its real rows and then the wanted columns, otherwise the whole grid (complex, or real
  // columns paired as a complex grid half as wide). False when a transform cannot be made.
  bool TransformGrid(const double* x, const double* y, const std::complex<double>* strengths, std::size_t n, bool real);

  long mFirstH, mCountH, mFirstK, mCountK;
  double mTolerance;
  int mWidth;      // kernel width w [grid points]
  double mBeta;    // kernel shape β
  long mGridX, mGridY;
  // 1 / (kernel transform) at each wanted h and k.
  std::vector<double> mCorrectionH, mCorrectionK;
  // e^(−2πi h / grid width) at each wanted h, to part a real grid's transform.
  std::vector<std::complex<double>> mTwiddle;
  // e^(−2πi u / grid width), u = 0 … width/4, as float pairs, to part the transforms of real rows.
  std::vector<float> mRowTwiddle;
  struct TGrid;
  std::unique_ptr<TGrid> mGrid;
};
