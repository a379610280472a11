#pragma once
// The elements whose atoms a structure refinement may move ("Quantitative" / "ActiveElements"):
// the refinement specimen's elements not yet active (list 3) and the active ones (list 4);
// buttons 7 and 8 move the selected element across. OK stores list 4 in gActiveElementNumber
// and gNumActiveElements; Cancel leaves them.

#include <memory>
#include <vector>

#include "app/ui/TNibDialog.h"

class TTextList;

class TActiveElementsDialog : public TNibDialog {
public:
  // `elements`: the atomic numbers of the refinement specimen's atom types.
  explicit TActiveElementsDialog(const std::vector<int>& elements);
  ~TActiveElementsDialog() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void Draw() override;

  TTextList& Available() { return *mAvailable; }
  TTextList& Active() { return *mActive; }

private:
  void UpdateButtons();
  std::unique_ptr<TTextList> mAvailable, mActive;
};

// Runs the dialog on the elements of the refinement simulation's specimen.
void SetActiveElements();
