#pragma once
// The kinematical reciprocal lattice of one crystal: a dense table of every reflection h k l out
// to a limit of |g| with its structure-factor amplitude, oriented on a zone axis, and shown as a
// selected-area spot pattern, a ring pattern, a kinematical convergent-beam pattern or the spot
// pattern of the CBED parameter dialog. The lattice holds its own copy of the crystal.
//
// Units: reciprocal lengths [1/Å], amplitudes |V_g| [V], angles in degrees unless said, screen
// positions in window pixels (y downwards).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/TListener.h"
#include "app/TObject.h"
#include "crystal/CrystalViewTypes.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"

class TCrystal;
class TMicroscope;

enum DiffractionPatternType : std::int32_t {
  kSADPattern = 0,
  kRingPattern = 1,
  kKCBEDPattern = 2,
  kCBEDSpotPattern = 3,
};

// One reflection of the table.
struct TReflection {
  bool visible = false;  // within mGMax; drawing keeps it for the reflections it places
  std::int32_t x = 0, y = 0;  // screen position of the spot centre, set by drawing
  float radius = 0;           // drawn radius [pixels] (ring patterns: the ring radius)
  std::int16_t h = 0, k = 0, l = 0;
  float g = 0;          // |g| [1/Å]
  float g2 = 0;         // g² [1/Å²]
  float amplitude = 0;  // |V_g| [V]; 0 beyond mGMax
  float intensity = 0;  // shown strength, set by drawing
};

// The X-ray scattering-factor fit of one element: f(s) = Σ a_i exp(-b_i s²) + c.
struct TXrayFit {
  float a[4] = {};
  float b[4] = {};
  float c = 0;
};

// Reads the fit of atomic number Z from the bytes of the scattering-factor table ('TEXT' 1001):
// records of 90 bytes, record Z at byte (Z-1)·90, each "symbol a1 b1 a2 b2 a3 b3 a4 b4 c" up to a
// NUL. Nothing when Z lies outside the records or the record does not hold nine numbers.
std::optional<TXrayFit> ReadScatteringFactorRecord(const std::uint8_t* data, std::size_t size,
                                                   int Z);

class TRecipLattice : public TObject, public TListener {
public:
  static constexpr platform::FourCharCode kRecipLatticeType = platform::FourChar("rcpl");

  // A pattern in an open area, 150 pixels per 1/Å, not yet placed.
  TRecipLattice(const TCrystal* crystal, DiffractionPatternType type);
  // A pattern that fills rect.
  TRecipLattice(const TCrystal* crystal, const platform::Rect& rect, DiffractionPatternType type);
  // Copies of another lattice; the second takes its crystal (of the same cell and atom types)
  // from crystal.
  explicit TRecipLattice(const TRecipLattice* other);
  TRecipLattice(const TCrystal* crystal, const TRecipLattice* other);
  ~TRecipLattice() override;
  TRecipLattice(const TRecipLattice&) = delete;
  TRecipLattice& operator=(const TRecipLattice&) = delete;
  TObject* Copy() const override;

  // --- Table and structure factors -----------------------------------------------------------
  // Index ranges from mGMax, the table, the fits and the structure factors. On failure (no
  // memory, no scattering-factor table) says so and leaves mValid false.
  bool CreateReciprocalLattice();
  // The fits of the crystal's atom types from 'TEXT' 1001; false (said) when the table or a
  // record is missing.
  bool LoadScatteringFactors();
  void CalculateScatteringFactors();
  // Electron scattering factor [Å] of type typeIndex (0-based) and atomic number Z at g2 [1/Å²]
  // with the Debye-Waller factor B [Å²], by the Mott-Bethe formula on the X-ray fit.
  float form(float g2, short Z, float B, int typeIndex) const;
  void ReCalculate();
  void SetMicroscope(const TMicroscope* microscope, float convergenceRadians);
  void SetMicroscope(float kilovolts, float wavelength, float convergenceRadians);

  std::size_t TableSize() const { return mReflections.size(); }
  std::size_t TableIndex(int h, int k, int l) const {
    return (static_cast<std::size_t>(l + mLMax) * (2 * mKMax + 1) + (k + mKMax)) *
               (2 * mHMax + 1) +
           (h + mHMax);
  }
  // The entry of h k l, null outside the table.
  const TReflection* Reflection(int h, int k, int l) const;

