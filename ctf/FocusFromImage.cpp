/*
 * Finds the focus of an image from start to end and prepares a picture of the evidence.
 * FocusSpectrum brings the image to a calibrated transform, and FocusFromSpectrum runs the ring
 * profile, the peaks, the index assignment and the search over the whole profile on it.
 * CalculateImageFocus chains these for callers that want only the numbers. The settings object is
 * shared state: FocusSpectrum stores the frequency step in it and FocusFromSpectrum reads it from
 * there, so the two must be called in that order with the same settings.
 */
#include "ctf/FocusFromImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

#include "app/UserMessages.h"
#include "ctf/CPeakList.h"
#include "ctf/DefocusFromRings.h"
#include "ctf/FocusSettings.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/NumberText.h"

namespace {

// Frequency step per sample of a real image calibrated in Å or nm; 0 for other units.
float RealSpaceStep(const TImage& image) {
  // At 2 Å a pixel and a width of 500 the step is 0.001 1/Å, and 0.2 nm a pixel gives the same.
  // Callers test the result for being positive and finite, which also catches a scale of 0.
  const float width = static_cast<float>(image.mWidth);
  if (image.mCalibrationUnit == CalibrationUnit::kAngstrom) return 1.0f / (image.mXScale * width);
  if (image.mCalibrationUnit == CalibrationUnit::kNanometre) return 1.0f / (10.0f * image.mXScale * width);
  return 0;
}

// log₂ of the power of element (x, y) of the transform, the row wrapped.
float LogPower(const float* data, long width, long height, long x, long y) {
  if (x < 0 || x >= width) return 0;
  // The remainder of a negative number is negative in C++, hence the second step: row −1 of 512
  // becomes 511. Adding 1 to the power below keeps the logarithm defined, and at 0 for an empty
  // element.
  y = ((y % height) + height) % height;
  const float* v = data + 2 * (x + y * width);
  return std::log2(v[0] * v[0] + v[1] * v[1] + 1.0f);
}

// Draws the log power of the transform, frequency 0 at the left edge in row P/2, then lays a wedge
// of the ring profile over it. level must use the same log₂(intensity + 1) scale as LogPower, as
// both share one floor and one brightness range.
void MakePicture(const float* data, long W, long H, float k, const std::vector<float>& level, long n, TFocusResult& result, const TFocusSettings& settings) {
  constexpr long P = kFocusPictureSize;
  try {
    result.picture.assign(static_cast<std::size_t>(P * P), 0.0f);
  } catch (const std::bad_alloc&) {
    // The picture is optional: without memory for it the result keeps its focus and an empty
    // picture.
    result.picture.clear();
    return;
  }
  const float delta = settings.maxFrequencyInWindow / static_cast<float>(P);
  double bandSum = 0;
  long bandCount = 0;
  float bandMax = -1e7f;
  for (long r = 0; r < P; ++r)
    for (long c = 0; c < P; ++c) {
      const float fx = static_cast<float>(c) * delta, fy = static_cast<float>(r - P / 2) * delta;
      const float u = fx / k, v = fy / k;
      const long x0 = static_cast<long>(std::floor(u));
      const float wx = u - static_cast<float>(x0);
      long t, t2;
      float wy;
      if (v >= 0) {
        t = static_cast<long>(std::floor(v));
        t2 = t + 1;
        wy = v - static_cast<float>(t);
      } else {
        // The cast truncates towards zero, so t is the row nearer the centre and t2 the one beyond
        // it. For v = −2.3 they are −2 and −3 with wy = 0.3, the mirror image of the positive
        // case.
        t = static_cast<long>(v);
        t2 = t - 1;
        wy = static_cast<float>(t) - v;
      }
      // Reads stay inside the transform: columns beyond it count as 0, rows wrap.
      const float a = LogPower(data, W, H, x0, t) * (1 - wx) + LogPower(data, W, H, x0 + 1, t) * wx;
      const float b = LogPower(data, W, H, x0, t2) * (1 - wx) + LogPower(data, W, H, x0 + 1, t2) * wx;
      const float value = a * (1 - wy) + b * wy;
      result.picture[static_cast<std::size_t>(r * P + c)] = value;
      const float f = std::sqrt(fx * fx + fy * fy);
      // Only pixels inside the frequency window set the brightness, so the strong centre does not
      // darken the rings.
      if (f > settings.minFrequencyInWindow && f < settings.maxFrequencyInWindow) {
        bandSum += value;
        ++bandCount;
        bandMax = std::max(bandMax, value);
      }
    }
  const float bandMean = bandCount ? static_cast<float>(bandSum / static_cast<double>(bandCount)) : 0.0f;
  double profileSum = 0;
  float profileMax = -1e8f;
  for (long i = 1; i + 1 < n; ++i) {
    profileSum += level[static_cast<std::size_t>(i)];
    profileMax = std::max(profileMax, level[static_cast<std::size_t>(i)]);
  }
  const float profileMean = n > 2 ? static_cast<float>(profileSum / static_cast<double>(n - 2)) : 0.0f;
  const float floor = std::min(profileMean, bandMean);
  // When the picture is brighter than the profile, the white point goes halfway between the two
  // maxima and the brightest pixels saturate.
  const float top = profileMax < bandMax ? 0.5f * (profileMax + bandMax) : profileMax;
  const float span = top - floor;
  // The floor maps to 0 and top to bandMax. With no pixel in the window bandMax is still −1e7, and
  // the upper limit of 0 keeps the bounds of clamp in order.
  for (float& p : result.picture)
    p = span != 0 ? std::clamp((p - floor) * bandMax / span, 0.0f, std::max(bandMax, 0.0f)) : 0.0f;
  // The wedge has its own span, so the highest ring of the profile reaches bandMax even where the
  // picture saturates. It is drawn after the scaling above, which would otherwise be applied to it
  // too.
  const float profileSpan = profileMax - floor;
  for (long j = 0; j < P / 2; ++j)
    for (long c = 0; c < P; ++c) {
      // Limits the wedge to a slope of one third above the middle row: column 9 is filled for j =
      // 0 to 3.
      if (j > c / 3) continue;
      const float rho = std::sqrt(static_cast<float>(c * c + j * j)) * delta / k;
      // rho counts in profile samples. Staying below n − 1 keeps the i0 + 1 read below inside
      // level.
      if (!(rho > 0 && rho < static_cast<float>(n - 1))) continue;
      const auto i0 = static_cast<long>(rho);
      const float w = rho - static_cast<float>(i0);
      const float value = level[static_cast<std::size_t>(i0)] * (1 - w) + level[static_cast<std::size_t>(i0 + 1)] * w;
      const float shown = profileSpan != 0 ? (value - floor) * bandMax / profileSpan : 0.0f;
      result.picture[static_cast<std::size_t>((P / 2 - j) * P + c)] = std::max(shown, 0.0f);
    }
  result.picture[static_cast<std::size_t>(P / 2 * P)] = 0;
}

// The focus values [Å] searched: the settings' range when it is in use, else both sides of zero
// as far as the profile resolves the rings of its middle frequencies (half a sample apart at its
// last sample n, k [1/Å] a sample). Only Cs tells overfocus from underfocus in a power spectrum,
// which the fit of the whole profile sees and the index assignment of a few rings may not.
std::pair<float, float> FocusSearchRange(float k, long n, const TFocusSettings& settings) {
  if (settings.useSuggestedFocusValues) return {settings.minDefocus, settings.maxDefocus};
  const float top = k * static_cast<float>(std::max(n, 1L));
  // Without Cs the rings at q lie 1 / (2 λ q |f|) apart, which at q = top and f = limit is k / 2.
  // For λ = 0.02 Å, k = 0.001 and n = 500 the limit is 100000 Å.
  const float limit = 1.0f / (settings.wavelength * top * k);
  return {-limit, limit};
}

}  // namespace

