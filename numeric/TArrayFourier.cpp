// Fourier transforms of TArray and the moves between the transform and centred layouts.

#include "app/UserMessages.h"
#include "numeric/FloatBlock.h"
#include "numeric/FourierTransforms.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "numeric/VectorKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// n & (n − 1) clears the lowest set bit, so only a power of two leaves 0: 8 & 7 = 0, but 12 & 11 =
// 8. A size of 1 is refused; fft2d admits it separately.
bool IsExactPowerOfTwo(long n) { return n >= 2 && (n & (n - 1)) == 0; }

float InverseSize(long width, long height) {
  return static_cast<float>(1.0 / (static_cast<double>(width) * static_cast<double>(height)));
}

// The % operator keeps the sign of i, hence the correction: Wrap(−3, 8) is −3 + 8 = 5. n must be
// positive.
long Wrap(long i, long n) {
  i %= n;
  return i < 0 ? i + n : i;
}

// Copies element (c, r) of source to ((c + sx) mod W, (r + sy) mod H) of target, for shifts
// 0 <= sx < W and 0 <= sy < H; a row moves as two contiguous pieces.
void CyclicShift(const float* source, float* target, long width, long height, long parts,
                 long sx, long sy) {
  const long rowFloats = width * parts;
  const auto bytes = [parts](long elements) {
    return static_cast<std::size_t>(elements * parts) * sizeof(float);
  };
  for (long r = 0; r < height; ++r) {
    const float* from = source + r * rowFloats;
    float* to = target + ((r + sy) % height) * rowFloats;
    // With W = 5 and sx = 2, old columns 0 to 2 go to columns 2 to 4, and the next line brings old
    // columns 3 and 4 to 0 and 1. The blocks must not overlap, so callers pass a fresh target.
    std::memcpy(to + sx * parts, from, bytes(width - sx));
    std::memcpy(to, from + (width - sx) * parts, bytes(sx));
  }
}

// Makes the array complex and transforms it in place. A transform that may be stopped part way
// works in a block of its own, which replaces the array's only once it is done: a stop then
// leaves the array as it was, real or complex.
bool TransformArray(TArray& a, FftDirection direction) {
  const FftShape shape{a.mWidth, a.mHeight};
  if (!TFftPlan::MayStopPartWay(shape)) {
    // Has to precede the call below, which reads a.mData as complex pairs.
    a.MakeComplex();
    return TFftPlan::Transform(a.mData, shape, direction);
  }
  TFloatBlock done = TransformedBlock(a.mData, a.mIsComplex, shape, direction);
  if (!done) return false;
  a.AdoptBlock(done.release(), true);
  return true;
}

}  // namespace

void TArray::ScaleBlock(float factor) { VectorScalarMultiply(mData, factor, mData, FloatCount()); }

void TArray::FFT() {
  if (IsEmpty()) return;
  // The layout mark changes only if the transform was carried out, so a stopped one leaves it
  // matching the data.
  if (TransformArray(*this, FftDirection::kForward)) mStorageMode = kReciprocalSpaceStorage;
}

void TArray::FFTW() { FFT(); }

void TArray::IFFT(bool keepComplex, bool normalise) {
  if (IsEmpty()) return;
  if (!TransformArray(*this, FftDirection::kInverse)) return;
  // Conversion to real comes before the scaling, which then has half as many floats to run over. A
  // stopped transform has already returned, with neither step applied.
  if (!keepComplex) MakeReal();
  // Without normalise, a forward and inverse pair returns the data multiplied by W·H.
  if (normalise) ScaleBlock(InverseSize(mWidth, mHeight));
  mStorageMode = kRealSpaceStorage;
}

void TArray::IFFTW(bool keepComplex, bool normalise) { IFFT(keepComplex, normalise); }

void TArray::AutoCorrelation() {
  if (IsEmpty()) return;
  // Must be taken before FFT(), which replaces the values. It runs over all floats, so for complex
  // data it is the sum of |z|².
  const float sumOfSquares = AV_vsumsq(mData, FloatCount());
  FFT();
  // Scaling by 1/sqrt(S) before squaring makes the zero-shift value Σ|F|²/(W·H·S) = 1 by
  // Parseval's theorem. An all-zero array has no normalisation and stays zero.
  if (sumOfSquares > 0) ScaleBlock(1.0f / std::sqrt(sumOfSquares));
  // Multiplying F by its conjugate leaves |F|² and removes the phase; the inverse transform of
  // that is the correlation.
  AV_vmulvconjugate(mData, mCount, mData);
  IFFT(false, true);
}

void TArray::ConvertToRealSpaceStorage() {
  if (mStorageMode == kRealSpaceStorage) return;
  if (!IsEmpty()) {
    TFloatBlock target = MakeFloatBlock(FloatCount());
    // The origin moves from element 0 to n/2: for a width of 5, column 0 goes to 2 and column 3 to
    // (3 + 2) mod 5 = 0.
    CyclicShift(mData, target.get(), mWidth, mHeight, mIsComplex ? 2 : 1, mWidth / 2, mHeight / 2);
    AdoptBlock(target.release(), mIsComplex);
  }
  mStorageMode = kRealSpaceStorage;
}

