#include "ctf/FocusSettings.h"

#include "specimen/TMicroscope.h"

float FocusWavelength(float kiloVolts) { return static_cast<float>(ElectronWavelength(kiloVolts)); }

float gAccelVoltage = 300.0f;
float gWavelength = FocusWavelength(300.0f);
float gCsMm = 0.6f;
float gDelta = 30.0f;
float gDivergence = 0.2f;
float gExclusionRadius = 0.02f;
float gCenterOfMassRadius = 0.015f;
bool gUseSuggestedFocusValues = false;
float gMinDefocus = -2000.0f;
float gMaxDefocus = -600.0f;
bool gReportPeaks = false;
float gFocusScaleX = 0.2f;
float gFocusScaleY = 0.2f;
float gInverseAngstromPerPixel = 5.0f;
float gSuggestedStartingFocus = -2400.0f;
float gFocusTolerance = 75.0f;
float gCurrentExpectedFocus = 0;
short gNumMaxRingsToUse = 3;
bool gUseCenterOfMass = true;
bool gRemoveInnerPeak = true;
long gImageWidth = 1024;
long gImageHeight = 1024;
short gStartingNumber = 0;
float MinFrequencyInWindow = 0;
float MaxFrequencyInWindow = 0;

void ResetFocusSettings() {
  gAccelVoltage = 300.0f;
  gWavelength = FocusWavelength(gAccelVoltage);
  gCsMm = 0.6f;
  gDelta = 30.0f;
  gDivergence = 0.2f;
  gExclusionRadius = 0.02f;
  gCenterOfMassRadius = 0.015f;
  gUseSuggestedFocusValues = false;
  gMinDefocus = -2000.0f;
  gMaxDefocus = -600.0f;
  gReportPeaks = false;
  gFocusScaleX = gFocusScaleY = 0.2f;
  gInverseAngstromPerPixel = 5.0f;
  gSuggestedStartingFocus = -2400.0f;
  gFocusTolerance = 75.0f;
  gCurrentExpectedFocus = 0;
  gNumMaxRingsToUse = 3;
  gUseCenterOfMass = true;
  gRemoveInnerPeak = true;
  gImageWidth = gImageHeight = 1024;
  gStartingNumber = 0;
  MinFrequencyInWindow = MaxFrequencyInWindow = 0;
}
