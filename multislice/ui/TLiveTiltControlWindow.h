#pragma once
// The live tilt-control window ("Parameters" / "LiveTilt"): the beam tilt of one simulated image
// alone, as angle and direction or as components; the arrow keys step the angle or the
// direction, typing changes them (a text that is not yet a number in range leaves the tilt in
// force; Return or Tab on it says why), and the image recomputes itself with every change. The
// wavelength and specimen are the bound image's, taken at every binding. 'lvmc' opens the full
// live microscope window on the image. No command opens this window; gLiveTiltControlWindow is the
// one that exists. It shows the diffraction pattern of the simulation's current wave out to
// 1.25 1/Å, made from the wave without changing the simulation's arrays; the second area is drawn
// empty.

#include <cstdint>
#include <memory>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "numeric/TVector.h"

class TDiffractionPattern;
class TSImage;

// The indicator the arrow keys follow: 3 tilt angle, 4 direction; kept between windows.
extern std::int16_t gLTSelectedControl;

class TLiveTiltControlWindow : public TWindow {
public:
  explicit TLiveTiltControlWindow(TSImage* image);
  ~TLiveTiltControlWindow() override;

  void SelectImage(TSImage* image);
  void RemoveImage(TSImage* image);
  TSImage* Image() const { return mImage; }
  const TVector& Tilt() const { return mTilt; }
  // The pattern of the bound simulation's current wave; null while no image is bound.
  const TDiffractionPattern* Pattern() const { return mPattern.get(); }

  void DoKeyDown(const platform::TKeyEvent& key) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void Draw() override;
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;

private:
  void ShowTilt(bool components, bool angles);
  void Recompute();
  void ComputeDiffractionPattern();
  TSImage* mImage = nullptr;
  TVector mTilt;
  std::unique_ptr<TDiffractionPattern> mPattern;
  TLiveNumberFields mFields;
};

extern TLiveTiltControlWindow* gLiveTiltControlWindow;
