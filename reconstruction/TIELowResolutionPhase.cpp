/*
 * Solves for a phase map in Fourier space from the first three images of a focal series. The run
 * prepares the series, aligns it if asked, cuts it to the area and hands those images to the
 * solver. The solver differences the outer two, inverts a Laplacian, uses gradients to account for
 * uneven in-focus intensity, then inverts a second time. Unusable input comes back from the solver
 * as an empty array, and the run then ends without showing a result.
 */
#include "reconstruction/TIELowResolutionPhase.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesImages.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

namespace {

using TieComplex = std::complex<float>;

// Views the float buffer as (re, im) pairs, so it is meaningful only between FFT() and IFFT(),
// while the array holds a transform.
TieComplex* TieCx(TArray& a) { return reinterpret_cast<TieComplex*>(a.mData); }

// Frequency of index i of n in transform order [1/Å]; the Nyquist index gives 0 to the
// derivative (flagged by nyquist).
double TieFrequency(long i, long n, float d, bool& nyquist) {
  // For n = 8, indices 0…4 give 0…4/(8d) and 5…7 give −3…−1/(8d). An odd n has no unpaired index,
  // so the flag stays false.
  nyquist = n % 2 == 0 && i == n / 2;
  return double(i <= n / 2 ? i : i - n) / (double(n) * d);
}

// IFFT[FFT(f) / (4π² q²)] with the zero frequency set to 0 (real part).
TArray TieInverseLaplacian(const TArray& f, float d) {
  TArray t(f);
  t.FFT();
  const long w = t.mWidth, h = t.mHeight;
  const double scale = 4 * std::numbers::pi * std::numbers::pi;
  TieComplex* c = TieCx(t);
  bool nx = false, ny = false;
  for (long j = 0; j < h; ++j) {
    const double v = TieFrequency(j, h, d, ny);
    for (long i = 0; i < w; ++i) {
      const double u = TieFrequency(i, w, d, nx), q2 = u * u + v * v;
      // The factor is positive, so the result g satisfies ∇²g = −f; both calls in the solver count
      // on that sign. Nyquist terms can stay because q² is the same for +q and −q.
      c[i + j * w] = q2 > 0 ? c[i + j * w] * float(1 / (scale * q2)) : TieComplex(0, 0);
    }
  }
  t.IFFT(false, true);
  return t;
}

// The x and y derivatives of f by i2πq in Fourier space.
std::pair<TArray, TArray> TieGradient(const TArray& f, float d) {
  TArray gx(f);
  gx.FFT();
  TArray gy(gx);
  const TArray& t = gx;
  const long w = t.mWidth, h = t.mHeight;
  const double twoPi = 2 * std::numbers::pi;
  bool nx = false, ny = false;
  for (long j = 0; j < h; ++j) {
    const double v = TieFrequency(j, h, d, ny);
    for (long i = 0; i < w; ++i) {
      const double u = TieFrequency(i, w, d, nx);
      const long k = i + j * w;
      // A Nyquist term has no conjugate partner, so a factor i2πu there would give the derivative
      // of a real image an imaginary part.
      TieCx(gx)[k] = nx ? TieComplex(0, 0) : TieCx(gx)[k] * TieComplex(0, float(twoPi * u));
      TieCx(gy)[k] = ny ? TieComplex(0, 0) : TieCx(gy)[k] * TieComplex(0, float(twoPi * v));
    }
  }
  gx.IFFT(false, true);
  gy.IFFT(false, true);
  return {std::move(gx), std::move(gy)};
}

bool TieSameRealSize(const TArray& a, const TArray& b) {
  return a.mWidth == b.mWidth && a.mHeight == b.mHeight && !a.mIsComplex && !b.mIsComplex;
}

}  // namespace

