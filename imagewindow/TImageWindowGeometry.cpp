// The image window's magnification, pan and size: fitting to the screen, explicit
// magnification, the scroll wheel and resizing. The arithmetic is in ImageWindowGeometry.h.

#include "imagewindow/TImageWindow.h"

#include "image/TImage.h"
#include "imagewindow/ImageWindowGeometry.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest magnification the window takes: a 4096-pixel image is then 4 pixels wide.
constexpr double kMinimumMagnification = 1.0 / 1024;

// Anything not finite, zero, negative or below the minimum becomes 1/1024, so 0.0005 and infinity
// both give about 0.00098. The finite test matters for infinity, which would pass the comparison.
// Large finite values go through unchanged.
double Positive(double m) { return std::isfinite(m) && m >= kMinimumMagnification ? m : kMinimumMagnification; }

}  // namespace

// Falls back to 1440 by 900 when the screen reports no area; otherwise DoZoomOut, which takes 100
// off each side, would ask for a negative size.
platform::Point TImageWindow::ScreenSize() {
  const platform::Rect screen = platform::MainScreenBounds();
  if (screen.Width() <= 0 || screen.Height() <= 0) return {1440, 900};
  return {screen.Width(), screen.Height()};
}

// The zoom is stored first because the image rectangle is computed from Zoom(). DoSizeWindow may
// then store another zoom if its own fit finds one.
void TImageWindow::SetMagnification(float m) {
  SetZoomAndPan(Positive(m), 0, 0);
  const platform::Rect world = GetDrawingBounds();
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), Zoom(), 0, 0);
  DoSizeWindow(mImageRect.Width(), mImageRect.Height());
  DoUpdate();
}

void TImageWindow::SizeAndPosition(int left, int top, float m) {
  SetZoomAndPan(Positive(m), 0, 0);
  const platform::Rect world = GetDrawingBounds();
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), Zoom(), 0, 0);
  // Without a platform window only the zoom, pan and mImageRect change, since DoSizeWindow returns
  // at once as well.
  if (PlatformWindow() != nullptr)
    PlatformWindow()->SetBounds(platform::MakeRect(left, top, left + mImageRect.Width(), top + mImageRect.Height()));
  DoSizeWindow(mImageRect.Width(), mImageRect.Height());
  if (PlatformWindow() != nullptr) {
    // Repeated after the sizing, so that the corner asked for is the last position set.
    PlatformWindow()->MoveTo(left, top);
    PlatformWindow()->Select();
  }
  DoUpdate();
}

// Sets the content size directly instead of going through DoSizeWindow, whose fit could replace
// the magnification; the zoom therefore ends at exactly 1.
void TImageWindow::ResetPanAndZoom() {
  mImageRect = GetDrawingBounds();
  SetContentSize(std::max(mImageRect.Width(), 1), std::max(mImageRect.Height(), 1));
  SetZoomAndPan(1.0, 0, 0);
  Draw();
}

void TImageWindow::DoZoomOut() {
  const platform::Point screen = ScreenSize();
  ZoomOutWithin(screen.h - 100, screen.v - 100, false);
}

// Both fits start from the current zoom, and `opening` only picks which one is used. mImageRect is
// set here as well as in DoSizeWindow, which leaves it alone when there is no platform window.
void TImageWindow::ZoomOutWithin(int maxWidth, int maxHeight, bool opening) {
  const platform::Rect world = GetDrawingBounds();
  const auto fitWithin = opening ? imagewindow::OpeningFitWithin : imagewindow::ZoomOutFitWithin;
  const imagewindow::TWindowFit fit = fitWithin(world.Width(), world.Height(), Zoom(), maxWidth, maxHeight);
  SetZoomAndPan(Positive(fit.magnification), 0, 0);
  mImageRect = platform::MakeRect(0, 0, fit.width, fit.height);
  DoSizeWindow(fit.width, fit.height);
  if (mImage) mImage->mSizeChanged = false;
  Draw();
}

// Only the content width grows; zoom, pan and mImageRect stay. A window 300 wide under a menu bar
// of 420 becomes 420 wide at the same height.
void TImageWindow::WidenToMenuBar() {
  if (PlatformWindow() == nullptr || !PlatformWindow()->ShowsMenuBar()) return;
  long width = 0, height = 0;
  GetWindowSize(&width, &height);
  const int menuBarWidth = platform::MenuBarWidth();
  if (width >= menuBarWidth) return;
  SetContentSize(menuBarWidth, static_cast<int>(height));
  Draw();
}

