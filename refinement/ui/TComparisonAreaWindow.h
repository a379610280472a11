#pragma once
// The comparison area alone ("Quantitative" / "ImageCompArea"), opened from the fitting-parameter
// dialog: the experimental image (pane 3) with the area framed in red, the selected area (5) or
// the entire image (6), the tools modify, rectangle, zoom and pan (7 to 10) and the zoom reset
// (13). OK stores the area in gComparisonRect and gCompareEntireImage.

#include <optional>

#include "app/ui/TNibDialog.h"
#include "numeric/FRect.h"
#include "refinement/ui/ComparisonPane.h"

class TImage;

class TComparisonAreaWindow : public TNibDialog {
public:
  TComparisonAreaWindow();
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void Draw() override;

  // The rectangle tool's drag (window coordinates).
  void DragRectangle(platform::Point from, platform::Point to);
  void ZoomBy(bool shift, bool option);
  const FRect& Area() const { return mArea; }
  float Zoom() const { return mView.zoom; }
  int Tool() const { return mTool; }

private:
  void SelectTool(int tool);

  TImage* mImage;
  platform::Rect mFrame{}, mDrawn{};
  FRect mArea;
  bool mHasSelection = false;
  int mTool = 0;
  TPaneView mView;  // both panes alike
};
