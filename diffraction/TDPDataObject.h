#pragma once
// The options that say how a computed diffraction pattern is drawn, labelled and rendered. The
// simulation keeps one record of defaults; every pattern copies it when made and edits its own
// copy afterwards. A plain record, copied whole.

#include <cstdint>
#include <string>

#include "platform/Geometry.h"

struct TDPDataObject {
  float mLogIntensityScale = 4.0f;  // log10 of the intensity factor
  bool mShowIndices = false;
  float mCameraLength = 520.0f;  // scale: 10 × camera length × λ pixels per 1/Å
  platform::Point mCenter{256, 192};  // pattern centre in port pixels
  float mSpotSize = 500.0f;  // one unit of spot radius is scale × spot size × 0.1 pixels
  bool mUseOwnGMax = false;
  float mGMax = 2.0f;  // [1/Å]
  bool mShowSpacings = false;
  bool mShowLaueCircle = false;
  bool mGaussianSpots = false;
  bool mThreeIndices = true;
  bool mSpacingAsD = true;
  bool mShowAperture = false;
  bool mCenterInWindow = true;
  bool mMakeImage = false;  // one-shot requests of the pattern's own dialog
  bool mMakeTable = false;
  std::int32_t mImageSize = 1024;  // side of a rendered image [pixels]
  float mImageGMax = 2.0f;         // [1/Å] from the image's centre to the middle of its edge

  TDPDataObject() = default;
  bool operator==(const TDPDataObject&) const = default;
  // The simulation's record: intensity scale 4.5, the centre of the display window's port and
  // the spot size in mrad of the microscope's beam divergence [rad].
  static TDPDataObject ForDocument(const platform::Rect& displayPortBounds,
                                   float beamDivergenceRadians);
};

// The largest camera length the pattern's scale keeps on a screen.
inline constexpr float kLargestCameraLength = 100000.0f;
// Which value of a record cannot be drawn or rendered: camera length (up to
// kLargestCameraLength), spot size and the g ranges must be positive and the image side within 1
// to 8192 pixels. Empty when all are sound; else the message to show.
std::string CheckDPOptions(const TDPDataObject& options);
