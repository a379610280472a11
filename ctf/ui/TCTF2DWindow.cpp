/*
 * Shows the two-dimensional transfer function of a private copy of a microscope, as a map with a
 * profile plot beside it. Arrow keys, typed numbers and commands change the microscope, the
 * largest g or the display options; UpdateCTF then recomputes the map and profile and draws them.
 * The sampling geometry depends on the largest g, so it has to be rebuilt before the map whenever
 * that changes. Drawing only reads the stored results.
 */
#include "ctf/ui/TCTF2DWindow.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/UserMessages.h"
#include "ctf/LensFieldBounds.h"
#include "ctf/ui/CtfDrawing.h"
#include "ctf/ui/TNonLinearImagingWindow.h"
#include "graph/TGraphWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

// The indicator of the value the arrow keys step. Being global it outlives the window, so the next
// one opens with the same value selected.
short gCTFSelectedControl = 2;

namespace {

using platform::FourChar;

// The selection of each selection command ('dg02' and 'dg04' both select 2, and so on).
struct Selection {
  // The indicator is the control that lights up and the case DoKeyDown switches on; the field is
  // the number box belonging to it.
  int indicator, field;
};
// An indicator listed here also needs a case in DoKeyDown, otherwise the arrow keys do nothing for
// it. For example {32, 17} lights control 32 and steps the angle shown in field 17.
constexpr Selection kSelections[] = {{2, 4},   {5, 7},   {8, 10},  {11, 13}, {14, 16}, {32, 17}, {18, 20},
                                     {33, 21}, {22, 24}, {34, 25}, {40, 41}, {60, 61}, {62, 63}, {64, 66}};

// The typed values each field takes.
struct TypedField {
  int field;
  TNumberField bounds;
};
// Each field here has its case in DoKeyDownInControl. Field 57, the cross angle, has no indicator,
// so it can be typed but not stepped.
const TypedField kTypedFields[] = {
    {4, lens_fields::kDefocus},
    {7, lens_fields::kCsMm},
    {10, lens_fields::kDivergenceMrad},
    {13, lens_fields::kFocusSpread},
    {16, lens_fields::kAberration},
    {17, lens_fields::kAngleDegrees},
    {20, lens_fields::kAberration},
    {21, lens_fields::kAngleDegrees},
    {24, lens_fields::kAberration},
    {25, lens_fields::kAngleDegrees},
    // The map reaches at least 0.05 1/Å.
    {41, {0, 0.0500001, 100, false, "The largest g must be a number above 0.05 and at most 100 1/Å"}},
    {57, lens_fields::kAngleDegrees},
    {61, lens_fields::kVoltageKV},
    {63, lens_fields::kPhaseShift},
    {66, lens_fields::kCs5Mm},
};

// Builds both command codes of each pair and compares them, so 2 gives "dg02" and 4 gives "dg04".
// The buffers hold four characters and the terminator, which limits the numbers to two digits.
int SelectionOfCommand(std::uint32_t cmd) {
  for (const Selection& s : kSelections) {
    char a[5], b[5];
    std::snprintf(a, sizeof a, "dg%02d", s.indicator);
    std::snprintf(b, sizeof b, "dg%02d", s.field);
    if (cmd == FourChar(a) || cmd == FourChar(b)) return s.indicator;
  }
  // No indicator is numbered 0, so 0 can stand for "not a selection command".
  return 0;
}

}  // namespace

TCTF2DWindow::TCTF2DWindow(const TMicroscope* microscope)
    : TWindow("Parameters", "CTF2D"), mTransfer(TLensValues{}, EnvelopeConvention::kHalfWidth) {
  // A copy, so changes made in this window do not reach the document's microscope. With null the
  // default microscope stays.
  if (microscope != nullptr) mMicroscope = *microscope;
  if (PlatformWindow()) {
    mImageFrame = PlatformWindow()->ControlBounds(platform::QrvsId(100));
    const platform::Rect plot = PlatformWindow()->ControlBounds(platform::QrvsId(101));
    // One pixel inside the control on each side: Draw puts the frame one pixel outside this
    // rectangle, where erasing the plot cannot touch it.
    mPlotFrame = platform::MakeRect(plot.left + 1, plot.top + 1, plot.right - 1, plot.bottom - 1);
  }
  FillFields();
  for (const TypedField& f : kTypedFields) mFields.Add(f.field, f.bounds);
  mTransfer.SetLens(TLensValues::FromMicroscope(mMicroscope));
  // Compute2DCTF reads the geometry but never builds it, so this has to come before it.
  mGeometry.Build(mSize, mGMax);
  SetControlValue(gCTFSelectedControl, 1);
  SetControlValue(50, 0);
  // Only the controls are set here. The computation reads mOptions, so these values have to agree
  // with the defaults there.
  SetControlValue(51, 1);
  SetControlValue(55, 0);
  SetControlValue(56, 1);
  Compute2DCTF();
  Show();
  Draw();
}

