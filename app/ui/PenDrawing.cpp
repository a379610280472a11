/*
 * Thin wrappers that look up the current port on each call and draw with its pen, so no port is
 * kept between calls. Pen position and text mode live in the port and carry over from one call to
 * the next.
 */
#include "app/ui/PenDrawing.h"

#include "platform/ui/Port.h"

void TLine(int x1, int y1, int x2, int y2) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  // The pen is left at (x2, y2), where a following drawstring would start.
  port->MoveTo(x1, y1);
  port->LineTo(x2, y2);
}

void DrawLine(int x1, int y1, int x2, int y2) { TLine(x1, y1, x2, y2); }

void DrawCross(int x, int y) {
  TLine(x - 2, y, x + 2, y);
  TLine(x, y - 2, x, y + 2);
}

void DrawCircle(std::int32_t x, std::int32_t y, std::int32_t r) {
  if (platform::TPort* port = platform::CurrentPort())
    port->FrameOval(platform::MakeRect(x - r, y - r, x + r, y + r));
}

void EraseArea(int left, int top, int right, int bottom) {
  if (platform::TPort* port = platform::CurrentPort())
    port->EraseRect(platform::MakeRect(left, top, right, bottom));
}

void TText(int x, int y, std::string_view text) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  // Copy mode is not reset afterwards, so later text on this port is drawn with it too.
  port->TextMode(platform::TransferMode::Copy);
  port->MoveTo(x, y);
  port->DrawString(text);
}

void drawstring(std::string_view text) {
  if (platform::TPort* port = platform::CurrentPort()) port->DrawString(text);
}

int stringwidth(std::string_view text) {
  const platform::TPort* port = platform::CurrentPort();
  return port != nullptr ? port->StringWidth(text) : 0;
}
