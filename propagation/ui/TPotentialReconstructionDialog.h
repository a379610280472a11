#pragma once
// The parameters of a potential reconstruction: iterations 5, start potential pop-up 101 (flat,
// from the wave's phase, from an image: pop-up 18 or a file read with button 2), method pop-up 3
// with the steps per criterion 4, thicknesses 7, 27 and slice 8, voltage 6, calibration 11,
// resolution limits 9 and 10, least change 51, overall weight 17, the criteria 19, 21, 23 with
// their weights 20, 22, 24, and the outputs 12, 13, 16 and the peak list (14, pop-up 15). Item
// 102 names the exit wave.

#include "app/ui/TNibDialog.h"

#include <vector>

struct TPotentialReconstructionRecord;
class TWindow;

class TPotentialReconstructionDialog : public TNibDialog {
public:
  explicit TPotentialReconstructionDialog(TPotentialReconstructionRecord* record);
  ~TPotentialReconstructionDialog() override;

  // The windows of the two pop-ups, rebuilt from the application's window list.
  void UpdateImageSelector();
  short VerifyInput() override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;

private:
  void UpdateOK();
  void RequireNumbers();
  bool IsItemActive(int item) const;

  TPotentialReconstructionRecord* mRecord;
  std::vector<TWindow*> mPeakListWindows;
  std::vector<TWindow*> mImageWindows;
};
