#pragma once
// The program-wide parameter records that the simulation's commands set up for the STEM and
// tilt-series calculations, made when the program starts and edited in place by their dialogs.
// These hold the fields the simulation object and its commands use so far.

#include <cstdint>
#include <string>

#include "numeric/TVector.h"
#include "multislice/STEMRecord.h"

class TSimulation;

struct TTiltSeriesRecord {
  float startAngle = -90, endAngle = 90, stepAngle = 1;  // [degrees]
  std::uint8_t rotationAxis = 1;  // nonzero: the series tilts about the layer's x axis, else y
  float rotationIncrement = 5;    // step of the dialog's hand rotations [degrees]
  float focusStart = -600, focusStep = 0, focusEnd = -600;  // [Å]
  bool focusSeries = false;
  TVector zoneAxis{0, 0, 1, 0};
  std::int32_t outputDataType = 4;
  float scale = 5000.0f, offset = 0;
  std::string fileBase = "tiltseries_";
  std::int32_t firstFileNumber = 1;
  std::int16_t sliceCount = 1;
  bool useSliceCount = false;
  bool distinctSlicePotentials = false;
  std::uint8_t oneMRCFile = 0;
  std::int16_t outputKind = 4;  // 0 potentials, 1 exit waves, 2 amplitudes, 3 phases, 4 images, 5 STEM

  // Tilts from −90° to 90° in steps of 1°, the simulation's first defocus and zone, files named
  // after its base name and "_", its slices per repeat and whether they are distinct.
  void Initialize(const TSimulation& simulation);
};

extern TTiltSeriesRecord gTiltSeriesRecord;
