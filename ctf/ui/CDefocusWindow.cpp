/*
 * Runs a window that fits a CTF curve to a measured radial profile and marks numbered rings on
 * both the plot and a picture. The lens values live in members; typing, step buttons and mouse
 * drags change them, after which the curve is recomputed, the rings are moved where the action
 * calls for it, and the window is redrawn. The rings keep a focus of their own, mRingsFocus,
 * beside the lens focus mFocus. Controls are addressed by number: values in 3 to 7, their steps in
 * 8 to 12, and step buttons in 13 to 22.
 */
#include "ctf/ui/CDefocusWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/ui/TPrinter.h"
#include "ctf/DefocusPlot.h"
#include "ctf/LensFieldBounds.h"
#include "ctf/FocusFromImage.h"
#include "ctf/FocusSettings.h"
#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "platform/TickClock.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "ctf/ui/CtfDrawing.h"
#include "platform/FormatText.h"

int CDefocusWindow::sNumInstances = 0;
// Cleared when that window closes; an older window still open does not take its place.
CDefocusWindow* CDefocusWindow::sNewest = nullptr;

namespace {

constexpr platform::RGBColor kBarColour{22925, 49780, 49780};
constexpr platform::RGBColor kCurveColour{45850, 5240, 5240};
constexpr platform::RGBColor kGrey{40000, 40000, 40000};
constexpr platform::RGBColor kBlack{0, 0, 0};
constexpr platform::RGBColor kRed{65535, 0, 0};

}  // namespace

CDefocusWindow::CDefocusWindow(const std::string& name, const CTFRecord& r, const std::vector<float>& profile,
                               long count, float qStep, bool positiveIndex)
    : TWindow("Processing1", "FoundFocus1"),
      mFocusStep(r.focusStep), mCsStepMm(r.csStepMm), mDivergenceStepMrad(r.divergenceStepMrad),
      mFocusSpreadStep(r.focusSpreadStep), mVoltageStep(r.voltageStep), mFocus(r.focus), mCsMm(r.csMm),
      mDivergenceMrad(r.divergenceMrad), mFocusSpread(r.focusSpread), mVoltage(r.voltage) {
  // The frames come from the controls' bounds, so they must be read before the profile's bar
  // heights, which are scaled to the plot's height.
  if (PlatformWindow()) {
    mPlotFrame = PlatformWindow()->ControlBounds(platform::QrvsId(1));
    mPictureFrame = PlatformWindow()->ControlBounds(platform::QrvsId(29));
    PlatformWindow()->SetTitle("Focus Control for '" + name + "'");
  }
  ShowValues();
  using namespace lens_fields;
  const TNumberField values[] = {kDefocus, kCsMm, kDivergenceMrad, kFocusSpread, kVoltageKV};
  // Each value field has its step field five numbers on: field 6, the focus spread, takes
  // values[3] as its bounds and has its step in field 11.
  for (int field = 3; field <= 7; ++field) {
    const TNumberField& b = values[field - 3];
    mFields.Add(field, b);
    mFields.Add(field + 5, kStep);
  }
  if (count > 0) {
    mSampleCount = count;
    mQStep = qStep;
    // The copy stops at the shorter of count and the vector, so a count beyond the profile's size
    // reads nothing past its end.
    mProfile.assign(profile.begin(), profile.begin() + std::min<long>(count, static_cast<long>(profile.size())));
    mProfileHeights = ProfileBarHeights(mProfile, count, mPlotFrame.Height());
    mCTF = DefocusWindowCurve(Values(), mQStep, mSampleCount);
  }
  ++sNumInstances;
  sNewest = this;
  mQPerPicturePixel = RememberedFocusSettings().maxFrequencyInWindow / static_cast<float>(kFocusPictureSize);
  mRingsFocus = r.focus;
  // Seven rings with the odd indices 1 to 13, or −1 to −13 when positiveIndex is false.
  for (short n = 1; n <= 13; n += 2) mRings.emplace_back(Values(), static_cast<short>(positiveIndex ? n : -n));
  SetControlValue(30, 1);
  Draw();
  Show();
}

CDefocusWindow::~CDefocusWindow() {
  --sNumInstances;
  if (sNewest == this) sNewest = nullptr;
}

