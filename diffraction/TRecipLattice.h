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
#include "crystal/TReciprocalCell.h"
#include "diffraction/TZoneTiltFrame.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"
#include "platform/Geometry.h"
#include "pattern/KinematicalAmplitudes.h"
#include "pattern/PatternGeometry.h"

class TCrystal;
class TImage;
struct CBEDRecord;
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

// The four corners of the CBED image area [1/Å] relative to the pattern centre, x right, y up:
// top-left, top-right, bottom-left, bottom-right, each (x, y).
struct CBEDImageRect {
  float corners[8] = {};
};

// The beams whose discs lie in the CBED image area, for the Bloch-wave calculation: h, k, l.
extern std::int16_t gNumCBEDBeamsInImage;
extern std::vector<TVector> gCBEDBeamsInImage;

class TRecipLattice : public TObject, public TListener {
public:
  static constexpr platform::FourCharCode kRecipLatticeType = platform::FourChar("rcpl");

  // A pattern in an open area, 150 pixels per 1/Å, not yet placed.
  TRecipLattice(const TCrystal* crystal, DiffractionPatternType type);
  // A pattern that fills rect.
  TRecipLattice(const TCrystal* crystal, const platform::Rect& rect, DiffractionPatternType type);
  // The CBED spot pattern of the CBED parameter dialog in rect, for the record's zone axis,
  // voltage, Laue-circle centre and image area.
  TRecipLattice(const TCrystal* crystal, const CBEDRecord* record, const platform::Rect& rect);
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
  // The tilt frame of the zone and the x direction in the crystal's metric: the tilt along x is
  // its θ2 and the tilt along y (the zone-plane vector at right angles to x) its θ1.
  TZoneTiltFrame TiltFrame() const;
  // A beam tilt (the Laue-circle centre in h k l) as the tilt frame's angles [degrees], those the
  // CBED dialog shows: angleY its θ1 (about x: a positive angle moves the centre along −y) and
  // angleX its θ2 (about y: along +x). The crystal turned about x by angleY and about y by
  // angleX, as the pattern options' tilts turn it, has its Laue-circle centre at the tilt.
  void CalculateTiltAngles(const TVector& tilt, float& angleY, float& angleX) const;
  // The reverse of CalculateTiltAngles.
  void CalculateTiltDirection(float angleY, float angleX, TVector& tilt) const;
  void GetHKLTtoImageXYMatrix(TMatrix& m) const;
  // Display-frame components [1/Å] of the reflection h k l (z along the viewing direction).
  TVector DisplayVector(float h, float k, float l) const;
  // The crystal copy.
  const TCrystal& Crystal() const { return *mCrystal; }

  // --- Drawing ---------------------------------------------------------------------------------
  // The window's draw of its objects: the pattern laid out for the port and painted (through
  // the drawing the window code connects).
  using TObject::Draw;
  void Draw(platform::TPort& port, bool redraw) override;
  // The pattern transform: (h, k, l) to (x right, y up, z along the beam) [1/Å] for a display
  // rotation.
  TMatrix PatternTransform(const TMatrix& rotation) const;
  // Places every reflection for a draw into a port of these bounds and returns what to paint
  // (spot, ring and kinematical CBED patterns; nothing for the others or an invalid lattice).
  // Writes the centre, the records' placement and the object rectangle.
  TPatternGeometry Layout(const platform::Rect& portBounds);
  void LayoutKikuchiLines(TPatternGeometry& out);
  void LayoutHOLZLines(TPatternGeometry& out);
  // The CBED spot pattern of the CBED parameter dialog in rect (kCBEDSpotPattern only): the
  // discs of the zero and first Laue zones near their Bragg condition, HOLZ lines, the frame;
  // sets mXDirection, mShortestG and resizes the beam list.
  TPatternGeometry LayoutCBEDSpotPattern(const platform::Rect& rect);
  // The beams of the last CBED spot pattern whose centres lie in mSnapRect (grown by the disc
  // radius when grow is set) into gCBEDBeamsInImage.
  void SetBeamsInImage(bool grow);
  void GetCBEDImageRect(CBEDImageRect& rect) const;
  // Clips the Bragg line of the reflection at pattern coordinates (x, y, z) with g² to the circle
  // of the radius [1/Å]; false when it misses.
  bool ClipBraggLine(float x, float y, float z, float g2, float radius, TBraggLine& line) const;
  // The Kikuchi line of a reflection (in the zone unless mAllKikuchi, near its Bragg condition,
  // clipped to g-max) and its HOLZ line (first or second Laue zone, crossing the central disc,
  // clipped to it), for the pattern transform P and the zone; false when it has none.
  bool KikuchiLineOf(const TReflection& r, const TMatrix& P, const TVector& zone,
                     TBraggLine& line) const;
  bool HOLZLineOf(const TReflection& r, const TMatrix& P, const TVector& zone,
                  TBraggLine& line) const;
  // How far a disc of radius mDiskRadius around the pattern point p is from its Bragg condition
  // [1/Å]: 0 when the Ewald sphere crosses it.
  float DiscExcitation(const TVector& p) const;
  // Screen point of pattern coordinates (x, y) [1/Å].
  platform::Point ScreenPoint(float x, float y) const;

