/*
 * Holds the display settings of one image and carries them between the image, the controls and the
 * drawn bars. DrawImageDisplaySettings loads the fields from the image, UpdateImageDisplaySettings
 * pushes them into the controls, and HandleCommand and DoMouseDownInContent bring the user's
 * changes in. Sliders, inversion, reset, survey mode and histogram drags pass through AdjustImage,
 * which has the image rebuild its lookup table, copies the histogram back and broadcasts the
 * result. RotateLut and PaintLut edit table entries directly and leave contrast, brightness and
 * limits alone. The saved limits are what the reset command returns to.
 */
#include "app/ui/TImageControlWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>

#include "app/TMessage.h"
#include "app/ui/CSelection.h"
#include "app/ui/EncodeNumber.h"
#include "app/ui/TNibDialog.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TImageControlWindow* gImageControlWindow = nullptr;

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Point;
using platform::Rect;

// Item numbers of the controls, which must agree with the dialog's own numbering; 22 and 23 also
// appear in the commands 'dg22' and 'dg23'.
constexpr int kContrastSlider = 6;
constexpr int kBrightnessSlider = 7;
constexpr int kBlackField = 8;
constexpr int kWhiteField = 9;
constexpr int kLogScaleBox = 10;
constexpr int kDataMinimum = 20;
constexpr int kDataMaximum = 21;
constexpr int kEntireImageButton = 22;  // survey mode 1
constexpr int kCrossHairButton = 23;    // survey mode 0
constexpr int kFrameEntry = 193;
constexpr platform::RGBColor kBlue{0, 0, 65535};

int Near(double x) { return static_cast<int>(numeric::near(static_cast<float>(x))); }

// The application's colours (the same layout when the application has none).
platform::RGBColor Entry(int n) {
  // An index outside the table gives black, so a short colour table still draws.
  const platform::ColorTable& colors = AppColors();
  return n >= 0 && static_cast<std::size_t>(n) < colors.size() ? colors[static_cast<std::size_t>(n)] : platform::kBlack;
}

// The 63 grey entries of the bars, three per step: 6s + 1, 6s + 3, 6s + 5.
int GreyEntry(int k) { return 6 * (k / 3) + 1 + 2 * (k % 3); }

void Frame(platform::TPort& port, const Rect& r, platform::RGBColor colour) {
  // The foreground goes back to black afterwards, so a caller that wants another colour must set
  // it again.
  port.ForeColor(colour);
  port.FrameRect(r);
  port.ForeColor(platform::kBlack);
}

void Line(platform::TPort& port, int h1, int v1, int h2, int v2) {
  port.MoveTo(h1, v1);
  port.LineTo(h2, v2);
}

// The black and white limits are pixel values, which a float holds.
TNumberField LimitField(int item) {
  // The lower bound is -max() because min() of a float is its smallest positive normal value, not
  // its most negative one.
  return {item, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), false,
          "The black and white limits must be numbers"};
}

}  // namespace

// Finds where the line crosses y = 0 and y = 1, then moves an end that falls outside x = 0..1 to
// that edge and recomputes its y. With c = 2 and b = 0.5 both crossings lie inside: the line runs
// from (0.25, 0) to (0.75, 1).
TTransferLine TransferLineOf(float c, float b) {
  TTransferLine line;
  if (c > 0) {
    line.x1 = 1 - (1 / c + 1) * b;
    line.y1 = 0;
    // With c = 1 and b = 0.75 the crossing is at x = -0.5, so the line starts on the left edge
    // instead, at y = 0.75 * 2 - 1 = 0.5.
    if (line.x1 < 0) {
      line.x1 = 0;
      line.y1 = b * (c + 1) - c;
    }
    line.x2 = (1 - b) * (c + 1) / c;
    line.y2 = 1;
    if (line.x2 > 1) {
      line.x2 = 1;
      line.y2 = (c + 1) * b;
    }
  } else if (c < 0) {
    // A falling line starts at the top, so the first end is the crossing with y = 1. With c = -1
    // and b = 0.5 it runs from (0, 1) to (1, 0).
    line.x1 = (1 - (1 - c) * b) / c;
    line.y1 = 1;
    if (line.x1 < 0) {
      line.x1 = 0;
      line.y1 = (1 - c) * b;
    }
    line.x2 = (1 - 1 / c) * b;
    line.y2 = 0;
    if (line.x2 > 1) {
      line.x2 = 1;
      line.y2 = c + (1 - c) * b;
    }
  } else {
    // Zero contrast has its own branch because the crossings above divide by c.
    line = {0, b, 1, b};
  }
  return line;
}

