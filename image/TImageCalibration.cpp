// Calibration units, the calibration of Fourier transforms, and the OK steps of the calibration
// and image properties dialogs.

#include "image/ImageProperties.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"

#include <cmath>
#include <numbers>

// Keeps an image's scale, unit and unit texts consistent when it is calibrated, transformed or
// edited through its properties. The unit code is the master value and the axis texts are derived
// from it, so code that changes the unit refreshes the texts afterwards. A transform swaps the
// unit for its reciprocal and recomputes both scales from the image size and cell angle. The
// properties travel as a record: it is filled from the image, then applied back, which may relabel
// the data or reorder its pixels.
void CalibrationUnitTexts(CalibrationUnit unit, std::string& xUnit, std::string& yUnit) {
  switch (unit) {
    case CalibrationUnit::kPixels: xUnit = yUnit = "Pixels"; break;
    case CalibrationUnit::kAngstrom: xUnit = yUnit = "Å"; break;
    case CalibrationUnit::kNanometre: xUnit = yUnit = "nm"; break;
    case CalibrationUnit::kReciprocalPixels: xUnit = yUnit = "1/Pixels"; break;
    case CalibrationUnit::kReciprocalAngstrom: xUnit = yUnit = "1/Å"; break;
    case CalibrationUnit::kReciprocalNanometre: xUnit = yUnit = "1/nm"; break;
    case CalibrationUnit::kSpectrum:
      xUnit = "eV";
      yUnit = "Counts";
      break;
  }
}

void TImage::UpdateCalibrationUnitString() { CalibrationUnitTexts(mCalibrationUnit, mXUnit, mYUnit); }

bool SwapToTransformedUnit(CalibrationUnit& unit) {
  const auto code = static_cast<std::int32_t>(unit);
  // The swap relies on the enumerators' values: codes 0 to 2 pair with 3 to 5, so 1 becomes 4 and
  // 4 becomes 1. Any other unit has no counterpart and is left alone.
  if (code < 0 || code > 5) return false;
  unit = static_cast<CalibrationUnit>(code < 3 ? code + 3 : code - 3);
  return true;
}

double CellAngleSine(float gammaDegrees) {
  // The range test is written in negated form so that NaN also falls back to a right angle.
  if (gammaDegrees == 90.0f || !(gammaDegrees > 0.0f && gammaDegrees < 180.0f)) return 1.0;
  return std::sin(static_cast<double>(gammaDegrees) * std::numbers::pi / 180.0);
}

double CellAngleCosine(float gammaDegrees) {
  // An exact zero is returned at 90 degrees, where the computed cosine would leave a tiny residue.
  // Unusable angles are treated as in CellAngleSine.
  if (gammaDegrees == 90.0f || !(gammaDegrees > 0.0f && gammaDegrees < 180.0f)) return 0.0;
  return std::cos(static_cast<double>(gammaDegrees) * std::numbers::pi / 180.0);
}

void TImage::UpdateTransformedCalibration() {
  if (SwapToTransformedUnit(mCalibrationUnit)) {
    // The sampling of a transform is the reciprocal of the image's extent across the other axis
    // (the height of the cell over that axis), and its extent the reciprocal of that sampling.
    UpdateCalibrationUnitString();
    const auto sine = static_cast<float>(CellAngleSine(mGamma));
    // With 100 pixels of 2 Å and a right angle the new scale is 1 / 200 = 0.005 per Å. Applying
    // the step again with the same size and angle gives 2 Å back, so it serves both directions of
    // the transform.
    mXScale = 1.0f / (static_cast<float>(mWidth) * mXScale * sine);
    mYScale = 1.0f / (static_cast<float>(mHeight) * mYScale * sine);
  }
}

void TImage::SetExtent(float width, float height) {
  if (mWidth > 0) mXScale = width / static_cast<float>(mWidth);
  if (mHeight > 0) mYScale = height / static_cast<float>(mHeight);
}

bool CompleteCalibration(CalibrationRecord& record, float length, CalibrationUnit unit) {
  // Zero pixels would divide by zero and a zero length would give a zero scale. The record is left
  // unchanged in both cases.
  if (record.pixels == 0 || length == 0) return false;
  record.length = length;
  record.scale = length / record.pixels;
  record.unit = unit;
  return true;
}

ImagePropertiesRecord GetImageProperties(TImage& image) {
  ImagePropertiesRecord properties;
  properties.name = image.mName;
  properties.xScale = image.mXScale;
  properties.yScale = image.mYScale;
  properties.sameScale = image.mXScale == image.mYScale;
  properties.unit = image.mCalibrationUnit;
  properties.realSpace = image.mIsRealSpace;
  properties.fourierOrder = image.mData->mStorageMode == kReciprocalSpaceStorage;
  properties.minimum = image.mData->Min();
  properties.maximum = image.mData->Max();
  // Reading the properties also writes to the image: its own mean and deviation are refreshed from
  // the array, which is why the parameter is not const.
  properties.mean = image.mMean = image.mData->Mean();
  properties.standardDeviation = image.mStandardDeviation = image.mData->Stdv();
  return properties;
}

// Returns true only when pixels were reordered; changes to name, scale, unit or space alone return
// false.
bool ApplyImageProperties(TImage& image, const ImagePropertiesRecord& properties) {
  image.SetName(properties.name);
  image.mXScale = properties.xScale;
  image.mYScale = properties.sameScale ? properties.xScale : properties.yScale;
  image.mCalibrationUnit = properties.unit;
  image.UpdateCalibrationUnitString();
  TArray& data = *image.mData;
  // A change between real and reciprocal space relabels the data without moving a pixel. The
  // requested Fourier order is not looked at in that call.
  if (properties.realSpace != image.mIsRealSpace) {
    image.mIsRealSpace = properties.realSpace;
    data.mStorageMode = properties.realSpace ? kRealSpaceStorage : kReciprocalSpaceStorage;
    return false;
  }
  if (properties.realSpace) return false;
  const bool fourier = data.mStorageMode == kReciprocalSpaceStorage;
  if (properties.fourierOrder == fourier) return false;
  if (properties.fourierOrder)
    data.ConvertToReciprocalSpaceStorage();
  else
    data.ConvertToRealSpaceStorage();
  return true;
}
