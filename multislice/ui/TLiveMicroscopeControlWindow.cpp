/*
 * Binds one window to a live image and turns typed numbers and stepping keys into recalculations
 * of it. SelectImage loads mValues from the image's simulation, enables the control groups that
 * suit its kind and draws the previews. Input changes mValues first; then Apply, or the tilt code
 * directly, updates the image and redraws the transfer function or the pattern. The image and the
 * microscope are held as raw pointers, so ForgetLiveImage must run before either goes away.
 */
#include "multislice/ui/TLiveMicroscopeControlWindow.h"
#include "multislice/ui/TLiveTiltControlWindow.h"

#include <algorithm>
#include <optional>

#include "ctf/LensFieldBounds.h"
#include "app/TObjectInfo.h"
#include "image/ui/DialogFields.h"
#include "platform/Geometry.h"
#include "image/TImage.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "diffraction/ui/RecipLatticeWindows.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TSImage.h"
#include "multislice/STEMProbe.h"
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"
#include "specimen/Aberrations.h"
#include "platform/FormatText.h"

// The one shared window: ShowLiveMicroscopeControl creates it and the destructor resets the
// pointer, so the next call makes a new one.
TLiveMicroscopeControlWindow* gLiveMicroscopeControlWindow = nullptr;

namespace {

constexpr int kLensControls[] = {2,  4,  5,  7,  35, 37, 8,  10, 11, 13, 14, 16, 32, 17, 18,
                                 20, 33, 21, 22, 24, 34, 25, 26, 27, 28, 29, 30, 31, 62, 63};
constexpr int kTiltControls[] = {53, 54, 55, 56, 57, 58};
constexpr int kThicknessControls[] = {60, 61};
constexpr int kFieldsShown[] = {4,  7,  37, 10, 13, 16, 17, 20, 21, 24, 25,
                                27, 29, 31, 63, 55, 56, 57, 58, 61};

// Kind 3 is an image, 1 an exit wave and 4 a diffraction pattern; 0 marks something this window
// cannot control, and SelectImage refuses it.
long LiveImageKindOf(const TSImage* image) {
  if (image == nullptr || !image->mInfo) return 0;
  if (image->mInfo->mInfoKind == TObjectInfo::kImageInfo) return 3;
  if (image->mInfo->mInfoKind == TObjectInfo::kExitWaveInfo) return 1;
  if (image->mInfo->mInfoKind == TObjectInfo::kDiffractionPatternInfo) return 4;
  return 0;
}

TLensValues LensOf(const TSimulationMicroscope& m) {
  TLensValues v;
  v.voltage = m.voltage;
  v.wavelength = m.wavelength;
  v.aberrations = m.aberrations;
  // Must follow the copy of the aberrations, which would otherwise overwrite the focus taken from
  // focusStart.
  v.aberrations.focusA = m.focusStart;
  v.spread = m.focusSpread;
  v.convergenceRad = m.convergenceRad;
  v.phaseShift = m.zeroBeamPhase;
  return v;
}

// The typed values each field takes, in the units it shows.
struct TLiveField {
  int field;
  TNumberField bounds;
};
const TLiveField kLiveFields[] = {
    {4, lens_fields::kDefocus},         {7, lens_fields::kCsMm},          {37, lens_fields::kCs5Mm},
    {10, lens_fields::kDivergenceMrad}, {13, lens_fields::kFocusSpread},  {16, lens_fields::kAberration},
    {17, lens_fields::kAngleDegrees},   {20, lens_fields::kAberration},   {21, lens_fields::kAngleDegrees},
    {24, lens_fields::kAberration},     {25, lens_fields::kAngleDegrees}, {27, lens_fields::kVibration},
    {29, lens_fields::kVibration},      {31, lens_fields::kAngleDegrees}, {63, lens_fields::kPhaseShift},
    {55, lens_fields::kTiltMrad},       {56, lens_fields::kAngleDegrees}, {57, lens_fields::kTiltComponent},
    {58, lens_fields::kTiltComponent},  {61, lens_fields::kThickness},
};

}  // namespace

TLiveMicroscopeControlWindow::TLiveMicroscopeControlWindow(TSImage* image)
    : TWindow("Parameters", "LiveMicroscopeWindow") {
  mGeometry.Build(128, 1.2f);
  for (const TLiveField& f : kLiveFields) mFields.Add(f.field, f.bounds);
  // Everything starts disabled, because SelectImage returns without effect for an image that has
  // no live simulation.
  EnableGroups(false, false, false);
  if (image != nullptr) SelectImage(image);
  // Lights the current selection even when no image was bound; gLMSelectedControl lies outside the
  // window and keeps its value when a window closes.
  SetControlValue(gLMSelectedControl, 1);
  Show();
}

