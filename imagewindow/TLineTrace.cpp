/*
 * Samples an image along a line that the user can drag, and shows the values in a graph window.
 * The ends are held twice, as pixel positions and as fractions of the image's rectangle. After a
 * mouse edit the fractions are taken from the pixels and SetTraceData samples from the fractions;
 * Draw goes the other way and rebuilds the pixels. An edit that changes only the pixel ends is
 * therefore lost at the next Draw when an image is attached. ShowProfile stores the samples that
 * the statistics and markers rely on.
 */
#include "imagewindow/TLineTrace.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TObjectInfo.h"
#include "app/TObjectWindow.h"
#include "app/ui/CSelection.h"
#include "app/ui/Prompts.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TWindow.h"
#include "image/LineProfile.h"
#include "image/TImage.h"
#include "imagewindow/TLineTraceGraph.h"
#include "numeric/Rounding.h"
#include "numeric/TArray.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;



// Also null when the image is shown by a window that is not a TWindow; RedrawImageWindow relies on
// this to choose its other path.
TWindow* WindowOfImage(const TImage* image) {
  return image != nullptr ? dynamic_cast<TWindow*>(image->GetWindow()) : nullptr;
}

Rect TraceHandleSquare(float x, float y) { return MakeRect(TruncPixel(x - 4), TruncPixel(y - 4), TruncPixel(x + 4), TruncPixel(y + 4)); }


// A static inside the function is built on first use, so a maker can be installed even while other
// statics are still being set up.
TLineTraceGraphMaker& GraphMaker() {
  static TLineTraceGraphMaker maker;
  return maker;
}

}  // namespace

// The previous maker is handed back, so a caller can put it in place again later.
TLineTraceGraphMaker InstallLineTraceGraphMaker(TLineTraceGraphMaker maker) {
  return std::exchange(GraphMaker(), std::move(maker));
}

// Without an installed maker the result is null, and the trace then works with no graph.
TLineTraceGraph* MakeLineTraceGraph(TLineTrace* trace) {
  return GraphMaker() ? GraphMaker()(trace) : nullptr;
}

TLineTrace::TLineTrace(const platform::Point& start, TImage* traced, const platform::Rect* givenBounds,
                       bool compute)
    : TLine(start, WindowOfImage(traced), platform::kRed, givenBounds) {
  SetInfo(std::make_unique<TObjectInfo>("Line Trace"));
  mObjectType = kTraceType;
  width = 1;
  if (compute) {
    // A trace needs a valid line longer than 4 and an image; otherwise it is marked invalid and
    // nothing is sampled.
    if (isValid && GetLength(false) > 4 && traced != nullptr) {
      image = traced;
      calibrationScale = traced->mXScale;
      unitCode = static_cast<int>(traced->mCalibrationUnit);
      // Must come after the image is set, since DisplayRect depends on it, and before
      // SetTraceData, which reads the fractions.
      SetFractionsFromEnds();
      SetTraceData();
    } else {
      isValid = false;
    }
  }
  WriteLineInfo();
}

TLineTrace::TLineTrace(float ax1, float ay1, float ax2, float ay2, TWindow* window)
    : TLine(ax1, ay1, ax2, ay2, window, nullptr) {
  SetInfo(std::make_unique<TObjectInfo>("Line Trace"));
  mObjectType = kTraceType;
  color = platform::kRed;
  width = 1;
}

TLineTrace::TLineTrace(const TLineTrace* source) : TLine(source) {
  mObjectType = kTraceType;
  fx1 = source->fx1;
  fy1 = source->fy1;
  fx2 = source->fx2;
  fy2 = source->fy2;
  // The copy gets an array of its own, so sampling one trace again leaves the other's profile
  // alone.
  if (source->profile) profile = std::make_unique<TArray>(*source->profile);
  profileMin = source->profileMin;
  profileMax = source->profileMax;
}

