#include "ctf/ui/FocusCommands.h"

#include <cstdio>
#include <cstdlib>

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "ctf/FocusFromImage.h"
#include "ctf/FocusSeries.h"
#include "ctf/FocusSettings.h"
#include "ctf/ui/CDefocusWindow.h"
#include "ctf/ui/TFocusImageSeriesDialog.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayServices.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "numeric/TArray.h"

namespace {

TFocusImageSeriesRecord& SeriesRecord() {
  static TFocusImageSeriesRecord record = DefaultFocusImageSeriesRecord();
  return record;
}

}  // namespace

bool ChangeFindFocusParameters() {
  TNibDialog dialog("Processing2", "FindFocusPref");
  SetFieldNumber(dialog, 10, "%.1f", gAccelVoltage);
  SetFieldNumber(dialog, 11, "%.2f", gCsMm);
  SetFieldNumber(dialog, 20, "%.3f", gExclusionRadius);
  SetFieldNumber(dialog, 21, "%.3f", gCenterOfMassRadius);
  SetFieldNumber(dialog, 32, "%.2f", gDivergence);
  SetFieldNumber(dialog, 33, "%.0f", gDelta);
  SetFieldNumber(dialog, 38, "%.0f", gMaxDefocus);
  SetFieldNumber(dialog, 40, "%.0f", gMinDefocus);
  SetFieldNumber(dialog, 42, "%.2f", gFocusScaleX);
  dialog.SetControlValue(30, gUseSuggestedFocusValues ? 1 : 0);
  dialog.SetControlValue(22, gReportPeaks ? 1 : 0);
  dialog.SelectDialogItemText(10);
  if (dialog.DoModal() != 1) return false;
  const float voltage = FieldNumber(dialog, 10);
  // The wavelength has no value at 0 kV or below: such a voltage is not taken.
  if (voltage > 0) {
    gAccelVoltage = voltage;
  } else {
    PutMessage("The voltage must be greater than 0 kV; it stays " + std::to_string(static_cast<int>(gAccelVoltage)) +
               " kV");
  }
  gCsMm = FieldNumber(dialog, 11);
  gExclusionRadius = FieldNumber(dialog, 20);
  gCenterOfMassRadius = FieldNumber(dialog, 21);
  gDivergence = FieldNumber(dialog, 32);
  gDelta = FieldNumber(dialog, 33);
  gMaxDefocus = FieldNumber(dialog, 38);
  gMinDefocus = FieldNumber(dialog, 40);
  gFocusScaleX = gFocusScaleY = FieldNumber(dialog, 42);
  gUseSuggestedFocusValues = dialog.GetControlValue(30) != 0;
  gReportPeaks = dialog.GetControlValue(22) != 0;
  gWavelength = FocusWavelength(gAccelVoltage);
  return true;
}

void FindFocusFromImage(std::unique_ptr<TImage> image) {
  if (!image) return;
  TakeFocusCalibrationFromImage(*image);
  if (!ChangeFindFocusParameters()) return;
  std::unique_ptr<TImage> spectrum = FocusSpectrum(*image);
  if (!spectrum) return;
  TFocusResult result = FocusFromSpectrum(*spectrum, true);
  if (result.status == FocusStatus::kNoSpectrum) return;
  if (result.status == FocusStatus::kNoPeaks) {
    auto radial = std::make_unique<TImage>(result.sampleCount, 1, result.profile.data());
    radial->SetName("Radial Average");
    DisplayInNewWindow(std::move(radial));
    return;
  }
  auto* window = new CDefocusWindow(image->mName, result.record, result.profile, result.sampleCount, result.qStep,
                                    result.positiveIndex);
  TImage picture(kFocusPictureSize, kFocusPictureSize, result.picture.empty() ? nullptr : result.picture.data());
  window->CreateFFTPicture(picture);
}

void FindFocusOfImageSeries() {
  TFocusImageSeriesRecord& record = SeriesRecord();
  short answer = 0;
  {
    TFocusImageSeriesDialog dialog(record);
    answer = dialog.DoModal();
  }
  if (answer == 0) return;
  // The series is fitted with the record's microscope values.
  if (record.voltage > 0) gAccelVoltage = record.voltage;
  gCsMm = record.csMm;
  gDelta = record.focusSpread;
  gDivergence = record.divergenceMrad;
  gFocusScaleX = gFocusScaleY = record.sampling;
  gWavelength = FocusWavelength(gAccelVoltage);
  const TFocusSeriesResult result = FindImageFocii(record, LoadSeriesImage, CalculateImageFocus);
  TArray foci(static_cast<long>(result.foci.size()), kRealArray, result.foci.data());
  auto* graph = new TGraphWindow("Focii values", &foci);
  graph->Show();
}
