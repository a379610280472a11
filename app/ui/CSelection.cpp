/*
 * Draws and edits a selection, a rectangle or a parallelogram that leans by mAngle. The outline is
 * drawn in Xor mode, so drawing it again unchanged removes it, and the code must keep count of
 * what is on screen. DoMouseDown chooses a drag by the place pressed; a drag tracks the mouse
 * between BeginChange and EndChange and passes its new rectangles through SetShape. Handles and
 * hit outline are derived from mSelectionRect, so SetActiveHandles must follow a change of it.
 */
#include "app/ui/CSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/ui/TWindow.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

int Near(double x) { return static_cast<int>(numeric::near(static_cast<float>(x))); }

// The exponent of the largest power of two not above the larger extent, or nothing when both
// extents are 0.
std::optional<int> PowerOfTwoExponent(int dh, int dv) {
  std::optional<int> p;
  for (int extent : {dh, dv}) {
    // A zero extent is skipped because its logarithm is minus infinity, which has no int value.
    if (extent <= 0) continue;
    // Extents 100 and 40 give 6 and 5; the larger wins, so callers make a square of side 64.
    const int candidate = static_cast<int>(std::log(static_cast<double>(extent)) / std::log(2.0));
    p = p ? std::max(*p, candidate) : candidate;
  }
  return p;
}

Rect Square(int left, int top, int side) { return MakeRect(left, top, left + side, top + side); }

}  // namespace

// mLean is the horizontal shift per row of height: 0 at 90 degrees, 1 at 45. Nothing is drawn
// here.
CSelection::CSelection(TWindow* window, const platform::Rect* clip, float angle)
    : mOutline(platform::TRegion::FromRect(Rect{})),
      mAngle(angle),
      mLean(std::tan(DegreeToRad(90.0f - angle))),
      mWindow(window) {
  if (clip != nullptr) mClipRegion = std::make_unique<platform::TRegion>(platform::TRegion::FromRect(*clip));
}

CSelection::CSelection(const platform::Rect& rect, TWindow* window, float angle)
    : mSelectionRect(rect),
      mAngle(angle),
      mLean(std::tan(DegreeToRad(90.0f - angle))),
      mWindow(window) {
  // The outline goes first without handles, whose rectangles are computed by the next call.
  Draw(false);
  SetActiveHandles();
  DrawHandles();
}

// Drawing once more takes the Xor outline off the screen. The window is still used here, so it
// must outlive the selection.
CSelection::~CSelection() { Draw(mClipRegion == nullptr); }

platform::TPort* CSelection::DrawingPort() const {
  if (mWindow != nullptr && mWindow->PlatformWindow() != nullptr)
    return &mWindow->PlatformWindow()->Port();
  return platform::CurrentPort();
}

int CSelection::LeanDistance() const {
  if (mAngle == 90.0f) return 0;
  return Near(static_cast<float>(mSelectionRect.bottom - mSelectionRect.top) * mLean);
}

// The corners run clockwise from the top left, and DragCorner relies on that order. The rectangle
// 0, 0, 100, 40 with a lean distance of 40 gives (0,0), (60,0), (100,40) and (40,40).
std::vector<Point> CSelection::Vertices() const {
  const Rect& r = mSelectionRect;
  const int d = LeanDistance();
  return {{r.left, r.top}, {r.right - d, r.top}, {r.right, r.bottom}, {r.left + d, r.bottom}};
}

void CSelection::Draw(bool withHandles) {
  platform::TPort* port = DrawingPort();
  if (port == nullptr) return;
  const auto saved = port->SaveState();
  if (mClipRegion) port->SetClip(*mClipRegion);
  port->PenSize(2, 2);
  port->PenMode(platform::TransferMode::Xor);
  port->PenPattern(platform::kGrayPattern);
  if (mAngle != 90.0f) {
    const std::vector<Point> v = Vertices();
    port->MoveTo(v[0].h, v[0].v);
    for (int i : {1, 2, 3, 0}) port->LineTo(v[i].h, v[i].v);
  } else {
    port->FrameRect(mSelectionRect);
  }
  port->PenNormal();
  if (withHandles) DrawHandles();
  port->RestoreState(*saved);
}

