/*
 * Prepares and drives two maximum-entropy deconvolutions of an image, one for a known blurring
 * function and one for a weak-phase object. Both runs divide the image by its mean, make a noise
 * image, derive a default model from data and transfer, and build a TMEMState from data, model and
 * transfer. The transfer must be ready before the model, which is formed by a damped division by
 * it. A shared loop then advances the state, reporting the misfit after each iteration. Results
 * carry the predicted image and the estimate, or just an error text when an input is refused.
 */
#include "propagation/MaximumEntropyRuns.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "numeric/KeptWorkspaces.h"
#include "numeric/TArray.h"
#include "propagation/MaximumEntropy.h"
#include "propagation/TMEMState.h"
#include "specimen/Aberrations.h"
#include "specimen/TMicroscope.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

// The runs below take their record as an argument and do not read these globals.
MEMRecord gMEMRecord;
WPO_MEMRecord gWPO_MEMRecord;

namespace {

// The total the default model of the weak-phase-object run is scaled to.
constexpr double kModelFlux = 7500.0;

// A refused run has its error text set and leaves the other members of the result as they were
// constructed.
TMEMRunResult Refusal(std::string text) {
  TMEMRunResult result;
  result.error = std::move(text);
  return result;
}

// The arrays a run is set up with, views on one block kept between runs of one size, each written
// whole before it is read: the normalised data, the default model, the transfer of the blurring
// function and the model's transform.
struct TSetUp {
  // For 5 × 5 pixels, (25 + 15) / 16 · 16 = 32 floats, which is 128 bytes or two lines. Six slots
  // are needed because data and model take one each, while transfer and spectrum hold pairs and
  // take two each.
  long slot;  // floats per real array, rounded up to a 64-byte line
  // Members are initialised in the order of declaration: the block needs slot, and the arrays
  // borrow from the block. Keep slot, block and arrays in this order; it also makes the views go
  // before the memory they point into.
  numeric::TKeptWorkspace block;
  TArray data, model, transfer, spectrum;
  TSetUp(long w, long h)
      : slot((w * h + 15) / 16 * 16), block("maximum-entropy set-up", 6 * slot),
        data(TArray::Borrowing(block.get(), w, h, false)),
        model(TArray::Borrowing(block.get() + slot, w, h, false)),
        transfer(TArray::Borrowing(block.get() + 2 * slot, w, h, true)),
        spectrum(TArray::Borrowing(block.get() + 4 * slot, w, h, true)) {}
};

// `into` (complex, of the real array's size) holds the real array's values as (value, 0) pairs.
void LoadComplex(const TArray& real, TArray& into) {
  for (long i = 0; i < real.mCount; ++i) {
    into.mData[2 * i] = real.mData[i];
    into.mData[2 * i + 1] = 0;
  }
  into.mStorageMode = real.mStorageMode;
}

// The image's values (moduli of a complex image) divided by their mean, into `data`; false with
// the error otherwise.
bool Normalise(const TImage& image, TArray& data, std::string& error) {
  if (image.mData->mIsComplex) {
    TArray modulus(*image.mData);
    modulus.Modulus();
    // After Modulus the array is read as one float per pixel, so data.mCount values are enough in
    // both branches.
    std::copy_n(modulus.mData, data.mCount, data.mData);
  } else {
    std::copy_n(image.mData->mData, data.mCount, data.mData);
  }
  data.mStorageMode = kRealSpaceStorage;
  double sum = 0;
  for (long i = 0; i < data.mCount; ++i) sum += data.mData[i];
  const double mean = sum / double(data.mCount);
  // One NaN or infinite pixel reaches the mean through the sum, so this test covers the pixels as
  // well as the division. Values 2, 4, 6 have the mean 4 and become 0.5, 1, 1.5.
  if (!std::isfinite(mean) || mean == 0) {
    error = "The image cannot be deconvolved: its mean is 0 or not a number.";
    return false;
  }
  for (long i = 0; i < data.mCount; ++i) data.mData[i] = static_cast<float>(data.mData[i] / mean);
  data.ResetStatistics();
  return true;
}

// The noise image of the record's source for the normalised data.
std::unique_ptr<TImage> NoiseImage(const TArray& data, MEMNoiseSource source, float percentage,
                                   const TImage* noiseImage, std::string& error) {
  switch (source) {
    case MEMNoiseSource::kPercentage: {
      auto noise = std::make_unique<TImage>(data);
      // The noise is proportional to each pixel, not uniform: at 10 percent a normalised value of
      // 1.5 gives 0.15.
      for (long i = 0; i < data.mCount; ++i) noise->Pixels()[i] *= percentage / 100.0f;
      return noise;
    }
    case MEMNoiseSource::kImage:
      if (noiseImage == nullptr) {
        error = "Choose an image window for the noise, or another source of noise.";
        return nullptr;
      }
      return std::make_unique<TImage>(*noiseImage);
    case MEMNoiseSource::kWienerEstimate: {
      const TImage d(data);
      auto noise = d.WienerFilter(1.0f);
      // The subtraction below goes through both arrays with one index, so the filtered image must
      // be real and have as many pixels as the data.
      if (!noise || noise->mData->mIsComplex || noise->mData->mCount != data.mCount) {
        error = "The noise could not be estimated with the Wiener filter (it needs a square image); choose a "
                "percentage of the image instead.";
        return nullptr;
      }
      // What the filter changed is taken as the noise, with the sign of filtered minus data.
      for (long i = 0; i < data.mCount; ++i) noise->Pixels()[i] -= data.mData[i];
      noise->mData->ResetStatistics();
      return noise;
    }
  }
  return nullptr;
}

// The Wiener-type default model IFFT(FFT(d)·conj(T) / (|T|² + 0.25)), shifted to a minimum of
// 0 and scaled to the flux, into the set-up's model (its transform made in the spectrum); false
// with the error otherwise.
bool DefaultModel(const TArray& data, const TArray& transfer, double flux, TSetUp& setUp, std::string& error) {
  // The spectrum serves as scratch space here, so the data and the transfer stay intact for the
  // state built afterwards.
  TArray& a = setUp.spectrum;
  LoadComplex(data, a);
  a.FFT();
  for (long i = 0; i < a.mCount; ++i) {
    double tr, ti;
    if (transfer.mIsComplex) {
      tr = transfer.mData[2 * i];
      ti = transfer.mData[2 * i + 1];
    } else {
      tr = transfer.mData[i];
      ti = 0;
    }
    const double re = a.mData[2 * i], im = a.mData[2 * i + 1];
    // The 0.25 bounds the division where the transfer is weak. A real T of 1 multiplies the data's
    // term by 1 / 1.25 = 0.8, T = 0.5 by 0.5 / 0.5 = 1, which is the maximum, and T = 0 removes
    // the term instead of dividing by zero.
    const double denominator = tr * tr + ti * ti + 0.25;
    a.mData[2 * i] = static_cast<float>((re * tr + im * ti) / denominator);
    a.mData[2 * i + 1] = static_cast<float>((im * tr - re * ti) / denominator);
  }
  a.IFFT(true, true);
  TArray& model = setUp.model;
  for (long i = 0; i < model.mCount; ++i) model.mData[i] = a.mData[2 * i];
  model.mStorageMode = kRealSpaceStorage;
  double low = model.mData[0];
  for (long i = 0; i < model.mCount; ++i) low = std::fmin(low, double(model.mData[i]));
  double sum = 0;
  for (long i = 0; i < model.mCount; ++i) sum += double(model.mData[i]) - low;
  // Written as a negated comparison so that a NaN sum is refused too; fmin passes over NaN pixels,
  // so they show up only in this sum. Values 1, 2, 5 with flux 8 have low 1 and sum 5, and become
  // 0, 1.6, 6.4. The lowest pixel is exactly 0, and since the estimate is the model times an
  // exponential, it stays 0 there through the iterations.
  if (!(sum > 0) || !std::isfinite(sum)) {
    error = "The image cannot be deconvolved: it is uniform, so the default model is empty.";
    return false;
  }
  for (long i = 0; i < model.mCount; ++i)
    model.mData[i] = static_cast<float>((double(model.mData[i]) - low) * flux / sum);
  model.ResetStatistics();
  return true;
}

// Calls the iteration with k from 1, the value at which it forms the first blur and gradient. The
// status only selects the message, so a step without progress does not end the loop. The texts
// must follow the order of MEMStepStatus, and each must take a long and then a double. Returns the
// number of iterations done, 0 when none was asked for.
template <typename Iteration>
long Iterate(TMEMState& state, long iterations, Iteration iteration, const char* const texts[3]) {
  const std::stop_token runStop = CurrentStop();
  long done = 0;
  for (long k = 1; k <= iterations; ++k) {
    const MEMStepStatus status = iteration(k, state);
    // This is a sum over pixels, not a mean: an rms difference of 0.1 on 512 × 512 pixels gives
    // about 2621.
    const double chi2 = ComputeChiSquare(state.mData, state.mPrediction);
    char line[128];
    platform::FormatInto(line, sizeof line, texts[static_cast<int>(status)], k, chi2);
    WriteStatus(line);
    done = k;
    ProcessEvents();
    // The stop is looked at after a whole iteration, when estimate and prediction belong to the
    // same hidden image, so a stopped run still returns a matching pair.
    if (runStop.stop_requested()) {
      break;
    }
  }
  return done;
}

// The estimate squared, with the amplitudes of its own transform put back: the phases of f²
// on the spectrum of f.
void SquareKeepingAmplitudes(TArray& f) {
  // The amplitudes come from a separate array because f itself is still needed for the square. A
  // term 3 + 4i of the squared image's transform, where f has the amplitude 10, becomes 6 + 8i.
  // The zero-frequency term of f² is real and positive, so a non-negative f keeps its sum, though
  // single pixels may turn negative.
  TArray amplitudes(f);
  amplitudes.FFT();
  TArray squared(f);
  for (long i = 0; i < squared.mCount; ++i) squared.mData[i] *= squared.mData[i];
  squared.FFT();
  for (long i = 0; i < squared.mCount; ++i) {
    const double re = squared.mData[2 * i], im = squared.mData[2 * i + 1];
    const double a = std::hypot(double(amplitudes.mData[2 * i]), double(amplitudes.mData[2 * i + 1]));
    const double m = std::hypot(re, im);
    // A zero of the squared image's transform has no phase: it takes the amplitude as real.
    squared.mData[2 * i] = static_cast<float>(m > 0 ? re * a / m : a);
    squared.mData[2 * i + 1] = static_cast<float>(m > 0 ? im * a / m : 0.0);
  }
  // This inverse leaves one float per pixel, as the copy below reads it, whereas DefaultModel's
  // inverse, called with other flags, leaves pairs.
  squared.IFFT(false, true);
  for (long i = 0; i < f.mCount; ++i) f.mData[i] = squared.mData[i];
  f.ResetStatistics();
}

std::unique_ptr<TImage> Named(const TArray& a, const char* name) {
  auto image = std::make_unique<TImage>(a);
  image->SetName(name);
  return image;
}

}  // namespace

