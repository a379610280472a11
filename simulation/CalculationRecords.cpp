// The STEM and tilt-series parameter records.

#include "simulation/CalculationRecords.h"

#include <algorithm>
#include <cmath>

#include "simulation/TSimulation.h"

TTiltSeriesRecord gTiltSeriesRecord;

void TTiltSeriesRecord::Initialize(const TSimulation& simulation) {
  startAngle = -90, endAngle = 90, stepAngle = 1;
  focusStart = simulation.mFocusStart;
  zoneAxis = simulation.mZoneAxis;
  fileBase = simulation.mBaseName + "_";
  sliceCount = simulation.mSlicesPerCell;
  distinctSlicePotentials = simulation.mNumPotentialSlices > 1;
}
