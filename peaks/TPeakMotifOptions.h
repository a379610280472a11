#pragma once
// The criteria of the diffraction-spot search of the diffraction-data analysis, the base tolerance
// of its lattice refinements, and the plane groups its symmetry tools offer.

#include <array>
#include <cstdint>

struct TPeakMotifOptions {
  float mPeakIsSaturated = 254.9f;  // intensity at which a peak counts as saturated
  float mPeakOffTol = 20.0f;        // offset tolerance of a peak, squared [pixels²]
  float mPeakTooLow = 4.0f;         // height below which a peak is too low
  float mPsizer = 0.75f;            // peak size factor
  float mRadSize = 0.75f;           // radius size factor
  float mBtune = 4.685f;            // tuning constant of the biweight
  bool mQuadraticFit = false;       // refine with quadratic distortion terms
  bool mCubicFit = false;           // refine with cubic distortion terms
  bool mZeroBack = false;           // zero background
  bool mUseBiweight = true;         // biweight weighting
  std::int32_t mIntensityMeasurementMethod = 2;
  std::int32_t mPeakCriteria = 2;
  bool mUseAllDiffractionSpots = false;

  // The saturation level of an image whose largest value is maximum: the full scale of the
  // smallest integer format that holds it (255, 32767, 65535), else one above the maximum.
  static float SaturationLevelFor(float maximum);
};

// The base tolerance of lattice refinement, as a fraction of the lattice spacing (0.2 at start).
// A search reads it and leaves it as it was, so repeated searches start alike.
float ReturnLatticeTol();
void SetLatticeTol(float tolerance);

// Which of the 22 plane-group settings suit a lattice of vectors u and v [pixels]: the oblique ones
// (p1 and p2) always; the rectangular ones when the angle between u and v lies within 4° of 90°;
// the square ones when also their lengths differ by less than 3 % of their mean; the hexagonal
// ones within 4° of 60°. Index 0 is code 1.
std::array<bool, 22> PlaneGroupsSuitingLattice(double ux, double uy, double vx, double vy);
