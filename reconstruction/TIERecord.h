#pragma once
// The reconstruction record: what the reconstructions and the alignment of a series read. So far
// only the fields of the alignment of a stack: the method and its band limit, whether neighbouring
// images differ in focus by the focus step, the pixel size, the number of images and the
// microscope's voltage, focus step and starting focus.

#include "reconstruction/ImageAlignment.h"

#include <cstdint>

struct TIEMicroscope {
  float voltage = 300.0f;    // accelerating voltage [kV]
  float focusStep = 0.0f;    // focus difference of neighbouring images [Å]
  float focusStart = 0.0f;   // focus of the first image [Å]
};

struct TIERecord {
  std::int32_t numberOfImages = 0;
  AlignmentMethod alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  float maxAlignmentFrequency = 2.0f / 3.0f;  // band limit of the phase correlation
  bool alignWithFocusStep = false;            // neighbours differ in focus by the focus step
  float sampling = 0.2f;                      // [Å per pixel]
  TIEMicroscope microscope;
};

// The program's one reconstruction record.
extern TIERecord gTIERecord;
