#pragma once
// The atoms of the refinement list, one row per atom ("Quantitative" / "AtomRefinement"): the
// element and its x, y, z, thermal parameter and occupancy, each with a check mark when the
// refinement may change it. A click in a value column toggles that quantity of the selected row;
// a click on a column heading (7, 9, 11, 13, 15) clears it in every row, the next one sets it;
// check box 4 makes a trial change only one quantity (gModifyOneByOne). The toggles are made on
// copies: OK writes them into the list and the view's atoms, Cancel leaves both.

#include <array>
#include <memory>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "specimen/RefinementState.h"

class CCrystal;
class TList;
struct TAtom;

class CAtomRefinementDialog : public TNibDialog {
public:
  // Horizontal offsets from the list's left edge: the value centres, the check marks and the
  // click columns of x, y, z, thermal parameter and occupancy.
  static constexpr std::array<int, 5> kValueX{82, 150, 218, 293, 361};
  static constexpr std::array<int, 5> kCheckX{112, 178, 248, 320, 387};
  static constexpr std::array<int, 5> kClickLeft{104, 170, 240, 312, 379};
  static constexpr int kClickWidth = 24;

  CAtomRefinementDialog(CCrystal& crystal, const std::vector<TRefinementStep>& list);
  ~CAtomRefinementDialog() override;

  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t cmd) override;
  void Draw() override;
  // The flags of every row into the groups' flag bytes (in the order of the rows) and the atoms.
  void GetAtomListData(std::vector<TRefinementStep>& list);

  int Rows() const { return static_cast<int>(mRows.size()); }
  std::uint8_t Flags(int row) const { return mRows[std::size_t(row)].flags; }
  void SelectRow(int row);
  // Toggles the column under the offset `h` from the list's left edge in the selected row.
  void ToggleAt(int h);

private:
  struct TRow {
    TAtom* atom;
    std::uint8_t flags;
  };
  void DrawRow(platform::TPort& port, const platform::Rect& cell, const TRow& row) const;

  CCrystal& mCrystal;
  std::vector<TRow> mRows;
  std::array<bool, 5> mColumnSet{true, true, false, false, false};
  std::unique_ptr<TList> mList;
  int mListLeft = 0;
};
