/*
 * Collects the conditions and images for a Shiske filter reconstruction in a modal dialog and
 * applies the filters once it is accepted. ShowRecord fills the controls from a shared TIERecord,
 * and CollectDialogInput converts them back with the same unit constants. Choosing a file changes
 * the record immediately; a parameter file also refreshes the controls. VerifyInput checks the
 * count and then either the stack range or the numbered files, and CollectDialogInput relies on
 * those ranges when it narrows them to 16 bits.
 */
#include "reconstruction/ui/TRunShiskeFilterDialog.h"

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "image/TImageStack.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/ShiskeFilter.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TReconstructionAreaWindow.h"
#include "specimen/TPhasePlate.h"
#include "platform/AsciiCase.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cctype>

namespace shiske_dialog {

// One millimetre in ångström: fields are divided by it for display and multiplied by it when read,
// so 1.2 mm is stored as 1.2e7.
constexpr float kMillimetre = 1.0e7f;  // [Å]
constexpr float kMilliradian = 0.001f;
// Replaces a regularization of exactly 0 in CollectDialogInput.
constexpr float kDefaultRegularization = 0.01f;


}  // namespace shiske_dialog

TRunShiskeFilterDialog::TRunShiskeFilterDialog(TIERecord* record)
    : TSeriesRunDialog("ShiskeFilter", record, SeriesDialogKind::kTIE) {
  // These are the items in which ShowRecord puts the voltage and the focus step; keep the numbers
  // in agreement.
  mVoltageItem = 3;
  mFocusStepItem = 22;
  ShowRecord();
  RequireSharedSeriesFields();
  // The focus step is shown as a number in every case here, so it can be a required field from the
  // start.
  RequireSeriesField(*this, 22, SeriesField::kFocusStep);
  RequireSeriesField(*this, 8, SeriesField::kRegularization);
}

void TRunShiskeFilterDialog::ShowRecord() {
  using namespace shiske_dialog;
  const TIERecord& r = *mRecord;
  const TMicroscope& m = r.microscope;
  SetDialogItemText(3, platform::FormatText("%.0f", m.mVoltage));
  SetDialogItemText(4, platform::FormatText("%.4f", m.mCsA / kMillimetre));
  SetDialogItemText(42, platform::FormatText("%.2f", m.mCs5A / kMillimetre));
  SetDialogItemText(5, platform::FormatText("%.0f", m.mFocus));
  SetDialogItemText(6, platform::FormatText("%.0f", m.mFocusSpread));
  SetDialogItemText(7, platform::FormatText("%.2f", m.mConvergenceRad / kMilliradian));
  SetDialogItemText(10, platform::FormatText("%.2f", r.preHighFrequencyCutOff));
  SetDialogItemText(46, platform::FormatText("%.2f", r.postLowFrequencyCutOff));
  SetDialogItemText(49, platform::FormatText("%.2f", r.preLowFrequencyCutOff));
  SetDialogItemText(13, r.baseName);
  SetDialogItemText(20, platform::FormatText("%d", r.numberOfImages));
  SetDialogItemText(22, platform::FormatText("%.1f", m.mFocusStep));
  SetDialogItemText(23, platform::FormatText("%f", r.sampling));
  SetDialogItemText(28, platform::FormatText("%.2f", m.mAperture));
  SetDialogItemText(8, platform::FormatText("%f", r.regularizationConstant));
  SetDialogItemText(33, platform::FormatText("%.2f", r.maxAlignmentFrequency));
  SetControlValue(34, r.alignImages ? 1 : 0);
  SetControlValue(25, r.imagesAreSimulated ? 1 : 0);
  SetControlValue(26, r.applyWienerFilter ? 1 : 0);
  SetControlValue(9, r.applyPreHighFrequencyCutOff ? 1 : 0);
  SetControlValue(45, r.applyPostLowFrequencyCutOff ? 1 : 0);
  SetControlValue(48, r.applyPreLowFrequencyCutOff ? 1 : 0);
  SetControlValue(31, r.alignmentMethod != AlignmentMethod::kCrossCorrelation ? 2 : 1);
  // The images of a stack used, counted from 1; the record takes them on OK.
  SetDialogItemText(701, "1");
  // The range is reset to the whole stack at each refresh, not taken from firstNumber and
  // lastNumber: 20 images show 1 to 20. Without a stack the items are disabled and serve as
  // display.
  SetDialogItemText(703, platform::FormatText("%d", r.imageStack ? r.imageStack->ImageCount() : r.numberOfImages));
  for (int id = 700; id <= 703; ++id) {
    if (r.imageStack) EnableControlByID(platform::QrvsId(id));
    else DisableControlByID(platform::QrvsId(id));
  }
  ShowPhasePlate();
}

