/*
 * Runs the transport-of-intensity dialog on a TIERecord and, when it ends with a nonzero result,
 * starts the low-resolution reconstruction from that same record. The constructor fills and limits
 * the fields, VerifyInput checks the series and already fits the record's count and per-image
 * arrays to it, and CollectDialogInput copies the typed settings over. The area button passes the
 * same checks before its window opens.
 */
#include "reconstruction/ui/TRunTIESeriesDialog.h"

#include "app/UserMessages.h"
#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIELowResolutionPhase.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TReconstructionAreaWindow.h"
#include "platform/FormatText.h"

#include <algorithm>

namespace {

constexpr float kSmallestRegularization = 1e-13f;

}  // namespace

TRunTIESeriesDialog::TRunTIESeriesDialog(TIERecord* record)
    : TSeriesRunDialog("TIESeriesGradient", record, SeriesDialogKind::kTIE) {
  // The base class would show a file's voltage in item 8, which is the regularisation constant
  // here, so both items are redirected before any file can be chosen.
  mVoltageItem = 3;
  mFocusStepItem = 22;
  SetDialogItemText(3, platform::FormatText("%.0f", record->microscope.mVoltage));
  // "%f" keeps six decimals, so 1e-13 appears as 0.000000 and reads back as 0; CollectDialogInput
  // turns that 0 into the constant again.
  SetDialogItemText(8, platform::FormatText("%f", kSmallestRegularization));
  SetDialogItemText(20, platform::FormatText("%d", 3));
  SetDialogItemText(22, platform::FormatText("%.1f", 30000.0));
  SetDialogItemText(23, platform::FormatText("%f", record->sampling));
  SetControlValue(34, record->alignImages ? 1 : 0);
  SetControlValue(35, 0);
  RequireSeriesField(*this, 3, SeriesField::kVoltage);
  RequireSeriesField(*this, 8, SeriesField::kRegularization);
  RequireSeriesField(*this, 22, SeriesField::kFocusStep);
  RequireSeriesField(*this, 23, SeriesField::kSampling);
}

bool TRunTIESeriesDialog::DoDialogCommand(std::uint32_t cmd) {
  // Taken before the base class sees it, because the base answers the same command with the look
  // through the series.
  if (cmd == platform::FourChar("dg99")) {
    if (CheckTypedInput() == 0) {
      TReconstructionAreaWindow area(mRecord);
      area.DoModal();
    }
    return true;
  }
  return TSeriesRunDialog::DoDialogCommand(cmd);
}

short TRunTIESeriesDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  if (n < 3 || n > 32767) {
    PutMessage("The transport of intensity needs a series of at least three images");
    return 20;
  }
  if (r.imageStack && n > r.imageStack->ImageCount()) {
    PutMessage("The stack holds fewer images than asked for");
    return 20;
  }
  // Reallocates only when the count or the array length differs, so checking an unchanged series
  // again keeps its per-image values. Custom foci belong to the old set of images and are switched
  // off with it.
  if (n != r.numberOfImages || r.perImage.size() != std::size_t(n)) {
    r.useCustomFocii = false;
    r.allocateArrays(n);
  }
  r.numberOfImages = static_cast<std::int16_t>(n);
  // A loaded stack needs no file numbers, so the step and the numbered files are checked only
  // without one.
  if (r.imageStack) return 0;
  r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
  return CheckNumberedSeries(r, n);
}

void TRunTIESeriesDialog::CollectDialogInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  // A missing or unreadable field reads as 0, and the guard then keeps the record's own voltage.
  if (const float kilovolts = FieldNumber(3); kilovolts > 0) r.microscope.SetVoltage(kilovolts);
  r.microscope.mFocusStep = FieldNumber(22);
  r.numberOfImages = static_cast<std::int16_t>(std::clamp(FieldInteger(20), 3, 32767));
  const float regularization = FieldNumber(8);
  r.regularizationConstant = regularization == 0 ? kSmallestRegularization : regularization;
  if (!r.imageStack) r.numberIncrement = static_cast<std::int16_t>(std::clamp(FieldInteger(41), 1, 32767));
  if (const float d = FieldNumber(23); d > 0) r.sampling = d;
  r.applyWienerFilter = GetControlValue(26) != 0;
  r.applyPostLowFrequencyCutOff = false;
  r.applyPreHighFrequencyCutOff = GetControlValue(9) != 0;
  r.applyPreLowFrequencyCutOff = GetControlValue(48) != 0;
  r.applyPreFilter = r.applyWienerFilter || r.applyPreHighFrequencyCutOff || r.applyPreLowFrequencyCutOff;
  r.imagesAreSimulated = GetControlValue(25) != 0;
  r.alignmentMethod = AlignmentMethod::kCrossCorrelation;
  r.alignImages = GetControlValue(34) != 0;
  r.showAlignedImages = GetControlValue(35) != 0;
  if (r.perImage.size() != std::size_t(r.numberOfImages)) {
    r.useCustomFocii = false;
    r.allocateArrays(r.numberOfImages);
  }
}

void SelectTIESeries() {
  // The inner block destroys the dialog before the reconstruction starts.
  short result = 0;
  {
    TRunTIESeriesDialog dialog(&gTIERecord);
    result = dialog.DoModal();
  }
  if (result != 0) TIEReconstructLowResolutionExitWave(gTIERecord);
}
