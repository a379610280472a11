#pragma once
// The criteria every diffraction-spot measurement reads, set together from the options of the
// diffraction-data analysis before a search. Values are pattern intensities unless a unit is given.

#include <cstdint>

struct TPeakMotifOptions;

extern float gPeakIsSaturated;   // a sub-image with a brighter pixel is not measurable
extern float gPeakOffTol;        // largest squared shift of a spot from its start [pixels²]
extern float gPeakTooLow;        // spots of the average shape must rise above this
extern float gPeakMuchTooLow;    // a start pixel below this holds no spot
extern float gMotifSum;          // sum of the unit-length average shape; divides integrated intensities
extern float gRadSize;           // background-circle radius, fraction of the shape's half size
extern float gPsizer;            // shape half size, fraction of half the shorter lattice vector
extern float gBtune;             // the biweight tuning constant c
extern float gBtune2;            // 1/c² of the biweight tuning constant c
extern float gBiweightTol;       // a change of the residual scale below this ends the biweight fit
extern std::int32_t gNumbBiwt;   // passes of the robust background fit
extern std::int32_t gIntensityMeasurementMethod;  // 0 to 6, see FindMotifSpotWithLevel
extern bool gQuadraticFit, gCubicFit, gZeroBack, gUseBiweight;
extern bool gUseAllDiffractionSpots;

void SetGlobalDiffractionPeakCriteria(const TPeakMotifOptions& options);
bool UseZero();
void SetUseZero(bool on);
long GetIntensityMeasurementMethod();
long GetPeakCriteria();
// The spot offset tolerance [pixels]; gPeakOffTol holds its square.
float ReturnOffTol();
void SetOffTol(float tolerance);
bool ReturnQuadFit();
bool ReturnCubicFit();
