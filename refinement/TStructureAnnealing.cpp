/*
 * Refines a structure by simulated annealing: Start checks the inputs, simulates the starting
 * state and records its energy, then Run proposes trials, has them scored and keeps or undoes them
 * while the temperature falls. Start must have succeeded before Run, since it sets mThreshold and
 * the accepted energies that trials are measured from. The trial being scored travels through
 * globals: Run publishes gIndex, gDx and the other changes, and ChemicalTerms reads them. The
 * chemical energies and the stored previous values use -1 to mean that nothing has been computed
 * yet.
 */
#include "refinement/TStructureAnnealing.h"

#include "app/UserMessages.h"
#include "image/ImageMatching.h"
#include "image/TImage.h"
#include "numeric/RandomNumbers.h"
#include "numeric/TArray.h"
#include "refinement/StructureTrials.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "specimen/RefinementEnergies.h"
#include "specimen/RefinementState.h"
#include "app/StopRequests.h"
#include "platform/NumberText.h"

#include <cmath>
#include <cstdio>

// Both references and the sigma pointer are kept, not copied, so the simulation and the images
// must outlive this object.
TStructureAnnealing::TStructureAnnealing(TRefinementSimulation& simulation, TImage& experimental, TImage* sigma)
    : mSimulation(simulation), mExperimental(experimental), mSigma(sigma) {}

// Defined here because the header only declares TImage, and destroying the unique_ptr members
// needs the complete type.
TStructureAnnealing::~TStructureAnnealing() = default;

// Ownership passes to the caller, so a second call returns null; Run tests mFinal before copying
// into it.
std::unique_ptr<TImage> TStructureAnnealing::TakeFinal() { return std::move(mFinal); }

// Sums the chosen bond terms for the specimen's atoms with the published trial. It also writes the
// global chemical energies, which AcceptNewStructure afterwards commits or puts back, so a call is
// not free of side effects.
float TStructureAnnealing::ChemicalTerms() {
  if (!gIncludeBondDistances && !gIncludeBondValenceSum) return 0;
  std::vector<TCellAtom> atoms;
  atoms.reserve(mSimulation.mSpecimen.atoms.size());
  for (const TPotentialAtom& p : mSimulation.mSpecimen.atoms) {
    TCellAtom atom;
    atom.x = p.x, atom.y = p.y, atom.z = p.z;
    atom.atomicNumber = p.atomicNumber;
    atom.thermal = p.thermal;
    atom.occupancy = p.occupancy;
    atoms.push_back(atom);
  }
  const double a = mSimulation.GetA(), b = mSimulation.GetB(), c = mSimulation.GetC();
  // With symmetry elements the trial is in the atoms already and every atom may have moved, so
  // both terms are evaluated in full; the chemical change is then measured from the accepted
  // energy.
  std::vector<TRefinementStep> everyAtom;
  std::span<const TRefinementStep> steps = gRefinementList;
  TTrialMove move{gIndex, gDx, gDy, gDz, gDdw, gDocc};
  if (gUseSymmetryElements) {
    // A single step listing every atom index replaces the refinement groups, and the default move
    // replaces the published one, so that a displacement already present in the atoms is not
    // handed over a second time.
    everyAtom.resize(1);
    for (std::size_t i = 0; i < atoms.size(); ++i) everyAtom[0].atoms.push_back(static_cast<std::int16_t>(i));
    steps = everyAtom;
    move = TTrialMove();
  }
  float e = 0;
  if (gIncludeBondDistances) {
    if (gChemicalBondData.empty()) {
      gChemicalEnergy = gChangeInChemicalEnergy = 0;
    } else if (gUseSymmetryElements) {
      const float full = static_cast<float>(ChemicalEnergyOf(atoms, a, b, c));
      // The first call after Start's reset adopts the full energy as the accepted one, giving a
      // change of 0. Later, an accepted energy of 12 and a trial total of 15 give a change of 3,
      // and the term is 12 + 3 = 15.
      if (gChemicalEnergy == -1) gChemicalEnergy = full;
      gChangeInChemicalEnergy = full - gChemicalEnergy;
    } else {
      // The full sum is needed only once; after that each trial costs just the evaluation of its
      // change.
      if (gChemicalEnergy == -1) gChemicalEnergy = static_cast<float>(ChemicalEnergyOf(atoms, a, b, c));
      gChangeInChemicalEnergy = static_cast<float>(ChemicalEnergyChange(atoms, a, b, c, steps, move));
    }
    e += gChemicalEnergy + gChangeInChemicalEnergy;
  }
  if (gIncludeBondValenceSum && gCalculateBondStrengths) {
    // False for the first evaluation, while the energy is still -1, and with symmetry elements,
    // where the move is the default one.
    const bool trial = gBondValenceEnergy != -1 && !gUseSymmetryElements;
    gBondValenceEnergy = static_cast<float>(BondValenceEnergyOf(atoms, a, b, c, steps, move, trial));
    // Seeds the accepted value once; from then on only an accepted trial replaces it.
    if (gLastBondValenceEnergy == -1) gLastBondValenceEnergy = gBondValenceEnergy;
    e += gBondValenceSumWeight * gBondValenceEnergy;
  }
  return e;
}