TLineTrace::~TLineTrace() {
  // The image's pointer gives up the trace without deleting it; otherwise it would later delete
  // this object a second time.
  if (image != nullptr && image->mLineTrace.get() == this) (void)image->mLineTrace.release();
  // The graph must drop its pointer to this trace before the trace is gone.
  if (graphWindow != nullptr) graphWindow->ForgetLineTrace(this);
}

// ---- Geometry ------------------------------------------------------------------------------

Rect TLineTrace::DisplayRect() const {
  return image != nullptr ? image->GetObjectRect() : mObjectRect;
}

Rect TLineTrace::WindowLimit() const {
  Rect r = DisplayRect();
  if (mHostWindow != nullptr) mHostWindow->ObjectToScreen(r);
  return r;
}

void TLineTrace::SetFractionsFromEnds() {
  const Rect r = DisplayRect();
  // At least 1, so that an empty rectangle does not cause a division by zero.
  const auto w = static_cast<float>(std::max(r.Width(), 1)), h = static_cast<float>(std::max(r.Height(), 1));
  // With left 10 and width 200, x1 = 60 becomes 0.25; EndsFromFractions turns 0.25 back into 10 +
  // 50 = 60.
  fx1 = (x1 - static_cast<float>(r.left)) / w;
  fy1 = (y1 - static_cast<float>(r.top)) / h;
  fx2 = (x2 - static_cast<float>(r.left)) / w;
  fy2 = (y2 - static_cast<float>(r.top)) / h;
}

void TLineTrace::EndsFromFractions() {
  if (image == nullptr) return;
  const Rect r = DisplayRect();
  const auto w = static_cast<float>(r.Width()), h = static_cast<float>(r.Height());
  // Only the pixel ends are rounded. The fractions keep their precision, so repeated drawing or
  // resizing adds up no rounding error.
  x1 = static_cast<float>(NearPixel(static_cast<float>(r.left) + w * fx1));
  y1 = static_cast<float>(NearPixel(static_cast<float>(r.top) + h * fy1));
  x2 = static_cast<float>(NearPixel(static_cast<float>(r.left) + w * fx2));
  y2 = static_cast<float>(NearPixel(static_cast<float>(r.top) + h * fy2));
}

// Gives the offset of length h at right angles to the line, used for both sides of the band. For
// dx 4, dy 3 and h 5, k is 0.75 and norm 1.25, which gives (3, −4). A slope of 1000 or more counts
// as vertical, and so does a line of zero length.
void TLineTrace::BandOffset(float h, float& ox, float& oy) const {
  const float dx = x2 - x1, dy = y2 - y1;
  if (dx == 0 || std::abs(dy / dx) >= 1000) {
    ox = h;
    oy = 0;
    return;
  }
  const float k = dy / dx;
  const float norm = std::sqrt(k * k + 1);
  ox = h * k / norm;
  oy = -h / norm;
}

void TLineTrace::SetObjectRegion() {
  SetRectFromEnds();
  // Puts the left end first. The fractions are swapped along with the pixels so that each pair
  // still describes the same end; callers cannot count on end 1 staying end 1 across this call.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    std::swap(fx1, fx2);
    std::swap(fy1, fy2);
  }
  float ox = 0, oy = 0;
  // At least 8 pixels to each side, so a thin line can still be hit: width 1 gives 8, width 30
  // gives 15.
  BandOffset(std::max(8.0f, static_cast<float>(width) * 0.5f), ox, oy);
  objectRegion = platform::TRegion::FromPolygon({{NearPixel(x1 - ox), NearPixel(y1 - oy)},
                                                 {NearPixel(x1 + ox), NearPixel(y1 + oy)},
                                                 {NearPixel(x2 + ox), NearPixel(y2 + oy)},
                                                 {NearPixel(x2 - ox), NearPixel(y2 - oy)}});
}

int TLineTrace::SampleCount() const { return profile ? static_cast<int>(profile->mWidth) : 0; }

