#pragma once
// The parameters of the potential reconstruction, kept for the whole program run so that a run
// starts from the values of the previous one, with the exit wave of the current run and the
// starting potential image (both owned) and the peak list whose peaks the fit is judged at
// (not owned; the list of a window).
//
// Units: thicknesses [Å], voltage [kV], calibration [Å/pixel], resolutions [1/Å], minChange [%].

#include <cstdint>
#include <memory>

class TImage;
class TPeakList;

// The starting grating (startPotential) and the use of the criteria (method).
enum : std::int32_t { kFlatPotential = 1, kPotentialFromPhase = 2, kPotentialFromImage = 3 };
enum : std::int32_t { kAllCriteriaTogether = 1, kOneCriterionInTurn = 2 };

struct TPotentialReconstructionRecord {
  TPotentialReconstructionRecord();
  ~TPotentialReconstructionRecord();

  std::int16_t maxIterations = 2000;
  std::int32_t startPotential = kFlatPotential;
  std::int32_t method = kAllCriteriaTogether;
  std::int16_t conjugateSteps = 10;
  float minThickness = 20;
  float maxThickness = 40;
  float sliceThickness = 4;
  bool useExitWave = true;
  bool usePlaneWave = true;
  bool usePhaseObject = false;
  float weightExitWave = 1;
  float weightPlaneWave = 1;
  float weightPhaseObject = 1;
  float voltage = 300;
  float calibration = 0.2f;
  float minResolution = 0;
  float maxResolution = 2;
  float minChange = 0.1f;
  float overallWeight = 0.1f;
  bool saveExitWaves = false;
  bool showProgress = false;
  bool usePeaks = false;
  bool showPotential = true;
  TPeakList* peakList = nullptr;
  std::unique_ptr<TImage> exitWave;
  std::unique_ptr<TImage> potentialImage;
};

extern TPotentialReconstructionRecord gPotentialReconstructionRecord;
