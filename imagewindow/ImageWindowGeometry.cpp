/*
 * Turns a world size, a magnification and the room available into window sizes, magnifications and
 * rectangles. The fits begin from the same rounded start sizes, clamp one side at a time and
 * derive the other from the aspect, then recompute the magnification from the clamped result. The
 * remaining functions place an image in a view and convert points between the two. Nothing is
 * stored between calls, so a caller has to keep the returned magnification along with the size.
 */
#include "imagewindow/ImageWindowGeometry.h"

#include "numeric/Rounding.h"

#include <algorithm>
#include <cmath>

namespace imagewindow {

namespace {

constexpr int kMinimumSide = 16;
constexpr int kSmallestOpeningSide = 64;

// m within 0.001 of 1 is 1.
double Snapped(double m) { return std::abs(m - 1.0) < 0.001 ? 1.0 : m; }

struct TStart {
  float W, H;     // the world, at least 1 × 1
  int zw0, zh0;   // the zoomed sizes at the start, at least 1
};

// Later clamps take the aspect from these start sizes, not from sides already clamped, so rounding
// does not build up.
TStart StartOf(int W, int H, double m) {
  TStart s;
  s.W = static_cast<float>(std::max(W, 1));
  s.H = static_cast<float>(std::max(H, 1));
  s.zw0 = std::max(RoundToPixel(s.W * m), 1);
  s.zh0 = std::max(RoundToPixel(s.H * m), 1);
  return s;
}

// Multiplying as float keeps a large a·b from overflowing int. c must not be 0, which the minimum
// of 1 on the sizes ensures.
int Scaled(int a, int b, int c) {  // [a·b/c] in single precision
  return RoundToPixel(static_cast<float>(a) * static_cast<float>(b) / static_cast<float>(c));
}

}  // namespace

int RoundToPixel(double x) { return static_cast<int>(numeric::near(static_cast<float>(x))); }

// The mean matters when both bounds bite: a 2000 × 20 world at m = 1 in 800 × 600 gets width 800,
// its height of 8 is raised to 16, and m = (0.4 + 0.8) / 2 = 0.6.
TWindowFit ZoomOutFitWithin(int W, int H, double m, int maxWidth, int maxHeight) {
  const TStart s = StartOf(W, H, m);
  // Room below 16 counts as 16, so the lower and upper bounds cannot cross; the result may then
  // exceed the room given.
  const int maxW = std::max(maxWidth, kMinimumSide);
  const int maxH = std::max(maxHeight, kMinimumSide);
  int zw = s.zw0, zh = s.zh0;
  if (zw < kMinimumSide) {
    zh = std::min(Scaled(kMinimumSide, s.zh0, s.zw0), maxH);
    m = (kMinimumSide / s.W + static_cast<float>(zh) / s.H) / 2;
    zw = kMinimumSide;
  }
  if (zh < kMinimumSide) {
    zw = std::min(Scaled(kMinimumSide, s.zw0, s.zh0), maxW);
    m = (static_cast<float>(zw) / s.W + kMinimumSide / s.H) / 2;
    zh = kMinimumSide;
  }
  if (zw > maxW) {
    zh = std::max(Scaled(maxW, s.zh0, s.zw0), kMinimumSide);
    m = (static_cast<float>(maxW) / s.W + static_cast<float>(zh) / s.H) / 2;
    zw = maxW;
  }
  if (zh > maxH) {
    zw = std::max(Scaled(maxH, s.zw0, s.zh0), kMinimumSide);
    m = (static_cast<float>(zw) / s.W + static_cast<float>(maxH) / s.H) / 2;
    zh = maxH;
  }
  return {zw, zh, Snapped(m)};
}

TWindowFit OpeningFitWithin(int W, int H, double m, int maxWidth, int maxHeight) {
  const TStart s = StartOf(W, H, m);
  const int shorter = std::min(s.zw0, s.zh0);
  if (shorter < kSmallestOpeningSide) {
    // A 32 × 20 image at m = 1 with ample room gets up = 64 / 20 = 3.2 and opens at 102 × 64. If
    // the room is the tighter limit and up is 1 or less, m stays and the fit below does the
    // shrinking.
    const double up = std::min({static_cast<double>(kSmallestOpeningSide) / shorter,
                                static_cast<double>(maxWidth) / s.zw0, static_cast<double>(maxHeight) / s.zh0});
    if (up > 1) m *= up;
  }
  return ZoomOutFitWithin(W, H, m, maxWidth, maxHeight);
}

// For the 2000 × 20 world on a 920 × 720 screen the size is again 800 × 16, but m is 0.4, the
// scale of the width that was clamped last.
TWindowFit IdealSizeFit(int W, int H, double m, int screenWidth, int screenHeight) {
  const TStart s = StartOf(W, H, m);
  const int maxW = std::max(screenWidth - 120, kMinimumSide);
  const int maxH = std::max(screenHeight - 120, kMinimumSide);
  int zw = s.zw0, zh = s.zh0;
  if (zw < kMinimumSide) {
    zh = std::min(Scaled(kMinimumSide, s.zh0, s.zw0), maxH);
    m = kMinimumSide / s.W;
    zw = kMinimumSide;
  }
  if (zh < kMinimumSide) {
    zw = std::min(Scaled(kMinimumSide, s.zw0, s.zh0), maxW);
    m = kMinimumSide / s.H;
    zh = kMinimumSide;
  }
  if (zw > maxW) {
    zh = std::max(Scaled(maxW, s.zh0, s.zw0), kMinimumSide);
    m = static_cast<float>(maxW) / s.W;
    zw = maxW;
  }
  if (zh > maxH) {
    zw = std::max(Scaled(maxH, s.zw0, s.zh0), kMinimumSide);
    m = static_cast<float>(maxH) / s.H;
    zh = maxH;
  }
  return {zw, zh, Snapped(m)};
}

TWindowFit ZoomInFit(int W, int H, double m, int contentWidth, int contentHeight, int screenWidth,
                     int screenHeight) {
  const TStart s = StartOf(W, H, m);
  const int maxW = std::max(screenWidth - 120, 1);
  const int maxH = std::max(screenHeight - 120, 1);
  int w = 0, h = 0;
  // Both comparisons are strict; a content larger on one side only keeps its size and goes through
  // the screen limits below.
  if (contentWidth > s.zw0 && contentHeight > s.zh0) {
    w = s.zw0;
    h = s.zh0;
    m = static_cast<float>(s.zh0) / s.H;
  } else {
    w = std::max(contentWidth, 1);
    h = std::max(contentHeight, 1);
    m = static_cast<float>(s.zh0) / s.H;
    const bool widthBound = contentWidth > maxW;
    if (widthBound) {
      w = maxW;
      h = std::max(Scaled(maxW, s.zh0, s.zw0), 1);
      m = static_cast<float>(h) / s.H;
    }
    if (h > maxH) {
      // After a width clamp, h belongs to a rectangle maxW wide, so that rectangle is what gets
      // reduced: 800 × 1200 with maxH 600 becomes 400 × 600. Otherwise the zoomed image gives the
      // aspect.
      w = widthBound ? Scaled(maxH, maxW, h) : Scaled(maxH, s.zw0, s.zh0);
      h = maxH;
      m = static_cast<float>(maxH) / s.H;
    }
  }
  return {w, h, Snapped(m)};
}

std::optional<TWindowFit> SizeWindowFit(int W, int H, float Wf, float Hf, int width, int height) {
  // The negated comparisons also refuse a NaN fitting size, which would otherwise reach the
  // division.
  if (W >= width || H >= height || !(Wf > 0) || !(Hf > 0)) return std::nullopt;
  // The smaller scale leaves no border: a 100 × 50 image in 300 × 200 gives min(4, 3) = 3 and a
  // window of 300 × 150.
  const float m = std::min(static_cast<float>(height) / Hf, static_cast<float>(width) / Wf);
  return TWindowFit{RoundToPixel(m * Wf), RoundToPixel(m * Hf), m};
}

platform::Rect ZoomedImageRect(int W, int H, double m, double panX, double panY) {
  const int left = RoundToPixel(panX), top = RoundToPixel(panY);
  // Size and pan are rounded separately, so panning by fractions never changes the rectangle's
  // size.
  return platform::MakeRect(left, top, left + RoundToPixel(W * m), top + RoundToPixel(H * m));
}

// With area 400 × 300, an image of 200 × 100, zoom 1 and centre (200, 150), s is 2 and the
// rectangle runs from (0, 50) to (400, 250). Zoom above 1 may carry it beyond the area.
std::optional<platform::Rect> FittedImageRect(const platform::Rect& area, long W, long H, float zoom, int centreH,
                                              int centreV) {
  if (W < 1 || H < 1) return std::nullopt;
  const float s = std::min(float(area.Width()) / float(W), float(area.Height()) / float(H));
  const long w = numeric::near(float(W) * s * zoom), h = numeric::near(float(H) * s * zoom);
  platform::Rect shown;
  shown.left = std::int32_t(centreH - w / 2);
  shown.top = std::int32_t(centreV - h / 2);
  // Right and bottom are built from left and top, so an odd size, halved with truncation above,
  // keeps its full extent.
  shown.right = std::int32_t(shown.left + w);
  shown.bottom = std::int32_t(shown.top + h);
  return shown;
}

// W and H must not be 0 here, since both are divisors.
void ImagePointInView(const platform::Rect& shown, long W, long H, float x, float y, float& h, float& v) {
  h = float(shown.left) + x / float(W) * float(shown.Width());
  v = float(shown.top) + y / float(H) * float(shown.Height());
}

// Points outside the rectangle are not clamped and give coordinates outside the image.
void ViewPointInImage(const platform::Rect& shown, long W, long H, float h, float v, float& x, float& y) {
  x = shown.Width() > 0 ? (h - float(shown.left)) / float(shown.Width()) * float(W) : 0;
  y = shown.Height() > 0 ? (v - float(shown.top)) / float(shown.Height()) * float(H) : 0;
}

}  // namespace imagewindow
