/*
 * Shows the record's thickness, convergence, g-max and width in four text fields and reads them
 * back into the same record. The constructor fills the fields and registers a range and a message
 * for each, so the limits are in place before the modal run. The record is held by reference and
 * must outlive the dialog.
 */
#include "multislice/ui/TDiffractionPatternParameterDialog.h"

#include "image/ui/DialogFields.h"
#include "multislice/IntegratedDiffraction.h"
#include "platform/FormatText.h"

TDiffractionPatternParameterDialog::TDiffractionPatternParameterDialog(TDiffractionPatternRecord& record)
    : TNibDialog("Parameters", "DiffractionPattern"), mRecord(record) {
  SetDialogItemText(1, platform::FormatText("%.0f", record.thickness));
  SetDialogItemText(2, platform::FormatText("%.2f", record.convergenceMrad));
  SetDialogItemText(3, platform::FormatText("%.2f", record.gMax));
  SetFieldInteger(*this, 4, record.width);
  SelectDialogItemText(1);
  RequireNumber(1, 0, 100000, "The thickness must lie from 0 Å (the whole specimen) to 100000 Å");
  RequireNumber(2, 0, 500, "The convergence angle must lie from 0 to 500 mrad");
  const char* const size = "The pattern needs a width of 2 to 16384 pixels and a g-max above 0";
  RequireNumber(3, 1e-6, 1000, size);
  RequireWholeNumber(4, 2, 16384, size);
}

void TDiffractionPatternParameterDialog::CollectDialogInput() {
  mRecord.thickness = float(FieldNumber(*this, 1));
  mRecord.convergenceMrad = float(FieldNumber(*this, 2));
  mRecord.gMax = float(FieldNumber(*this, 3));
  // The single size field sets both sides, so a record that came in with unequal width and height
  // leaves as a square of the width shown.
  mRecord.width = mRecord.height = FieldInteger(*this, 4);
}

bool RunDiffractionPatternDialog(TDiffractionPatternRecord& record) {
  TDiffractionPatternParameterDialog dialog(record);
  return dialog.DoModal() == 1;
}
