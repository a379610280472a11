/*
 * Lets the user set the probe, detector and scan values of a STEM record while watching the probe,
 * its profile and the specimen. Typed values come through DoKeyDownInControl and arrow keys
 * through DoKeyDown; both change the settings at once, rewrite the fields derived from them and
 * recompute the probe when it depends on the change. ComputeProbe produces the image that the two
 * probe panes and the profile's marker share. CollectDialogInput finally reads the scan, slice and
 * source fields and their check boxes.
 */
#include "refinement/ui/TSTEMTomographyParameterDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/FieldNumber.h"

#include "app/UserMessages.h"
#include "crystal/ui/CCrystal.h"
#include "graph/TGraphMarker.h"
#include "image/TImage.h"
#include "image/ui/DialogFields.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "multislice/ui/STEMProbeDisplay.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "specimen/TSpecimen.h"
#include "specimen/Aberrations.h"
#include "platform/FormatText.h"

using platform::FourChar;
using platform::QrvsId;

namespace {

// Radio 30 + mDisplayKind is the one switched on, so items 30 to 34 stand for kinds 0 to 4.
constexpr int kFirstDisplayRadio = 30;
constexpr int kDisplayKinds = 5;

// Index 0, 1 or 2 picks mA, mB or mC. A missing specimen or an edge that is not positive gives 1,
// so mSettings is not handed a zero or negative length.
float EdgeOf(const TSpecimen* specimen, int i) {
  if (specimen == nullptr) return 1.0f;
  const float edge = i == 0 ? specimen->mA : i == 1 ? specimen->mB : specimen->mC;
  return edge > 0 ? edge : 1.0f;
}

// The field's number, when its whole text is one.
bool FieldNumber(const TWindow& dialog, int item, double& value) {
  const std::optional<double> typed = ReadFieldNumber(dialog.GetDialogItemText(item).value_or(""));
  // The caller's value stays untouched when the text is not a number, so the result has to be
  // tested before the value is used.
  if (typed) value = *typed;
  return typed.has_value();
}

}  // namespace

TSTEMTomographyParameterDialog::TSTEMTomographyParameterDialog(TSpecimen* specimen, STEMRecord& record)
    : TNibDialog("Parameters", "STEMTomography"),
      mSpecimen(specimen),
      mRecord(record),
      mSettings(record, EdgeOf(specimen, 0), EdgeOf(specimen, 1), EdgeOf(specimen, 2)) {
  SetControlValue(kFirstDisplayRadio, 1);
  SetControlValue(5, 1);
  const TProbeLens& lens = mRecord.microscope;
  const TAberrations& a = lens.aberrations;
  SetDialogItemText(4, platform::FormatText("%.0f", a.focusA));
  SetDialogItemText(6, platform::FormatText("%.3f", mRecord.probeSampling));
  SetFieldInteger(*this, 8, mRecord.probePixels);
  SetDialogItemText(10, platform::FormatText("%.1f", mRecord.apertureAngle));
  ShowProbeAberrationFields(*this, a);
  ShowDetector();
  SetFieldInteger(*this, 35, mRecord.scanStep);
  SetDialogItemText(444, platform::FormatText("%.2f", mRecord.sourceSize));
  SetControlValue(445, mRecord.useScanMultiplier ? 1 : 0);
  SetFieldInteger(*this, 446, mRecord.scanMultiplier);
  ShowProbeSizes();
  if (PlatformWindow() != nullptr && mSpecimen != nullptr) {
    mCrystal = std::make_unique<CCrystal>(this, PlatformWindow()->ControlBounds(QrvsId(3)), mSpecimen);
    mCrystal->shadedBalls = true;
  }
  // Both repeats become 1 on opening, whatever the record held.
  mRecord.repeatX = mRecord.repeatY = 1;
  SetFieldInteger(*this, 138, mRecord.sliceCount);
  SetControlValue(137, 0);
  long nx = 0, ny = 0;
  mSettings.OpeningScanPoints(nx, ny);
  SetFieldInteger(*this, 50, nx);
  SetFieldInteger(*this, 51, ny);
  // Draw only shows what is stored, so the probe has to be computed before the first drawing.
  ComputeProbe();
  // The upper limit of 1000000 in these whole-number checks agrees with the cap that
  // CollectDialogInput applies; change them together.
  RequireWholeNumber(35, 1, 1000000, "The scan step must be a whole number from 1 to 1000000");
  RequireWholeNumber(138, 1, 1000000, "The number of slices must be a whole number from 1 to 1000000");
  RequireNumber(444, 0, std::numeric_limits<float>::max(), "The source size must be 0 Å or more");
  RequireWholeNumber(446, 1, 1000000, "The scan multiplier must be a whole number from 1 to 1000000");
}

