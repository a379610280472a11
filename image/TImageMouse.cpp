// An image as an object in a window: corner handles, magnification, the tools that act on it,
// keys that move or delete its line trace, and the display menu of complex images.

#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "app/TObjectWindow.h"
#include "numeric/Rounding.h"
#include "platform/EventRecords.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// Turns presses, keys and menu choices on an image into changes of its rectangle, line trace or
// complex display. One press handler drags a corner handle; the other dispatches on the current
// tool. The line trace is shared state: the plot tool replaces it, the pointer tool selects and
// drags it, and keys shift or delete it. Mouse tracking, modifier keys, menus and redrawing come
// from hooks that may be unset, in which case that step is skipped.
enum Corner { kTopLeft = 0, kTopRight, kBottomLeft, kBottomRight };

// The order must follow Corner, because DoMouseDown uses the array index as a Corner value.
std::array<platform::Point, 4> Corners(const platform::Rect& r) {
  return {platform::Point{r.left, r.top}, platform::Point{r.right, r.top},
          platform::Point{r.left, r.bottom}, platform::Point{r.right, r.bottom}};
}

bool InHandle(platform::Point corner, platform::Point p) {
  return platform::MakeRect(corner.h - 2, corner.v - 2, corner.h + 2, corner.v + 2).Contains(p);
}

std::int32_t Near(float x) { return static_cast<std::int32_t>(numeric::near(x)); }

void InvalidateArea(TObjectWindow* window, const platform::Rect& area) {
  if (const auto& invalidate = ImageDisplayHooks().invalidate; invalidate && window != nullptr)
    invalidate(window, area);
}

platform::Rect Grown(const platform::Rect& r, int by) {
  return platform::MakeRect(r.left - by, r.top - by, r.right + by, r.bottom + by);
}

platform::TModifiers Modifiers() {
  const auto& modifiers = ImageDisplayHooks().modifiers;
  return modifiers ? modifiers() : platform::TModifiers{};
}

}  // namespace

bool TImage::InHandles(const platform::Point& p) const {
  if (!mSelected) return false;
  for (const platform::Point& corner : Corners(mObjectRect))
    if (InHandle(corner, p)) return true;
  return false;
}

// Scales about the rectangle's centre and multiplies the factor into the running magnification. A
// width from 0 to 100 at factor 2 has centre 50 and becomes −50 to 150. Edges are rounded one by
// one, so zooming in and back out can end a unit off.
void TImage::ChangeMagnification(float factor) {
  mMagnification *= factor;
  const platform::Rect& r = mObjectRect;
  const float cx = static_cast<float>(r.left + r.right) / 2;
  const float cy = static_cast<float>(r.top + r.bottom) / 2;
  const float w = static_cast<float>(r.Width()) * factor;
  const float h = static_cast<float>(r.Height()) * factor;
  SetObjectRect(platform::MakeRect(Near(cx - w / 2), Near(cy - h / 2), Near(cx + w / 2),
                                   Near(cy + h / 2)));
}

void TImage::DoMouseDown(const platform::Point& p) {
  const auto& track = ImageDisplayHooks().trackMouse;
  if (!track || mHeight == 0) return;
  const float ratio = static_cast<float>(mWidth) / static_cast<float>(mHeight);
  // Taken once before the drag, so that rounding in successive steps cannot move the centre of an
  // option-drag.
  const std::int32_t cx = (mObjectRect.left + mObjectRect.right) / 2;
  std::int32_t hObj = mObjectRect.Height();
  const auto corners = Corners(mObjectRect);
  int corner = -1;
  for (int c = 0; c < 4 && corner < 0; ++c)
    if (InHandle(corners[static_cast<std::size_t>(c)], p)) corner = c;
  if (corner < 0) return;
  const bool top = corner == kTopLeft || corner == kTopRight;
  const bool left = corner == kTopLeft || corner == kBottomLeft;
  const bool mainDiagonal = corner == kTopLeft || corner == kBottomRight;
  platform::Point last = p;
  // The callback holds these locals by reference, so the hook has to finish calling it before it
  // returns.
  track(mWindow, [&](platform::Point now, const platform::TModifiers& keys) {
    const std::int32_t dh = now.h - last.h;
    const std::int32_t dv = now.v - last.v;
    const std::int32_t d = std::max(std::abs(dh), std::abs(dv));
    // Both axes take the larger movement with their own sign, and a zero movement counts as
    // negative. At the bottom right corner (3, 1) becomes (3, 3) and grows the image, (−5, 0)
    // becomes (−5, −5) and shrinks it, while (5, 0) becomes (5, −5) and is rejected.
    const std::int32_t sh = dh >= 1 ? d : -d;
    const std::int32_t sv = dv >= 1 ? d : -d;
    // A rejected step leaves last unchanged, so its movement adds to the next one.
    if (d == 0 || (mainDiagonal ? sh != sv : sh != -sv)) return;
    const platform::Rect old = mObjectRect;
    platform::Rect r = mObjectRect;
    if (!keys.option) {
      // The edges opposite the handle stay put. Height 100 at ratio 1.5, dragged out by 4, becomes
      // 104 high and 156 wide.
      const float newHeight = static_cast<float>(top ? hObj - sv : hObj + sv);
      if (top)
        r.top = r.bottom - Near(newHeight);
      else
        r.bottom = r.top + Near(newHeight);
      if (left)
        r.left = r.right - Near(newHeight * ratio);
      else
        r.right = r.left + Near(newHeight * ratio);
    } else {
      // With option held both horizontal edges move by sv in opposite directions, so the height
      // changes by twice the drag and the vertical centre stays.
      if (top) {
        r.top += sv;
        r.bottom -= sv;
      } else {
        r.bottom += sv;
        r.top -= sv;
      }
      const std::int32_t w = Near(static_cast<float>(r.Height()) * ratio);
      r.left = Near(static_cast<float>(cx) - static_cast<float>(w) / 2);
      r.right = r.left + w;
    }
    SetObjectRect(r);
    hObj = r.Height();
    // Handles reach 2 beyond the corners, so the repaint area is grown past them; it spans both
    // rectangles to clear the old outline.
    const platform::Rect a = Grown(old, 4);
    const platform::Rect b = Grown(r, 4);
    InvalidateArea(mWindow, platform::MakeRect(std::min(a.left, b.left), std::min(a.top, b.top),
                                           std::max(a.right, b.right), std::max(a.bottom, b.bottom)));
    last = now;
  });
}

