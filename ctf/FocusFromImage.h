#pragma once
// The focus of one image: the calibration taken from the image, the spectrum of its
// background-subtracted copy, the ring profile and the defocus fit, and the 480 × 480 picture of
// the right half of the power spectrum with a wedge of the rotationally averaged profile, which
// the defocus window shows.

#include <memory>
#include <vector>

#include "ctf/CTFRecord.h"
#include "ctf/FocusSettings.h"

class TImage;

inline constexpr long kFocusPictureSize = 480;

enum class FocusStatus {
  kFound,          // the fit succeeded
  kFitFailed,      // peaks, but no acceptable assignment: focus −600 Å, spread 10
  kNoPeaks,        // the profile has no peak: focus −600 Å, spread 10
  kNoSpectrum,     // no profile could be computed (reported)
};

struct TFocusResult {
  FocusStatus status = FocusStatus::kNoSpectrum;
  float focus = -600.0f;  // [Å]
  float spread = 10.0f;
  bool positiveIndex = false;
  float qStep = 0;              // [1/Å] per profile sample
  long sampleCount = 0;         // profile samples used (the last index)
  float scale = 0;              // the profile's noise floor
  std::vector<float> profile;   // width/2 values
  std::vector<float> picture;   // 480 × 480, row after row; empty when not made
  CTFRecord record;
};

// Step 1: sets the frequency step and the sampling settings from an image calibrated in Å or nm.
void TakeFocusCalibrationFromImage(const TImage& image, TFocusSettings& settings = RememberedFocusSettings());

// The spectrum of the image (calibrating an uncalibrated real image with the sampling settings,
// subtracting its background and its minimum), or the image itself recalibrated when it is a
// transform already; sets the frequency step. Null, with a message, when the background cannot
// be removed or the image carries a unit the search cannot use.
std::unique_ptr<TImage> FocusSpectrum(TImage& image, TFocusSettings& settings = RememberedFocusSettings());

// The profile, the fit and, with picture set, the picture of the spectrum (which is overwritten).
// Messages as the one-image search gives them.
TFocusResult FocusFromSpectrum(TImage& spectrum, bool picture, TFocusSettings& settings = RememberedFocusSettings());

// The focus of one image without window or picture: the image's calibration, its spectrum and the
// fit. The status tells whether focus and spread were found.
FocusStatus CalculateImageFocus(std::unique_ptr<TImage> image, float& focus, float& spread, TFocusSettings& settings = RememberedFocusSettings());
