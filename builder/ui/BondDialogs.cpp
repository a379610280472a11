/*
 * Runs two modal dialogs over the builder state, each a local object of its entry function that is
 * still alive after Run returns. They differ in when they write: the list changes the view's rules
 * at each click, while the settings keep their entries in the controls and in two arrays of atomic
 * numbers, which are stored only after Run has returned true. Both constructors return early when
 * there is no window, so the entry functions test PlatformWindow() before Run.
 */
#include "builder/ui/BondDialogs.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "builder/BondSettings.h"
#include "builder/TBuilderState.h"
#include "builder/ui/TBondListBox.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "crystal/ElementData.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

// ---- The bond-drawing list ----------------------------------------------------------------------

constexpr int kBondListItem = 4;
// The draw column of the list, in pixels from the window's left edge (its Y or N centred at 184).
constexpr int kDrawColumnLeft = 164, kDrawColumnRight = 203;

class TBondListDialog : public TBuilderDialog {
public:
  // Row n of the list, bond n of the copy and rule n of the view share one index, so the rows must
  // keep the order BondRulesOfView gives. Without a window mList stays null, which Draw and
  // DoMouseDownInContent test for.
  TBondListDialog(TBuilderState& state, const std::function<void()>& repaint)
      : TBuilderDialog(175), mState(state), mRepaint(repaint) {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    mArea = w->ControlBounds(platform::ItemId(kBondListItem));
    mListRect = mArea;
    mListRect.right -= TList::kScrollBarWidth;
    // The rows show a copy of the rules; a click switches the view's own rule and the copy.
    mCopy = BondRulesOfView(state);
    platform::Rect rect = mListRect;
    mList = std::make_unique<TBondListBox>(this, rect);
    mListRect = rect;
    mList->AddRow(static_cast<int>(mCopy.GetNumberOfBonds()), 0);
    // The cells are given pointers into mCopy. A click later overwrites the bond in place and sets
    // no cell again, so code that rebuilds mCopy must also set the cells anew.
    for (long n = 0; n < mCopy.GetNumberOfBonds(); ++n) mList->SetCellData(mCopy.GetBond(n), static_cast<int>(n));
    mList->SelectRow(-1);
    Draw();
  }

  // The frame lies one pixel outside mArea, not mListRect, so it encloses the scroll bar along
  // with the rows.
  void Draw() override {
    TBuilderDialog::Draw();
    if (!mList || PlatformWindow() == nullptr) return;
    mList->Draw();
    platform::TPort& port = PlatformWindow()->Port();
    port.FrameRect(platform::MakeRect(mArea.left - 1, mArea.top - 1, mArea.right + 1, mArea.bottom + 1));
  }

  // Any click inside mArea, scroll bar included, goes to the list and counts as handled; the rest
  // goes to the base class.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override {
    if (!mList || !mArea.Contains(event.where)) return TBuilderDialog::DoMouseDownInContent(event);
    mList->Click(event);
    const int row = mList->SelectedRow();
    // ToggleBondRule changes the view's rule, so it must stay last in the chain, after the tests
    // of place and row. A click at h = 184 on a row reaches it; one at h = 120, or on the scroll
    // bar, does not.
    if (mListRect.Contains(event.where) && row >= 0 && event.where.h >= kDrawColumnLeft &&
        event.where.h <= kDrawColumnRight && ToggleBondRule(mState, row)) {
      *mCopy.GetBond(row) = *BondRulesOfView(mState).GetBond(row);
      if (mRepaint) mRepaint();
    }
    // Redrawn after clicks that switch nothing too, since Click may have changed the selection.
    mList->Draw();
    return true;
  }

private:
  TBuilderState& mState;
  std::function<void()> mRepaint;
  // Declared before mList and so destroyed after it, because the list's cells were given pointers
  // to these bonds.
  TBondList mCopy;
  std::unique_ptr<TBondListBox> mList;
  platform::Rect mArea, mListRect;
};

// ---- The bond-strength settings -----------------------------------------------------------------

constexpr int kRows = kNumBondStrengthRules;
// Item numbers of row k, counted from 0. The first seven kinds run row by row, seven to a row: row
// 2 has its check box at 26, its pop-ups at 27 and 28 and its tolerance at 32. ItemHit inverts
// this numbering for the pop-ups, so the two must change together.
int OnItem(int k) { return 12 + 7 * k; }
int CentralItem(int k) { return 13 + 7 * k; }
int NeighbourItem(int k) { return 14 + 7 * k; }
int MinItem(int k) { return 15 + 7 * k; }
int MaxItem(int k) { return 16 + 7 * k; }
int SumItem(int k) { return 17 + 7 * k; }
int ToleranceItem(int k) { return 18 + 7 * k; }
// From here on the items run kind by kind, one number per row: row 2 has its deviations box at 49
// and its b field at 89.
int DeviationsItem(int k) { return 47 + k; }
int ValencesItem(int k) { return 52 + k; }
int LinesItem(int k) { return 57 + k; }
int LengthsItem(int k) { return 67 + k; }
int R0Item(int k) { return 82 + k; }
int BItem(int k) { return 87 + k; }

