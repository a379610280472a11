#pragma once
// The diffraction-data analysis window: a recorded pattern with its marked spots, reciprocal
// lattice and found spots drawn over it, and the controls that define the lattice from three
// marked and indexed spots, find and correct the spots, and turn them into residual tables,
// symmetrised reflections and an ideal symmetrised pattern. The analysis itself is TEDDAnalysis.

#include <memory>

#include "diffraction/TEDDAnalysis.h"
#include "app/ui/TWindow.h"

class TImage;

class TEDDWindow : public TWindow {
public:
  // Mouse tools of the window's palette; with none of them current (after the third spot is
  // marked) the program's palette decides: its magnifying glass and hand work here too.
  enum class Tool { kMarkSpot1 = 0, kMarkSpot2 = 1, kMarkSpot3 = 2, kMagnify = 3, kHand = 4, kArrow = 5, kAddPeak = 6,
                    kExcludePeak = 7, kNone = 8 };

  // Takes the image and shows the window.
  explicit TEDDWindow(std::unique_ptr<TImage> image);
  ~TEDDWindow() override;

  bool HandleCommand(std::uint32_t cmd) override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void Draw() override;
  // Over the image: the cross-hair ring while a spot is to be marked, the magnifying glass (its
  // minus with Option), the hand; the peak tools leave the cursor as it is. Elsewhere the arrow.
  void SelectCursor() override;
  // Coming to the front, the image-control window shows the analysed image's settings.
  void Activated() override;
  void Select() override;
  // The image area follows the layout; the image is centred in it again.
  void Resized() override;
  // The image at its fitted size in the middle of the image area again, and the window base's
  // zoom and offsets back to 1 and 0 (a double-click on the magnifying glass).
  void ResetPanAndZoom() override;
  platform::Rect GetImageWindowRect() const override { return mDisplayRect; }

  // Image pixels and port points through the display rectangle.
  void ImagePtToPortPt(float x, float y, float& h, float& v) const;
  void PortPtToImagePt(float h, float v, float& x, float& y) const;

  TEDDAnalysis& Analysis() { return mAnalysis; }
  Tool CurrentTool() const { return mTool; }
  void SetTool(Tool tool) {
    mTool = tool;
    SelectCursor();
  }
  float ZoomFactor() const { return mImageZoom; }

private:
  void FetchImageArea();
  // The window's tool, or the program palette's magnifying glass or hand when none is current.
  Tool EffectiveTool() const;
  void ComputeDisplayRect();
  void DefineLattice();
  void ShowLatticeTexts();
  void FindPeaks();
  void EnableControls(std::initializer_list<int> ids, bool enable);

  std::unique_ptr<TImage> mImage;
  TEDDAnalysis mAnalysis;
  platform::Rect mImageArea{}, mDisplayRect{};
  int mImageCenterH = 0, mImageCenterV = 0;
  float mImageZoom = 1;
  int mPlaneGroup = 1;
  bool mShowLattice = true, mShowPeaks = true, mShowAverageMotif = false;
  Tool mTool = Tool::kMarkSpot1;
};

// Gives the image windows' 'dpqn' its action: an analysis window on a copy of the image, or of
// its selected rectangle, under the image's name.
void InstallEDDWindowCommand();
