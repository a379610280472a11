#pragma once
// The window that sets up a comparison with the simulation ("Quantitative" / "CompareImages"):
// the experimental and standard-deviation images side by side, the figure of merit, the
// Fourier-space options, the comparison area (the entire image or a rectangle drawn on the
// experimental image with the rectangle tool) and, for exit waves, a resolution limit. The
// choices go into the matching globals only when the user confirms.

#include <optional>

#include "app/ui/TNibDialog.h"
#include "numeric/FRect.h"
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
  int MethodItem() const { return mMethodItem; }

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
};