void TArray::ConvertToReciprocalSpaceStorage() {
  if (mStorageMode == kReciprocalSpaceStorage) return;
  if (!IsEmpty()) {
    TFloatBlock target = MakeFloatBlock(FloatCount());
    // The shift is −(n/2), wrapped because CyclicShift accepts only shifts from 0 to n − 1: for a
    // width of 5 it is 3, which takes column 2 back to 0. Repeating the +2 shift would undo it
    // only for even sizes.
    CyclicShift(mData, target.get(), mWidth, mHeight, mIsComplex ? 2 : 1,
                Wrap(-(mWidth / 2), mWidth), Wrap(-(mHeight / 2), mHeight));
    AdoptBlock(target.release(), mIsComplex);
  }
  mStorageMode = kReciprocalSpaceStorage;
}

// Unlike the two conversions above, this one does not look at the current mode, so a second call
// moves the elements again. It also reverses the order of the rows.
void TArray::ConvertStorage(StorageMode mode) {
  if (IsEmpty()) {
    mStorageMode = mode;
    return;
  }
  long columnShift;
  if (mode == kRealSpaceStorage)
    columnShift = -(mWidth / 2);
  else if (mode == kReciprocalSpaceStorage)
    columnShift = mWidth / 2;
  else {
    // Any other mode is only recorded; the elements stay where they are.
    mStorageMode = mode;
    return;
  }
  TFloatBlock target = MakeFloatBlock(FloatCount());
  const long parts = mIsComplex ? 2 : 1;
  const long hy = mHeight / 2;
  for (long r = 0; r < mHeight; ++r) {
    // The row map is its own inverse. For a height of 4, rows 0, 1, 2, 3 go to 2, 1, 0, 3.
    const long tr = Wrap(hy - r, mHeight);
    for (long c = 0; c < mWidth; ++c) {
      const long tc = Wrap(c + columnShift, mWidth);
      for (long p = 0; p < parts; ++p)
        target[(tc + tr * mWidth) * parts + p] = mData[(c + r * mWidth) * parts + p];
    }
  }
  AdoptBlock(target.release(), mIsComplex);
  mStorageMode = mode;
}

// ---- Bare blocks ------------------------------------------------------------------------------------

int FFT2DComplex(float* data, long width, long height, long direction) {
  constexpr int kParameterError = -50;
  // Both sizes must be powers of two of at least 2, the data 16-byte aligned and the direction 1
  // (forward) or −1 (inverse). Anything else returns the error code with the data untouched.
  if (!IsExactPowerOfTwo(width) || !IsExactPowerOfTwo(height) ||
      reinterpret_cast<std::uintptr_t>(data) % 16 != 0 || (direction != 1 && direction != -1))
    return kParameterError;
  if (!TFftPlan::Transform(data, {width, height},
                           direction == 1 ? FftDirection::kForward : FftDirection::kInverse))
    return kParameterError;
  // Only the inverse is divided by W·H, so a forward and then an inverse call restore the input.
  if (direction == -1)
    VectorScalarMultiply(data, InverseSize(width, height), data, 2 * width * height);
  return 0;
}

// The input is never written: reals are first expanded into a new complex block that is
// transformed in place, while complex data are transformed from the input into a new block. A null
// result means the transform did not complete.
TFloatBlock TransformedBlock(const float* data, bool complex, const FftShape& shape, FftDirection direction) {
  const long count = shape.width * shape.height * shape.depth;
  if (!complex) {
    TFloatBlock out(ComplexBlockOfReals(data, count));
    return TFftPlan::Transform(out.get(), shape, direction) ? std::move(out) : nullptr;
  }
  TFloatBlock out = MakeFloatBlock(2 * count);
  return TFftPlan::TransformCopyOf(data, out.get(), shape, direction) ? std::move(out) : nullptr;
}

bool FFTW(float* data, long width, long height) {
  return TFftPlan::Transform(data, {width, height}, FftDirection::kForward);
}

// No division by W·H happens here, in contrast to the inverse of FFT2DComplex; the caller must
// scale.
bool IFFTW(float* data, long width, long height) {
  return TFftPlan::Transform(data, {width, height}, FftDirection::kInverse);
}

