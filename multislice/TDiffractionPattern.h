#pragma once
// A diffraction pattern computed by the multislice simulation, shown as a display object: every
// beam (h, k) of the simulation cell's Fourier transform that is strong enough becomes a spot
// whose radius grows with the square root of the logarithm of its intensity (of the structure
// factor's modulus for a transformed potential), at a scale set by a camera length. It draws the
// objective aperture and the Laue circle, labels spots, renders into an image and writes its
// reflections as text.
//
// Units: reciprocal lengths [1/Å], wavelength [Å], screen positions in port pixels (y down).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/TObject.h"
#include "numeric/TMatrix.h"
#include "numeric/TReciprocalCell2D.h"
#include "numeric/TVector.h"
#include "pattern/PatternGeometry.h"
#include "multislice/SimulationTypes.h"
#include "diffraction/TDPDataObject.h"
#include "multislice/THKLTableRows.h"

class TArray;
class TImage;
class TSimulation;

struct TDPReflection {
  bool drawn = false;  // a drawing has placed the spot
  std::int16_t x = 0, y = 0;  // port position of the spot centre
  std::int16_t radius = 0;    // drawn radius [pixels], at least 1
  TVector hk;   // (h, k, 0, 0) in the simulation cell
  TVector hkl;  // the crystal's indices: index matrix × hk
  float gx = 0, gy = 0;  // [1/Å]
  float re = 0, im = 0;  // the transform's element, unnormalised (× nx·ny)
};

// What a pattern takes of the simulation: the specimen's reciprocal cell, g-max and index matrix,
// the microscope's wavelength, aperture and optic axis, and the crystal tilt.
struct TDPSimulationGeometry {
  float aStar = 1, bStar = 1, cosGammaStar = 0;
  float gMax = 1;         // the specimen's resolution limit [1/Å]
  float wavelength = 0.0251f;
  float laueCenter[2] = {0, 0};     // (h, k) of the crystal tilt
  float apertureCenter[2] = {0, 0};  // (h, k)
  float opticAxis[2] = {0, 0};       // (h, k)
  float innerAperture = 0, outerAperture = 1e10f;
  TMatrix indexMatrix = TMatrix(1);  // simulation-cell indices to crystal indices
  bool structureFactors = false;     // the transform is of the projected potential
};

// A spot of the shaded drawing: the bytes (indices into the application's colour table) of the
// spot's square, copied to the port through the oval of that square.
struct TDPSpotTile {
  platform::Rect rect;
  std::vector<std::uint8_t> bytes;  // rect.Width() × rect.Height(), row by row
  bool selectedFrame = false;       // a red oval frame inset by 1 pixel over it
};

struct TDPDrawing {
  TPatternGeometry geometry;      // discs, frames and labels
  std::vector<TDPSpotTile> tiles;  // shaded spots (DrawGaussianSpots only)
};

struct TSimulationSpecimen;
struct TSimulationMicroscope;
// What a pattern takes of the simulation's specimen, microscope and tilt; structureFactors when
// the transform is of the projected potential.
TDPSimulationGeometry DPGeometryOf(const TSimulationSpecimen& specimen,
                                   const TSimulationMicroscope& microscope,
                                   bool structureFactors);

class TDiffractionPattern;

// What the pattern asks of the windows; until connected the dialog is cancelled, a drag ends at
// once and drawing, redraws and new windows do nothing.
struct TDiffractionPatternHooks {
  std::function<bool(TDPDataObject&)> runEditDialog;
  std::function<void(TDiffractionPattern&, const std::function<void(platform::Point)>& step)>
      trackMouse;
  std::function<void(std::uint32_t command, const char* text)> setMenuText;
  std::function<void(TDiffractionPattern&, platform::TPort&)> drawPattern;
  std::function<void(TDiffractionPattern&, const platform::Rect& area)> updateWindow;
  // Shows a rendered image named name (the window takes it); unconnected, the image displays
  // itself.
  std::function<void(std::unique_ptr<TImage>, const char* name)> showImage;
  // Opens the reflection table of the pattern copy (null when no table is available).
  std::function<void(std::unique_ptr<TDiffractionPattern>)> showTable;
  // Opens an [h,k,l] table of the rows under the title.
  std::function<void(const std::string& title, THKLTableRows rows)> showHKLRows;
  // The modifier keys held at the click: kDPShiftKey, kDPOptionKey.
  std::function<std::uint32_t()> modifiers;
};
inline constexpr std::uint32_t kDPShiftKey = 1;
inline constexpr std::uint32_t kDPOptionKey = 2;
TDiffractionPatternHooks InstallDiffractionPatternHooks(TDiffractionPatternHooks hooks);
const TDiffractionPatternHooks& DiffractionPatternHooks();

