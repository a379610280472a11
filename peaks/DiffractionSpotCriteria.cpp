#include "peaks/DiffractionSpotCriteria.h"

#include "peaks/LatticePeaks.h"
#include "peaks/TPeakMotifOptions.h"

#include <cmath>

float gPeakIsSaturated = 254.1f;
float gPeakOffTol = 24.99f;
float gPeakTooLow = 4.0f;
float gPeakMuchTooLow = 0.1f;
float gMotifSum = 1.0f;
float gRadSize = 0.75f;
float gPsizer = 0.75f;
float gBtune = 4.685f;
float gBtune2 = 1.0f / (4.685f * 4.685f);
float gBiweightTol = 0.001f;
std::int32_t gNumbBiwt = 15;
std::int32_t gIntensityMeasurementMethod = 2;
bool gQuadraticFit = false, gCubicFit = false, gZeroBack = false, gUseBiweight = true;
bool gUseAllDiffractionSpots = false;

void SetGlobalDiffractionPeakCriteria(const TPeakMotifOptions& o) {
  gPeakIsSaturated = o.mPeakIsSaturated;
  gPeakOffTol = o.mPeakOffTol;
  gPeakTooLow = o.mPeakTooLow;
  gPsizer = o.mPsizer;
  gRadSize = o.mRadSize;
  if (o.mBtune != 0) {
    gBtune = o.mBtune;
    gBtune2 = 1.0f / (o.mBtune * o.mBtune);
  }
  gQuadraticFit = o.mQuadraticFit;
  gCubicFit = o.mCubicFit;
  gZeroBack = o.mZeroBack;
  gUseBiweight = o.mUseBiweight;
  gIntensityMeasurementMethod = o.mIntensityMeasurementMethod;
  gPeakCriteria = o.mPeakCriteria;
  gUseAllDiffractionSpots = o.mUseAllDiffractionSpots;
}

bool UseZero() { return gUseAllDiffractionSpots; }
void SetUseZero(bool on) { gUseAllDiffractionSpots = on; }
long GetIntensityMeasurementMethod() { return gIntensityMeasurementMethod; }
long GetPeakCriteria() { return gPeakCriteria; }
float ReturnOffTol() { return std::sqrt(gPeakOffTol); }
void SetOffTol(float tolerance) { gPeakOffTol = tolerance * tolerance; }
bool ReturnQuadFit() { return gQuadraticFit; }
bool ReturnCubicFit() { return gCubicFit; }
