/*
 * Keeps a pixel column as the marker's position and derives g and the curve value from it: Place
 * sets the column, Read derives the two, Draw toggles the result on the screen. Because drawing is
 * exclusive-or, erasing needs the same column, value and labels as the drawing before it. They may
 * therefore change only between two Draw calls, as in MoveTo, or once the owner has repainted the
 * plot, as SetMax expects.
 */
#include "ctf/ui/TCTFMarker.h"

#include <algorithm>
#include <cstdio>

#include "app/ui/TWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TCTFMarker::TCTFMarker(TWindow& owner, CurveReader curve, platform::Point click, const platform::Rect& plotRect,
                       float gMin, float gMax)
    : mOwner(owner), mCurve(std::move(curve)), mHitRect(plotRect), mPlotRect(plotRect), mGMin(gMin) {
  // Place comes first because SetMax ends in Read, which needs the column, and Draw needs what
  // Read found.
  Place(click.h);
  SetMax(gMax);
  Draw();
}

TCTFMarker::~TCTFMarker() { Draw(); }

void TCTFMarker::Place(int x) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow, if the rectangle is inverted.
  mX = std::clamp(x, mPlotRect.left, std::max(mPlotRect.left, mPlotRect.right));
  mHitRect.left = mX - 2;
  mHitRect.right = mX + 2;
}

void TCTFMarker::SetMax(float gMax) {
  mGMax = gMax;
  const int width = mPlotRect.right - mPlotRect.left;
  mGPerPixel = width > 0 ? (mGMax - mGMin) / static_cast<float>(width) : 0.0f;
  Read();
}

void TCTFMarker::Read() {
  mG = static_cast<float>(mX - mPlotRect.left) * mGPerPixel + mGMin;
  const std::span<const float> curve = mCurve ? mCurve() : std::span<const float>();
  if (curve.empty() || !(mGMax > 0)) {
    mValue = 0;
    return;
  }
  const long last = static_cast<long>(curve.size()) - 1;
  // With 401 samples up to g = 1.0, g = 0.25 gives index 0.25 * 400 / 1.0 = 100; the clamp keeps
  // the index inside the curve.
  const long index = std::clamp(numeric::near(mG * static_cast<float>(last) / mGMax), 0L, last);
  mValue = curve[static_cast<std::size_t>(index)];
}

std::string TCTFMarker::GLabel() const {
  char text[64];
  if (mG > 0.001f)
    std::snprintf(text, sizeof text, "%.3f\xC3\x85-1 (%.2f\xC3\x85)", static_cast<double>(mG), 1.0 / mG);
  else
    std::snprintf(text, sizeof text, "%.3f\xC3\x85-1", static_cast<double>(mG));
  return text;
}

std::string TCTFMarker::ValueLabel() const {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(mValue));
  return text;
}

void TCTFMarker::Draw() {
  platform::TPlatformWindow* window = mOwner.PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  const int half = (mPlotRect.bottom - mPlotRect.top) / 2;
  // In a plot from 100 to 300 a value of 0.5 gives 200 - 50 = 150; values beyond ±1 stay at the
  // plot's edge.
  const int y = (mPlotRect.bottom + mPlotRect.top) / 2 - static_cast<int>(numeric::near(static_cast<float>(half) * std::clamp(mValue, -1.0f, 1.0f)));
  const int textSize = port.GetTextSize();
  port.PenNormal();
  port.PenMode(platform::TransferMode::Xor);
  port.PenPattern(platform::kGrayPattern);
  port.MoveTo(mX, mHitRect.top);
  port.LineTo(mX, mHitRect.bottom);
  port.FrameRect(platform::MakeRect(mX - 3, y - 3, mX + 3, y + 3));
  port.TextSize(9);
  port.TextMode(platform::TransferMode::Xor);
  port.MoveTo(mX + 2, mHitRect.bottom - 20);
  port.DrawString(GLabel());
  port.MoveTo(mX + 4, y + 2);
  port.DrawString(ValueLabel());
  port.PenNormal();
  port.TextMode(platform::TransferMode::Or);
  port.TextSize(textSize);
  port.Flush();
}

void TCTFMarker::MoveTo(int x) {
  Draw();
  Place(x);
  Read();
  Draw();
}

void TCTFMarker::DoMouseDown(platform::Point click) {
  platform::TPlatformWindow* window = mOwner.PlatformWindow();
  if (InHitStrip(click)) {
    // A shift keeps the offset between the mouse and the line.
    int last = std::clamp(click.h, mPlotRect.left, mPlotRect.right);
    if (window == nullptr) return;
    platform::TrackMouse(*window, [this, &last](platform::Point p) {
      const int x = std::clamp(p.h, mPlotRect.left, mPlotRect.right);
      if (x == last) return;
      // With the line at 100, the button pressed at 102 and the mouse now at 110, the line goes to
      // 100 + 110 - 102 = 108.
      MoveTo(mX + x - last);
      last = x;
    });
    return;
  }
  MoveTo(click.h);
  if (window == nullptr) return;
  platform::TrackMouse(*window, [this](platform::Point p) {
    if (p.h != mX) MoveTo(p.h);
  });
}
