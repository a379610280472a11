#include "app/ui/TStatusWindow.h"

#include <algorithm>
#include <functional>
#include <utility>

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
  const auto [first, second] = SplitStatusText(mText, bounds.Width() - 4, [&](std::string_view t) { return port.StringWidth(t); });
  port.MoveTo(2, second.empty() ? 20 : 12);
  port.DrawString(first);
  if (!second.empty()) {
    port.MoveTo(2, 24);
    port.DrawString(second);
  }
}

namespace {

// The longest head of the text within `width` pixels, on a character boundary.
std::size_t HeadThatFits(const std::string& text, int width, const std::function<int(std::string_view)>& measure) {
  std::size_t fits = 0;
  for (std::size_t n = 1; n <= text.size(); ++n) {
    const std::string head = platform::CutUtf8(text, n);
    if (head.size() < n) continue;  // inside a character
    if (measure(head) > width) break;
    fits = n;
  }
  return fits;
}

// The line as it is when it fits, else cut so that it fits with "…" after it.
std::string Elided(const std::string& line, int width, const std::function<int(std::string_view)>& measure) {
  if (measure(line) <= width) return line;
  static const std::string kEllipsis = "\u2026";
  std::string head = line.substr(0, HeadThatFits(line, width - measure(kEllipsis), measure));
  while (!head.empty() && head.back() == ' ') head.pop_back();
  return head + kEllipsis;
}

}  // namespace

std::pair<std::string, std::string> TStatusWindow::SplitStatusText(
    const std::string& text, int width, const std::function<int(std::string_view)>& measure) {
  if (const std::size_t brk = text.find('\n'); brk != std::string::npos) {
    std::string tail = text.substr(brk + 1);
    std::replace(tail.begin(), tail.end(), '\n', ' ');
    return {Elided(text.substr(0, brk), width, measure), Elided(tail, width, measure)};
  }
  if (measure(text) <= width) return {text, {}};
  // The longest head that fits; then back to the last blank in it, so that no word is cut in two
  // (a single word wider than the line is cut where it must be).
  const std::size_t fits = HeadThatFits(text, width, measure);
  std::size_t cut = fits;
  if (const std::size_t blank = text.rfind(' ', fits); blank != std::string::npos && blank > 0 && fits < text.size())
    cut = text[fits] == ' ' ? fits : blank;
  std::string head = text.substr(0, cut), tail = text.substr(cut);
  while (!head.empty() && head.back() == ' ') head.pop_back();
  while (!tail.empty() && tail.front() == ' ') tail.erase(tail.begin());
  return {head, Elided(tail, width, measure)};
}