// Defined here because the owning pointers need the complete types, such as CCrystal and
// TGraphMarker, to delete their objects.
TSTEMTomographyParameterDialog::~TSTEMTomographyParameterDialog() = default;

// Rewrites the fields derived from the sampling, the probe's size and the scan step, so it has to
// follow any change to one of them. The half extents match the profile's axis, which runs from
// minus to plus half of probeExtent.
void TSTEMTomographyParameterDialog::ShowProbeSizes() {
  SetDialogItemText(40, platform::FormatText("%.1f", mRecord.probeExtent / 2));
  SetDialogItemText(41, platform::FormatText("%.1f", mRecord.probeExtent / 2));
  SetDialogItemText(128, platform::FormatText("%.1f", mRecord.probeExtent));
  // The step is held in probe pixels and shown as a length: 5 pixels at a sampling of 0.1 give
  // 0.500.
  SetDialogItemText(36, platform::FormatText("%.3f", double(mRecord.scanStep) * mRecord.probeSampling));
  SetFieldInteger(*this, 126, mSettings.LargestAngle());
  SetFieldInteger(*this, 138, mRecord.sliceCount);
}

void TSTEMTomographyParameterDialog::ShowDetector() {
  const double lambda = mRecord.microscope.wavelength;
  SetDialogItemText(24, platform::FormatText("%.1f", mRecord.detectorInnerAngle));
  // The angle is in milliradians, so it is divided by 1000 before the tangent. A wavelength of
  // 0.025 with an angle of 50 gives 0.025 / tan(0.05), shown as 0.50.
  SetDialogItemText(241, platform::FormatText("%.2f", lambda / std::tan(mRecord.detectorInnerAngle / 1000.0)));
  SetDialogItemText(27, platform::FormatText("%.1f", mRecord.detectorOuterAngle));
  SetDialogItemText(271, platform::FormatText("%.2f", lambda / std::tan(mRecord.detectorOuterAngle / 1000.0)));
  SetFieldInteger(*this, 126, mSettings.LargestAngle());
}

void TSTEMTomographyParameterDialog::ScanUpdate() {
  long nx = 0, ny = 0;
  // Reads the check box itself, because the record's flag is brought up to date only in
  // CollectDialogInput.
  mSettings.ScanPoints(GetControlValue(445) != 0, nx, ny);
  SetFieldInteger(*this, 50, nx);
  SetFieldInteger(*this, 51, ny);
}

void TSTEMTomographyParameterDialog::SelectArrowTarget(int radio) {
  if (radio == mArrowTarget) return;
  // The old radio is switched off while mArrowTarget still holds its number.
  SetControlValue(mArrowTarget, 0);
  mArrowTarget = radio;
  SetControlValue(radio, 1);
}

void TSTEMTomographyParameterDialog::ComputeProbe() {
  // The marker reads the probe image's values: it goes before they do.
  mMarker.reset();
  mProbe.reset();
  mProbeImage.reset();
  mProbe = CalculateFocussedSTEMProbe(mRecord, 90.0f, false, platform::OptionKeyDown());
  // When no probe comes back, the image stays null, and a click on the profile then creates no
  // marker.
  if (mProbe) mProbeImage = ProbeDisplayImage(*mProbe, mDisplayKind);
}

void TSTEMTomographyParameterDialog::ProbeChanged() {
  ComputeProbe();
  DrawNewProbe();
}

void TSTEMTomographyParameterDialog::Draw() {
  TNibDialog::Draw();
  DrawNewProbe();
  DrawSpecimenDisplay();
}

void TSTEMTomographyParameterDialog::DrawNewProbe() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  DrawProbePane(window->Port(), window->ControlBounds(QrvsId(1)), mProbeImage.get());
  DrawProbeProfile();
  window->Port().Flush();
}

void TSTEMTomographyParameterDialog::DrawProbeProfile() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  DrawProbeProfilePane(window->Port(), window->ControlBounds(QrvsId(2)), mProbeImage.get(), std::nullopt,
                       mRecord.probeExtent);
  // The new picture wiped the marker's drawing (it draws by inverting).
  if (mMarker) mMarker->Draw();
}

