/*
 * Reduces noise by weighing the Fourier amplitudes of a square image ring by ring.
 * FilterByRingMedians carries the block filters: it transforms the data in place, splits them into
 * amplitude and phase, takes each ring's median as the noise level, changes the amplitudes alone
 * and transforms back. The image form of the Wiener filter takes its noise from another image
 * instead, and FindNoiseSpectrum produces such noise as a row or as a picture. The TImage methods
 * wrap the block filters, making the pixels complex before and real after.
 */
#include "image/NoiseFilters.h"

#include "app/UserMessages.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"
#include "numeric/FourierTransforms.h"
#include "numeric/Rounding.h"
#include "numeric/ShellSort.h"
#include "numeric/VectorKernels.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace {

// The minimum of 2 guarantees width / 2 ≥ 1, so a profile has the first value that the steps below
// write to.
bool SquareImage(long width, long height) {
  if (width == height && width >= 2) return true;
  PutMessage("The noise filters need a square image of at least 2 x 2 pixels, not " + std::to_string(width) +
             " x " + std::to_string(height));
  return false;
}

// The ring of spatial frequency of element (x, y) of a transform in Fourier order.
long Ring(long x, long y, long n, long height) {
  // Columns past the middle stand for negative frequencies. With n = 8, column 5 is -3 while
  // column 4 stays 4; element (5, 1) lies √10 ≈ 3.16 from the origin and belongs to ring 3.
  const long kx = x <= n / 2 ? x : x - n;
  const long ky = y <= n / 2 ? y : y - height;
  return numeric::near(std::sqrt(static_cast<float>(kx * kx + ky * ky)));
}

// Sizes the buffer, or reports the message and answers false.
bool Allocate(std::vector<float>& buffer, long size, const char* message) {
  // Turns a failed allocation into a message and a false result. Callers chain these calls so that
  // the first failure stops the rest and only one message appears.
  try {
    buffer.assign(static_cast<std::size_t>(size), 0.0f);
    return true;
  } catch (const std::bad_alloc&) {
    PutMessage(message);
    return false;
  }
}

// The frame shared by the Wiener and threshold filters: transform, clear the zero-frequency real
// part, estimate the ring medians, weigh the amplitudes, restore and transform back. The data are
// restored on any failure.
bool FilterByRingMedians(float* data, long width, long height, float factor, bool wiener) {
  // The block must hold 2 · width · height floats, as it is transformed in place as complex pairs.
  if (!SquareImage(width, height)) return false;
  const long n = width * height;
  std::vector<float> backup, ampPhase, power, profile;
  if (wiener) {
    if (!Allocate(ampPhase, 2 * n, "Unable to allocate memory for 'ampdata' in 'ApplyWienerFilter'") ||
        !Allocate(power, n, "Unable to allocate memory for 'PSData' in 'ApplyWienerFilter'") ||
        !Allocate(profile, width / 2, "Unable to allocate memory for 'avdata' in 'ApplyWienerFilter'"))
      return false;
  } else if (!Allocate(ampPhase, 2 * n, "Unable to allocate memory for 'ampdata' in 'ApplyBackgroundSubtractFilter'") ||
             !Allocate(profile, width / 2, "Unable to allocate memory for 'avdata' in 'ApplyBackgroundSubtractFilter'")) {
    return false;
  }
  if (!Allocate(backup, 2 * n, "Unable to allocate memory for the filter's copy of the image")) return false;
  // Taken before the first transform, which overwrites the data; each later failure copies it back
  // through fail.
  std::copy(data, data + 2 * n, backup.begin());
  const auto fail = [&] {
    std::copy(backup.begin(), backup.end(), data);
    return false;
  };
  if (!TransformBlockForward(data, width, height)) return fail();
  // The mean passes untouched: its real part is kept aside and left out of the estimate.
  const float zeroFrequency = data[0];
  // A zero modulus is skipped by the positive-only median below, which is how this keeps the mean
  // out of ring 0.
  data[0] = 0;
  image::polar(data, 1, ampPhase.data(), 1, n);
  if (!FindMedianBackground(ampPhase.data(), width, profile.data(), true)) return fail();
  if (wiener) {
    // The Wiener weight compares powers, so the median amplitudes are squared to match the squared
    // moduli in power.
    for (float& p : profile) p *= p;
    for (long i = 0; i < n; ++i) power[i] = ampPhase[2 * i] * ampPhase[2 * i];
    DoApplyWienerFilter(ampPhase.data(), profile.data(), power.data(), width, height, factor);
  } else {
    DoApplyThresholdFilter(ampPhase.data(), profile.data(), width, height, factor);
  }
  image::rect(ampPhase.data(), 1, data, 1, n);
  // Must come after rect, which has just rewritten this element from the weighed amplitudes.
  data[0] = zeroFrequency;
  if (!TransformBlockBack(data, width, height)) return fail();
  return true;
}

}  // namespace