std::unique_ptr<TImage> GaussianBlurringFunction(long width, long height, long halfWidth) {
  if (width < 1 || height < 1 || halfWidth < 1) return nullptr;
  auto b = std::make_unique<TImage>(width, height);
  // Dividing by ln 2 makes the exponent −ln 2 at the half width. For 8 pixels sigma2 is 64 / 0.693
  // = 92.3, and exp(−64 / 92.3) = 0.5.
  const float sigma2 = static_cast<float>(double(halfWidth) * halfWidth / std::log(2.0));
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) {
      const float dx = float(x - width / 2), dy = float(y - height / 2);
      b->Pixels()[x + y * width] = std::exp(-(dx * dx + dy * dy) / sigma2);
    }
  // The peak goes from the centre to the array's origin, where a convolution by FFT needs it; a
  // centred function would displace the blurred image by half its size. The sum is not scaled to 1
  // and is about 290 for a half width of 8; the deconvolution allows for it through its gain.
  b->ShiftOrigin(float(width / 2), float(height / 2));
  b->mData->ResetStatistics();
  return b;
}

// Builds the complex transfer e·exp(iχ) in reciprocal space, with lengths in Å, hence the 1e7 that
// turns millimetres into Å. The negated comparisons also refuse NaN. Null means an unusable size,
// sampling or voltage.
std::unique_ptr<TImage> GenerateCTFImage(const WPO_MEMRecord& r, long width, long height, float sampling) {
  if (width < 1 || height < 1 || !(sampling > 0) || !std::isfinite(sampling) || !(r.voltage > 0)) return nullptr;
  constexpr double pi = std::numbers::pi;
  const double lambda = ElectronWavelength(r.voltage);
  // Squared frequency steps of the two axes, kept apart because the sides may differ: 256 pixels
  // of 0.5 Å give 1 / 128² = 6.1e-5 per Å².
  const float du2 = static_cast<float>(1.0 / ((double(width) * sampling) * (double(width) * sampling)));
  const float dv2 = static_cast<float>(1.0 / ((double(height) * sampling) * (double(height) * sampling)));
  const double c3 = double(r.csMm) * 1e7 * lambda * lambda;
  const double alpha = double(r.convergenceMrad) * 0.001;
  const float at = static_cast<float>(-0.5 * pi * pi * lambda * lambda * double(r.focalSpread) * r.focalSpread);
  const float as = static_cast<float>(-pi * pi * alpha * alpha);
  TAberrations lens = Spherical(kAngstromPerMm * double(r.csMm));
  lens.focusA = r.defocus;
  const TAberrationTerms terms = TAberrationTerms::Of(lens, lambda);
  auto ctf = std::make_unique<TImage>(width, height, nullptr, 90.0f, ImageDataType::kComplex32);
  ctf->SetName("CTF");
  TArray& a = *ctf->mData;
  a.mStorageMode = kReciprocalSpaceStorage;
  // The limits visit each frequency once for even and odd sizes: a side of 4 runs from −2 to 1, a
  // side of 5 from −2 to 2.
  for (long l = -(height / 2); l < height - height / 2; ++l)
    for (long k = -(width / 2); k < width - width / 2; ++k) {
      const float g2 = du2 * float(k * k) + dv2 * float(l * l);
      const double chi = RoundAberrationPhase(terms, g2);
      // The convergence envelope depends on defocus plus the spherical term, so its damping
      // vanishes where the two cancel: with c3 = 6300 and a defocus of −630 that is at g2 = 0.1.
      // The focal-spread envelope falls with g2² whatever the defocus. Both are 1 at g2 = 0.
      const float focus = static_cast<float>(double(r.defocus) + c3 * g2);
      const float e = std::exp(at * g2 * g2) * std::exp(as * g2 * focus * focus);
      *a.GetRealHK(k, l) = static_cast<float>(e * std::cos(chi));
      *a.GetImagHK(k, l) = static_cast<float>(e * std::sin(chi));
    }
  a.ResetStatistics();
  return ctf;
}