// ---- Sampling ------------------------------------------------------------------------------

void TLineTrace::SetTraceData() {
  if (image == nullptr) return;
  fx1 = std::clamp(fx1, 0.0f, 1.0f);
  fy1 = std::clamp(fy1, 0.0f, 1.0f);
  fx2 = std::clamp(fx2, 0.0f, 1.0f);
  fy2 = std::clamp(fy2, 0.0f, 1.0f);
  float gx1 = 0, gy1 = 0, gx2 = 0, gy2 = 0;
  GridPointOfFraction(*image, fx1, fy1, gx1, gy1);
  GridPointOfFraction(*image, fx2, fy2, gx2, gy2);
  // Ends on the same grid point leave nothing to sample, and the previous profile stays.
  if (gx1 == gx2 && gy1 == gy2) return;
  if (!isValid) return;
  ShowProfile(SampleLineProfile(*image, gx1, gy1, gx2, gy2, width));
}

void TLineTrace::ShowProfile(const std::vector<float>& values) {
  const auto n = static_cast<long>(values.size());
  // Two rows in one block: the sample indices first, then the values from offset n. Mean, Stdv,
  // Min and Max read the second row as mData[n + i].
  profile = std::make_unique<TArray>(std::max(n, 1L), 2L);
  profileMin = 1e9f;
  profileMax = -1e9f;
  for (long i = 0; i < n; ++i) {
    profile->mData[i] = static_cast<float>(i);
    profile->mData[n + i] = values[static_cast<std::size_t>(i)];
    profileMin = std::min(profileMin, values[static_cast<std::size_t>(i)]);
    profileMax = std::max(profileMax, values[static_cast<std::size_t>(i)]);
  }
  if (graphWindow == nullptr)
    graphWindow = MakeLineTraceGraph(this);
  else
    graphWindow->Update(this);
  // Tested again because the maker may have returned null.
  if (graphWindow != nullptr) graphWindow->DoUpdate(false);
}