void TImageWindow::DoZoomIn() {
  const platform::Rect world = GetDrawingBounds();
  const platform::Point screen = ScreenSize();
  long width = 0, height = 0;
  GetWindowSize(&width, &height);
  const imagewindow::TWindowFit fit = imagewindow::ZoomInFit(
      world.Width(), world.Height(), Zoom(), static_cast<int>(width), static_cast<int>(height), screen.h, screen.v);
  SetZoomAndPan(Positive(fit.magnification), 0, 0);
  mImageRect = platform::MakeRect(0, 0, fit.width, fit.height);
  DoSizeWindow(fit.width, fit.height);
  Draw();
}

// More than a query: it stores the zoom, pan and mImageRect that belong to the size it returns,
// but neither resizes nor draws. The caller has to apply the size.
platform::Point TImageWindow::GetIdealSize() {
  const platform::Rect world = GetDrawingBounds();
  const platform::Point screen = ScreenSize();
  const imagewindow::TWindowFit fit =
      imagewindow::IdealSizeFit(world.Width(), world.Height(), Zoom(), screen.h, screen.v);
  SetZoomAndPan(Positive(fit.magnification), 0, 0);
  mImageRect = platform::MakeRect(0, 0, fit.width, fit.height);
  // Never narrower than the window's menu bar, as at opening: the image stays at the top-left.
  int width = fit.width;
  // With a fit 200 wide, a menu bar of 500 and a screen of 1440 the width is 500; a menu bar of
  // 1600 would give 1440.
  if (PlatformWindow() != nullptr && PlatformWindow()->ShowsMenuBar())
    width = std::max(width, std::min(platform::MenuBarWidth(), screen.h));
  return {width, fit.height};
}

void TImageWindow::DoWheelEvent(platform::Point where, long notches) {
  // A notch is a delta of 48, and the factor 1 + delta/480: 10 % per notch. Many notches at
  // once toward the user never take the factor to zero or below.
  const long delta = 48 * notches;
  // The image point under the pointer has to be found before the zoom changes, as the conversion
  // depends on the old zoom and pan.
  platform::Point p = where;
  WindowToImagePoint(p);
  // One notch gives 1.1, one back 0.9, and ten back would give 0 but are held at 0.1. One in and
  // one out leave 0.99 of the zoom, not the exact start.
  const float f = static_cast<float>(std::max(1.0 + static_cast<double>(delta) / 480.0, 0.1));
  const double m = Positive(Zoom() * f);
  // The pan keeps the same image point under the pointer: with where.h 200, p.h 200 and m 1.1 it
  // is -20, and 200 * 1.1 - 20 is 200 again. It uses the limited m, so this also holds at the
  // minimum.
  SetZoomAndPan(m, where.h - p.h * m, where.v - p.v * m);
  const platform::Rect world = GetDrawingBounds();
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), m, PanX(), PanY());
  Draw();
}

void TImageWindow::DoSizeWindow(int width, int height) {
  if (PlatformWindow() == nullptr) return;
  const platform::Rect world = GetDrawingBounds();
  float fitWidth = static_cast<float>(world.Width()), fitHeight = static_cast<float>(world.Height());
  // A cell that is not rectangular is fitted by the extent of its slanted outline. For 100 by 100
  // pixels at 120 degrees the angle used is 60, giving 150 by 86.6. Mirroring angles above 90
  // keeps the cosine positive.
  if (mImage && std::abs(mImage->mGamma - 90.0f) >= 0.1f) {
    const float a = DegreeToRad(mImage->mGamma > 90.0f ? 180.0f - mImage->mGamma : mImage->mGamma);
    const auto nx = static_cast<float>(mImage->mData->mWidth), ny = static_cast<float>(mImage->mData->mHeight);
    fitWidth = nx + ny * std::cos(a);
    fitHeight = ny * std::sin(a);
  }
  // A fit brings its own zoom and clears the pan; without one the window takes the size asked for
  // and both are kept. The content is at least 1 by 1 either way.
  if (const auto fit = imagewindow::SizeWindowFit(world.Width(), world.Height(), fitWidth, fitHeight, width, height)) {
    SetZoomAndPan(Positive(fit->magnification), 0, 0);
    SetContentSize(std::max(fit->width, 1), std::max(fit->height, 1));
  } else {
    SetContentSize(std::max(width, 1), std::max(height, 1));
  }
  mImageRect = imagewindow::ZoomedImageRect(world.Width(), world.Height(), Zoom(), PanX(), PanY());
  Draw();
}

void TImageWindow::SetWindowRect(const platform::Rect& rect) {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->SetBounds(rect);
  PlatformWindow()->MoveTo(rect.left, rect.top);
  PlatformWindow()->Select();
}

// Opens the clip and invalidates everything, so the next drawing covers the whole new area.
void TImageWindow::Resized() {
  if (PlatformWindow() == nullptr) return;
  PlatformWindow()->Port().ClipWideOpen();
  PlatformWindow()->InvalidateAll();
}
