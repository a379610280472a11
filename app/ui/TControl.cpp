/*
 * Draws a button and its shadow directly into a port, with the highlight done by swapping the
 * foreground and background colours.
 */
#include "app/ui/TControl.h"

#include "platform/ui/Port.h"

TControl::TControl(const platform::Rect& bounds_, const std::string& title_, Callback callback_)
    : title(title_.substr(0, 255)), bounds(bounds_), callback(callback_) {}

void TControl::Draw(platform::TPort& port) {
  const auto saved = port.SaveState();
  port.PenNormal();
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  port.PaintRect(platform::MakeRect(bounds.left + 2, bounds.top + 2, bounds.right + 2, bounds.bottom + 2));
  if (selected) {
    port.ForeColor(platform::kWhite);
    port.BackColor(platform::kBlack);
  }
  // Erasing fills with the background colour, so the swap above makes a selected face black. It
  // also covers the shadow except along the right and bottom edges.
  port.EraseRect(bounds);
  port.TextSize(9);
  const int width = port.StringWidth(title);
  // In a button 60 wide, a title 20 wide starts 20 from the left edge.
  port.MoveTo(bounds.left + (bounds.Width() - width) / 2, (bounds.top + bounds.bottom) / 2 + 4);
  port.DrawString(title);
  port.FrameRect(bounds);
  port.ForeColor(platform::kBlack);
  port.BackColor(platform::kWhite);
  port.RestoreState(*saved);
}

void TControl::Select(bool on, platform::TPort* port) {
  if (on == selected) return;
  selected = on;
  if (port != nullptr) Draw(*port);
}
