/*
 * Keeps a picture as a private 32-bit pixel copy, plus the drawing commands when it was built from
 * some, and puts it on a port scaled into mObjectRect. The constructors set up the pixels, the
 * rectangle and the natural size; after that, zooming and corner dragging change only the
 * rectangle, so repeated resizing never degrades the stored pixels. The natural size supplies the
 * proportions for a drag and the size a double click returns to. Each interactive change remembers
 * the old rectangle and passes it to RedrawArea, which refreshes old and new places together.
 */
#include "app/ui/TPicture.h"

#include "app/TObjectInfo.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/RecordedPicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

// The copy starts at (0, 0) whatever the position of the area, so a caller that needs the position
// must keep it itself.
std::unique_ptr<platform::TOffscreenWorld> CopyOf(const platform::TOffscreenWorld& source, const Rect& area) {
  auto copy = std::make_unique<platform::TOffscreenWorld>(MakeRect(0, 0, area.Width(), area.Height()), 32);
  platform::CopyBits(source.Port(), copy->Port(), area, copy->Bounds(), platform::TransferMode::Copy);
  return copy;
}

std::int32_t PictureNear(float x) { return static_cast<std::int32_t>(numeric::near(x)); }

// The corners in the order top-left, top-right, bottom-left, bottom-right.
std::array<Point, 4> PictureCorners(const Rect& r) {
  return {Point{r.left, r.top}, Point{r.right, r.top}, Point{r.left, r.bottom}, Point{r.right, r.bottom}};
}

Rect PictureGrown(const Rect& r, int by) { return MakeRect(r.left - by, r.top - by, r.right + by, r.bottom + by); }

}  // namespace

// The delegated constructor leaves the object on the world's own bounds; the rectangle is then
// moved to the copy's bounds, which start at (0, 0).
TPicture::TPicture(const platform::TOffscreenWorld& picture)
    : TPicture(picture.Bounds(), picture) {
  SetObjectRect(mPicture->Bounds());
}

TPicture::TPicture(const Rect& area, const platform::TOffscreenWorld& world) : mPicture(CopyOf(world, area)) {
  mObjectType = kPictureType;
  SetObjectRect(area);
  naturalWidth = area.Width();
  naturalHeight = area.Height();
}

namespace {

// The pixels kept beside a drawing, at its size up to this many on a side (a drawing may be
// far larger than anything worth holding as pixels).
constexpr int kMaxDrawingPixelSide = 2048;

// One scale serves both sides, so the proportions hold: a 4096 by 1024 frame gets scale 0.5 and
// becomes 2048 by 512. The lower limit of 1 keeps a very thin drawing from ending up with an empty
// side: 10000 by 2 would otherwise give a height of 0.
std::unique_ptr<platform::TOffscreenWorld> PixelsOfRecorded(const platform::TRecordedPicture& picture) {
  const Rect frame = picture.Frame();
  const int side = std::max(frame.Width(), frame.Height());
  const double scale = side > kMaxDrawingPixelSide ? static_cast<double>(kMaxDrawingPixelSide) / side : 1.0;
  const int width = std::max(1, static_cast<int>(frame.Width() * scale));
  const int height = std::max(1, static_cast<int>(frame.Height() * scale));
  auto world = std::make_unique<platform::TOffscreenWorld>(MakeRect(0, 0, width, height), 32);
  picture.Draw(world->Port(), world->Bounds());
  return world;
}

}  // namespace

// The picture must not be null, since it is dereferenced before the body runs. The delegated
// constructor takes its sizes from the pixels, which may have been reduced, so the rectangle and
// natural size are set again from the frame.
TPicture::TPicture(std::shared_ptr<const platform::TRecordedPicture> picture)
    : TPicture(*PixelsOfRecorded(*picture)) {
  const Rect frame = picture->Frame();
  SetObjectRect(MakeRect(0, 0, frame.Width(), frame.Height()));
  naturalWidth = frame.Width();
  naturalHeight = frame.Height();
  mRecorded = std::move(picture);
}