CTFRecord CDefocusWindow::Values() const {
  CTFRecord r;
  r.focus = mFocus;
  r.focusStep = mFocusStep;
  r.csMm = mCsMm;
  r.csStepMm = mCsStepMm;
  r.voltage = mVoltage;
  r.voltageStep = mVoltageStep;
  r.divergenceMrad = mDivergenceMrad;
  r.divergenceStepMrad = mDivergenceStepMrad;
  r.focusSpread = mFocusSpread;
  r.focusSpreadStep = mFocusSpreadStep;
  return r;
}

void CDefocusWindow::ShowValues() {
  SetDialogItemText(3, platform::FormatText("%.0f", mFocus));
  SetDialogItemText(4, platform::FormatText("%.2f", mCsMm));
  SetDialogItemText(5, platform::FormatText("%.2f", mDivergenceMrad));
  SetDialogItemText(6, platform::FormatText("%.1f", mFocusSpread));
  SetDialogItemText(7, platform::FormatText("%.0f", mVoltage));
  SetDialogItemText(8, platform::FormatText("%.0f", mFocusStep));
  SetDialogItemText(9, platform::FormatText("%.2f", mCsStepMm));
  SetDialogItemText(10, platform::FormatText("%.2f", mDivergenceStepMrad));
  SetDialogItemText(11, platform::FormatText("%.1f", mFocusSpreadStep));
  SetDialogItemText(12, platform::FormatText("%.0f", mVoltageStep));
}

bool CDefocusWindow::ReadValues() {
  float values[5];
  for (int field = 3; field <= 7; ++field) {
    const std::optional<double> v = mFields.Confirmed(*this, field);
    if (!v) return false;
    values[field - 3] = static_cast<float>(*v);
  }
  // Values are stored in a second pass, after all five fields have been confirmed, so one refused
  // field leaves the lens as it was.
  for (int field = 3; field <= 7; ++field) TakeValue(field, values[field - 3]);
  return true;
}

void CDefocusWindow::TakeValue(int field, float value) {
  switch (field) {
    case 3: mFocus = value; break;
    case 4: mCsMm = value; break;
    case 5: mDivergenceMrad = value; break;
    case 6: mFocusSpread = value; break;
    case 7: mVoltage = value; break;
    default: break;
  }
}

void CDefocusWindow::CreateFFTPicture(const TImage& image) {
  mPicture = std::make_unique<TImage>(image);
  Draw();
}

// Changes the member and its text alone. The curve and the rings do not follow by themselves;
// DragCurve and DragRing bring them up to date after the call.
void CDefocusWindow::SetFocusValue(float focus) {
  mFocus = focus;
  SetDialogItemText(3, platform::FormatText("%.0f", mFocus));
}

// Redraws the plot without the picture and the buttons, which keeps a curve drag light. Markers
// and label stay at mRingsFocus.
void CDefocusWindow::ReplotCTF() {
  mCTF = DefocusWindowCurve(Values(), mQStep, mSampleCount);
  if (!PlatformWindow()) return;
  DrawPlot(PlatformWindow()->Port(), false);
  PlatformWindow()->Port().Flush();
}

// The samples span count − 1 intervals over the plot's width. With 101 samples of 0.005 on 250
// pixels a pixel is 0.002 1/Å, so q = 0.1 lies 50 pixels from the left edge. The clamp keeps a
// far-off ring within the range of int before the cast.
int CDefocusWindow::PlotX(float q) const {
  if (mSampleCount < 2 || !(mQStep > 0)) return mPlotFrame.left;
  const float perPixel = static_cast<float>(mSampleCount - 1) * mQStep / static_cast<float>(mPlotFrame.Width());
  const float x = static_cast<float>(mPlotFrame.left) + q / perPixel;
  return static_cast<int>(std::clamp(x, -30000.0f, 30000.0f));
}

// The inverse of PlotX: 50 pixels from the left edge in that example give 0.1 again. Left of the
// plot the result is negative, which DragCurve tests for.
float CDefocusWindow::PlotQ(int x) const {
  if (mSampleCount < 2) return 0;
  return static_cast<float>(x - mPlotFrame.left) * static_cast<float>(mSampleCount - 1) * mQStep /
         static_cast<float>(mPlotFrame.Width());
}

