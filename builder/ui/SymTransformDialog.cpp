/*
 * Shows a crystal's operators, basis and cell atoms beside what they become under a typed change
 * of setting. The constructor copies the crystal, builds the conversion object from that copy,
 * fills the lists and writes the identity into the twelve fields. A hit of the compute item then
 * checks the fields, converts and refills the result lists. One index k runs through kListItems,
 * mLists and FillList alike: 0, 2 and 4 hold the crystal's own rows, 1, 3 and 5 the converted
 * ones.
 */
#include "builder/ui/SymTransformDialog.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/ui/TList.h"
#include "builder/SymmetryTransformation.h"
#include "builder/TBuilderState.h"
#include "builder/ValueDialogs.h"
#include "builder/ui/TBuilderDialog.h"
#include "builder/ui/ViewWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {

namespace {

// Row i: the new axis i in old components, then the origin's component i.
constexpr int kAxisItems[3][3] = {{7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
constexpr int kOriginItems[3] = {16, 17, 18};
constexpr platform::RGBColor kFrameGrey{40000, 40000, 40000};

// The buffer holds the longest float: a sign, 39 digits, the point, three decimals and the
// terminator make 45 characters.
std::string Fixed3(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

}  // namespace

// mSet is built from the member copy, not from the parameter. That relies on the class declaring
// mCrystal before mSet, because members are initialised in declaration order.
TSymTransformDialog::TSymTransformDialog(const TBuilderState& state, const Xtal& crystal)
    : TDialog(133), mState(state), mCrystal(crystal), mSet(SettingTransformationOf(mCrystal)) {
  platform::TPlatformWindow* w = PlatformWindow();
  // Without a window the lists stay empty and mReady stays false; Process then gives the message.
  if (w == nullptr) return;
  FillList(0, mCrystal.symopText);
  // The result lists 1, 3 and 5 start empty; only a successful Compute gives them rows.
  FillList(1, {});
  std::vector<std::string> basis, atoms;
  basis.reserve(mCrystal.basis.size());
  atoms.reserve(mCrystal.atoms.size());
  for (const AtomRec& a : mCrystal.basis) basis.push_back(SettingAtomLine(a.symbol, a.x, a.y, a.z));
  for (const AtomRec& a : mCrystal.atoms) atoms.push_back(SettingAtomLine(a.symbol, a.x, a.y, a.z));
  FillList(2, std::move(basis));
  FillList(3, {});
  FillList(4, std::move(atoms));
  FillList(5, {});
  // The identity: each new axis is the old one (1.000 on the diagonal) and the origin does not
  // move, so the user edits only what differs.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) w->SetControlText(platform::ItemId(kAxisItems[i][j]), Fixed3(i == j ? 1.0f : 0.0f));
    w->SetControlText(platform::ItemId(kOriginItems[i]), Fixed3(0.0f));
  }
  w->SelectControlText(platform::ItemId(kAxisItems[0][0]));
  // Draw does nothing while this is false, so nothing is painted before all lists and fields are
  // filled.
  mReady = true;
  Draw();
}

TSymTransformDialog::~TSymTransformDialog() = default;

void TSymTransformDialog::Process() {
  if (PlatformWindow() == nullptr) {
    mState.PutMessage(kNoResourceText);
    return;
  }
  DoDialog();
}

// Editing a field recomputes nothing; the result lists change only on a hit of the compute item.
void TSymTransformDialog::ProcessDialogHit(short item) {
  if (item == kComputeItem) Compute();
}

// Checks all twelve fields, reads them, converts, and only then touches the lists. Both early
// returns come before the first FillList, so a refused entry or a failed conversion leaves the
// previous result on show.
void TSymTransformDialog::Compute() {
  platform::TPlatformWindow* w = PlatformWindow();
  float axes[3][3], origin[3];
  // A blank field reads as 0; text that is no number, or an entry beyond what a change of
  // setting can mean (as the operators' own converter keeps them), is refused before anything is
  // converted.
  std::vector<TNumberField> fields;
  const auto require = [&fields](int item) {
    fields.push_back({item, -1.0e6, 1.0e6, false,
                      "The entries of the transformation must lie between -1000000 and 1000000",
                      TBlankField::kKeepsValue});
  };
  // The order of the checks decides which field is reported, as the first refusal ends them: 7, 8,
  // 9, 16, then 10, 11, 12, 17, and so on. With bad text in both 10 and 16, item 16 is the one
  // refused.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) require(kAxisItems[i][j]);
    require(kOriginItems[i]);
  }
  if (RefuseOutOfRange(mState, *w, fields)) return;
  auto number = [w](int item) { return TypedNumber(w->GetControlText(platform::ItemId(item))).value_or(0.0f); };
  // Row i of axes is new axis i in old components: 0, 0, 2 typed into items 13 to 15 gives axes[2]
  // = {0, 0, 2}, a new third axis twice as long as the old one.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) axes[i][j] = number(kAxisItems[i][j]);
    origin[i] = number(kOriginItems[i]);
  }
  std::string error;
  if (!mSet.Convert(SettingMatrix(axes, origin), &error)) {
    mState.PutMessage(error);
    return;
  }
  FillList(1, mSet.mNewSymopText);
  FillAtomList(3, mSet.mNewBasis);
  FillAtomList(5, mSet.mNewAtoms);
  // FillList replaces the list objects without painting them, so the whole set is drawn once at
  // the end.
  Draw();
}