// 64 characters hold any finite float in the formats used here: the largest has 39 digits before
// the point.
std::string Format(const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

// Gives an empty text for 0, the working number when there are no atom types, and for a null
// symbol, from which a std::string must not be built.
std::string SymbolOf(int z) {
  const char* s = z > 0 ? ElementSymbol(z) : nullptr;
  return s != nullptr ? s : "";
}

class TBondStrengthDialog : public TBuilderDialog {
public:
  TBondStrengthDialog(TBuilderState& state) : TBuilderDialog(170), mState(state), mTypes(BondStrengthAtomTypes(state)) {
    platform::TPlatformWindow* w = PlatformWindow();
    if (w == nullptr) return;
    const std::int16_t first = mTypes.empty() ? 0 : mTypes.front();
    for (int k = 0; k < kRows; ++k) {
      // The record holds each element as its atomic number less one, so a stored 13 becomes the
      // working number 14.
      const BondStrengthRec& r = state.bondStrengthData[static_cast<std::size_t>(k)];
      // The working atomic numbers: a defined row's types, else the structure's first type.
      mCentral[k] = r.configured ? static_cast<std::int16_t>(r.centralElement + 1) : first;
      mNeighbour[k] = r.configured ? static_cast<std::int16_t>(r.neighbourElement + 1) : first;
      // An unconfigured row after the first shows no symbol, although its working numbers are
      // already set to the first type and Input returns them.
      if (r.configured || k == 0) {
        w->SetControlTitle(platform::ItemId(CentralItem(k)), SymbolOf(mCentral[k]));
        w->SetControlTitle(platform::ItemId(NeighbourItem(k)), SymbolOf(mNeighbour[k]));
      }
      if (r.configured) {
        SetText(MinItem(k), Format("%.2f", r.minLength));
        SetText(MaxItem(k), Format("%.2f", r.maxLength));
        SetText(SumItem(k), Format("%.2f", r.expectedSum));
        SetText(ToleranceItem(k), Format("%.2f", r.tolerance));
        SetText(R0Item(k), Format("%.3f", r.r0));
        SetText(BItem(k), Format("%.3f", r.bParameter));
      }
      const std::pair<int, bool> boxes[] = {{OnItem(k), r.enabled},
                                            {DeviationsItem(k), r.onlyDeviations},
                                            {ValencesItem(k), r.showValences},
                                            {LinesItem(k), r.drawLines},
                                            {LengthsItem(k), r.showLengths}};
      for (const auto& [item, flag] : boxes)
        if (flag) w->SetControlValue(platform::ItemId(item), 1);
      // Without atom types a row has no element to name: nothing can be switched on.
      if (mTypes.empty()) {
        // Must follow the loop above, so that a rule stored as enabled still shows as off here.
        w->SetControlValue(platform::ItemId(OnItem(k)), 0);
        for (const int item : {OnItem(k), CentralItem(k), NeighbourItem(k)}) w->EnableControl(platform::ItemId(item), false);
      }
    }
    // Empty fields read as 0 (r0 and b keep their values); bond lengths and valence parameters
    // beyond these belong to no bond.
    std::vector<TNumberField> fields;
    fields.reserve(6 * kRows);
    for (int k = 0; k < kRows; ++k) {
      const auto add = [&fields](int item, double lowest, double highest, const char* message) {
        fields.push_back({item, lowest, highest, false, message, TBlankField::kKeepsValue});
      };
      add(MinItem(k), 0, 1000, "The bond lengths must lie from 0 to 1000 \u00c5");
      add(MaxItem(k), 0, 1000, "The bond lengths must lie from 0 to 1000 \u00c5");
      add(SumItem(k), 0, 1000, "The expected valence sum must lie from 0 to 1000");
      add(ToleranceItem(k), 0, 1000, "The tolerance must lie from 0 to 1000");
      // A row that is off may keep any r0 and b; one switched on needs b > 0 (below).
      add(R0Item(k), -100, 100, "The r0 parameter must lie from -100 to 100 \u00c5");
      add(BItem(k), -100, 100, "The b parameter must lie from -100 to 100 \u00c5");
    }
    RequireNumbers(state, std::move(fields));
    SelectItem(MinItem(0));
  }

  // Needs the window, which it uses without a test. Numbers are passed on as typed text; the
  // elements come from mCentral and mNeighbour, since the pop-ups show only symbols.
  TBondStrengthInput Input() const {
    TBondStrengthInput input;
    platform::TPlatformWindow* w = PlatformWindow();
    for (int k = 0; k < kRows; ++k) {
      TBondStrengthRowInput& row = input[static_cast<std::size_t>(k)];
      auto box = [&](int item) { return w->GetControlValue(platform::ItemId(item)) != 0; };
      row.on = box(OnItem(k)) && !mTypes.empty();
      row.onlyDeviations = box(DeviationsItem(k));
      row.showValences = box(ValencesItem(k));
      row.drawLines = box(LinesItem(k));
      row.showLengths = box(LengthsItem(k));
      row.central = mCentral[k], row.neighbour = mNeighbour[k];
      row.minLength = Text(MinItem(k)), row.maxLength = Text(MaxItem(k));
      row.expectedSum = Text(SumItem(k)), row.tolerance = Text(ToleranceItem(k));
      row.r0 = Text(R0Item(k)), row.b = Text(BItem(k));
    }
    return input;
  }

protected:
  // The b check runs only once NumbersTyped has passed. Rows count from 0 inside and from 1 in the
  // message: a bad row 2 is reported as row 3 and its field, item 89, is selected.
  bool AcceptEntries() override {
    if (!NumbersTyped()) return false;
    if (const auto bad = RowWithBadBParameter(Input(), mState.bondStrengthData)) {
      mState.PutMessage("The b parameter of row " + std::to_string(*bad + 1) + " must be greater than 0 Å");
      SelectItem(BItem(*bad));
      return false;
    }
    return true;
  }

  void ItemHit(short item) override {
    platform::TPlatformWindow* w = PlatformWindow();
    // True just for the pop-ups of the five rows. Item 28 gives 15 / 7 = 2 with remainder 1, the
    // neighbour of row 2; item 29 leaves remainder 2, a minimum length, and goes on to the loop
    // below.
    if (item >= 13 && item <= 42 && (item - 13) % 7 <= 1) {
      const int k = (item - 13) / 7;
      // A reference, so the choice made below is written straight into the row's array.
      std::int16_t& working = (item - 13) % 7 == 0 ? mCentral[k] : mNeighbour[k];
      std::vector<std::string> symbols;
      std::vector<platform::TPopUpItemState> states;
      int marked = 0;
      for (std::size_t i = 0; i < mTypes.size(); ++i) {
        symbols.push_back(SymbolOf(mTypes[i]));
        if (marked == 0 && mTypes[i] == working) marked = static_cast<int>(i) + 1;
      }
      // A working type that is not among the structure's types puts the mark on the first entry,
      // but the row keeps its number until something is chosen.
      if (marked == 0) marked = 1;
      for (std::size_t i = 0; i < mTypes.size(); ++i) states.push_back({true, static_cast<int>(i) + 1 == marked});
      const platform::Rect r = w->ControlBounds(platform::ItemId(item));
      const int chosen = platform::PopUpMenu("main", "AtomMenu", symbols, states, marked, w->LocalToGlobal({r.left, r.top}));
      // Dismissed, or outside the types: the row keeps its type.
      if (chosen < 1 || chosen > static_cast<int>(mTypes.size())) return;
      // Menu entries count from 1, so entry 3 is mTypes[2]. With an empty mTypes the test above
      // lets no choice through to this index.
      working = mTypes[static_cast<std::size_t>(chosen - 1)];
      w->SetControlTitle(platform::ItemId(item), SymbolOf(working));
      return;
    }
    // Typing a maximum length can switch its row on; nothing here switches a row off again.
    for (int k = 0; k < kRows; ++k)
      if (item == MaxItem(k) && !mTypes.empty() && MaxDistanceSwitchesRowOn(Text(item)))
        w->SetControlValue(platform::ItemId(OnItem(k)), 1);
  }

private:
  void SetText(int item, const std::string& text) { PlatformWindow()->SetControlText(platform::ItemId(item), text); }
  std::string Text(int item) const { return PlatformWindow()->GetControlText(platform::ItemId(item)); }

  TBuilderState& mState;
  std::vector<std::int16_t> mTypes;
  std::int16_t mCentral[kRows]{}, mNeighbour[kRows]{};
};

}  // namespace

void GetDrawBondData(TBuilderState& state, const std::function<void()>& repaint) {
  TBondListDialog dialog(state, repaint);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  // Each click has been applied already: OK and Cancel both just close.
  dialog.Run();
}

void GetBondStrengthCalculationSettings(TBuilderState& state, const std::function<void()>& report) {
  TBondStrengthDialog dialog(state);
  if (dialog.PlatformWindow() == nullptr) {
    state.PutMessage(kNoResourceText);
    return;
  }
  // Leaving here on a false result is all that cancelling takes, as the entries have not yet been
  // stored in bondStrengthData.
  if (!dialog.Run()) return;
  // Stored before `report` runs, so that a report reading the state finds the new rows.
  StoreBondStrengthRows(dialog.Input(), state.bondStrengthData);
  if (report) report();
}

}  // namespace qrvs::builder