// Inverting twice restores the pixels, so the same call shows and hides the handles. Old handles
// must be hidden before SetActiveHandles moves them.
void CSelection::DrawHandles() {
  platform::TPort* port = DrawingPort();
  if (port == nullptr) return;
  for (const Rect& handle : mHandleRects)
    if (!handle.IsEmpty()) port->InvertRect(handle);
  port->PenNormal();
}

// Uses plain red frames instead of Xor, so a second call does not remove them.
void CSelection::DrawSelection() {
  platform::TPort* port = DrawingPort();
  if (port == nullptr) return;
  const auto saved = port->SaveState();
  port->PenNormal();
  port->ForeColor(RGBred);
  port->FramePoly(Vertices());
  for (const Rect& handle : mHandleRects)
    if (!handle.IsEmpty()) port->FrameRect(handle);
  port->ForeColor(RGBblack);
  port->RestoreState(*saved);
}

void CSelection::Update(const platform::Rect& area) {
  const Rect inset = MakeRect(area.left + 1, area.top + 1, area.right - 1, area.bottom - 1);
  Update(platform::TRegion::FromRect(inset));
}

// Redraws the selection inside an area whose contents were just repainted. The clip is narrowed
// for the moment because drawing outside the area would erase the Xor outline still standing
// there.
void CSelection::Update(const platform::TRegion& area) {
  std::unique_ptr<platform::TRegion> own = std::move(mClipRegion);
  mClipRegion = std::make_unique<platform::TRegion>(own ? own->Intersected(area) : area);
  Draw(true);
  mClipRegion = std::move(own);
}

void CSelection::SetActiveHandles() {
  const Rect& r = mSelectionRect;
  const int d = LeanDistance();
  // A shape without width or height gets empty handles, which are neither drawn nor hit.
  if (r.left == r.right || r.top == r.bottom) {
    mHandleRects.fill(Rect{});
  } else {
    // Edge handles sit at the middle of the leaning edges. For the rectangle 0, 0, 100, 40 with d
    // = 40, the top one is at 30, the bottom one at 70, and the left and right ones at 20 and 80.
    const Point centres[8] = {{r.left, r.top},
                              {r.right - d, r.top},
                              {r.left + d, r.bottom},
                              {r.right, r.bottom},
                              {(r.right + r.left - d) / 2, r.top},
                              {r.left + d / 2, (r.bottom + r.top) / 2},
                              {(d + r.left + r.right) / 2, r.bottom},
                              {r.right - d / 2, (r.bottom + r.top) / 2}};
    for (int i = 0; i < 8; ++i)
      mHandleRects[static_cast<std::size_t>(i)] =
          MakeRect(centres[i].h - 3, centres[i].v - 3, centres[i].h + 3, centres[i].v + 3);
  }
  mOutline = mAngle == 90.0f ? platform::TRegion::FromRect(r)
                             : platform::TRegion::FromPolygon(Vertices());
}

bool CSelection::IsInSelection(const platform::Point& where) const {
  if (mOutline.Contains(where)) return true;
  // Handles reach 3 pixels beyond the outline, so they are tested separately.
  return std::any_of(mHandleRects.begin(), mHandleRects.end(),
                     [&](const Rect& handle) { return handle.Contains(where); });
}

// Changes the geometry without drawing; the outline on screen has to be dealt with by the caller.
void CSelection::Pan(int dh, int dv) {
  mSelectionRect = MakeRect(mSelectionRect.left + dh, mSelectionRect.top + dv,
                            mSelectionRect.right + dh, mSelectionRect.bottom + dv);
  SetActiveHandles();
}

