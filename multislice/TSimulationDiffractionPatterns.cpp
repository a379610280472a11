// Computed diffraction patterns of the simulation's results: the Fourier transform of a
// potential, exit wave, image or image-plane wave from the work files, made into a pattern with
// the simulation's pattern defaults, titled for the result, and placed on the display window or
// written as a reflection file.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSimulation.h"
#include "platform/NumberText.h"

namespace {

// Builds a diffraction pattern from one stored result, chosen by display type and output index.
// MakeDiffractionPattern loads the result in Fourier space through LoadResultTransform, combines
// it with the specimen and microscope geometry and the pattern defaults, then attaches a title and
// thickness worked out by DPOutputPlace. ShowDiffractionPattern and WriteDiffractionPatternFile
// both start from that pattern and differ only in where it goes. A null pointer carries a load
// failure up to them, where it becomes false.
int DPTypeNumber(DisplayObjectType type) { return static_cast<int>(type); }

// Output numbers of images and image-plane waves run over the defoci first, then the thicknesses.
struct TDPOutputPlace {
  double thickness = 0, focus = 0;  // [Å]
};
// With 3 defoci, image index 7 gives thickness index 7 / 3 = 2 and focus index 7 % 3 = 1. For a
// thickness start of 50 and step of 10 that is 70 Å. Other kinds have one output per thickness, so
// their index is the thickness index and the focus stays at its start value.
TDPOutputPlace DPOutputPlace(const TSimulation& s, DisplayObjectType type, int index) {
  // At least 1, since the count is a divisor below.
  const int focusCount = std::max<int>(1, s.mNumFocus);
  const bool imageKind = DPTypeNumber(type) >= DPTypeNumber(DisplayObjectType::kDisplayImage);
  const int thicknessIndex = imageKind ? index / focusCount : index;
  TDPOutputPlace place;
  place.thickness = double(s.mThicknessStart) + double(thicknessIndex) * double(s.mThicknessStep);
  place.focus = double(s.mFocusStart) + double(imageKind ? index % focusCount : 0) * double(s.mFocusStep);
  return place;
}

}  // namespace

// Returns the transform as a complex array, or null after telling the user which kind of result
// could not be loaded. Callers need no message of their own.
std::unique_ptr<TArray> TSimulation::LoadResultTransform(DisplayObjectType type, int index) {
  std::unique_ptr<TArray> array;
  const char* failure = nullptr;
  switch (type) {
    case DisplayObjectType::kDisplayPotential:
      array = ImageLoadPotential(index, DataSpace::kFourierSpace);
      failure = "Could not load the Potential.";
      break;
    case DisplayObjectType::kDisplayExitWaveComplex:
    case DisplayObjectType::kDisplayExitWaveIntensity:
    case DisplayObjectType::kDisplayExitWaveAmplitude:
    case DisplayObjectType::kDisplayExitWavePhase:
      array = ImageLoadExitWaveFunction(index, type, DataSpace::kFourierSpace);
      failure = "Could not load the requested Exit Wave Function.";
      break;
    case DisplayObjectType::kDisplayImage:
      array = ImageLoadImage(index, DataSpace::kFourierSpace);
      failure = "Could not load the requested Image.";
      break;
    // Every type not named above is loaded as an image-plane wave, so a new display type needs its
    // own case before this one.
    default:
      array = ImageLoadImagePlaneXWF(index, type, DataSpace::kFourierSpace);
      failure = "Could not load the requested Image Plane Wave Function.";
      break;
  }
  // A transform that arrives as a real array is converted, so the pattern is always built from
  // complex data.
  if (array && !array->mIsComplex) array->MakeComplex();
  if (!array) PutMessage(failure);
  return array;
}

std::string TSimulation::DiffractionPatternTitle(DisplayObjectType type, int index) const {
  const TDPOutputPlace place = DPOutputPlace(*this, type, index);
  // By display object type 1 to 10; the image kinds (6 to 10) also name the defocus.
  static constexpr const char* kTitles[] = {
      " Structure Factors",
      " Diffraction Pattern [%.0fA]",
      " FT of XWF Intensity [%.0fA]",
      " FT of XWF Amplitude [%.0fA]",
      " FT of XWF Phase [%.0fA]",
      " FT of Image [T=%.0f\u00C5, F=%.0fA]",
      " FT of Image Plane XWF Complex[T=%.0fA, F=%.0fA]",
      " FT of Image Plane XWF Intensity[T=%.0fA, F=%.0fA]",
      " FT of Image  Plane XWF Amplitude[T=%.0fA, F=%.0fA]",
      " FT of Image  Plane XWF Phase[T=%.0fA, F=%.0fA]"};
  // Clamped so that a type number outside the table still picks a valid entry; the table starts at
  // type 1, hence the - 1 below.
  const int number = std::clamp(DPTypeNumber(type), 1, 10);
  char text[160];
  // Both values are passed for every title, thickness first, so a format that names only one must
  // name the thickness.
  platform::FormatInto(text, sizeof text, kTitles[number - 1], place.thickness, place.focus);
  return text;
}

std::unique_ptr<TDiffractionPattern> TSimulation::MakeDiffractionPattern(DisplayObjectType type, int index,
                                                                         float magnification) {
  auto array = LoadResultTransform(type, index);
  if (!array) return nullptr;
  // Only the potential's transform holds structure factors; the geometry is told so through this
  // flag.
  const bool structureFactors = type == DisplayObjectType::kDisplayPotential;
  auto pattern = std::make_unique<TDiffractionPattern>(*array, DPGeometryOf(mSpecimen, mMicroscope, structureFactors),
                                                       mDPData, magnification);
  pattern->SetInfo(DiffractionPatternTitle(type, index));
  pattern->SetShownResult(type, index, static_cast<float>(DPOutputPlace(*this, type, index).thickness));
  return pattern;
}

// Ownership of the pattern passes to the display. False means the result could not be loaded.
bool TSimulation::ShowDiffractionPattern(DisplayObjectType type, int index, float magnification) {
  auto pattern = MakeDiffractionPattern(type, index, magnification);
  if (!pattern) return false;
  PlaceSimulationDisplayObject(std::move(pattern));
  return true;
}

// The pattern exists only for this call, at magnification 1. False covers both a result that
// failed to load and a DoFile that failed.
bool TSimulation::WriteDiffractionPatternFile(DisplayObjectType type, int index, const std::filesystem::path& file,
                                              const TDPFileOptions& options) {
  auto pattern = MakeDiffractionPattern(type, index, 1.0f);
  return pattern && pattern->DoFile(file, options);
}