// The cap is applied before rounding, so a ring of very large q still gives a drawable radius.
// Without a scale the radius is 0.
int CDefocusWindow::PictureRadius(const CFocusRing& ring) const {
  return mQPerPicturePixel > 0 ? static_cast<int>(std::lround(std::min(ring.Q() / mQPerPicturePixel, 30000.0f))) : 0;
}

bool CDefocusWindow::MarkerVisible() const {
  for (const CFocusRing& ring : mRings) {
    if (!ring.Shown()) continue;
    const int x = PlotX(ring.Q());
    if (x >= mPlotFrame.left && x <= mPlotFrame.right) return true;
  }
  return false;
}

std::string CDefocusWindow::FocusLabel() const { return platform::FormatText("Defocus = %.0fA", mRingsFocus); }

std::string CDefocusWindow::Hint() const {
  return mRingMode && MarkerVisible() ? "Click and Drag a Ring Marker to position marker and change focus"
                                      : "Click and Drag the CTF to change focus. Manually traverse past 0 focus";
}

void CDefocusWindow::Draw() {
  TWindow::Draw();
  if (!PlatformWindow()) return;
  platform::TPort& port = PlatformWindow()->Port();
  DrawPicture(port);
  DrawPlot(port, false);
  port.TextSize(14);
  for (int id = 13; id <= 22; ++id) {
    const platform::Rect b = PlatformWindow()->ControlBounds(platform::QrvsId(id));
    port.ForeColor(kBlack);
    port.EraseRect(b);
    port.FrameRect(b);
    // Buttons 13, 15, 17, 19, 21 show the first glyph; the focus pair runs minus, plus.
    const bool first = id % 2 == 1;
    const char* glyph = id <= 14 ? (first ? "\u25C0" : "\u25B6") : (first ? "\u25B2" : "\u25BC");
    DrawCentredText(port, glyph, (b.left + b.right) / 2, b.bottom - 5);
  }
  SetControlValue(30, mRingMode ? 1 : 0);
  SetDialogItemText(31, Hint());
  port.Flush();
}

void CDefocusWindow::DrawPicture(platform::TPort& port) {
  const platform::Rect frame = mPictureFrame;
  if (frame.IsEmpty()) return;
  if (mPicture) {
    mPicture->Draw(port, frame, false);
  } else {
    port.ForeColor(kBlack);
    port.PaintRect(frame);
  }
  // Quarter circles: the lower half of the picture, centred on its left edge.
  port.ClipRect(platform::MakeRect(frame.left, (frame.top + frame.bottom) / 2, frame.right, frame.bottom));
  port.ForeColor(kRed);
  const int cx = frame.left, cy = (frame.top + frame.bottom) / 2;
  for (const CFocusRing& ring : mRings) {
    if (!ring.Shown()) continue;
    const int r = PictureRadius(ring);
    port.FrameOval(platform::MakeRect(cx - r, cy - r, cx + r, cy + r));
  }
  // The clip must be opened again here, or whatever is drawn next would be cut to the lower half
  // of the picture.
  port.ClipWideOpen();
  port.ForeColor(kBlack);
}