float TLineTrace::Mean() const {
  const int n = SampleCount();
  if (n == 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += profile->mData[n + i];
  return static_cast<float>(sum / n);
}

// Divides by n, not n − 1: the values 2 and 4 have mean 3 and deviation 1.
float TLineTrace::Stdv() const {
  const int n = SampleCount();
  if (n == 0) return 0;
  const double mean = Mean();
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += (profile->mData[n + i] - mean) * (profile->mData[n + i] - mean);
  return static_cast<float>(std::sqrt(sum / n));
}

// The strict comparison keeps the first of equal values. Without samples the result is infinity
// and index is left as the caller set it.
float TLineTrace::Min(float& index) const {
  float best = std::numeric_limits<float>::infinity();
  const int n = SampleCount();
  for (int i = 0; i < n; ++i)
    if (profile->mData[n + i] < best) {
      best = profile->mData[n + i];
      index = static_cast<float>(i);
    }
  return best;
}

float TLineTrace::Max(float& index) const {
  float best = -std::numeric_limits<float>::infinity();
  const int n = SampleCount();
  for (int i = 0; i < n; ++i)
    if (profile->mData[n + i] > best) {
      best = profile->mData[n + i];
      index = static_cast<float>(i);
    }
  return best;
}

// ---- Drawing -------------------------------------------------------------------------------

void TLineTrace::Draw(platform::TPort& port, bool inObjectCoordinates) {
  // Rebuilt on each draw so the line follows the image's current rectangle. The region comes
  // second because it is made from these ends.
  EndsFromFractions();
  SetObjectRegion();
  const auto place = [&](float x, float y) {
    Point p{NearPixel(x), NearPixel(y)};
    if (!inObjectCoordinates && mHostWindow != nullptr) mHostWindow->ObjectToScreen(p);
    return p;
  };
  port.ForeColor(color);
  if (width < 2) {
    const Point a = inObjectCoordinates ? Point{TruncPixel(x1), TruncPixel(y1)} : place(x1, y1);
    const Point b = inObjectCoordinates ? Point{TruncPixel(x2), TruncPixel(y2)} : place(x2, y2);
    port.MoveTo(a.h, a.v);
    port.LineTo(b.h, b.v);
  } else {
    float ox = 0, oy = 0;
    BandOffset(static_cast<float>(width) * 0.5f, ox, oy);
    const Point corners[4] = {place(x1 - ox, y1 - oy), place(x1 + ox, y1 + oy), place(x2 + ox, y2 + oy),
                              place(x2 - ox, y2 - oy)};
    port.MoveTo(corners[0].h, corners[0].v);
    // Ends at corner 0 again to close the outline.
    for (int i : {1, 2, 3, 0}) port.LineTo(corners[i].h, corners[i].v);
  }
  const auto square = [&](float x, float y, bool paint) {
    Rect r = TraceHandleSquare(x, y);
    if (!inObjectCoordinates && mHostWindow != nullptr) mHostWindow->ObjectToScreen(r);
    if (paint)
      port.PaintRect(r);
    else
      port.FrameRect(r);
  };
  if (mSelected) {
    port.ForeColor(platform::kGreen);
    square(x1, y1, true);
    square(x2, y2, true);
  }
  const int n = SampleCount();
  port.ForeColor(platform::kRed);
  for (const auto& [shown, position] : {std::pair{markerShown, markerPosition},
                                        std::pair{secondMarkerShown, secondMarkerPosition}}) {
    if (!shown || n == 0) continue;
    // A marker position is a sample index, turned here into a share of the line. Position 50 of
    // 200 samples gives 0.25, so with x1 = 10 and x2 = 110 the marker sits at 35.
    const float f = position / static_cast<float>(n);
    square(static_cast<float>(NearPixel(x1 + f * (x2 - x1))), static_cast<float>(NearPixel(y1 + f * (y2 - y1))), false);
  }
  port.ForeColor(platform::kBlack);
  port.PenNormal();
}

void TLineTrace::RedrawImageWindow() {
  if (TWindow* window = WindowOfImage(image))
    window->Update(DisplayRect());
  else if (mHostWindow != nullptr)
    mHostWindow->Draw();  // an image shown by a window of another kind
}

void TLineTrace::ShowMarkerPosition(float position, float secondPosition) {
  markerShown = true;
  markerPosition = position;
  // A second position of −1 means none is given; a second marker that is already shown stays as it
  // is.
  if (secondPosition != -1) {
    secondMarkerShown = true;
    secondMarkerPosition = secondPosition;
  }
  RedrawImageWindow();
}

void TLineTrace::RemoveMarkerPosition() {
  markerShown = secondMarkerShown = false;
  RedrawImageWindow();
}

// ---- Info and editing ----------------------------------------------------------------------

std::string TLineTrace::GetObjectInfoText() const {
  float ax = x1, ay = y1, bx = x2, by = y2;
  // Grid coordinates are reported only for an image in a window of this type; otherwise the text
  // shows the pixel ends.
  if (image != nullptr && mHostWindow != nullptr && mHostWindow->WindowType() == platform::FourChar("iwnd")) {
    GridPointOfFraction(*image, fx1, fy1, ax, ay);
    GridPointOfFraction(*image, fx2, fy2, bx, by);
  }
  char text[256];
  std::snprintf(text, sizeof text, "LineTrace=%.1f \nAngle=%.2f\nx1,y1 = %ld,%ld\nx2,y2 = %ld,%ld",
                GetLength(false), GetAngle(), numeric::near(ax), numeric::near(ay), numeric::near(bx),
                numeric::near(by));
  return text;
}

void TLineTrace::Edit() {
  // The width is held between 1 and the image's longer side, then to the range of a short. On a
  // 512 by 300 image, 600 becomes 512.
  long w = PromptInteger("Line Trace Integration Width", width);
  if (w < 1) w = 1;
  if (image != nullptr) {
    const long largest = std::max(image->mData->mWidth, image->mData->mHeight);
    if (w > largest) w = largest;
  }
  width = static_cast<short>(std::min<long>(w, 32767));
  SetObjectRegion();
  if (mHostWindow != nullptr) mHostWindow->Update(DisplayRect());
  // Comes last, since the samples depend on the new width.
  SetTraceData();
}

bool TLineTrace::DoMouseRightClick(const platform::Point&, ToolType) {
  Edit();
  return true;
}

void TLineTrace::Shift(int dh, int dv) {
  // A refused shift leaves the fractions and the profile as they were.
  if (ShiftEndsWithin(dh, dv, DisplayRect())) {
    SetFractionsFromEnds();
    SetTraceData();
  }
  WriteLineInfo();
}

void TLineTrace::DoMouseDown(const platform::Point& p) {
  bounds = WindowLimit();
  // Grabbing end 1 swaps the ends, so the code below always drags end 2 and keeps end 1 fixed.
  if (TraceHandleSquare(x1, y1).Contains(p)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
    std::swap(fx1, fx2);
    std::swap(fy1, fy2);
  }
  if (!TraceHandleSquare(x2, y2).Contains(p)) {
    WriteLineInfo();
    return;
  }
  Select(true);
  const Rect oldRect = mObjectRect;
  // Tracking works in window coordinates. The matching call with false must follow before the
  // region or fractions are computed.
  ConvertEnds(true);
  TrackBand(true, [&](Point mouse) {
    FollowMouse(mouse);
    WriteInfoConverted();
  });
  ConvertEnds(false);
  SetObjectRegion();
  isValid = x1 != x2 || y1 != y2;
  if (isValid) {
    SetFractionsFromEnds();
    // Covers the place before the drag as well, so the old line is erased.
    UpdateOnWindow(platform::UnionRect(mObjectRect, oldRect));
    SetTraceData();
  }
  WriteLineInfo();
}

bool TLineTrace::DoMouseDown(const platform::Point& p, ToolType, bool doubleClick) {
  // An unselected trace leaves the click to others.
  if (!mSelected) return false;
  const Rect limit = WindowLimit();
  if (doubleClick) {
    Edit();
  } else if (InHandles(p)) {
    if (TraceHandleSquare(x1, y1).Contains(p)) {
      std::swap(x1, x2);
      std::swap(y1, y2);
      std::swap(fx1, fx2);
      std::swap(fy1, fy2);
    }
    if (!TraceHandleSquare(x2, y2).Contains(p)) return false;
    ConvertEnds(true);
    TrackBand(true, [&](Point mouse) {
      float nx = static_cast<float>(mouse.h), ny = static_cast<float>(mouse.v);
      // Shift snaps the moving end relative to the fixed end 1.
      if (platform::ShiftKeyDown()) {
        const TSnappedEnd end = SnapLineEnd(x1, y1, nx, ny);
        nx = end.x;
        ny = end.y;
      }
      if (nx == x2 && ny == y2) return;
      // The end is kept on the image, coordinate by coordinate.
      x2 = std::clamp(nx, static_cast<float>(limit.left), static_cast<float>(limit.right));
      y2 = std::clamp(ny, static_cast<float>(limit.top), static_cast<float>(limit.bottom));
      WriteInfoConverted();
    });
    ConvertEnds(false);
    SetFractionsFromEnds();
    UpdateOnWindow(DisplayRect());
    SetTraceData();
    WriteLineInfo();
    return true;
  } else {
    UpdateOnWindow(DisplayRect());
    TrackMove(p, limit);
    // Back to object coordinates first, because the fractions are measured against DisplayRect.
    ConvertEnds(false);
    SetFractionsFromEnds();
  }
  SetObjectRegion();
  UpdateOnWindow(DisplayRect());
  SetTraceData();
  return true;
}
