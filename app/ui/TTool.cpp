/*
 * Draws a tool button and keeps its enabled and selected state; drawing goes to whichever port is
 * current, so the owner must set its own first, and without a current port nothing is drawn.
 */
#include "app/ui/TTool.h"

#include "app/ui/TNibToolWindow.h"
#include "platform/ui/Port.h"

namespace {

void DrawIcon(platform::TPort& port, int icon, const platform::Rect& rect) {
  port.EraseRect(rect);
  const char* glyph = ToolIconGlyph(icon);
  // Centres the glyph: in a button 24 wide with its left at 48, a glyph 10 wide starts at 55.
  port.MoveTo(rect.left + (rect.Width() - port.StringWidth(glyph)) / 2, rect.bottom - 6);
  port.DrawString(glyph);
}

}  // namespace

TTool::TTool(std::int16_t iconID, std::int16_t toolType) : mToolType(toolType), mIconID(iconID) {}

TTool::TTool(const platform::Rect& bounds, std::int16_t iconID, std::int16_t toolType)
    : mToolRect(bounds), mIcon(iconID), mToolType(toolType), mIconID(iconID) {}

void TTool::Draw() {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  if (!mEnabled && mDisabledIcon != 0)
    DrawIcon(*port, mDisabledIcon, mToolRect);
  else if (mIcon != 0)
    DrawIcon(*port, mIcon, mToolRect);
  // Inverts the pixels just drawn, so it must come after the icon.
  if (mSelected && mIcon != 0) {
    port->InvertRect(mToolRect);
    port->FrameRect(mToolRect);
  }
}

void TTool::Activate(bool redraw) {
  mEnabled = true;
  if (redraw) Draw();
}

void TTool::DeActivate(bool redraw) {
  mEnabled = false;
  if (redraw) Draw();
}

void TTool::Select(bool on) {
  if (!mEnabled || mSelected == on) return;
  mSelected = on;
  Draw();
}
