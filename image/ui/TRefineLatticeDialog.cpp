/*
 * Edits the two lattice vectors, the origin and the tolerance of the caller's record. A window of
 * type igrf has a one-dimensional lattice, for which only the x parts of u and the origin can be
 * changed. RequireNumber limits each field by itself, VerifyInput refuses vectors that span no
 * cell, and CollectDialogInput writes back what really changed.
 */
#include "image/ui/TRefineLatticeDialog.h"

#include "image/ui/DialogFields.h"
#include "app/UserMessages.h"
#include "platform/FormatText.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kLargestLength = 1.0e6;  // [pixels]

void ReadInto(const TWindow& dialog, int item, float& value) {
  const auto typed = static_cast<float>(FieldNumber(dialog, item));
  // The fields show two decimals, so reading them back would round untouched values. A stored
  // 12.3456 appears as 12.35, differs by 0.0044 and is kept; a typed 12.40 differs by 0.0544 and
  // is stored.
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
  for (int item : {4, 5, 6, 7, 8, 9})
    RequireNumber(item, -kLargestLength, kLargestLength, "The lattice values must be numbers of pixels");
  // A tolerance is a distance from whole lattice indices: at 0.5 it takes all but peaks midway.
  RequireNumber(18, std::numeric_limits<float>::min(), 0.5, "The tolerance must lie above 0 and at most 0.5");
}

short RefuseLatticeOfNoCell(TWindow& dialog, bool oneDimensional) {
  const auto typed = [&dialog](int item) { return FieldNumber(dialog, item); };
  // In two dimensions this is the signed area of the cell: u (10, 0) and v (0, 8) give 80, while v
  // (20, 0) gives 0 and is refused. A result that is not finite is refused as well.
  const double cell = oneDimensional ? typed(4) : typed(4) * typed(7) - typed(5) * typed(6);
  if (cell != 0 && std::isfinite(cell)) return 0;
  PutMessage(oneDimensional ? "The lattice vector must not be 0" : "The lattice vectors must not be parallel");
  dialog.SelectDialogItemText(4);
  return 4;
}

short TRefineLatticeDialog::VerifyInput() { return RefuseLatticeOfNoCell(*this, mOneDimensional); }

void TRefineLatticeDialog::CollectDialogInput() {
  ReadInto(*this, 4, mRecord->ux);
  ReadInto(*this, 8, mRecord->originX);
  // Fields 5 and 9 show 0 for a one-dimensional lattice whatever the record holds; skipping them
  // keeps those zeros out of it.
  if (!mOneDimensional) {
    ReadInto(*this, 5, mRecord->uy);
    ReadInto(*this, 6, mRecord->vx);
    ReadInto(*this, 7, mRecord->vy);
    ReadInto(*this, 9, mRecord->originY);
  }
  ReadInto(*this, 18, mRecord->tolerance);
}
