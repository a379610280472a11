/*
 * Draws, edits and samples a line profile across an image of the analysis window. In a mouse edit
 * the ends are converted to port coordinates, follow the mouse and are converted back; then
 * SetObjectRegion puts them in order and SetTraceData samples the image between them. Sampling
 * must wait for the conversion back, since it reads the ends as image pixels. The trace holds a
 * bare pointer to the image, which must outlive it.
 */
#include "gpa/ui/TGLineTrace.h"

#include "gpa/GeometricPhase.h"
#include "app/ui/FPoint.h"
#include "gpa/ui/TGeometricPhaseAnalysisWindow.h"
#include "image/TImage.h"
#include "imagewindow/ObjectPixels.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using platform::Point;
using platform::Rect;

// The square of ±4 around an end, right and bottom edges excluded.
bool InEndSquare(float x, float y, const Point& p) {
  // For an end at 10 the square takes in pixels 6 to 13.
  return p.h >= TruncPixel(x - 4) && p.h < TruncPixel(x + 4) && p.v >= TruncPixel(y - 4) && p.v < TruncPixel(y + 4);
}

// The dashes a profile is drawn with.
constexpr platform::TPattern kDashPattern{{0x1f, 0x3e, 0x7c, 0xf8, 0xf1, 0xe3, 0xc7, 0x8f}};

// The value a profile reads at each pixel: the pixel itself, or the modulus of a complex one.
std::vector<float> TracedValues(const TImage& image) {
  const TArray& a = *image.mData;
  const long n = a.mWidth * a.mHeight;
  std::vector<float> v(static_cast<std::size_t>(n));
  // A complex pixel takes the two floats 2i and 2i + 1; parts 3 and 4 read as 5.
  for (long i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = a.mIsComplex ? std::hypot(a.mData[2 * i], a.mData[2 * i + 1]) : a.mData[i];
  return v;
}

}  // namespace

// The image is set only once the line has passed the length test, and before SetTraceData, which
// does nothing without one. A null image makes the trace invalid, which is how DrawOut gets a bare
// rubber band.
TGLineTrace::TGLineTrace(float ax1, float ay1, float ax2, float ay2, TImage* traced, TGeometricPhaseAnalysisWindow* window)
    : TLineTrace(ax1, ay1, ax2, ay2, window), mAnalysisWindow(window) {
  x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2;
  isValid = (x1 != x2 || y1 != y2) && GetLength(false) > 4;
  if (!isValid || traced == nullptr) {
    isValid = false;
    return;
  }
  image = traced;
  calibrationScale = traced->mXScale;
  unitCode = static_cast<int>(traced->mCalibrationUnit);
  Select(true);
  SetObjectRegion();
  SetTraceData();
}

// The band is a temporary trace that borrows the image so that PortLimit can find its edges. The
// result is built anew from the final ends, so the constructor's length test and sampling apply to
// what was drawn.
std::unique_ptr<TGLineTrace> TGLineTrace::DrawOut(float x, float y, TImage* traced, TGeometricPhaseAnalysisWindow* window) {
  // The rubber band runs from the start in port coordinates, inside the image.
  auto band = std::unique_ptr<TGLineTrace>(new TGLineTrace(x, y, x, y, nullptr, window));
  band->x1 = band->x2 = x;
  band->y1 = band->y2 = y;
  band->image = traced;
  band->bounds = band->PortLimit();
  band->ConvertEnds(true);
  band->TrackBand(true, [&](Point mouse) { band->FollowMouse(mouse); });
  band->ConvertEnds(false);
  band->image = nullptr;
  auto trace = std::make_unique<TGLineTrace>(band->x1, band->y1, band->x2, band->y2, traced, window);
  if (!trace->isValid) return nullptr;
  return trace;
}

Rect TGLineTrace::PortLimit() const {
  Rect r = Rect{0, 0, 0, 0};
  if (image != nullptr)
    r = platform::MakeRect(0, 0, static_cast<std::int32_t>(image->mData->mWidth), static_cast<std::int32_t>(image->mData->mHeight));
  if (mHostWindow != nullptr) mHostWindow->ObjectToScreen(r);
  return r;
}

