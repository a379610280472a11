/*
 * Draws and tracks the layer bar: a left arrow, a middle field with the layer's label, and a right
 * arrow. LayerBarPartRect supplies the rectangles for both painting and hit testing, so the two
 * agree. Track changes mValue through an arrow or the pop-up menu and redraws; mHighlight carries
 * the pressed look from Track to DrawPart.
 */
#include "builder/ui/TLayerControl.h"

#include <algorithm>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace qrvs::builder {
namespace {

constexpr platform::RGBColor kFieldGround{56797, 56797, 56797};

// An arrowhead 8 pixels high, pointing left or right, centred in the 16-pixel square.
void DrawArrowIcon(platform::TPort& port, const platform::Rect& r, bool left) {
  port.ForeColor(platform::kWhite);
  port.PaintRect(r);
  port.ForeColor(platform::kBlack);
  // In a square from 0 to 16, cv is 7. The left arrow has its tip at 4 and its base at 10, the
  // right one its tip at 11 and its base at 5, mirror images of each other.
  const std::int32_t cv = r.top + (r.Height() - 1) / 2;
  const std::int32_t tip = left ? r.left + 4 : r.right - 5;
  const std::int32_t base = left ? r.left + 10 : r.right - 11;
  port.PaintPoly({{tip, cv}, {base, cv - 4}, {base, cv + 4}});
}

}  // namespace

TLayerControl::TLayerControl(platform::TPlatformWindow& window, const platform::Rect& bounds)
    : mWindow(window), mBounds(bounds) {}

// The maximum is at least 1, which keeps the bounds of std::clamp in order. With value 5, a
// maximum of 3 lowers the value to 3, and a maximum of 0 makes both 1.
void TLayerControl::SetMaximum(std::int32_t maximum) {
  mMaximum = std::max(maximum, 1);
  mValue = std::clamp(mValue, 1, mMaximum);
}

void TLayerControl::SetValue(std::int32_t value) { mValue = std::clamp(value, 1, mMaximum); }

void TLayerControl::Draw(TLayerBarPart part) {
  if (!mVisible) return;
  platform::TPort& port = mWindow.Port();
  const auto saved = port.SaveState();
  port.ClipRect(mBounds);
  port.PenNormal();
  port.TextFont("geneva");
  port.TextSize(10);
  port.TextFace(platform::kPlainText);
  // The label follows the value; a value without a menu item keeps the old text.
  if (mValue == 1)
    mLabel = "All Layers";
  else if (mMenu != nullptr && mValue <= mMenu->ItemCount())
    mLabel = mMenu->ItemText(mValue);
  // kNone stands for the whole bar; Track passes a single arrow to repaint only that.
  if (part == TLayerBarPart::kNone) {
    for (TLayerBarPart p : {TLayerBarPart::kLeftArrow, TLayerBarPart::kMiddle, TLayerBarPart::kRightArrow})
      DrawPart(port, p);
  } else {
    DrawPart(port, part);
  }
  port.RestoreState(*saved);
}

void TLayerControl::DrawPart(platform::TPort& port, TLayerBarPart part) {
  const platform::Rect r = LayerBarPartRect(mBounds, part);
  if (r.IsEmpty()) return;
  if (part == TLayerBarPart::kMiddle) {
    port.ForeColor(kFieldGround);
    port.PaintRect(r);
    port.ForeColor(platform::kBlack);
    port.MoveTo(r.left + 4, r.bottom - 4);
    port.DrawString(mLabel);
  } else {
    DrawArrowIcon(port, r, part == TLayerBarPart::kLeftArrow);
  }
  // Inverted before the frame is drawn, so the frame is black in both looks.
  if (mHighlight) port.InvertRect(r);
  port.ForeColor(platform::kBlack);
  port.FrameRect(r);
}

// Handles a press until the button is released. True means the arrow was released inside itself or
// the menu was shown, even if the value stayed the same; false means nothing was done.
bool TLayerControl::Track(TLayerBarPart part, platform::Point start) {
  if (part == TLayerBarPart::kLeftArrow || part == TLayerBarPart::kRightArrow) {
    const platform::Rect r = LayerBarPartRect(mBounds, part);
    platform::TPort& port = mWindow.Port();
    mHighlight = true;
    Draw(part);
    bool pressedLook = true;
    // Leaving the arrow while the button is down shows it released; coming back, pressed.
    auto follow = [&](platform::Point p) {
      // Equal means the look already fits the mouse position, so only crossing the edge inverts. A
      // second inversion restores the first, but each one also flips the frame, which is therefore
      // drawn again.
      if (r.Contains(p) == pressedLook) return;
      const auto saved = port.SaveState();
      port.ClipRect(mBounds);
      port.PenNormal();
      port.InvertRect(r);
      port.FrameRect(r);
      port.RestoreState(*saved);
      pressedLook = !pressedLook;
    };
    const std::vector<platform::Point> path = platform::TrackMouse(mWindow, follow);
    // The last tracked point counts as the release, or the press itself when the mouse reported no
    // movement.
    const platform::Point release = path.empty() ? start : path.back();
    mHighlight = false;
    if (!r.Contains(release)) {
      Draw(part);
      return false;
    }
    mValue = StepLayerBar(mValue, mMaximum, part);
    // The whole bar is drawn, because the label in the middle changes with the value.
    Draw();
    return true;
  }
  if (mMenu == nullptr || mMenu->ItemCount() < 1) return false;
  const platform::Rect field = LayerBarPartRect(mBounds, TLayerBarPart::kMiddle);
  std::vector<std::string> items;
  std::vector<platform::TPopUpItemState> states;
  // Menu items count from 1 and an item's number is the layer value, so the current value is the
  // ticked item.
  for (int i = 1; i <= mMenu->ItemCount(); ++i) {
    items.push_back(mMenu->ItemText(i));
    states.push_back({true, i == mValue});
  }
  const int chosen = platform::PopUpMenu("main", "LayerMenu", items, states, mValue,
                                         mWindow.LocalToGlobal({field.left, field.top}));
  // A result outside the items keeps the value. The menu may be longer than the maximum allows:
  // with five items and a maximum of 3, choosing 5 gives 3.
  if (chosen >= 1 && chosen <= static_cast<int>(items.size())) mValue = std::min(chosen, mMaximum);
  mHighlight = false;
  Draw();
  return true;
}

}  // namespace qrvs::builder
