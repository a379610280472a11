/*
 * Holds what parameter dialogs share: showing, reading and storing a document's microscope, series
 * and tilt entries by control id. ShowMicroscopeAndSeriesEntries fills the fields,
 * ReadMicroscopeAndSeriesEntries collects them into a TStructureEntries, and VerifyAndStore checks
 * that as a whole before it stores anything. ShowHeld and Entry work as a pair that keeps the
 * exact value behind a rounded text. Centres and tilts are two views of the same setting, so
 * typing in one recomputes the other. ShowCalculationState remembers the boxes as shown, and
 * ReadCalculationState reports only the differences.
 */
#include "document/ui/TParameterFieldsDialog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"
#include "app/UserMessages.h"
#include "numeric/ElectronConstants.h"
#include "specimen/TMicroscope.h"
#include "document/StructureFileHelpers.h"
#include "document/StructureParameters.h"
#include "document/TQuorvalisDataObject.h"
#include "document/ui/ParameterDialogRestore.h"
#include "multislice/SimulationTypes.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/FormatText.h"

TParameterFieldsDialog::TParameterFieldsDialog(const std::string& nibFile, const std::string& windowName,
                                               TQuorvalisDataObject& document)
    : TNibDialog(nibFile, windowName), mDocument(document) {}

// Records the text together with its value, so that Entry can return the value while the field
// still shows that text. A centre of 1.23456 appears as "1.23" and is read back as 1.23456; once
// changed to "1.24" it is read as 1.24.
void TParameterFieldsDialog::ShowHeld(int id, const char* format, double value) {
  std::string text = platform::FormatText(format, value);
  SetDialogItemText(id, text);
  mHeld[id] = {std::move(text), static_cast<float>(value)};
}

// Gives 0 for a field the layout lacks, the held value for unchanged text, and otherwise the
// number typed. Unreadable text gives NaN, so that verification can tell it from a typed 0.
float TParameterFieldsDialog::Entry(int id) const {
  const std::optional<std::string> text = GetDialogItemText(id);
  if (!text) return 0;  // a field this dialog's layout does not have
  if (const auto held = mHeld.find(id); held != mHeld.end() && held->second.text == *text) return held->second.value;
  // The limits stay below the largest float, about 3.4e38, so the narrowing cannot overflow.
  return static_cast<float>(ReadFieldNumber(*text, -3.0e38, 3.0e38).value_or(std::numeric_limits<double>::quiet_NaN()));
}

// For calculations made while the user types: unreadable text counts as 0 here. What is to be
// verified and stored is read with Entry, which keeps the NaN.
float TParameterFieldsDialog::Value(int id) const {
  const float v = Entry(id);
  return std::isnan(v) ? 0.0f : v;
}

float TParameterFieldsDialog::Wavelength() const {
  const double v = Value(59);
  // A voltage that is unreadable or not above 0 falls back on the microscope's stored wavelength,
  // so the tilts can still be computed while the field is being edited.
  if (!(v > 0)) return mDocument.GetMicroscope()->mWavelength;
  return static_cast<float>(ElectronWavelength(v));
}

void TParameterFieldsDialog::CentreToTilt(int h, int k, int tilt, int direction) {
  const TSpecimen* s = mDocument.GetSpecimen();
  const float lambda = Wavelength();
  // The factor 1000 gives the mrad that tiltMrad and its siblings expect: an angle of 0.005 is
  // shown as 5.00.
  ShowHeld(tilt, "%.2f", 1000.0 * CalculateTiltAngle(Value(h), Value(k), lambda, s));
  // A centre on the a axis lies at 0 degrees: cos γ* rounded a hair below zero does not show "-0.0".
  std::string shown = platform::FormatText("%.1f", CalculatePositionAngle(Value(h), Value(k), s));
  if (shown == "-0.0") shown = "0.0";
  SetDialogItemText(direction, shown);
}

// Writes only the centre and leaves the tilt and direction fields alone, so the text being typed
// is not replaced under the user. CentreToTilt does the same the other way round.
void TParameterFieldsDialog::TiltToCentre(int tilt, int direction, int h, int k) {
  float hh = 0, kk = 0;
  CalculateTiltPosition(Value(tilt), Value(direction), Wavelength(), mDocument.GetSpecimen(), &hh, &kk);
  ShowHeld(h, "%.2f", hh);
  ShowHeld(k, "%.2f", kk);
}

