/*
 * Runs the focus searches from dialog to result window. The one-image search and the series search
 * write their microscope values into the same remembered settings, so a series run changes what
 * the parameter dialog shows next. In both, the wavelength is worked out again after the voltage
 * is stored, and the fit comes last. A cancelled dialog ends the command before its values are
 * stored.
 */
#include "ctf/ui/FocusCommands.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/UserMessages.h"
#include "app/ui/TNibDialog.h"
#include "ctf/FocusFromImage.h"
#include "ctf/FocusSeries.h"
#include "ctf/FocusSettings.h"
#include "ctf/ui/CDefocusWindow.h"
#include "ctf/ui/TFocusImageSeriesDialog.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "numeric/ElectronConstants.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

namespace {

// The static is filled with defaults on the first call and handed out by reference, so the record
// lasts from one series command to the next while the program runs.
TFocusImageSeriesRecord& SeriesRecord() {
  static TFocusImageSeriesRecord record = DefaultFocusImageSeriesRecord();
  return record;
}

}  // namespace

// Copies the settings into the fields, runs the dialog and copies the fields back only when it is
// accepted. A field added here needs all three parts: its text, its range and its read after
// DoModal.
bool ChangeFindFocusParameters() {
  TFocusSettings& settings = RememberedFocusSettings();
  TNibDialog dialog("Processing2", "FindFocusPref");
  dialog.SetDialogItemText(10, platform::FormatText("%.1f", settings.accelVoltage));
  dialog.SetDialogItemText(11, platform::FormatText("%.2f", settings.csMm));
  dialog.SetDialogItemText(20, platform::FormatText("%.3f", settings.exclusionRadius));
  dialog.SetDialogItemText(21, platform::FormatText("%.3f", settings.centerOfMassRadius));
  dialog.SetDialogItemText(32, platform::FormatText("%.2f", settings.divergence));
  dialog.SetDialogItemText(33, platform::FormatText("%.0f", settings.delta));
  dialog.SetDialogItemText(38, platform::FormatText("%.0f", settings.maxDefocus));
  dialog.SetDialogItemText(40, platform::FormatText("%.0f", settings.minDefocus));
  // One field stands for both scales: the x scale is shown, and accepting writes the number to x
  // and y alike.
  dialog.SetDialogItemText(42, platform::FormatText("%.2f", settings.focusScaleX));
  dialog.SetControlValue(30, settings.useSuggestedFocusValues ? 1 : 0);
  dialog.SetControlValue(22, settings.reportPeaks ? 1 : 0);
  dialog.SelectDialogItemText(10);
  // kTiny is the smallest positive normal float, so as a lower limit it means "above 0". It is not
  // the most negative float, which is why fields that may be negative use -kHuge.
  constexpr float kHuge = std::numeric_limits<float>::max(), kTiny = std::numeric_limits<float>::min();
  // 10 MV, beyond any microscope's high tension.
  dialog.RequireNumber(10, kTiny, 10000, "The voltage must be greater than 0 kV and at most 10000 kV");
  dialog.RequireNumber(11, -kHuge, kHuge, "The spherical aberration must be a number");
  dialog.RequireNumber(20, 0, kHuge, "The exclusion radius must be 0 or more");
  dialog.RequireNumber(21, 0, kHuge, "The centre of mass radius must be 0 or more");
  dialog.RequireNumber(32, 0, kHuge, "The divergence must be 0 mrad or more");
  dialog.RequireNumber(33, 0, kHuge, "The focus spread must be 0 Å or more");
  dialog.RequireNumber(38, -kHuge, kHuge, "The largest defocus must be a number");
  dialog.RequireNumber(40, -kHuge, kHuge, "The smallest defocus must be a number");
  dialog.RequireNumber(42, kTiny, kHuge, "The focus scale must be above 0");
  // Any answer but 1 leaves here, before the first setting is written.
  if (dialog.DoModal() != 1) return false;
  const float voltage = FieldNumber(dialog, 10);
  // The wavelength has no value at 0 kV or below: such a voltage is not taken.
  if (voltage > 0) {
    settings.accelVoltage = voltage;
  } else {
    PutMessage("The voltage must be greater than 0 kV; it stays " + std::to_string(static_cast<int>(settings.accelVoltage)) +
               " kV");
  }
  settings.csMm = FieldNumber(dialog, 11);
  settings.exclusionRadius = FieldNumber(dialog, 20);
  settings.centerOfMassRadius = FieldNumber(dialog, 21);
  settings.divergence = FieldNumber(dialog, 32);
  settings.delta = FieldNumber(dialog, 33);
  settings.maxDefocus = FieldNumber(dialog, 38);
  settings.minDefocus = FieldNumber(dialog, 40);
  settings.focusScaleX = settings.focusScaleY = FieldNumber(dialog, 42);
  settings.useSuggestedFocusValues = dialog.GetControlValue(30) != 0;
  settings.reportPeaks = dialog.GetControlValue(22) != 0;
  // Must follow the voltage: it uses whichever value is now in force, the typed one or the one
  // that was kept.
  settings.wavelength = static_cast<float>(ElectronWavelength(settings.accelVoltage));
  return true;
}

