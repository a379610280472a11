#pragma once
// Marks the three areas of a series on its images: the reconstruction area (red), the area
// compared in alignment (yellow) and the vacuum area that normalises (green), chosen in pop-up 31
// and set whole (radio 6), as a rectangle (radio 5) or by a typed size in image pixels (14, 15,
// button 33). Stepping through the series (18, 19) edits each image's focus value (20) and lock
// (23); the per-image values (21) and a focus file (24) reach the record at once, the areas and
// the focus values only on OK. The view shows the image or its Fourier transform (16, 17).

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

  // Reads the focus values of the file into the record and the window; the record uses them from
  // now on. False when the file cannot be read (said).
  bool ReadFocusFile(const std::filesystem::path& path);

  // 1 reconstruction, 2 comparison, 3 vacuum.
  const FRect& Area(int which) const;
  int CurrentImage() const { return mCurrentImage; }
  float FocusValue(int k) const { return mFocusValues[static_cast<std::size_t>(k)]; }
  const TImage* ShownSeriesImage() const { return mImage.get(); }

private:
  FRect& CurrentArea();
  bool& CurrentWholeFlag();
  void ShowSizes(const FRect& area);
  void ShowWholeRadios();
  void Step(int by);
  std::unique_ptr<TImage> ReadImage(int k);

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
};
