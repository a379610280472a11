#pragma once
// The parameter record through which a structure file becomes a simulation document: the
// structure itself (space group, cell, basis atoms, operators) and the parameters of the
// specimen, the microscope and the simulation. One reader fills it; the crystal, the specimen,
// the microscope and the simulation are built from it, and then it is dropped.
//
// Units are those of the structure file: lengths [Å], cell angles [degrees], Cs and Cs5 [mm],
// convergence [mrad]; the microscope converts.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "crystal/TStructureRecord.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

struct TMicroscopeListValues;

struct TQuorvalisDataRec {
  // Every default of the record; the microscope values from the first entry of the user list
  // when one is given, else those of a default microscope. The structure is one copper atom
  // (B 0.5 Å²) at the origin of a 4 Å cube in space group 1. In layered mode (the program's
  // layered-document flag) the calculation state starts at 3, else at 1.
  explicit TQuorvalisDataRec(bool layeredMode = false, const TMicroscopeListValues* firstUserMicroscope = nullptr);

  std::uint8_t mLayeredFlag = 0;
  std::string mTitle = "Quorvalis Structure File";
  // Space group, setting, cell, atoms and operator texts. Its hexagonalAxes is the "-h" mark of
  // the file: the zone axis is given with four indices.
  TStructureRecord mStructure;
  float mGMax = 2.0f;                  // [1/Å]
  TVector mZoneAxis{0, 0, 1, 0};       // as written: three indices, or four (U V W T)
  TVector mZoneAxis3{0, 0, 1, 0};      // three coprime indices
  std::int16_t mSlicesPerCell = 1;
  std::int16_t mSliceMethod = 0;       // nonzero: three-dimensional slice method
  std::int16_t mSubSlicing = 0;        // nonzero: full 3-D repeating cell, its slices used
  std::int16_t mNonUniformSlices = 0;  // nonzero: slice sequence even with one slice
  float mAstigmatism2 = 0, mAstigmatism2Angle = 0;      // [Å], [degrees]
  float mAstigmatism3 = 0, mAstigmatism3Angle = 0;      // [Å], [degrees]
  float mOtherAberration = 0, mOtherAberrationAngle = 0;  // [Å], [degrees]
  float mComa = 0, mComaAngle = 0;                        // [Å], [degrees]
  std::string mMicroscopeName;
  float mVoltage = 300;             // [kV]
  float mCsMm = 0.6f;               // [mm]
  float mCs5Mm = 0;                 // [mm]
  float mConvergenceMrad = 0.15f;   // [mrad]
  float mFocusSpread = 20;          // [Å]
  float mLaueCenterH = 0, mLaueCenterK = 0;  // [reciprocal-lattice units]
  float mThicknessStart = 100, mThicknessEnd = 100, mThicknessStep = 0;  // [Å]; step 0: one
  std::uint8_t mStoredAmplitudes = 0;
  std::vector<std::int16_t> mStoredH, mStoredK, mStoredL;  // the listed reflections
  float mFocus = -600, mFocusEnd = -600, mFocusStep = 0;   // [Å]
  float mInnerAperture = 0, mAperture = 1.5f;               // [1/Å]
  float mApertureCenterH = 0, mApertureCenterK = 0;         // [reciprocal pixels]
  float mOpticAxisH = 0, mOpticAxisK = 0;                   // [reciprocal pixels]
  float mPhaseShift = 0;                                    // [units of π]
  float mPhasePlateInnerRadius = 0.01f, mPhasePlateOuterRadius = 0.01f;  // [1/Å]
  std::int32_t mPhasePlateArmCount = 0;
  float mPhasePlateArmWidth = 0.01f;  // [1/Å]
  std::array<float, 4> mPhasePlateArmAngles{0, 90, 180, 270};  // [degrees]
  std::int16_t mPhasePlateActive = 0;
  std::int16_t mLinearImaging = 0;
  std::int16_t mCalculationState = 1;  // 3 in layered mode
  float mVibrationX = 0, mVibrationY = 0;  // [Å]
  float mVibrationAngle = 0;               // [degrees]
  std::int32_t mAbsorptionType = 1;        // 1 none, 2 proportional, 3 computed
  float mAbsorptionPercent = 0;            // [percent of the elastic potential]
  std::array<float, 3> mAbsorptionParameters{};
  std::int32_t mInelasticAbsorption = 0;
  std::int16_t mMonoLayer = 0;
  float mLensIntensity = 8.0f;  // exponent n of 10^-n
  TMatrix mMonoLayerBounds;     // upper-left 3x3 all 0.5
  std::uint8_t mCustomBoundsSize = 0;
  std::array<float, 3> mBoundsSize{4.0f, 4.0f, 4.0f};  // [Å]

  std::int16_t StoredReflectionCount() const { return static_cast<std::int16_t>(mStoredH.size()); }
};
