#pragma once
// The motif window: the unit cell of a crystal image in each of the 17 plane groups. It keeps its
// own copy of the reflection list and, once computed, the phase-residual map of every group over
// all origins with its lowest residual and origin. Three panes: the groups with their residuals
// (a click chooses a computed group), the motif symmetrised in the chosen group (two by two
// cells), and the chosen group's residual map with its origin (a click picks another origin,
// snapped to the nearby minimum). Buttons make images of the symmetrised motif, list its
// reflections, save one cell, or make it the experimental image.

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "app/ui/TNibDialog.h"
#include "app/ui/TWindow.h"
#include "cip/TDiffractionPeaks.h"

class TArray;
class TImage;

class TMotifWindow : public TWindow {
public:
  // The window on a copy of the list; the source image's name labels what it makes, and its mean
  // (before the transform) is added back to every image made. Shown.
  TMotifWindow(const TDiffractionPeaks& peaks, std::string sourceName, float meanOfZizerImage);
  ~TMotifWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  // The residual maps of groups 2 to 17, each row of the list drawn as it is ready; stops where
  // the run was stopped, keeping the groups already done.
  void CalculatePhaseResiduals();
  // The real unit cell of the group symmetrised at the origin (the image's mean added back);
  // residual gets the map value there [degrees] when the group's map exists.
  std::unique_ptr<TArray> Symmetrize(int group, int sx, int sy, float& residual);
  // Makes the group (1 to 17) current when its residual is known; false otherwise.
  bool ChooseGroup(int group);
  // A click in the residual pane at a port point: the nearby minimum of the map becomes the
  // current group's origin. False when origins are not being picked or the pane is empty.
  bool DoMouseDownInResidualImage(platform::Point where);
  // The text of a group's row: the residual "%.2f", or " - " while not known.
  std::string ResidualText(int group) const;
  // The repeated cell (radio 5) or the fit to the source image (radio 6), shown; the image.
  TImage* CreateRepeatedImage(int repeatsA, int repeatsB);
  TImage* CreateImageFittedToSource();
  void DisplayHKs();
  TImage* LoadAsExperimentalImage();

  int CurrentGroup() const { return mPlaneGroup; }
  std::pair<int, int> Origin(int group) const { return mOrigins[std::size_t(group - 1)]; }
  void SetOrigin(int group, int sx, int sy) { mOrigins[std::size_t(group - 1)] = {sx, sy}; }
  float PhaseResidual(int group) const { return mPhaseResiduals[std::size_t(group - 1)]; }
  const platform::Rect& ResidualImageRect() const { return mResidualImageRect; }
  const TDiffractionPeaks& Peaks() const { return *mPeaks; }

private:
  void FetchPaneRects();
  // Cell edges of the images: the list's, averaged for the square and hexagonal groups.
  std::pair<float, float> CellLengths(int group) const;
  std::unique_ptr<TImage> CellImage(std::unique_ptr<TArray> cell, int group) const;
  void MakeSymmetrizedImage();
  void MakeResidualImage();
  void DisplayResiduals();
  void DisplaySymmetrizedImage();
  void DisplayPhaseResidualImage();
  void EnableControls(std::initializer_list<int> ids, bool enable);

  std::unique_ptr<TDiffractionPeaks> mPeaks;
  std::string mSourceName;
  float mMeanOfZizerImage = 0;
  std::array<std::unique_ptr<TArray>, 17> mResidualMaps;
  std::array<float, 17> mPhaseResiduals{};
  std::array<std::pair<int, int>, 17> mOrigins{};
  std::unique_ptr<TImage> mSymmetrizedImage, mResidualImage;
  float mCellAngle = 90;
  platform::Rect mSymmetrizedRect{}, mResidualPaneRect{}, mResidualListRect{}, mResidualImageRect{};
  int mPlaneGroup = 1;
  bool mShowUnitCell = true, mPickOrigin = false;
};

// The choice of how to make an image of the symmetrised motif: the cell repeated n × m times
// (radio 5, fields 10 and 11) or fitted to the source image (radio 6).
class TCreateImageDialog : public TNibDialog {
public:
  TCreateImageDialog();
  bool DoDialogCommand(std::uint32_t cmd) override;
  // With repeats chosen, each of the two fields (10, 11) must hold a whole number from 1 to 64.
  short VerifyInput() override;
};

// The image of the symmetrised reflections laid on the source image's lattice: a W × H transform
// (the list's transform size, grown to hold whole cells) holding each reflection (h, k) at
// h·u + k·v, u and v idealised for the group, shifted by the origin (sx, sy) on an N-step grid,
// inverse transformed; the last W × H pixels. Reflections falling outside the array are left out.
// The source image's mean is added to every pixel.
std::unique_ptr<TArray> FitSymmetrizedReflectionsToSource(const TDiffractionPeaks& symmetrized, int group, int sx,
                                                          int sy, float meanOfZizerImage);
