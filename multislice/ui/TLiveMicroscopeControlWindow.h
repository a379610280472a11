#pragma once
// The live microscope-control window ("Parameters" / "LiveMicroscopeWindow"): the lens, beam tilt
// and thickness of one simulated image's private simulation, changed by typing into a field
// (taken at every keystroke once its text is a number in range: a half-typed text leaves the
// value in force, and Return or Tab on it says why) or by the left and right arrow keys on the selected parameter;
// after each change the image recomputes itself. At most one exists, gLiveMicroscopeControlWindow; the simulated images
// bind it to themselves and unbind it when they go.
//
// An image binds the lens group when it is an image, only the tilt and thickness groups when it
// is an exit wave; a layered simulation has no thickness to change. For an image the window
// shows the 128 × 128 map of the squared, damped transfer function of the bound image's lens
// (its wavelength taken at every binding) and its profile. For every kind it shows the diffraction
// pattern of the simulation's current wave (out to 1.25 1/Å) and a sketch of the tilt geometry.
// An image of another kind (no image or exit-wave record) is not bound: its pattern would never
// be computed.

#include <memory>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "ctf/TransferFunction.h"
#include "multislice/LiveMicroscopeControl.h"

class TDiffractionPattern;
class TSImage;

class TLiveMicroscopeControlWindow : public TWindow {
public:
  explicit TLiveMicroscopeControlWindow(TSImage* image);
  ~TLiveMicroscopeControlWindow() override;

  void SelectImage(TSImage* image);
  void RemoveImage(TSImage* image);
  TSImage* Image() const { return mImage; }
  // 3 image, 1 exit wave, 0 none.
  long ImageKind() const { return mImageKind; }

  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void Draw() override;

  // The map (N × N, squared sin χ with its envelopes) and its profile along +gx; empty unless an
  // image is bound.
  const std::vector<float>& CTFMap() const { return mMap; }
  const std::vector<float>& CTFProfile() const { return mProfile; }
  // The pattern of the bound simulation's current wave; null while no image is bound.
  const TDiffractionPattern* Pattern() const { return mPattern.get(); }
  static constexpr float kPatternRadius = 1.25f;  // [1/Å] shown in the pattern area

private:
  void FillFields();
  void EnableGroups(bool lens, bool tilt, bool thickness);
  void SelectParameter(int indicator);
  void Apply(TLiveUpdate update);
  void UpdateCTF();
  void DrawCTF();
  void ComputeDiffractionPattern();
  void UpdateTilt();
  void DrawPatternArea();
  TSImage* mImage = nullptr;
  long mImageKind = 0;
  TLiveValues mValues;
  double mWavelength = 0;
  TCTFMapGeometry mGeometry;
  std::vector<float> mMap, mProfile;
  std::unique_ptr<TDiffractionPattern> mPattern;
  TLiveNumberFields mFields;
};

extern TLiveMicroscopeControlWindow* gLiveMicroscopeControlWindow;

// Shows the window for the image: a new window bound to it, or the open one bound to it (brought
// to the front when asked); and forgets an image that goes. The simulated images call these
// through their hooks (InstallSimulationCalculationWindows).
void ShowLiveMicroscopeControl(TSImage& image, bool bringToFront);
void ForgetLiveImage(TSImage& image);
