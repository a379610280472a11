/*
 * Shows the crystal's generated atoms as a paged table that cannot be edited. A page command moves
 * the zero-based page window, the atoms in it are formatted into row texts, and these are painted
 * into the list area; a repaint of the window reuses the texts without reading the atoms again.
 * The dialog holds a reference, so the crystal must outlive it.
 */
#include "crystal/ui/TAtomDialog.h"

#include <cstdio>
#include <memory>

#include "app/ui/Prompts.h"
#include "crystal/TCrystal.h"
#include "crystal/ui/DialogControls.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TAtomDialog::TAtomDialog(TCrystal& crystal)
    : TNibDialog("Parameters", "Atoms"), mCrystal(crystal) {
  // The listing opens on its first page, so there is nothing before it. Go-to-page (12) is settled
  // here once, as SetControls changes only 10 and 11.
  DisableControlByID(platform::QrvsId(10));
  if (mCrystal.mNumAtoms <= kPageRows) {
    DisableControlByID(platform::QrvsId(11));
    DisableControlByID(platform::QrvsId(12));
  }
  SetDisplayedAtoms();
}

TAtomDialog::~TAtomDialog() = default;

void TAtomDialog::SetDisplayedAtoms() {
  // The smaller of the two counts bounds the index, so a count larger than the list cannot read
  // past its end. With 45 atoms and start 40 the page holds indices 40 to 44, numbered 41 to 45,
  // and stop becomes min(60, 45) = 45.
  const std::int32_t n = std::min<std::int32_t>(
      mCrystal.mNumAtoms, static_cast<std::int32_t>(mCrystal.mGeneratedAtoms.size()));
  mRows.clear();
  for (std::int32_t k = 0; k < kPageRows && mPage.start + k < n; ++k) {
    const std::int32_t i = mPage.start + k;
    const TAtom& a = mCrystal.mGeneratedAtoms[static_cast<std::size_t>(i)];
    std::array<std::string, 8> row;
    char text[64];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(i + 1));
    row[0] = text;
    std::snprintf(text, sizeof text, "%d", a.type);
    row[1] = text;
    // A std::string must not be built from a null pointer, so an atom without a symbol gets an
    // empty cell.
    row[2] = a.symbol ? a.symbol : "";
    const float values[3] = {a.x, a.y, a.z};
    for (int c = 0; c < 3; ++c) {
      std::snprintf(text, sizeof text, "%.5f", static_cast<double>(values[c]));
      row[static_cast<std::size_t>(3 + c)] = text;
    }
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(a.debyeWaller));
    row[6] = text;
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(a.occupancy));
    row[7] = text;
    mRows.push_back(row);
  }
  mPage.stop = std::min(mPage.start + kPageRows, n);
  DrawRows();
}

void TAtomDialog::SetControls() {
  const TPageButtons b = PageButtons(mPage, mCrystal.mNumAtoms, false);
  SetControlEnabled(*this, 10, b.previous);
  SetControlEnabled(*this, 11, b.next);
}

void TAtomDialog::Draw() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect area = window->ControlBounds(platform::QrvsId(100));
  port.ForeColor({65535, 65535, 65535});
  port.PaintRect(area);
  port.ForeColor({40000, 40000, 40000});
  port.FrameRect(area);
  port.ForeColor({0, 0, 0});
  DrawRows();
}

void TAtomDialog::DrawRows() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect area = window->ControlBounds(platform::QrvsId(100));
  port.ForeColor({65535, 65535, 65535});
  // The inset of one pixel keeps the grey frame painted by Draw while the previous page's rows are
  // cleared.
  port.PaintRect(platform::MakeRect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1));
  port.ForeColor({0, 0, 0});
  port.TextSize(10);
  for (std::size_t k = 0; k < mRows.size(); ++k) {
    // The twentieth row has its baseline 20 + 17 · 19 = 343 pixels below the area's top.
    const int baseline = area.top + 20 + 17 * static_cast<int>(k);
    for (int c = 0; c < 8; ++c) {
      port.MoveTo(window->ControlBounds(platform::QrvsId(2 + c)).left, baseline);
      port.DrawString(mRows[k][static_cast<std::size_t>(c)]);
    }
  }
  port.Flush();
}

bool TAtomDialog::DoDialogCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("dg10"):
      if (PageBackward(mPage)) SetDisplayedAtoms();
      break;
    case platform::FourChar("dg11"):
      if (PageForward(mPage, mCrystal.mNumAtoms, false)) SetDisplayedAtoms();
      break;
    case platform::FourChar("dg12"):
      PageTo(mPage, PromptInteger("Display Which Page : ", 1), mCrystal.mNumAtoms);
      SetDisplayedAtoms();
      break;
    default:
      return false;
  }
  SetControls();
  return true;
}

void RunAtomDialog(TCrystal& crystal) {
  auto dialog = std::make_unique<TAtomDialog>(crystal);
  dialog->DoModal();
}
