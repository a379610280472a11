/*
 * Lets the user draw, move and resize a rectangular selection with the mouse. The rectangle is
 * held twice: mSelectionRect in image pixels is the lasting one, mScreenRect is its place in the
 * window, converted through the host window. DoMouseDown, Modify and DoConstrainedMouseDown try
 * the handles first, then a move; only DoMouseDown starts a new rectangle. The tracking loops
 * erase the XOR band by drawing it again, change both rectangles and redraw, so mScreenRect must
 * not change while its band is showing. EndDrag then rebuilds handles and object shape.
 */
#include "app/ui/TSelection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/TObjectInfo.h"
#include "app/ui/CSelection.h"
#include "app/ui/Checks.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TWindow.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kRed{65535, 0, 0};
constexpr platform::RGBColor kGreen{0, 65535, 0};
constexpr platform::FourCharCode kImageWindowType = platform::FourChar("iwnd");

// Orders the two corners, so a drag up or to the left still gives left ≤ right and top ≤ bottom.
Rect Spanned(Point a, Point b) {
  return MakeRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

// Crops edge by edge and keeps no size. The rectangle has to overlap the limit: 110..120 against
// 0..100 would come out as 110..100, with its edges crossed.
Rect Clamped(Rect r, const Rect& limit) {
  r.left = std::max(r.left, limit.left);
  r.top = std::max(r.top, limit.top);
  r.right = std::min(r.right, limit.right);
  r.bottom = std::min(r.bottom, limit.bottom);
  return r;
}

// The rectangle mirrored about p (p ± |m − p| on each axis), clamped symmetrically: an edge
// beyond the limit is set to the limit and the opposite edge to its mirror image about p.
Rect MirroredClamped(Point p, Point m, const Rect& limit) {
  const int ex = std::abs(m.h - p.h), ey = std::abs(m.v - p.v);
  Rect r = MakeRect(p.h - ex, p.v - ey, p.h + ex, p.v + ey);
  // With p at 30, the mouse at 80 and a limit of 0..100, the mirrored span is -20..80; left
  // becomes 0 and right 60, still centred on 30. For p inside the limit a correction only shrinks
  // the span, so a later one cannot push an earlier edge out again.
  if (r.left < limit.left) {
    r.left = limit.left;
    r.right = 2 * p.h - r.left;
  }
  if (r.right > limit.right) {
    r.right = limit.right;
    r.left = 2 * p.h - r.right;
  }
  if (r.top < limit.top) {
    r.top = limit.top;
    r.bottom = 2 * p.v - r.top;
  }
  if (r.bottom > limit.bottom) {
    r.bottom = limit.bottom;
    r.top = 2 * p.v - r.bottom;
  }
  return r;
}

// ⌊log2 x⌋ as the program computes it: ln x over the single-precision ln 2, rounded to single
// precision and truncated, so exact powers of two give their exponent. Nothing for x ≤ 0.
std::optional<int> Log2Floor(int x) {
  if (x <= 0) return std::nullopt;
  const float ln2 = std::log(2.0f);
  // The cast to float has to come before the truncation. For 8 the double quotient lies just below
  // 3 and would truncate to 2; rounded to single precision it is 3.
  return static_cast<int>(static_cast<float>(std::log(static_cast<double>(x)) / ln2));
}

// The larger exponent of the two extents; -1 when neither is positive (a square of side 0).
int PowerOfTwoExponent(int width, int height) {
  const std::optional<int> a = Log2Floor(width), b = Log2Floor(height);
  if (!a && !b) return -1;
  // An extent that is not positive counts as -1 and loses to the other. 100 by 30 gives exponents
  // 6 and 4, hence 6 and a side of 64, which may be longer than the shorter extent.
  return std::max(a.value_or(-1), b.value_or(-1));
}

int SideOfExponent(int n) { return n < 0 ? 0 : static_cast<int>(std::pow(2.0, n)); }

}  // namespace

// A limit given along with a window also becomes the clip region for the drags; otherwise
// mClipRegion stays null and the port keeps its own clip. Without a window the limit argument is
// ignored and the widest 16-bit range stands in, so clamping has practically no effect.
TSelection::TSelection(TWindow* window, const platform::Rect* limit) : mHostWindow(window) {
  mObjectType = kRectangleType;
  SetInfo("Selection");
  if (window != nullptr) {
    mLimitRect = window->GetImageWindowRect();
    if (limit != nullptr) {
      mLimitRect = *limit;
      mClipRegion = std::make_unique<platform::TRegion>(platform::TRegion::FromRect(*limit));
    }
  } else {
    mLimitRect = MakeRect(-32767, -32767, 32767, 32767);
  }
}