bool TImage::DoMouseDown(const platform::Point& p, ToolType tool, bool doubleClick) {
  switch (tool) {
    case kPointerTool: {
      if (mLineTrace && mLineTrace->InObject(p)) {
        mLineTrace->Select(true);
        mLineTrace->DoMouseDown(p, tool, doubleClick);
        mLineTrace->Select(true);
        return true;
      }
      if (mLineTrace) {
        mLineTrace->Select(false);
        InvalidateArea(mWindow, mObjectRect);
      }
      if (!doubleClick) return false;
      // The copy is shown in a window of its own, which owns it.
      DisplayInNewWindow(std::unique_ptr<TImage>(Copy()));
      return true;
    }
    case kMagnifyingGlassTool: {
      // A double click returns to one unit per pixel about the same centre. For width 101 in a
      // rectangle from 0 to 300 the centre is 150 and the left edge 150 − 50 = 100.
      if (doubleClick) {
        mMagnification = 1.0f;
        const auto w = static_cast<std::int32_t>(mWidth);
        const auto h = static_cast<std::int32_t>(mHeight);
        const std::int32_t left = (mObjectRect.left + mObjectRect.right) / 2 - w / 2;
        const std::int32_t top = (mObjectRect.top + mObjectRect.bottom) / 2 - h / 2;
        SetObjectRect(platform::MakeRect(left, top, left + w, top + h));
        return true;
      }
      const platform::TModifiers keys = Modifiers();
      float factor = 1.1f;
      if (keys.shift && keys.option)
        factor = 0.5f;
      else if (keys.shift)
        factor = 2.0f;
      else if (keys.option)
        factor = 1.0f / 1.1f;
      ChangeMagnification(factor);
      return true;
    }
    case kPlotTool: {
      // The second press of a double click returns before the reset, which keeps the trace made by
      // the first.
      if (doubleClick) return true;
      if (mLineTrace) {
        mLineTrace.reset();
        InvalidateArea(mWindow, mObjectRect);
      }
      if (const auto& draw = ImageDisplayHooks().drawLineTrace) mLineTrace = draw(*this, p);
      return true;
    }
    case kHandTool:
      return true;
    default:
      return false;
  }
}

bool TImage::DoKeyDown(const platform::TKeyEvent& key) {
  if (!mLineTrace) return false;
  switch (key.charCode) {
    case 8:
      mLineTrace.reset();
      return true;
    case 28: mLineTrace->Shift(-1, 0); return true;
    case 29: mLineTrace->Shift(1, 0); return true;
    case 30: mLineTrace->Shift(0, -1); return true;
    case 31: mLineTrace->Shift(0, 1); return true;
    case 'x':
      if ((mObjectType == kImageType && key.modifiers.command) ||
          mObjectType == platform::FourChar("simg")) {
        mLineTrace.reset();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool TImage::DoMouseRightClick(const platform::Point& where, ToolType) {
  if (!mData->mIsComplex) return gEventCreatedNewWindow;
  gEventCreatedNewWindow = false;
  const auto& popUp = ImageDisplayHooks().popUpMenu;
  if (!popUp) return false;
  const int item = popUp("main", "ComplexDisplay", static_cast<int>(mComplexDisplay), where);
  // Items 1 to 5 are cast straight to ComplexDisplay, so the menu order and the enum values must
  // agree.
  if (item >= 1 && item <= 5) {
    if (item != static_cast<int>(mComplexDisplay)) {
      mComplexDisplay = static_cast<ComplexDisplay>(item);
      // Another part has another range; without recomputing, a linear real-space display would
      // keep the limits surveyed for the previous part.
      Update(true);
      DrawImageDisplaySettings(this, true);
      if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mWindow != nullptr)
        redraw(*this);
    }
    return false;
  }
  if (item < 7 || item > 11) return false;
  auto part = std::make_unique<TImage>(this, nullptr);
  TArray& a = *part->mData;
  const char* prefix = "";
  switch (item) {
    case 7: a.RealPart(false); prefix = "Real Part of "; break;
    case 8: a.ImaginaryPart(false); prefix = "Imaginary Part of "; break;
    case 9: a.Modulus(false); prefix = "Modulus of "; break;
    case 10: a.Intensity(false); prefix = "Modulus Square of "; break;
    default: a.Phase(false); prefix = "Phase of "; break;
  }
  a.ResetStatistics();
  part->mIsComplex = false;
  part->mFixedLimits = false;
  part->mComplexDisplay = ComplexDisplay::kModulus;
  part->mContrast = 1.0f;
  part->mBrightness = 0.5f;
  part->mInverseIsReal = true;
  // Phases can lie below −1, where the log(v + 1) taken for a transform's logarithmic display has
  // no value.
  if (item == 11) part->mLogDisplay = false;
  part->SetName(prefix + mName);
  DisplayInNewWindow(std::move(part));
  gEventCreatedNewWindow = true;
  return true;
}