// Scales about the rectangle's own centre, then moves it by dh and dv. Left 10 and right 50 with
// factor 1.5 and dh 5 become 5 and 65. Like Pan, it draws nothing.
void CSelection::Zoom(float factor, int dh, int dv) {
  Rect& r = mSelectionRect;
  const int width = static_cast<int>(static_cast<float>(r.right - r.left) * factor + 0.5);
  const int height = static_cast<int>(static_cast<float>(r.bottom - r.top) * factor + 0.5);
  const int left = (r.left + r.right) / 2 + dh - width / 2;
  const int top = (r.top + r.bottom) / 2 + dv - height / 2;
  r = MakeRect(left, top, left + width, top + height);
  SetActiveHandles();
}

void CSelection::DoMouseDown(const platform::Point& where, ToolType tool) {
  using Handler = void (CSelection::*)(const Point&);
  // Entry i serves mHandleRects[i], so this order must match the centres in SetActiveHandles.
  static constexpr Handler kHandles[8] = {
      &CSelection::DragTopLeft, &CSelection::DragTopRight, &CSelection::DragBottomLeft,
      &CSelection::DragBottomRight, &CSelection::DragTop, &CSelection::DragLeft,
      &CSelection::DragBottom, &CSelection::DragRight};
  // Handles overlap the outline and are tried first, so a press on one resizes instead of moving.
  // Where handles of a small selection overlap, corners win over edges.
  for (std::size_t i = 0; i < mHandleRects.size(); ++i) {
    if (mHandleRects[i].Contains(where)) {
      (this->*kHandles[i])(where);
      return;
    }
  }
  if (mOutline.Contains(where) && tool == kPointerTool)
    Shift(where);
  else
    Drag(where);
}

// Unlike DoMouseDown, this never starts a new selection: a press outside is ignored. The bounding
// rectangle is tested, so the empty corners beside a leaning shape also move it.
void CSelection::Modify(const platform::Point& where) {
  for (const Rect& handle : mHandleRects) {
    if (handle.Contains(where)) {
      DoMouseDown(where, kPointerTool);
      return;
    }
  }
  if (mSelectionRect.Contains(where)) Shift(where);
}

// The first call removes outline and handles, the second puts back the outline alone. That is the
// state SetShape expects during the drag.
void CSelection::BeginChange() {
  Draw(true);
  Draw(false);
}

// The last shape's outline is already on screen, so only the new handles are added.
void CSelection::EndChange() {
  SetActiveHandles();
  DrawHandles();
}

void TrackMouseMoves(TWindow* window, const std::function<void(platform::Point)>& step) {
  if (window == nullptr || window->PlatformWindow() == nullptr) return;
  Point last = platform::GetMouse(*window->PlatformWindow());
  platform::TrackMouse(*window->PlatformWindow(), [&](Point mouse) {
    // Calls without movement are dropped, which spares the Xor outline needless flicker.
    if (mouse == last) return;
    last = mouse;
    step(mouse);
  });
}

// The first Draw erases the old outline, so that must be on screen exactly once on entry; the new
// one then takes its place.
void CSelection::SetShape(const platform::Rect& rect) {
  Draw(false);
  mSelectionRect = rect;
  Draw(false);
}

void CSelection::Drag(const platform::Point& where) {
  BeginChange();
  const Point anchor = where;
  // A press without movement leaves this empty rectangle as the selection.
  SetShape(MakeRect(anchor.h, anchor.v, anchor.h, anchor.v));
  int previousPower = 0;
  TrackMouseMoves(mWindow, [&](Point mouse) {
    const int dh = std::abs(mouse.h - anchor.h);
    const int dv = std::abs(mouse.v - anchor.v);
    const int left = std::min(mouse.h, anchor.h);
    const int top = std::min(mouse.v, anchor.v);
    if (platform::ShiftKeyDown()) {
      SetShape(Square(left, top, std::max(dh, dv)));
    } else if (platform::OptionKeyDown()) {
      const std::optional<int> p = PowerOfTwoExponent(dh, dv);
      const int power = p.value_or(0);
      // With Option held the square changes only with the exponent: larger extents of 70 and 120
      // both keep side 64.
      if (power == previousPower) return;
      previousPower = power;
      SetShape(Square(left, top, p ? 1 << power : 0));
    } else {
      SetShape(MakeRect(left, top, std::max(mouse.h, anchor.h), std::max(mouse.v, anchor.v)));
    }
    WriteInfo();
  });
  EndChange();
}

