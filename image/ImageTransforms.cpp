#include "image/ImageTransforms.h"

#include "numeric/FourierTransforms.h"

#include <bit>

namespace {

// The exact test: a size of 2049 would pass a logarithmic tolerance.
bool PlatformSizes(long width, long height) {
  return width >= 2 && height >= 2 && std::has_single_bit(static_cast<unsigned long>(width)) &&
         std::has_single_bit(static_cast<unsigned long>(height));
}

}  // namespace

bool TransformForward(TArray& a) {
  if (a.IsEmpty()) return false;
  // The transform sets Fourier order only when it succeeded.
  a.mStorageMode = kRealSpaceStorage;
  a.FFT();
  return a.mStorageMode == kReciprocalSpaceStorage;
}

bool TransformBack(TArray& a, bool keepComplex) {
  if (a.IsEmpty()) return false;
  a.mStorageMode = kReciprocalSpaceStorage;
  a.IFFT(keepComplex, true);
  return a.mStorageMode == kRealSpaceStorage;
}

bool TransformBlockForward(float* data, long width, long height) {
  if (PlatformSizes(width, height)) return FFT2DComplex(data, width, height, 1) == 0;
  return FFTW(data, width, height);
}

bool TransformBlockBack(float* data, long width, long height) {
  if (PlatformSizes(width, height)) return FFT2DComplex(data, width, height, -1) == 0;
  if (!IFFTW(data, width, height)) return false;
  const float scale = static_cast<float>(1.0 / (static_cast<double>(width) * static_cast<double>(height)));
  for (long i = 0; i < 2 * width * height; ++i) data[i] *= scale;
  return true;
}