// Scores the image and the structure together; lower is better. Acceptance uses the sum, but the
// image term is also returned alone because Run's stop test looks only at that part.
float TStructureAnnealing::CalculateMatchingEnergy(const TImage* calculated, float& matching) {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  const FRect whole{0, 0, 1, 1};
  const FRect area = record.useComparisonArea ? record.comparisonArea : whole;
  float m = 0;
  if (gIncludeImageComparison && calculated != nullptr) {
    auto* sim = const_cast<TImage*>(calculated);
    // The pixels are rewritten for each trial, so the cached statistics are marked as not
    // computed; otherwise the new image could be scored with the mean and deviation of the
    // previous one.
    sim->mData->mMean = TArray::kNotComputed;
    sim->mData->mStdDev = TArray::kNotComputed;
    if (record.comparisonMethod == 0) {
      // Turns a similarity into an energy: a coefficient of 1 gives 0, and 0.97 gives 0.03.
      m = 1.0f - RealSpaceXCoeffCompareFromArea(&mExperimental, sim, &area);
    } else if (record.comparisonMethod == 1) {
      sim->mMean = sim->mData->Mean(nullptr);
      sim->mStandardDeviation = sim->mData->Stdv(nullptr);
      m = ComputeImageChiSquare(&mExperimental, sim, mSigma, &area, 2 * static_cast<int>(gRefinementList.size()));
    }
  }
  matching = m;
  const float e = m + ChemicalTerms();
  record.energy = e;
  return e;
}

// Fills mCalculated from the current potential, so it may be called only when the image term is on
// and Start has allocated the image. Target 1 goes through the exit wave to an image, while the
// other targets write the chosen part of the wave directly. A stop request counts as failure,
// which keeps the result from being scored.
bool TStructureAnnealing::CalculateTrial() {
  const std::stop_token& runStop = mStop;
  if (gRelaxationParamRecord.target == 1) {
    if (!mSimulation.CalculateNewExitWaveFunction() || runStop.stop_requested()) return false;
    return mSimulation.CalculateNewImage(mCalculated.get()) && !runStop.stop_requested();
  }
  const ComplexDataType type = gRelaxationParamRecord.target == 2   ? ComplexDataType::kAmplitude
                               : gRelaxationParamRecord.target == 3 ? ComplexDataType::kPhase
                                                                     : ComplexDataType::kComplex;
  return mSimulation.CalculateNewExitWaveFunction(mCalculated.get(), type) && !runStop.stop_requested();
}

