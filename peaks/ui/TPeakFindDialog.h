#pragma once
// The peak-find dialog ("Processing2", "PeakFind"): the search criteria of FindPeaks for one
// image. Reopened on the image it was last confirmed for it shows the record; on another image
// it proposes 0.8 and 1.01 times that image's maximum as the range and no radius, distance or
// border.

#include "app/ui/TNibDialog.h"
#include "peaks/PeakCriteraRecord.h"

#include <memory>

class TImage;
class TPeakList;

class TPeakFindDialog : public TNibDialog {
public:
  TPeakFindDialog(const TImage& image, PeakCriteraRecord& record);

  void DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  const TImage& mImage;
  PeakCriteraRecord& mRecord;
  float mOldMin, mOldMax;
};

// Asks the criteria for the image (false when cancelled, the record unchanged).
bool GetPeakCriteria(const TImage& image, PeakCriteraRecord& criteria);
// Asks the criteria and searches the image or the area; null when cancelled or nothing found.
std::unique_ptr<TPeakList> FindPeaksInImage(const TImage& image, const platform::Rect* area);
