/*
 * Keeps one program-wide record of spot criteria and gives access to it. The setters write the
 * same static record that the getters read, so a change is seen by every later reader, including
 * holders of the reference.
 */
#include "peaks/DiffractionSpotCriteria.h"

#include "peaks/TPeakMotifOptions.h"

#include <cmath>

TSpotCriteria& RememberedSpotCriteria() {
  static TSpotCriteria criteria;
  return criteria;
}

// Fields without an option here, such as numbBiwt and biweightTol, keep their earlier values.
void SetGlobalDiffractionPeakCriteria(const TPeakMotifOptions& o) {
  TSpotCriteria& c = RememberedSpotCriteria();
  c.peakIsSaturated = o.mPeakIsSaturated;
  c.peakOffTol = o.mPeakOffTol;
  c.peakTooLow = o.mPeakTooLow;
  c.psizer = o.mPsizer;
  c.radSize = o.mRadSize;
  // A zero would divide by zero, so it leaves both tuning values as they were; 2 stores 2 and
  // 0.25.
  if (o.mBtune != 0) {
    c.btune = o.mBtune;
    c.btune2 = 1.0f / (o.mBtune * o.mBtune);
  }
  c.quadraticFit = o.mQuadraticFit;
  c.cubicFit = o.mCubicFit;
  c.zeroBack = o.mZeroBack;
  c.useBiweight = o.mUseBiweight;
  c.intensityMeasurementMethod = o.mIntensityMeasurementMethod;
  c.peakCriteria = o.mPeakCriteria;
  c.useAllDiffractionSpots = o.mUseAllDiffractionSpots;
}

bool UseZero() { return RememberedSpotCriteria().useAllDiffractionSpots; }
void SetUseZero(bool on) { RememberedSpotCriteria().useAllDiffractionSpots = on; }
long GetIntensityMeasurementMethod() { return RememberedSpotCriteria().intensityMeasurementMethod; }
long GetPeakCriteria() { return RememberedSpotCriteria().peakCriteria; }
float ReturnOffTol() { return std::sqrt(RememberedSpotCriteria().peakOffTol); }
// Squared here and rooted in ReturnOffTol: 5 pixels are stored as 25.
void SetOffTol(float tolerance) { RememberedSpotCriteria().peakOffTol = tolerance * tolerance; }
bool ReturnQuadFit() { return RememberedSpotCriteria().quadraticFit; }
bool ReturnCubicFit() { return RememberedSpotCriteria().cubicFit; }