bool ApplyWienerFilter(float* data, long width, long height, float factor) {
  return FilterByRingMedians(data, width, height, factor, true);
}

bool ApplyThresholdFilter(float* data, long width, long height, float factor) {
  return FilterByRingMedians(data, width, height, factor, false);
}

bool ApplyBackgroundSubtractFilter(float* data, long width, long height, float factor) {
  return ApplyThresholdFilter(data, width, height, factor);
}

// Sorts the moduli into one list per ring and takes the middle of each list. The output needs room
// for n / 2 values.
bool FindMedianBackground(const float* ampPhase, long n, float* profile, bool positiveOnly) {
  const long half = n / 2;
  try {
    std::vector<std::vector<float>> rings(static_cast<std::size_t>(half));
    // Half the rows are enough for a real image: its transform has equal moduli at opposite
    // frequencies.
    for (long y = 0; y < half; ++y)
      for (long x = 0; x < n; ++x) {
        const long r = Ring(x, y, n, n);
        const float m = ampPhase[2 * (x + y * n)];
        // The corners of the plane lie beyond ring n / 2 - 1 and have no list, so the ring test
        // also guards the index.
        if (r < half && (!positiveOnly || m > 0)) rings[static_cast<std::size_t>(r)].push_back(m);
      }
    for (long r = 0; r < half; ++r) {
      std::vector<float>& v = rings[static_cast<std::size_t>(r)];
      const auto c = static_cast<long>(v.size());
      numeric::sort(v.data(), c);
      if (c == 0)
        profile[r] = 0;
      else if (c % 2 == 1)
        profile[r] = v[static_cast<std::size_t>(c / 2)];
      else
        profile[r] = 0.5f * (v[static_cast<std::size_t>(c / 2 - 1)] + v[static_cast<std::size_t>(c / 2)]);
    }
  } catch (const std::bad_alloc&) {
    PutMessage("Unable to allocate memory for 'radialValues' in 'FindMedianBackground'");
    return false;
  }
  return true;
}

bool DoApplyWienerFilter(float* ampPhase, float* noise, const float* power, long width, long height,
                         float factor) {
  noise[0] = 0;
  // Kept because the loop scales this element by P / (P + 1) even with zero noise; it is put back
  // afterwards so that the mean is exact.
  const float zeroFrequency = ampPhase[0];
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      const long i = x + y * width;
      const long r = Ring(x, y, width, height);
      const double p = power[i];
      float& m = ampPhase[2 * i];
      // The ring is tested first, since noise holds only width / 2 values.
      if (r < width / 2 && p > 0)
        m *= static_cast<float>(std::max(0.0, (p - static_cast<double>(factor) * noise[r]) / (p + 1.0)));
      else
        m = 0;
    }
  ampPhase[0] = zeroFrequency;
  return true;
}

bool DoApplyThresholdFilter(float* ampPhase, float* background, long width, long height, float factor) {
  // With no background in ring 0 the zero-frequency amplitude loses nothing, so no copy of it is
  // needed here.
  background[0] = 0;
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      const long r = Ring(x, y, width, height);
      float& m = ampPhase[2 * (x + y * width)];
      // With factor 2 and background 3, an amplitude of 10 becomes 4 and one of 5 becomes 0.
      m = r < width / 2 && m > 0 ? std::max(0.0f, m - factor * background[r]) : 0.0f;
    }
  return true;
}

bool DoApplyBackgroundSubtractFilter(float* ampPhase, float* background, long width, long height,
                                     float factor) {
  return DoApplyThresholdFilter(ampPhase, background, width, height, factor);
}

