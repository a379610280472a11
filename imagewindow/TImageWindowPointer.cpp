// The image window's pointer tool: selecting, multi-selecting, moving and duplicating objects,
// handing clicks on handles and double clicks to them, editing the area selection (which feeds
// a live spectrum), resizing the zoomed image from its corners and panning.

#include "imagewindow/TImageWindow.h"
#include "imagewindow/ObjectPixels.h"

#include "app/TDisplayObjectList.h"
#include "app/TMessage.h"
#include "app/ui/CSelection.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TSelection.h"
#include "image/TImage.h"
#include "imagewindow/ImageWindowGeometry.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Point;
using platform::Rect;

// The order must match the zones array in DoPointerTool, whose index is passed to ResizeFromCorner
// as the corner.
enum Corner { kTopLeft = 0, kBottomLeft, kTopRight, kBottomRight };

// With Shift only the dominant axis of a move is kept.
void KeepDominantAxis(int& dx, int& dy) {
  // On a tie the vertical part is kept: (5, -5) becomes (0, -5).
  if (std::abs(dy) < std::abs(dx))
    dy = 0;
  else
    dx = 0;
}

}  // namespace

// Tries in turn an object under the click, the area selection, the image's corners and finally
// panning. With an object, its handles and its own click handling come before Shift selection and
// dragging.
void TImageWindow::DoPointerTool(platform::Point& p) {
  const bool doubleClick = ClickIsDouble(platform::DoubleClickTicks());
  TObject* firstSelected = FirstSelectedObject();
  mCurrentObject = firstSelected;
  // An already selected object that contains the point is preferred to whatever the list finds
  // there, so it can be dragged even where objects overlap.
  TObject* target = firstSelected != nullptr && firstSelected->InObject(p) ? firstSelected : mDisplayObjects->GetObject(p);

  // The target becomes the only selected object.
  const auto selectOnly = [&](TObject* object) {
    // Grows to cover each object that loses its selection, so that one Update by the caller
    // redraws them all.
    mChangedRect = object->GetObjectRect();
    for (int i = 0; i < mDisplayObjects->Count(); ++i) {
      TObject* other = mDisplayObjects->GetObject(i);
      if (!other->IsSelected()) continue;
      mChangedRect = platform::UnionRect(mChangedRect, other->GetObjectRect());
      other->Select(false);
    }
    if (Selection() != nullptr) Selection()->Select(false);
    mCurrentObject = nullptr;
    object->Select(true);
  };

  if (target != nullptr) {
    // On a handle the second test is skipped, and the object gets its one-argument DoMouseDown
    // below, once it is the only selected object. Elsewhere the object has already handled the
    // click when this branch is entered.
    if (target->InHandles(p) || target->DoMouseDown(p, kPointerTool, doubleClick)) {
      const bool onHandle = target->InHandles(p);
      selectOnly(target);
      if (onHandle) target->DoMouseDown(p);
      Update(platform::UnionRect(mChangedRect, target->GetObjectRect()));
      WriteObjectInfo(target);
      mCurrentObject = target;
      return;
    }
    // Shift on an object only toggles its selection; no drag follows.
    if (platform::ShiftKeyDown()) {
      target->Select(!target->IsSelected());
      Update(target->GetObjectRect());
      return;
    }
    if (PlatformWindow() == nullptr) return;
    if (!target->IsSelected()) {
      // One object moves; the others are deselected first.
      selectOnly(target);
      mCurrentObject = target;
      Update(mChangedRect);
      WriteObjectInfo(target);
      TObject* moving = target;
      // With Option the copy is dragged and the original stays behind, deselected.
      if (platform::OptionKeyDown()) {
        TObject* copy = target->Copy();
        target->Select(false);
        copy->Select(true);
        mDisplayObjects->AddObject(copy);
        copy->SetWindow(this);
        mCurrentObject = copy;
        moving = copy;
      }
      Point anchor = p;
      TrackMouseMoves(this, [&](Point mouse) {
        ScreenToObject(mouse);
        int dx = mouse.h - anchor.h, dy = mouse.v - anchor.v;
        if (platform::ShiftKeyDown()) KeepDominantAxis(dx, dy);
        if (dx == 0 && dy == 0) return;
        mChangedRect = moving->GetObjectRect();
        moving->Shift(dx, dy);
        // The anchor takes the full mouse position even when Shift dropped one axis. A step of (5,
        // 2) shifts by (5, 0), and the 2 is not made up later.
        anchor = mouse;
        // Joins the places before and after the shift, so the old drawing is cleared as well.
        mChangedRect = platform::UnionRect(mChangedRect, moving->GetObjectRect());
        Update(mChangedRect);
      });
      return;
    }
    // The target is selected: every selected object moves.
    if (platform::OptionKeyDown()) {
      // Collected before copying, because each copy is added to the same list already selected,
      // and a loop over the live list could copy the copies.
      std::vector<TObject*> originals;
      for (int i = 0; i < mDisplayObjects->Count(); ++i)
        if (mDisplayObjects->GetObject(i)->IsSelected()) originals.push_back(mDisplayObjects->GetObject(i));
      for (TObject* original : originals) {
        TObject* copy = original->Copy();
        original->Select(false);
        copy->Select(true);
        mDisplayObjects->AddObject(copy);
        copy->SetWindow(this);
        mCurrentObject = copy;
        MarkWorldChanged(original->GetObjectRect());
      }
    }
    Point anchor = p;
    TrackMouseMoves(this, [&](Point mouse) {
      ScreenToObject(mouse);
      int dx = mouse.h - anchor.h, dy = mouse.v - anchor.v;
      if (dx == 0 && dy == 0) return;
      mChangedRect = target->GetObjectRect();
      // Gathered afresh at each move from the current selection, so after an Option duplication
      // the copies move and the originals stay.
      std::vector<TObject*> moving;
      for (int i = 0; i < mDisplayObjects->Count(); ++i)
        if (TObject* object = mDisplayObjects->GetObject(i); object->IsSelected()) {
          mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
          moving.push_back(object);
        }
      if (platform::ShiftKeyDown()) KeepDominantAxis(dx, dy);
      for (TObject* object : moving) object->Shift(dx, dy);
      anchor = mouse;
      for (TObject* object : moving) mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
      Update(mChangedRect);
    });
    Update(mChangedRect);
    return;
  }

  // Nothing under the click. (Picking peaks into a selected peak list, and maxima of a volume,
  // come with peak lists and volumes.)
  mChangedRect = Rect{};
  // A click on no object deselects all objects, and their joint area is redrawn once after the
  // loop.
  for (int i = 0; i < mDisplayObjects->Count(); ++i) {
    TObject* object = mDisplayObjects->GetObject(i);
    if (!object->IsSelected()) continue;
    mChangedRect = platform::UnionRect(mChangedRect, object->GetObjectRect());
    object->Select(false);
  }
  mCurrentObject = nullptr;
  if (!mChangedRect.IsEmpty()) Update(mChangedRect);

  Point w = p;
  ImageToWindowPoint(w);
  if (!mImageRect.Contains(w)) return;
  const Point click = mLastClickWindowPoint;
  // A press inside the area selection reselects it and lets the user modify it. The test and
  // Modify take the window point, not the image point p.
  if (TSelection* selection = Selection(); selection != nullptr && selection->IsInSelection(click)) {
    DeSelectAllObjects();
    if (!selection->IsSelected()) selection->Select(true);
    DrawImage();
    selection->Modify(click);
    Draw();
    selection->ShowInfo();
    TMessage message{kSelectionChanged, this};
    BroadCastMessage(message);
    FeedLiveSpectrum();
    return;
  }
  // A press outside the area only deselects it; the selection itself stays in the window.
  if (TSelection* selection = Selection()) {
    if (selection->IsSelected()) selection->Select(false);
    Draw();
  }
  // Each corner is sensitive over 8 by 8 window pixels: with edges at 100 and 300, the right-hand
  // zones span 292 to 300 across.
  const Rect& r = mImageRect;
  const Rect zones[4] = {MakeRect(r.left, r.top, r.left + 8, r.top + 8), MakeRect(r.left, r.bottom - 8, r.left + 8, r.bottom),
                         MakeRect(r.right - 8, r.top, r.right, r.top + 8), MakeRect(r.right - 8, r.bottom - 8, r.right, r.bottom)};
  for (int corner = 0; corner < 4; ++corner)
    if (zones[corner].Contains(click)) {
      ResizeFromCorner(corner);
      return;
    }
  DoHandTool(p);
}

