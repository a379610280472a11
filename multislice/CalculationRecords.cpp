// The STEM and tilt-series parameter records.

#include "multislice/CalculationRecords.h"

#include <algorithm>
#include <cmath>

#include "multislice/TSimulation.h"

TTiltSeriesRecord gTiltSeriesRecord;

// Leaves rotationIncrement, outputDataType, scale and offset alone, so earlier edits to them
// survive.
void TTiltSeriesRecord::Initialize(const TSimulation& simulation) {
  startAngle = -90, endAngle = 90, stepAngle = 1;
  rotationAxis = 0;
  // A zero step with equal start and end makes the focus range a single value, the simulation's
  // first defocus.
  focusStep = 0;
  focusSeries = false;
  oneMRCFile = 0;
  outputKind = 4;
  focusStart = focusEnd = simulation.mFocusStart;
  firstFileNumber = 1;
  zoneAxis = simulation.mZoneAxis;
  fileBase = simulation.mBaseName + "_";
  sliceCount = simulation.mSlicesPerCell;
  distinctSlicePotentials = simulation.mNumPotentialSlices > 1;
  useSliceCount = distinctSlicePotentials;
}
