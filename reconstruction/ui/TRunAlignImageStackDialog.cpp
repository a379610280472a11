/*
 * Lets the user set how a stack already in memory is aligned, and aligns it on acceptance.
 * RunAlignImageStack prepares the global record, opens the dialog on it and passes the accepted
 * settings to AlignImageStack. The order matters: the constructor reads the method, while
 * CollectDialogInput reads the image count, so each must be in the record before its reader runs.
 * Apart from the method, accepted settings stay in the record.
 */
#include "reconstruction/ui/TRunAlignImageStackDialog.h"

#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TSeriesRunDialog.h"
#include "platform/FormatText.h"

#include <algorithm>

namespace {

void ActivateAlignItem(TWindow& dialog, int item, bool active) {
  if (active)
    dialog.EnableControlByID(platform::QrvsId(item));
  else
    dialog.DisableControlByID(platform::QrvsId(item));
}

}  // namespace

// The texts are rounded for display, and an accepted dialog reads the texts back: a focus step of
// 12.34 appears as 12.3.
TRunAlignImageStackDialog::TRunAlignImageStackDialog(TIERecord* record)
    : TNibDialog("Reconstruction", "AlignImageStack"), mRecord(record) {
  SetControlValue(5, record->alignmentMethod == AlignmentMethod::kCrossCorrelation ? 1 : 2);
  SetControlValue(6, record->alignWithFocusStep ? 1 : 0);
  SetDialogItemText(7, platform::FormatText("%.1f", record->microscope.mFocusStep));
  SetDialogItemText(8, platform::FormatText("%.0f", record->microscope.mVoltage));
  SetDialogItemText(10, platform::FormatText("%.2f", record->maxAlignmentFrequency));
  SetDialogItemText(23, platform::FormatText("%f", record->sampling));
  RequireSeriesField(*this, 7, SeriesField::kFocusStep);
  RequireSeriesField(*this, 8, SeriesField::kVoltage);
  RequireSeriesField(*this, 10, SeriesField::kAlignmentFrequency);
  RequireSeriesField(*this, 23, SeriesField::kSampling);
}

bool TRunAlignImageStackDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg05")) {
    ActivateAlignItem(*this, 100, GetControlValue(5) != 1);
    return true;
  }
  // The step and the voltage matter only when neighbours differ in focus, so both fields follow
  // box 6.
  if (cmd == platform::FourChar("dg06")) {
    const bool on = GetControlValue(6) != 0;
    ActivateAlignItem(*this, 7, on);
    ActivateAlignItem(*this, 8, on);
    return true;
  }
  return false;
}

void TRunAlignImageStackDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing in either field switches the focus step on, so that the typed value is used.
  if (controlId == 7 || controlId == 8) SetControlValue(6, 1);
  TNibDialog::DoKeyDownInControl(controlId, key);
}

void TRunAlignImageStackDialog::CollectDialogInput() {
  // A dimmed field is not read: cross-correlation takes no band limit, and without the focus
  // step neither it nor the voltage enters the alignment.
  TMicroscope& m = mRecord->microscope;
  if (SeriesFieldInUse(*this, 8)) m.SetVoltage(float(SeriesFieldNumber(*this, 8)));
  if (SeriesFieldInUse(*this, 7)) m.mFocusStep = float(SeriesFieldNumber(*this, 7));
  mRecord->sampling = float(SeriesFieldNumber(*this, 23));
  mRecord->alignmentMethod =
      GetControlValue(5) == 1 ? AlignmentMethod::kCrossCorrelation : AlignmentMethod::kPhaseCorrelation;
  if (SeriesFieldInUse(*this, 10)) mRecord->maxAlignmentFrequency = float(SeriesFieldNumber(*this, 10));
  mRecord->alignWithFocusStep = GetControlValue(6) != 0;
  // The stack's images are counted from focus 0; a cancelled dialog leaves the focus as it was.
  mRecord->microscope.mFocus = 0;
  // Focus values set image by image give way to the regular steps.
  mRecord->useCustomFocii = false;
  // Called last, when the count, the step and the starting focus are settled. A stack without
  // images still gets one entry.
  mRecord->allocateArrays(std::max<int>(1, mRecord->numberOfImages));
}

bool RunAlignImageStack(TImageStack& stack) {
  TIERecord& record = gTIERecord;
  const AlignmentMethod kept = record.alignmentMethod;
  // Set before the dialog is built, since its constructor chooses the radio button from the
  // record.
  record.alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  bool aligned = false;
  {
    TRunAlignImageStackDialog dialog(&record);
    // Must precede DoModal: CollectDialogInput sizes the per-image arrays from this count. It
    // stays in the record even when the dialog is cancelled.
    record.numberOfImages = stack.ImageCount();
    if (dialog.DoModal() != 0)
      aligned = AlignImageStack(stack, record.alignmentMethod, record.maxAlignmentFrequency,
                                record.alignWithFocusStep ? record.microscope.mFocusStep : 0.0f,
                                record.microscope.mVoltage);
  }
  // Reached after a cancel as well as after an alignment, so the choice made here never replaces
  // the record's own method.
  record.alignmentMethod = kept;
  return aligned;
}