// Takes the Laue, aperture and optic centres as fixed and recomputes their tilts, so a new voltage
// changes the tilts and not the centres.
void TParameterFieldsDialog::RefreshTilts() {
  CentreToTilt(46, 48, 116, 117);
  CentreToTilt(73, 74, 118, 119);
  CentreToTilt(76, 77, 120, 121);
}

// Returns false when the id is none of the twelve centre and tilt fields, and nothing is
// recomputed then.
bool TParameterFieldsDialog::TiltFieldTyped(int id) {
  // The series fields are left as typed: a step on its way to "0.5" passes through "0", and
  // copying the start into the end then would lose the end typed before. OK judges the series.
  switch (id) {
    case 46:
    case 48: CentreToTilt(46, 48, 116, 117); return true;
    case 116:
    case 117: TiltToCentre(116, 117, 46, 48); return true;
    case 73:
    case 74: CentreToTilt(73, 74, 118, 119); return true;
    case 118:
    case 119: TiltToCentre(118, 119, 73, 74); return true;
    case 76:
    case 77: CentreToTilt(76, 77, 120, 121); return true;
    case 120:
    case 121: TiltToCentre(120, 121, 76, 77); return true;
    default: return false;
  }
}

// Does not fill the tilt fields: RefreshTilts must follow, once the centres and the voltage are in
// place. The aperture format and the control to disable when there is no phase plate are left to
// each dialog.
void TParameterFieldsDialog::ShowMicroscopeAndSeriesEntries(const TStructureEntries& e, const char* apertureFormat,
                                                            int phasePlateButton) {
  const TMicroscope& m = *mDocument.GetMicroscope();
  const auto show = [this](int id, const char* format, double value) { SetDialogItemText(id, platform::FormatText(format, value)); };
  // The stored-amplitudes flag, the microscope's name and the phase plate come from the document
  // itself and not from e.
  SetDialogItemText(43, mDocument.GetSpecimen()->mStoredAmplitudes ? "Yes" : "No");
  SetControlTitle(57, m.mName.empty() ? "Unknown" : m.mName);
  show(59, "%.0f", e.voltage);
  show(61, "%.5f", e.csMm), show(125, "%.1f", e.cs5Mm);
  show(65, "%.0f", e.focusSpread), show(63, "%.2f", e.convergenceMrad);
  show(38, "%.2f", e.thicknessStart), show(40, "%.2f", e.thicknessEnd), show(39, "%.2f", e.thicknessStep);
  show(154, apertureFormat, e.innerAperture), show(71, apertureFormat, e.aperture);
  show(67, "%.0f", e.focus), show(69, "%.0f", e.focusEnd), show(68, "%.0f", e.focusStep);
  // The centres keep their whole values behind the two decimals shown: their tilts are computed
  // from them, and OK stores them as they were unless they are typed.
  ShowHeld(46, "%.2f", e.laueH), ShowHeld(48, "%.2f", e.laueK);
  ShowHeld(73, "%.2f", e.apertureH), ShowHeld(74, "%.2f", e.apertureK);
  ShowHeld(76, "%.2f", e.opticH), ShowHeld(77, "%.2f", e.opticK);
  show(87, "%.2f", e.vibrationX), show(88, "%.2f", e.vibrationY), show(90, "%.1f", e.vibrationAngle);
  show(81, "%.0f", e.astigmatism2), show(82, "%.1f", e.astigmatism2Angle);
  show(84, "%.0f", e.astigmatism3), show(85, "%.1f", e.astigmatism3Angle);
  show(150, "%.0f", e.coma), show(151, "%.1f", e.comaAngle);
  show(156, "%.1f", e.lensIntensity);
  SetControlValue(210, e.linearImaging ? 1 : 0);
  SetControlTitle(214, m.mPhasePlate ? (m.mPhasePlate->mActive ? "Active" : "Inactive") : "None");
  if (!m.mPhasePlate) DisableControlByID(platform::QrvsId(phasePlateButton));
}

