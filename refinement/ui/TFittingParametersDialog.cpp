/*
 * Edits the refinement settings and the simulation's starting microscope values in one dialog. The
 * constructor converts stored units to those shown, VerifyInput checks the entries, and
 * CollectDialogInput converts them back and rebuilds the list of chosen parameters.
 * GetFittingParameters is the entry point and supplies defaults before the first dialog. Units,
 * item numbers and method codes appear in both the constructor and CollectDialogInput, so a change
 * to one needs the matching change in the other.
 */
#include "refinement/ui/TFittingParametersDialog.h"

#include "app/UserMessages.h"
#include "platform/FormatText.h"
#include "refinement/TParameterAnnealing.h"
#include "refinement/TParameterFittingRecord.h"
#include "refinement/TRefinementSimulation.h"
#include "refinement/TRelaxationParamRecord.h"
#include "refinement/ui/TAnnealingDialog.h"
#include "refinement/ui/TComparisonAreaWindow.h"
#include "specimen/Aberrations.h"

#include "app/FieldNumber.h"
#include "image/ui/DialogFields.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

using platform::FourChar;

namespace {

// A start value or step: no decimals above 100, one above 10, two otherwise.
std::string Value(double value) {
  const double size = std::fabs(value);
  // The limits are exclusive and the magnitude decides: 100 gives 100.0, 101 gives 101, 10 gives
  // 10.00 and -250 gives -250.
  return platform::FormatText("%.*f", size > 100 ? 0 : size > 10 ? 1 : 2, value);
}

// Method 1 starts and ends at ten times the temperatures of the others. DoDialogCommand offers the
// same pairs as text.
void SetMethodDefaults(TParameterFittingRecord& record) {
  if (record.comparisonMethod == 1) {
    record.startTemperature = 0.1f, record.endTemperature = 0.001f;
  } else {
    record.startTemperature = 0.01f, record.endTemperature = 0.0001f;
  }
}

}  // namespace

