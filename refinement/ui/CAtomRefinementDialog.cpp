/*
 * Lets the user choose which quantities of each listed atom may vary, working on flag copies held
 * in rows. The constructor flattens the groups into rows, clicks and heading commands change bits
 * in them, and GetAtomListData walks the groups again to write the bits back. Both walks must meet
 * the same atoms in the same order, so the list's groups and indices have to stay unchanged in
 * between. Bit k of a flag byte belongs to column k everywhere.
 */
#include "refinement/ui/CAtomRefinementDialog.h"

#include "app/ui/TList.h"
#include "crystal/TAtom.h"
#include "crystal/ui/CCrystal.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"
#include "refinement/TRelaxationParamRecord.h"

using platform::FourChar;
using platform::QrvsId;

namespace {

// Control numbers of the column headings; the position in this array is both the column and the
// bit number.
constexpr std::array<int, 5> kHeadings{7, 9, 11, 13, 15};

float Quantity(const TAtom& a, int k) {
  switch (k) {
    case 0: return a.x;
    case 1: return a.y;
    case 2: return a.z;
    case 3: return a.debyeWaller;
    default: return a.occupancy;
  }
}

}  // namespace

// Rows keep pointers into the crystal's atoms, so that storage must not move while the dialog
// lives. The rows are filled even without a platform window; only the list view is then left out.
CAtomRefinementDialog::CAtomRefinementDialog(CCrystal& crystal, const std::vector<TRefinementStep>& list)
    : TNibDialog("Quantitative", "AtomRefinement"), mCrystal(crystal) {
  const std::span<TAtom> atoms = crystal.Atoms();
  for (const TRefinementStep& step : list)
    for (std::size_t n = 0; n < step.atoms.size(); ++n) {
      const std::int16_t index = step.atoms[n];
      // GetAtomListData skips by the same index test; a difference between the two would shift all
      // later rows onto wrong atoms.
      if (index < 0 || std::size_t(index) >= atoms.size()) continue;
      mRows.push_back({&atoms[std::size_t(index)], n < step.flags.size() ? step.flags[n] : std::uint8_t{0}});
    }
  SetControlValue(4, gModifyOneByOne ? 1 : 0);
  if (PlatformWindow() != nullptr) {
    platform::Rect view = PlatformWindow()->ControlBounds(QrvsId(3));
    view.right -= TList::kScrollBarWidth;
    mListLeft = view.left;
    mList = std::make_unique<TList>(this, view);
    mList->SetDrawProc([this](platform::TPort& port, const platform::Rect& cell, platform::Point, TList&, void* data) {
      port.EraseRect(cell);
      if (data != nullptr) DrawRow(port, cell, *static_cast<const TRow*>(data));
    });
    mList->AddRow(Rows(), 0);
    // Each cell refers to an element of mRows, so the vector must not grow or be reordered after
    // this.
    for (int r = 0; r < Rows(); ++r) mList->SetCell(&mRows[std::size_t(r)], r);
    mList->SelectRow(-1);
  }
  Draw();
}

CAtomRefinementDialog::~CAtomRefinementDialog() = default;

void CAtomRefinementDialog::DrawRow(platform::TPort& port, const platform::Rect& cell, const TRow& row) const {
  port.TextSize(10);
  const int baseline = cell.bottom - 2;
  port.MoveTo(cell.left + 6, baseline);
  port.DrawString(row.atom->symbol != nullptr ? row.atom->symbol : "?");
  for (int k = 0; k < 5; ++k) {
    const std::string value = platform::FormatText("%2.4f", Quantity(*row.atom, k));
    // Centres the text on the column: a value 40 wide at offset 82 starts at 62.
    port.MoveTo(mListLeft + kValueX[std::size_t(k)] - port.StringWidth(value) / 2, baseline);
    port.DrawString(value);
    if (row.flags & (1 << k)) {
      const int x = mListLeft + kCheckX[std::size_t(k)];
      port.MoveTo(x, cell.bottom - 6);
      port.LineTo(x + 4, cell.bottom - 2);
      port.LineTo(x + 8, cell.bottom - 10);
    }
  }
  port.TextSize(0);
}