// The marker refers to this window and reads its profile, so it goes first, while both still
// exist.
TCTF2DWindow::~TCTF2DWindow() { mMarker.reset(); }

bool TCTF2DWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  if (!mPlotFrame.Contains(event.where)) return false;
  // The marker is made on the first click and kept until the next computation. It fetches the
  // profile through the function each time, but the range 0 to mGMax is fixed when it is made.
  if (!mMarker)
    mMarker = std::make_unique<TCTFMarker>(
        *this, [this] { return std::span<const float>(mProfile); }, event.where, mPlotFrame, 0.0f, mGMax);
  mMarker->DoMouseDown(event.where);
  return true;
}

// Converts the stored units for display: lengths in Å times 1e-7 give mm, so 1.2e7 Å reads 1.200,
// and radians times 1000 give mrad. Field 200 is the resolution belonging to the largest g: 2 1/Å
// reads 0.50. The text is rounded while the microscope keeps the full value.
void TCTF2DWindow::FillFields() {
  const TMicroscope& m = mMicroscope;
  SetDialogItemText(4, platform::FormatText("%0.f", m.mFocus));
  SetDialogItemText(7, platform::FormatText("%0.3f", m.mCsA * 1e-7));
  SetDialogItemText(10, platform::FormatText("%0.3f", m.mConvergenceRad * 1000.0));
  SetDialogItemText(13, platform::FormatText("%0.1f", m.mFocusSpread));
  SetDialogItemText(16, platform::FormatText("%0.f", m.mAstigmatism2));
  SetDialogItemText(17, platform::FormatText("%0.f", m.mAstigmatism2Angle));
  SetDialogItemText(20, platform::FormatText("%0.f", m.mAstigmatism3));
  SetDialogItemText(21, platform::FormatText("%0.f", m.mAstigmatism3Angle));
  SetDialogItemText(24, platform::FormatText("%0.f", m.mComa));
  SetDialogItemText(25, platform::FormatText("%0.f", m.mComaAngle));
  SetDialogItemText(41, platform::FormatText("%0.2f", mGMax));
  SetDialogItemText(200, platform::FormatText("%0.2f", 1.0 / mGMax));
  SetDialogItemText(57, platform::FormatText("%0.1f", mOptions.crossAngle));
  SetDialogItemText(61, platform::FormatText("%.0f", m.mVoltage));
  SetDialogItemText(63, platform::FormatText("%0.2f", m.mPhaseShift));
  SetDialogItemText(66, platform::FormatText("%0.3f", m.mCs5A * 1e-7));
}

void TCTF2DWindow::Compute2DCTF() {
  // The marker belongs to the old profile and frequency range; the next click makes a new one.
  mMarker.reset();
  mTransfer.SetLens(TLensValues::FromMicroscope(mMicroscope));
  ComputeCTFMap(mGeometry, mTransfer, mOptions, mMap, mProfile);
  // The extra graph is asked for by holding Option during a computation, and only while the
  // non-linear envelope of both kinds is displayed. Shift picks the maxima instead of the sums.
  if (mOptions.display == CTFMapDisplay::kEnvelope && !mOptions.linearEnvelope &&
      mOptions.nonLinearKind == NonLinearKind::kBoth && platform::OptionKeyDown())
    ShowSummedEnvelope(platform::ShiftKeyDown());
}

