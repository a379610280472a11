/*
 * Shows the candidate cells as rows of a list and remembers which one is chosen. The constructor
 * gives each row the dialog itself as its data, and the draw procedure goes back through that
 * pointer to fetch the lattice and the chosen row. Clicks go to the list first and then through
 * ChooseRow, which keeps mChosenRow and the list's selection in step. RunSelectLatticeDialog reads
 * the row after the dialog closes.
 */
#include "peaks/ui/TSelectLatticeDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>

#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

constexpr int kLatticeListItem = 1;

// The highlight follows the dialog's chosen row, not the list's own selection. The background is
// painted before the row is checked, so a cell without a lattice is still erased. Colour and text
// size are put back at the end because the port is shared with other drawing.
void DrawLatticeChoiceCell(platform::TPort& port, const platform::Rect& cellRect, platform::Point cell, TList&,
                           void* data) {
  auto* dialog = static_cast<TSelectLatticeDialog*>(data);
  const bool chosen = dialog != nullptr && cell.v == dialog->ChosenRow();
  port.ForeColor(chosen ? platform::kBlack : platform::kWhite);
  port.PaintRect(cellRect);
  if (dialog == nullptr || cell.v < 0 || std::size_t(cell.v) >= dialog->Lattices().size()) {
    port.ForeColor(platform::kBlack);
    return;
  }
  port.ForeColor(chosen ? platform::kWhite : platform::kBlack);
  port.TextSize(10);
  const std::vector<std::string> texts = LatticeChoiceTexts(dialog->Lattices()[std::size_t(cell.v)]);
  const int left[5] = {4, 75, 160, 220, 287};
  for (std::size_t i = 0; i < texts.size() && i < 5; ++i) {
    port.MoveTo(cellRect.left + left[i], cellRect.bottom - 2);
    port.DrawString(texts[i]);
  }
  port.ForeColor(platform::kBlack);
  port.TextSize(0);
}

}  // namespace

std::vector<std::string> LatticeChoiceTexts(const TLattice& l) {
  const double u = std::hypot(l.u.x, l.u.y), v = std::hypot(l.v.x, l.v.y);
  const double dot = double(l.u.x) * l.v.x + double(l.u.y) * l.v.y;
  // Perpendicular vectors and a vector of zero length both give 90, which avoids a division by
  // zero. The clamp is needed because rounding can push the quotient of parallel vectors just past
  // 1, where acos yields NaN. For u = (10, 0) and v = (5, 5) it is 50 / 70.7 = 0.707, so 45
  // degrees.
  const double angle =
      dot == 0 || !(u * v > 0) ? 90.0 : std::acos(std::clamp(dot / (u * v), -1.0, 1.0)) * 180 / std::numbers::pi;
  char text[5][48];
  std::snprintf(text[0], sizeof text[0], "%.0f,%.0f", double(l.u.x), double(l.u.y));
  std::snprintf(text[1], sizeof text[1], "%.0f,%.0f", double(l.v.x), double(l.v.y));
  std::snprintf(text[2], sizeof text[2], "%.0f", u);
  std::snprintf(text[3], sizeof text[3], "%.0f", v);
  std::snprintf(text[4], sizeof text[4], "%.0f", angle);
  return {text[0], text[1], text[2], text[3], text[4]};
}

TSelectLatticeDialog::TSelectLatticeDialog(std::vector<TLattice> lattices)
    : TNibDialog("Processing1", "AlternateLattice"), mLattices(std::move(lattices)) {
  // Without a window or a list area there is no mList; the methods below test for that, and row 0
  // stays chosen.
  if (PlatformWindow() == nullptr) return;
  platform::Rect view = PlatformWindow()->ControlBounds(platform::QrvsId(kLatticeListItem));
  if (view.IsEmpty()) return;
  view.right -= TList::kScrollBarWidth;
  mList = std::make_unique<TList>(this, view);
  mList->SetDrawProc(DrawLatticeChoiceCell);
  mList->AddRow(static_cast<int>(mLattices.size()), 0);
  for (int i = 0; i < static_cast<int>(mLattices.size()); ++i) mList->SetCell(this, i);
  mList->SelectRow(0);
  mList->Draw();
}

TSelectLatticeDialog::~TSelectLatticeDialog() = default;

// A row out of range leaves the earlier choice standing. mChosenRow is set before the redraw
// because the draw procedure reads it.
void TSelectLatticeDialog::ChooseRow(int row) {
  if (row < 0 || std::size_t(row) >= mLattices.size()) return;
  mChosenRow = row;
  if (mList) {
    mList->SelectRow(row);
    mList->Draw();
  }
}

void TSelectLatticeDialog::Draw() {
  if (mList) mList->Draw();
}

bool TSelectLatticeDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr || !mList) return TNibDialog::DoMouseDownInContent(event);
  const platform::Rect r = PlatformWindow()->ControlBounds(platform::QrvsId(kLatticeListItem));
  if (!r.Contains(event.where)) return TNibDialog::DoMouseDownInContent(event);
  mList->Click(event);
  // The click changes the list's selection alone; this copies it into mChosenRow and repaints the
  // highlight.
  ChooseRow(mList->SelectedRow());
  return true;
}

int RunSelectLatticeDialog(const std::vector<TLattice>& choices) {
  TSelectLatticeDialog dialog(choices);
  return dialog.DoModal() == 1 ? dialog.ChosenRow() : -1;
}
