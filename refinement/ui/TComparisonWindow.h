#pragma once
// The window that sets up a comparison with the simulation ("Quantitative" / "CompareImages"):
// the experimental and standard-deviation images side by side, the figure of merit, the
// Fourier-space options, the comparison area (the entire image or a rectangle drawn on the
// experimental image with the rectangle tool) and, for exit waves, a resolution limit. The zoom
// and pan tools (reset by item 45) move both panes alike. The choices go into the matching
// globals only when the user confirms.

#include <optional>

#include "app/ui/TNibDialog.h"
#include "numeric/FRect.h"
#include "refinement/ui/ComparisonPane.h"
#include "platform/Geometry.h"
#include "refinement/ImageMatchingInput.h"

class TImage;

class TComparisonWindow : public TNibDialog {
public:
  TComparisonWindow(bool exitWave, ExitWaveMode mode);

  short VerifyInput() override;
  void CollectDialogInput() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;

  // The rectangle tool's drag on the experimental pane, from press to release (window-local).
  void DragRectangle(platform::Point from, platform::Point to);
  const FRect& Area() const { return mArea; }
  float Zoom() const { return mView.zoom; }
  const platform::Rect& ExperimentalRect() const { return mExperimentalRect; }
  // The zoom tool's click: in by 1.1 (by 2 with Shift), out with Option; the panes' centres move
  // away from (towards) their frame centres by the same factor.
  void ZoomBy(bool shift, bool option);
  // The pan tool's drag: both panes move by (dh, dv).
  void PanBy(int dh, int dv);

private:
  void DrawPane(const TImage* image, const platform::Rect& frame, platform::Rect& drawn);
  void EntireImage();
  void SelectTool(int tool);

  TImage* mExperimental;
  TImage* mSigma;
  bool mExitWave;
  platform::Rect mExperimentalFrame{};
  platform::Rect mSigmaFrame{};
  platform::Rect mExperimentalRect{};
  platform::Rect mSigmaRect{};
  FRect mArea;
  std::optional<platform::Rect> mSelection;
  int mTool = 0;
  int mMethodItem = 20;
  TPaneView mView;  // both panes alike
};
