#pragma once
// The bond-range dialog (layout main/Bonds) on a view crystal's bond rules and the shared bond
// thickness. The rules are listed in control 1 (elements, lengths, a check mark when drawn); a
// click selects a rule (its lengths in items 4 and 5, its elements in pop-ups 2 and 3) and, in the
// check column (x 200–219 of the row), switches its drawing. 'dg09' changes the selected rule,
// 'dg10' adds one, 'dg20' deletes the selected one, 'dg18' / 'dg19' switch on / off every rule of
// the pair of pop-ups 12, 13 whose lengths lie within items 14 to 15 (both bounds included), and
// the toggle-all control (30, 'dg30') switches every rule. Every change reaches the crystal at once
// and its window redraws; Cancel restores the rules and the thickness the dialog opened with.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/TNibDialog.h"
#include "crystal/TBondList.h"

class TGLCrystal;

class TAtomBondDialog : public TNibDialog {
public:
  static constexpr int kRowHeight = 14;
  // The local point of the last click in the rule list.
  static platform::Point mMouseLoc;

  explicit TAtomBondDialog(TGLCrystal& crystal);
  ~TAtomBondDialog() override;

  // Cancel restores the crystal's rules and thickness as they were.
  short DoModal() override;
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  bool DoDialogCommand(std::uint32_t command) override;
  // The rules and the thickness into the crystal.
  void CollectDialogInput() override;
  void Draw() override;

  // A click at the local point of the rule list, as the mouse gives it.
  void ClickList(platform::Point where);
  const std::vector<TBondData>& Rules() const { return mRules; }
  int SelectedRow() const { return mSelected; }
  bool AllDrawn() const { return mAllDrawn; }

private:
  // Collects, then redraws the crystal's window.
  void Apply();
  int PopupZ(int control) const;
  // The lengths typed into the two fields, shortest first; else, after saying why, none.
  std::optional<std::pair<float, float>> LengthRange(int lowItem, int highItem);
  platform::Rect ListBounds() const;

  TGLCrystal* mCrystal;
  std::vector<TBondData> mRules;
  std::vector<std::string> mElements;
  int mSelected = -1;
  bool mAllDrawn = true;
  std::vector<TBondData> mOpenedRules;
  float mOpenedThickness;
};
