#pragma once
// Weak-phase-object images: the Fourier coefficients of the projected potential of the specimen
// cell, each turned into the amplitude of a weak-phase-object wave, synthesised into images for a
// descending series of resolutions, each admitting the reflections inside its resolution.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/TObjectInfo.h"

class TArray;

// The settings of the series, kept for the whole run of the program, and the outcome of one
// request for them.
class TWPOCalculation {
public:
  static float mBeginningResolution;  // Å, first (coarsest) image
  static float mEndResolution;        // Å, finest
  static float mDeltaResolution;      // Å, step when the steps are fixed (its magnitude is used)
  static bool mAutoSteps;             // each image adds the next shell of reflections
  static std::int16_t mNumCellsA, mNumCellsB;
  static float mMagnification;

  float mPotentialScale = 10.0f;
  bool mAccepted = false;

  // Takes the settings as they stand (as after OK in the dialog) and checks them: the end may not
  // lie above the beginning, a fixed step of 0 needs equal resolutions, and the end must be above
  // 0. A failed check is said and leaves mAccepted false.
  TWPOCalculation();
};

// One image of the series: its resolution [Å], the number of reflections in it and the
// intensity (real nx × ny).
struct TWPOImage {
  float resolution = 0;
  long reflections = 0;
  std::unique_ptr<TArray> image;
};

// The info record of one image of the series, "Weak Phase Object: Resolution=<r>" [Å, two
// decimals]; shown on the status line with its image's display settings.
class TWPOObjectInfo : public TObjectInfo {
public:
  explicit TWPOObjectInfo(float resolution);
  void Show() override;
};

// Sorts the four parallel arrays by ascending g²; reflections of equal g² keep their order.
void SortWPOReflections(float* amplitudes, float* gSquared, short* h, short* k, long count);

// The resolutions of a series from its settings and the sorted g² of its reflections, without
// making images: each resolution and the number of reflections its image holds.
std::vector<std::pair<float, long>> WPOResolutionSeries(const std::vector<float>& sortedGSquared);

// Places images of the given sizes on a page as a contact sheet, from (2, 2), 2 pixels apart, a
// new row when the next would pass the right edge. The result holds each placed image's top-left
// corner; when the page is full, the image that filled it is still placed and `full` is set (the
// caller then says "Not all images did fit on the page").
struct TPagePlacement {
  std::vector<std::pair<int, int>> topLeft;
  bool full = false;
};
TPagePlacement PlaceOnPage(const std::vector<std::pair<int, int>>& sizes, int pageRight, int pageBottom);
