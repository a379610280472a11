/*
 * Edits a copy of the drawing settings in a modal dialog. The constructor shows them,
 * DoDialogCommand keeps the radio buttons exclusive, and CollectDialogInput reads the fields back
 * into the copy, which Ask returns on OK. The caller's drawing is not modified.
 */
#include "specimen/ui/TDrawUnitCellDialog.h"

#include <cstdio>
#include <string>

#include "app/FieldNumber.h"
#include "platform/Geometry.h"
#include "platform/FormatText.h"

namespace {

// A missing item and unreadable text both give 0.
double UnitCellField(const TWindow& dialog, int item) {
  return ReadFieldNumber(dialog.GetDialogItemText(item).value_or("")).value_or(0);
}

}  // namespace

TDrawUnitCellDialog::TDrawUnitCellDialog(const TUnitCellDrawing& drawing)
    : TNibDialog("options", "DisplayCrystal"), mDrawing(drawing) {
  // Mode 0 lights button 3, mode 2 button 4, and any other value button 5. CollectDialogInput
  // reverses this mapping, so the two must change together.
  const int on = drawing.mViewMode == 0 ? 3 : drawing.mViewMode == 2 ? 4 : 5;
  for (int item : {3, 4, 5}) SetControlValue(item, item == on ? 1 : 0);
  const float direction[3] = {drawing.mDirection.x, drawing.mDirection.y, drawing.mDirection.z};
  for (int i = 0; i < 3; ++i) SetDialogItemText(8 + i, std::to_string(static_cast<int>(direction[i])));
  // Lengths are shown as whole numbers: 12.6 appears as "13", and OK reads back 13.
  SetDialogItemText(6, platform::FormatText("%.0f", drawing.mWidth));
  SetDialogItemText(7, platform::FormatText("%.0f", drawing.mThickness));
  SelectDialogItemText(6);
  for (int item : {8, 9, 10})
    RequireNumber(item, -1000, 1000, "The direction takes indices from -1000 to 1000");
  // The lengths the structure files keep [Å].
  RequireNumber(6, 0.01, 100000, "The width must lie from 0.01 to 100000 Å");
  RequireNumber(7, 0.01, 100000, "The thickness must lie from 0.01 to 100000 Å");
}

bool TDrawUnitCellDialog::DoDialogCommand(std::uint32_t cmd) {
  int chosen = 0;
  if (cmd == platform::FourChar("dg03"))
    chosen = 3;
  else if (cmd == platform::FourChar("dg04"))
    chosen = 4;
  else if (cmd == platform::FourChar("dg05"))
    chosen = 5;
  else
    return false;
  // Just the other two buttons are cleared; the chosen one is not set here.
  for (int item : {3, 4, 5})
    if (item != chosen) SetControlValue(item, 0);
  return true;
}

void TDrawUnitCellDialog::CollectDialogInput() {
  mDrawing.mDirection.x = static_cast<float>(UnitCellField(*this, 8));
  mDrawing.mDirection.y = static_cast<float>(UnitCellField(*this, 9));
  mDrawing.mDirection.z = static_cast<float>(UnitCellField(*this, 10));
  mDrawing.mWidth = static_cast<float>(UnitCellField(*this, 6));
  mDrawing.mThickness = static_cast<float>(UnitCellField(*this, 7));
  // Button 3 is tested first, then 4; with neither on, the mode is 1.
  mDrawing.mViewMode = GetControlValue(3) != 0 ? 0 : GetControlValue(4) != 0 ? 2 : 1;
}

std::optional<TUnitCellDrawing> TDrawUnitCellDialog::Ask(const TUnitCellDrawing& drawing) {
  TDrawUnitCellDialog dialog(drawing);
  if (dialog.DoModal() != 1) return std::nullopt;
  return dialog.Drawing();
}
