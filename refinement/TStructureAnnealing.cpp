#include "refinement/TStructureAnnealing.h"

#include "app/UserMessages.h"
#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "refinement/StructureTrials.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "specimen/RefinementState.h"

#include <cmath>
#include <cstdio>

TStructureAnnealing::TStructureAnnealing(TRefinementSimulation& simulation, TImage& experimental, TImage* sigma)
    : mSimulation(simulation), mExperimental(experimental), mSigma(sigma) {}

TStructureAnnealing::~TStructureAnnealing() = default;

std::unique_ptr<TImage> TStructureAnnealing::TakeFinal() { return std::move(mFinal); }

float TStructureAnnealing::CalculateMatchingEnergy(const TImage& calculated) {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  const FRect whole{0, 0, 1, 1};
  const FRect area = record.useComparisonArea ? record.comparisonArea : whole;
  float m = 0;
  if (gIncludeImageComparison) {
    auto* sim = const_cast<TImage*>(&calculated);
    sim->mData->mMean = TArray::kNotComputed;
    sim->mData->mStdDev = TArray::kNotComputed;
    if (record.comparisonMethod == 0) {
      m = 1.0f - RealSpaceXCoeffCompareFromArea(&mExperimental, sim, &area);
    } else if (record.comparisonMethod == 1) {
      sim->mMean = sim->mData->Mean(nullptr);
      sim->mStandardDeviation = sim->mData->Stdv(nullptr);
      m = ComputeImageChiSquare(&mExperimental, sim, mSigma, &area, 2 * static_cast<int>(gRefinementList.size()));
    }
  }
  record.energy = m;
  return m;
}

bool TStructureAnnealing::CalculateTrial() {
  if (gRelaxationParamRecord.target == 1) {
    if (!mSimulation.CalculateNewExitWaveFunction() || gAbort) return false;
    return mSimulation.CalculateNewImage(mCalculated.get()) && !gAbort;
  }
  const ComplexDataType type = gRelaxationParamRecord.target == 2   ? ComplexDataType::kAmplitude
                               : gRelaxationParamRecord.target == 3 ? ComplexDataType::kPhase
                                                                     : ComplexDataType::kComplex;
  return mSimulation.CalculateNewExitWaveFunction(mCalculated.get(), type) && !gAbort;
}

bool TStructureAnnealing::Start() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  if (!gIncludeImageComparison) {
    PutMessage("No refinement criteria have been specified");
    return false;
  }
  if (mExperimental.mWidth != mSimulation.mNx || mExperimental.mHeight != mSimulation.mNy ||
      (mSigma != nullptr && (mSigma->mWidth != mSimulation.mNx || mSigma->mHeight != mSimulation.mNy))) {
    PutMessage("The experimental image does not have the size of the calculation");
    return false;
  }
  try {
    mCalculated = std::make_unique<TImage>(mSimulation.mNx, mSimulation.mNy, nullptr,
                                           static_cast<float>(mSimulation.mSpecimen.GammaDegrees()));
  } catch (const TOutOfMemory&) {
    PutMessage("Unable to allocate space for the calculated image");
    return false;
  }
  gImageComparisonWeight = 1.0f;
  if (record.comparisonMethod == 0) mThreshold = 0.0001f;
  else if (record.comparisonMethod == 1) mThreshold = mSigma != nullptr ? 1.0f : 0.1f;
  else mThreshold = record.stopThreshold;
  record.stopThreshold = mThreshold;
  record.lastAcceptedEnergy = 10000000.0f;
  gMatchingEnergy = 10000000.0f;
  if (!mSimulation.CalculateInitialPotential()) {
    PutMessage("Error in CalculateNewPotential");
    return false;
  }
  const bool made = record.target == 1 ? mSimulation.CalculateInitialExitWaveFunction() &&
                                             mSimulation.CalculateNewImage(mCalculated.get())
                                       : CalculateTrial();
  if (!made) {
    PutMessage("Error in CalculateNewPotential");
    return false;
  }
  mFinal = std::make_unique<TImage>(*mCalculated);
  mFinal->mName = "Final";
  const float e = CalculateMatchingEnergy(*mCalculated);
  record.lastAcceptedEnergy = gMatchingEnergy = mPreviousMatchingEnergy = e;
  return true;
}

