#pragma once
// The focus-series dialog ("Processing2" / "FindFocusSeries"): the first file of a numbered
// series, from which the base name and numbering follow, the microscope values (or those of the
// series' parameter file), the expected focus range and the search settings; the images can be
// stepped through before the search.

#include <memory>

#include "app/ui/TNibDialog.h"
#include "ctf/FocusSeries.h"

class TImage;

class TFocusImageSeriesDialog : public TNibDialog {
public:
  explicit TFocusImageSeriesDialog(TFocusImageSeriesRecord& record);
  ~TFocusImageSeriesDialog() override;

  bool DoDialogCommand(std::uint32_t cmd) override;
  short VerifyInput() override;
  void CollectDialogInput() override;
  void Draw() override;

  // Takes a first file as the choose button does (tests give the file directly).
  bool ChooseFirstFile(const std::filesystem::path& file);
  long ImageIndex() const { return mImageIndex; }
  const TImage* SeriesImage() const { return mImage.get(); }

private:
  void Fill();
  void Step(int delta);
  void DrawExperimentalImage();
  TFocusImageSeriesRecord& mRecord;
  std::unique_ptr<TImage> mImage;
  long mImageIndex = 0;
  bool mVerifyPending = false;
};