TImageControlWindow::TImageControlWindow()
    : TWindow("control", "ImageControl", nullptr, platform::WindowLayer::Floating) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  // Without a platform window the object still holds settings; the drawing methods and
  // UpdateImageDisplaySettings test for it again.
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetTitle("Image Control");
  // The contrast slider counts degrees of the line's slope and the brightness slider percent. Both
  // ranges are set before UpdateImageDisplaySettings puts the first values in.
  PlatformWindow()->SetControlMinimum(platform::QrvsId(kContrastSlider), 0);
  PlatformWindow()->SetControlMaximum(platform::QrvsId(kContrastSlider), 90);
  PlatformWindow()->SetControlMinimum(platform::QrvsId(kBrightnessSlider), 0);
  PlatformWindow()->SetControlMaximum(platform::QrvsId(kBrightnessSlider), 100);
  MoveTopLeftOfContentTo(2, 500);
  PlatformWindow()->Show();
  UpdateImageDisplaySettings();
}

TImageControlWindow::~TImageControlWindow() {
  // Another instance may be the registered one, so the global is cleared only when it points here.
  if (gImageControlWindow == this) gImageControlWindow = nullptr;
}

// Only the position is used; the palette keeps its size whatever the rectangle says.
void TImageControlWindow::SetWindowRect(const platform::Rect& rect) { MoveTopLeftOfContentTo(rect.left, rect.top); }

// ---- Settings ------------------------------------------------------------------------------

void TImageControlWindow::DrawImageDisplaySettings(TImage* image, bool force) {
  // Callers that changed the settings of the image already shown must pass force, or the palette
  // keeps the old values.
  if (!force && image == mImage) return;
  mImage = image;
  // A null image leaves the setting fields as they were; only the items that depend on mImage go
  // blank.
  if (image != nullptr) {
    contrast = image->mContrast;
    brightness = image->mBrightness;
    blackLimit = image->mBlackLimit;
    whiteLimit = image->mWhiteLimit;
    surveyMode = static_cast<int>(image->mSurveyMode);
    histogram = image->mDisplayHistogram;
    // In the units of the limits: a transform's logarithm, a complex image's shown part.
    std::tie(dataMin, dataMax) = image->ShownValueRange();
  }
  UpdateImageDisplaySettings();
  // The limits an image arrives with become the ones 'rset' restores, however far they are
  // narrowed afterwards.
  savedBlackLimit = blackLimit;
  savedWhiteLimit = whiteLimit;
}

void TImageControlWindow::UpdateImageDisplaySettings() {
  if (PlatformWindow() != nullptr) {
    // Without an image there is no data range to tell.
    SetDialogItemText(kDataMinimum, mImage != nullptr ? EncodeNumber(dataMin) : std::string());
    SetDialogItemText(kDataMaximum, mImage != nullptr ? EncodeNumber(dataMax) : std::string());
    SetDialogItemText(kBlackField, EncodeNumber(blackLimit));
    SetDialogItemText(kWhiteField, EncodeNumber(whiteLimit));
    SetControlValue(kEntireImageButton, surveyMode == 1 ? 1 : 0);
    SetControlValue(kCrossHairButton, surveyMode == 0 ? 1 : 0);
    // The slider shows the size of the slope as an angle and drops its sign: contrast 1 and -1
    // both stand at 45.
    SetControlValue(kContrastSlider, Near(std::atan(std::abs(contrast)) * 180.0 / std::numbers::pi));
    SetControlValue(kBrightnessSlider, Near(100.0 * brightness));
    SetControlValue(kLogScaleBox, mImage != nullptr && mImage->mLogDisplay ? 1 : 0);
  }
  Draw();
}

void TImageControlWindow::Reset() {
  // The saved limits change too, so a later 'rset' also returns to 0 and 255. Nothing is applied
  // to the image here, only to the fields and controls.
  blackLimit = savedBlackLimit = 0;
  whiteLimit = savedWhiteLimit = 255.0f;
  contrast = 1.0f;
  brightness = 0.5f;
  UpdateImageDisplaySettings();
}

void TImageControlWindow::NotifyImageRemoved(TImage* image) {
  if (image == nullptr || image != mImage) return;
  // Cleared before Reset, whose redraw would otherwise read the colours and lookup table of the
  // removed image.
  mImage = nullptr;
  // Nothing of the gone image stays on show: its data range and histogram go with it.
  dataMin = dataMax = 0;
  histogram.fill(0);
  Reset();
}

