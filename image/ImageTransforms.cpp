/*
 * Wraps the Fourier transforms so that callers get a success flag, and shifts an image by way of
 * its spectrum. The array versions judge success from the storage mode left behind, the block
 * versions from the transform's return value.
 */
#include "image/ImageTransforms.h"

#include "numeric/FourierTransforms.h"
#include "numeric/ParallelBlocks.h"

#include <complex>
#include <vector>
#include <numbers>

bool TransformForward(TArray& a) {
  if (a.IsEmpty()) return false;
  // The transform sets Fourier order only when it succeeded.
  a.mStorageMode = kRealSpaceStorage;
  a.FFT();
  return a.mStorageMode == kReciprocalSpaceStorage;
}

bool TransformBack(TArray& a, bool keepComplex) {
  if (a.IsEmpty()) return false;
  // Set to the opposite of the mode tested after the call, so that a stale mode cannot pass for
  // success.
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
  // Each pixel is a real and an imaginary float, hence 2·W·H values.
  for (long i = 0; i < 2 * width * height; ++i) data[i] *= scale;
  return true;
}

void ShiftTransformContent(TArray& transform, float dx, float dy) {
  const long w = transform.mWidth, h = transform.mHeight;
  // The array must already be complex: its interleaved float pairs are addressed as std::complex,
  // whose layout matches.
  auto* spectrum = reinterpret_cast<std::complex<float>*>(transform.mData);
  // The ramp is the product of one factor a column and one a row: w + h sines and cosines, not
  // w × h.
  std::vector<std::complex<double>> column(static_cast<std::size_t>(w));
  for (long x = 0; x < w; ++x) {
    // The frequency is signed: with w = 8, column 6 counts as −2, so dx = 1 turns its phase by
    // −90°.
    const double u = double(SignedFrequency(x, w, kReciprocalSpaceStorage)) * double(dx) / double(w);
    column[static_cast<std::size_t>(x)] = std::polar(1.0, 2 * std::numbers::pi * u);
  }
  // A block writes its own rows and only reads the finished column factors, so blocks need no
  // lock.
  numeric::ForEachBlock(h, 16, [&](long, long first, long last) {
    for (long y = first; y < last; ++y) {
      const double v = double(SignedFrequency(y, h, kReciprocalSpaceStorage)) * double(dy) / double(h);
      const std::complex<double> row = std::polar(1.0, 2 * std::numbers::pi * v);
      for (long x = 0; x < w; ++x) {
        const std::complex<double> f = column[static_cast<std::size_t>(x)] * row;
        spectrum[y * w + x] *= std::complex<float>(float(f.real()), float(f.imag()));
      }
    }
  });
}