TArray TIEPhaseFromIntensities(const TArray& under, const TArray& inFocus, const TArray& over, float dz, float lambda,
                               float d, float epsilon) {
  if (!TieSameRealSize(under, inFocus) || !TieSameRealSize(under, over) || under.mWidth < 1 || under.mHeight < 1) {
    PutMessage("The transport of intensity needs three real images of one size");
    return TArray(0L, 0L);
  }
  // The negated comparisons also refuse a NaN pixel size or wavelength. A negative dz passes and
  // flips the sign of the phase, as swapping under and over would.
  if (!(dz != 0) || !(d > 0) || !(lambda > 0)) {
    PutMessage("The focus step, the pixel size and the wavelength must not be 0");
    return TArray(0L, 0L);
  }
  const long count = under.mWidth * under.mHeight;
  // S = k dI/dz
  const float c = float((2 * std::numbers::pi / double(lambda)) / (2.0 * double(dz)));
  TArray s(under.mWidth, under.mHeight);
  // With dz = 20 Å and λ = 0.0197 Å, c is about 318.9 / 40 ≈ 7.97 per unit of intensity
  // difference.
  for (long i = 0; i < count; ++i) s.mData[i] = (over.mData[i] - under.mData[i]) * c;
  const TArray phi1 = TieInverseLaplacian(s, d);
  TArray r(under.mWidth, under.mHeight);
  for (long i = 0; i < count; ++i) r.mData[i] = 1.0f / (inFocus.mData[i] + epsilon);
  const auto [rx, ry] = TieGradient(r, d);
  const auto [px, py] = TieGradient(phi1, d);
  TArray t(under.mWidth, under.mHeight);
  for (long i = 0; i < count; ++i)
    t.mData[i] = r.mData[i] * s.mData[i] - (rx.mData[i] * px.mData[i] + ry.mData[i] * py.mData[i]);
  TArray phase = TieInverseLaplacian(t, d);
  phase.mStorageMode = kRealSpaceStorage;
  return phase;
}

void TIEReconstructLowResolutionExitWave(TIERecord& record) {
  std::vector<std::unique_ptr<TImage>> images = PrepareTransportSeries(record);
  // Images 0 to 2 are indexed below without another count check, so a series that is not empty
  // must hold at least three.
  if (images.empty()) return;
  const float dz = record.microscope.mFocusStep;
  const float lambda = static_cast<float>(ElectronWavelength(record.microscope.mVoltage));
  if (record.alignImages) {
    WriteStatus("Aligning Images");
    std::vector<TImage*> pointers;
    pointers.reserve(images.size());
    for (auto& image : images) pointers.push_back(image.get());
    AlignImages(pointers, record.alignmentMethod, record.maxAlignmentFrequency, dz, lambda, nullptr);
  }
  if (RunCancelled()) return;
  WriteStatus("Calculating Phase Image...");
  // The full size is read before the cut, because reconstructionRect holds fractions of the uncut
  // image.
  const long width = images[0]->mWidth, height = images[0]->mHeight;
  CutToArea(images, RunArea(record.reconstructionRect, width, height));
  const TArray& inFocus = *images[1]->mData;
  double mean = 0;
  for (long i = 0; i < inFocus.mWidth * inFocus.mHeight; ++i) mean += inFocus.mData[i];
  mean /= double(inFocus.mWidth * inFocus.mHeight);
  // Scaling by the mean makes the setting independent of the intensity scale: 0.001 with a mean of
  // 500 gives ε = 0.5.
  const float epsilon = float(double(record.intensityEpsilon) * std::abs(mean));
  TArray phase = TIEPhaseFromIntensities(*images[0]->mData, inFocus, *images[2]->mData, dz, lambda, record.sampling,
                                         epsilon);
  if (phase.IsEmpty()) {
    WriteStatus("IDLE");
    return;
  }
  auto result = std::make_unique<TImage>(phase);
  CalibrateInAngstrom(*result, record.sampling);
  result->SetName("Phase Image");
  if (ReconstructionHooks().showImage) ReconstructionHooks().showImage(std::move(result));
  // Ownership of the images moves to the hook, which ends the use of inFocus, a reference into
  // images[1]; this has to stay the last step that needs them.
  if (record.showAlignedImages && ReconstructionHooks().showAligned)
    ReconstructionHooks().showAligned(record, std::move(images));
  WriteStatus("Finished");
}