void CSelection::DragCorner(Corner corner, const platform::Point& where) {
  BeginChange();
  const std::vector<Point> v = Vertices();
  // The dragged vertex and the one opposite it.
  const std::size_t dragged = corner == Corner::kTopLeft      ? 0
                              : corner == Corner::kTopRight   ? 1
                              : corner == Corner::kBottomRight ? 2
                                                               : 3;
  Point moving = v[dragged];
  // Two steps round the clockwise corners lead to the opposite one: bottom left, 3, gives 1, top
  // right.
  const Point fixed = v[(dragged + 2) % 4];
  Point previous = where;
  TrackMouseMoves(mWindow, [&](Point mouse) {
    if (mAngle == 90.0f) {
      // Adding mouse movements keeps the offset of the press within the handle, so the corner does
      // not jump to the pointer.
      moving.h += mouse.h - previous.h;
      moving.v += mouse.v - previous.v;
      previous = mouse;
      const int minH = std::min(moving.h, fixed.h), dh = std::abs(moving.h - fixed.h);
      const int minV = std::min(moving.v, fixed.v), dv = std::abs(moving.v - fixed.v);
      if (platform::ShiftKeyDown()) {
        const int s = std::max(dh, dv);
        // The square must end at the fixed corner. With fixed.h 100, dh 30 and dv 60, left is 40;
        // minH would be 70 and reach past it to 130.
        const int left = mouse.h < fixed.h ? fixed.h - s : minH;
        const int top = mouse.v < fixed.v ? fixed.v - s : minV;
        SetShape(Square(left, top, s));
      } else if (platform::OptionKeyDown()) {
        const std::optional<int> p = PowerOfTwoExponent(dh, dv);
        SetShape(Square(minH, minV, p ? 1 << *p : 0));
      } else {
        SetShape(MakeRect(minH, minV, std::max(moving.h, fixed.h), std::max(moving.v, fixed.v)));
      }
    } else {
      const Point m = mouse, f = fixed;
      const int e = Near(static_cast<float>(m.v - f.v) * mLean);
      // o is where the slanted line through the fixed corner crosses the mouse's row; it decides
      // left from right. With mLean 1, fixed (100,50) and mouse (60,90), e is 40 and o is 140. The
      // mouse is then the bottom left corner, and the rectangle becomes 20, 50, 140, 90.
      const int o = Near(static_cast<float>(f.h) + static_cast<float>(m.v - f.v) * mLean);
      if (m.h < o && m.v < f.v)
        SetShape(MakeRect(m.h, m.v, f.h, f.v));
      else if (m.h < o)
        SetShape(MakeRect(m.h - e, f.v, f.h + e, m.v));
      else if (m.v >= f.v)
        SetShape(MakeRect(f.h, f.v, m.h, m.v));
      else
        SetShape(MakeRect(f.h + e, m.v, m.h - e, f.v));
    }
    WriteInfo();
  });
  EndChange();
}

void CSelection::DragTopLeft(const platform::Point& where) { DragCorner(Corner::kTopLeft, where); }
void CSelection::DragTopRight(const platform::Point& where) { DragCorner(Corner::kTopRight, where); }
void CSelection::DragBottomLeft(const platform::Point& where) {
  DragCorner(Corner::kBottomLeft, where);
}
void CSelection::DragBottomRight(const platform::Point& where) {
  DragCorner(Corner::kBottomRight, where);
}