TMEMRunResult MaximumEntropyDeconvolution(const TImage& image, const MEMRecord& record, bool squareEstimate) {
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  std::unique_ptr<TImage> blur;
  if (record.blurringSource == MEMBlurringSource::kGaussian) {
    blur = GaussianBlurringFunction(w, h, record.gaussianHalfWidth);
    if (!blur) return Refusal("The half width of the Gaussian blurring function must be at least 1 pixel.");
  } else {
    if (record.blurringImage == nullptr)
      return Refusal("Choose an image window for the blurring function, or a Gaussian.");
    const TArray& b = *record.blurringImage->mData;
    if (b.mWidth > w || b.mHeight > h)
      return Refusal("The blurring function must not be larger than the image.");
    // Modulus, padding and shift act on this working image; b still refers to the record's image,
    // so the size test below sees the original size.
    blur = std::make_unique<TImage>(*record.blurringImage);
    if (blur->mData->mIsComplex) blur->mData->Modulus();
    if (b.mWidth != w || b.mHeight != h) blur->PadWithConstant(w, h, PaddingOption::kPadCentred, 0, 0);
    if (record.shiftBlurringOrigin) blur->ShiftOrigin(float(w / 2), float(h / 2));
  }
  std::string error;
  TSetUp setUp(w, h);
  const TArray& data = setUp.data;
  if (!Normalise(image, setUp.data, error)) return Refusal(error);
  TArray& transfer = setUp.transfer;
  LoadComplex(*blur->mData, transfer);
  transfer.FFT();
  auto noise = NoiseImage(data, record.noiseSource, record.noisePercentage, record.noiseImage, error);
  if (!noise) return Refusal(error);
  // The estimate keeps its flux, so that flux must be the one whose blurred image has the data's
  // mean of 1: N / T(0). (A fixed flux would leave a misfit no iteration can remove whenever the
  // blurring function's sum is not N / flux.)
  const double gain = transfer.mData[0];
  // The zero-frequency term is the sum of the blurring function. With a sum of 290 on 256 × 256
  // pixels the flux passed below is 65536 / 290, about 226. A sum of 0 would make that division
  // meaningless, and a negative one would ask for a negative flux.
  if (!(gain > 0) || !std::isfinite(gain)) return Refusal("The blurring function must have a positive sum.");
  if (!DefaultModel(data, transfer, double(w) * double(h) / gain, setUp, error)) return Refusal(error);
  TMEMState state(data, setUp.model, transfer);
  state.mRestartCount = record.restartCount;
  state.mMaximumMeanStep = record.stepSize;
  static const char* const kTexts[3] = {"Iter#%ld,Chi2=%.0f", "Iter#%ld,Chi2=%.0f(Wrong Curv.)",
                                        "Iter#%ld,Chi2=%.0f(No Progress)"};
  TMEMRunResult result;
  result.iterations = Iterate(state, record.iterations, MEMSingleIteration, kTexts);
  // Every iteration makes its estimate anew from the hidden image, so the step taken after each
  // one shows only in the last: taking it once after the loop gives the same image.
  if (squareEstimate && result.iterations > 0) SquareKeepingAmplitudes(state.mEstimate);
  if (record.showBlurringFunction) {
    // The transfer has already been formed, so the function can be shifted back to the centre for
    // display without affecting the run.
    blur->ShiftOrigin(float(w / 2), float(h / 2));
    blur->SetName("Blurring Function");
    result.transfer = std::move(blur);
  }
  if (record.showNoise) {
    noise->SetName("Noise");
    result.noise = std::move(noise);
  }
  // The prediction belongs to the estimate as the last iteration left it; squaring changes the
  // estimate alone.
  result.prediction = Named(state.mPrediction, "Predicted Image From Signal");
  result.estimate = Named(state.mEstimate, "Deconvoluted Image");
  return result;
}