bool TImageControlWindow::GetDisplayLimits() {
  const std::optional<double> black = TypedNumber(*this, LimitField(kBlackField));
  if (!black) return false;
  const std::optional<double> white = TypedNumber(*this, LimitField(kWhiteField));
  if (!white) return false;
  // Both numbers are read before either is stored, so a bad white limit does not leave a new black
  // one behind.
  blackLimit = static_cast<float>(*black);
  whiteLimit = static_cast<float>(*white);
  return true;
}

void TImageControlWindow::AdjustImage() {
  if (mImage == nullptr) return;
  // The image keeps its own colour table through the new lookup table.
  mImage->UpdateLUT(contrast, brightness, blackLimit, whiteLimit);
  // Copied after UpdateLUT so that the palette draws the histogram belonging to the new settings.
  histogram = mImage->mDisplayHistogram;
  // The message and its settings live on the stack, so a listener must copy what it wants to keep
  // beyond the broadcast.
  TImageDisplaySettingsMessage settings{mImage, contrast, brightness, blackLimit, whiteLimit};
  TMessage message{static_cast<long>(kAdjustSettings), &settings};
  BroadCastMessage(message);
}

void TImageControlWindow::Apply() {
  // The table is rebuilt first because both drawings read its results: the histogram copy and the
  // image's mLut.
  AdjustImage();
  DrawMonoLut();
  DrawOutputBar();
}

void TImageControlWindow::ChooseSurveyMode(int mode) {
  // The two buttons act as a pair, so choosing one switches the other off.
  SetControlValue(mode == 1 ? kCrossHairButton : kEntireImageButton, 0);
  surveyMode = mode;
  if (mImage == nullptr) return;
  // The image keeps a black and white pair for each mode: elements 0 and 1 for the cross hair, 2
  // and 3 for the entire image. They are fetched before AdjustImage, which would otherwise apply
  // the other mode's limits.
  blackLimit = mImage->mDisplayRange[mode == 1 ? 2 : 0];
  whiteLimit = mImage->mDisplayRange[mode == 1 ? 3 : 1];
  mImage->SetSurveyMode(mode == 1 ? SurveyMode::kEntireImage : SurveyMode::kCrossHair);
  AdjustImage();
  DrawMonoLut();
  DrawOutputBar();
  // The chosen mode's limits become the new point of return for 'rset'.
  savedBlackLimit = blackLimit;
  savedWhiteLimit = whiteLimit;
}

bool TImageControlWindow::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case FourChar("brit"):
      if (GetControl(kBrightnessSlider)) {
        // The slider holds percent, so 50 gives a brightness of 0.5.
        brightness = static_cast<float>(GetControlValue(kBrightnessSlider)) / 100.0f;
        Apply();
      }
      return true;
    case FourChar("cont"):
      if (GetControl(kContrastSlider)) {
        // Turns the slider's degrees back into a slope: 45 gives tan(pi / 4), a contrast of 1. The
        // slider carries no sign, so that comes from the current contrast and an inverted image
        // stays inverted while it moves.
        const float slope =
            std::tan(static_cast<float>(GetControlValue(kContrastSlider)) * (std::numbers::pi_v<float> / 2) / 90.0f);
        contrast = contrast < 0 ? -slope : slope;
        Apply();
      }
      return true;
    case FourChar("nvrt"):
      // The sign alone selects the falling line in TransferLineOf; the slider position does not
      // change.
      contrast = -contrast;
      Apply();
      return true;
    case FourChar("rset"):
      contrast = 1.0f;
      brightness = 0.5f;
      // Goes back to the limits saved when the image was loaded or its mode chosen, not to fixed
      // values.
      blackLimit = savedBlackLimit;
      whiteLimit = savedWhiteLimit;
      AdjustImage();
      UpdateImageDisplaySettings();
      return true;
    case FourChar("stbw"):
      // A field without a number ends the command with the old limits and the image untouched.
      if (!GetDisplayLimits()) return true;
      if (mImage != nullptr) {
        mImage->UpdateLUT(contrast, brightness, blackLimit, whiteLimit);
        histogram = mImage->mDisplayHistogram;
        DrawMonoLut();
        DrawOutputBar();
      }
      return true;
    case FourChar("dg22"): ChooseSurveyMode(1); return true;
    case FourChar("dg23"): ChooseSurveyMode(0); return true;
    case FourChar("lnsc"):
      if (mImage != nullptr) {
        mImage->mLogDisplay = GetControlValue(kLogScaleBox) != 0;
        mImage->Update(true);
        // The hook may be empty and the image may have no window; the redraw needs both.
        if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mImage->GetWindow() != nullptr)
          redraw(*mImage);
      }
      return true;
    case FourChar("clos"):
      // The palette is kept for the whole run: closing only hides it.
      Hide();
      return true;
    default:
      return false;
  }
}