bool TGLineTrace::NearStart(const Point& p) const { return InEndSquare(x1, y1, p); }
bool TGLineTrace::NearEnd(const Point& p) const { return InEndSquare(x2, y2, p); }

// The fractional ends change places too, so that fx1, fy1 go on describing x1, y1.
void TGLineTrace::SwapEnds() {
  std::swap(x1, x2);
  std::swap(y1, y2);
  std::swap(fx1, fx2);
  std::swap(fy1, fy2);
}

void TGLineTrace::Redraw() {
  if (mAnalysisWindow != nullptr) mAnalysisWindow->Draw();
}

// ---- Sampling ----------------------------------------------------------------------------------------

void TGLineTrace::SetTraceData() {
  if (image == nullptr) return;
  const auto W = static_cast<float>(image->mData->mWidth), H = static_cast<float>(image->mData->mHeight);
  // The ends are also kept as fractions of the image: x1 = 50 on a width of 200 gives 0.25. Ends
  // that clamp to the same point leave nothing to sample.
  fx1 = std::clamp(x1 / W, 0.0f, 1.0f);
  fx2 = std::clamp(x2 / W, 0.0f, 1.0f);
  fy1 = std::clamp(y1 / H, 0.0f, 1.0f);
  fy2 = std::clamp(y2 / H, 0.0f, 1.0f);
  if (fx1 == fx2 && fy1 == fy2) return;
  if (!isValid) return;
  const std::vector<float> values = TracedValues(*image);
  ShowProfile(gpa::LineTraceProfile(values.data(), image->mData->mWidth, image->mData->mHeight, x1, y1, x2, y2, width));
}

void TGLineTrace::SetObjectRegion() {
  SetRectFromEnds();
  // Left-to-right order fixes the direction of the profile; a vertical line keeps the direction it
  // was drawn in.
  if (x1 > x2) SwapEnds();
  BuildRegion(8);
}

// ---- Drawing -----------------------------------------------------------------------------------------

void TGLineTrace::Draw(platform::TPort& port, bool) {
  if (mHostWindow == nullptr) return;
  FPoint a{x1, y1}, b{x2, y2};
  mHostWindow->ObjectToScreen(a);
  mHostWindow->ObjectToScreen(b);
  // Half the band's width in port pixels. Taking the difference of two converted positions cancels
  // the offset of the display: width 6 at magnification 2 gives 6.
  const auto m = static_cast<float>(mHostWindow->ObjectToScreenX(static_cast<double>(width)) - mHostWindow->ObjectToScreenX(0.0)) / 2;
  port.PenPattern(kDashPattern);
  port.ForeColor(color);
  if (width < 2) {
    port.MoveTo(TruncPixel(a.h), TruncPixel(a.v));
    port.LineTo(TruncPixel(b.h), TruncPixel(b.v));
  } else {
    const float dx = x2 - x1, dy = y2 - y1;
    float ox = m, oy = 0;
    // (ox, oy) is the vector of length m across the line: slope 0.75 and m = 5 give (3, −4).
    // Vertical lines, and slopes of 1000 or more, keep the plain offset (m, 0), which also avoids
    // a division by zero.
    if (dx != 0 && std::fabs(dy / dx) < 1000) {
      const float s = dy / dx;
      ox = s * m / std::sqrt(s * s + 1);
      oy = -m / std::sqrt(s * s + 1);
    }
    const Point c[4] = {{NearPixel(a.h - ox), NearPixel(a.v - oy)},
                        {NearPixel(a.h + ox), NearPixel(a.v + oy)},
                        {NearPixel(b.h + ox), NearPixel(b.v + oy)},
                        {NearPixel(b.h - ox), NearPixel(b.v - oy)}};
    port.MoveTo(c[0].h, c[0].v);
    // The index wraps at 4, so the last stroke returns to the first corner and closes the outline.
    for (int i = 1; i <= 4; ++i) port.LineTo(c[i % 4].h, c[i % 4].v);
  }
  port.PenPattern(platform::kBlackPattern);
  const auto square = [&](float h, float v) {
    return platform::MakeRect(TruncPixel(h - 4), TruncPixel(v - 4), TruncPixel(h + 4), TruncPixel(v + 4));
  };
  if (mSelected) {
    port.ForeColor(platform::kGreen);
    port.PaintRect(square(a.h, a.v));
    port.PaintRect(square(b.h, b.v));
  }
  // At least 1, so that a trace without samples does not divide by zero. Marker 25 of 100 samples
  // sits a quarter of the way along.
  const float n = static_cast<float>(std::max(SampleCount(), 1));
  for (const auto& [shown, position] : {std::pair{markerShown, markerPosition}, std::pair{secondMarkerShown, secondMarkerPosition}}) {
    if (!shown) continue;
    const float t = position / n;
    port.ForeColor(platform::kRed);
    port.FrameRect(square(static_cast<float>(NearPixel(a.h + t * (b.h - a.h))), static_cast<float>(NearPixel(a.v + t * (b.v - a.v)))));
  }
  port.ForeColor(platform::kBlack);
}