bool ApplyWienerFilter(TImage* image, const TImage* noise, float factor) {
  TArray& a = *image->mData;
  const long width = a.mWidth, height = a.mHeight, n = a.mCount;
  if (!SquareImage(width, height)) return false;
  if (noise->mData->mCount < width / 2) {
    PutMessage("The noise spectrum needs " + std::to_string(width / 2) + " values, not " +
               std::to_string(noise->mData->mCount));
    return false;
  }
  std::vector<float> ampPhase, power, profile;
  if (!Allocate(ampPhase, 2 * n, "Unable to allocate memory for 'ampdata' in 'ApplyWienerFilter'") ||
      !Allocate(power, n, "Unable to allocate memory for 'PSData' in 'ApplyWienerFilter'") ||
      !Allocate(profile, width / 2, "Unable to allocate memory for 'avdata' in 'ApplyWienerFilter'"))
    return false;
  // For a complex noise image this picks the real parts.
  const long stride = noise->mData->mIsComplex ? 2 : 1;
  // Copied because the weighting step sets the first value to 0, and the caller's noise image must
  // not change.
  for (long r = 0; r < width / 2; ++r) profile[static_cast<std::size_t>(r)] = noise->Pixels()[r * stride];
  // All the work is done on a copy, so each early return leaves the image as it was; the
  // assignment near the end is the only point where its pixels change.
  TArray work(a);
  work.MakeComplex();
  if (!TransformBlockForward(work.mData, width, height)) return false;
  image::polar(work.mData, 1, ampPhase.data(), 1, n);
  for (long i = 0; i < n; ++i) power[i] = ampPhase[2 * i] * ampPhase[2 * i];
  // The zero frequency need not be cleared beforehand here: the noise does not come from this
  // transform, and the step itself restores that amplitude.
  DoApplyWienerFilter(ampPhase.data(), profile.data(), power.data(), width, height, factor);
  image::rect(ampPhase.data(), 1, work.mData, 1, n);
  if (!TransformBlockBack(work.mData, width, height)) return false;
  work.MakeReal();
  work.mStorageMode = kRealSpaceStorage;
  work.ResetStatistics();
  a = work;
  // The image keeps its own flags beside those of the array, so they are set to agree with the new
  // real pixels.
  image->mIsComplex = false;
  image->mIsRealSpace = true;
  return true;
}

std::unique_ptr<TImage> FindNoiseSpectrum(const TImage* image, int kind) {
  if (kind < 0 || kind > 2) return nullptr;
  const long n = image->mData->mWidth, height = image->mData->mHeight;
  if (!SquareImage(n, height)) return nullptr;
  TArray work(*image->mData);
  work.MakeComplex();
  if (!TransformBlockForward(work.mData, n, height)) return nullptr;
  std::vector<float> ampPhase(static_cast<std::size_t>(2 * work.mCount));
  // One value more than the rings, for the interpolation of the painted profiles at the last ring.
  std::vector<float> profile(static_cast<std::size_t>(n / 2 + 1));
  image::polar(work.mData, 1, ampPhase.data(), 1, work.mCount);
  // The zero frequency is still in the data here, so the first value comes from the mean term.
  // Kind 0 clears it below, while kinds 1 and 2 pass it on to the painting calls.
  if (!FindMedianBackground(ampPhase.data(), n, profile.data(), true)) return nullptr;
  for (float& p : profile) p *= p;
  // Repeats the last ring's value, which the median step does not write, so interpolation past
  // that ring stays level.
  profile[static_cast<std::size_t>(n / 2)] = profile[static_cast<std::size_t>(n / 2 - 1)];
  if (kind == 1) {
    std::unique_ptr<TImage> spectrum = image->PowerSpectrum();
    if (!spectrum) return nullptr;
    SetHalfPlane(spectrum->Pixels(), n, height, profile.data());
    spectrum->mLogDisplay = true;
    return spectrum;
  }
  if (kind == 2) {
    auto plane = std::make_unique<TImage>(n, height);
    SetBothPlanes(plane->Pixels(), n, height, profile.data(), false);
    plane->mLogDisplay = true;
    return plane;
  }
  profile[0] = 0;
  // One value per ring, n / 2 in all, which is just what the image form of ApplyWienerFilter asks
  // for with an image of the same width.
  return std::make_unique<TImage>(n / 2, 1, profile.data());
}

// ---- Image forms -------------------------------------------------------------------------------