// Prepares a run in a fixed order: checks, allocation, reset of the shared energies, first
// simulation, first score. The reset must precede the score, which turns the -1 marks into
// starting values.
bool TStructureAnnealing::Start() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  const bool image = gIncludeImageComparison;
  if (!image && !gIncludeBondDistances && !gIncludeBondValenceSum) {
    PutMessage("No refinement criteria have been specified");
    return false;
  }
  if (image && (mExperimental.mWidth != mSimulation.mNx || mExperimental.mHeight != mSimulation.mNy ||
                (mSigma != nullptr && (mSigma->mWidth != mSimulation.mNx || mSigma->mHeight != mSimulation.mNy)))) {
    PutMessage("The experimental image does not have the size of the calculation");
    return false;
  }
  // The basis is saved right after it is taken; Run calls DeleteSavedBasis on each of its exits.
  if (gUseSymmetryElements) {
    if (!mSimulation.TakeRefinementBasis()) return false;
    SaveBasis();
  }
  if (image) {
    try {
      mCalculated = std::make_unique<TImage>(mSimulation.mNx, mSimulation.mNy, nullptr,
                                             static_cast<float>(mSimulation.mSpecimen.GammaDegrees()));
    } catch (const TOutOfMemory&) {
      PutMessage("Unable to allocate space for the calculated image");
      return false;
    }
  }
  // With weight 0 the stop test compares an image term of 0 with 0 and stays true, so a run on
  // bond terms alone ends by temperature, lack of acceptances or a stop request.
  gImageComparisonWeight = image ? 1.0f : 0.0f;
  // Methods 0 and 1 replace the record's own threshold; only other values of the method keep it.
  // For method 0, 0.0001 lets the run end once the coefficient exceeds 0.9999.
  if (record.comparisonMethod == 0) mThreshold = 0.0001f;
  else if (record.comparisonMethod == 1) mThreshold = mSigma != nullptr ? 1.0f : 0.1f;
  else mThreshold = record.stopThreshold;
  record.stopThreshold = mThreshold;
  record.lastAcceptedEnergy = 10000000.0f;
  gMatchingEnergy = 10000000.0f;
  gChemicalEnergy = -1;
  gChangeInChemicalEnergy = 0;
  gBondValenceEnergy = gLastBondValenceEnergy = -1;
  // No trial is published, so the first energy is that of the unchanged structure; shifts left
  // from an earlier run would distort it.
  gIndex = -1;
  gDx = gDy = gDz = gDdw = gDocc = 0;
  // Symmetric trials regenerate the atoms and their potential, with or without the image term.
  if ((image || gUseSymmetryElements) && !mSimulation.CalculateInitialPotential()) {
    PutMessage("Error in CalculateNewPotential");
    return false;
  }
  if (image) {
    const bool made = record.target == 1 ? mSimulation.CalculateInitialExitWaveFunction() &&
                                               mSimulation.CalculateNewImage(mCalculated.get())
                                         : CalculateTrial();
    if (!made) {
      PutMessage("Error in CalculateNewPotential");
      return false;
    }
    // Gives TakeFinal an image even when no trial is ever accepted.
    mFinal = std::make_unique<TImage>(*mCalculated);
    mFinal->mName = "Final";
  }
  float m = 0;
  const float e = CalculateMatchingEnergy(mCalculated.get(), m);
  record.lastAcceptedEnergy = e;
  gMatchingEnergy = mPreviousMatchingEnergy = m;
  // With the bond-distance term off this is -1 + 0, so the mark survives and a rejection later
  // skips the restore.
  gChemicalEnergy += gChangeInChemicalEnergy;
  gChangeInChemicalEnergy = 0;
  mPreviousChemicalEnergy = gChemicalEnergy;
  return true;
}

// Expects the trial's potential and the published globals to be in place. A false result can mean
// a rejected trial, a failed simulation or a stop; in the last two cases it returns before any
// energy is changed.
bool TStructureAnnealing::AcceptNewStructure() {
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  if (gIncludeImageComparison && !CalculateTrial()) return false;
  float m = 0;
  const float e = CalculateMatchingEnergy(mCalculated.get(), m);
  const float delta = e - record.lastAcceptedEnergy;
  bool accepted = true;
  // A rise is accepted with probability exp(-delta / T): at T = 0.01 a rise of 0.005 gives about
  // 0.61. The negated test sends a not-a-number energy here too, where the comparison with ran1
  // fails and the trial is rejected.
  if (!(delta <= 0)) {
    const float p = std::exp(-delta / record.temperature);
    accepted = p > ran1();
  }
  char status[200];
  int used = platform::FormatInto(status, sizeof status, "T=%.5f ", static_cast<double>(record.temperature));
  // Only the first atom of the group is reported, with the trial's change added to its stored
  // value; the tests keep an unset index or an empty group from being used.
  if (gIndex >= 0 && static_cast<std::size_t>(gIndex) < gRefinementList.size() &&
      !gRefinementList[static_cast<std::size_t>(gIndex)].atoms.empty()) {
    const std::int16_t a = gRefinementList[static_cast<std::size_t>(gIndex)].atoms.front();
    if (a >= 0 && static_cast<std::size_t>(a) < mSimulation.mSpecimen.atoms.size()) {
      const TPotentialAtom& atom = mSimulation.mSpecimen.atoms[static_cast<std::size_t>(a)];
      if (gRefinementFlag & TRefinementStep::kMoveX)
        used += platform::FormatInto(status + used, sizeof status - used, "x:%.3f ", atom.x + gDx);
      if (gRefinementFlag & TRefinementStep::kMoveY)
        used += platform::FormatInto(status + used, sizeof status - used, "y:%.3f ", atom.y + gDy);
      if (gRefinementFlag & TRefinementStep::kChangeThermal)
        used += platform::FormatInto(status + used, sizeof status - used, "dw:%.3f ",
                                     static_cast<double>(atom.thermal + gDdw));
      if (gRefinementFlag & TRefinementStep::kChangeOccupancy)
        used += platform::FormatInto(status + used, sizeof status - used, "oc:%.3f ",
                                     static_cast<double>(atom.occupancy + gDocc));
    }
  }
  platform::FormatInto(status + used, sizeof status - used, accepted ? ",E=%.4f" : ",**E**=%.4f",
                       static_cast<double>(e));
  WriteStatus(status);
  if (accepted) {
    record.lastAcceptedEnergy = e;
    gMatchingEnergy = mPreviousMatchingEnergy = m;
    gLastBondValenceEnergy = gBondValenceEnergy;
    // Folds the trial's change into the accepted energy and clears it, so their sum still equals
    // the accepted term.
    gChemicalEnergy += gChangeInChemicalEnergy;
    gChangeInChemicalEnergy = 0;
    mPreviousChemicalEnergy = gChemicalEnergy;
    return true;
  }
  // Withdraws the trial's energies so that the next trial is measured from the last accepted
  // state; a stored -1 means there is nothing to restore.
  record.energy = record.lastAcceptedEnergy;
  if (mPreviousMatchingEnergy != -1) gMatchingEnergy = mPreviousMatchingEnergy;
  if (mPreviousChemicalEnergy != -1) gChemicalEnergy = mPreviousChemicalEnergy;
  gChangeInChemicalEnergy = 0;
  if (gLastBondValenceEnergy != -1) gBondValenceEnergy = gLastBondValenceEnergy;
  return false;
}

