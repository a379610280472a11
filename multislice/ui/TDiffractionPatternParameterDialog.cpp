#include "multislice/ui/TDiffractionPatternParameterDialog.h"

#include <algorithm>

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
}

void TDiffractionPatternParameterDialog::CollectDialogInput() {
  mRecord.thickness = float(FieldNumber(*this, 1));
  mRecord.convergenceMrad = float(FieldNumber(*this, 2));
  mRecord.gMax = float(FieldNumber(*this, 3));
  // The engine refuses sizes outside 2 … 16384 with its message.
  mRecord.width = mRecord.height = std::clamp(FieldInteger(*this, 4), 0L, 1L << 20);
}

bool RunDiffractionPatternDialog(TDiffractionPatternRecord& record) {
  TDiffractionPatternParameterDialog dialog(record);
  return dialog.DoModal() == 1;
}
