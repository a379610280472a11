// Live control of one simulated image: the private simulation keeps the gratings, propagator,
// exit wave and beam list of its image and recomputes the image for new lens values, tilt or
// thickness.

#include <cmath>
#include <cstdio>

#include "app/UserMessages.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "multislice/TSimulation.h"

// Prepares the arrays, gratings and transformed exit wave once, then answers lens, tilt and
// thickness changes from memory. A lens change reruns the lens step on the beams already set; a
// thickness change carries a fresh plane wave through the kept gratings, and a tilt change refills
// the propagator before doing the same. InitializeLiveMicroscopeControl has to succeed before the
// updates are used: without its arrays the lens update returns silently and the other two return
// false.
bool TSimulation::MakeLiveArrays() {
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    PutMessage("Out of Memory");
    FreeWorkArrays();
    return false;
  }
  mPhasePlateTransfer = PhasePlateTransfer();
  return true;
}

bool TSimulation::InitializeLiveMicroscopeControl(const TLiveImageInfo& info) {
  long thicknessIndex = 0;
  if (info.kind == DisplayObjectType::kDisplayImage) {
    // An image number counts from 1 with focus running fastest. With 3 focus values, image 5 gives
    // n = 4, so focus index 1 and thickness index 1; a number below 1 is taken as image 1.
    const long n = std::max(1L, info.number) - 1;
    const long focusIndex = n % std::max<long>(1, mNumFocus);
    thicknessIndex = n / std::max<long>(1, mNumFocus);
    mCurrentFocus = mMicroscope.focusStart = float(focusIndex) * mFocusStep + mFocusStart;
    mCurrentThickness = float(thicknessIndex) * mThicknessStep + mThicknessStart;
  } else {
    mCurrentThickness = info.thickness;
    thicknessIndex = mThicknessStep != 0 ? std::lround((info.thickness - mThicknessStart) / mThicknessStep) : 0;
  }
  thicknessIndex = std::clamp<long>(thicknessIndex, 0, std::max<long>(0, mNumThickness - 1));
  mLiveGratings.clear();
  if (!MakeLiveArrays()) return false;
  if (!OpenPotentialFile(FileCode::kRead)) {
    PutMessage("Unable to open the Potential File");
    FreeWorkArrays();
    return false;
  }
  // Every distinct slice's grating is kept, so updates read no files.
  for (int i = 0; i < std::max<int>(1, mNumPotentialSlices); ++i) {
    if (!LoadPotential(i)) {
      PutMessage("Unable to read the Potential File");
      ClosePotentialFile();
      FreeWorkArrays();
      mLiveGratings.clear();
      return false;
    }
    CalculatePhaseGrating();
    // A copy is stored because the next LoadPotential and CalculatePhaseGrating reuse mPotential
    // in place.
    mLiveGratings.push_back(std::make_unique<TArray>(*mPotential));
  }
  ClosePotentialFile();
  CalculatePropagator();
  if (!OpenExitWaveFunctionFile(FileCode::kRead) || !LoadExitWaveFunction(int(thicknessIndex))) {
    PutMessage("Unable to open the exit wavefunction File");
    CloseExitWaveFunctionFile();
    FreeWorkArrays();
    mLiveGratings.clear();
    return false;
  }
  CloseExitWaveFunctionFile();
  // SetImageReflections is called with the wave in reciprocal space, here and in FinishLiveUpdate
  // alike.
  mWave->FFT();
  if (info.kind == DisplayObjectType::kDisplayImage && !SetImageReflections()) {
    FreeWorkArrays();
    mLiveGratings.clear();
    return false;
  }
  return true;
}

void TSimulation::UpdateLiveMicroscopeImage(DisplayObjectType type) {
  if (type != DisplayObjectType::kDisplayImage || !mImage || !mLensWork) return;
  mCurrentFocus = mMicroscope.focusStart;
  mImage->MakeComplex();
  // The linear path squares the wave after the inverse transform, while the other path gets its
  // image from the transform directly and just drops to real values.
  if (mLinearImaging) {
    ApplyKinematicalLens(false);
    mImage->IFFT(true, false);
    mImage->Intensity(false);
  } else {
    ApplyLens(false);
    mImage->IFFT(true, false);
    mImage->ConvertToFloat();
  }
}

bool TSimulation::UpdateLiveTiltImage(DisplayObjectType type) {
  // Tilt enters through the propagator alone, so the kept gratings stay valid and the wave is
  // rerun from the entrance face.
  CalculatePropagator();
  return UpdateLiveThicknessImage(type);
}

bool TSimulation::UpdateLiveThicknessImage(DisplayObjectType type) {
  if (!mWave || !mImage || !mPropagator || mLiveGratings.empty()) return false;
  *mWave = 1.0f;
  // The thickness is rounded to whole slices, at least one: 100 Å in slices of 1.96 Å is 51.02, so
  // 51 steps. Gratings repeat cyclically, so with 4 of them slice index 5 takes grating 1.
  const long slices = std::max(1L, mSliceThickness > 0 ? long(numeric::near(mCurrentThickness / mSliceThickness)) : 1L);
  for (long b = 0; b < slices; ++b) {
    mCurrentSlice = std::int16_t(std::min<long>(b, 32767));
    if (!MultisliceStep(*mWave, *mLiveGratings[std::size_t(b) % mLiveGratings.size()], *mPropagator)) return false;
  }
  return FinishLiveUpdate(type);
}

bool TSimulation::FinishLiveUpdate(DisplayObjectType type) {
  switch (type) {
    case DisplayObjectType::kDisplayExitWaveComplex:
    case DisplayObjectType::kDisplayExitWaveIntensity:
    case DisplayObjectType::kDisplayExitWaveAmplitude:
    case DisplayObjectType::kDisplayExitWavePhase:
      *mImage = *mWave;
      // The image has taken its real-space copy by now; transforming mWave leaves it in the state
      // that setup leaves it in.
      mWave->FFT();
      if (gExitWFResolutionLimited && gExitWFResolution != mGMax) {
        mImage->FFT();
        LimitResolution(*mImage, Metric(), gExitWFResolution);
        mImage->IFFT(true, true);
      }
      if (type == DisplayObjectType::kDisplayExitWaveIntensity) mImage->Intensity(false);
      if (type == DisplayObjectType::kDisplayExitWaveAmplitude) mImage->Modulus();
      if (type == DisplayObjectType::kDisplayExitWavePhase) mImage->Phase(gExitWavePhaseScaleZeroToTwoPi);
      return true;
    case DisplayObjectType::kDisplayImage:
      mWave->FFT();
      if (!SetImageReflections()) return false;
      UpdateLiveMicroscopeImage(type);
      return true;
    default:
      return true;
  }
}