  // --- Orientation ---------------------------------------------------------------------------
  void SetDisplayRotationMatrix(TypeRotAxis axis, float angle);
  void SetSpotPatternZoneAxis(const TVector& zone);
  void SetZoneAxis(const TVector& zone);
  void Orient();
  void OrientSpotPattern(const TVector& xDirection);
  bool FindShortestGVectorInZone(const TVector& zone, TVector& result);
  bool InZone(const TReflection& r) const;
  void Rotate(float degrees, TypeRotAxis axis);
  using TObject::Rotate;
  void Rotate(int dx, int dy, bool aboutZ) override;
  void GetCurrentZoneAxis(TVector& zone) const;
  static void SetNearestZone(TVector& zone);
  void CalculateTiltAngles(const TVector& tilt, float& angleY, float& angleX) const;
  void CalculateTiltDirection(float angleY, float angleX, TVector& tilt) const;
  void GetHKLTtoImageXYMatrix(TMatrix& m) const;
  // Display-frame components [1/Å] of the reflection h k l (z along the viewing direction).
  TVector DisplayVector(float h, float k, float l) const;
  // The crystal copy.
  const TCrystal& Crystal() const { return *mCrystal; }

  // --- Fields ----------------------------------------------------------------------------------
  std::unique_ptr<TCrystal> mCrystal;
  std::vector<TXrayFit> mXrayPar;  // per atom type
  std::vector<TReflection> mReflections;
  DiffractionPatternType mPatternType = kSADPattern;
  TVector mXDirection;
  TVector mZoneAxis{0, 0, 1, 0};
  TVector mLaueCenter;
  float mTiltX = 0, mTiltY = 0;
  float mGMax = 2.0f;
  float mShortestG = 1e20f;
  float mMinAmplitude = 0.1f;
  float mMaxAmplitude = -1.0f;
  float mConvergence = 0.3f;  // [mrad]
  std::int16_t mHMax = 0, mKMax = 0, mLMax = 0;
  platform::RGBColor mSpotColor{0, 0, 0};
  platform::RGBColor mLineColor{0, 65535, 0};
  platform::RGBColor mHOLZColor{65535, 0, 0};
  platform::RGBColor mLabelColor{0, 0, 0};
  bool mArcRings = false;
  bool mValid = false;
  bool mShowIndices = false;
  bool mShowValues = false;
  bool mShowAmplitudes = false;
  bool mShowSpacings = false;
  bool mSpacingAsG = false;
  bool mIsRing = false;
  bool mShowKikuchi = false;
  bool mAllKikuchi = false;
  bool mLabelKikuchi = false;
  bool mLabelHOLZ = false;
  bool mShadeSpots = false;
  bool mMakeImage = false;
  bool mRingBothSides = true;
  bool mFillCenter = true;
  bool mDefaultTextMode = true;
  bool mRingRightHalf = true;
  TMatrix mOrientation{1.0f};
  TMatrix mRotation{1.0f};
  TMatrix mRecipMetric{1.0f};
  float mAStar = 0, mBStar = 0, mCStar = 0;
  float mCosAlphaStar = 0, mCosBetaStar = 0, mCosGammaStar = 0;
  float mVolume = 0;
  float mScale = 150.0f;            // [pixels per 1/Å]
  float mWavelength = 0.025078041f;  // [Å]
  float mVoltage = 200.0f;           // [kV]
  float mMaxExcitation = 0.025f;     // [1/Å]
  float mPixelSize = 0;              // [1/Å per pixel]
  float mDiskRadius = 0.1f;          // [1/Å]
  platform::Rect mSnapRect;
  platform::Rect mImageRect;
  platform::Point mCenter{-1, -1};

private:
  // Steps shared by the constructors after the crystal copy.
  void InitializeCommon(DiffractionPatternType type);
  void SetReciprocalCell();
  void CopySettingsFrom(const TRecipLattice& other);
  // mOrientation = (A·mRotation)ᵀ.
  void UpdateOrientation();
  // The zone onto display +z (the shared first steps of the zone-axis operations).
  void BringZoneToView(const TVector& zone);
  // Rotation of the pattern about z that puts the reflection on display +x.
  void TurnOntoX(const TVector& hkl);
  // After a user rotation of the crystal copy: its rotation becomes the pattern's, and the status
  // line names the zone now nearest the view.
  void FinishUserRotation();
  // Copies the display rotation into the crystal copy.
  void SyncCrystalRotation();
};