bool TImage::ApplyNoiseFilter(bool (*filter)(float*, long, long, float), float factor, bool resetStorage) {
  // Remembered for the failure path: the filter puts the values back itself, but the change to
  // complex has to be undone here.
  const bool wasComplex = mData->mIsComplex;
  mData->MakeComplex();
  if (!filter(Pixels(), mData->mWidth, mData->mHeight, factor)) {
    if (!wasComplex) mData->MakeReal();
    return false;
  }
  // A successful run leaves a real image, even when the pixels were complex before.
  mData->MakeReal();
  if (resetStorage) mData->mStorageMode = kRealSpaceStorage;
  mData->ResetStatistics();
  mIsComplex = false;
  mIsRealSpace = true;
  return true;
}

// The parameter type of ApplyNoiseFilter selects the overload that works on a float block. Passing
// false leaves the array's storage mode alone, whereas the other two filters set it to real space.
bool TImage::wienerFilter(float factor) { return ApplyNoiseFilter(ApplyWienerFilter, factor, false); }
bool TImage::thresholdFilter(float factor) { return ApplyNoiseFilter(ApplyThresholdFilter, factor, true); }
bool TImage::backgroundSubtractFilter(float factor) {
  return ApplyNoiseFilter(ApplyBackgroundSubtractFilter, factor, true);
}

namespace {

// Runs an in-place filter on a copy, so the const methods below leave their own image alone. If
// the filter fails, the copy is dropped and the result is null.
template <bool (TImage::*Filter)(float)>
std::unique_ptr<TImage> FilteredCopy(const TImage& image, float factor) {
  auto copy = std::make_unique<TImage>(&image, nullptr);
  if (!((*copy).*Filter)(factor)) return nullptr;
  return copy;
}

}  // namespace

std::unique_ptr<TImage> TImage::WienerFilter(float factor) const { return FilteredCopy<&TImage::wienerFilter>(*this, factor); }
std::unique_ptr<TImage> TImage::ThresholdFilter(float factor) const {
  return FilteredCopy<&TImage::thresholdFilter>(*this, factor);
}
std::unique_ptr<TImage> TImage::BackgroundSubtractFilter(float factor) const {
  return FilteredCopy<&TImage::backgroundSubtractFilter>(*this, factor);
}

// ---- Strided vector routines -------------------------------------------------------------------

namespace image {

// Both parts are read before either is written, so with equal strides source and destination may
// be the same block. The pair (3, 4) becomes (5, 0.927), and (0, 0) gets phase 0.
void polar(const float* source, long sourceStride, float* destination, long destinationStride, long count) {
  for (long i = 0; i < count; ++i) {
    const float re = source[2 * i * sourceStride], im = source[2 * i * sourceStride + 1];
    destination[2 * i * destinationStride] = std::sqrt(re * re + im * im);
    destination[2 * i * destinationStride + 1] = std::atan2(im, re);
  }
}

// Undoes polar. A modulus of 0 gives (0, 0) whatever the phase, so cleared amplitudes vanish
// entirely.
void rect(const float* source, long sourceStride, float* destination, long destinationStride, long count) {
  for (long i = 0; i < count; ++i) {
    const float m = source[2 * i * sourceStride], phi = source[2 * i * sourceStride + 1];
    destination[2 * i * destinationStride] = m * std::cos(phi);
    destination[2 * i * destinationStride + 1] = m * std::sin(phi);
  }
}

void vmov(const float* source, long sourceStride, float* destination, long destinationStride, long count) {
  for (long i = 0; i < count; ++i) destination[i * destinationStride] = source[i * sourceStride];
}

void vclr(float* destination, long stride, long count) { AV_vclr(destination, stride, count); }

void vsmul(const float* source, long sourceStride, float scalar, float* destination, long destinationStride,
           long count) {
  // Contiguous data go to the kernel, which takes the count before the destination, unlike the
  // routines here; other strides use the plain loop.
  if (sourceStride == 1 && destinationStride == 1) return AV_vsmul(source, scalar, count, destination);
  for (long i = 0; i < count; ++i) destination[i * destinationStride] = scalar * source[i * sourceStride];
}

void vsq(const float* source, long, float* destination, long, long count) { AV_vsq(source, count, destination); }

void vsqrt(const float* source, long sourceStride, float* destination, long destinationStride, long count) {
  if (sourceStride == 1 && destinationStride == 1) return AV_vsqrt(source, count, destination);
  for (long i = 0; i < count; ++i) destination[i * destinationStride] = std::sqrt(source[i * sourceStride]);
}

}  // namespace image
