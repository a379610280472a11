#pragma once
// The progress window of a structure refinement ("Quantitative" / "RefineProgress1"): the
// calculated image (pane 2) beside the experimental one (pane 3), the energy (18) and, at the
// end, "Finished !" or "Canceled !" (10). A typed '.' stops the run; the save and discard
// buttons (14, 15) are enabled at the end.

#include "app/ui/TNibDialog.h"

class TImage;

class TStructureProgressWindow : public TNibDialog {
public:
  TStructureProgressWindow();
  void DoKeyDown(const platform::TKeyEvent& key) override;

  void ShowImages(const TImage* calculated, const TImage* experimental);
  void ShowEnergy(float energy);
  // The end of the run: its result text, the buttons enabled.
  void Finish(bool aborted);
};