void CSelection::DragTop(const platform::Point& where) {
  BeginChange();
  // A copy is needed because SetShape overwrites the member; working from the start shape also
  // keeps rounding errors from adding up.
  const Rect r = mSelectionRect;
  const float height = static_cast<float>(r.bottom - r.top);
  // Length of the horizontal edges without the lean. The bottom edge stays fixed: 0, 0, 100, 40
  // with mLean 1 has width 60, and moving the top to 10 gives left 10. At 50 the shape flips below
  // that edge and becomes 40, 40, 110, 50.
  const float width = static_cast<float>(r.right - r.left) - height * mLean;
  const int bottomLeft = Near(static_cast<float>(r.left) + height * mLean);
  TrackMouseMoves(mWindow, [&](Point mouse) {
    const int t = r.top + mouse.v - where.v;
    if (t < r.bottom)
      SetShape(MakeRect(Near(r.right - width - (r.bottom - t) * mLean), t, r.right, r.bottom));
    else
      SetShape(MakeRect(bottomLeft, r.bottom, Near(bottomLeft + width + (t - r.bottom) * mLean), t));
    WriteInfo();
  });
  EndChange();
}

void CSelection::DragBottom(const platform::Point& where) {
  BeginChange();
  const Rect r = mSelectionRect;
  const float height = static_cast<float>(r.bottom - r.top);
  const float width = static_cast<float>(r.right - r.left) - height * mLean;
  // The top edge stays fixed here, and this is its right end. Dragging above it flips the shape so
  // that the old top edge becomes the bottom one.
  const int topRight = Near(static_cast<float>(r.right) - height * mLean);
  TrackMouseMoves(mWindow, [&](Point mouse) {
    const int b = r.bottom + mouse.v - where.v;
    if (b > r.top)
      SetShape(MakeRect(r.left, r.top, Near(r.left + width + (b - r.top) * mLean), b));
    else
      SetShape(MakeRect(Near(topRight - width - (r.top - b) * mLean), b, topRight, r.top));
    WriteInfo();
  });
  EndChange();
}

void CSelection::DragLeft(const platform::Point& where) {
  BeginChange();
  const Rect r = mSelectionRect;
  // Right end of the top edge, where the left side meets the right one. Beyond it the old right
  // side becomes the left: for 0 to 100 with topRight 60, l = 70 gives 60 to 110.
  const int topRight = Near(static_cast<float>(r.right) - static_cast<float>(r.bottom - r.top) * mLean);
  TrackMouseMoves(mWindow, [&](Point mouse) {
    const int l = r.left + mouse.h - where.h;
    if (l < topRight)
      SetShape(MakeRect(l, r.top, r.right, r.bottom));
    else
      SetShape(MakeRect(topRight, r.top, r.right + l - topRight, r.bottom));
    WriteInfo();
  });
  EndChange();
}

void CSelection::DragRight(const platform::Point& where) {
  BeginChange();
  const Rect r = mSelectionRect;
  // The mirrored limit: once the right side passes this column, the old left side becomes the
  // right one. For 0 to 100 with bottomLeft 40, rr = 30 gives -10 to 40.
  const int bottomLeft = Near(static_cast<float>(r.left) + static_cast<float>(r.bottom - r.top) * mLean);
  TrackMouseMoves(mWindow, [&](Point mouse) {
    const int rr = r.right + mouse.h - where.h;
    if (rr > bottomLeft)
      SetShape(MakeRect(r.left, r.top, rr, r.bottom));
    else
      SetShape(MakeRect(r.left + rr - bottomLeft, r.top, bottomLeft, r.bottom));
    WriteInfo();
  });
  EndChange();
}

void CSelection::Shift(const platform::Point& where) {
  BeginChange();
  Point previous = where;
  TrackMouseMoves(mWindow, [&](Point mouse) {
    // This refers to the live rectangle, already moved by earlier steps, so dh and dv must be
    // counted from the previous mouse position and not from the press.
    const Rect& r = mSelectionRect;
    const int dh = mouse.h - previous.h, dv = mouse.v - previous.v;
    previous = mouse;
    SetShape(MakeRect(r.left + dh, r.top + dv, r.right + dh, r.bottom + dv));
  });
  EndChange();
}
