// Live control of a computed diffraction pattern: a private copy of the simulation recomputes the
// shown result for new lens values, a new tilt or a new thickness, and the pattern shows the
// transform of the new result.

#include <cstdio>
#include <memory>

#include "numeric/TArray.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSimulation.h"
#include "platform/NumberText.h"

// Records which result the pattern shows; ActivateLiveControlWindow passes these three values on,
// so they must be set before it is called.
void TDiffractionPattern::SetShownResult(DisplayObjectType type, long number, float thickness) {
  mDisplayType = type;
  mOutputNumber = number;
  mThickness = thickness;
}

// An existing live copy is kept as it is, so a second call takes nothing new from the simulation.
// The copy becomes a member only after its initialization succeeds; on failure mLiveSimulation
// stays null and the update methods return false.
bool TDiffractionPattern::ActivateLiveControlWindow(const TSimulation& simulation) {
  if (mLiveSimulation) return true;
  auto copy = simulation.WorkerCopy();
  if (!copy || !copy->InitializeLiveMicroscopeControl({mDisplayType, mOutputNumber, mThickness})) return false;
  mLiveSimulation = std::move(copy);
  return true;
}

std::unique_ptr<TDiffractionPattern> TDiffractionPattern::OfLiveWave(const TSimulation& simulation) {
  if (!simulation.mWave || !simulation.mWave->mIsComplex) return nullptr;
  TDPSimulationGeometry geometry = DPGeometryOf(simulation.mSpecimen, simulation.mMicroscope, false);
  geometry.laueCenter[0] = simulation.mCrystalTilt.x;
  geometry.laueCenter[1] = simulation.mCrystalTilt.y;
  return std::make_unique<TDiffractionPattern>(*simulation.mWave, geometry, TDPDataObject(), 1.0f);
}

bool TDiffractionPattern::TakeLiveResult() {
  if (!mLiveSimulation || !mLiveSimulation->mImage) return false;
  // The transform runs on a copy, so the live image itself stays untransformed. A real image is
  // made complex first, and a size other than the pattern's returns false before any reflection is
  // replaced.
  TArray transform(*mLiveSimulation->mImage);
  if (!transform.mIsComplex) transform.MakeComplex();
  transform.FFT();
  if (transform.mWidth != mNX || transform.mHeight != mNY) return false;
  SetReflections(transform);
  Redraw();
  return true;
}

bool TDiffractionPattern::UpdateWithNewMicroscopeParameters() {
  if (!mLiveSimulation) return false;
  mLiveSimulation->UpdateLiveMicroscopeImage(mDisplayType);
  return TakeLiveResult();
}

bool TDiffractionPattern::UpdateWithNewTiltParameters(const TVector& tilt) {
  if (!mLiveSimulation) return false;
  // The update call receives only the display type, so the tilt has to be in the member before it
  // runs.
  mLiveSimulation->mCrystalTilt = tilt;
  return mLiveSimulation->UpdateLiveTiltImage(mDisplayType) && TakeLiveResult();
}

bool TDiffractionPattern::UpdateWithNewThickness(float thickness) {
  if (!mLiveSimulation) return false;
  mLiveSimulation->mCurrentThickness = thickness;
  if (!mLiveSimulation->UpdateLiveThicknessImage(mDisplayType)) return false;
  static constexpr const char* kWaveTitles[] = {"XWF Complex at %.1fA", "XWF Intensity at %.1fA",
                                                "XWF Amplitude at %.1fA", "XWF Phase at %.1fA"};
  const int kind = static_cast<int>(mDisplayType);
  // Kinds 2 to 5 select titles 0 to 3: kind 3 at 52.34 gives "XWF Intensity at 52.3A". Other kinds
  // leave the info text and mThickness unchanged.
  if (kind >= 2 && kind <= 5) {
    char text[64];
    platform::FormatInto(text, sizeof text, kWaveTitles[kind - 2], double(thickness));
    SetInfo(text);
    mThickness = thickness;
  }
  return TakeLiveResult();
}