TFittingParametersDialog::TFittingParametersDialog(TRefinementSimulation& simulation)
    : TNibDialog("Quantitative", "ParameterRefinement"), mSimulation(simulation) {
  TParameterFittingRecord& r = gParameterFittingRecord;
  SetDialogItemText(3, platform::FormatText("%.5f", r.startTemperature));
  SetDialogItemText(4, platform::FormatText("%.5f", r.endTemperature));
  SetDialogItemText(5, platform::FormatText("%.4f", r.coolingFactor));
  SetDialogItemText(6, std::to_string(r.trialsPerParameter));
  SetDialogItemText(7, std::to_string(r.acceptancesPerParameter));
  for (const TFittingParameter& p : r.Chosen()) {
    const TFittingParameterKind* kind = FittingParameterKindOf(p.code);
    // A stored code without a matching kind has no controls to fill, so it is passed over.
    if (kind == nullptr) continue;
    SetControlValue(kind->box, 1);
    SetDialogItemText(kind->box + 1, Value(p.start));
    if (kind->twoComponents) SetDialogItemText(kind->box + 2, Value(p.secondStart));
    // Items follow the check box in a fixed order: start, second start if there is one, then step.
    // The step is therefore at box + 3 for two components and at box + 2 otherwise. VerifyInput
    // and CollectDialogInput use the same layout.
    SetDialogItemText(kind->box + (kind->twoComponents ? 3 : 2), Value(p.step));
  }
  // The simulation's current values are the start values offered.
  const TSimulationMicroscope& m = simulation.mMicroscope;
  double mrad, degrees;
  // The simulation keeps the tilt as a centre in h and k, while the dialog shows its size in mrad
  // and its direction in degrees. TiltCentreOf makes the way back on OK.
  TiltOfCentre(simulation.mSpecimen, m.wavelength, simulation.mCrystalTilt.x, simulation.mCrystalTilt.y, mrad,
               degrees);
  // CollectDialogInput reads these texts back, so for an item left unedited the decimals given
  // here are the ones that return to the simulation.
  SetDialogItemText(40, platform::FormatText("%.0f", simulation.mCurrentThickness));
  SetDialogItemText(44, platform::FormatText("%.0f", simulation.mCurrentFocus));
  SetDialogItemText(48, platform::FormatText("%.0f", mrad));
  SetDialogItemText(49, platform::FormatText("%.0f", degrees));
  SetDialogItemText(52, platform::FormatText("%.2f", m.aberrations.a1A));
  SetDialogItemText(53, platform::FormatText("%.2f", RadiansToDegrees(m.aberrations.a1AngleRad)));
  SetDialogItemText(67, platform::FormatText("%.2f", m.aberrations.a2A));
  SetDialogItemText(68, platform::FormatText("%.2f", RadiansToDegrees(m.aberrations.a2AngleRad)));
  // From Å to mm: 12000000 appears as 1.20.
  SetDialogItemText(71, platform::FormatText("%.2f", m.aberrations.csA * 1e-7));
  SetDialogItemText(74, platform::FormatText("%.0f", m.focusSpread));
  // From radians to mrad: 0.0005 appears as 0.500.
  SetDialogItemText(77, platform::FormatText("%.3f", m.convergenceRad * 1000.0));
  SetControlValue(31, r.comparisonMethod == 0 ? 1 : 0);
  SetControlValue(32, r.comparisonMethod == 1 ? 1 : 0);
  SetControlValue(65, r.comparisonMethod == 2 ? 1 : 0);
  SetMethodDefaults(r);
  SetControlValue(56, gSaveLogFile ? 1 : 0);
  SetControlValue(57, gSaveMovieFile ? 1 : 0);
  SetDialogItemText(58, std::to_string(gTimeBetweenFrames));
  SelectDialogItemText(3);
  RequireAnnealingNumbers(*this, 58);
  constexpr float kHuge = std::numeric_limits<float>::max();
  RequireNumber(40, 0, kHuge, "The thickness must be 0 Å or more");
  RequireNumber(44, -kHuge, kHuge, "The focus must be a number");
  // The tilt is kept as the centre of its Laue circle, sin(tilt) / wavelength: beyond a right
  // angle that centre stands for a smaller tilt than the one typed.
  constexpr double kRightAngleMrad = 500 * std::numbers::pi;
  RequireNumber(48, -kRightAngleMrad, kRightAngleMrad,
                "The tilt must lie within 1570.8 mrad (a right angle) either way");
  RequireNumber(49, -360, 360, "The tilt direction must lie from -360 to 360 degrees");
  for (int item : {52, 53, 67, 68}) RequireNumber(item, -kHuge, kHuge, "The astigmatism must be a number");
  // CollectDialogInput multiplies this by 10000000, so the range is divided by that factor to keep
  // the result within a float.
  RequireNumber(71, -kHuge / 1e7f, kHuge / 1e7f, "The spherical aberration must be a number");
  RequireNumber(74, 0, kHuge, "The focus spread must be 0 Å or more");
  RequireNumber(77, 0, kHuge, "The convergence must be 0 mrad or more");
}

double TFittingParametersDialog::Number(int item) const { return FieldNumber(*this, item); }

short TFittingParametersDialog::VerifyInput() {
  // The start values and steps of the chosen parameters only.
  for (const TFittingParameterKind& kind : FittingParameterKinds()) {
    if (GetControlValue(kind.box) == 0) continue;
    // With one component this covers box + 1 and box + 2; with two it goes on to box + 3. The
    // first bad item's number is returned.
    for (int item = kind.box + 1; item <= kind.box + (kind.twoComponents ? 3 : 2); ++item) {
      if (!TypedNumber(*this, {item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false,
                               "The start value and the step of a chosen parameter must be numbers"}))
        return static_cast<short>(item);
    }
  }
  // The check runs on a copy, so a refused entry leaves the global record as it was.
  TParameterFittingRecord settings = gParameterFittingRecord;
  settings.startTemperature = static_cast<float>(Number(3));
  settings.endTemperature = static_cast<float>(Number(4));
  settings.coolingFactor = static_cast<float>(Number(5));
  settings.trialsPerParameter = static_cast<std::int32_t>(FieldInteger(*this, 6));
  settings.acceptancesPerParameter = static_cast<std::int32_t>(FieldInteger(*this, 7));
  const std::string error = settings.SettingsError();
  if (!error.empty()) {
    PutMessage(error);
    // No single item is named here, because SettingsError judges the settings as a whole and its
    // message has already been put up.
    return -1;
  }
  return 0;
}

