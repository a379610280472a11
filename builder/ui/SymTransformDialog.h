#pragma once
// The symmetry transformation calculator (dialog 133): the crystal's operators, basis and atoms
// beside those of the setting the user types (new axes a′, b′, c′ in old components, items 7 to
// 15, and the new origin, items 16 to 18, "%.3f"), computed by item 21 as often as wanted. It
// works on a copy of the crystal: neither button changes it. A transformation that cannot be
// made (singular or left-handed axes, an axis that is no lattice translation) is said and the
// new lists stay as they were.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TDialog.h"
#include "builder/Xtal.h"
#include "crystal/TSettingTransformation.h"

class TList;

namespace qrvs::builder {

class TBuilderState;

class TSymTransformDialog : public TDialog {
public:
  // Items of the six lists: the crystal's operators, the new operators, the crystal's basis, the
  // new basis, the crystal's unit-cell atoms and the atoms of the new cell.
  static constexpr std::array<int, 6> kListItems = {3, 4, 22, 23, 26, 27};
  static constexpr int kComputeItem = 21;

  TSymTransformDialog(const TBuilderState& state, const Xtal& crystal);
  ~TSymTransformDialog() override;

  // Runs until OK or Cancel. A missing layout is said and nothing runs.
  void Process();
  void ProcessDialogHit(short item) override;
  void Draw() override;
  // A click in a list's scroll bar scrolls it.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;

  // The rows of list k (0 to 5, in the order of kListItems).
  const std::vector<std::string>& ListRows(int k) const { return mLists[static_cast<std::size_t>(k)].rows; }

private:
  struct TListArea {
    std::unique_ptr<TList> list;
    std::vector<std::string> rows;
  };
  void FillList(int k, std::vector<std::string> rows);
  void FillAtomList(int k, const std::vector<TAtom>& atoms);
  void Compute();

  const TBuilderState& mState;
  Xtal mCrystal;  // the copy the dialog works on
  TSettingTransformation mSet;
  std::array<TListArea, 6> mLists;
  bool mReady = false;
};

// The menu command: the dialog for the crystal, nothing for one that is not defined.
void ShowSymmetryTransformation(const TBuilderState& state, const Xtal& crystal);

}  // namespace qrvs::builder