// Reads the tilts and directions along with the centres they belong to. A field shown above but
// not read here would leave the earlier value in e, and an edit to it would be lost. The
// calculation boxes are read separately by ReadCalculationState.
void TParameterFieldsDialog::ReadMicroscopeAndSeriesEntries(TStructureEntries& e) const {
  e.voltage = Entry(59);
  e.csMm = Entry(61), e.cs5Mm = Entry(125);
  e.focusSpread = Entry(65), e.convergenceMrad = Entry(63);
  e.thicknessStart = Entry(38), e.thicknessStep = Entry(39), e.thicknessEnd = Entry(40);
  e.innerAperture = Entry(154), e.aperture = Entry(71);
  e.focus = Entry(67), e.focusEnd = Entry(69), e.focusStep = Entry(68);
  e.laueH = Entry(46), e.laueK = Entry(48), e.tiltMrad = Entry(116), e.tiltDirection = Entry(117);
  e.apertureH = Entry(73), e.apertureK = Entry(74), e.apertureTiltMrad = Entry(118), e.apertureDirection = Entry(119);
  e.opticH = Entry(76), e.opticK = Entry(77), e.opticTiltMrad = Entry(120), e.opticDirection = Entry(121);
  e.vibrationX = Entry(87), e.vibrationY = Entry(88), e.vibrationAngle = Entry(90);
  e.astigmatism2 = Entry(81), e.astigmatism2Angle = Entry(82);
  e.astigmatism3 = Entry(84), e.astigmatism3Angle = Entry(85);
  e.coma = Entry(150), e.comaAngle = Entry(151);
  e.lensIntensity = Entry(156);
  e.linearImaging = GetControlValue(210) != 0;
}

// Returns the id of the first control to correct, with nothing applied, or 0 after storing.
short TParameterFieldsDialog::VerifyAndStore(const TStructureEntries& e) {
  std::string message;
  if (const int item = VerifyStructureEntries(mDocument, e, &message); item != 0) {
    PutMessage(message);
    return static_cast<short>(item);
  }
  std::string notice;
  ApplyStructureEntries(mDocument, e, &notice);
  // A notice only informs the user: the entries are stored by now, and the result is still 0.
  if (!notice.empty()) PutMessage(notice);
  return 0;
}

namespace {
// The boxes 203, 204 and 205 and the results each stands for.
constexpr int kFirstDoneBox = 203;
// The position ties box 203 + i to its bit here and to the done and again flags in
// ReadCalculationState, so all of these must keep the same order.
constexpr std::int16_t kDoneBits[3] = {calcstate::kPotential, calcstate::kExitWaves, calcstate::kImages};
}  // namespace

void TParameterFieldsDialog::ShowCalculationState() {
  const std::int16_t state = CurrentCalculationState(mDocument);
  for (int i = 0; i < 3; ++i) {
    // A box the layout lacks is remembered as not shown. Otherwise its absence could later pass
    // for a tick the user had removed and force a recalculation.
    const bool inLayout = PlatformWindow() != nullptr && PlatformWindow()->HasControl(platform::QrvsId(kFirstDoneBox + i));
    mShownDone[i] = inLayout && (state & kDoneBits[i]) != 0;
    SetControlValue(kFirstDoneBox + i, mShownDone[i] ? 1 : 0);
  }
}

// Compares each box with the state it was shown in. One shown empty and now ticked sets its done
// flag; one shown ticked and now empty sets its force flag. An unchanged box leaves both flags as
// the caller set them, since nothing is ever reset to false here.
void TParameterFieldsDialog::ReadCalculationState(TStructureEntries& e) const {
  bool* done[3] = {&e.donePotential, &e.doneExitWaves, &e.doneImages};
  bool* again[3] = {&e.forceFromPotential, &e.forceFromExitWaves, &e.forceImages};
  for (int i = 0; i < 3; ++i) {
    const bool ticked = GetControlValue(kFirstDoneBox + i) != 0;
    if (ticked && !mShownDone[i]) *done[i] = true;
    if (!ticked && mShownDone[i]) *again[i] = true;
  }
}