bool TStructureAnnealing::Run(std::stop_token stop) {
  mStop = std::move(stop);
  const std::stop_token& runStop = mStop;
  TRelaxationParamRecord& record = gRelaxationParamRecord;
  const long groups = static_cast<long>(gRefinementList.size());
  // Limits per temperature: 3 groups with 25 trials and 5 acceptances each allow 150 trials and 30
  // acceptances. The acceptance test is a strict comparison, so the 31st one ends the temperature.
  const long maxTrials = 2 * groups * record.trialsPerGroup;
  const long maxAccepted = 2 * groups * record.acceptancesPerGroup;
  const float a = mSimulation.GetA(), b = mSimulation.GetB(), c = mSimulation.GetC();
  long logLines = 0;
  record.temperature = record.startTemperature;
  auto above = [this] { return gMatchingEnergy >= gImageComparisonWeight * mThreshold; };
  if (!above() || !(record.startTemperature > record.endTemperature) || groups < 1) {
    DeleteSavedBasis();
    return true;
  }
  do {
    record.trialCount = 0;
    int accepted = 0;
    while (above() && maxTrials > 0) {
      const TTrialChange trial = ModifyStructure(gRefinementList, record, a, b, c);
      // Symmetric trials need this call even without the image term, because it regenerates the
      // atoms that ChemicalTerms reads.
      if (gIncludeImageComparison || gUseSymmetryElements) {
        if (!mSimulation.CalculateNewPotential(trial.group, trial.dx, trial.dy, trial.dz, trial.ddw, trial.docc))
          break;
      } else {
        ProcessEvents();
      }
      if (runStop.stop_requested()) break;
      // Must come before AcceptNewStructure, which scores and reports the trial from these
      // globals.
      gIndex = static_cast<std::int16_t>(trial.group);
      gDx = trial.dx, gDy = trial.dy, gDz = trial.dz, gDdw = trial.ddw, gDocc = trial.docc;
      if (AcceptNewStructure()) {
        mSimulation.SavePotential();
        mSimulation.AcceptTrial(trial.group, trial);
        if (mFinal && mCalculated) {
          *mFinal = *mCalculated;
          mFinal->mName = "Final";
        }
        ++accepted;
        ++mAcceptedTotal;
        // Called after the structure, the final image and the counts are updated, so listeners see
        // the accepted state.
        if (onAccepted) onAccepted();
        if (onLogLine) onLogLine(++logLines, accepted, record.energy);
        if (accepted > maxAccepted) break;
      } else {
        mSimulation.RejectTrial();
        if (runStop.stop_requested()) break;
      }
      ++record.trialCount;
      if (record.trialCount >= maxTrials) break;
    }
    if (runStop.stop_requested()) {
      // A stop may arrive after the new potential but before scoring, leaving the trial pending.
      // If it arrived during scoring, RejectTrial has already run once and is called again here.
      mSimulation.RejectTrial();
      DeleteSavedBasis();
      return false;
    }
    // Without a single acceptance, cooling would only make rises in energy less likely still.
    if (accepted == 0) break;
    // From 0.01 down to 0.0001 with a factor of 0.9 this allows at most 44 temperatures, the last
    // about 0.000108.
    record.temperature *= record.coolingFactor;
  } while (above() && record.temperature > record.endTemperature);
  DeleteSavedBasis();
  return true;
}
