/*
 * Edits contrast and brightness directly in the caller's TDisplaySettings, so what is drawn comes
 * from the live values. ProcessDialogHit changes the settings for an item and then redraws the
 * curve and both bars. One item instead runs SetBlackAndWhiteLimits, which prompts for two clicks
 * and derives the curve from them. Run puts the saved pair back when the dialog is not accepted,
 * so the constructor must save it before any edit.
 */
#include "document/ui/TContrastEditorDialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "image/TDisplaySettings.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/FormatText.h"

namespace {

constexpr platform::RGBColor kEditorBlack{0, 0, 0};
constexpr platform::RGBColor kEditorWhite{65535, 65535, 65535};

}  // namespace

TContrastEditorDialog::TContrastEditorDialog(TDisplaySettings& settings)
    : TDialog(1017), mSettings(settings), mSavedContrast(settings.mContrast), mSavedBrightness(settings.mBrightness) {
  DrawCurveAndBars();
}

bool TContrastEditorDialog::Run() {
  const bool ok = DoDialog();
  // Only these two fields are put back; an edit that touched another field of the settings would
  // outlive Cancel.
  if (!ok) {
    mSettings.mContrast = mSavedContrast;
    mSettings.mBrightness = mSavedBrightness;
  }
  return ok;
}

void TContrastEditorDialog::ProcessDialogHit(short item) {
  switch (item) {
    case 3: mSettings.StepContrast(3); break;
    case 4: mSettings.StepContrast(2); break;
    case 6: mSettings.StepContrast(1); break;
    case 7: mSettings.StepContrast(0); break;
    case 8: SetBlackAndWhiteLimits(); break;
    case 16:
      // Inverting twice restores the contrast but not an earlier brightness: 2.0 at 0.3 becomes
      // −2.0 at 0.5, then 2.0 at 0.5.
      mSettings.mContrast = -mSettings.mContrast;
      mSettings.mBrightness = 0.5f;
      break;
    case 20:
      mSettings.mContrast = 1.0f;
      mSettings.mBrightness = 0.5f;
      break;
    // An item that changes nothing leaves here and skips the redraw.
    default: return;
  }
  DrawCurveAndBars();
}

platform::Point TContrastEditorDialog::CurvePoint(float x) const {
  const platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return {};
  const platform::Rect box = window->ControlBounds(platform::ItemId(19));
  const float y = mSettings.Grey(x);
  // Screen v grows downwards, so the grey is taken off the bottom edge: with the bottom at 200 and
  // a height of 100, a grey of 0.25 lands at v = 175.
  return {box.left + int(x * float(box.right - box.left)), box.bottom - int(y * float(box.bottom - box.top))};
}

void TContrastEditorDialog::Draw() {
  TDialog::Draw();
  DrawCurveAndBars();
}

void TContrastEditorDialog::DrawCurveAndBars() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect box = window->ControlBounds(platform::ItemId(19));
  // The white fill removes the previous curve before the new one is drawn.
  port.ForeColor(kEditorWhite);
  port.PaintRect(box);
  port.ForeColor(kEditorBlack);
  port.FrameRect(box);
  // The curve is a straight line between its clipping points: drawn as a polyline of the
  // clipped function, which is the same line with its flat ends.
  constexpr int kSteps = 64;
  // The inclusive bound gives 65 points for 64 segments, so the line reaches x = 1. The first
  // point only moves the pen, which keeps a stray line from its last position out of the box.
  for (int i = 0; i <= kSteps; ++i) {
    const platform::Point p = CurvePoint(float(i) / kSteps);
    if (i == 0)
      port.MoveTo(p.h, p.v);
    else
      port.LineTo(p.h, p.v);
  }
  // The contrast bar, filled to (s + 4) / 8 of its height with s held to −4 … 4.
  const platform::Rect cbar = window->ControlBounds(platform::ItemId(18));
  port.ForeColor(kEditorWhite);
  port.PaintRect(cbar);
  port.ForeColor(kEditorBlack);
  port.FrameRect(cbar);
  // Only the fill uses the held value; the number drawn above it is the real contrast. A contrast
  // of 1 fills 5/8 of the bar, 0 fills half and −4 or less fills none.
  const float s = std::clamp(mSettings.mContrast, -4.0f, 4.0f);
  const int fillTop = cbar.bottom - int((s + 4) / 8 * float(cbar.bottom - cbar.top));
  port.PaintRect(platform::MakeRect(cbar.left, fillTop, cbar.right, cbar.bottom));
  port.MoveTo(cbar.left + 2, fillTop - 5);
  port.DrawString(platform::FormatText("%.1f", mSettings.mContrast));
  // The brightness bar, filled from the left to B of its width.
  const platform::Rect bbar = window->ControlBounds(platform::ItemId(17));
  port.ForeColor(kEditorWhite);
  port.PaintRect(bbar);
  port.ForeColor(kEditorBlack);
  port.FrameRect(bbar);
  // A brightness of 0.25 in a bar 80 pixels wide fills 20 pixels. The fill ends inside the bar
  // only while mBrightness lies in 0 … 1.
  const int fillRight = bbar.left + int(mSettings.mBrightness * float(bbar.right - bbar.left));
  port.PaintRect(platform::MakeRect(bbar.left, bbar.top, fillRight, bbar.bottom));
  port.MoveTo(fillRight + 5, bbar.top + 13);
  port.DrawString(platform::FormatText("%.2f", mSettings.mBrightness));
  port.Flush();
}

void TContrastEditorDialog::ShowMessage(const char* text) {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const platform::Rect area = window->ControlBounds(platform::ItemId(22));
  // Erasing first lets each prompt replace the last one, and an empty text just clears the area.
  port.EraseRect(area);
  port.ForeColor(kEditorBlack);
  port.MoveTo(area.left + 2, area.bottom - 4);
  port.DrawString(text);
  port.Flush();
}

void TContrastEditorDialog::SetBlackAndWhiteLimits() {
  platform::TPlatformWindow* window = PlatformWindow();
  if (window == nullptr) return;
  const platform::Rect box = window->ControlBounds(platform::ItemId(19));
  // The inverse of the mapping in CurvePoint: in a box with left 50 and width 100, a click at h =
  // 75 gives x = 0.25, and y counts up from the bottom. Clicks outside the box are not held to its
  // edges and give values below 0 or above 1.
  auto normalised = [&box](platform::Point p, float* x, float* y) {
    *x = float(p.h - box.left) / float(box.right - box.left);
    *y = float(box.bottom - p.v) / float(box.bottom - box.top);
  };
  ShowMessage(" Pos.the cursor at the  start. point of the contrast curve ! ");
  const auto first = platform::TrackMouseUntilClick(*window);
  if (!first) {
    ShowMessage("");
    return;
  }
  platform::TrackMouse(*window);
  ShowMessage(" Pos. the cursor at the end point of the contrast curve    ! ");
  const auto second = platform::TrackMouseUntilClick(*window);
  ShowMessage("");
  if (!second) return;
  platform::TrackMouse(*window);
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  normalised(*first, &x1, &y1);
  normalised(*second, &x2, &y2);
  // The settings change only here, once both points are known, so giving up at either prompt
  // leaves the curve as it was.
  mSettings.SetFromLimitPoints(x1, y1, x2, y2);
}

bool AdjustContrastAndBrightness(TDisplaySettings& settings) {
  TContrastEditorDialog dialog(settings);
  if (dialog.PlatformWindow() == nullptr) return false;
  return dialog.Run();
}