// ---- Drawing -------------------------------------------------------------------------------

void TImageControlWindow::DrawColorBar(platform::TPort& port) {
  const Rect& r = colorBarRect;
  // At least 1, so the division below is valid for an empty rectangle.
  const int height = std::max(r.Height(), 1);
  for (int i = 0; i < r.Height(); ++i) {
    // Spreads 64 colours from entry 129 over the height: at 64 rows each row moves on one entry,
    // up to 192 at the bottom.
    port.ForeColor(Entry(129 + Near(64.0 * i / height)));
    Line(port, r.left, r.top + i, r.right - 1, r.top + i);
  }
  Frame(port, r, Entry(kFrameEntry));
}

void TImageControlWindow::DrawGrayBar(platform::TPort& port) {
  const Rect& r = grayBarRect;
  // An image may have its own colour table, and the bar then shows its greys rather than the
  // application's.
  const platform::ColorTable& colors = mImage != nullptr ? mImage->DisplayColors() : AppColors();
  for (int k = 0; k < 63 && r.top + k < r.bottom; ++k) {
    // Steps through the odd entries: k = 0, 1, 2, 3 gives 1, 3, 5, 7, and k = 62 gives 125.
    const auto e = static_cast<std::size_t>(GreyEntry(k));
    port.ForeColor(e < colors.size() ? colors[e] : platform::kBlack);
    Line(port, r.left, r.top + k, r.right - 1, r.top + k);
  }
  Frame(port, r, Entry(kFrameEntry));
}

void TImageControlWindow::DrawInputBar(platform::TPort& port) {
  const Rect& r = inputBarRect;
  const platform::ColorTable& colors = mImage != nullptr ? mImage->DisplayColors() : AppColors();
  // Runs from right to left, so entry 1 lies just inside the right edge and entry 125 at the left.
  for (int k = 0; k < 63 && r.right - 2 - k >= r.left; ++k) {
    const auto e = static_cast<std::size_t>(GreyEntry(k));
    port.ForeColor(e < colors.size() ? colors[e] : platform::kBlack);
    Line(port, r.right - 2 - k, r.top, r.right - 2 - k, r.bottom - 1);
  }
  Frame(port, r, Entry(kFrameEntry));
}

void TImageControlWindow::DrawOutputBar() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const Rect& r = outputBarRect;
  if (mImage == nullptr) {
    // Without an image the output bar shows the grey ramp.
    const platform::ColorTable& colors = AppColors();
    for (int k = 0; k < 63 && r.top + k < r.bottom; ++k) {
      const auto e = static_cast<std::size_t>(GreyEntry(k));
      port.ForeColor(e < colors.size() ? colors[e] : platform::kBlack);
      Line(port, r.left, r.top + k, r.right - 1, r.top + k);
    }
  } else {
    const platform::ColorTable& colors = mImage->DisplayColors();
    platform::RGBColor colour = platform::kBlack;
    // Drawn from the bottom up, one row for every second table entry: k = 1 reads entry 1 for the
    // lowest row and k = 64 reads entry 127 for the top row of the 64-pixel bar.
    for (int k = 1; k <= 64 && r.bottom - k >= r.top; ++k) {
      const int value = mImage->mLut[static_cast<std::size_t>(2 * k - 1)];
      // A value outside 0..191 or beyond the colour table keeps the colour of the row below, or
      // black at the bottom.
      if (value <= 191 && value >= 0 && static_cast<std::size_t>(value) < colors.size())
        colour = colors[static_cast<std::size_t>(value)];
      port.ForeColor(colour);
      Line(port, r.left, r.bottom - k, r.right - 1, r.bottom - k);
    }
  }
  Frame(port, r, Entry(kFrameEntry));
}