TSelection::TSelection(const platform::Rect& rect, TWindow* window)
    : mSelectionRect(rect), mHostWindow(window) {
  mObjectType = kRectangleType;
  SetInfo("Selection");
  mScreenRect = rect;
  // Has to come before SetActiveHandles, which places the handles from mScreenRect. Without a
  // window the conversion changes nothing and both rectangles are equal.
  SelectionToScreen(mScreenRect);
  mObjectRect = mScreenRect;
  mLimitRect = window != nullptr ? window->GetImageWindowRect() : MakeRect(-32767, -32767, 32767, 32767);
  mObjectRegion = platform::TRegion::FromRect(rect);
  SetActiveHandles();
}

// Nothing is drawn here: the window redraws its content after it replaces or drops a selection.
TSelection::~TSelection() = default;

// Null when there is no window or it has no platform window yet; DrawBand and TClipScope then do
// nothing, and the geometry still works.
platform::TPort* TSelection::WindowPort() const {
  if (mHostWindow == nullptr || mHostWindow->PlatformWindow() == nullptr) return nullptr;
  return &mHostWindow->PlatformWindow()->Port();
}

// Draw uses XOR, so a second call with the same mScreenRect removes the band. Calls therefore come
// in pairs around a change. The press methods clear mSelected first, which keeps the handles out
// of the band.
void TSelection::DrawBand() {
  if (platform::TPort* port = WindowPort()) Draw(*port, false);
}

void TSelection::RefreshLimit() {
  // Only image windows have their limit read again at a press; for them this replaces a limit
  // given to the constructor. Other windows keep the limit they were built with.
  if (mHostWindow != nullptr && mHostWindow->WindowType() == kImageWindowType)
    mLimitRect = mHostWindow->GetImageWindowRect();
}

// Derives the screen rectangle afresh from the image pixels, because the window's mapping may have
// changed since the last drag and hit tests need the present place.
void TSelection::PrepareMouse() {
  RefreshLimit();
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
}

// Asked again during tracking, so pressing or releasing Control in the middle of a drag switches
// centring at once.
bool TSelection::IsCentred() const {
  return platform::ControlKeyDown() || mConstraint == SelectionConstraint::kCentered ||
         mConstraint == SelectionConstraint::kCenteredAspectRatio;
}

// ---- Queries -------------------------------------------------------------------------------

bool TSelection::IsNullSelection() const {
  return mSelectionRect.Width() == 0 || mSelectionRect.Height() == 0;
}

bool TSelection::IsInside(const platform::Point& pixel) const { return mSelectionRect.Contains(pixel); }

bool TSelection::IsInSelection(const platform::Point& where) {
  // The interior counts only while the selection is selected. Otherwise it can be picked by a
  // handle, which also selects it, or by the band of 4 around its frame: for a span of 10..50 that
  // is outside 14..46 but within 6..54.
  if (mScreenRect.Contains(where) && mSelected) return true;
  for (const Rect& handle : mHandles)
    if (handle.Contains(where)) {
      Select(true);
      return true;
    }
  const Rect& s = mScreenRect;
  const Rect grown = MakeRect(s.left - 4, s.top - 4, s.right + 4, s.bottom + 4);
  const Rect shrunk = MakeRect(s.left + 4, s.top + 4, s.right - 4, s.bottom - 4);
  return grown.Contains(where) && !shrunk.Contains(where);
}

std::string TSelection::GetObjectInfoText() const {
  const Rect& r = mSelectionRect;
  char text[256];
  std::snprintf(text, sizeof text, "Selection: \nW=%d H=%d\nRect(T,L,B,R):\n%d,%d,%d,%d", r.Width(),
                r.Height(), r.top, r.left, r.bottom, r.right);
  return text;
}

void TSelection::ShowInfo() { WriteObjectInfo(this); }
void TSelection::WriteInfo() { WriteObjectInfo(this); }

SelectionGeometry TSelection::GetGeometry() const {
  SelectionGeometry geometry;
  geometry.type = mObjectType;
  geometry.rect = mSelectionRect;
  return geometry;
}