TLiveMicroscopeControlWindow::~TLiveMicroscopeControlWindow() {
  if (gLiveMicroscopeControlWindow == this) gLiveMicroscopeControlWindow = nullptr;
}

void TLiveMicroscopeControlWindow::EnableGroups(bool lens, bool tilt, bool thickness) {
  auto enable = [this](const auto& ids, bool on) {
    for (int id : ids) ActivateItem(*this, id, on);
  };
  enable(kLensControls, lens);
  enable(kTiltControls, tilt);
  enable(kThicknessControls, thickness);
}

void TLiveMicroscopeControlWindow::FillFields() {
  for (int field : kFieldsShown) SetDialogItemText(field, LiveFieldText(field, mValues));
}

// Keeps one selector lit by clearing the previous one. The new one is set even when the selection
// is unchanged, since a newly built window has not lit it yet.
void TLiveMicroscopeControlWindow::SelectParameter(int indicator) {
  if (indicator != gLMSelectedControl) {
    SetControlValue(gLMSelectedControl, 0);
    gLMSelectedControl = std::int16_t(indicator);
  }
  SetControlValue(indicator, 1);
}

void TLiveMicroscopeControlWindow::SelectImage(TSImage* image) {
  TSimulation* simulation = image != nullptr ? image->LiveSimulation() : nullptr;
  // A refused image leaves the earlier binding and its values in place.
  if (simulation == nullptr || LiveImageKindOf(image) == 0) return;
  mImage = image;
  mImageKind = LiveImageKindOf(image);
  // The microscope is shared by pointer, so lens edits reach the simulation directly. Tilt and
  // thickness below are copies and reach it through the image's update calls.
  mValues.microscope = &simulation->mMicroscope;
  mValues.tilt = simulation->mCrystalTilt;
  mValues.thickness = simulation->mCurrentThickness;
  mValues.sliceThickness = simulation->mSliceThickness;
  // The lens of this image: its wavelength, not the one of the image first bound.
  mWavelength = simulation->mMicroscope.wavelength;
  FillFields();
  // A layered simulation has its thickness controls disabled, so the initial selection for a wave
  // or pattern falls on tilt control 53 instead of thickness control 60.
  const bool layered = simulation->mLayered;
  if (mImageKind == 3) {
    EnableGroups(true, true, !layered);
    SelectParameter(2);
  } else {
    EnableGroups(false, true, !layered);
    SelectParameter(layered ? 53 : 60);
  }
  // Both previews are refreshed for every kind; UpdateCTF leaves its pane empty unless the kind is
  // 3.
  UpdateCTF();
  UpdateTilt();
}

void TLiveMicroscopeControlWindow::ComputeDiffractionPattern() {
  // Drops the old pattern first, so that without a live simulation the pane shows an empty frame
  // and not the pattern of an earlier image.
  mPattern.reset();
  if (mImage != nullptr && mImage->LiveSimulation() != nullptr)
    mPattern = TDiffractionPattern::OfLiveWave(*mImage->LiveSimulation());
}

void TLiveMicroscopeControlWindow::UpdateTilt() {
  ComputeDiffractionPattern();
  DrawPatternArea();
}

void TLiveMicroscopeControlWindow::DrawPatternArea() {
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect patternFrame = PlatformWindow()->ControlBounds(platform::QrvsId(51));
  const platform::Rect tiltFrame = PlatformWindow()->ControlBounds(platform::QrvsId(52));
  port.EraseRect(patternFrame);
  port.EraseRect(tiltFrame);
  const TSimulation* simulation = mImage != nullptr ? mImage->LiveSimulation() : nullptr;
  if (mPattern && simulation != nullptr) {
    // The clip is saved and restored around the two drawings: each is confined to its own frame,
    // and the frames drawn afterwards must not be clipped to the second one.
    const platform::TRegion kept = port.GetClip();
    port.ClipRect(patternFrame);
    PaintPatternGeometry(port, mPattern->LayoutInRect(patternFrame, kPatternRadius));
    port.ClipRect(tiltFrame);
    PaintPatternGeometry(port, LiveTiltSketch(tiltFrame, mValues.tilt.z, simulation->mMicroscope.wavelength,
                                              kPatternRadius));
    port.SetClip(kept);
  }
  port.ForeColor(platform::kBlack);
  port.FrameRect(patternFrame);
  port.FrameRect(tiltFrame);
  port.Flush();
}