void TImageControlWindow::DrawHistogram() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const Rect inner = MakeRect(histogramRect.left + 1, histogramRect.top + 1, histogramRect.right - 1,
                              histogramRect.bottom - 1);
  const int l = inner.left, b = inner.bottom, w = inner.Width(), h = inner.Height();
  const std::int32_t m = *std::max_element(histogram.begin(), histogram.end());
  // An empty histogram has no bars, and its maximum of 0 must not reach the division below.
  if (m < 1) return;
  port.ForeColor(kBlue);
  for (int i = 0; i < 32; ++i) {
    // Dividing by 34 for 32 bins leaves a margin at the right: in the default box, 62 pixels wide
    // inside, bin 0 stands at x = 48 and bin 31 at 104.
    const int x = l + 1 + (i * w) / 34;
    // Bars are scaled to the fullest bin, which gets 80 percent of the inner height. In the
    // default box that bar runs from y = 69 up to 19, and one half as full up to 44.
    const int top = static_cast<int>(static_cast<float>(b) + static_cast<float>(histogram[static_cast<std::size_t>(i)]) *
                                                                 (-0.8f * static_cast<float>(h)) / static_cast<float>(m)) - 2;
    Line(port, x, b - 2, x, top);
  }
  port.ForeColor(platform::kBlack);
}

void TImageControlWindow::DrawMonoLut() {
  if (PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const TTransferLine t = TransferLineOf(contrast, brightness);
  const Rect& r = histogramRect;
  // Scales by the width less one so that x = 1 lands on the last column: the default box maps 0..1
  // to 46..109.
  const auto X = [&](float x) { return r.left + Near(x * static_cast<float>(r.Width() - 1)); };
  const auto Y = [&](float y) { return r.bottom - Near(y * static_cast<float>(r.Height() - 1)); };
  // Kept as vertical before horizontal, so the Line call below has to swap each pair.
  lutLine = {static_cast<short>(Y(t.y1)), static_cast<short>(X(t.x1)), static_cast<short>(Y(t.y2)),
             static_cast<short>(X(t.x2))};
  // The old line and bars are erased first, then the bars, the line and the frame are laid over
  // one another in that order.
  port.EraseRect(MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1));
  DrawHistogram();
  port.ForeColor(platform::kBlack);
  Line(port, lutLine[1], lutLine[0], lutLine[3], lutLine[2]);
  port.FrameRect(r);
}