// With print the frame is black rather than grey and the axis caption sits at a fixed distance
// below the plot; in the window that distance depends on the length of the last tick. The layers
// go bars, curve, markers, so the later ones stay visible.
void CDefocusWindow::DrawPlot(platform::TPort& port, bool print) {
  const platform::Rect f = mPlotFrame;
  if (f.IsEmpty()) return;
  port.PenNormal();
  port.ClipRect(f);
  port.EraseRect(f);
  const double w = mSampleCount > 1 ? static_cast<double>(f.Width()) / static_cast<double>(mSampleCount - 1) : 0.0;
  port.ForeColor(kBarColour);
  int previous = f.left;
  for (long i = 0; i < static_cast<long>(mProfileHeights.size()); ++i) {
    if (previous > f.right) break;
    // A bar ends halfway to the next sample and the next bar starts there, so rounding leaves no
    // gaps. At w = 2.5 bar 0 covers pixels 0 to 1 and bar 1 runs from 1 to 4.
    const int right = static_cast<int>(std::lround(f.left + (static_cast<double>(i) + 0.5) * w));
    port.PaintRect(platform::MakeRect(previous, f.bottom - mProfileHeights[static_cast<std::size_t>(i)], right, f.bottom));
    previous = right;
  }
  port.ForeColor(kCurveColour);
  for (std::size_t k = 0; k < mCTF.size(); ++k) {
    const int x = static_cast<int>(f.left + std::lround(static_cast<double>(k) * w));
    // A curve value of 1 reaches 0.8 of the height, 160 pixels up in a plot of 200, which leaves
    // room for the labels. Values below 0 are held on the baseline.
    const int y = std::min(f.bottom, static_cast<int>(std::lround(f.bottom - 0.8 * f.Height() * mCTF[k])));
    if (k == 0) port.MoveTo(x, y); else port.LineTo(x, y);
    // Tested after the line is drawn, so the segment that crosses the right edge still appears up
    // to the clip.
    if (x > f.right) break;
  }
  port.ForeColor(kBlack);
  port.TextSize(9);
  for (const CFocusRing& ring : mRings) {
    if (!ring.Shown()) continue;
    const int x = PlotX(ring.Q());
    if (x < f.left || x > f.right) continue;
    port.MoveTo(x, f.bottom);
    port.LineTo(x, f.top + 30);
    char label[16];
    std::snprintf(label, sizeof label, "(%d)", ring.Index());
    DrawCentredText(port, label, x, f.top + 24);
  }
  DrawCentredText(port, FocusLabel(), (f.left + f.right) / 2, f.top + 12);
  // The border, the ticks and the caption lie outside the plot's rectangle and would vanish under
  // its clip.
  port.ClipWideOpen();
  port.ForeColor(print ? kBlack : kGrey);
  port.FrameRect(platform::MakeRect(f.left - 1, f.top - 1, f.right + 1, f.bottom + 1));
  port.ForeColor(kBlack);
  // Ticks every 0.05 1/Å, labelled every 0.1.
  int lastTick = f.bottom;
  if (mSampleCount > 1 && mQStep > 0) {
    const double range = static_cast<double>(mSampleCount - 1) * mQStep;
    for (int c = 0;; ++c) {
      // A range of 0.5 on 250 pixels puts a tick every 25 pixels. The loop has no other end than
      // passing the right edge, so it relies on the range being above 0, which the enclosing test
      // ensures.
      const int x = f.left + static_cast<int>(std::lround(0.05 * c * f.Width() / range));
      if (x > f.right) break;
      const int length = c % 2 ? 2 : 6;
      port.MoveTo(x, f.bottom);
      port.LineTo(x, f.bottom + length);
      lastTick = f.bottom + length;
      if (c % 2 == 0) DrawCentredText(port, platform::FormatText("%.1f", 0.05 * c), x, f.bottom + 16);
    }
  }
  port.TextSize(10);
  DrawCentredText(port, "Scattering vector [1/A]", (f.left + f.right) / 2, (print ? f.bottom : lastTick) + 25);
}

// Leaves mFocus and the curve alone and redraws nothing; the new positions show at the next Draw.
void CDefocusWindow::MoveRingsTo(float focus) {
  mRingsFocus = focus;
  for (CFocusRing& ring : mRings) ring.Update(focus, 0);
}

// The common path after a typed, stepped or applied value. At a focus of +500 a ring of index −3
// is updated with index 3; nothing here turns it back when the focus goes below 0 again.
void CDefocusWindow::FollowValues() {
  mCTF = DefocusWindowCurve(Values(), mQStep, mSampleCount);
  const CTFRecord record = Values();
  // In overfocus only the rings of positive index exist.
  for (CFocusRing& ring : mRings)
    ring.Update(record, static_cast<short>(record.focus > 0 && ring.Index() < 0 ? -ring.Index() : 0));
  mRingsFocus = mFocus;
  Draw();
}

