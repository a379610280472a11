#include "refinement/TRefinementSimulation.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "multislice/MultisliceStep.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "refinement/StructureTrials.h"
#include "specimen/ProjectedPotential.h"
#include "specimen/RefinementState.h"

#include <algorithm>
#include <vector>

TSimulation* gSavedSimulation = nullptr;
TRefinementSimulation* gRefinementSimulation = nullptr;

namespace {

TSimulationSpecimen Detached(TSimulationSpecimen specimen) {
  specimen.source = nullptr;
  return specimen;
}

TSimulationMicroscope Detached(TSimulationMicroscope microscope) {
  microscope.source = nullptr;
  return microscope;
}

}  // namespace

TRefinementSimulation::TRefinementSimulation(const TSimulation& source, bool ownTransmission)
    : TSimulation(Detached(source.mSpecimen), Detached(source.mMicroscope),
                  source.mFolder / (source.mBaseName + ".refinement")),
      mOwnTransmission(ownTransmission) {
  const TDisplayGlobalsKeeper keep;
  source.CopyWorkerFields(*this);
  mCalculationState = source.mCalculationState;
  mNumPotentialSlices = 1;
  mStoreAmplitudes = false;
  m3DPotential = false;
  mCurrentThickness = mThicknessStart;
  mCurrentFocus = mFocusStart;
  mSavedMicroscope = mMicroscope;
  mSavedTilt = mCrystalTilt;
  try {
    mPotential = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    if (mOwnTransmission) mTransmission = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mImage = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mWave = std::make_unique<TArray>(mNx, mNy, kComplexArray);
    mPropagator = std::make_unique<TArray>(mNx, mNy, kComplexArray);
  } catch (const TOutOfMemory&) {
    FreeWorkArrays();
    mTransmission.reset();
    return;
  }
  mBuffersReady = mNx > 0 && mNy > 0;
}

TRefinementSimulation::~TRefinementSimulation() = default;

bool TRefinementSimulation::StructurePotential(TArray& out) const {
  TPotentialRequest request;
  request.slabCount = 1;
  request.slab = 0;
  request.transform = false;
  return CalculateProjectedPotential(out, mSpecimen.potentialCell, mSpecimen.atoms, mSpecimen.scatteringFactors,
                                     request);
}

bool TRefinementSimulation::CalculateInitialPotential() {
  if (!mBuffersReady) return false;
  if (!StructurePotential(*mPotential)) return false;
  try {
    mSavedPotential = std::make_unique<TArray>(*mPotential);
  } catch (const TOutOfMemory&) {
    return false;
  }
  mGratingStale = true;
  return true;
}

bool TRefinementSimulation::CalculateNewPotential(long group, float dx, float dy, float dz, float ddw, float docc) {
  if (!mBuffersReady || !mSavedPotential) return false;
  if (group < 0 || static_cast<std::size_t>(group) >= gRefinementList.size()) {
    PutMessage("The refinement step to move does not exist.");
    return false;
  }
  const TRefinementStep& step = gRefinementList[static_cast<std::size_t>(group)];
  gRefinementFlag = step.flags.empty() ? 0 : step.flags.front();
  // The change: each moved atom with its new place, B and occupancy, less the atom as it is.
  std::vector<TPotentialAtom> change;
  for (std::size_t n = 0; n < step.atoms.size(); ++n) {
    const std::int16_t index = step.atoms[n];
    if (index < 0 || static_cast<std::size_t>(index) >= mSpecimen.atoms.size()) continue;
    const std::uint8_t f = n < step.flags.size() ? step.flags[n] : 0;
    TPotentialAtom before = mSpecimen.atoms[static_cast<std::size_t>(index)], after = before;
    if (f & TRefinementStep::kMoveX) after.x += dx;
    if (f & TRefinementStep::kMoveY) after.y += dy;
    if (f & TRefinementStep::kMoveZ) after.z += dz;
    if (f & TRefinementStep::kChangeThermal) after.thermal = std::max(0.0f, after.thermal + ddw);
    if (f & TRefinementStep::kChangeOccupancy) after.occupancy = std::max(0.0f, after.occupancy + docc);
    before.occupancy = -before.occupancy;
    change.push_back(after);
    change.push_back(before);
  }
  TPotentialRequest request;
  request.zLow = -1e30, request.zHigh = 1e30;
  request.transform = false;
  if (!mPotential->mIsComplex) mPotential->MakeComplex();
  if (!CalculateProjectedPotential(*mPotential, mSpecimen.potentialCell, change, mSpecimen.scatteringFactors, request))
    return false;
  *mPotential += *mSavedPotential;
  mGratingStale = true;
  return true;
}

void TRefinementSimulation::AcceptTrial(long group, const TTrialChange& trial) {
  if (group < 0 || static_cast<std::size_t>(group) >= gRefinementList.size()) return;
  ReplaceStructureWithNew(std::span<TPotentialAtom>(mSpecimen.atoms), gRefinementList[static_cast<std::size_t>(group)],
                          trial);
}