// ---- Conversions ---------------------------------------------------------------------------

void TSelection::SelectionToScreen(platform::Rect& r) const {
  if (mHostWindow != nullptr) mHostWindow->ObjectToScreen(r);
}

void TSelection::ScreenToSelection(platform::Rect& r) const {
  if (mHostWindow == nullptr) return;
  // The touching tests need the screen coordinates, which the conversion overwrites.
  const Rect before = r;
  mHostWindow->ScreenToObject(r);
  int w = 0, h = 0;
  mHostWindow->GetImageSize(w, h);
  // Without an image there is no border to snap to, so the plain conversion stands.
  if (w <= 0 || h <= 0) return;
  if (before.left == mLimitRect.left) {
    r.right -= r.left;
    r.left = 0;
  }
  if (before.top == mLimitRect.top) {
    r.bottom -= r.top;
    r.top = 0;
  }
  // Bottom and right are tested after top and left, so they win when a rectangle touches both
  // opposite borders.
  if (before.bottom == mLimitRect.bottom) {
    r.top = h - r.Height();
    r.bottom = h;
  }
  if (before.right == mLimitRect.right) {
    r.left = w - r.Width();
    r.right = w;
  }
}

// Moves the rectangle without resizing it: -10..30 in a limit of 0..100 becomes 0..40. One larger
// than the limit ends flush with the right or bottom edge, since those tests come last.
void TSelection::SlideInsideLimit(platform::Rect& r) const {
  const Rect& l = mLimitRect;
  const int w = r.Width(), h = r.Height();
  if (r.left < l.left) r = MakeRect(l.left, r.top, l.left + w, r.bottom);
  if (r.top < l.top) r = MakeRect(r.left, l.top, r.right, l.top + h);
  if (r.right > l.right) r = MakeRect(l.right - w, r.top, l.right, r.bottom);
  if (r.bottom > l.bottom) r = MakeRect(r.left, l.bottom - h, r.right, l.bottom);
}

void TSelection::SetObjectShape(const platform::Rect& r) {
  mObjectRect = r;
  mObjectRegion = platform::TRegion::FromRect(r);
}

// ---- Geometry ------------------------------------------------------------------------------

void TSelection::SetActiveHandles() {
  const Rect& r = mScreenRect;
  // An empty selection gets empty handles, which the drawing methods skip.
  if (r.Width() == 0 || r.Height() == 0) {
    mHandles.fill(Rect{});
    return;
  }
  const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
  // The order is shared with kHandlers in DragHandleAt: index i here must be the handle that
  // handler i drags. The corners come first, so they win over the edge handles where these overlap
  // on a small selection.
  const Point anchors[8] = {{r.left, r.top},  {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom},
                            {midX, r.top},    {r.left, midY},   {midX, r.bottom},   {r.right, midY}};
  for (std::size_t i = 0; i < mHandles.size(); ++i)
    mHandles[i] = MakeRect(anchors[i].h - 3, anchors[i].v - 3, anchors[i].h + 3, anchors[i].v + 3);
}

void TSelection::Shift(int dh, int dv) {
  // The size in image pixels is remembered because the trip to the screen and back can round it to
  // another value.
  const int w = mSelectionRect.Width(), h = mSelectionRect.Height();
  mSelectionRect = MakeRect(mSelectionRect.left + dh, mSelectionRect.top + dv, mSelectionRect.right + dh,
                            mSelectionRect.bottom + dv);
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
  const Rect before = mScreenRect;
  SlideInsideLimit(mScreenRect);
  // Only a rectangle that had to slide is converted back. Its new corner is taken from the screen
  // and the remembered size put on it, so repeated shifts at a border do not shrink or grow the
  // selection.
  if (!(mScreenRect == before)) {
    Rect r = mScreenRect;
    ScreenToSelection(r);
    mSelectionRect = MakeRect(r.left, r.top, r.left + w, r.top + h);
    mScreenRect = mSelectionRect;
    SelectionToScreen(mScreenRect);
  }
  SetObjectShape(mSelectionRect);
  WriteInfo();
}

