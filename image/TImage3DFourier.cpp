// Element operations, arithmetic between volumes, the volume's Fourier transforms and filters,
// and the new volumes of complex parts.

#include "image/TImage3D.h"

#include "app/UserMessages.h"
#include "numeric/FourierTransforms.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/TFftPlan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

// ---- Element operations ---------------------------------------------------------------------------

void TImage3D::round() {
  // A complex volume is left as it is: the loop takes one float per element, which would treat
  // interleaved real and imaginary parts as separate voxels.
  if (mIsComplex) return;
  for (long i = 0; i < mData->mCount; ++i) mData->mData[i] = numeric::RoundHalfAway(mData->mData[i]);
}

// Cuts toward zero, so 2.7 becomes 2 and −2.7 becomes −2; complex volumes are left unchanged.
void TImage3D::trunc() {
  if (mIsComplex) return;
  for (long i = 0; i < mData->mCount; ++i) mData->mData[i] = std::trunc(mData->mData[i]);
}

void TImage3D::factorial() {
  if (mIsComplex) return;
  // The voxel is brought to a whole number before the factorial is taken: 3.2 becomes 3 and gives
  // 6.
  for (long i = 0; i < mData->mCount; ++i)
    mData->mData[i] = static_cast<float>(numeric::Factorial(numeric::RoundHalfAway(mData->mData[i])));
}

void TImage3D::Negate() {
  // FloatCount rather than mCount bounds the loop, so the imaginary parts of a complex volume
  // change sign too.
  for (long i = 0; i < mData->FloatCount(); ++i) mData->mData[i] = -mData->mData[i];
  ResetData();
}

// ---- Arithmetic ---------------------------------------------------------------------------------------

template <typename Operation>
TImage3D& TImage3D::Combine(const TImage3D& other, const char* message, Operation operation) {
  // The operands are matched by their number of elements. On a mismatch the user gets the
  // operator's own message and this volume stays unchanged.
  if (mData->mCount != other.mData->mCount) {
    PutMessage(message);
    return *this;
  }
  std::unique_ptr<TArray3D> converted;
  const TArray3D* operand = other.mData.get();
  // Operands in different spaces are brought to the reciprocal-space order before the element-wise
  // operation, so that equal indices mean the same element. This volume is reordered in place when
  // it is the real-space one.
  if (mIsRealSpace != other.mIsRealSpace) {
    if (mIsRealSpace) {
      mData->ConvertToReciprocalSpaceStorage();
    } else {
      // The other volume is const, so a copy is reordered; `converted` owns it until the operation
      // is done.
      converted = std::make_unique<TArray3D>(*other.mData);
      converted->ConvertToReciprocalSpaceStorage();
      operand = converted.get();
    }
    mIsRealSpace = false;
    mData->mStorageMode = kReciprocalSpaceStorage;
  }
  operation(*mData, *operand);
  // The array operation may change whether the elements are complex, so the volume's flag is read
  // back from the array.
  mIsComplex = mData->mIsComplex;
  ResetData();
  return *this;
}

TImage3D& TImage3D::operator+=(const TImage3D& other) {
  return Combine(other, "Trying to add two different size 3D Arrays",
                 [](TArray3D& a, const TArray3D& b) { a += b; });
}

TImage3D& TImage3D::operator-=(const TImage3D& other) {
  return Combine(other, "Trying to subtract two different size 3D Arrays",
                 [](TArray3D& a, const TArray3D& b) { a -= b; });
}

TImage3D& TImage3D::operator*=(const TImage3D& other) {
  return Combine(other, "Trying to multiply two different size 3D Arrays",
                 [](TArray3D& a, const TArray3D& b) { a *= b; });
}

TImage3D& TImage3D::operator/=(const TImage3D& other) {
  return Combine(other, "Trying to divide two different size 3D Arrays",
                 [](TArray3D& a, const TArray3D& b) { a /= b; });
}

// ---- Fourier transforms --------------------------------------------------------------------------------

namespace {

// Calls transform(z) for the sections 0 … depth − 1 of `section` elements, false when one call was:
// small sections a few at a time on the pool's cores, those of 1024² and more (whose transforms
// share out their own bands over the cores) one after the other. Each section's bits are its own
// transform's, whatever the number of threads.
bool ForEachSection(long depth, long section, const std::function<bool(long z)>& transform) {
  constexpr long kBandedSection = 1L << 20;
  // Blocks may run on several threads, hence the atomic flag. After a failure the other blocks
  // stop before their next section, so some sections may never be transformed and the caller has
  // to discard the result.
  std::atomic<bool> failed{false};
  const auto run = [&](long, long first, long last) {
    for (long z = first; z < last && !failed; ++z)
      if (!transform(z)) failed = true;
  };
  if (section >= kBandedSection)
    run(0, 0, depth);
  else
    numeric::ForEachBlock(depth, numeric::RowsPerBlock(section), run);
  return !failed;
}

}  // namespace