void TSTEMTomographyParameterDialog::DrawSpecimenDisplay() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect pane = window->ControlBounds(QrvsId(3));
  if (mCrystal) mCrystal->DrawCrystal();
  port.ForeColor(platform::kBlack);
  // Framed last, so the crystal's drawing cannot cover the border.
  port.FrameRect(pane);
  port.Flush();
}

// Returns 0 when the inner detector angle is allowed; otherwise it returns 6, the item number of
// the sampling field named in the message.
short TSTEMTomographyParameterDialog::VerifyInput() {
  if (mSettings.InnerAngleAllowed()) return 0;
  PutMessage("Probe Sampling is insufficient to allow scattering into the Annular Detector");
  return 6;
}

// Text that is not a number, or a number below the minimum, leaves the record's earlier value in
// place. The cap at 1e6 comes before the cast because converting a double too large for the
// integer type is undefined; a fraction is cut off, so 2.5 is stored as 2.
void TSTEMTomographyParameterDialog::CollectDialogInput() {
  double value = 0;
  if (FieldNumber(*this, 35, value) && value >= 1) mRecord.scanStep = std::int32_t(std::min(value, 1e6));
  if (FieldNumber(*this, 138, value) && value >= 1) mRecord.sliceCount = std::int32_t(std::min(value, 1e6));
  mRecord.useSliceCount = GetControlValue(137) != 0;
  if (FieldNumber(*this, 444, value) && value >= 0) mRecord.sourceSize = float(value);
  mRecord.useScanMultiplier = GetControlValue(445) != 0;
  if (FieldNumber(*this, 446, value) && value >= 1) mRecord.scanMultiplier = std::int32_t(std::min(value, 1e6));
}

bool TSTEMTomographyParameterDialog::DoDialogCommand(std::uint32_t cmd) {
  // Each text and its radio choose the arrow keys' parameter: "dg04"/"dg05" the defocus, ...
  const int tens = int((cmd >> 8) & 0xFF) - '0', ones = int(cmd & 0xFF) - '0';
  if ((cmd >> 16) == (FourChar("dg00") >> 16) && tens >= 0 && tens <= 9 && ones >= 0 && ones <= 9) {
    const int id = 10 * tens + ones;
    if (id >= 4 && id <= 23) {
      // Radios have odd numbers and each text has the even number before its radio, so 12 and 13
      // both select 13.
      SelectArrowTarget(id % 2 == 1 ? id : id + 1);
      return false;
    }
  }
  if (cmd >= FourChar("dg30") && cmd < FourChar("dg30") + kDisplayKinds) {
    SetControlValue(kFirstDisplayRadio + mDisplayKind, 0);
    // The five codes differ only in their last digit and are consecutive as integers, so
    // subtracting "dg30" gives the kind: "dg32" is 2.
    mDisplayKind = int(cmd - FourChar("dg30"));
    SetControlValue(kFirstDisplayRadio + mDisplayKind, 1);
    ProbeChanged();
    return true;
  }
  if (cmd == FourChar("d137")) {
    mRecord.useSliceCount = GetControlValue(137) != 0;
    return true;
  }
  if (cmd == FourChar("d445")) ScanUpdate();
  return false;
}

// Runs on each key in a field, so half-typed text is normal: if it is no number, nothing changes
// and the last accepted value stays in force. A setter that returns false likewise ends the case
// before any derived field or the probe is refreshed.
void TSTEMTomographyParameterDialog::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  (void)key;
  double value = 0;
  if (!FieldNumber(*this, controlId, value)) return;
  TProbeLens& lens = mRecord.microscope;
  switch (controlId) {
    case 4:
      SelectArrowTarget(5);
      lens.aberrations.focusA = value;
      ProbeChanged();
      break;
    case 6:
      SelectArrowTarget(7);
      if (!mSettings.SetSampling(float(value))) return;
      ShowProbeSizes();
      // The scan step is counted in probe pixels, so a new sampling changes its length and the
      // scan points must be worked out again.
      ScanUpdate();
      ProbeChanged();
      break;
    case 8:
      SelectArrowTarget(9);
      // The whole-number test comes before the cast, which would otherwise turn 256.5 into 256
      // without notice.
      if (value != std::floor(value) || !mSettings.SetProbeSize(long(value))) return;
      ShowProbeSizes();
      ProbeChanged();
      break;
    case 10:
      SelectArrowTarget(11);
      if (!mSettings.SetAperture(float(value))) return;
      ProbeChanged();
      break;
    case 12: case 14: case 16: case 18: case 20: case 22:
      TypeProbeAberrationField(controlId, value, lens.aberrations);
      ProbeChanged();
      break;
    // The detector angles change only the detector's own fields; the probe is not recomputed for
    // them or for the scan fields.
    case 24:
      if (mSettings.SetInnerAngle(float(value))) ShowDetector();
      break;
    case 27:
      if (mSettings.SetOuterAngle(float(value))) ShowDetector();
      break;
    case 35:
      if (!mSettings.SetScanStep(long(value))) return;
      // The multiplier field is rewritten from the record after the step is set, so the two fields
      // show a matching pair.
      SetFieldInteger(*this, 446, mRecord.scanMultiplier);
      ShowProbeSizes();
      ScanUpdate();
      break;
    case 446:
      if (!mSettings.SetScanMultiplier(long(value))) return;
      // The multiplier affects the scan points shown only while its box is checked.
      if (GetControlValue(445) != 0) ScanUpdate();
      break;
    default: break;
  }
}