// Scales about the centre and then moves by dh and dv, rounding the sizes to the nearest pixel. A
// span of 10..30 with factor 1.5 and no offset gets width 30 about centre 20, so 5..35.
void TSelection::Zoom(float factor, int dh, int dv) {
  Rect& r = mSelectionRect;
  const int width = static_cast<int>(static_cast<float>(r.Width()) * factor + 0.5f);
  const int height = static_cast<int>(static_cast<float>(r.Height()) * factor + 0.5f);
  const int left = (r.left + r.right) / 2 + dh - width / 2;
  const int top = (r.top + r.bottom) / 2 + dv - height / 2;
  r = MakeRect(left, top, left + width, top + height);
  SetActiveHandles();
}

// ---- Drawing -------------------------------------------------------------------------------

void TSelection::Draw(platform::TPort& port, bool) {
  const auto saved = port.SaveState();
  port.PenSize(2, 2);
  // XOR makes the frame its own eraser, which DrawBand relies on; the gray pattern and the pen
  // state are put back at the end.
  port.PenMode(platform::TransferMode::Xor);
  port.PenPattern(platform::kGrayPattern);
  port.FrameRect(mScreenRect);
  port.PenNormal();
  if (mSelected) DrawHandles(port);
  port.RestoreState(*saved);
}

// XOR again: painting the same handles twice removes them, so mHandles must not change between the
// two calls.
void TSelection::DrawHandles(platform::TPort& port) {
  const auto saved = port.SaveState();
  port.PenSize(2, 2);
  port.PenMode(platform::TransferMode::Xor);
  port.PenPattern(platform::kBlackPattern);
  for (const Rect& handle : mHandles)
    if (!handle.IsEmpty()) port.PaintRect(handle);
  port.RestoreState(*saved);
}

// Paints in solid colour, so unlike Draw it cannot be undone by a second call and belongs to a
// redraw of the content. It first brings the screen rectangle, handles and object shape in line
// with mSelectionRect. With inImagePixels the port is taken to use image coordinates.
void TSelection::DrawSelection(platform::TPort& port, bool inImagePixels) {
  mScreenRect = mSelectionRect;
  SelectionToScreen(mScreenRect);
  SetActiveHandles();
  SetObjectShape(mSelectionRect);
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor(kRed);
  port.PenSize(2, 2);
  port.FrameRect(inImagePixels ? mSelectionRect : mScreenRect);
  if (mSelected) {
    port.ForeColor(kGreen);
    // A copy, because the conversion below must not alter the stored handles, which stay in screen
    // coordinates for hit testing.
    for (Rect handle : mHandles) {
      if (handle.IsEmpty()) continue;
      if (inImagePixels) ScreenToSelection(handle);
      port.PaintRect(handle);
    }
  }
  port.ForeColor(platform::kBlack);
  port.RestoreState(*saved);
}

// ---- Mouse ---------------------------------------------------------------------------------

bool TSelection::DragHandleAt(const platform::Point& where) {
  using Handler = void (TSelection::*)(const Point&);
  // Must keep the order of the anchors in SetActiveHandles. The first handle that contains the
  // point takes the drag, and the call returns only once the tracking is over.
  static constexpr Handler kHandlers[8] = {
      &TSelection::DragTopLeft, &TSelection::DragTopRight, &TSelection::DragBottomLeft,
      &TSelection::DragBottomRight, &TSelection::DragTop, &TSelection::DragLeft,
      &TSelection::DragBottom, &TSelection::DragRight};
  for (std::size_t i = 0; i < mHandles.size(); ++i)
    if (mHandles[i].Contains(where)) {
      (this->*kHandlers[i])(where);
      return true;
    }
  return false;
}

// Saves the port's clip even when no clip is given, so the destructor can restore it in either
// case; a null port makes both ends do nothing.
TSelection::TClipScope::TClipScope(platform::TPort* port, const platform::TRegion* clip) : mPort(port) {
  if (mPort == nullptr) return;
  mSaved = mPort->GetClip();
  if (clip != nullptr) mPort->SetClip(*clip);
}

TSelection::TClipScope::~TClipScope() {
  if (mPort != nullptr) mPort->SetClip(mSaved);
}

// Call it after both rectangles have their final values, since the handles follow mScreenRect and
// the object shape follows mSelectionRect.
void TSelection::EndDrag() {
  SetActiveHandles();
  SetObjectShape(mSelectionRect);
  if (!IsNullSelection()) mSelected = true;
}

