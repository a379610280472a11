#pragma once
// The bond-valence parameters of a structure refinement ("Quantitative" / "BondValenceData"):
// five rows, each a check box (b − 1), the element whose sum is evaluated (pop-up b), its partner
// (pop-up b + 1), the cut-off (b + 2), the expected valence (b + 3), R0 (b + 4) and the weight
// (b + 5), b = 13 + 7 r; item 52 shows the overall weight. OK stores the rows in
// gBondStrengthData and sets gCalculateBondStrengths when a row is enabled.

#include <array>
#include <vector>

#include "app/ui/TNibDialog.h"

class TBondValenceDialog : public TNibDialog {
public:
  static constexpr int kRows = 5;
  static constexpr int Base(int row) { return 13 + 7 * row; }

  // `elements`: the atomic numbers of the refinement specimen's atom types.
  explicit TBondValenceDialog(const std::vector<int>& elements);
  bool DoDialogCommand(std::uint32_t cmd) override;
  // A row's cutoff, valence, r0 and weight (b + 2 to b + 5) are empty, for their defaults, or
  // numbers of 0 or more.
  void CollectDialogInput() override;
  void DoKeyDown(const platform::TKeyEvent& key) override;
  // A valence typed in a row's item (b + 3) that reads as 0 ≤ v < 1000 enables the row.
  void ValenceTyped(int item);

private:
  std::vector<int> mElements;
  std::array<int, kRows> mFirst{}, mSecond{};  // atomic numbers
};

// Runs the dialog on the elements of the refinement simulation's specimen; Cancel puts the five
// rows and both switches back. True for OK.
bool GetBondValenceParameters();
