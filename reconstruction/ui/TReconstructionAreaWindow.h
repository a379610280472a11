#pragma once
// Marks the three areas of a series on its images: the reconstruction area (red), the area
// compared in alignment (yellow) and the vacuum area that normalises (green), chosen in pop-up 31
// and set whole (radio 6), as a rectangle (radio 5) or by a typed size in image pixels (14, 15,
// button 33). Stepping through the series (18, 19) edits each image's focus value (20) and lock
// (23); the per-image values (21) and a focus file (24) reach the record at once, the areas and
// the focus values only on OK. The view shows the image or its Fourier transform (16, 17).
//
// Four mouse tools (buttons 7 to 10) work in the image pane (3): adjust moves the current area's
// rectangle or drags one of its handles; rectangle drags out a new one (a click without a drag
// makes the reconstruction area the whole image, the others the centred fifth); zoom (Shift: by
// 2, Option: out) keeps the image point under the pane's centre; pan drags the view. Button 13
// resets zoom and pan. The size fields follow the rectangle while it is dragged.

#include "app/ui/TNibDialog.h"
#include "numeric/FRect.h"

#include <memory>
#include <string>
#include <vector>

class TImage;
struct TIERecord;

class TReconstructionAreaWindow : public TNibDialog {
public:
  // The record has per-image entries and at least one image.
  explicit TReconstructionAreaWindow(TIERecord* record);
  ~TReconstructionAreaWindow() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  void CollectDialogInput() override;
  void Draw() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  // Over the image pane the current tool's cursor (adjust: the move-and-size cross, rectangle:
  // the cross hair, zoom: the magnifier, pan: the open hand); elsewhere the arrow.
  void SelectCursor() override;

  // The tools: 0 adjust, 1 rectangle, 2 zoom, 3 pan.
  int CurrentTool() const { return mTool; }
  float Magnification() const { return mMagnification; }
  platform::Point DisplayCentre() const { return mDisplayCentre; }
  // Where the image was last drawn (window pixels).
  const platform::Rect& DisplayRect() const { return mDisplayRect; }

  // Reads the focus values of the file into the record and the window; the record uses them from
  // now on. False when the file cannot be read (said).
  bool ReadFocusFile(const std::filesystem::path& path);

  // 1 reconstruction, 2 comparison, 3 vacuum.
  const FRect& Area(int which) const;
  int CurrentImage() const { return mCurrentImage; }
  float FocusValue(int k) const { return mFocusValues[static_cast<std::size_t>(k)]; }

private:
  FRect& CurrentArea();
  bool& CurrentWholeFlag();
  void TakeTypedFocus();
  void ShowSizes(const FRect& area);
  void ShowWholeRadios();
  // "Reconstruction area only" (34) is offered while the reconstruction area is current.
  void ShowAreaOnlyBox();
  void Step(int by);
  std::unique_ptr<TImage> ReadImage(int k);
  void DoMouseDownInImage(platform::Point point, const platform::TModifiers& keys);
  void SelectTool(int tool);
  void SetArea(int which, const platform::Rect& selection);
  platform::Rect AreaRect(const FRect& area) const;
  platform::Rect Pane() const;

  TIERecord* mRecord;
  std::unique_ptr<TImage> mImage;
  std::unique_ptr<TImage> mTransform;
  FRect mAreas[3];
  bool mReconstructionIsWholeImage = false;
  bool mComparisonIsWholeImage = false;
  std::vector<float> mFocusValues;
  std::vector<bool> mFocusFixed;
  int mCurrentImage = 0;
  bool mShowRealSpace = true;
  int mTool = 0;
  float mMagnification = 1.0f;
  platform::Point mDisplayCentre;
  platform::Rect mDisplayRect;
  // Whether each area has its rectangle on the image: made by the first drawing of the image,
  // dropped by an empty drag and by a typed size.
  bool mHasSelection[3] = {false, false, false};
};
