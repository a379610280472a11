#include "app/ui/TLogWindow.h"

#include "app/UserMessages.h"
#include "platform/ui/TextView.h"

TLogWindow* gLogWindow = nullptr;

TLogWindow::TLogWindow() : TTextWindow("LogWindow", "", Kind::kLog) {
  gLogWindow = this;
  // The newest report stays in view while the reader has not scrolled back.
  if (TextView() != nullptr) TextView()->SetFollowsEnd(true);
  Show();
}

TLogWindow::~TLogWindow() {
  if (gLogWindow == this) gLogWindow = nullptr;
}

bool TLogWindow::DoMouseDownInContent(const platform::TMouseEvent&) {
  if (!IsFrontDocumentWindow()) Select();
  return false;
}

void TLogWindow::OnCommandClose() { CloseWindow(); }

void ReportToLogWindow(std::string_view text) {
  if (gLogWindow == nullptr) return;
  gLogWindow->PrintText(text);
  ProcessEvents();
}

bool ClearLogWindow(bool saveContent) {
  if (gLogWindow == nullptr) return false;
  // Emptying the log after a save that did not happen would lose it.
  if (saveContent && !gLogWindow->Save()) return false;
  gLogWindow->OnCommandClear();
  ProcessEvents();
  return true;
}