bool TFittingParametersDialog::DoDialogCommand(std::uint32_t cmd) {
  const bool realSpace = cmd == FourChar("dg31"), fourier = cmd == FourChar("dg65"), chi = cmd == FourChar("dg32");
  if (cmd == FourChar("dg68")) {
    // The area window stores its own choice on OK, so its result is not needed here.
    TComparisonAreaWindow area;
    area.DoModal();
    return true;
  }
  if (!realSpace && !fourier && !chi) return false;
  SetControlValue(31, realSpace ? 1 : 0);
  SetControlValue(32, chi ? 1 : 0);
  SetControlValue(65, fourier ? 1 : 0);
  // Choosing a method replaces both temperatures, including ones just typed.
  SetDialogItemText(3, platform::FormatText("%.5f", chi ? 0.1 : 0.01));
  SetDialogItemText(4, chi ? platform::FormatText("%.5f", 0.001) : platform::FormatText("%.4f", 0.0001));
  return true;
}

void TFittingParametersDialog::CollectDialogInput() {
  TParameterFittingRecord& r = gParameterFittingRecord;
  r.startTemperature = static_cast<float>(Number(3));
  r.coolingFactor = static_cast<float>(Number(5));
  r.endTemperature = static_cast<float>(Number(4));
  r.trialsPerParameter = static_cast<std::int32_t>(FieldInteger(*this, 6));
  r.acceptancesPerParameter = static_cast<std::int32_t>(FieldInteger(*this, 7));
  gSaveLogFile = GetControlValue(56) != 0;
  gSaveMovieFile = GetControlValue(57) != 0;
  gTimeBetweenFrames = static_cast<std::int16_t>(FieldInteger(*this, 58));

  TRefinementSimulation& sim = mSimulation;
  TSimulationMicroscope& m = sim.mMicroscope;
  sim.mCurrentThickness = static_cast<float>(Number(40));
  // A single focus: start and end are equal and the step is zero, and mCurrentFocus takes the same
  // value.
  m.focusStart = m.focusEnd = static_cast<float>(Number(44));
  m.focusStep = 0;
  sim.mCurrentFocus = m.focusStart;
  double h, k;
  TiltCentreOf(sim.mSpecimen, m.wavelength, Number(48), Number(49), h, k);
  // The vector carries the tilt twice: as the centre h and k, and as its size in radians with the
  // direction in degrees. For 20 mrad the third component is 0.02.
  sim.mCrystalTilt = TVector(float(h), float(k), float(Number(48) * 0.001), float(Number(49)));
  // The propagator depends on the tilt, so the one for the previous tilt no longer applies.
  sim.MarkPropagatorStale();
  m.aberrations.a1A = static_cast<float>(Number(52));
  m.aberrations.a1AngleRad = DegreesToRadians(static_cast<float>(Number(53)));
  m.aberrations.a2A = static_cast<float>(Number(67));
  m.aberrations.a2AngleRad = DegreesToRadians(static_cast<float>(Number(68)));
  m.aberrations.csA = static_cast<float>(Number(71) * 10000000.0);  // from mm
  m.focusSpread = static_cast<float>(Number(74));
  m.convergenceRad = static_cast<float>(Number(77) * 0.001);

  // Item 31 is method 0, item 32 is method 1, and item 65 is what remains, method 2.
  r.comparisonMethod = GetControlValue(31) != 0 ? 0 : GetControlValue(32) != 0 ? 1 : 2;
  // The list is rebuilt from the check boxes. Starting at 0 also replaces the -1 by which
  // GetFittingParameters recognizes a first use.
  r.count = 0;
  for (const TFittingParameterKind& kind : FittingParameterKinds()) {
    if (GetControlValue(kind.box) == 0) continue;
    TFittingParameter& p = r.parameters[std::size_t(r.count++)];
    // Clears what an earlier choice left in this slot; a kind with one component would otherwise
    // inherit an old second start.
    p = TFittingParameter();
    p.control = kind.box;
    p.code = kind.code;
    p.start = static_cast<float>(Number(kind.box + 1));
    if (kind.twoComponents) p.secondStart = static_cast<float>(Number(kind.box + 2));
    p.step = static_cast<float>(Number(kind.box + (kind.twoComponents ? 3 : 2)));
    p.minimum = kind.minimum;
    p.maximum = kind.maximum;
  }
}

bool GetFittingParameters(TRefinementSimulation& simulation) {
  // A count of -1 means no settings exist yet, whereas 0 is a stored choice without parameters and
  // keeps its other settings.
  if (gParameterFittingRecord.count == -1) gParameterFittingRecord.SetFirstUseDefaults();
  TFittingParametersDialog dialog(simulation);
  return dialog.DoModal() != 0;
}