void TLiveMicroscopeControlWindow::UpdateCTF() {
  // The cleared vectors are what tells DrawCTF to draw empty frames, so they are emptied before
  // the kind is tested.
  mMap.clear();
  mProfile.clear();
  if (mImage != nullptr && mImageKind == 3 && mValues.microscope != nullptr) {
    // The lens is built anew from the shared microscope, so a preview reflects edits made since
    // the last one.
    const TransferFunction lens(LensOf(*mValues.microscope), EnvelopeConvention::kHalfWidth);
    ComputeLiveCTFMap(mGeometry, lens, mMap, mProfile);
  }
  DrawCTF();
}

void TLiveMicroscopeControlWindow::Draw() {
  TWindow::Draw();
  DrawCTF();
  DrawPatternArea();
}

void TLiveMicroscopeControlWindow::DrawCTF() {
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect pane = PlatformWindow()->ControlBounds(platform::QrvsId(100));
  const platform::Rect plot = PlatformWindow()->ControlBounds(platform::QrvsId(101));
  // The map is drawn square, centred in its pane, whatever shape the layout gives the pane: its
  // rings stay circles (an ellipse would read as astigmatism).
  const int side = std::min(pane.Width(), pane.Height());
  // Half the spare length goes to each side. A pane 200 wide and 150 high gives side 150, a left
  // offset of 25 and a top offset of 0.
  const int left = pane.left + (pane.Width() - side) / 2, top = pane.top + (pane.Height() - side) / 2;
  const platform::Rect frame = platform::MakeRect(left, top, left + side, top + side);
  port.EraseRect(pane);
  port.EraseRect(plot);
  if (!mMap.empty()) {
    TImage map(mGeometry.size, mGeometry.size, mMap.data());
    map.Draw(port, frame, false);
    const long n = static_cast<long>(mProfile.size());
    for (long i = 0; i < n; ++i) {
      // Spreads n samples over the plot width: with 128 samples and 256 pixels, sample 127 falls
      // at offset 254. The multiplication comes before the integer division, which would otherwise
      // give 0 for each sample.
      const int x = plot.left + static_cast<int>(i * plot.Width() / std::max(n, 1L));
      // Maps 1 to the top, 0 to the middle and -1 to the bottom. In a plot 100 pixels high, a
      // value of 0.5 lies 25 pixels down.
      const int y = plot.top + static_cast<int>((1.0f - mProfile[static_cast<std::size_t>(i)]) * 0.5f * plot.Height());
      if (i == 0) port.MoveTo(x, y); else port.LineTo(x, y);
    }
  }
  port.FrameRect(frame);
  port.FrameRect(plot);
  port.Flush();
}

void TLiveMicroscopeControlWindow::RemoveImage(TSImage* image) {
  // Another image's removal must not disturb the current binding.
  if (image == nullptr || image != mImage) return;
  mImage = nullptr;
  mImageKind = 0;
  // Resetting the values also drops the pointer into the simulation's microscope, which may be
  // about to disappear.
  mValues = TLiveValues();
  EnableGroups(false, false, false);
  mMap.clear();
  mProfile.clear();
  mPattern.reset();
  // Redraws with the data already cleared, so the panes lose the removed image's curves and
  // patterns at once.
  DrawCTF();
  DrawPatternArea();
}

// Carries a change already made in mValues to the image, then redraws the preview that depends on
// it. Lens changes affect the transfer function; tilt and thickness change the live wave and so
// its pattern.
void TLiveMicroscopeControlWindow::Apply(TLiveUpdate update) {
  if (mImage == nullptr) return;
  switch (update) {
    case TLiveUpdate::kMicroscope:
      mImage->UpdateWithNewMicroscopeParameters();
      UpdateCTF();
      break;
    case TLiveUpdate::kTilt:
      // Both components are rewritten, because stepping or typing an angle changes them too.
      SetDialogItemText(57, LiveFieldText(57, mValues));
      SetDialogItemText(58, LiveFieldText(58, mValues));
      mImage->UpdateWithNewTiltParameters(mValues.tilt);
      UpdateTilt();
      break;
    case TLiveUpdate::kThickness:
      mImage->UpdateWithNewThickness(mValues.thickness);
      UpdateTilt();
      break;
    case TLiveUpdate::kNone: break;
  }
}

void TLiveMicroscopeControlWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (mImage == nullptr || !mImage->LiveSimulation()) return;
  // Both codes step the selected parameter; 0x1C passes true as the direction and 0x1D false.
  // Other keys go to the base window.
  if (key.charCode == 0x1C || key.charCode == 0x1D) {
    const TLiveUpdate update = StepLiveParameter(gLMSelectedControl, key.charCode == 0x1C, mValues, mWavelength,
                                                 mImage->LiveSimulation()->mSpecimen);
    // A step without effect ends here, which avoids a needless recalculation; the key still counts
    // as handled.
    if (update == TLiveUpdate::kNone) return;
    const int field = LiveFieldOfSelection(gLMSelectedControl);
    // The selected control is not the field itself, so the field is looked up and shows the
    // stepped value before the image is recalculated.
    SetDialogItemText(field, LiveFieldText(field, mValues));
    Apply(update);
    return;
  }
  TWindow::DoKeyDown(key);
}

void TLiveMicroscopeControlWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  if (mImage == nullptr || !mImage->LiveSimulation()) return;
  const TSimulationSpecimen& specimen = mImage->LiveSimulation()->mSpecimen;
  const TLiveNumberFields::TTyped typed = mFields.KeyTyped(*this, controlId, key);
  // While the text is not an acceptable number, such as during an unfinished entry, the last
  // values and the image stay as they are.
  if (!typed.number) return;
  // The tilt fields go by pairs: the tilt changes once both hold numbers.
  switch (typed.item) {
    case 55:
    case 56: {
      const std::optional<double> angle = mFields.Number(*this, 55), direction = mFields.Number(*this, 56);
      if (!angle || !direction) return;
      // The field is in milliradians and the stored tilt in radians: 25 becomes 0.025. The
      // direction stays in degrees.
      mValues.tilt.z = float(*angle * 0.001);
      mValues.tilt.w = float(*direction);
      // The components must be derived before Apply, which shows them in fields 57 and 58 and
      // passes the whole tilt to the image.
      TiltComponentsFromAngle(mValues.tilt, mWavelength, specimen);
      Apply(TLiveUpdate::kTilt);
      return;
    }
    case 57:
    case 58: {
      const std::optional<double> x = mFields.Number(*this, 57), y = mFields.Number(*this, 58);
      if (!x || !y) return;
      mValues.tilt.x = float(*x);
      mValues.tilt.y = float(*y);
      // The reverse derivation: typed components give the angle and direction, which are then
      // shown in fields 55 and 56.
      TiltAngleFromComponents(mValues.tilt, mWavelength, specimen);
      SetDialogItemText(55, platform::FormatText("%.2f", double(mValues.tilt.z) * 1000));
      SetDialogItemText(56, platform::FormatText("%.1f", double(mValues.tilt.w)));
      // Does the work of Apply's tilt case without calling it, because Apply would reformat fields
      // 57 and 58 while one of them is being typed in.
      mImage->UpdateWithNewTiltParameters(mValues.tilt);
      UpdateTilt();
      return;
    }
    case 61: {
      // The field keeps the typed text; the calculation takes at least one slice.
      mValues.thickness = std::max(float(*typed.number), mValues.sliceThickness);
      Apply(TLiveUpdate::kThickness);
      return;
    }
    // The remaining fields go through TypeLiveParameter, which takes the value into mValues and
    // returns the kind of update for Apply.
    default: Apply(TypeLiveParameter(typed.item, *typed.number, mValues));
  }
}

bool TLiveMicroscopeControlWindow::HandleCommand(std::uint32_t cmd) {
  // Closing is passed on before the image is checked, so a window without an image can still be
  // closed.
  if (cmd == platform::FourChar("clos")) return TWindow::HandleCommand(cmd);
  if (mImage == nullptr) return false;
  const int selection = LiveSelectionOfCommand(cmd);
  // A command that selects no parameter is reported as unhandled.
  if (selection == 0) return false;
  SelectParameter(selection);
  return true;
}

bool TLiveMicroscopeControlWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd != platform::FourChar("clos")) return false;
  platform::EnableMenuCommand(cmd, true);
  return true;
}

void ShowLiveMicroscopeControl(TSImage& image, bool bringToFront) {
  if (gLiveMicroscopeControlWindow == nullptr) {
    gLiveMicroscopeControlWindow = new TLiveMicroscopeControlWindow(&image);
    // The constructor has already bound the image and shown the window, so bringToFront matters
    // only for an existing one.
    return;
  }
  gLiveMicroscopeControlWindow->SelectImage(&image);
  if (bringToFront) gLiveMicroscopeControlWindow->Select();
}

// Both windows are told, as either may be bound to the image. A window bound to another image is
// unaffected here, since RemoveImage of this class ignores images it does not hold.
void ForgetLiveImage(TSImage& image) {
  if (gLiveMicroscopeControlWindow != nullptr) gLiveMicroscopeControlWindow->RemoveImage(&image);
  if (gLiveTiltControlWindow != nullptr) gLiveTiltControlWindow->RemoveImage(&image);
}
