#pragma once
// The program's one log window, where Report writes. It exists from the first 'olgw' command
// until it is closed; while there is none, Report is silent. It scrolls on as text arrives,
// unless the reader scrolled back. Closing it never asks: the log is the program's record, not a
// document. Its text is selected, copied, saved and printed, but takes no typing, paste or edit.

#include <string_view>

#include "app/ui/TTextWindow.h"

class TLogWindow : public TTextWindow {
public:
  // Builds and shows the log window and makes it gLogWindow.
  TLogWindow();
  ~TLogWindow() override;

  // Brings the window forward when it is behind; the click then goes on to the text.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void OnCommandClose() override;
};

extern TLogWindow* gLogWindow;

// Appends to the log window (the sink of Report); nothing, and no events, without one.
void ReportToLogWindow(std::string_view text);
// Empties the log window, first saving it through the user's choice of file when saveContent
// is true. False (the log kept) when that save is cancelled or fails, or there is no log.
bool ClearLogWindow(bool saveContent);
