#pragma once
// The settings of defocus determination: the microscope values that enter the transfer function,
// the limits of the ring-peak search and of the defocus fit, the sampling of uncalibrated images
// and a few values of the last run. One record is remembered for the program's run (fixed
// defaults at every start): the focus-parameter dialogs edit it, and the focus searches take it
// unless their caller passes another and write their findings (sampling, expected focus, the
// frequency window) into the record they were given.
//
// Units: voltage [kV], wavelength [Å], Cs [mm], spread [Å], divergence [mrad], frequencies
// [1/Å], focus [Å] (negative: underfocus), sampling [Å/pixel].

#include "numeric/ElectronConstants.h"

struct TFocusSettings {
  float accelVoltage = 300.0f;
  float wavelength = static_cast<float>(ElectronWavelength(300.0));  // [Å]
  float csMm = 0.6f;
  float delta = 30.0f;
  float divergence = 0.2f;
  float exclusionRadius = 0.02f;
  float centerOfMassRadius = 0.015f;
  bool useSuggestedFocusValues = false;
  float minDefocus = -2000.0f;
  float maxDefocus = -600.0f;
  bool reportPeaks = false;
  float focusScaleX = 0.2f;
  float focusScaleY = 0.2f;
  float inverseAngstromPerPixel = 5.0f;
  float suggestedStartingFocus = -2400.0f;
  float focusTolerance = 75.0f;
  float currentExpectedFocus = 0;
  short numMaxRingsToUse = 3;
  bool useCenterOfMass = true;
  bool removeInnerPeak = true;
  long imageWidth = 1024;
  long imageHeight = 1024;
  short startingNumber = 0;
  float minFrequencyInWindow = 0;
  float maxFrequencyInWindow = 0;

  bool operator==(const TFocusSettings&) const = default;
};

// The record the dialogs edit and the searches take by default.
TFocusSettings& RememberedFocusSettings();

// Puts every remembered setting back to its default (program start; tests).
void ResetFocusSettings();
