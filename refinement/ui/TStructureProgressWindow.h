#pragma once
// The progress window of a refinement ("Quantitative" / "RefineProgress1" for structures,
// "RefineProgress2" for imaging parameters): the calculated image (pane 2) beside the
// experimental one (pane 3), the energy (item 18, or 34 for parameters) and, at the end,
// "Finished !" or "Canceled !" (10). A typed '.' stops the run; the save and discard buttons
// (14, 15) are enabled at the end.

#include "app/ui/TNibDialog.h"

#include <string>

class TImage;

class TStructureProgressWindow : public TNibDialog {
public:
  explicit TStructureProgressWindow(const char* windowName = "RefineProgress1", int energyItem = 18);
  void DoKeyDown(const platform::TKeyEvent& key) override;

  void ShowImages(const TImage* calculated, const TImage* experimental);
  void ShowEnergy(float energy);
  void ShowEnergyText(const std::string& text);
  // The end of the run: its result text, the buttons enabled.
  void Finish(bool aborted);

private:
  int mEnergyItem;
};
