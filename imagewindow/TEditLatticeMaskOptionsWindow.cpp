/*
 * Shows a lattice mask's cell counts, radius and two vectors, and writes accepted entries straight
 * into the mask. Draw adds the colour patches that tell the vectors apart. The vector texts in
 * fields 9 and 10 are for display only, as AcceptField refuses those ids.
 */
#include "imagewindow/TEditLatticeMaskOptionsWindow.h"

#include "app/EncodeNumber.h"
#include "imagewindow/TLatticeMask.h"
#include "platform/ui/Port.h"

#include <cmath>
#include <cstdio>

TEditLatticeMaskOptionsWindow::TEditLatticeMaskOptionsWindow(TLatticeMask* mask)
    : TMaskOptionsWindow("Processing2", "LatticeMask", mask, true), mLattice(mask) {
  FillCommonFields();
  Draw();
}

void TEditLatticeMaskOptionsWindow::Draw() {
  // The base drawing goes first so that the patches land on top of it.
  TWindow::Draw();
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  for (const auto& [id, color] : {std::pair{4, platform::kRed}, std::pair{5, platform::RGBColor{0, 0, 65535}}}) {
    const platform::Rect patch = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    port.ForeColor(color);
    port.PaintRect(patch);
    port.ForeColor(platform::kBlack);
    port.FrameRect(patch);
  }
  port.Flush();
}

void TEditLatticeMaskOptionsWindow::Update() {
  // This test must come before any read through mLattice, which was set from the same mask that
  // the base received.
  if (mMask == nullptr) return;
  SetDialogItemText(6, std::to_string(mLattice->cellsU));
  SetDialogItemText(7, std::to_string(mLattice->cellsV));
  SetDialogItemText(8, EncodeNumber(mLattice->radius));
  // The vectors beside their colours, in image pixels from the origin.
  char text[96];
  std::snprintf(text, sizeof text, "(%.1f, %.1f)", static_cast<double>(mLattice->vectorU.x), static_cast<double>(mLattice->vectorU.y));
  SetDialogItemText(9, text);
  std::snprintf(text, sizeof text, "(%.1f, %.1f)", static_cast<double>(mLattice->vectorV.x), static_cast<double>(mLattice->vectorV.y));
  SetDialogItemText(10, text);
}

bool TEditLatticeMaskOptionsWindow::AcceptField(int controlId, double value) {
  switch (controlId) {
    // The range and whole-number tests run before the cast, so 3 reaches SetCells while 3.5 and
    // 40000 are refused here. SetCells has the last word on what remains, low values included.
    case 6:
    case 7:
      // Cells are counted whole.
      return value < 32768 && value == std::trunc(value) &&
             mLattice->SetCells(controlId == 6, static_cast<long>(value));
    case 8:
      // Written as a negation so that NaN is refused along with negative values.
      if (!(value >= 0)) return false;
      mLattice->radius = static_cast<float>(value);
      return true;
    default: return false;
  }
}