void TCTF2DWindow::ShowSummedEnvelope(bool maxima) {
  bool normalised = false;
  std::vector<float> sums = SummedNonLinearEnvelope(mGeometry, mTransfer, maxima, &normalised);
  // The message concerns the sums only, and the graph is still opened after it.
  if (!maxima && !normalised)
    PutMessage("No beam pair lies inside the objective aperture: the summed envelope is not normalised");
  TArray curve(static_cast<long>(sums.size()), kRealArray, sums.data());
  auto* graph = new TGraphWindow("SummedCTF", &curve);
  graph->Show();
}

void TCTF2DWindow::UpdateCTF() {
  Compute2DCTF();
  Draw();
}

void TCTF2DWindow::UpdateMaxGVector() {
  mGeometry.Build(mSize, mGMax);
  UpdateCTF();
}

// Callers have already assigned mVoltage directly. Sending the same value through SetVoltage lets
// the setter do whatever goes beyond storing it. Nothing is redrawn here; the callers go on to
// UpdateCTF.
void TCTF2DWindow::UpdateVoltage() {
  mMicroscope.SetVoltage(mMicroscope.mVoltage);
  mTransfer.SetLens(TLensValues::FromMicroscope(mMicroscope));
}

std::unique_ptr<TImage> TCTF2DWindow::CopyOfMap() const {
  auto image = std::make_unique<TImage>(mSize, mSize, mMap.data());
  image->mCalibrationUnit = CalibrationUnit::kReciprocalAngstrom;
  image->UpdateCalibrationUnitString();
  // The map runs from -mGMax to +mGMax, so its width covers twice the largest g: with 2 1/Å and
  // 400 pixels, one pixel is 0.01 1/Å.
  image->mXScale = 2.0f * mGMax / static_cast<float>(image->mWidth);
  image->SetName(CTFMapName(mOptions));
  return image;
}

void TCTF2DWindow::PlotProfile(platform::TPort& port) {
  const platform::Rect f = mPlotFrame;
  port.PenNormal();
  port.EraseRect(f);
  // The old plot is already erased, so an empty profile leaves a blank area; going on would divide
  // by its size.
  if (f.IsEmpty() || mProfile.empty()) return;
  // Sample i of n lies at i/n of the width, so the last one ends a step short of the right edge:
  // 199 of 200 on 400 pixels lands at 398.
  auto X = [&](std::size_t i) { return f.left + static_cast<int>(std::lround(static_cast<double>(i) * f.Width() / mProfile.size())); };
  // +1 is the top edge, 0 the middle and -1 the bottom; larger values are cut off at the edges. On
  // a height of 100, 0.5 lies 25 pixels down.
  auto Y = [&](float v) { return f.top + static_cast<int>(std::lround((1.0 - std::clamp(v, -1.0f, 1.0f)) * 0.5 * f.Height())); };
  port.ForeColor({0, 0, 0});
  port.MoveTo(f.left, Y(0));
  port.LineTo(f.right, Y(0));
  port.ForeColor({0, 0, 32765});
  for (std::size_t i = 0; i < mProfile.size(); ++i)
    if (i == 0) port.MoveTo(X(i), Y(mProfile[i])); else port.LineTo(X(i), Y(mProfile[i]));
  port.ForeColor({0, 0, 0});
  port.TextSize(9);
  char label[32];
  std::snprintf(label, sizeof label, "%.2f 1/\xC3\x85", mGMax);
  DrawCentredText(port, label, f.right - 30, f.bottom - 4);
}

void TCTF2DWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  TImage map(mSize, mSize, mMap.data());
  map.Draw(port, mImageFrame, false);
  PlotProfile(port);
  port.ForeColor({0, 0, 0});
  port.FrameRect(platform::MakeRect(mPlotFrame.left - 1, mPlotFrame.top - 1, mPlotFrame.right + 1, mPlotFrame.bottom + 1));
  port.FrameRect(mImageFrame);
  port.Flush();
}

void TCTF2DWindow::Select(int indicator) {
  if (indicator != gCTFSelectedControl) {
    // The global is the only record of which indicator is lit, so the old one is switched off
    // before it is overwritten.
    SetControlValue(gCTFSelectedControl, 0);
    gCTFSelectedControl = static_cast<short>(indicator);
  }
  // Also done when the selection is unchanged, so that the indicator is lit whatever state the
  // control was in.
  SetControlValue(indicator, 1);
}