// Leaves the settings alone for a transform or an image without a length unit, so values from an
// earlier image or the user stay in force. The width times k undoes RealSpaceStep and gives Å per
// pixel whatever the image's unit.
void TakeFocusCalibrationFromImage(const TImage& image, TFocusSettings& settings) {
  if (image.mIsComplex) return;
  const float k = RealSpaceStep(image);
  if (!(k > 0) || !std::isfinite(k)) return;
  settings.inverseAngstromPerPixel = k;
  settings.focusScaleX = settings.focusScaleY = 1.0f / (static_cast<float>(image.mWidth) * k);
}

// Returns null after a message on failure. The image passed in is changed: it may receive a
// calibration from the settings, and a real image also loses its background and is shifted, so
// callers that need the original must keep a copy.
std::unique_ptr<TImage> FocusSpectrum(TImage& image, TFocusSettings& settings) {
  if (image.mWidth < 4 || image.mHeight < 4) {
    PutMessage("The image is too small to find its focus");
    return nullptr;
  }
  if (image.mIsComplex) {
    const bool fromReal = image.mCalibrationUnit == CalibrationUnit::kPixels ||
                          image.mCalibrationUnit == CalibrationUnit::kAngstrom ||
                          image.mCalibrationUnit == CalibrationUnit::kNanometre;
    // A scale of exactly 1, a missing unit name or a real-space unit means that the transform has
    // no frequency calibration of its own; the step is then derived from the sampling in the
    // settings.
    if (image.mXScale == 1.0f || image.mYScale == 1.0f || image.mXUnit.empty() || fromReal) {
      const float s = 1.0f / (static_cast<float>(image.mWidth) * settings.focusScaleX);
      image.mXScale = image.mYScale = s;
      image.mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
      image.UpdateCalibrationUnitString();
    }
    float k = image.mYScale;
    // One step in 1/nm is a tenth as large in 1/Å.
    if (image.mCalibrationUnit == CalibrationUnit::kReciprocalNanometre) k /= 10.0f;
    if (!(k > 0) || !std::isfinite(k)) {
      PutMessage("The transform's calibration gives no spatial-frequency step");
      return nullptr;
    }
    settings.inverseAngstromPerPixel = k;
    settings.focusScaleX = settings.focusScaleY = 1.0f / k;
    return std::make_unique<TImage>(image);
  }
  // An image in plain pixels takes the sampling from the settings and counts as calibrated in Å
  // from here on, which lets RealSpaceStep succeed.
  if (image.mCalibrationUnit == CalibrationUnit::kPixels) {
    image.mXScale = settings.focusScaleX;
    image.mYScale = settings.focusScaleY;
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
    image.UpdateCalibrationUnitString();
  }
  const float k = RealSpaceStep(image);
  if (!(k > 0) || !std::isfinite(k)) {
    PutMessage("Find Focus needs an image calibrated in Å or nm");
    return nullptr;
  }
  // The sampling settings are in Å, also for an image calibrated in nm.
  const float toAngstrom = image.mCalibrationUnit == CalibrationUnit::kNanometre ? 10.0f : 1.0f;
  settings.focusScaleX = image.mXScale * toAngstrom;
  settings.focusScaleY = image.mYScale * toAngstrom;
  settings.inverseAngstromPerPixel = k;
  std::unique_ptr<TImage> background = image.BackgroundSubtractFilter(1.0f);
  if (!background) {
    PutMessage("The background of the image could not be removed; its focus is not searched");
    return nullptr;
  }
  image -= *background;
  TArray& a = *image.mData;
  // With the lowest value moved to 0 the sum of the samples is positive unless the image is
  // constant. That sum is the zero-frequency element, from which FindAverageNoiseSpectrum takes
  // its floor; after the background is removed it could be close to 0. The other frequencies do
  // not change.
  float lowest = a.mCount > 0 ? a.mData[0] : 0.0f;
  for (long i = 0; i < a.mCount; ++i) lowest = std::min(lowest, a.mData[i]);
  for (long i = 0; i < a.mCount; ++i) a.mData[i] -= lowest;
  // The samples were written directly through mData, so statistics of the earlier values must not
  // be kept.
  a.ResetStatistics();
  return image.FourierTransform();
}

