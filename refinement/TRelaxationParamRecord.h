#pragma once
// The annealing settings and running state of the structure refinement.

#include "numeric/FRect.h"

#include <cstdint>
#include <string>

struct TRelaxationParamRecord {
  std::int32_t target = 1;         // 1 image, 2 exit-wave amplitude, 3 exit-wave phase, 4 complex exit wave
  float startTemperature = 0.01f;  // T0
  float endTemperature = 0.0001f;  // Tmin
  float temperature = 0.1f;        // T, set to T0 when a run starts
  float coolingFactor = 0.9f;      // T is multiplied by it after each temperature
  std::int32_t trialsPerGroup = 25;
  std::int32_t acceptancesPerGroup = 5;
  float lastAcceptedEnergy = 0;
  float energy = 0;
  float stopThreshold = 0.005f;
  std::int32_t trialCount = 0;
  std::int32_t comparisonMethod = 0;  // 0 the energy is 1 − XCF, 1 chi-square with the standard-deviation image
  bool groupOverlappingAtoms = true;
  float maximumDisplacement = 0.1f;  // [Å]
  bool useComparisonArea = false;
  FRect comparisonArea{0, 0, 1, 1};

  // Why these settings cannot run to an end (empty when they can): the cooling factor must lie
  // strictly between 0 and 1, T0 above Tmin above 0, the counts at least 1 and the maximum
  // displacement above 0.
  std::string SettingsError() const;
};

extern TRelaxationParamRecord gRelaxationParamRecord;

// Why annealing settings cannot run to an end (empty when they can): the cooling factor must lie
// strictly between 0 and 1, T0 above Tmin above 0, the counts at least 1.
std::string AnnealingSettingsError(float startTemperature, float endTemperature, float coolingFactor, long trials,
                                   long acceptances);
// A trial changes one quantity of one group instead of all of them.
extern bool gModifyOneByOne;

// Which terms the refinement energy contains; the image term's weight (1 with it, 0 without)
// multiplies the stop threshold.
extern bool gIncludeImageComparison;
extern bool gIncludeBondDistances;
extern bool gIncludeBondValenceSum;
extern float gImageComparisonWeight;
// The image term of the last accepted state.
extern float gMatchingEnergy;
// Write the energy log of a run.
extern bool gSaveLogFile;
// Record a movie of the progress window, a frame at most every gTimeBetweenFrames seconds.
extern bool gSaveMovieFile;
extern std::int16_t gTimeBetweenFrames;