// Formats with the same SettingAtomLine as the constructor's rows, so an atom reads alike in the
// old and the new list.
void TSymTransformDialog::FillAtomList(int k, const std::vector<TAtom>& atoms) {
  std::vector<std::string> rows;
  rows.reserve(atoms.size());
  for (const TAtom& a : atoms) rows.push_back(SettingAtomLine(a.symbol, a.x, a.y, a.z));
  FillList(k, std::move(rows));
}

// Replaces the rows of list k and builds a new list object on them. The caller must have a window
// and pass k from 0 to 5. The rows are moved into the area first, so the list is made from storage
// that lives as long as the dialog.
void TSymTransformDialog::FillList(int k, std::vector<std::string> rows) {
  TListArea& area = mLists[static_cast<std::size_t>(k)];
  area.rows = std::move(rows);
  area.list.reset();
  platform::TPlatformWindow* w = PlatformWindow();
  const platform::Rect bounds = w->ControlBounds(platform::ItemId(kListItems[static_cast<std::size_t>(k)]));
  // An item without an area gets no list object, but ListRows still returns its rows; that is why
  // the other methods test the list pointer.
  if (bounds.IsEmpty()) return;
  area.list = MakeTextList(this, bounds, area.rows);
}

void TSymTransformDialog::Draw() {
  platform::TPlatformWindow* w = PlatformWindow();
  if (!mReady || w == nullptr) return;
  for (TListArea& area : mLists)
    if (area.list) area.list->Draw();
  platform::TPort& port = w->Port();
  port.ForeColor(kFrameGrey);
  // The frames lie one pixel outside the lists, so they do not cover the rows: an area from 10, 10
  // to 110, 60 is framed from 9, 9 to 111, 61.
  for (const int id : kListItems) {
    const platform::Rect r = w->ControlBounds(platform::ItemId(id));
    port.FrameRect(platform::MakeRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
  }
  port.ForeColor(platform::kBlack);
}

bool TSymTransformDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* w = PlatformWindow();
  if (w == nullptr) return false;
  for (std::size_t k = 0; k < kListItems.size(); ++k) {
    const platform::Rect r = w->ControlBounds(platform::ItemId(kListItems[k]));
    // The scroll bar is the strip kScrollBarWidth wide along the list's right edge, inside the
    // item's bounds. A click there counts as handled even when the item has no list; one on the
    // rows goes on to TDialog.
    const platform::Rect bar = platform::MakeRect(r.right - TList::kScrollBarWidth, r.top, r.right, r.bottom);
    if (!bar.Contains(event.where)) continue;
    if (mLists[k].list) mLists[k].list->Click(event);
    return true;
  }
  return TDialog::DoMouseDownInContent(event);
}

void ShowSymmetryTransformation(const TBuilderState& state, const Xtal& crystal) {
  if (!crystal.defined) return;
  TSymTransformDialog dialog(state, crystal);
  dialog.Process();
}

}  // namespace qrvs::builder