  // --- Mouse, wheel and commands --------------------------------------------------------------
  // The reflection under the point (000 within 3 pixels of the centre), or null.
  const TReflection* FindReflection(platform::Point p) const;
  bool InObject(const platform::Point& p) const override;
  // True on a drawn spot or ring; above/left: the point lies above/left of the centre.
  bool InPattern(platform::Point p, bool& above, bool& left) const;
  // Centres r on the reflection under its centre, or between the two nearest; keeps it in
  // mSnapRect.
  void SnapRectToReflections(platform::Rect& r);
  // Discs that touch: the disc radius half the shortest in-zone g.
  void SnapDiskToReflection();
  // The option dialog of the pattern type; after OK the pattern is redrawn or, with mMakeImage,
  // rendered into a new image. True when confirmed.
  bool SetOptions();
  // Renders the pattern into a new image named for its type and shows it.
  bool ShowAsImage();
  void Edit() override;
  bool IsEditable() const override;
  bool DoMouseRightClick(const platform::Point& p, ToolType tool) override;
  void Shift(int dh, int dv) override;
  // Zooms by 1 + delta/480 (a notch of 48 is 10 %), never below half at once.
  bool DoWheelEvent(const platform::Point& p, long delta) override;
  using TObject::DoMouseDown;
  // Double click: the options; pointer tool: read-out in the status line and the drags of
  // spots (scale) and the central disc (convergence, disc radius).
  bool DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) override;
  // One step of a drag of the reflection to the pointer; false when nothing changed. ratio
  // carries the convergence per pixel of a central-disc drag.
  bool DragStep(const TReflection& r, platform::Point pointer, float& ratio);
  // 'obin' opens the options (its menu item named for the pattern type, enabled while the
  // pattern is selected); other commands are left alone.
  void DoCommand(long cmd, bool* handled) override;
  bool GetCommandStatus(long cmd, bool* enabled, bool* mark) override;
  using TListener::GetCommandStatus;
  // The menu text of 'obin' for the pattern type.
  const char* OptionsMenuText() const;

  // --- Images ----------------------------------------------------------------------------------
  static constexpr long kPatternImageSize = 768;
  // The pattern rendered into a new 768 × 768 real image (spots, rings, or discs with Kikuchi
  // and HOLZ lines); null for an invalid lattice. The CBED spot pattern gives a blank image.
  std::unique_ptr<TImage> CreateImage();
  // The same into a float array of 768 × 768 (row by row), for the caller's own image.
  bool RenderPattern(std::vector<float>& pixels);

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
  float mConvergenceMrad = 0.3f;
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
  TReciprocalCell mReciprocal;  // the crystal's, when the lattice was made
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

// The simulation's commands 'sadp', 'ring' and 'kcbd': a pattern of the crystal on the zone axis
// for the microscope (voltage [kV], wavelength [Å], convergence semi-angle [rad]), and its option
// dialog. Confirmed with "as image", the pattern is rendered into a new image and nothing is
// returned; confirmed otherwise, the pattern is returned to be placed as a display object;
// cancelled (or not valid), nothing.
std::unique_ptr<TRecipLattice> RunKinematicalPatternCommand(const TCrystal& crystal,
                                                            DiffractionPatternType type,
                                                            float kilovolts, float wavelength,
                                                            float convergenceRad, const TVector& zone);
