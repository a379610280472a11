#pragma once
// How a simulation wants its output images shown: the contrast curve (slope s and brightness B),
// the intensity scaling, the magnification and fitting, and the montage of several outputs. The
// simulation owns it (its montage table is the simulation's own); images only point to it and
// write back the limits they chose.

#include <algorithm>
#include <cstdint>

struct TDisplaySettings {
  float mContrast = 1.0f;             // slope s of the contrast curve; negative inverts
  float mBrightness = 0.5f;           // brightness B, 0 to 1
  std::uint8_t mAutomaticLimits = 1;  // 1: the image surveys its own limits
  float mBlackLimit = 0.5f;           // the fixed intensity range, written back by a surveying image
  float mWhiteLimit = 0.5f;
  bool mFixedMagnification = false;   // shown at mMagnification instead of the automatic size
  bool mFitToWindow = true;           // one object larger than the display window is shrunk to fit
  float mMagnification = 30.0f;
  bool mFitToCell = true;             // in a montage each object is shrunk to its cell
  bool mMontage = false;
  std::int32_t mMontageOrder = 0;      // 0: defoci across, thicknesses down; 1: transposed; 2: the user's
  std::int32_t mUserMontageOrder = 0;  // the user's: 0 thicknesses down, 1 defoci down
  std::int16_t mMontageSpacingX = 0, mMontageSpacingY = 0;  // [pixels] between columns, rows
  std::int16_t mMontageMarginX = 0, mMontageMarginY = 0;    // [pixels] left and top
  std::int16_t mMontageColumns = 0, mMontageRows = 0;       // of the user's montage
  // The user's montage ranges, counted from 1; the simulation resets them to the whole series
  // when it computes its images.
  std::int16_t mFocusFirst = 1, mFocusStep = 1, mFocusLast = 1;
  std::int16_t mThicknessFirst = 1, mThicknessStep = 1, mThicknessLast = 1;

  // The grey level (0 black … 1 white) of a normalised intensity x (0 … 1): for s > 0
  // y = s·x + (1 + s)·B − s, for s < 0 y = s·x + (1 − s)·B, for s = 0 y = B; clipped to 0 … 1.
  // (1, 0.5) is the identity and (−1, 0.5) the inversion.
  float Grey(float x) const {
    const float s = mContrast, b = mBrightness;
    const float y = s > 0 ? s * x + (1 + s) * b - s : s < 0 ? s * x + (1 - s) * b : b;
    return std::clamp(y, 0.0f, 1.0f);
  }
  // One step of the contrast editor: 0 and 1 move B down and up by 0.02 (within 0 … 1), 2 and 3
  // move s down and up by 0.2 (without limit); any other step changes nothing.
  void StepContrast(int step) {
    switch (step) {
      case 0: mBrightness = std::max(0.0f, mBrightness - 0.02f); break;
      case 1: mBrightness = std::min(1.0f, mBrightness + 0.02f); break;
      case 2: mContrast -= 0.2f; break;
      case 3: mContrast += 0.2f; break;
      default: break;
    }
  }
  // The curve through two points (x, y in 0 … 1) the user chose, passing through the second; two
  // points of one x are taken a whole unit apart.
  void SetFromLimitPoints(float x1, float y1, float x2, float y2) {
    if (x2 == x1) x2 = x1 + 1;
    const float s = (y2 - y1) / (x2 - x1);
    mContrast = s;
    mBrightness = s >= 0 ? (y2 + (1 - x2) * s) / (s + 1) : (y2 - x2 * s) / (1 - s);
  }
};
