#pragma once
// The bond-distance constraints of a structure refinement ("Quantitative" /
// "ChemicalConstraints"): two element lists (3, 4), the constraint list (14), the bond length (8),
// its weight (10) and whether the full distance counts (18, else its projection). Buttons add
// (15), delete (16) and replace (17) a constraint; at most 20 are kept. OK stores the list in
// gChemicalBondData; Cancel leaves it.

#include <memory>
#include <vector>

#include "app/ui/TNibDialog.h"

class TTextList;
struct TChemicalBondRecord;

class TChemicalBondDialog : public TNibDialog {
public:
  // `elements`: the atomic numbers of the refinement specimen's atom types.
  explicit TChemicalBondDialog(const std::vector<int>& elements);
  ~TChemicalBondDialog() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void CollectDialogInput() override;
  void Draw() override;

  TTextList& First() { return *mFirst; }
  TTextList& Second() { return *mSecond; }
  TTextList& Constraints() { return *mConstraints; }

private:
  // The constraint the controls describe; false without an element chosen in both lists, or
  // after refusing a field (said, the field selected).
  bool Edited(TChemicalBondRecord& record);
  std::unique_ptr<TTextList> mFirst, mSecond, mConstraints;
};

void GetChemicalBondData();