// ---- Editing -----------------------------------------------------------------------------------------

void TGLineTrace::Shift(int dh, int dv) {
  if (image == nullptr) return;
  const Rect r = platform::MakeRect(0, 0, static_cast<std::int32_t>(image->mData->mWidth), static_cast<std::int32_t>(image->mData->mHeight));
  if (ShiftEndsWithin(dh, dv, r)) SetTraceData();
}

void TGLineTrace::DragEnd(bool clamp) {
  const Rect limit = PortLimit();
  bounds = limit;
  ConvertEnds(true);
  TrackBand(true, [&](Point mouse) {
    if (!clamp) {
      FollowMouse(mouse);
      return;
    }
    float nx = static_cast<float>(mouse.h), ny = static_cast<float>(mouse.v);
    if (platform::ShiftKeyDown()) {
      const TSnappedEnd end = SnapLineEnd(x1, y1, nx, ny);
      nx = end.x;
      ny = end.y;
    }
    if (nx == x2 && ny == y2) return;
    // Clamping x and y apart lets the end slide along an edge when the mouse leaves the image.
    x2 = std::clamp(nx, static_cast<float>(limit.left), static_cast<float>(limit.right));
    y2 = std::clamp(ny, static_cast<float>(limit.top), static_cast<float>(limit.bottom));
  });
  ConvertEnds(false);
}

void TGLineTrace::DoMouseDown(const Point& p) {
  // DragEnd moves end 2 only, so a press on the start swaps the ends first; NearEnd then finds the
  // same spot under its new name.
  if (NearStart(p)) SwapEnds();
  if (!NearEnd(p)) return;
  Select(true);
  DragEnd(false);
  SetObjectRegion();
  // After a drag only coinciding ends make the trace invalid; the minimum length is asked of new
  // traces alone.
  isValid = x1 != x2 || y1 != y2;
  if (!isValid) return;
  Redraw();
  SetTraceData();
}

bool TGLineTrace::DoMouseDown(const Point& p, ToolType, bool doubleClick) {
  if (!mSelected) {
    Select(true);
    Redraw();
    return false;
  }
  if (doubleClick) {
    Edit();
    Redraw();
    return true;
  }
  if (InHandles(p)) {
    if (NearStart(p)) SwapEnds();
    if (!NearEnd(p)) return false;
    DragEnd(true);
  } else {
    Redraw();
    TrackMove(p, PortLimit());
    // The move runs in port coordinates, like its limit, so the ends go back to image pixels
    // before they are ordered and sampled.
    ConvertEnds(false);
  }
  SetObjectRegion();
  Redraw();
  SetTraceData();
  return true;
}
