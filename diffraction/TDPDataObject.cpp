// The diffraction-pattern option record.

#include "diffraction/TDPDataObject.h"

#include <cmath>

// Builds the default drawing options from the display window and beam divergence, and tests a
// record's values before use. CheckDPOptions stops at the first bad value and returns its message.
TDPDataObject TDPDataObject::ForDocument(const platform::Rect& bounds, float divergence) {
  TDPDataObject record;
  record.mLogIntensityScale = 4.5f;
  record.mCenter.h = (bounds.left + bounds.right) / 2;
  record.mCenter.v = (bounds.top + bounds.bottom) / 2;
  // Radians to milliradians: 0.0005 rad gives a spot size of 0.5.
  record.mSpotSize = 1000.0f * divergence;
  return record;
}

std::string CheckDPOptions(const TDPDataObject& o) {
  // The comparison alone refuses NaN but would let infinity through, hence isfinite.
  const auto positive = [](float v) { return std::isfinite(v) && v > 0; };
  // The scale, 10 × camera length × λ pixels per 1/Å, must leave the first spots on a screen.
  if (!positive(o.mCameraLength) || o.mCameraLength > kLargestCameraLength)
    return "The camera length must be greater than 0 and at most 100000.";
  if (!positive(o.mSpotSize)) return "The spot size must be greater than 0.";
  if (!positive(o.mGMax)) return "The g-range must be greater than 0.";
  if (!positive(o.mImageGMax)) return "The image g-range must be greater than 0.";
  if (o.mImageSize < 1 || o.mImageSize > 8192)
    return "The image size must lie between 1 and 8192 pixels.";
  return {};
}