bool CDefocusWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  TWindow::DoMouseDownInContent(event);
  const platform::Point p = event.where;
  if (mPictureFrame.Contains(p) && mRingMode && MarkerVisible()) {
    // The ring whose quarter circle passes nearest the click.
    const int cx = mPictureFrame.left, cy = (mPictureFrame.top + mPictureFrame.bottom) / 2;
    const double d = std::hypot(p.h - cx, p.v - cy);
    // Takes the first shown ring in list order whose arc is less than 4 pixels from the click, so
    // of two arcs that close the lower position in mRings wins.
    for (std::size_t i = 0; i < mRings.size(); ++i)
      if (mRings[i].Shown() && std::fabs(d - PictureRadius(mRings[i])) < 4) {
        DragRing(i);
        return true;
      }
    return false;
  }
  if (!mPlotFrame.Contains(p)) {
    for (int id = 13; id <= 22; ++id)
      if (PlatformWindow() && PlatformWindow()->ControlBounds(platform::QrvsId(id)).Contains(p)) {
        StepButton(id);
        return true;
      }
    return false;
  }
  // With no marker in sight there is nothing to grab, so the drag moves the curve even in ring
  // mode.
  if (!mRingMode || !MarkerVisible()) {
    DragCurve(p);
    return true;
  }
  for (std::size_t i = 0; i < mRings.size(); ++i)
    if (mRings[i].Shown() && std::abs(PlotX(mRings[i].Q()) - p.h) < 4) {
      DragRing(i);
      return true;
    }
  return false;
}

// Each move is computed from the focus and frequency at the start of the drag, not from the
// previous move, so roundings do not add up. Wavelength and Cs are taken once, as neither changes
// during a drag; 1e7 turns mm into Å.
void CDefocusWindow::DragCurve(platform::Point start) {
  const float q0 = PlotQ(start.h);
  const float focus0 = mFocus;
  const float lambda = static_cast<float>(ElectronWavelength(mVoltage));
  const float cs = 1e7f * mCsMm;
  // The lambda holds the locals by reference, so it may run only until TrackMouse returns.
  platform::TrackMouse(*PlatformWindow(), [&](platform::Point where) {
    const float q = PlotQ(where.h);
    // At or left of the plot's origin there is no phase to follow.
    if (!(q > 0) || !(q0 > 0)) return;
    SetFocusValue(CurveDragFocus(focus0, q0, q, cs, lambda));
    ReplotCTF();
  });
}

// The dragged ring leads: its position sets the focus, and the other rings are updated to that
// focus. It is left out of that update because DragTo has already placed it. A refused position
// changes nothing.
void CDefocusWindow::DragRing(std::size_t index) {
  platform::TrackMouse(*PlatformWindow(), [&](platform::Point where) {
    CFocusRing& ring = mRings[index];
    if (!ring.DragTo(PlotQ(where.h))) return;
    const float focus = ring.Focus();
    if (mRingMode) {
      SetFocusValue(focus);
      mCTF = DefocusWindowCurve(Values(), mQStep, mSampleCount);
    }
    mRingsFocus = focus;
    for (std::size_t i = 0; i < mRings.size(); ++i)
      if (i != index) mRings[i].Update(focus, 0);
    Draw();
  });
  Draw();
}

// Reads the step only when a button is used. Integer division pairs the buttons: 17 and 18 both
// give 8 + 2 = 10, the divergence step. A step that is not confirmed starts no repeat.
void CDefocusWindow::StepButton(int button) {
  // Buttons 13 and 14 step with field 8, 15 and 16 with field 9, and so on.
  const int stepField = 8 + (button - 13) / 2;
  const std::optional<double> typed = mFields.Confirmed(*this, stepField);
  if (!typed) return;
  const float step = static_cast<float>(*typed);
  switch (stepField) {
    case 8: mFocusStep = step; break;
    case 9: mCsStepMm = step; break;
    case 10: mDivergenceStepMrad = step; break;
    case 11: mFocusSpreadStep = step; break;
    default: mVoltageStep = step; break;
  }
  // RepeatStep reads the step from its member, so the member has to be stored before the repeat
  // starts. The button is captured by value because the callback may outlive this call.
  mRepeat.Start([this, button] { RepeatStep(button); });
}