void TRunShiskeFilterDialog::ShowPhasePlate() {
  const TMicroscope& m = mRecord->microscope;
  // A plate that exists but is switched off counts as "None"; the pointer is tested first so that
  // mActive is not read through null.
  SetDialogItemText(214, m.mPhasePlate && m.mPhasePlate->mActive ? "Active" : "None");
}

bool TRunShiskeFilterDialog::TakeParameterFile(const std::filesystem::path& path) {
  // On failure the controls are not refreshed, so they keep what they showed before.
  if (!ReadReconstructionParameterFile(path, *mRecord)) return false;
  ShowRecord();
  // ShowRecord leaves item 19 alone, so the name of the first image is set here.
  SetDialogItemText(19, mRecord->firstImageSpec.filename().string());
  EnableSeriesButtons(mRecord->seriesSelected);
  return true;
}

bool TRunShiskeFilterDialog::DoDialogCommand(std::uint32_t cmd) {
  using namespace shiske_dialog;
  if (cmd == platform::FourChar("dg18")) {
    const auto path = ChooseOpenFile("Choose the first image of the series");
    if (!path) return true;
    // Lowering the path makes the test independent of case: "Reconstruction_A.TXT" goes to
    // TakeParameterFile, "focus_01.tif" to TakeFirstImage.
    const std::string lower = platform::AsciiLower(path->string());
    if (lower.find("reconstruction") != std::string::npos && lower.find(".txt") != std::string::npos)
      TakeParameterFile(*path);
    else
      TakeFirstImage(*path);
    return true;
  }
  if (cmd == platform::FourChar("d320")) {
    // Here the command opens a file panel for a parameter file directly, whatever the file is
    // called.
    if (const auto path = ChooseOpenFile("Choose a reconstruction parameter file")) TakeParameterFile(*path);
    return true;
  }
  if (cmd == platform::FourChar("dg25")) {
    // Ticking "simulated" (25) turns image alignment (34) off; clearing it turns alignment on
    // again.
    SetControlValue(34, GetControlValue(25) != 0 ? 0 : 1);
    return false;
  }
  if (cmd == platform::FourChar("d215")) {
    SetPhasePlate();
    ShowPhasePlate();
    return true;
  }
  if (cmd == platform::FourChar("dg99")) {
    // The area window is opened only after the typed input has passed, and works on the same
    // record.
    if (CheckTypedInput() == 0) {
      TReconstructionAreaWindow area(mRecord);
      area.DoModal();
    }
    return true;
  }
  return TSeriesRunDialog::DoDialogCommand(cmd);
}

void TRunShiskeFilterDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing a high-frequency cut-off ticks the box that applies it.
  if (controlId == 10) SetControlValue(9, 1);
  TSeriesRunDialog::DoKeyDownInControl(controlId, key);
}

short TRunShiskeFilterDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  // Checked before the stack is considered, so item 20 must hold a valid count for a stack too.
  // The upper limit is the largest 16-bit count.
  if (n < 1 || n > 32767) {
    PutMessage("The number of images must lie between 1 and 32767");
    return 20;
  }
  if (r.imageStack) {
    const int first = FieldInteger(701), last = FieldInteger(703);
    // Both ends count from 1 and are included: with 20 images, 3 to 20 passes and 3 to 21 is
    // refused.
    if (first < 1 || last < first || last > r.imageStack->ImageCount()) {
      PutMessage("The images used must lie between 1 and " + std::to_string(r.imageStack->ImageCount()));
      return 703;
    }
    return 0;
  }
  // Set before the check, which receives the record, so that the files are taken as consecutively
  // numbered.
  r.numberIncrement = 1;
  return CheckNumberedSeries(r, n);
}

