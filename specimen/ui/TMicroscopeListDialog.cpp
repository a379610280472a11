/*
 * Edits the global gUserMicroscope array in place through a modal list, and puts back a snapshot
 * unless the dialog ends with OK. ShowUserMicroscopes takes the snapshot, runs the dialog, then
 * restores or saves. Commands change the array and then call FillList, which builds a new TList
 * over the current entries, so that rows and array stay in step. gChangedMicroscope, cleared on
 * construction, decides whether OK writes the list.
 */
#include "specimen/ui/TMicroscopeListDialog.h"

#include <algorithm>
#include <cstdio>

#include "app/UserMessages.h"
#include "app/ui/TUserMicroscope.h"
#include "specimen/ui/TDefineMicroscopeDialog.h"
#include "platform/Geometry.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

constexpr int kMicroscopeListItem = 3;

// One row: name, voltage, Cs, convergence and spread of focus at fixed distances from the left.
void DrawMicroscopeListCell(platform::TPort& port, const platform::Rect& cellRect, platform::Point cell, TList&,
                            void* data) {
  // Painted before the check below, so a cell without a microscope is still blanked.
  port.ForeColor(platform::kWhite);
  port.PaintRect(cellRect);
  port.ForeColor(platform::kBlack);
  if (data == nullptr || cell.v >= TUserMicroscope::mNumUserMicroscopes) return;
  const auto* scope = static_cast<const TUserMicroscope*>(data);
  port.TextSize(12);
  const int baseline = cellRect.bottom - 2;
  char text[5][48];
  std::snprintf(text[0], sizeof text[0], "%.31s", scope->mName);
  std::snprintf(text[1], sizeof text[1], "%.0f", double(scope->mVoltage));
  std::snprintf(text[2], sizeof text[2], "%.2f", double(scope->mCsMm));
  std::snprintf(text[3], sizeof text[3], "%.2f", double(scope->mConvergenceMrad));
  std::snprintf(text[4], sizeof text[4], "%.0f", double(scope->mFocusSpread));
  const int left[5] = {4, 74, 141, 213, 274};
  for (int i = 0; i < 5; ++i) {
    port.MoveTo(cellRect.left + left[i], baseline);
    port.DrawString(text[i]);
  }
}

}  // namespace

TMicroscopeListDialog::TMicroscopeListDialog() : TNibDialog("main", "Microscopes") {
  gChangedMicroscope = false;
  FillList(0);
}

TMicroscopeListDialog::~TMicroscopeListDialog() = default;

void TMicroscopeListDialog::FillList(int selected) {
  // Dropped first, so that either early return leaves mList null; SelectedRow, Draw and the mouse
  // handler test for that.
  mList.reset();
  if (PlatformWindow() == nullptr) return;
  const platform::Rect bounds = PlatformWindow()->ControlBounds(platform::QrvsId(kMicroscopeListItem));
  if (bounds.IsEmpty()) return;
  platform::Rect view = bounds;
  view.right -= TList::kScrollBarWidth;
  mList = std::make_unique<TList>(this, view);
  mList->SetDrawProc(DrawMicroscopeListCell);
  const int count = std::clamp<int>(TUserMicroscope::mNumUserMicroscopes, 0, kMaxUserMicroscopes);
  mList->AddRow(count, 0);
  for (int i = 0; i < count; ++i) mList->SetCell(&gUserMicroscope[i], i);
  // Deleting the last of three rows asks for row 2 with count now 2, and the clamp selects row 1.
  // An empty list takes -1, because std::clamp needs an upper bound no lower than its lower one.
  mList->SelectRow(count > 0 ? std::clamp(selected, 0, count - 1) : -1);
  mList->Draw();
}

int TMicroscopeListDialog::SelectedRow() const {
  if (!mList) return -1;
  const int row = mList->SelectedRow();
  return row >= 0 && row < TUserMicroscope::mNumUserMicroscopes ? row : -1;
}

void TMicroscopeListDialog::Draw() {
  if (mList) mList->Draw();
}

bool TMicroscopeListDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr || !mList) return TNibDialog::DoMouseDownInContent(event);
  const platform::Rect r = PlatformWindow()->ControlBounds(platform::QrvsId(kMicroscopeListItem));
  if (!r.Contains(event.where)) return TNibDialog::DoMouseDownInContent(event);
  mList->Click(event);
  // A double click acts as Edit on the selected row, so the list must take the click first. The
  // edit can replace mList through FillList; don't hold on to the old list across this call.
  if (event.clickCount >= 2) DoDialogCommand(platform::FourChar("dg06"));
  return true;
}

bool TMicroscopeListDialog::DoDialogCommand(std::uint32_t cmd) {
  const int row = SelectedRow();
  if (cmd == platform::FourChar("dg04")) {
    if (TDefineMicroscopeDialog::DefineMicroscope()) FillList(TUserMicroscope::mNumUserMicroscopes - 1);
    return true;
  }
  if (cmd == platform::FourChar("dg05")) {
    if (row >= 0 && DeleteUserMicroscope(row)) {
      gChangedMicroscope = true;
      FillList(row);
    }
    return true;
  }
  if (cmd == platform::FourChar("dg06")) {
    if (row >= 0 && TDefineMicroscopeDialog::ShowSelectedMicroscope(row)) FillList(row);
    return true;
  }
  // 'dg03' gives true with no action here, any other command false; neither is passed on to
  // TNibDialog.
  return cmd == platform::FourChar("dg03");
}

bool TMicroscopeListDialog::ShowUserMicroscopes() {
  const std::int16_t savedCount = TUserMicroscope::mNumUserMicroscopes;
  TUserMicroscope saved[kMaxUserMicroscopes];
  // The whole array is saved, not just the entries in use, so a restore also brings back what a
  // deletion or edit overwrote.
  std::copy(gUserMicroscope, gUserMicroscope + kMaxUserMicroscopes, saved);
  short result = 0;
  {
    // The inner block destroys the dialog, and its list over gUserMicroscope, before the array is
    // restored or saved.
    TMicroscopeListDialog dialog;
    result = dialog.DoModal();
  }
  if (result != 1) {
    TUserMicroscope::mNumUserMicroscopes = savedCount;
    std::copy(saved, saved + kMaxUserMicroscopes, gUserMicroscope);
    gChangedMicroscope = false;
    return false;
  }
  std::string why;
  if (gChangedMicroscope && !UpdateMicroscopes(&why)) {
    PutMessage("The microscope list could not be saved: " + why);
    return false;
  }
  return true;
}