TMEMRunResult WPOMaximumEntropyDeconvolution(const TImage& image, const WPO_MEMRecord& record) {
  const long w = image.mData->mWidth, h = image.mData->mHeight;
  float sampling = image.mXScale;
  // The transfer function is computed in Å, so 0.05 nm becomes 0.5. The x scale serves both axes.
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) sampling *= 10;
  auto ctf = GenerateCTFImage(record, w, h, sampling);
  if (!ctf) return Refusal("The contrast transfer function needs a positive voltage and image sampling.");
  ctf->mData->ImaginaryPart(false);
  ctf->mData->mStorageMode = kReciprocalSpaceStorage;
  std::string error;
  TSetUp setUp(w, h);
  const TArray& data = setUp.data;
  if (!Normalise(image, setUp.data, error)) return Refusal(error);
  auto noise = NoiseImage(data, record.noiseSource, record.noisePercentage, record.noiseImage, error);
  if (!noise) return Refusal(error);
  // The phase χ is 0 at zero frequency, so the imaginary part of the transfer vanishes there and
  // gives no gain to derive a flux from; hence the fixed total. The mean of 1 in the data is met
  // by the constant 1 that MWDONEIT adds to the blurred estimate.
  if (!DefaultModel(data, *ctf->mData, kModelFlux, setUp, error)) return Refusal(error);
  TMEMState state(data, setUp.model, *ctf->mData);
  state.mRestartCount = record.restartCount;
  state.mMaximumMeanStep = record.stepSize;
  static const char* const kTexts[3] = {"Iter # %ld, Chisq = %.0f", "Iter # %ld, Chisq  = %.0f (Incorr. Curvature)",
                                        "Iter # %ld, Chisq  = %.0f (No Progress)"};
  TMEMRunResult result;
  result.iterations = Iterate(state, record.iterations, MWDONEIT, kTexts);
  // The image handed out is the one left by ImaginaryPart, not the full complex function. It is
  // moved only now because the state was built from its array.
  if (record.showCTF) result.transfer = std::move(ctf);
  if (record.showNoise) {
    noise->SetName("Noise");
    result.noise = std::move(noise);
  }
  result.prediction = Named(state.mPrediction, "Predicted Image From Extended Potential Map");
  result.estimate = Named(state.mEstimate, "Extended Potential Map");
  return result;
}
