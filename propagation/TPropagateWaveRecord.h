#pragma once
// The starting parameters of every back-propagation tomography window. One program-wide record
// holds the defaults; a window copies it when it opens and never writes it back.

#include <cstdint>

struct TPropagateWaveRecord {
  std::int32_t sections = 10;    // number of sections n
  float samplingX = 0.2f;        // Å per pixel
  float samplingY = 0.2f;
  float voltage = 300.0f;        // kV
  float startFocus = 0.0f;       // Å
  float endFocus = 20.0f;        // Å
  std::int32_t spare = 0;
  float maximaRadius = 1.0f;     // Å, the radius of the 3-D maxima search
  float modelRadius = 0.2f;      // radius of the model's slices
  float modelCutoff = 10.0f;     // percent
  std::int32_t modulusState = 2; // 2 modulus, 1 intensity
  bool flag24 = true;
  float lowerThreshold = 0.12f;
  float upperThreshold = 0.7f;
};

extern TPropagateWaveRecord gPropagateWaveRecord;