// How the reflection file is written (the diffraction output options).
struct TDPFileOptions {
  bool intensity = false;
  bool degrees = false;
  bool threeIndices = false;
  bool scaledIntegers = false;
};

class TDiffractionPattern : public TObject {
public:
  static constexpr platform::FourCharCode kDiffractionPatternType = platform::FourChar("diff");
  static constexpr std::uint32_t kOptionsCommand = platform::FourChar("obin");

  // The pattern of the transform `array` (complex, unshifted, unnormalised).
  TDiffractionPattern(const TArray& array, const TDPSimulationGeometry& geometry,
                      const TDPDataObject& options, float magnification);
  explicit TDiffractionPattern(const TDiffractionPattern* other);
  ~TDiffractionPattern() override;
  TDiffractionPattern(const TDiffractionPattern&) = delete;
  TDiffractionPattern& operator=(const TDiffractionPattern&) = delete;
  TObject* Copy() const override;

  void SetReflections(const TArray& array);
  const std::vector<TDPReflection>& Reflections() const { return mReflections; }
  std::vector<TDPReflection>& Reflections() { return mReflections; }
  TDPDataObject& Options() { return mOptions; }
  const TDPDataObject& Options() const { return mOptions; }

  // Derived quantities.
  float Scale() const { return 10.0f * mOptions.mCameraLength * mWavelength; }
  float SpotUnit() const { return Scale() * mOptions.mSpotSize * 0.1f; }
  float IntensityFactor() const;
  float Limit() const { return mOptions.mUseOwnGMax ? mOptions.mGMax : mSpecimenGMax; }
  // The zone plane's reciprocal cell (a*, b* [1/Å], cos γ*) and the transform's size.
  float AStar() const { return mAStar; }
  float BStar() const { return mBStar; }
  float CosGammaStar() const { return mCosGammaStar; }
  std::int32_t TransformWidth() const { return mNX; }
  std::int32_t TransformHeight() const { return mNY; }
  // Whether the reflection is strong enough to be shown, and its strength K.
  bool Shown(const TDPReflection& r, float* strength) const;

  // Lays the pattern out: places the drawn reflections, sizes the object, and returns the shapes.
  TDPDrawing DrawFilledCircles();
  // The shaded form for a port of the given bounds.
  TDPDrawing DrawGaussianSpots(const platform::Rect& portBounds);
  TDPDrawing Layout(const platform::Rect& portBounds) {
    return mOptions.mGaussianSpots ? DrawGaussianSpots(portBounds) : DrawFilledCircles();
  }
  // The compact form the live windows show: the spots as filled discs in rect inset by 1 pixel,
  // its half-width standing for gRadius [1/Å], their sizes from the fixed intensity factor 10000
  // whatever the options, and the Laue circle in blue. The reflections are not changed; shapes
  // may reach past the rectangle (the painter clips).
  TPatternGeometry LayoutInRect(const platform::Rect& rect, float gRadius) const;
  using TObject::Draw;
  void Draw(platform::TPort& port, bool redraw) override;

  // The pattern rendered into a new real image of side size (0: the options' image size),
  // rotated so that direction (crystal indices) lies along +x when given. Null (said) when the
  // size is unusable.
  std::unique_ptr<TImage> CreateImage(long size, const TVector* direction) const;
  // Writes the reflection file; false (said) when it cannot be written; an old file is kept
  // until the new one is complete.
  bool DoFile(const std::filesystem::path& file, const TDPFileOptions& options) const;
  std::string FileText(const TDPFileOptions& options) const;
  void CreateTable();

