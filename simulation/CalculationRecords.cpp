// The STEM and tilt-series parameter records.

#include "simulation/CalculationRecords.h"

#include <algorithm>
#include <cmath>

#include "simulation/TSimulation.h"

TSTEMRecord gSTEMRecord;
TTiltSeriesRecord gTiltSeriesRecord;

// The lengths cs and wavelength must share a unit. With 1e7 and 0.025 the defocus is -355 and the
// angle about 9.2; the angle is capped at 20. A cs of zero or less takes fixed values, which
// avoids the division and the root.
void ApplySTEMProbeDefaults(TSTEMRecord& record, float cs, float wavelength) {
  if (cs > 0) {
    record.defocus = -0.71f * std::sqrt(cs * wavelength);
    record.apertureAngle = std::min(20.0f, 1000.0f * 1.3f * std::pow(wavelength / cs, 0.25f));
  } else {
    record.defocus = 0;
    record.apertureAngle = 17.5f;
  }
  record.defaultsApplied = true;
}

void TTiltSeriesRecord::Initialize(const TSimulation& simulation) {
  startAngle = -90, endAngle = 90, stepAngle = 1;
  rotationAxis = 0;
  focusStep = 0;
  focusSeries = false;
  oneMRCFile = 0;
  outputKind = 4;
  focusStart = focusEnd = simulation.mFocusStart;
  firstFileNumber = 1;
  zoneAxis = simulation.mZoneAxis;
  fileBase = simulation.mBaseName + "_";
  sliceCount = simulation.mSlicesPerCell;
  // More than one potential slice also switches on useSliceCount below.
  distinctSlicePotentials = simulation.mNumPotentialSlices > 1;
  useSliceCount = distinctSlicePotentials;
}
