/*
 * Holds the global annealing settings and energy switches that the refinement code shares, and
 * tests a set of settings, giving back the first reason found as text or an empty string when they
 * pass.
 */
#include "refinement/TRelaxationParamRecord.h"

TRelaxationParamRecord gRelaxationParamRecord;
bool gModifyOneByOne = false;

std::string AnnealingSettingsError(float startTemperature, float endTemperature, float coolingFactor, long trials,
                                   long acceptances) {
  // Written so that not-a-number fails every test.
  if (!(coolingFactor > 0 && coolingFactor < 1)) return "The cooling factor must lie between 0 and 1";
  if (!(endTemperature > 0)) return "The end temperature must be above 0";
  // Equal temperatures fail too: Run makes the same test and would return without a single trial.
  if (!(startTemperature > endTemperature)) return "The start temperature must be above the end temperature";
  if (trials < 1 || acceptances < 1) return "The numbers of trials and acceptances must be at least 1";
  return {};
}

std::string TRelaxationParamRecord::SettingsError() const {
  std::string error =
      AnnealingSettingsError(startTemperature, endTemperature, coolingFactor, trialsPerGroup, acceptancesPerGroup);
  // Tested only when the shared checks passed, so an earlier reason is not overwritten; the
  // negated form rejects not-a-number here as well.
  if (error.empty() && !(maximumDisplacement > 0)) error = "The maximum displacement must be above 0";
  return error;
}

bool gIncludeImageComparison = true;
bool gIncludeBondDistances = false;
bool gIncludeBondValenceSum = false;
float gImageComparisonWeight = 1.0f;
float gMatchingEnergy = 10000.0f;
bool gSaveLogFile = false;
bool gSaveMovieFile = false;
std::int16_t gTimeBetweenFrames = 1;