namespace {

void PaintProfile(float* image, long width, long height, const float* profile, long firstColumn,
                  float outside) {
  // Keeps the interpolation within the profile, which must hold width/2 + 1 values. For a width of
  // 8 the limit is 3, and a pixel at r = 3 still reads profile[4], though with weight 0.
  const float limit = static_cast<float>(width) * 0.5f - 1.0f;
  for (long k = 0; k < height; ++k)
    for (long c = firstColumn; c < width; ++c) {
      const auto x = static_cast<float>(c - width / 2);
      const auto y = static_cast<float>(k - height / 2);
      const float r = std::sqrt(x * x + y * y);
      float& e = image[c + k * width];
      if (r > limit) {
        e = outside;
        continue;
      }
      const auto i = static_cast<long>(r);
      // Linear interpolation between whole radii: r = 2.5 gives the mean of profile[2] and
      // profile[3].
      const float f = r - static_cast<float>(i);
      e = (1 - f) * profile[i] + f * profile[i + 1];
    }
}

}  // namespace

// Columns left of width/2 are not written and keep their contents.
void SetHalfPlane(float* image, long width, long height, const float* profile) {
  PaintProfile(image, width, height, profile, width / 2, 0.0f);
}

void SetBothPlanes(float* image, long width, long height, const float* profile, bool extend) {
  // The last whole radius within the limit, 3 for a width of 8. With extend, its value fills
  // everything beyond the limit.
  const auto edge = static_cast<long>(static_cast<float>(width) * 0.5f - 1.0f);
  PaintProfile(image, width, height, profile, 0, extend && edge >= 0 ? profile[edge] : 0.0f);
}

// ---- Stand-alone radix-2 transform -----------------------------------------------------------------

namespace {

// In-place transform of n contiguous complex elements, with the twiddle
// factors w_j = exp(i θ_j), θ_j = −direction·2πj/n (Cooley and Tukey, Math. Comp. 19, 297 (1965)).
void Radix2(float* x, long n, const std::vector<float>& twiddles) {
  // Puts the elements in bit-reversed order, j counting upwards from its highest bit: for n = 8, i
  // = 1, 2, 3 meet j = 4, 2, 6.
  for (long i = 1, j = 0; i < n; ++i) {
    long bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Exchanges each pair once; without the test the second visit would undo the first.
    if (i < j) {
      std::swap(x[2 * i], x[2 * j]);
      std::swap(x[2 * i + 1], x[2 * j + 1]);
    }
  }
  for (long length = 2; length <= n; length <<= 1) {
    const long half = length / 2;
    // One table made for n serves every stage: for n = 8 and length 4 the step is 2, so m = 1 uses
    // w_2, a quarter turn.
    const long step = n / length;
    for (long start = 0; start < n; start += length)
      for (long m = 0; m < half; ++m) {
        const float wr = twiddles[2 * m * step], wi = twiddles[2 * m * step + 1];
        float* a = x + 2 * (start + m);
        float* b = x + 2 * (start + m + half);
        const float tr = b[0] * wr - b[1] * wi;
        const float ti = b[0] * wi + b[1] * wr;
        // b is written first because it needs the old a, which the two lines after change.
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] += tr;
        a[1] += ti;
      }
  }
}

std::vector<float> Twiddles(long n, long direction) {
  std::vector<float> w(static_cast<std::size_t>(n));  // n/2 complex factors
  const auto pi = static_cast<float>(std::numbers::pi);
  for (long j = 0; j < n / 2; ++j) {
    // Each angle is computed from j directly, so rounding errors do not build up along the table.
    // Direction 1 gives the negative exponent of the forward transform.
    const float theta = -static_cast<float>(direction) * 2 * pi * static_cast<float>(j) / static_cast<float>(n);
    w[2 * j] = std::cos(theta);
    w[2 * j + 1] = std::sin(theta);
  }
  return w;
}

}  // namespace

void fft2d(float* data, long width, long height, long direction) {
  // A dimension of 1 needs no transform and is skipped below, so single rows and columns are
  // accepted. Other sizes return with the data unchanged.
  const bool rowsOk = IsExactPowerOfTwo(width) || width == 1;
  const bool columnsOk = IsExactPowerOfTwo(height) || height == 1;
  if (!rowsOk || !columnsOk) return;
  try {
    if (width > 1) {
      const std::vector<float> w = Twiddles(width, direction);
      for (long k = 0; k < height; ++k) Radix2(data + 2 * k * width, width, w);
    }
    if (height > 1) {
      const std::vector<float> w = Twiddles(height, direction);
      // Radix2 needs contiguous elements, so each column is gathered here, transformed and written
      // back. Neither direction is scaled by 1/(W·H).
      std::vector<float> column(static_cast<std::size_t>(2 * height));
      for (long c = 0; c < width; ++c) {
        for (long k = 0; k < height; ++k) {
          column[2 * k] = data[2 * (c + k * width)];
          column[2 * k + 1] = data[2 * (c + k * width) + 1];
        }
        Radix2(column.data(), height, w);
        for (long k = 0; k < height; ++k) {
          data[2 * (c + k * width)] = column[2 * k];
          data[2 * (c + k * width) + 1] = column[2 * k + 1];
        }
      }
    }
  } catch (const std::bad_alloc&) {
    PutMessage("Out of Memory");
  }
}
