#pragma once
// The reconstruction record: what the reconstructions and the alignment of a series read. So far
// the fields of the alignment of a stack (the method and its band limit, whether neighbouring
// images differ in focus by the focus step, the microscope's voltage) and those of the focal
// series that the image-file readers leave in it (sampling, starting defocus, focus step, number
// of images).

#include "reconstruction/ImageAlignment.h"

#include <cstdint>

struct TIEMicroscope {
  float voltage = 300.0f;  // accelerating voltage [kV]
};

struct TIERecord {
  std::int32_t numberOfImages = 10;
  AlignmentMethod alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  float maxAlignmentFrequency = 2.0f / 3.0f;  // band limit of the phase correlation
  bool alignWithFocusStep = false;            // neighbours differ in focus by the focus step
  float sampling = 0.2f;                      // [Å per pixel]
  float startDefocus = -2400.0f;              // focus of the first image [Å]
  float focusStep = 20.0f;                    // focus difference of neighbouring images [Å]
  TIEMicroscope microscope;
};

// The program's one reconstruction record.
extern TIERecord gTIERecord;