// Each stage can end the search: no image, a cancelled dialog, no spectrum, or a fit without a
// usable status. Only a fit that gets past all of these opens the defocus window.
void FindFocusFromImage(std::unique_ptr<TImage> image) {
  if (!image) return;
  // Comes before the dialog, so that the user sees the calibrated settings and can still overrule
  // them.
  TakeFocusCalibrationFromImage(*image);
  if (!ChangeFindFocusParameters()) return;
  std::unique_ptr<TImage> spectrum = FocusSpectrum(*image);
  if (!spectrum) return;
  TFocusResult result = FocusFromSpectrum(*spectrum, true);
  if (result.status == FocusStatus::kNoSpectrum) return;
  if (result.status == FocusStatus::kNoPeaks) {
    // Without peaks there is no focus to show, so the radial profile is opened as an image one
    // pixel high, for the user to judge the spectrum.
    auto radial = std::make_unique<TImage>(result.sampleCount, 1, result.profile.data());
    radial->SetName("Radial Average");
    DisplayInNewWindow(std::move(radial));
    return;
  }
  auto* window = new CDefocusWindow(image->mName, result.record, result.profile, result.sampleCount, result.qStep,
                                    result.positiveIndex);
  // An empty picture is passed as a null pointer instead of the data of an empty vector. The local
  // image may go at the end of this function because the window keeps its own copy.
  TImage picture(kFocusPictureSize, kFocusPictureSize, result.picture.empty() ? nullptr : result.picture.data());
  window->CreateFFTPicture(picture);
}

void FindFocusOfImageSeries() {
  TFocusSettings& settings = RememberedFocusSettings();
  TFocusImageSeriesRecord& record = SeriesRecord();
  short answer = 0;
  {
    // The inner block destroys the dialog before the series search starts; only the answer and the
    // record are needed after it.
    TFocusImageSeriesDialog dialog(record);
    answer = dialog.DoModal();
  }
  if (answer == 0) return;
  // The series is fitted with the record's microscope values.
  if (record.voltage > 0) settings.accelVoltage = record.voltage;
  // These lines overwrite the remembered settings, so the values stay in force after the series is
  // done.
  settings.csMm = record.csMm;
  settings.delta = record.focusSpread;
  settings.divergence = record.divergenceMrad;
  settings.focusScaleX = settings.focusScaleY = record.sampling;
  settings.wavelength = static_cast<float>(ElectronWavelength(settings.accelVoltage));
  // The search gets its loader and its fit as functions. The fit takes over each image, returns
  // focus and spread through its references, and reads the settings just stored above.
  const TFocusSeriesResult result = FindImageFocii(
      record, LoadSeriesImage,
      [&settings](std::unique_ptr<TImage> image, float& focus, float& spread) {
        return CalculateImageFocus(std::move(image), focus, spread, settings);
      },
      settings);
  TArray foci(static_cast<long>(result.foci.size()), kRealArray, result.foci.data());
  auto* graph = new TGraphWindow("Focii values", &foci);
  graph->Show();
}
