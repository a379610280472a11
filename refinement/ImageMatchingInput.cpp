/*
 * Fetches one simulated image or exit wave from gCurrentSimulation and places it in a working
 * image. Both readers check the simulation, the image and the index first, then share
 * PutIntoImage, which relies on those checks when it dereferences the simulation.
 */
#include "refinement/ImageMatchingInput.h"

#include "image/TImage.h"
#include "multislice/TSimulation.h"
#include "numeric/TArray.h"

#include <memory>

namespace {

// Puts the calculation's array into the image (its size taken over when it differs) with the
// sampling the flag asks for.
bool PutIntoImage(TImage* image, std::unique_ptr<TArray> array, bool onGrid) {
  if (!array || array->IsEmpty()) return false;
  const bool complex = array->mIsComplex;
  // A new size needs a new array. The display pointer does not own its data, so it must be set
  // again once the old array is gone.
  if (image->mWidth != array->mWidth || image->mHeight != array->mHeight) {
    image->mData = std::make_unique<TArray>(array->mWidth, array->mHeight, complex ? kComplexArray : kRealArray);
    image->mDisplayArray = image->mData.get();
    image->mWidth = array->mWidth;
    image->mHeight = array->mHeight;
  }
  image->SetData(array->mData, complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  if (onGrid) {
    image->mKeepSimulationSampling = true;
    return true;
  }
  image->mKeepSimulationSampling = false;
  const TSimulation& simulation = *gCurrentSimulation;
  // Both counts are divisors, so without them the pixels are still delivered but the calibration
  // is skipped. A 40 Å cell over 512 pixels gives about 0.078 Å per pixel.
  if (simulation.mNx > 0 && simulation.mNy > 0) {
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    image->mXScale = static_cast<float>(simulation.GetA() / static_cast<double>(simulation.mNx));
    image->mYScale = static_cast<float>(simulation.GetB() / static_cast<double>(simulation.mNy));
    image->UpdateCalibrationUnitString();
    image->AdjustSampling();
  }
  return true;
}

}  // namespace

bool ReadImageFromCalculation(TImage* image, short n, bool onGrid) {
  if (image == nullptr || gCurrentSimulation == nullptr || n < 0) return false;
  return PutIntoImage(image, gCurrentSimulation->ImageLoadImage(n, DataSpace::kRealSpace), onGrid);
}

bool ReadExitWaveFromCalculation(TImage* image, ExitWaveMode mode, short n, bool onGrid) {
  if (image == nullptr || gCurrentSimulation == nullptr || n < 0) return false;
  // Any mode other than amplitude or phase fetches the complex wave.
  const DisplayObjectType kind = mode == ExitWaveMode::kAmplitude ? DisplayObjectType::kDisplayExitWaveAmplitude
                                 : mode == ExitWaveMode::kPhase   ? DisplayObjectType::kDisplayExitWavePhase
                                                                  : DisplayObjectType::kDisplayExitWaveComplex;
  return PutIntoImage(image, gCurrentSimulation->ImageLoadExitWaveFunction(n, kind, DataSpace::kRealSpace), onGrid);
}