// The pixels are duplicated, while the drawing commands are shared, which is fine because they are
// held as const.
TPicture::TPicture(const TPicture* other)
    : TObject(other), mPicture(CopyOf(*other->mPicture, other->mPicture->Bounds())), mRecorded(other->mRecorded) {
  mObjectType = kPictureType;
  naturalWidth = mPicture->Bounds().Width();
  naturalHeight = mPicture->Bounds().Height();
  // A drawing's natural size is its own, whatever pixels are kept beside it.
  if (mRecorded) {
    naturalWidth = mRecorded->Frame().Width();
    naturalHeight = mRecorded->Frame().Height();
  }
}

TPicture::~TPicture() = default;

void TPicture::Draw(platform::TPort& port, bool) {
  if (mRecorded)
    mRecorded->Draw(port, GetObjectRect());
  else
    platform::CopyBits(mPicture->Port(), port, mPicture->Bounds(), GetObjectRect(), platform::TransferMode::Copy);
  if (!mSelected) return;
  port.ForeColor(platform::kRed);
  port.FrameRect(mObjectRect);
  port.ForeColor(platform::kGreen);
  // The squares reach 3 pixels beyond the rectangle; RedrawArea's margin has to stay larger than
  // that.
  for (const Point& c : PictureCorners(mObjectRect)) port.PaintRect(MakeRect(c.h - 3, c.v - 3, c.h + 3, c.v + 3));
  port.ForeColor(platform::kBlack);
}

TPicture* TPicture::Copy() const {
  auto* copy = new TPicture(this);
  copy->mInfo.reset();
  copy->mSelected = false;
  copy->mObjectList = mObjectList;
  copy->mWindow = mWindow;
  return copy;
}

bool TPicture::InHandles(const Point& p) const {
  if (!mSelected) return false;
  for (const Point& c : PictureCorners(mObjectRect))
    if (MakeRect(c.h - 2, c.v - 2, c.h + 2, c.v + 2).Contains(p)) return true;
  return false;
}

bool TPicture::InObject(const Point& p) const { return InHandles(p) || mObjectRect.Contains(p); }

// The magnification is a running product and is not derived from the rectangle. All four measures
// are taken before the assignment because r refers to mObjectRect itself. With edges 0 and 100 and
// a factor of 1.1, the centre is 50 and the width 110, giving edges -5 and 105.
void TPicture::ChangeMagnification(float f) {
  mMagnification *= f;
  const Rect& r = mObjectRect;
  const float cx = static_cast<float>(r.left + r.right) * 0.5f, cy = static_cast<float>(r.top + r.bottom) * 0.5f;
  const float w = static_cast<float>(r.right - r.left) * f, h = static_cast<float>(r.bottom - r.top) * f;
  mObjectRect = MakeRect(PictureNear(cx - 0.5f * w), PictureNear(cy - 0.5f * h), PictureNear(cx + 0.5f * w),
                         PictureNear(cy + 0.5f * h));
}

// A delta of 120 gives a factor of 1.25; a delta of -480 would give 0 and is held at 0.1.
bool TPicture::DoWheelEvent(const Point&, long delta) {
  // A large turn toward the user would make the factor zero or negative: the picture would
  // collapse or turn inside out.
  const float factor = std::max(1.0f + static_cast<float>(delta) / 480.0f, 0.1f);
  const Rect before = mObjectRect;
  ChangeMagnification(factor);
  RedrawArea(before);
  return true;
}

bool TPicture::DoMouseDown(const Point&, ToolType tool, bool doubleClick) {
  if (tool != kMagnifyingGlassTool) return false;
  const Rect before = mObjectRect;
  if (doubleClick) {
    mMagnification = 1.0f;
    const Rect r = mObjectRect;
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    mObjectRect = MakeRect(cx - naturalWidth / 2, cy - naturalHeight / 2, naturalWidth / 2 + cx, naturalHeight / 2 + cy);
  } else {
    const bool shift = platform::ShiftKeyDown(), option = platform::OptionKeyDown();
    // Option inverts the factor, so a click with it undoes a click without it, apart from rounding
    // to whole pixels.
    ChangeMagnification(option ? (shift ? 0.5f : 1.0f / 1.1f) : (shift ? 2.0f : 1.1f));
  }
  RedrawArea(before);
  return true;
}

