#pragma once
// The one-line status window: what a long computation is doing, "IDLE" when nothing runs.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "app/ui/TFloatingPalette.h"

class TStatusWindow : public TFloatingPalette {
public:
  TStatusWindow();
  ~TStatusWindow() override;

  // Cut to 255 bytes; not drawn until the next update.
  void SetText(std::string_view text);
  const std::string& Text() const { return mText; }
  // Red 9-point text; a text wider than the window, or one with a line break, is split over two
  // lines.
  void Draw() override;
  // The two lines of a text `width` pixels wide at most (measured by `measure`): split at its
  // first line break, else between words; the second is empty when the text fits on one. A line
  // still too wide ends in "…" where it is cut, so that no text is cut unseen.
  static std::pair<std::string, std::string> SplitStatusText(const std::string& text, int width,
                                                             const std::function<int(std::string_view)>& measure);

private:
  std::string mText;
};

extern TStatusWindow* gStatusWindow;
