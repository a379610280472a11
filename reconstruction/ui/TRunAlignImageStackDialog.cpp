#include "reconstruction/ui/TRunAlignImageStackDialog.h"

#include "app/FieldNumber.h"
#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIERecord.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

// The number a field holds; `kept` when its text is none (a dimmed field OK did not ask for).
float AlignFieldNumber(const TWindow& dialog, int item, float kept) {
  return static_cast<float>(ReadFieldNumber(dialog.GetDialogItemText(item).value_or(""),
                                            -std::numeric_limits<float>::max(), std::numeric_limits<float>::max())
                                .value_or(kept));
}

void ActivateAlignItem(TWindow& dialog, int item, bool active) {
  if (active)
    dialog.EnableControlByID(platform::QrvsId(item));
  else
    dialog.DisableControlByID(platform::QrvsId(item));
}

}  // namespace

TRunAlignImageStackDialog::TRunAlignImageStackDialog(TIERecord* record)
    : TNibDialog("Reconstruction", "AlignImageStack"), mRecord(record) {
  SetControlValue(5, record->alignmentMethod == AlignmentMethod::kCrossCorrelation ? 1 : 2);
  SetControlValue(6, record->alignWithFocusStep ? 1 : 0);
  SetDialogItemText(7, platform::FormatText("%.1f", record->microscope.mFocusStep));
  SetDialogItemText(8, platform::FormatText("%.0f", record->microscope.mVoltage));
  SetDialogItemText(10, platform::FormatText("%.2f", record->maxAlignmentFrequency));
  SetDialogItemText(23, platform::FormatText("%f", record->sampling));
  constexpr double kFloat = std::numeric_limits<float>::max();
  RequireNumber(7, -kFloat, kFloat, "The focus step must be a number of A");
  RequireNumber(8, 1, 10000, "The voltage must lie from 1 to 10000 kV");
  RequireNumber(10, std::numeric_limits<float>::min(), kFloat, "The largest alignment frequency must be above 0");
  RequireNumber(23, std::numeric_limits<float>::min(), kFloat, "The sampling must be above 0 A per pixel");
}

bool TRunAlignImageStackDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg05")) {
    ActivateAlignItem(*this, 100, GetControlValue(5) != 1);
    return true;
  }
  if (cmd == platform::FourChar("dg06")) {
    const bool on = GetControlValue(6) != 0;
    ActivateAlignItem(*this, 7, on);
    ActivateAlignItem(*this, 8, on);
    return true;
  }
  return false;
}

void TRunAlignImageStackDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  if (controlId == 7 || controlId == 8) SetControlValue(6, 1);
  TNibDialog::DoKeyDownInControl(controlId, key);
}

void TRunAlignImageStackDialog::CollectDialogInput() {
  if (const float kilovolts = AlignFieldNumber(*this, 8, 0); kilovolts > 0) mRecord->microscope.SetVoltage(kilovolts);
  mRecord->microscope.mFocusStep = AlignFieldNumber(*this, 7, mRecord->microscope.mFocusStep);
  mRecord->sampling = AlignFieldNumber(*this, 23, mRecord->sampling);
  mRecord->alignmentMethod =
      GetControlValue(5) == 1 ? AlignmentMethod::kCrossCorrelation : AlignmentMethod::kPhaseCorrelation;
  mRecord->maxAlignmentFrequency = AlignFieldNumber(*this, 10, mRecord->maxAlignmentFrequency);
  mRecord->alignWithFocusStep = GetControlValue(6) != 0;
  // The stack's images are counted from focus 0; a cancelled dialog leaves the focus as it was.
  mRecord->microscope.mFocus = 0;
  mRecord->useCustomFocii = false;
  mRecord->allocateArrays(std::max<int>(1, mRecord->numberOfImages));
}

bool RunAlignImageStack(TImageStack& stack) {
  TIERecord& record = gTIERecord;
  const AlignmentMethod kept = record.alignmentMethod;
  record.alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  bool aligned = false;
  {
    TRunAlignImageStackDialog dialog(&record);
    record.numberOfImages = stack.ImageCount();
    if (dialog.DoModal() != 0)
      aligned = AlignImageStack(stack, record.alignmentMethod, record.maxAlignmentFrequency,
                                record.alignWithFocusStep ? record.microscope.mFocusStep : 0.0f,
                                record.microscope.mVoltage);
  }
  record.alignmentMethod = kept;
  return aligned;
}