void TSelection::DoMouseDown(const platform::Point& where) {
  PrepareMouse();
  {
    // The inner block ends before mSelected is set again, so the port has its old clip back by
    // then.
    TClipScope clip(WindowPort(), mClipRegion.get());
    mSelected = false;
    // A constraint stays in mConstraint after DoConstrainedMouseDown; an ordinary press has to
    // clear it or the next drag would still obey it.
    mConstraint = SelectionConstraint::kNoConstraint;
    // Handles are tested before the interior because they straddle the frame: a press on the inner
    // half of one would otherwise move the selection.
    if (!DragHandleAt(where)) {
      if (mScreenRect.Contains(where))
        Shift(where);
      else
        Drag(where);
    }
  }
  mSelected = true;
}

// Changes an existing selection only: nothing happens unless it is selected, and a press off the
// handles moves it, wherever it lands. The constraint of an earlier constrained press still
// applies.
void TSelection::Modify(const platform::Point& where) {
  if (!mSelected) return;
  PrepareMouse();
  {
    TClipScope clip(WindowPort(), mClipRegion.get());
    mSelected = false;
    if (!DragHandleAt(where)) Shift(where);
  }
  mSelected = true;
}

// Resizes by a handle or moves from the interior, but never starts a new rectangle. A press
// elsewhere leaves the rectangle alone and gives mSelected its former value back.
void TSelection::DoConstrainedMouseDown(const platform::Point& where, SelectionConstraint constraint) {
  RefreshLimit();
  TClipScope clip(WindowPort(), mClipRegion.get());
  mConstraint = constraint;
  const bool wasSelected = mSelected;
  mSelected = false;
  bool dragged = DragHandleAt(where);
  if (!dragged && mScreenRect.Contains(where)) {
    Shift(where);
    dragged = true;
  }
  mSelected = dragged || wasSelected;
}

void TSelection::Drag(const platform::Point& where) {
  const Point p = where;
  RefreshLimit();
  // Starts with an empty band at the press point and draws it, so that the first erase in the loop
  // has a counterpart.
  mScreenRect = MakeRect(p.h, p.v, p.h, p.v);
  DrawBand();
  // The limit in image pixels, against which the power-of-two squares are tested.
  Rect limit = mLimitRect;
  ScreenToSelection(limit);
  int lastPower = 0;
  TrackMouseMoves(mHostWindow, [&](Point m) {
    const bool centred = IsCentred();
    if (platform::ShiftKeyDown()) {
      DrawBand();
      Rect r;
      if (!centred) {
        const Rect span = Clamped(Spanned(p, m), mLimitRect);
        // Shift makes a square from the shorter extent, growing from the press point towards the
        // mouse: from (10,10) to (50,30) the span is 40 by 20, giving 10..30 on both axes.
        const int side = std::min(span.Width(), span.Height());
        r.left = m.h < p.h ? p.h - side : p.h;
        r.right = r.left + side;
        r.top = m.v < p.v ? p.v - side : p.v;
        r.bottom = r.top + side;
      } else {
        const Rect mirrored = MirroredClamped(p, m, mLimitRect);
        const int half = std::min(mirrored.Width(), mirrored.Height()) / 2;
        r = MakeRect(p.h - half, p.v - half, p.h + half, p.v + half);
      }
      const int s = std::max(r.Width(), r.Height());
      mScreenRect = MakeRect(r.left, r.top, r.left + s, r.top + s);
      mSelectionRect = mScreenRect;
      ScreenToSelection(mSelectionRect);
      // Width and height can round differently in the conversion, so the height is set from the
      // width to keep the square exact in image pixels.
      mSelectionRect.bottom = mSelectionRect.top + mSelectionRect.Width();
      DrawBand();
    } else if (!platform::OptionKeyDown()) {
      DrawBand();
      mScreenRect = centred ? MirroredClamped(p, m, mLimitRect) : Clamped(Spanned(p, m), mLimitRect);
      Point topLeft{mScreenRect.left, mScreenRect.top}, bottomRight{mScreenRect.right, mScreenRect.bottom};
      if (mHostWindow != nullptr) {
        mHostWindow->ScreenToObject(topLeft);
        mHostWindow->ScreenToObject(bottomRight);
      }
      mSelectionRect = MakeRect(topLeft.h, topLeft.v, bottomRight.h, bottomRight.v);
      DrawBand();
    } else {
      // Kept in a local, since the old band is still showing and mScreenRect is needed to erase
      // it.
      const Rect r = centred ? MirroredClamped(p, m, mLimitRect) : Clamped(Spanned(p, m), mLimitRect);
      Point topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
      if (mHostWindow != nullptr) {
        mHostWindow->ScreenToObject(topLeft);
        mHostWindow->ScreenToObject(bottomRight);
      }
      const int n = PowerOfTwoExponent(bottomRight.h - topLeft.h, bottomRight.v - topLeft.v);
      // While the exponent stays the same the square does too. The return comes before the erasing
      // DrawBand, so the band on screen remains paired.
      if (n == lastPower) return;
      DrawBand();
      const int side = SideOfExponent(n);
      const Rect square = MakeRect(topLeft.h, topLeft.v, topLeft.h + side, topLeft.v + side);
      // The square may end on the image's right or bottom edge.
      if (RectInRect(square, limit)) {
        mSelectionRect = square;
        mScreenRect = square;
        SelectionToScreen(mScreenRect);
      }
      DrawBand();
      lastPower = n;
    }
    WriteInfo();
  });
  EndDrag();
}