void TImageWindow::ResizeFromCorner(int corner) {
  if (PlatformWindow() == nullptr) return;
  const Rect world = GetDrawingBounds();
  // The lower bound of 1 prevents a division by zero for bounds without height.
  const float aspect = static_cast<float>(world.Width()) / static_cast<float>(std::max(world.Height(), 1));
  const auto W = static_cast<float>(world.Width());
  const int centre = (mImageRect.left + mImageRect.right) / 2;
  const bool top = corner == kTopLeft || corner == kTopRight;
  const bool left = corner == kTopLeft || corner == kBottomLeft;
  const bool mainDiagonal = corner == kTopLeft || corner == kBottomRight;
  int height = mImageRect.Height();
  Point previous = platform::GetMouse(*PlatformWindow());
  TrackMouseMoves(this, [&](Point mouse) {
    const int dx = mouse.h - previous.h, dy = mouse.v - previous.v;
    const int d = std::max(std::abs(dx), std::abs(dy));
    // The longer of the two movements sets the amount and dy its sign: (6, 4) gives 6 and (6, -4)
    // gives -6.
    const int s = dy > 0 ? d : -d;
    const bool sameSign = (dx > 0) == (dy > 0);
    // Only movement along the corner's own diagonal counts. previous is not advanced here, so
    // ignored movement adds up until it points the right way.
    if (s == 0 || sameSign != mainDiagonal) return;
    Rect r = mImageRect;
    double m = Zoom(), panX = PanX(), panY = PanY();
    if (!platform::OptionKeyDown()) {
      // Dragging down shrinks the image from a top corner and enlarges it from a bottom one:
      // height 200 and s = 10 give 190 or 210. The opposite edges stay fixed.
      const float newHeight = static_cast<float>(top ? height - s : height + s);
      // The image never shrinks below one pixel: the magnification stays positive.
      if (newHeight < 1) return;
      if (top)
        r.top = r.bottom - imagewindow::RoundToPixel(newHeight);
      else
        r.bottom = r.top + imagewindow::RoundToPixel(newHeight);
      const float newWidth = aspect * newHeight;
      if (left)
        r.left = r.right - imagewindow::RoundToPixel(newWidth);
      else
        r.right = r.left + imagewindow::RoundToPixel(newWidth);
      // The pan is the image's top left corner, so it changes only along edges that moved.
      if (left) panX = r.left;
      if (top) panY = r.top;
      // For bounds 400 wide and 200 high, a new height of 210 gives width 420 and zoom 1.05.
      m = newWidth / W;
    } else {
      // With Option the top and bottom edges move in opposite directions, so the height changes by
      // twice s and the middle stays in place. The width then follows from the aspect, around the
      // centre found at the start.
      if (top) {
        r.top += s;
        r.bottom -= s;
      } else {
        r.bottom += s;
        r.top -= s;
      }
      if (r.bottom - r.top < 1) return;
      const int width = imagewindow::RoundToPixel(static_cast<float>(r.bottom - r.top) * aspect);
      if (width < 1) return;
      r.left = imagewindow::RoundToPixel(static_cast<float>(centre) - static_cast<float>(width) / 2);
      r.right = r.left + width;
      panX = r.left;
      panY = r.top;
      m = static_cast<float>(width) / W;
    }
    previous = mouse;
    mImageRect = r;
    SetZoomAndPan(m, panX, panY);
    // Taken from the rounded rectangle, so the next move starts from the height actually shown.
    height = r.Height();
    Draw();
    PlatformWindow()->UpdateNow();
  });
}
