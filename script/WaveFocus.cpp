/*
 * Shifts a complex wave's focus in place by turning the phase of its Fourier coefficients, with
 * every check made before the data is touched.
 */
#include "script/WaveFocus.h"

#include "crystal/TMicroscope.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <cmath>
#include <numbers>

namespace qrvs::script {

bool ShiftWaveFocus(TImage* wave, float focus, float voltage, float sx, float sy) {
  if (wave == nullptr || !wave->mData->mIsComplex || !(sx > 0) || !(sy > 0) || !(voltage > 0)) return false;
  TArray& a = *wave->mData;
  const long w = a.mWidth, h = a.mHeight;
  const double lambda = ElectronWavelength(voltage);
  const double d = -std::numbers::pi * lambda * focus;
  const double du = 1.0 / (static_cast<double>(w) * sx), dv = 1.0 / (static_cast<double>(h) * sy);
  a.FFT();
  // The ranges cover each frequency once for even and odd sizes: h = 4 gives k from -2 to 1, h = 5
  // from -2 to 2.
  for (long k = -(h / 2); k < h - h / 2; ++k) {
    for (long m = -(w / 2); m < w - w / 2; ++m) {
      const double qx = m * du, qy = k * dv;
      const double theta = d * (qx * qx + qy * qy);
      const double c = std::cos(theta), s = std::sin(theta);
      float* re = a.GetRealHK(m, k);
      float* im = a.GetImagHK(m, k);
      // Both parts are read before either is written, because each new part needs both old ones.
      const double x = *re, y = *im;
      *re = static_cast<float>(x * c - y * s);
      *im = static_cast<float>(x * s + y * c);
    }
  }
  a.IFFT(true, true);
  a.ResetStatistics();
  return true;
}

}  // namespace qrvs::script