void TRunShiskeFilterDialog::CollectDialogInput() {
  using namespace shiske_dialog;
  TIERecord& r = *mRecord;
  TMicroscope& m = r.microscope;
  // Voltage, sampling and maximum alignment frequency keep their previous values unless the typed
  // number is positive.
  if (const float kilovolts = FieldNumber(3); kilovolts > 0) m.SetVoltage(kilovolts);
  m.mCsA = FieldNumber(4) * kMillimetre;
  m.mCs5A = FieldNumber(42) * kMillimetre;
  r.numberIncrement = 1;
  if (r.imageStack) {
    // The record counts images from 0, so 1 to 20 on screen is stored as 0 to 19.
    r.firstNumber = static_cast<std::int16_t>(FieldInteger(701) - 1);
    r.lastNumber = static_cast<std::int16_t>(FieldInteger(703) - 1);
  }
  m.mFocus = FieldNumber(5);
  m.mFocusSpread = FieldNumber(6);
  m.mConvergenceRad = FieldNumber(7) * kMilliradian;
  r.preHighFrequencyCutOff = FieldNumber(10);
  r.postLowFrequencyCutOff = FieldNumber(46);
  r.preLowFrequencyCutOff = FieldNumber(49);
  r.baseName = GetDialogItemText(13).value_or("");
  r.numberOfImages = static_cast<std::int16_t>(std::clamp(FieldInteger(20), 1, 32767));
  if (const float d = FieldNumber(23); d > 0) r.sampling = d;
  m.mAperture = FieldNumber(28);
  r.alignImages = GetControlValue(34) != 0;
  const float regularization = FieldNumber(8);
  // A typed 0 becomes 0.01, so the filters are not run with a constant of zero.
  r.regularizationConstant = regularization == 0 ? kDefaultRegularization : regularization;
  r.imagesAreSimulated = GetControlValue(25) != 0;
  r.applyWienerFilter = GetControlValue(26) != 0;
  r.applyPreHighFrequencyCutOff = GetControlValue(9) != 0;
  r.applyPostLowFrequencyCutOff = GetControlValue(45) != 0;
  r.applyPreLowFrequencyCutOff = GetControlValue(48) != 0;
  // Derived from the three pre-filter boxes; the post low-frequency cut-off does not count.
  r.applyPreFilter = r.applyWienerFilter || r.applyPreHighFrequencyCutOff || r.applyPreLowFrequencyCutOff;
  r.alignmentMethod = GetControlValue(31) != 1 ? AlignmentMethod::kPhaseCorrelation : AlignmentMethod::kCrossCorrelation;
  if (const float gmax = FieldNumber(33); gmax > 0) r.maxAlignmentFrequency = gmax;
  // The loop below indexes perImage up to numberOfImages without a size test, so the arrays must
  // match the count first. New arrays hold no individual focus values, hence the cleared flag.
  if (r.perImage.size() != std::size_t(r.numberOfImages)) {
    r.useCustomFocii = false;
    r.allocateArrays(r.numberOfImages);
  }
  if (!r.useCustomFocii) {
    // The step is stored before DefaultFocus is called for each image, so the list follows the
    // values just typed.
    m.mFocusStep = FieldNumber(22);
    for (int i = 0; i < r.numberOfImages; ++i) r.perImage[std::size_t(i)].foundFocus = r.DefaultFocus(i);
  }
}

void SelectShiskeFilterSeries() {
  short result = 0;
  {
    TRunShiskeFilterDialog dialog(&gTIERecord);
    result = dialog.DoModal();
  }
  // The dialog is already destroyed when the filters start, and a result of 0 leaves them
  // unapplied.
  if (result != 0) ApplyShiskeFilters(gTIERecord);
}