// Focus may take either sign, while Cs, divergence and spread stop at 0: 0.3 less 0.5 gives 0. The
// voltage refuses the whole step instead, so 100 less 100 leaves 100.
void CDefocusWindow::RepeatStep(int button) {
  auto down = [](float v, float s) { return std::max(v - s, 0.0f); };
  switch (button) {
    case 13: mFocus -= mFocusStep; break;
    case 14: mFocus += mFocusStep; break;
    case 15: mCsMm += mCsStepMm; break;
    case 16: mCsMm = down(mCsMm, mCsStepMm); break;
    case 17: mDivergenceMrad += mDivergenceStepMrad; break;
    case 18: mDivergenceMrad = down(mDivergenceMrad, mDivergenceStepMrad); break;
    case 19: mFocusSpread += mFocusSpreadStep; break;
    case 20: mFocusSpread = down(mFocusSpread, mFocusSpreadStep); break;
    case 21: mVoltage += mVoltageStep; break;
    case 22:
      // Voltages stay above 0.
      if (mVoltage - mVoltageStep > 0) mVoltage -= mVoltageStep;
      break;
    default: return;
  }
  SetDialogItemText(3, platform::FormatText("%.0f", mFocus));
  SetDialogItemText(4, platform::FormatText("%.3f", mCsMm));
  // Three decimals here against two in ShowValues, so that steps of a few thousandths show.
  SetDialogItemText(5, platform::FormatText("%.3f", mDivergenceMrad));
  SetDialogItemText(6, platform::FormatText("%.1f", mFocusSpread));
  SetDialogItemText(7, platform::FormatText("%.0f", mVoltage));
  FollowValues();
}

// Follows typing in the value fields 3 to 7 at once. Step fields are left for StepButton to read,
// and an entry that yields no number keeps the last value. The text is not rewritten, so the
// user's digits are not reformatted while typing.
void CDefocusWindow::DoKeyDownInControl(int controlId, const platform::TKeyEvent& key) {
  const TLiveNumberFields::TTyped typed = mFields.KeyTyped(*this, controlId, key);
  if (typed.item < 3 || typed.item > 7 || !typed.number) return;
  TakeValue(typed.item, static_cast<float>(*typed.number));
  FollowValues();
}

// The image has the size of the plot alone, so ticks and caption fall outside it. Moving the
// origin to the plot's corner lets DrawPlot keep its window coordinates. The extra frame is needed
// because the border drawn by DrawPlot lies one pixel outside.
void CDefocusWindow::OnCommandCopy() {
  const platform::Rect f = mPlotFrame;
  auto world = std::make_unique<platform::TOffscreenWorld>(platform::MakeRect(0, 0, f.Width(), f.Height()), 32);
  platform::TPort& port = world->Port();
  port.SetOrigin(f.left, f.top);
  DrawPlot(port, true);
  port.ForeColor(kBlack);
  port.FrameRect(f);
  port.SetOrigin(0, 0);
  platform::PutClipboardImage(*world);
}

void CDefocusWindow::Print(const platform::Rect& page, platform::TPort& port) {
  // The picture and the plot where the window shows them, fitted whole to the page.
  const platform::Rect shown = platform::UnionRect(mPictureFrame, mPlotFrame);
  if (shown.IsEmpty()) return;
  // Made with the window's own coordinates as bounds, so both drawing methods work unchanged and
  // without a moved origin.
  platform::TOffscreenWorld world(shown, 32);
  platform::TPort& drawn = world.Port();
  {
    platform::TPortSaver saver(&drawn);
    DrawPicture(drawn);
    DrawPlot(drawn, true);
  }
  PrintFitted(drawn, shown, port, page);
}

bool CDefocusWindow::HandleCommand(std::uint32_t cmd) {
  using platform::FourChar;
  if (cmd == FourChar("copy")) {
    OnCommandCopy();
    return true;
  }
  if (cmd == FourChar("prnt") || cmd == FourChar("dg31")) {
    OnCommandPrint();
    return true;
  }
  if (cmd == FourChar("dg02")) {
    // The command counts as handled even when a field is refused; the curve and rings then stay as
    // they are.
    if (ReadValues()) FollowValues();
    return true;
  }
  if (cmd == FourChar("dg30")) {
    // Only the hint changes with the mode. No redraw is needed, as picture and plot show the rings
    // in both modes.
    mRingMode = GetControlValue(30) != 0;
    SetDialogItemText(31, Hint());
    return true;
  }
  for (int id = 13; id <= 22; ++id)
    if (cmd == FourChar(platform::FormatText("dg%02.0f", double(id)).c_str())) {
      StepButton(id);
      return true;
    }
  return TWindow::HandleCommand(cmd);
}

// Answers for these three commands itself and returns false for the rest, without asking TWindow.
bool CDefocusWindow::UpdateCommandStatus(std::uint32_t cmd) {
  using platform::FourChar;
  if (cmd == FourChar("clos") || cmd == FourChar("copy") || cmd == FourChar("prnt")) {
    platform::EnableMenuCommand(cmd, true);
    return true;
  }
  return false;
}
