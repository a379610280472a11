#pragma once
// A reconstructed exit wave judged against the focal series it came from: focus by focus, the
// image amplitude the wave gives (left pane) beside the measured amplitude (right pane), with
// their cross-correlation coefficient and chi-square over a comparison rectangle (image pixels;
// the central three quarters until a rectangle is selected on the left pane). Without simulated
// images the window forms the propagated images itself by linear imaging, and the focus of the
// shown one can be moved with the little arrows. Next/Previous step through the series; both
// series open as image stacks.
//
// The window keeps its own copies of the record and of every image it is given, and owns the
// exit wave.

#include "app/ui/TWindow.h"
#include "numeric/Rect.h"
#include "propagation/TPropagatedImageFormation.h"
#include "reconstruction/TIERecord.h"

#include <memory>
#include <string>
#include <vector>

class TImage;

class TPropagatedImagesWindow : public TWindow {
public:
  // experimental: one amplitude per image of the record, all of one size; simulated: as many
  // images, read only when simulatedGiven. Shown at once. Check Valid(): an empty series, images
  // of unequal sizes, or imaging values the linear model cannot use leave it invalid (said).
  TPropagatedImagesWindow(const TIERecord& record, const std::vector<const TImage*>& simulated,
                          const std::vector<const TImage*>& experimental, std::unique_ptr<TImage> exitWave,
                          bool simulatedGiven);
  ~TPropagatedImagesWindow() override;

  bool Valid() const { return mValid; }

  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void ScreenToObject(platform::Point& point) const override;
  void ScreenToObject(platform::Rect& rect) const override;
  void GetImageSize(int& width, int& height) const override;

  int ImageCount() const { return static_cast<int>(mExperimental.size()); }
  int CurrentIndex() const { return mCurrent; }
  // The record's focus of image k and the focus its propagated image was formed at [Å].
  float RecordFocus(int k) const;
  float PropagatedFocus(int k) const { return mPropagatedFocus[static_cast<std::size_t>(k)]; }
  const TImage* PropagatedImage(int k) const { return mPropagated[static_cast<std::size_t>(k)].get(); }
  // The two figures of the current image over the comparison rectangle.
  float CurrentCrossCorrelation();
  float CurrentChiSquare();

  // The central three quarters of a width × height image.
  static numeric::Rect DefaultComparisonRect(int width, int height);

private:
  void Layout();
  void Step(int by);
  void CalculateNewPropagatedImage(int k, float defocus);
  void UpdateFigures(int decimals);  // of the cross-correlation
  void AdjustFocus();
  void DrawPane(TImage* image, int paneId, const platform::Rect& display);
  void OpenStack(bool propagated);
  void DoMouseDownInPropagatedWave(const platform::Point& where);
  bool PaneOrigin(const platform::Point& point, float& ox, float& oy) const;

  bool mValid = false;
  TIERecord mRecord;
  bool mSimulatedGiven;
  int mWidth = 0, mHeight = 0;
  std::vector<std::unique_ptr<TImage>> mPropagated;
  std::vector<std::unique_ptr<TImage>> mExperimental;
  std::vector<float> mPropagatedFocus;
  std::unique_ptr<TImage> mExitWave;
  std::unique_ptr<TPropagatedImageFormation> mFormation;
  platform::Rect mPropagatedRect, mExperimentalRect;
  float mExperimentalOriginX = 0, mExperimentalOriginY = 0;
  float mMagnification = 1;
  numeric::Rect mComparisonRect;
  int mCurrent = 0;
};

// Opens the window on copies of the images and the wave; an invalid window is closed again.
void ShowPropagatedImages(const TIERecord& record, const std::vector<const TImage*>& simulated,
                          const std::vector<const TImage*>& experimental, std::unique_ptr<TImage> exitWave,
                          bool simulatedGiven);

// Lets a finished focal-series reconstruction open the window (the run's propagated-images
// option); call after the reconstruction windows are installed.
void InstallPropagatedImagesWindow();