void TSelection::Shift(const platform::Point& where) {
  // The size before the move, restored after tracking, because conversions at a zoom may round it
  // differently from place to place.
  const int imageW = mSelectionRect.Width(), imageH = mSelectionRect.Height();
  // Puts the band up for the first erase in the loop.
  DrawBand();
  Point previous = where;
  int w = 0, h = 0;
  if (mHostWindow != nullptr) mHostWindow->GetImageSize(w, h);
  const bool noImage = mHostWindow == nullptr || (w == 0 && h == 0);
  TrackMouseMoves(mHostWindow, [&](Point m) {
    DrawBand();
    mScreenRect = MakeRect(mScreenRect.left + m.h - previous.h, mScreenRect.top + m.v - previous.v,
                           mScreenRect.right + m.h - previous.h, mScreenRect.bottom + m.v - previous.v);
    previous = m;
    // Without an image size the limit on the screen holds the rectangle; with one, the image's own
    // width and height do.
    if (noImage) {
      SlideInsideLimit(mScreenRect);
      mSelectionRect = mScreenRect;
      ScreenToSelection(mSelectionRect);
    } else {
      mSelectionRect = mScreenRect;
      ScreenToSelection(mSelectionRect);
      // In an image 256 wide, a selection 40 wide that reaches 230..270 is set back to 216..256.
      // During tracking only right and bottom are held this way; left and top are corrected after
      // the release.
      if (mSelectionRect.right > w) {
        mSelectionRect = MakeRect(w - imageW, mSelectionRect.top, w, mSelectionRect.bottom);
        mScreenRect = mSelectionRect;
        SelectionToScreen(mScreenRect);
      }
      if (mSelectionRect.bottom > h) {
        mSelectionRect = MakeRect(mSelectionRect.left, h - imageH, mSelectionRect.right, h);
        mScreenRect = mSelectionRect;
        SelectionToScreen(mScreenRect);
      }
      // The screen rectangle may just have been corrected, so the image pixels are taken from it
      // once more and the two agree when the band is drawn.
      mSelectionRect = mScreenRect;
      ScreenToSelection(mSelectionRect);
    }
    DrawBand();
    WriteInfo();
  });
  Rect r = mScreenRect;
  ScreenToSelection(r);
  // Keeps the corner where the drag ended and gives the selection its former pixel size, dropping
  // rounding picked up on the way.
  mSelectionRect = MakeRect(r.left, r.top, r.left + imageW, r.top + imageH);
  const auto follow = [&] {
    mScreenRect = mSelectionRect;
    SelectionToScreen(mScreenRect);
  };
  if (w > 0 && h > 0) {
    if (mSelectionRect.right > w) mSelectionRect = MakeRect(w - imageW, mSelectionRect.top, w, mSelectionRect.bottom);
    if (mSelectionRect.bottom > h) mSelectionRect = MakeRect(mSelectionRect.left, h - imageH, mSelectionRect.right, h);
    follow();
  }
  // Left and top come after right and bottom, so a selection larger than the image ends up
  // starting at 0.
  if (mSelectionRect.left < 0) {
    mSelectionRect = MakeRect(0, mSelectionRect.top, imageW, mSelectionRect.bottom);
    follow();
  }
  if (mSelectionRect.top < 0) {
    mSelectionRect = MakeRect(mSelectionRect.left, 0, mSelectionRect.right, imageH);
    follow();
  }
  WriteInfo();
  EndDrag();
}

