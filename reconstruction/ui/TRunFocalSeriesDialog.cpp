/*
 * Edits the settings of a focal series reconstruction: microscope, filters, iterations and display
 * choices. The constructor turns record values into the units of the fields, and
 * CollectDialogInput turns them back. VerifyInput brings the per-image entries in line with the
 * typed count and gives them their default focus values unless custom ones are in use. The area
 * window opens from here on the same record, and only after the typed input has passed its check,
 * because it needs those entries.
 */
#include "reconstruction/ui/TRunFocalSeriesDialog.h"

#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "platform/ui/PlatformWindow.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TReconstructionAreaWindow.h"
#include "platform/FormatText.h"

#include <algorithm>

TRunFocalSeriesDialog::TRunFocalSeriesDialog(TIERecord* record)
    : TSeriesRunDialog("XWFocalSeries", record, SeriesDialogKind::kTIE) {
  const TIERecord& r = *record;
  const TMicroscope& m = r.microscope;
  SetDialogItemText(3, platform::FormatText("%.0f", m.mVoltage));
  // The record's value is ten million times the one shown: 12000000 appears as 1.20. Item 42 uses
  // the same factor, and CollectDialogInput multiplies both back.
  SetDialogItemText(4, platform::FormatText("%.2f", m.mCsA * 1.0e-7));
  SetDialogItemText(5, platform::FormatText("%.1f", m.mFocus));
  SetDialogItemText(6, platform::FormatText("%.0f", m.mFocusSpread));
  // Shown a thousand times larger than stored: 0.0005 appears as 0.50.
  SetDialogItemText(7, platform::FormatText("%.2f", m.mConvergenceRad * 1000.0));
  SetControlValue(9, r.applyPreHighFrequencyCutOff);
  SetDialogItemText(10, platform::FormatText("%.2f", r.preHighFrequencyCutOff));
  SetDialogItemText(14, platform::FormatText("%d", r.numberOfIterations));
  SetControlValue(16, r.showCTFImages);
  SetControlValue(17, r.showIntermediateImages);
  SetDialogItemText(21, platform::FormatText("%f", r.intensityEpsilon));
  SetDialogItemText(22, platform::FormatText("%.1f", m.mFocusStep));
  SetDialogItemText(23, platform::FormatText("%.4f", r.sampling));
  SetControlValue(25, r.imagesAreSimulated);
  SetControlValue(26, r.applyWienerFilter);
  SetDialogItemText(27, platform::FormatText("%.2f", m.mInnerAperture));
  SetDialogItemText(28, platform::FormatText("%.2f", m.mAperture));
  SetControlValue(30, r.showIterationImages);
  SetControlValue(31, r.alignmentMethod != AlignmentMethod::kCrossCorrelation ? 2 : 1);
  SetDialogItemText(42, platform::FormatText("%.2f", m.mCs5A * 1.0e-7));
  SetDialogItemText(43, platform::FormatText("%.2f", m.mPhaseShift));
  SetDialogItemText(44, platform::FormatText("%.3f", m.mPhasePlateInnerRadius));
  SetDialogItemText(47, platform::FormatText("%.3f", m.mPhasePlateOuterRadius));
  // Has to follow the setting of box 25, which it reads.
  EnableFilterItems();
  RequireSharedSeriesFields();
  using enum SeriesField;
  // Pairs each item with the kind of value it must hold; the two phase plate radii share one kind.
  for (const auto& [item, kind] : {std::pair{14, kSweeps},
                                   {21, kIntensityEpsilon},
                                   {22, kFocusStep},
                                   {27, kInnerAperture},
                                   {43, kPhaseShift},
                                   {44, kPhasePlateRadius},
                                   {47, kPhasePlateRadius}})
    RequireSeriesField(*this, item, kind);
}

// The Wiener filter and the high-frequency cut-off are offered for recorded images only; ticking
// box 25, simulated images, dims all three controls.
void TRunFocalSeriesDialog::EnableFilterItems() {
  const bool on = GetControlValue(25) == 0;
  for (const int id : {26, 9, 10}) {
    if (on) EnableControlByID(platform::QrvsId(id));
    else DisableControlByID(platform::QrvsId(id));
  }
}

bool TRunFocalSeriesDialog::DoDialogCommand(std::uint32_t cmd) {
  if (cmd == platform::FourChar("dg25")) {
    EnableFilterItems();
    return false;
  }
  if (cmd == platform::FourChar("dg18")) {
    if (const auto path = ChooseOpenFile("Choose the first image of the series")) {
      TakeFirstImage(*path);
      // Box 25 is set again from the record once the first image is taken, and the filter items
      // then follow the box. Cancelling the file panel changes nothing.
      SetControlValue(25, mRecord->imagesAreSimulated);
      EnableFilterItems();
    }
    return true;
  }
  if (cmd == platform::FourChar("dg99")) {
    // The areas are edited on the record and not on the dialog's fields, so the typed values must
    // pass the check first; otherwise no window opens.
    if (CheckTypedInput() == 0) {
      TReconstructionAreaWindow areas(mRecord);
      areas.DoModal();
    }
    return true;
  }
  return TSeriesRunDialog::DoDialogCommand(cmd);
}

void TRunFocalSeriesDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  // Typing a cut-off frequency also switches the cut-off on.
  if (controlId == 10) SetControlValue(9, 1);
  TSeriesRunDialog::DoKeyDownInControl(controlId, key);
}

short TRunFocalSeriesDialog::VerifyInput() {
  TIERecord& r = *mRecord;
  r.baseName = GetDialogItemText(13).value_or("");
  const int n = FieldInteger(20);
  if (n < 1 || n > 32767) {
    PutMessage("The number of images must lie between 1 and 32767");
    return 20;
  }
  // The per-image entries always as many as the images (a MAL file may have changed the count).
  if (n != r.numberOfImages || int(r.perImage.size()) != n) r.allocateArrays(n);
  // Stored only now, because the test above compares n with the count the record had before.
  r.numberOfImages = int16_t(n);
  // The step is not read from a field here, so a record holding 0 or less is raised to 1;
  // otherwise the file number would not advance.
  r.numberIncrement = std::max<int16_t>(1, r.numberIncrement);
  if (const short item = CheckNumberedSeries(r, n); item != 0) return item;
  // The starting focus and the step go in before DefaultFocus is asked for each image, so that the
  // defaults follow what was typed.
  r.microscope.mFocus = FieldNumber(5);
  r.microscope.mFocusStep = FieldNumber(22);
  // Custom focus values, such as those read from a focus file, are left as they are.
  if (!r.useCustomFocii)
    for (int i = 0; i < n; ++i) r.perImage[std::size_t(i)].foundFocus = r.DefaultFocus(i);
  return 0;
}

void TRunFocalSeriesDialog::CollectDialogInput() {
  TIERecord& r = *mRecord;
  TMicroscope& m = r.microscope;
  // A voltage of zero or less is ignored and the record keeps its own.
  if (const float kv = FieldNumber(3); kv > 0) m.SetVoltage(kv);
  m.mCsA = FieldNumber(4) * 1.0e7f;
  m.mFocus = FieldNumber(5);
  m.mFocusSpread = FieldNumber(6);
  m.mConvergenceRad = FieldNumber(7) * 0.001f;
  r.applyPreHighFrequencyCutOff = GetControlValue(9) != 0;
  // Dimmed for simulated images, the cut-off is not checked and not read.
  if (SeriesFieldInUse(*this, 10)) r.preHighFrequencyCutOff = FieldNumber(10);
  r.baseName = GetDialogItemText(13).value_or("");
  r.numberOfIterations = int16_t(FieldInteger(14));
  r.showCTFImages = GetControlValue(16) != 0;
  r.showIntermediateImages = GetControlValue(17) != 0;
  r.intensityEpsilon = FieldNumber(21);
  m.mFocusStep = FieldNumber(22);
  r.sampling = FieldNumber(23);
  r.imagesAreSimulated = GetControlValue(25) != 0;
  r.applyWienerFilter = GetControlValue(26) != 0;
  m.mInnerAperture = FieldNumber(27);
  m.mAperture = FieldNumber(28);
  r.showIterationImages = GetControlValue(30) != 0;
  r.alignmentMethod = GetControlValue(31) == 1 ? AlignmentMethod::kCrossCorrelation : AlignmentMethod::kPhaseCorrelation;
  m.mCs5A = FieldNumber(42) * 1.0e7f;
  m.mPhaseShift = FieldNumber(43);
  m.mPhasePlateInnerRadius = FieldNumber(44);
  // The outer radius shown is read back too, so what the user typed there is kept.
  m.mPhasePlateOuterRadius = FieldNumber(47);
  // Derived, not typed: either filter alone is enough to turn the pre-filter on.
  r.applyPreFilter = r.applyWienerFilter || r.applyPreHighFrequencyCutOff;
  // Repeated because the focus and the step have just been read again. The second bound keeps the
  // loop inside perImage if it holds fewer entries than the count.
  if (!r.useCustomFocii)
    for (int i = 0; i < r.numberOfImages && i < int(r.perImage.size()); ++i)
      r.perImage[std::size_t(i)].foundFocus = r.DefaultFocus(i);
  // Comes last, when all the microscope values from the fields are in place.
  m.Update();
}

// The result of DoModal is not used, and nothing is started here after the dialog closes.
void SelectFocalSeries() {
  TRunFocalSeriesDialog dialog(&gTIERecord);
  dialog.DoModal();
}