  const TDPReflection* FindReflection(platform::Point where) const;
  bool InObject(const platform::Point& where) const override;
  bool DoMouseDown(const platform::Point& where, ToolType tool, bool doubleClick) override;
  bool DoMouseRightClick(const platform::Point& where, ToolType tool) override;
  bool DoWheelEvent(const platform::Point& where, long delta) override;
  bool IsEditable() const override { return true; }
  void Edit() override { SetOptions(); }
  void SetOptions();
  void DoCommand(long command, bool* handled);
  bool GetCommandStatus(long command, bool* enabled, bool* mark);
  bool UpdateCommandStatus(platform::FourCharCode command) override;
  bool HandleCommand(platform::FourCharCode command) override;

  // --- Live control ------------------------------------------------------------------------------
  // The shown result: its display kind, output number and thickness [Å] (set by its maker).
  void SetShownResult(DisplayObjectType type, long number, float thickness);
  // Makes the private copy of the simulation that recomputes the shown result (once); false
  // (said) when the copy cannot be prepared from the work files.
  bool ActivateLiveControlWindow(const TSimulation& simulation);
  // The private copy, for the caller to set new lens, tilt or thickness values; null until made.
  TSimulation* LiveSimulation() const { return mLiveSimulation.get(); }
  // Recompute the result on the copy with its new lens values, the tilt or the thickness, and
  // show the transform of the new result; false when there is no copy or the run failed. A new
  // thickness retitles an exit wave's pattern.
  bool UpdateWithNewMicroscopeParameters();
  bool UpdateWithNewTiltParameters(const TVector& tilt);
  bool UpdateWithNewThickness(float thickness);
  // The pattern of a live simulation's current wave in reciprocal space (complex, unshifted,
  // unnormalised), with its specimen, microscope and beam tilt; null without a wave.
  static std::unique_ptr<TDiffractionPattern> OfLiveWave(const TSimulation& simulation);

  std::int32_t mCenterH = 0, mCenterV = 0;
  std::int32_t mOriginH = 0, mOriginV = 0;
  bool mNeedsSizing = false;
  DisplayObjectType mDisplayType = DisplayObjectType::kDisplayExitWaveComplex;
  long mOutputNumber = 0;
  float mThickness = 0;  // [Å]

private:
  void Redraw();
  // The transform of the copy's new result becomes the pattern's reflections.
  bool TakeLiveResult();
  std::unique_ptr<TSimulation> mLiveSimulation;
  // The centre from the object rectangle, the optic axis's position g0 and the 000 beam's.
  void BeginLayout(float* g0x, float* g0y);
  void AddLabels(TPatternGeometry& g, const TDPReflection& r, float rho, float gLength) const;
  void FinishLayout(TPatternGeometry& g, std::int32_t maxX, std::int32_t maxY);

  std::vector<TDPReflection> mReflections;
  float mAStar = 1, mBStar = 1, mCosGammaStar = 0;
  float mSpecimenGMax = 1;
  float mWavelength = 0;
  float mLaueCenter[2] = {0, 0};
  float mApertureCenter[2] = {0, 0};
  float mOpticAxis[2] = {0, 0};
  float mInnerAperture = 0, mOuterAperture = 0;
  bool mStructureFactors = false;
  TMatrix mIndexMatrix = TMatrix(1);
  std::int32_t mHalfNX = 0, mHalfNY = 0, mNX = 0, mNY = 0;
  TDPDataObject mOptions;

  // P(h, k): the reciprocal-space position of simulation-cell indices.
  void Position(float h, float k, float* gx, float* gy) const {
    const std::array<float, 2> g = TReciprocalCell2D<float>{mAStar, mBStar, mCosGammaStar}.ImageVector(h, k);
    *gx = g[0];
    *gy = g[1];
  }
};
