#pragma once
// The window that shows STEM detector data: a volume (or stack) whose section l holds the
// intensity scattered between l and l + 1 angle steps. It forms the image of an annular detector
// by adding the sections between an inner and an outer detector index, blurs it with a Gaussian
// probe of the source size (full width at half maximum, in the images' length unit), tiles it and
// shows it scaled into its frame; or it shows single sections as dark-field images.
//
// Angles: slider index i stands for i · step, step being the data's own angle step per section
// [mrad]; the indices run from 0 to nz, so the outer end of the last section is nz · step.

#include "app/ui/TWindow.h"
#include "platform/Geometry.h"

#include <memory>

class TImage;
class TImage3D;
class TImageStack;

class TSTEM_MRC_DisplayWindow : public TWindow {
public:
  // Opens the window on the volume (owned from now on); null, with a message, for a volume of
  // complex sections or without sections.
  static TSTEM_MRC_DisplayWindow* Open(std::unique_ptr<TImage3D> volume);
  // The same for a stack, whose images become the sections (the stack is left as it was).
  static TSTEM_MRC_DisplayWindow* Open(TImageStack& stack);
  ~TSTEM_MRC_DisplayWindow() override;

  void Setup();
  void UpdateCurrentSTEMImage();
  void UpdateCurrentStackImage();
  // Convolves the image with a normalised Gaussian of full width at half maximum mSourceSize,
  // circularly (through Fourier transforms), keeping its total intensity.
  void ApplySTEMPointSpreadFunction(TImage& image) const;
  void DrawImages();
  void SaveCurrentSTEMImage();

  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool HandleCommand(std::uint32_t cmd) override;
  // File > Save writes the image shown.
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  bool AttemptClose() override { return true; }

  float AngleStep() const { return mAngleStep; }
  float InnerAngle() const { return mInnerAngle; }
  float OuterAngle() const { return mOuterAngle; }
  float MaxAngle() const { return mMaxAngle; }
  int TilesX() const { return mTilesX; }
  int TilesY() const { return mTilesY; }
  int DisplayMode() const { return mDisplayMode; }
  TImage* STEMImage() const { return mSTEMImage.get(); }
  TImage* LayerImage() const { return mLayerImage.get(); }
  TImage3D* Volume() const { return mVolume.get(); }

private:
  explicit TSTEM_MRC_DisplayWindow(std::unique_ptr<TImage3D> volume);
  long SectionCount() const;
  long CurrentSection() const;
  void SetDetectorTexts(int sliderId);
  void ShowSectionTexts();
  void EnableModeControls();
  // True when tiles of nx × ny keep the shown image within what memory can hold (reported
  // otherwise).
  bool TilingFits(long nx, long ny) const;
  void RecomputeShownImage();
  void CalibrateFromVolume(TImage& image) const;

  int mTilesX = 1, mTilesY = 1;
  float mSourceSize = 0.7f;
  float mMaxAngle = 0;   // [mrad]: nz · step
  float mAngleStep = 1;  // [mrad] per section
  float mInnerAngle = 0, mOuterAngle = 0;
  float mZoom = 1;
  float mWavelength = 0;  // [Å]
  platform::Point mCentre;
  platform::Rect mImageRect, mDrawRect, mDisplayArea;
  int mDisplayMode = 0;
  std::unique_ptr<TImage> mSTEMImage;
  std::unique_ptr<TImage> mLayerImage;
  std::unique_ptr<TImage3D> mVolume;
};
