#include "app/ui/TStatusWindow.h"

#include <algorithm>

#include "platform/ui/Port.h"
#include "platform/Str255.h"

TStatusWindow* gStatusWindow = nullptr;

TStatusWindow::TStatusWindow() : TFloatingPalette("Status", 208, 28), mText("IDLE") { Draw(); }

TStatusWindow::~TStatusWindow() {
  if (gStatusWindow == this) gStatusWindow = nullptr;
}

void TStatusWindow::SetText(std::string_view text) { mText = platform::CutToStr255(text); }

void TStatusWindow::Draw() {
  if (!mDrawEnabled || PlatformWindow() == nullptr) return;
  platform::TPort& port = PlatformWindow()->Port();
  const platform::Rect bounds = port.Bounds();
  port.EraseRect(bounds);
  port.ForeColor({65535, 0, 0});
  port.TextSize(9);
  const int textWidth = port.StringWidth(mText);
  if (textWidth < bounds.Width()) {
    port.MoveTo(2, 20);
    port.DrawString(mText);
  } else {
    // Four pixels a character is the width the split allows for; cut on a character boundary.
    const int length = static_cast<int>(mText.size());
    const int first = std::clamp(length - (textWidth - bounds.Width()) / 4, 0, length);
    const std::string head = platform::CutUtf8(mText, static_cast<std::size_t>(first));
    port.MoveTo(2, 12);
    port.DrawString(head);
    port.MoveTo(2, 24);
    port.DrawString(std::string_view(mText).substr(head.size()));
  }
}
