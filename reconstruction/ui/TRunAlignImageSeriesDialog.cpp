/*
 * Fills the alignment dialog from the record, checks what was typed and writes it back, then hands
 * the same record to the alignment. VerifyInput settles the series first: it fetches a multi-image
 * file's stack again if that is gone, or has the numbered files checked, and sizes the per-image
 * arrays to the resulting count. CollectDialogInput then stores the remaining settings and must
 * not undo that count for a stack. SelectAlignImageSeries starts the alignment once the dialog is
 * accepted, and both work on gTIERecord.
 */
#include "reconstruction/ui/TRunAlignImageSeriesDialog.h"

#include "app/UserMessages.h"
#include "fileformats/DMFile.h"
#include "fileformats/SerFile.h"
#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/SeriesAlignment.h"
#include "reconstruction/TIERecord.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cctype>

namespace {

// The stack of a multi-image file read again (alignment deleted the last one); null when it
// cannot be read.
std::unique_ptr<TImageStack> ReadSeriesStackAgain(const std::string& path) {
  // Only this copy is lowered, so that .MRC matches as .mrc does; the file is opened by the path
  // as given.
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::unique_ptr<TImageStack> stack;
  if (lower.find(".mrc") != std::string::npos) {
    WriteStatus("Reading in MRC file...");
    stack = TImageStack::ReadMRC(path);
  } else if (lower.find(".dm4") != std::string::npos || lower.find(".dm3") != std::string::npos) {
    const bool dm4 = lower.find(".dm4") != std::string::npos;
    WriteStatus(dm4 ? "Reading in the multi-image DM4 file..." : "Reading in the multi-image DM3 file...");
    // The stack is moved out of the temporary read result, so the caller becomes its sole owner.
    stack = std::move(ReadDMFile(path, dm4 ? 4 : 3).contents.stack);
  } else if (lower.find(".ser") != std::string::npos) {
    WriteStatus("Reading in the multi-image SER file...");
    stack = std::move(ReadSERFile(path).stack);
  } else {
    return nullptr;
  }
  WriteStatus("Finished");
  return stack;
}

}  // namespace

TRunAlignImageSeriesDialog::TRunAlignImageSeriesDialog(TIERecord* record)
    : TSeriesRunDialog("AlignImageSeries", record, SeriesDialogKind::kAlign) {
  // The radio group counts from 1, and a method other than cross-correlation shows as 2.
  SetControlValue(5, record->alignmentMethod == AlignmentMethod::kCrossCorrelation ? 1 : 2);
  SetControlValue(6, record->alignWithFocusStep ? 1 : 0);
  SetDialogItemText(7, platform::FormatText("%.1f", record->microscope.mFocusStep));
  SetDialogItemText(8, platform::FormatText("%.0f", record->microscope.mVoltage));
  SetDialogItemText(10, platform::FormatText("%.2f", record->maxAlignmentFrequency));
  SetDialogItemText(23, platform::FormatText("%f", record->sampling));
  SetControlValue(30, record->saveImageShifts ? 1 : 0);
  // The focus step and the voltage are dimmed while the focus step is left out, and then not read.
  RequireSeriesField(*this, 7, SeriesField::kFocusStep);
  RequireSeriesField(*this, 8, SeriesField::kVoltage);
  RequireSeriesField(*this, 10, SeriesField::kAlignmentFrequency);
  RequireSeriesField(*this, 23, SeriesField::kSampling);
}

bool TRunAlignImageSeriesDialog::DoDialogCommand(std::uint32_t cmd) {
  // Control 100 follows the method: off for cross-correlation, on for phase correlation.
  if (cmd == platform::FourChar("dg05")) {
    if (GetControlValue(5) == 1) DisableControlByID(platform::QrvsId(100));
    else EnableControlByID(platform::QrvsId(100));
    return true;
  }
  if (cmd == platform::FourChar("dg06")) {
    for (const int id : {7, 8}) {
      if (GetControlValue(6) != 0) EnableControlByID(platform::QrvsId(id));
      else DisableControlByID(platform::QrvsId(id));
    }
    return true;
  }
  return TSeriesRunDialog::DoDialogCommand(cmd);
}

void TRunAlignImageSeriesDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing a focus step or a voltage ticks box 6, because CollectDialogInput takes from that box
  // whether the alignment uses the focus step.
  if (controlId == 7 || controlId == 8) SetControlValue(6, 1);
  TSeriesRunDialog::DoKeyDownInControl(controlId, key);
}

// Returns 0 to accept, otherwise the number of the control at fault. Values go into the record as
// the check proceeds, so a refusal leaves the earlier ones, such as the base name, already
// changed.
short TRunAlignImageSeriesDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  // The count is kept in 16 signed bits: 40000 would be stored as -25536.
  if (n < 1 || n > 32767) {
    PutMessage("The number of images must lie between 1 and 32767");
    return 20;
  }
  r.folderPath = std::filesystem::path(r.firstImagePath).parent_path().string();
  r.useCustomFocii = false;
  if (r.seriesInMultiImageFile && !r.imageStack) r.imageStack = ReadSeriesStackAgain(r.firstImagePath);
  if (r.imageStack) {
    // A stack limits the count to what it holds: 50 typed for a stack of 20 gives 20. The inner
    // maximum keeps the count at 1 or more even if the stack reports no images.
    r.numberOfImages = static_cast<std::int16_t>(std::min(n, std::max(1, r.imageStack->ImageCount())));
    r.numberIncrement = 1;
  } else {
    // The step typed in counts for the files looked for.
    r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
    r.numberOfImages = static_cast<std::int16_t>(n);
    // The count and the step must be in the record before this call, which receives the record to
    // check.
    if (const short item = CheckNumberedSeries(r, n); item != 0) return item;
  }
  if (SeriesFieldInUse(*this, 7)) r.microscope.mFocusStep = FieldNumber(7);
  // Sized from the record's count and not from n, which a stack may have lowered.
  r.allocateArrays(r.numberOfImages);
  return 0;
}

void TRunAlignImageSeriesDialog::CollectDialogInput() {
  TIERecord& r = *mRecord;
  if (SeriesFieldInUse(*this, 8)) r.microscope.SetVoltage(FieldNumber(8));
  r.baseName = GetDialogItemText(13).value_or("");
  // A stack keeps the count the check allowed it.
  if (!r.imageStack) {
    r.numberOfImages = static_cast<std::int16_t>(std::clamp(FieldInteger(20), 1, 32767));
    r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
  }
  // A dimmed step is skipped, so the record keeps the one it had.
  if (SeriesFieldInUse(*this, 7)) r.microscope.mFocusStep = FieldNumber(7);
  r.sampling = FieldNumber(23);
  r.alignmentMethod = GetControlValue(5) == 1 ? AlignmentMethod::kCrossCorrelation : AlignmentMethod::kPhaseCorrelation;
  r.maxAlignmentFrequency = FieldNumber(10);
  r.alignWithFocusStep = GetControlValue(6) != 0;
  r.saveImageShifts = GetControlValue(30) != 0;
  // Every image of the series takes part, replacing any smaller number left from earlier use.
  r.numberOfImagesToUse = r.numberOfImages;
  r.allocateArrays(r.numberOfImages);
}

// The inner block destroys the dialog before the alignment begins, so only its result and the
// edited record outlive it.
void SelectAlignImageSeries() {
  short result = 0;
  {
    TRunAlignImageSeriesDialog dialog(&gTIERecord);
    result = dialog.DoModal();
  }
  if (result != 0) AlignImageSeries(gTIERecord);
}
