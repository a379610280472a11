#pragma once
// The symmetry-conversion window: a crystal's operators, basis and atoms in its setting (old)
// and in the setting of a new cell (new), side by side in six lists. The user chooses the space
// group and setting of the old set ('dg02'), types the new axes and origin shift and converts
// ('dg01'), and exports the new set as a structure file ('dg30'). Everything the window shows
// was copied from the crystal when it opened; the crystal itself is never read again.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/TWindow.h"
#include "crystal/TSettingTransformation.h"

class TCrystal;
class TList;

class TSymTransformDialog : public TWindow {
public:
  // Builds the window (layout "Quantitative", "ConvertSymmetries"), fills it and shows it. The
  // application's window list holds it; closing deletes it.
  explicit TSymTransformDialog(const TCrystal& crystal);
  ~TSymTransformDialog() override;

  void Draw() override;
  // A click in a list's scroll bar scrolls it; clicks on the cells do nothing.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool UpdateCommandStatus(std::uint32_t command) override;
  bool HandleCommand(std::uint32_t command) override;

  // The chooser of the crystal system on the pop-up: on OK the chosen number and setting.
  bool GetSpcgrpNumber(short* number, bool* alternateSetting);
  // Asks for a file and writes the new set there as a structure file (".at").
  void ExportTransformedSet();

  const TSettingTransformation& Transformation() const { return *mSet; }
  // The texts of list k (0 old operators, 1 new operators, 2 old basis, 3 new basis, 4 old
  // atoms, 5 new atoms).
  const std::vector<std::string>& ListRows(int k) const { return mLists[k].rows; }

  // Control ids of the six list areas, in the order of ListRows.
  static constexpr std::array<int, 6> kListControls = {3, 4, 22, 23, 26, 27};

private:
  struct TListArea {
    std::unique_ptr<TList> list;
    std::vector<std::string> rows;
  };
  void FillList(int k, std::vector<std::string> rows);
  void FillOperatorList(int k, const std::vector<std::string>& texts);
  void FillAtomList(int k, const std::vector<TAtom>& atoms);
  void Convert();
  void ChooseSpaceGroup();

  std::unique_ptr<TSettingTransformation> mSet;
  std::array<TListArea, 6> mLists;
  bool mReady = false;
};
