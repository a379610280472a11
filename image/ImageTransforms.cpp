#include "image/ImageTransforms.h"

#include "numeric/FourierTransforms.h"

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
  return FFTW(data, width, height);
}

bool TransformBlockBack(float* data, long width, long height) {
  if (!IFFTW(data, width, height)) return false;
  const float scale = static_cast<float>(1.0 / (static_cast<double>(width) * static_cast<double>(height)));
  for (long i = 0; i < 2 * width * height; ++i) data[i] *= scale;
  return true;
}