void TImageControlWindow::Draw() {
  if (!mDrawEnabled || PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  // The bars change pen and colours, so the port's state is kept and put back for other drawing in
  // the window.
  const auto saved = port.SaveState();
  port.PenNormal();
  DrawColorBar(port);
  DrawGrayBar(port);
  DrawInputBar(port);
  // These two fetch the port themselves because they are also called alone after a setting
  // changes.
  DrawOutputBar();
  DrawMonoLut();
  port.RestoreState(*saved);
}

// ---- Mouse ---------------------------------------------------------------------------------

void TImageControlWindow::ChooseLimits(int left, int right) {
  const Rect& r = histogramRect;
  // A drag may end outside the box; clamping makes it count as reaching the edge.
  left = std::clamp(left, r.left, r.right);
  right = std::clamp(right, r.left, r.right);
  // Ignores a plain click or a tiny slip of the mouse, which would squeeze the limits almost
  // together.
  if (right - left < 5) return;
  const float range = whiteLimit - blackLimit;
  const auto width = static_cast<float>(r.Width());
  // The white limit is measured from the old black one too, so that is kept before blackLimit
  // changes. With limits 0 and 255 and a band from 62 to 94 in the default box, black becomes 16 *
  // 255 / 64 = 63.75 and white 48 * 255 / 64 = 191.25.
  const float oldBlack = blackLimit;
  blackLimit = std::max(oldBlack, oldBlack + static_cast<float>(left - r.left) * range / width);
  whiteLimit = std::min(whiteLimit, oldBlack + static_cast<float>(right - r.left) * range / width);
  AdjustImage();
  UpdateImageDisplaySettings();
}

void TImageControlWindow::RotateLut(int d) {
  if (mImage == nullptr || d == 0) return;
  // Works on a copy, since shifting in place would overwrite entries still to be read. Entries
  // from gNumGrays up keep their values.
  std::array<std::int32_t, 256> rotated = mImage->mLut;
  for (int i = 0; i < gNumGrays; ++i) {
    // A non-negative remainder: rotating by a negative step wraps to the top of the table.
    const int source = ((i + d) % gNumGrays + gNumGrays) % gNumGrays;
    rotated[static_cast<std::size_t>(i)] = mImage->mLut[static_cast<std::size_t>(source)];
  }
  mImage->mLut = rotated;
  DrawOutputBar();
  mImage->ApplyLUT();
}

void TImageControlWindow::PaintLut(int fromV, int toV) {
  if (mImage == nullptr) return;
  const Rect& r = outputBarRect;
  // Table steps per pixel row, so the bar's height spans the whole range of greys.
  const float s = static_cast<float>(gNumGrays - 1) / static_cast<float>(std::max(r.Height(), 1));
  // Ordering the two ends lets the drag go up or down, and parts beyond the bar are cut off.
  const int from = Near(static_cast<float>(std::max(0, std::min(fromV, toV) - r.top)) * s);
  const int to = Near(static_cast<float>(std::min(r.bottom, std::max(fromV, toV)) - r.top) * s);
  for (int k = from; k < to; ++k) {
    // The bar shows low greys at the bottom while rows count from the top, so the top row is entry
    // gNumGrays - 1.
    const int grey = gNumGrays - 1 - k;
    if (grey >= 0 && grey < gNumGrays) mImage->mLut[static_cast<std::size_t>(grey)] = pickedIndex;
  }
  DrawOutputBar();
  mImage->ApplyLUT();
}

bool TImageControlWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (PlatformWindow() == nullptr) return false;
  const Point where = event.where;
  const bool picker = GetCurrentTool() == kPickerTool;
  if (picker) {
    if (colorBarRect.Contains(where)) {
      // Uses the same scale as DrawColorBar, so the index matches the colour under the mouse: a
      // press at v = 40 is 32 rows down and picks entry 161.
      pickedIndex = static_cast<short>(129 + Near(64.0 / colorBarRect.Height() * (where.v - colorBarRect.top)));
      pickedColor = Entry(pickedIndex);
    } else if (grayBarRect.Contains(where)) {
      pickedIndex = static_cast<short>(Near(static_cast<double>(gNumGrays) / grayBarRect.Height() * (where.v - grayBarRect.top)));
      pickedColor = Entry(pickedIndex);
    } else if (outputBarRect.Contains(where) && !inputBarRect.Contains(where)) {
      // Each move paints the whole span from the press to the mouse, so a fast drag leaves no
      // gaps. Moving back does not restore entries already painted.
      TrackMouseMoves(this, [&](Point mouse) { PaintLut(where.v, mouse.v); });
      if (mImage != nullptr) mImage->ApplyLUT();
    }
    return false;
  }
  if (histogramRect.Contains(where)) {
    // The band between the press and the mouse, clipped to the histogram, shows inverted.
    platform::TPort& port = PlatformWindow()->Port();
    const auto band = [&](int h) {
      const int a = std::clamp(std::min(where.h, h), histogramRect.left, histogramRect.right);
      const int b = std::clamp(std::max(where.h, h), histogramRect.left, histogramRect.right);
      return MakeRect(a, histogramRect.top + 1, b, histogramRect.bottom - 1);
    };
    // Starts as an empty band. Inverting the same band twice restores its pixels, so each move
    // first removes the old band and then shows the new one.
    int current = where.h;
    TrackMouseMoves(this, [&](Point mouse) {
      port.InvertRect(band(current));
      current = mouse.h;
      port.InvertRect(band(current));
    });
    // Removes the last band before the limits change and the box is redrawn.
    port.InvertRect(band(current));
    const Rect chosen = band(current);
    ChooseLimits(chosen.left, chosen.right);
    DrawMonoLut();
  } else if (outputBarRect.Contains(where)) {
    // RotateLut takes a step, not a total, so the last position is remembered and each move turns
    // the table by the difference only.
    int previous = where.v;
    TrackMouseMoves(this, [&](Point mouse) {
      RotateLut(mouse.v - previous);
      previous = mouse.v;
    });
    if (mImage != nullptr) mImage->ApplyLUT();
  }
  return false;
}

void TImageControlWindow::SelectCursor() {
  const long tool = CursorID();
  // Such a tool leaves the cursor as it is.
  if (tool > 9 || PlatformWindow() == nullptr) return;
  if (tool == kPickerTool) {
    PlatformWindow()->SetCursor(platform::CursorShape::PointingHand);
    return;
  }
  const Point mouse = platform::GetMouse(*PlatformWindow());
  // The open hand marks the bar whose table can be dragged round.
  PlatformWindow()->SetCursor(outputBarRect.Contains(mouse) ? platform::CursorShape::OpenHand
                                                            : platform::CursorShape::Arrow);
}