// Both rectangles are needed: the old one to erase what the picture no longer covers, the new one
// to show it. The margin of 4 takes in the corner squares. An object whose window is not a TWindow
// redraws nothing.
void TPicture::RedrawArea(const Rect& before) {
  if (auto* window = dynamic_cast<TWindow*>(mWindow))
    window->Update(platform::UnionRect(PictureGrown(before, 4), PictureGrown(mObjectRect, 4)));
}

// Runs the whole drag before returning. It does nothing when p is on no corner, when there is no
// platform window to track in, or when the natural height is zero, which would break the division
// for the aspect. The magnification is left as it was.
void TPicture::DoMouseDown(const Point& p) {
  int corner = -1;
  const std::array<Point, 4> corners = PictureCorners(mObjectRect);
  for (int i = 0; i < 4 && corner < 0; ++i) {
    const Point& c = corners[static_cast<std::size_t>(i)];
    if (MakeRect(c.h - 2, c.v - 2, c.h + 2, c.v + 2).Contains(p)) corner = i;
  }
  auto* window = dynamic_cast<TWindow*>(mWindow);
  if (corner < 0 || window == nullptr || window->PlatformWindow() == nullptr || naturalHeight == 0) return;
  const float aspect = static_cast<float>(naturalWidth) / static_cast<float>(naturalHeight);
  auto height = static_cast<float>(mObjectRect.Height());
  const int cx = (mObjectRect.left + mObjectRect.right) / 2;
  const bool top = corner < 2, left = corner == 0 || corner == 2;
  // Top-left and bottom-right move along the falling diagonal, the others along the rising one.
  const bool falling = corner == 0 || corner == 3;
  // Only differences between mouse positions are used, so these coordinates need not share an
  // origin with p.
  Point last = platform::GetMouse(*window->PlatformWindow());
  platform::TrackMouse(*window->PlatformWindow(), [&](Point mouse) {
    const int dh = mouse.h - last.h, dv = mouse.v - last.v;
    last = mouse;
    // The larger movement is applied to both axes, keeping the step on a diagonal. For the
    // bottom-right corner, a move of (3, 5) becomes (5, 5) and is taken, while (5, -1) becomes (5,
    // -5) and is dropped. As last has already advanced, a dropped move is not made up later.
    const int m = std::max(std::abs(dh), std::abs(dv));
    const int sh = dh <= 0 ? -m : m, sv = dv <= 0 ? -m : m;
    if (m == 0 || (falling ? sh != sv : sh != -sv)) return;
    const auto s = static_cast<float>(sv);
    const Rect before = mObjectRect;
    Rect r = mObjectRect;
    if (!platform::OptionKeyDown()) {
      // The opposite corner stays fixed. Dragging the top-left corner up by 10 from a height of
      // 100 gives s = -10 and h = 110; with an aspect of 1.5 the left edge then lies 165 from the
      // right.
      const float h = top ? height - s : height + s;
      if (top)
        r.top = r.bottom - PictureNear(h);
      else
        r.bottom = r.top + PictureNear(h);
      if (left)
        r.left = r.right - PictureNear(h * aspect);
      else
        r.right = r.left + PictureNear(h * aspect);
    } else {
      // Both edges move by the same amount in opposite directions, so the height changes by twice
      // the step and the vertical centre stays put.
      if (top) {
        r.top += sv;
        r.bottom -= sv;
      } else {
        r.bottom += sv;
        r.top -= sv;
      }
      const int width = PictureNear(static_cast<float>(r.bottom - r.top) * aspect);
      // Uses the centre measured at the start of the drag, so rounding in one step does not push
      // the picture sideways in the next.
      r.left = PictureNear(static_cast<float>(cx) - 0.5f * static_cast<float>(width));
      r.right = r.left + width;
    }
    // A step that would shrink the picture to nothing or turn it over is not taken.
    if (r.Height() < 1 || r.Width() < 1) return;
    mObjectRect = r;
    // Follows the rectangle in both modes, so pressing or releasing Option in the middle of a drag
    // continues from the current height.
    height = static_cast<float>(r.Height());
    RedrawArea(before);
  });
}