void TSTEMTomographyParameterDialog::DoKeyDown(const platform::TKeyEvent& key) {
  // Codes 28 and 29 are the left and right arrow keys; every other key goes to the base dialog.
  if (key.charCode != 28 && key.charCode != 29) {
    TNibDialog::DoKeyDown(key);
    return;
  }
  const bool right = key.charCode == 29;
  // The cast relies on the values of TSTEMArrowTarget being the radio numbers, 5 for the defocus
  // and so on. If the step is refused, neither fields nor probe are touched.
  if (!mSettings.Step(static_cast<TSTEMArrowTarget>(mArrowTarget), right)) return;
  const TAberrations& a = mRecord.microscope.aberrations;
  switch (mArrowTarget) {
    case 5: SetDialogItemText(4, platform::FormatText("%.0f", a.focusA)); break;
    case 7:
      SetDialogItemText(6, platform::FormatText("%0.3f", mRecord.probeSampling));
      ShowProbeSizes();
      ScanUpdate();
      break;
    case 9:
      SetFieldInteger(*this, 8, mRecord.probePixels);
      ShowProbeSizes();
      break;
    case 11: SetDialogItemText(10, platform::FormatText("%0.1f", mRecord.apertureAngle)); break;
    case 13: case 15: case 17: case 19: case 21: case 23: ShowProbeAberrationFields(*this, a); break;
    default: break;
  }
  ProbeChanged();
}

bool TSTEMTomographyParameterDialog::DoMouseDownInContent(const platform::TMouseEvent& event) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return false;
  const platform::Point p = event.where;
  const platform::Rect profile = window->ControlBounds(QrvsId(2));
  // The margin of 10 pixels around the profile gives a place to click the marker away; clicks
  // farther out belong to the base dialog.
  const platform::Rect grown = platform::MakeRect(profile.left - 10, profile.top - 10, profile.right + 10, profile.bottom + 10);
  if (!grown.Contains(p)) return TNibDialog::DoMouseDownInContent(event);
  if (!profile.Contains(p)) {
    mMarker.reset();
  } else if (mMarker && mMarker->Box().Contains(p)) {
    mMarker->DoMouseDown(p);
  } else if (mProbeImage && mProbeImage->mWidth > 1 && mProbeImage->mHeight > 0) {
    // Over the curve as the profile draws it: the middle row against the pane inset by 2, on the
    // range of the whole image.
    mMarker.reset();
    const long n = mProbeImage->mWidth;
    const float* values = mProbeImage->Pixels();
    const auto [lo, hi] = std::minmax_element(values, values + n * mProbeImage->mHeight);
    const platform::Rect plot = platform::MakeRect(profile.left + 2, profile.top + 2, profile.right - 2, profile.bottom - 2);
    const float half = mRecord.probeExtent / 2;
    // The pointer is moved to the start of the middle row: for a 64 by 64 image that is 32 * 64 =
    // 2048 values in. A flat image has equal limits, so the upper one becomes lo + 1 to keep the
    // range from being zero.
    mMarker = std::make_unique<TGraphMarker>(this, p, plot, values + (mProbeImage->mHeight / 2) * n, std::int32_t(n),
                                             -half, half, *lo, *hi > *lo ? *hi : *lo + 1, 1.0f, "\xC3\x85", "");
    // The new marker receives the same click that created it, so no second press is needed to
    // start using it.
    mMarker->DoMouseDown(p);
  }
  window->Port().Flush();
  return false;
}

short RunSTEMTomographyParameterDialog(TSpecimen* specimen, STEMRecord& record) {
  TSTEMTomographyParameterDialog dialog(specimen, record);
  return dialog.DoModal();
}