void CAtomRefinementDialog::Draw() {
  TNibDialog::Draw();
  if (PlatformWindow() == nullptr || !mList) return;
  mList->Draw();
  const platform::Rect r = PlatformWindow()->ControlBounds(QrvsId(3));
  PlatformWindow()->Port().FrameRect(platform::MakeRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
}

void CAtomRefinementDialog::SelectRow(int row) {
  if (mList) mList->SelectRow(row);
}

// Needs a selected row and ignores offsets between the columns. An offset of 180 falls in the
// range 170 to 193, column 1, and flips bit value 2, the y flag.
void CAtomRefinementDialog::ToggleAt(int h) {
  if (!mList) return;
  const int row = mList->SelectedRow();
  if (row < 0 || row >= Rows()) return;
  for (int k = 0; k < 5; ++k)
    if (h >= kClickLeft[std::size_t(k)] && h < kClickLeft[std::size_t(k)] + kClickWidth)
      mRows[std::size_t(row)].flags ^= std::uint8_t(1 << k);
  Draw();
}

bool CAtomRefinementDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr) return false;
  const platform::Rect bounds = PlatformWindow()->ControlBounds(QrvsId(3));
  if (bounds.Contains(event.where)) {
    // The click must reach the list first, so that the toggle applies to the row just selected and
    // not to the previous one.
    if (mList) mList->Click(event);
    if (event.where.h < bounds.right - TList::kScrollBarWidth) ToggleAt(event.where.h - mListLeft);
    return true;
  }
  for (int k = 0; k < 5; ++k)
    if (PlatformWindow()->ControlBounds(QrvsId(kHeadings[std::size_t(k)])).Contains(event.where)) {
      const int item = kHeadings[std::size_t(k)];
      // Builds a four-character command from the two-digit control number, 7 becoming dg07, so
      // headings share the path of DoDialogCommand.
      DoDialogCommand(FourChar(std::string("dg") + char('0' + item / 10) + char('0' + item % 10)));
      return true;
    }
  return TNibDialog::DoMouseDownInContent(event);
}

bool CAtomRefinementDialog::DoDialogCommand(std::uint32_t cmd) {
  // Written to the global at once, unlike the row flags, which wait for GetAtomListData.
  if (cmd == FourChar("dg04")) {
    gModifyOneByOne = GetControlValue(4) != 0;
    return true;
  }
  for (int k = 0; k < 5; ++k) {
    const int item = kHeadings[std::size_t(k)];
    if (cmd != FourChar(std::string("dg") + char('0' + item / 10) + char('0' + item % 10))) continue;
    const std::uint8_t bit = std::uint8_t(1 << k);
    // Follows the remembered column state, not the rows' actual bits. It starts true for x and y,
    // so their first heading click clears the column; for the other three the first click sets it.
    for (TRow& row : mRows) row.flags = mColumnSet[std::size_t(k)] ? std::uint8_t(row.flags & ~bit) : std::uint8_t(row.flags | bit);
    mColumnSet[std::size_t(k)] = !mColumnSet[std::size_t(k)];
    Draw();
    return true;
  }
  return false;
}

void CAtomRefinementDialog::GetAtomListData(std::vector<TRefinementStep>& list) {
  std::size_t row = 0;
  for (TRefinementStep& step : list) {
    // Gives each atom a flag byte, with 0 for added ones, so the indexed write below stays in
    // range.
    step.flags.resize(step.atoms.size(), 0);
    const std::span<TAtom> atoms = mCrystal.Atoms();
    for (std::size_t n = 0; n < step.atoms.size(); ++n) {
      const std::int16_t index = step.atoms[n];
      if (index < 0 || std::size_t(index) >= atoms.size() || row >= mRows.size()) continue;
      step.flags[n] = mRows[row].flags;
      // An atom listed in several groups ends up with the flags of its last row.
      mRows[row].atom->refineFlags = mRows[row].flags;
      ++row;
    }
  }
}
