#pragma once
// The parameters of a weak-phase-object maximum-entropy deconvolution through the contrast
// transfer function. Kept for the program's run; not saved.

#include "propagation/MEMRecord.h"

struct WPO_MEMRecord {
  float voltage = 300;        // kV
  float csMm = 0.65f;
  float defocus = -400;       // Å
  float focalSpread = 20;     // Å
  float convergenceMrad = 0.2f;  // semi-angle
  float noisePercentage = 10.0f;
  float stepSize = 1e-5f;
  float targetMisfit = 0;
  short iterations = 10;
  short restartCount = 10;
  MEMNoiseSource noiseSource = MEMNoiseSource::kWienerEstimate;
  const TImage* noiseImage = nullptr;  // not owned
  bool showCTF = false;
  bool showNoise = false;
};

extern WPO_MEMRecord gWPO_MEMRecord;
