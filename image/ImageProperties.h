#pragma once
// The model side of the two calibration dialogs: the values they exchange and what their OK
// buttons do to an image. The dialogs themselves only gather these values.

#include "image/ImageTypes.h"

#include <string>

class TImage;

// A measured distance and its calibration.
struct CalibrationRecord {
  float pixels = 0;  // length of the measured distance [pixels]
  float scale = 0;   // calibrated size of one pixel (length / pixels)
  float length = 0;  // calibrated length of the distance
  CalibrationUnit unit = CalibrationUnit::kPixels;
};

// The calibration dialog's OK: the record takes the length and unit, and scale = length / pixels.
// False, with the record unchanged, when the measured distance is 0 pixels or the length is 0.
bool CompleteCalibration(CalibrationRecord& record, float length, CalibrationUnit unit);

// What the image properties dialog edits.
struct ImagePropertiesRecord {
  std::string name;
  float xScale = 1.0f;
  float yScale = 1.0f;
  bool sameScale = false;  // y takes the x scale
  CalibrationUnit unit = CalibrationUnit::kPixels;
  bool realSpace = true;
  bool fourierOrder = false;  // storage order chosen for a transform
  // Shown, not edited: the statistics of the pixels (moduli of complex pixels).
  float minimum = 0;
  float maximum = 0;
  double mean = 0;
  double standardDeviation = 0;
};

// The values the dialog opens with. The statistics come from the pixel array (its cache when
// computed); the mean and standard deviation are also stored in the image.
ImagePropertiesRecord GetImageProperties(TImage& image);
// The dialog's OK: name, scales and physical sizes, unit and unit texts, then the space. Declaring
// the other space relabels the array (Fourier order for a transform) without moving a value; for
// a transform that stays one, a new storage order moves the values. True when values moved and
// the display must be updated.
bool ApplyImageProperties(TImage& image, const ImagePropertiesRecord& properties);