void TCTF2DWindow::DoKeyDown(const platform::TKeyEvent& key) {
  if (key.charCode != 0x1C && key.charCode != 0x1D) {
    TWindow::DoKeyDown(key);
    return;
  }
  const bool left = key.charCode == 0x1C;
  const float sign = left ? -1.0f : 1.0f;
  TMicroscope& m = mMicroscope;
  // Keeps strengths and spreads from going below 0. Angles, focus, phase shift and the spherical
  // aberrations are stepped without this limit.
  auto atLeastZero = [](float v) { return v < 0 ? 0.0f : v; };
  switch (gCTFSelectedControl) {
    case 2:
      // The focus runs against the arrows: left adds 10, right takes 10 away.
      m.mFocus -= 10 * sign;
      SetDialogItemText(4, platform::FormatText("%0.f", m.mFocus));
      break;
    case 5:
      // The step of 100000 Å is 0.01 mm, the second decimal of the field.
      m.mCsA += 100000 * sign;
      SetDialogItemText(7, platform::FormatText("%0.3f", m.mCsA * 1e-7));
      break;
    case 8:
      // 1e-5 rad is 0.01 mrad as displayed. Stepping down from 0.004 mrad gives 0, not a negative
      // angle.
      m.mConvergenceRad = atLeastZero(m.mConvergenceRad + 1e-5f * sign);
      SetDialogItemText(10, platform::FormatText("%0.3f", m.mConvergenceRad * 1000.0));
      break;
    case 11:
      m.mFocusSpread = atLeastZero(m.mFocusSpread + 2 * sign);
      SetDialogItemText(13, platform::FormatText("%0.1f", m.mFocusSpread));
      break;
    case 14:
      m.mAstigmatism2 = atLeastZero(m.mAstigmatism2 + 20 * sign);
      SetDialogItemText(16, platform::FormatText("%0.f", m.mAstigmatism2));
      break;
    case 32:
      m.mAstigmatism2Angle += sign;
      SetDialogItemText(17, platform::FormatText("%0.f", m.mAstigmatism2Angle));
      break;
    case 18:
      m.mAstigmatism3 = atLeastZero(m.mAstigmatism3 + 200 * sign);
      SetDialogItemText(20, platform::FormatText("%0.f", m.mAstigmatism3));
      break;
    case 33:
      m.mAstigmatism3Angle += sign;
      SetDialogItemText(21, platform::FormatText("%0.f", m.mAstigmatism3Angle));
      break;
    case 22:
      m.mComa = atLeastZero(m.mComa + 200 * sign);
      SetDialogItemText(24, platform::FormatText("%0.f", m.mComa));
      break;
    case 34:
      m.mComaAngle += sign;
      SetDialogItemText(25, platform::FormatText("%0.f", m.mComaAngle));
      break;
    case 40:
      mGMax += 0.05f * sign;
      // The largest g never gets to 0, which would break the 1/mGMax shown below: a step down from
      // 0.12 gives 0.07, which becomes 0.05, and further steps down stay there.
      if (mGMax < 0.1f) mGMax = 0.05f;
      SetDialogItemText(41, platform::FormatText("%0.2f", mGMax));
      SetDialogItemText(200, platform::FormatText("%0.2f", 1.0 / mGMax));
      UpdateMaxGVector();
      // UpdateMaxGVector has already computed and drawn, so breaking out to UpdateCTF would do the
      // work twice.
      return;
    case 60: {
      const float v = m.mVoltage + 100 * sign;
      // A step that would reach 0 kV or less is dropped before anything changes, so 100 kV stays
      // 100 kV.
      if (v <= 0) return;
      m.mVoltage = v;
      SetDialogItemText(61, platform::FormatText("%.0f", v));
      UpdateVoltage();
      break;
    }
    case 62:
      m.mPhaseShift += 0.01f * sign;
      SetDialogItemText(63, platform::FormatText("%0.2f", m.mPhaseShift));
      break;
    case 64:
      // 1e8 Å is 10 mm, a step a thousand times that of the third-order value.
      m.mCs5A += 1e8f * sign;
      SetDialogItemText(66, platform::FormatText("%0.3f", m.mCs5A * 1e-7));
      break;
    default: return;
  }
  UpdateCTF();
}