// Transforms the voxel array itself, unlike FFT2, which works on a new array. The space, angle and
// calibration change only when the transform succeeded, while the complex flag follows the array
// in either case.
bool TImage3D::FFT() {
  // Taken before FFTW, because mIsComplex is overwritten just after it and would no longer tell
  // whether the input was real.
  const bool inverseIsReal = mIsRealSpace && !mIsComplex;
  const bool done = mData->FFTW();
  mIsComplex = mData->mIsComplex;
  if (done) {
    mInverseIsReal = inverseIsReal;
    mTransformOfReal = inverseIsReal;
    mIsRealSpace = false;
    // The angle between the reciprocal axes is the supplement of the real one: 120° becomes 60°,
    // and the same step in IFFT brings back 120°.
    mGamma = 180.0f - mGamma;
    UpdateTransformedCalibration();
  }
  ResetData();
  return done;
}

// Mirrors FFT. With keepComplex the result stays complex; otherwise the array is asked for real
// voxels, and mIsComplex is read from what it holds afterwards.
bool TImage3D::IFFT(bool keepComplex) {
  const bool done = mData->IFFTW(keepComplex, true);
  mIsComplex = mData->mIsComplex;
  if (done) {
    mTransformOfReal = false;
    mIsRealSpace = true;
    mGamma = 180.0f - mGamma;
    UpdateTransformedCalibration();
  }
  ResetData();
  return done;
}

bool TImage3D::FFT2() {
  // The sections are transformed in a separate complex array, so a failure in one of them returns
  // with the volume's voxels and flags untouched.
  auto result = std::make_unique<TArray3D>(mWidth, mHeight, mDepth, kComplexArray);
  const long n = mWidth * mHeight;
  const FftShape shape{mWidth, mHeight, 1};
  const bool done = ForEachSection(mDepth, n, [&](long z) {
    float* section = result->Section(z);
    const float* source = mData->Section(z);
    if (mIsComplex) {
      std::copy(source, source + 2 * n, section);
    } else {
      for (long i = 0; i < n; ++i) {
        section[2 * i] = source[i];
        section[2 * i + 1] = 0;
      }
    }
    // Empty sections count as done without calling the plan.
    return n == 0 || TFftPlan::Transform(section, shape, FftDirection::kForward);
  });
  if (!done) return false;
  // Both flags describe the voxels before the transform, so they are set ahead of ReplaceData.
  mInverseIsReal = mIsRealSpace && !mIsComplex;
  mTransformOfReal = mInverseIsReal;
  mGamma = 180.0f - mGamma;
  ReplaceData(std::move(result));
  return true;
}

bool TImage3D::IFFT2(bool keepComplex) {
  // Works on a complex copy, since the transform runs in place on (re, im) pairs and the volume
  // must survive a failure.
  auto work = std::make_unique<TArray3D>(*mData);
  work->MakeComplex();
  const long n = mWidth * mHeight;
  const FftShape shape{mWidth, mHeight, 1};
  if (!ForEachSection(mDepth, n, [&](long z) {
        return n == 0 || TFftPlan::Transform(work->Section(z), shape, FftDirection::kInverse);
      }))
    return false;
  // The plan's inverse is not normalised. Each section is a transform of its own, so the divisor
  // is the section's element count and not the volume's: 65536 for 256 × 256, whatever the depth.
  if (n > 0) *work *= static_cast<float>(1.0 / static_cast<double>(n));
  if (!keepComplex) work->MakeReal();
  work->mStorageMode = kRealSpaceStorage;
  mTransformOfReal = false;
  mIsRealSpace = true;
  mGamma = 180.0f - mGamma;
  ReplaceData(std::move(work));
  return true;
}

// ---- Filters -----------------------------------------------------------------------------------------------

namespace {

// The voxels of `from` into the complex array `to` of the same count and their layout; real
// values become (v, 0).
void CopyToComplex(const TArray3D& from, TArray3D& to) {
  if (from.mIsComplex) {
    std::copy(from.mData, from.mData + 2 * from.mCount, to.mData);
  } else {
    for (long i = 0; i < from.mCount; ++i) {
      to.mData[2 * i] = from.mData[i];
      to.mData[2 * i + 1] = 0;
    }
  }
  to.mStorageMode = from.mStorageMode;
}

}  // namespace

