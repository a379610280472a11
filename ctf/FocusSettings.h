#pragma once
// The program-wide settings of defocus determination: the microscope values that enter the
// transfer function, the limits of the ring-peak search and of the defocus fit, the sampling of
// uncalibrated images and a few values of the last run. They start with fixed defaults at every
// program start; the focus-parameter dialog edits them and the focus searches change some.
//
// Units: voltage [kV], wavelength [Å], Cs [mm], spread [Å], divergence [mrad], frequencies
// [1/Å], focus [Å] (negative: underfocus), sampling [Å/pixel].

extern float gAccelVoltage;
extern float gWavelength;
extern float gCsMm;
extern float gDelta;
extern float gDivergence;
extern float gExclusionRadius;
extern float gCenterOfMassRadius;
extern bool gUseSuggestedFocusValues;
extern float gMinDefocus;
extern float gMaxDefocus;
extern bool gReportPeaks;
extern float gFocusScaleX;
extern float gFocusScaleY;
extern float gInverseAngstromPerPixel;
extern float gSuggestedStartingFocus;
extern float gFocusTolerance;
extern float gCurrentExpectedFocus;
extern short gNumMaxRingsToUse;
extern bool gUseCenterOfMass;
extern bool gRemoveInnerPeak;
extern long gImageWidth;
extern long gImageHeight;
extern short gStartingNumber;
extern float MinFrequencyInWindow;
extern float MaxFrequencyInWindow;

// Puts every setting back to its default (program start; tests).
void ResetFocusSettings();

// The wavelength [Å] of a voltage [kV], stored as float; the one formula of the program.
float FocusWavelength(float kiloVolts);