void TSelection::DragEdge(Edge edge, const platform::Point& where) {
  const Rect start = mScreenRect;
  const int cx = (start.left + start.right) / 2, cy = (start.top + start.bottom) / 2;
  // The proportion at the start of the drag; a height of 0 counts as 1:1 to avoid dividing by
  // zero.
  const float aspect = start.Height() != 0 ? static_cast<float>(start.Width()) / static_cast<float>(start.Height()) : 1.0f;
  const bool vertical = edge == Edge::kTop || edge == Edge::kBottom;
  int moving = edge == Edge::kTop ? start.top : edge == Edge::kBottom ? start.bottom
               : edge == Edge::kLeft ? start.left : start.right;
  const int fixed = edge == Edge::kTop ? start.bottom : edge == Edge::kBottom ? start.top
                    : edge == Edge::kLeft ? start.right : start.left;
  DrawBand();
  Point previous = where;
  TrackMouseMoves(mHostWindow, [&](Point m) {
    const int d = vertical ? m.v - previous.v : m.h - previous.h;
    previous = m;
    if (d == 0) return;
    DrawBand();
    // The moving edge adds up the mouse steps unclamped, and only lo and hi are cropped. After the
    // mouse has run past the limit, the edge stays put until the mouse has come back the same
    // distance.
    moving += d;
    // The edge may cross its opposite: a top of 20 moved down by 50 against a bottom of 60 gives
    // 60..70.
    int lo = std::min(moving, fixed), hi = std::max(moving, fixed);
    lo = std::max(lo, vertical ? mLimitRect.top : mLimitRect.left);
    hi = std::min(hi, vertical ? mLimitRect.bottom : mLimitRect.right);
    Rect r = mScreenRect;
    if (vertical) {
      r.top = lo;
      r.bottom = hi;
    } else {
      r.left = lo;
      r.right = hi;
    }
    // Uses the distance between the dragged edge and the fixed one as the new extent and lays it
    // about the original centre. With kCenteredAspectRatio the other extent follows: from 80 by
    // 40, a height of 30 gives a width of 60.
    if (IsCentred()) {
      const int extent = hi - lo;
      int other = vertical ? r.Width() : r.Height();
      if (mConstraint == SelectionConstraint::kCenteredAspectRatio)
        other = vertical ? static_cast<int>(static_cast<float>(extent) * aspect)
                         : static_cast<int>(static_cast<float>(extent) / aspect);
      const int width = vertical ? other : extent, height = vertical ? extent : other;
      r.left = cx - width / 2;
      r.right = r.left + width;
      r.top = cy - height / 2;
      r.bottom = r.top + height;
    }
    mScreenRect = r;
    mSelectionRect = r;
    ScreenToSelection(mSelectionRect);
    DrawBand();
    WriteInfo();
  });
  EndDrag();
}

