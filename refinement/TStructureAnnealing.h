#pragma once
// Structure refinement by simulated annealing: random trial changes of one refinement group at a
// time (ModifyStructure), each simulated by the refinement simulation and scored against the
// experimental image, accepted by the Metropolis rule at a temperature that falls geometrically
// (gRelaxationParamRecord). The energy is the image term (1 − XCF, method 0, or the chi-square,
// method 1, inside the record's comparison area) plus, when chosen, the bond-distance and the
// weighted bond-valence energies of the structure. With symmetry elements the groups are atoms of
// gBasis and a trial moves every atom equivalent to them. No window: the caller is told of each
// accepted trial and of each line of the energy log.

#include <functional>
#include <memory>
#include <string>
#include "app/StopRequests.h"

class TImage;
class TRefinementSimulation;

class TStructureAnnealing {
public:
  // The images must be of the calculation's size (experimental and standard-deviation copies on
  // its grid); sigma may be null.
  TStructureAnnealing(TRefinementSimulation& simulation, TImage& experimental, TImage* sigma);
  ~TStructureAnnealing();

  // The starting potential, image and energy. False, after "Unable to allocate space for the
  // calculated image", "Error in CalculateNewPotential" or "No refinement criteria have been
  // specified", when the run cannot start.
  bool Start();
  // The temperature loop; ends at Tmin, below the stop threshold, after a temperature without
  // an accepted trial, or when stopped (the last accepted state restored). True unless stopped.
  bool Run(std::stop_token stop = CurrentStop());

  // The energy of the image in `calculated` (null without the image term) and of the structure
  // with the published trial (gIndex, gDx …), stored in the record's energy. The image term is
  // left in `matching`.
  float CalculateMatchingEnergy(const TImage* calculated, float& matching);
  // Simulates the trial whose potential is in place, scores it and decides; true when accepted.
  bool AcceptNewStructure();

  const TImage* Calculated() const { return mCalculated.get(); }
  // The image of the last accepted state ("Final"); the caller takes it at the end.
  std::unique_ptr<TImage> TakeFinal();
  long AcceptedTrials() const { return mAcceptedTotal; }

  // Told after every accepted trial (for the display and the movie).
  std::function<void()> onAccepted;
  // One line of the energy log: running line number (from 1), acceptances at this temperature,
  // energy.
  std::function<void(long, int, float)> onLogLine;

private:
  bool CalculateTrial();
  // The bond-distance and bond-valence terms (see CalculateMatchingEnergy).
  float ChemicalTerms();

  TRefinementSimulation& mSimulation;
  TImage& mExperimental;
  TImage* mSigma;
  std::unique_ptr<TImage> mCalculated;
  std::unique_ptr<TImage> mFinal;
  float mThreshold = 0;
  float mPreviousMatchingEnergy = -1;
  float mPreviousChemicalEnergy = -1;
  long mAcceptedTotal = 0;
  std::stop_token mStop = CurrentStop();  // the run's, for the trials
};