void TCTF2DWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  TMicroscope& m = mMicroscope;
  const TLiveNumberFields::TTyped typed = mFields.KeyTyped(*this, controlId, key);
  // Text that does not yet make an acceptable number leaves the value and the map as they were.
  if (!typed.number) return;
  const float v = static_cast<float>(*typed.number);
  switch (typed.item) {
    case 4: m.mFocus = v; break;
    // The inverse of FillFields: mm times 1e7 gives Å, so 2.7 is stored as 2.7e7, and mrad times
    // 0.001 gives radians.
    case 7: m.mCsA = v * 1e7f; break;
    case 10: m.mConvergenceRad = v * 0.001f; break;
    case 13: m.mFocusSpread = v; break;
    case 16: m.mAstigmatism2 = v; break;
    case 17: m.mAstigmatism2Angle = v; break;
    case 20: m.mAstigmatism3 = v; break;
    case 21: m.mAstigmatism3Angle = v; break;
    case 24: m.mComa = v; break;
    case 25: m.mComaAngle = v; break;
    case 41:
      // The resolution in field 200 follows, but field 41 is not rewritten, since the user is
      // still typing in it.
      mGMax = v;
      SetDialogItemText(200, platform::FormatText("%0.2f", 1.0 / mGMax));
      UpdateMaxGVector();
      return;
    case 57:
      if (v == mOptions.crossAngle) return;
      mOptions.crossAngle = v;
      break;
    case 61:
      m.mVoltage = v;
      UpdateVoltage();
      break;
    case 63: m.mPhaseShift = v; break;
    case 66: m.mCs5A = v * 1e7f; break;
    default: return;
  }
  UpdateCTF();
}

bool TCTF2DWindow::HandleCommand(std::uint32_t cmd) {
  // Selections are tried first, so a number listed in kSelections would never reach the switch
  // below.
  if (const int selection = SelectionOfCommand(cmd); selection != 0) {
    Select(selection);
    return true;
  }
  auto display = [this](CTFMapDisplay d, int radio) {
    if (mOptions.display == d) return;
    // The three buttons are kept exclusive by hand: the chosen one is set and the other two are
    // cleared.
    for (int r : {50, 51, 54}) SetControlValue(r, r == radio ? 1 : 0);
    mOptions.display = d;
    UpdateCTF();
  };
  switch (cmd) {
    case FourChar("dg50"): display(CTFMapDisplay::kCosChi, 50); return true;
    case FourChar("dg51"): display(CTFMapDisplay::kSinChi, 51); return true;
    case FourChar("dg54"): display(CTFMapDisplay::kEnvelope, 54); return true;
    case FourChar("dg52"):
      mOptions.modulusSquare = GetControlValue(52) != 0;
      UpdateCTF();
      return true;
    case FourChar("dg55"):
      // The control has the opposite sense of the option: 1 means the non-linear envelope, any
      // other value the linear one.
      mOptions.linearEnvelope = GetControlValue(55) != 1;
      // The choice is stored in any case, but it affects only the envelope display. With another
      // display the computation is saved, and the choice takes effect when the envelope is next
      // shown.
      if (mOptions.display == CTFMapDisplay::kEnvelope) UpdateCTF();
      return true;
    case FourChar("dg56"): {
      const int kind = GetControlValue(56);
      // Item 2 is temporal and 3 spatial; any other value counts as both.
      mOptions.nonLinearKind = kind == 2 ? NonLinearKind::kTemporal : kind == 3 ? NonLinearKind::kSpatial : NonLinearKind::kBoth;
      if (mOptions.display == CTFMapDisplay::kEnvelope) UpdateCTF();
      return true;
    }
    case FourChar("dg58"):
      OpenNonLinearImagingWindow();
      return true;
    case FourChar("dg53"):
      DisplayInNewWindow(CopyOfMap());
      return true;
    default: return TWindow::HandleCommand(cmd);
  }
}

// Answers for the close command only; for any other it returns false and leaves the menu item
// alone.
bool TCTF2DWindow::UpdateCommandStatus(std::uint32_t cmd) {
  if (cmd != FourChar("clos")) return false;
  platform::EnableMenuCommand(cmd, true);
  return true;
}

TCTF2DWindow* OpenTwoDimensionalCTFWindow(const TMicroscope* microscope) {
  // The constructor already computes, shows and draws, so the caller has nothing more to do.
  return new TCTF2DWindow(microscope);
}