bool TStructureAnnealing::AcceptNewStructure() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  if (gIncludeImageComparison && !CalculateTrial()) return false;
  const float e = CalculateMatchingEnergy(*mCalculated);
  const float delta = e - record.lastAcceptedEnergy;
  bool accepted = true;
  if (!(delta <= 0)) {
    const float p = std::exp(-delta / record.temperature);
    accepted = p > ran1();
  }
  char status[200];
  int used = std::snprintf(status, sizeof status, "T=%.5f ", static_cast<double>(record.temperature));
  if (gIndex >= 0 && static_cast<std::size_t>(gIndex) < gRefinementList.size() &&
      !gRefinementList[static_cast<std::size_t>(gIndex)].atoms.empty()) {
    const std::int16_t a = gRefinementList[static_cast<std::size_t>(gIndex)].atoms.front();
    if (a >= 0 && static_cast<std::size_t>(a) < mSimulation.mSpecimen.atoms.size()) {
      const TPotentialAtom& atom = mSimulation.mSpecimen.atoms[static_cast<std::size_t>(a)];
      if (gRefinementFlag & TRefinementStep::kMoveX)
        used += std::snprintf(status + used, sizeof status - used, "x:%.3f ", atom.x + gDx);
      if (gRefinementFlag & TRefinementStep::kMoveY)
        used += std::snprintf(status + used, sizeof status - used, "y:%.3f ", atom.y + gDy);
      if (gRefinementFlag & TRefinementStep::kChangeThermal)
        used += std::snprintf(status + used, sizeof status - used, "dw:%.3f ", static_cast<double>(atom.thermal + gDdw));
      if (gRefinementFlag & TRefinementStep::kChangeOccupancy)
        used += std::snprintf(status + used, sizeof status - used, "oc:%.3f ",
                              static_cast<double>(atom.occupancy + gDocc));
    }
  }
  std::snprintf(status + used, sizeof status - used, accepted ? ",E=%.4f" : ",**E**=%.4f", static_cast<double>(e));
  WriteStatus(status);
  if (accepted) {
    record.lastAcceptedEnergy = e;
    gMatchingEnergy = mPreviousMatchingEnergy = e;
    return true;
  }
  record.energy = record.lastAcceptedEnergy;
  if (mPreviousMatchingEnergy != -1) gMatchingEnergy = mPreviousMatchingEnergy;
  return false;
}

bool TStructureAnnealing::Run() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  const long groups = static_cast<long>(gRefinementList.size());
  const long maxTrials = 2 * groups * record.trialsPerGroup;
  const long maxAccepted = 2 * groups * record.acceptancesPerGroup;
  const float a = mSimulation.GetA(), b = mSimulation.GetB(), c = mSimulation.GetC();
  long logLines = 0;
  record.temperature = record.startTemperature;
  auto above = [this] { return gMatchingEnergy >= gImageComparisonWeight * mThreshold; };
  if (!above() || !(record.startTemperature > record.endTemperature) || groups < 1) return true;
  do {
    record.trialCount = 0;
    int accepted = 0;
    while (above() && maxTrials > 0) {
      const TTrialChange trial = ModifyStructure(gRefinementList, record, a, b, c);
      if (!mSimulation.CalculateNewPotential(trial.group, trial.dx, trial.dy, trial.dz, trial.ddw, trial.docc)) break;
      if (gAbort) break;
      gIndex = static_cast<std::int16_t>(trial.group);
      gDx = trial.dx, gDy = trial.dy, gDz = trial.dz, gDdw = trial.ddw, gDocc = trial.docc;
      if (AcceptNewStructure()) {
        mSimulation.SavePotential();
        mSimulation.AcceptTrial(trial.group, trial);
        *mFinal = *mCalculated;
        mFinal->mName = "Final";
        ++accepted;
        ++mAcceptedTotal;
        if (onAccepted) onAccepted();
        if (onLogLine) onLogLine(++logLines, accepted, record.energy);
        if (accepted > maxAccepted) break;
      } else {
        if (gAbort) break;
        mSimulation.RestorePotential();
      }
      ++record.trialCount;
      if (record.trialCount >= maxTrials) break;
    }
    if (gAbort) {
      mSimulation.RestorePotential();
      return false;
    }
    if (accepted == 0) break;
    record.temperature *= record.coolingFactor;
  } while (above() && record.temperature > record.endTemperature);
  return true;
}