TFocusResult FocusFromSpectrum(TImage& spectrum, bool picture, TFocusSettings& settings) {
  TFocusResult result;
  const long W = spectrum.mWidth, H = spectrum.mHeight;
  const float k = settings.inverseAngstromPerPixel;
  result.qStep = k;
  // Half the width times k is the highest horizontal frequency of the transform. Both limits stay
  // in the settings after the call, and MakePicture reads them from there.
  settings.maxFrequencyInWindow = std::min(0.5f * k * static_cast<float>(W), 0.75f);
  settings.minFrequencyInWindow = std::min(10.0f * k, 0.05f);
  float* data = spectrum.mData->mData;
  std::vector<float> copy;
  if (picture) {
    // The picture needs the complex values, which the ring search turns into moduli.
    const float zero = data[0];
    // The zero-frequency value is blanked in the copy only. It must be back before the ring
    // search, which refuses a spectrum without it.
    data[0] = 0;
    copy.assign(data, data + 2 * W * H);
    data[0] = zero;
  }
  result.profile.assign(static_cast<std::size_t>(W / 2), 0.0f);
  long n = 0;
  float scale = 0;
  if (!FindAverageNoiseSpectrum(data, W, H, result.profile.data(), n, scale, settings)) {
    PutMessage("Failed in FindAverageNoiseSpectrum");
    return result;
  }
  // n is the index of the last non-zero sample, so −1 for an empty profile and 0 both end here.
  if (n <= 0) {
    PutMessage("We had an error in 'FindAverageNoiseSpectrum'. Number of data points = 0");
    return result;
  }
  result.sampleCount = n;
  result.scale = scale;
  CPeakList peaks;
  FindPeakPositions(result.profile.data(), n, peaks, settings);
  // Set before the peaks are examined, so that each later success or failure replaces it.
  result.status = FocusStatus::kNoPeaks;
  if (peaks.Count() == 0) {
    PutMessage("Failed to find any peaks for the specified parameters");
  } else {
    float focus = 0, spread = 0;
    bool positive = false;
    // A failure here does not end the search: the fit of the whole profile below runs either way
    // and can still turn the status into kFound.
    if (FindDefocus(peaks, k, focus, spread, positive, settings)) {
      result.status = FocusStatus::kFound;
      result.focus = focus;
      result.spread = spread;
      result.positiveIndex = positive;
    } else {
      result.status = FocusStatus::kFitFailed;
    }
    // The index assignment sees the rings one by one and can settle on a branch of the transfer
    // function that only some of them fit; the whole profile against the whole transfer function
    // decides, inside the range of focus values when it is in use.
    const auto [low, high] = FocusSearchRange(k, n, settings);
    // If this search returns nothing, the focus and status from the index assignment stand.
    if (const auto best = SearchDefocus(result.profile.data(), n, k, low, high, settings)) {
      result.status = FocusStatus::kFound;
      result.focus = *best;
      result.spread = DefocusSpread(peaks, k, *best, settings);
      // The sign of the focus replaces the sign of the ring index. With Cs above 0 the two can
      // differ, as a ring of positive index can belong to a slightly negative focus.
      result.positiveIndex = *best > 0;
      // Overwrites the value FindDefocus stored, so the settings and the result name the same
      // focus.
      settings.currentExpectedFocus = *best;
      if (settings.reportPeaks) {
        char line[160];
        platform::FormatInto(line, sizeof line, " ** Focus of the whole profile between %.0f and %.0f A: %.1f A\n",
                             static_cast<double>(low), static_cast<double>(high), static_cast<double>(*best));
        Report(line);
      }
    }
  }
  if (picture) {
    std::vector<float> level(static_cast<std::size_t>(std::max(n, 1L)), 0.0f);
    // profile was divided by scale, so the product is an intensity again and compares with the
    // picture's log power.
    for (long i = 0; i < n; ++i) level[static_cast<std::size_t>(i)] = std::log2(scale * result.profile[static_cast<std::size_t>(i)] + 1.0f);
    MakePicture(copy.data(), W, H, k, level, n, result, settings);
  }
  // The record repeats the microscope values the search used, so a curve drawn from it belongs to
  // the focus found.
  result.record.focus = result.focus;
  result.record.csMm = settings.csMm;
  result.record.voltage = settings.accelVoltage;
  result.record.divergenceMrad = settings.divergence;
  result.record.focusSpread = settings.delta;
  return result;
}

// Takes ownership of the image, since FocusSpectrum alters it. focus and spread stay untouched for
// kNoSpectrum but are written for every other status, failed fits included, so callers must look
// at the status first.
FocusStatus CalculateImageFocus(std::unique_ptr<TImage> image, float& focus, float& spread, TFocusSettings& settings) {
  if (!image) return FocusStatus::kNoSpectrum;
  TakeFocusCalibrationFromImage(*image, settings);
  std::unique_ptr<TImage> spectrum = FocusSpectrum(*image, settings);
  // The spectrum is an object of its own, so the image's memory can be released before the search
  // allocates more.
  image.reset();
  if (!spectrum) return FocusStatus::kNoSpectrum;
  const TFocusResult result = FocusFromSpectrum(*spectrum, false, settings);
  if (result.status != FocusStatus::kNoSpectrum) {
    focus = result.focus;
    spread = result.spread;
  }
  return result.status;
}