void TSelection::DragCorner(Corner corner, const platform::Point& where) {
  const Rect start = mScreenRect;
  const int cx = (start.left + start.right) / 2, cy = (start.top + start.bottom) / 2;
  const float aspect = start.Height() != 0 ? static_cast<float>(start.Width()) / static_cast<float>(start.Height()) : 1.0f;
  const bool left = corner == Corner::kTopLeft || corner == Corner::kBottomLeft;
  const bool top = corner == Corner::kTopLeft || corner == Corner::kTopRight;
  Point dragged{left ? start.left : start.right, top ? start.top : start.bottom};
  Point fixed{left ? start.right : start.left, top ? start.bottom : start.top};
  // The fixed corner's image pixel, taken once before tracking, so power-of-two squares stay
  // anchored to the same pixel.
  Point fixedImage = fixed;
  if (mHostWindow != nullptr) mHostWindow->ScreenToObject(fixedImage);
  Rect limit = mLimitRect;
  ScreenToSelection(limit);
  DrawBand();
  Point previous = where;
  TrackMouseMoves(mHostWindow, [&](Point m) {
    DrawBand();
    const int dh = m.h - previous.h, dv = m.v - previous.v;
    previous = m;
    dragged.h += dh;
    dragged.v += dv;
    const bool centred = IsCentred();
    if (centred) {
      // The opposite corner moves by the same step the other way: a span of 10..50 whose right
      // edge moves by 10 becomes 0..60, and its centre stays at 30.
      fixed.h -= dh;
      fixed.v -= dv;
    }
    Rect r = Clamped(Spanned(dragged, fixed), mLimitRect);
    const bool shift = platform::ShiftKeyDown();
    if (shift) {
      const int side = std::min(r.Width(), r.Height());
      if (m.h < fixed.h) {
        r.left = fixed.h - side;
        r.right = fixed.h;
      } else {
        r.left = fixed.h;
        r.right = fixed.h + side;
      }
      if (m.v < fixed.v) {
        r.top = fixed.v - side;
        r.bottom = fixed.v;
      } else {
        r.top = fixed.v;
        r.bottom = fixed.v + side;
      }
    }
    Point topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
    if (mHostWindow != nullptr) {
      mHostWindow->ScreenToObject(topLeft);
      mHostWindow->ScreenToObject(bottomRight);
    }
    // The free rectangle is stored first; the branches below replace it where a modifier or
    // constraint asks for another shape.
    mScreenRect = r;
    mSelectionRect = r;
    ScreenToSelection(mSelectionRect);
    // The branches rank the rules: Shift or a kept proportion comes before a power of two, and
    // plain centring is last.
    if (shift || mConstraint == SelectionConstraint::kKeepAspectRatio ||
        mConstraint == SelectionConstraint::kCenteredAspectRatio) {
      int w = r.Width();
      const int h = r.Height();
      // The height leads and the width follows: with a proportion of 2, a height of 30 gives a
      // width of 60. Under Shift the rectangle is already square and keeps its width.
      if (!shift) w = static_cast<int>(static_cast<float>(h) * aspect);
      Rect s;
      if (centred) {
        // Laid about the centre from the start of the drag, because cropping at the limit can
        // leave r off centre.
        s = MakeRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
      } else {
        s.left = dragged.h < fixed.h ? fixed.h - w : fixed.h;
        s.right = s.left + w;
        s.top = dragged.v < fixed.v ? fixed.v - h : fixed.v;
        s.bottom = s.top + h;
      }
      mScreenRect = s;
      mSelectionRect = s;
      ScreenToSelection(mSelectionRect);
      if (shift) mSelectionRect.bottom = mSelectionRect.top + mSelectionRect.Width();
    } else if (platform::OptionKeyDown() || mConstraint == SelectionConstraint::kPowerOfTwo) {
      const int side = SideOfExponent(PowerOfTwoExponent(bottomRight.h - topLeft.h, bottomRight.v - topLeft.v));
      Rect square;
      square.left = dragged.h < fixed.h ? fixedImage.h - side : fixedImage.h;
      square.right = square.left + side;
      square.top = dragged.v < fixed.v ? fixedImage.v - side : fixedImage.v;
      square.bottom = square.top + side;
      // When the square does not fit, the free rectangle stored above remains, whereas Drag keeps
      // its last square.
      if (RectInRect(square, limit)) {
        mSelectionRect = square;
        mScreenRect = square;
        SelectionToScreen(mScreenRect);
      }
    } else if (centred) {
      const int w = r.Width(), h = r.Height();
      mScreenRect = MakeRect(cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h);
      mSelectionRect = mScreenRect;
      ScreenToSelection(mSelectionRect);
    }
    DrawBand();
    WriteInfo();
  });
  EndDrag();
}

// These eight share one signature so that DragHandleAt can call them through its table; the work
// is done in DragCorner and DragEdge.
void TSelection::DragTopLeft(const platform::Point& where) { DragCorner(Corner::kTopLeft, where); }
void TSelection::DragTopRight(const platform::Point& where) { DragCorner(Corner::kTopRight, where); }
void TSelection::DragBottomLeft(const platform::Point& where) { DragCorner(Corner::kBottomLeft, where); }
void TSelection::DragBottomRight(const platform::Point& where) { DragCorner(Corner::kBottomRight, where); }
void TSelection::DragTop(const platform::Point& where) { DragEdge(Edge::kTop, where); }
void TSelection::DragLeft(const platform::Point& where) { DragEdge(Edge::kLeft, where); }
void TSelection::DragBottom(const platform::Point& where) { DragEdge(Edge::kBottom, where); }
void TSelection::DragRight(const platform::Point& where) { DragEdge(Edge::kRight, where); }