template <typename Change>
bool TImage3D::FilterCoefficients(Change change) {
  // The transforms run on a volume of their own, a complex copy of the voxels with this volume's
  // calibration, whose result is taken over only once both went through: a stop or a failure on
  // the way (in the inverse too) leaves this volume as it was.
  TImage3D work(mWidth, mHeight, mDepth, kComplexArray, TUnfilledVoxels{});
  CopyToComplex(*mData, *work.mData);
  // The calibration has to be in place before the transform: FFT converts the scales to reciprocal
  // ones, and the loop below multiplies frequencies by them.
  work.TakeCalibrationOf(*this);
  if (!work.FFT()) return false;
  // Indices above n/2 stand for negative frequencies: with n = 8, index 4 stays 4, 5 becomes −3
  // and 7 becomes −1.
  auto frequency = [](long i, long n) { return i <= n / 2 ? i : i - n; };
  float* d = work.mData->mData;
  for (long z = 0; z < mDepth; ++z) {
    const float gz = static_cast<float>(frequency(z, mDepth)) * work.mZScale;
    for (long y = 0; y < mHeight; ++y) {
      const float gy = static_cast<float>(frequency(y, mHeight)) * work.mYScale;
      for (long x = 0; x < mWidth; ++x) {
        const float gx = static_cast<float>(frequency(x, mWidth)) * work.mXScale;
        const long i = x + mWidth * (y + mHeight * z);
        // The callback gets the squared length of the frequency vector, which spares a square root
        // per voxel, and edits both parts of the coefficient in place.
        change(gx * gx + gy * gy + gz * gz, d[2 * i], d[2 * i + 1]);
      }
    }
  }
  if (!work.IFFT(false)) return false;
  // The copy was complex from the start; the inverse of a real volume's transform is real.
  work.mInverseIsReal = mIsRealSpace && !mIsComplex;
  TakeVoxelsAndCalibrationOf(work);
  return true;
}

bool TImage3D::HighpassFilter(float radius, int) {
  // The radius is in the units of the transformed scales, not in voxels, and is squared once to
  // compare with g2.
  const float r2 = radius * radius;
  return FilterCoefficients([r2](float g2, float& re, float& im) {
    // A coefficient lying exactly on the radius is kept here and in LowpassFilter too. With a
    // nonzero radius the zero frequency is removed, and the mean of the volume with it.
    if (g2 < r2) re = im = 0;
  });
}

bool TImage3D::LowpassFilter(float radius, int) {
  const float r2 = radius * radius;
  return FilterCoefficients([r2](float g2, float& re, float& im) {
    if (g2 > r2) re = im = 0;
  });
}

bool TImage3D::WilsonGSquareFilter(float radius) {
  const float r2 = radius * radius;
  return FilterCoefficients([r2](float g2, float& re, float& im) {
    if (g2 < r2) {
      // Weighting by g2 makes the zero-frequency coefficient 0; coefficients at or beyond the
      // radius keep their values.
      re *= g2;
      im *= g2;
    }
  });
}

// ---- Complex parts ---------------------------------------------------------------------------------------------

namespace {

// Builds a new real volume by applying `part` to each element. A real voxel v is passed as (v, 0),
// so Imaginary gives 0 there and Modulus gives |v|.
template <typename Part>
std::unique_ptr<TImage3D> VolumeOfPart(const TImage3D& source, Part part) {
  auto result = std::make_unique<TImage3D>(source.mWidth, source.mHeight, source.mDepth, nullptr,
                                           ImageDataType::kFloat32, 90.0f);
  const TArray3D& a = *source.mData;
  float* out = result->mData->mData;
  for (long i = 0; i < a.mCount; ++i)
    out[i] = a.mIsComplex ? part(a.mData[2 * i], a.mData[2 * i + 1]) : part(a.mData[i], 0.0f);
  return result;
}

}  // namespace

std::unique_ptr<TImage3D> Modulus(const TImage3D& volume) {
  return VolumeOfPart(volume, [](float re, float im) { return std::sqrt(re * re + im * im); });
}

std::unique_ptr<TImage3D> Phase(const TImage3D& volume) { return VolumeOfPart(volume, PhaseOf); }

std::unique_ptr<TImage3D> Real(const TImage3D& volume) {
  return VolumeOfPart(volume, [](float re, float) { return re; });
}

std::unique_ptr<TImage3D> Imaginary(const TImage3D& volume) {
  return VolumeOfPart(volume, [](float, float im) { return im; });
}

std::unique_ptr<TImage3D> Intensity(const TImage3D& volume) {
  return VolumeOfPart(volume, [](float re, float im) { return re * re + im * im; });
}
