#pragma once
// The values the defocus window starts from, each followed by the step of its arrow buttons.

struct CTFRecord {
  float focus = -600.0f;  // [Å]
  float focusStep = 2.0f;
  float csMm = 0.6f;
  float csStepMm = 0.01f;
  float voltage = 300.0f;  // [kV]
  float voltageStep = 10.0f;
  float divergenceMrad = 0.2f;
  float divergenceStepMrad = 0.01f;
  float focusSpread = 30.0f;  // [Å]
  float focusSpreadStep = 5.0f;
};
