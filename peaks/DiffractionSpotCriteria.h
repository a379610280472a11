#pragma once
// The criteria every diffraction-spot measurement and background fit reads, as one record passed to
// the searches. The diffraction-data analysis sets the remembered record from its options before
// a search; it keeps its values for the rest of the run and is what the searches take when their
// caller passes none. Values are pattern intensities unless a unit is given.

#include <cstdint>

struct TPeakMotifOptions;

struct TSpotCriteria {
  float peakIsSaturated = 254.1f;  // a sub-image with a brighter pixel is not measurable
  float peakOffTol = 24.99f;       // largest squared shift of a spot from its start [pixels²]
  float peakTooLow = 4.0f;         // spots of the average shape must rise above this
  float peakMuchTooLow = 0.1f;     // a start pixel below this holds no spot
  float motifSum = 1.0f;           // sum of the unit-length average shape; divides integrated intensities
  float radSize = 0.75f;           // background-circle radius, fraction of the shape's half size
  float psizer = 0.75f;            // shape half size, fraction of half the shorter lattice vector
  float btune = 4.685f;            // the biweight tuning constant c
  float btune2 = 1.0f / (4.685f * 4.685f);  // 1/c² of the biweight tuning constant c
  float biweightTol = 0.001f;      // a change of the residual scale below this ends the biweight fit
  std::int32_t numbBiwt = 15;      // passes of the robust background fit
  std::int32_t intensityMeasurementMethod = 2;  // 0 to 6, see FindMotifSpotWithLevel
  std::int32_t peakCriteria = 2;   // the lattice-peak search's criterion (FindLatticePeak)
  bool quadraticFit = false, cubicFit = false, zeroBack = false, useBiweight = true;
  bool useAllDiffractionSpots = false;

  bool operator==(const TSpotCriteria&) const = default;
};

// The record the analysis set last (defaults at program start).
TSpotCriteria& RememberedSpotCriteria();

void SetGlobalDiffractionPeakCriteria(const TPeakMotifOptions& options);
bool UseZero();
void SetUseZero(bool on);
long GetIntensityMeasurementMethod();
long GetPeakCriteria();
// The spot offset tolerance [pixels]; peakOffTol holds its square.
float ReturnOffTol();
void SetOffTol(float tolerance);
bool ReturnQuadFit();
bool ReturnCubicFit();