void TRefinementSimulation::SavePotential() {
  if (mSavedPotential && mPotential) *mSavedPotential = *mPotential;
}

void TRefinementSimulation::RestorePotential() {
  if (mSavedPotential && mPotential) *mPotential = *mSavedPotential;
  mGratingStale = true;
}

void TRefinementSimulation::SaveWavefunction() {
  if (!mWave) return;
  if (mSavedWave) *mSavedWave = *mWave;
  else mSavedWave = std::make_unique<TArray>(*mWave);
}

void TRefinementSimulation::RestoreExitWavefunction() {
  if (mSavedWave && mWave) *mWave = *mSavedWave;
}

void TRefinementSimulation::SaveParameters() {
  mSavedTilt = mCrystalTilt;
  mSavedThickness = mCurrentThickness;
  mSavedFocus = mCurrentFocus;
  mSavedMicroscope = mMicroscope;
}

void TRefinementSimulation::RestoreParameters() {
  if (!(mCrystalTilt == mSavedTilt)) mPropagatorStale = true;
  mCrystalTilt = mSavedTilt;
  mCurrentThickness = mSavedThickness;
  mCurrentFocus = mSavedFocus;
  mMicroscope = mSavedMicroscope;
}

void TRefinementSimulation::PrepareSlices() {
  mNumSlices = static_cast<std::int16_t>(mSliceThickness > 0 ? numeric::near(mCurrentThickness / mSliceThickness) : 0);
  mWavelength = mMicroscope.wavelength;
  TArray* grating = mOwnTransmission ? mTransmission.get() : mPotential.get();
  if (mGratingStale) {
    // The potential is kept as its Fourier coefficients, so a trial only adds the change of its
    // atoms; the grating takes it to real space.
    if (mOwnTransmission) *mTransmission = *mPotential;
    grating->IFFT(true, false);
    grating->mStorageMode = kRealSpaceStorage;
    CalculatePhaseGrating(grating);
    mGratingStale = false;
  }
  if (mPropagatorStale) {
    CalculatePropagator();
    mPropagatorStale = false;
  }
}

bool TRefinementSimulation::RunSlices() {
  const TArray& grating = mOwnTransmission ? *mTransmission : *mPotential;
  *mWave = 1.0f;
  for (int n = 0; n < mNumSlices; ++n) {
    ProcessEvents();
    if (gAbort) return false;
    if (!MultisliceStep(*mWave, grating, *mPropagator)) return false;
  }
  return true;
}

bool TRefinementSimulation::CalculateInitialExitWaveFunction() {
  if (!CalculateNewExitWaveFunction()) return false;
  if (!mSavedWave) SaveWavefunction();
  return mSavedWave != nullptr;
}

bool TRefinementSimulation::CalculateNewExitWaveFunction() {
  if (!mBuffersReady) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
  mWave->FFT();
  return true;
}

bool TRefinementSimulation::CalculateNewExitWaveFunction(TImage* image, ComplexDataType type) {
  if (!mBuffersReady || image == nullptr) return false;
  PrepareSlices();
  if (!RunSlices()) return false;
  TArray wave(*mWave);
  if (type == ComplexDataType::kAmplitude) wave.Modulus();
  else if (type == ComplexDataType::kPhase) wave.Phase(true);
  const bool complex = type == ComplexDataType::kComplex;
  if (image->mWidth != mNx || image->mHeight != mNy || image->mData->mIsComplex != complex) {
    *image = TImage(mNx, mNy);
  }
  image->SetData(wave.mData, complex ? ImageDataType::kComplex32 : ImageDataType::kFloat32);
  image->mZeroMean = false;
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  image->FlipVertical();
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  return true;
}

bool TRefinementSimulation::CalculateNewImage(TImage* image) {
  if (!mBuffersReady || image == nullptr) return false;
  if (!SetImageReflections()) return false;
  ProcessEvents();
  if (gAbort) return false;
  mWavelength = mMicroscope.wavelength;
  if (mLinearImaging) {
    ApplyKinematicalLens(false);
    if (gAbort) return false;
    mImage->IFFT(true, false);
    mImage->Intensity(false);
  } else {
    ApplyLens(false);
    if (gAbort) return false;
    mImage->IFFT(true, false);
    mImage->ConvertToFloat();
  }
  if (image->mWidth != mNx || image->mHeight != mNy || image->mData->mIsComplex) *image = TImage(mNx, mNy);
  image->SetData(mImage->mData, ImageDataType::kFloat32);
  image->mZeroMean = false;
  image->FlipVertical();
  image->mGamma = static_cast<float>(mSpecimen.GammaDegrees());
  mImage->MakeComplex();
  return true;
}
