#include "image/ui/TRefineLatticeDialog.h"

#include "image/ui/DialogFields.h"
#include "platform/FormatText.h"

#include <cmath>

namespace {

void ReadInto(const TWindow& dialog, int item, float& value) {
  const auto typed = static_cast<float>(FieldNumber(dialog, item));
  if (std::fabs(typed - value) > 0.01f) value = typed;
}

}  // namespace

TRefineLatticeDialog::TRefineLatticeDialog(RefineLatticeRecord* record)
    : TNibDialog("Processing1", "RefineLattice"),
      mRecord(record),
      mOneDimensional(record->windowType == platform::FourChar("igrf")) {
  SetDialogItemText(4, platform::FormatText("%.2f", mRecord->ux));
  SetDialogItemText(5, platform::FormatText("%.2f", mOneDimensional ? 0.0 : mRecord->uy));
  SetDialogItemText(6, platform::FormatText("%.2f", mRecord->vx));
  SetDialogItemText(7, platform::FormatText("%.2f", mRecord->vy));
  SetDialogItemText(8, platform::FormatText("%.2f", mRecord->originX));
  SetDialogItemText(9, platform::FormatText("%.2f", mOneDimensional ? 0.0 : mRecord->originY));
  SetDialogItemText(18, platform::FormatText("%.2f", mRecord->tolerance));
  if (mOneDimensional)
    for (int item : {5, 6, 7, 9}) ActivateItem(*this, item, false);
}

void TRefineLatticeDialog::CollectDialogInput() {
  ReadInto(*this, 4, mRecord->ux);
  ReadInto(*this, 8, mRecord->originX);
  if (!mOneDimensional) {
    ReadInto(*this, 5, mRecord->uy);
    ReadInto(*this, 6, mRecord->vx);
    ReadInto(*this, 7, mRecord->vy);
    ReadInto(*this, 9, mRecord->originY);
  }
  ReadInto(*this, 18, mRecord->tolerance);
}
