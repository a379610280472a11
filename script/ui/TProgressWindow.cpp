/*
 * Shows a script's three status lines in one shared window, made on the first request and reused
 * by later ones until it is closed.
 */
#include "script/ui/TProgressWindow.h"

namespace qrvs::script_ui {

TProgressWindow* gProgressWindow = nullptr;

TProgressWindow::TProgressWindow() : TWindow("scripting", "ProgressWindow") { Show(); }

void TProgressWindow::SetLines(const std::string& line1, const std::string& line2,
                               const std::string& line3) {
  SetDialogItemText(1, line1);
  SetDialogItemText(2, line2);
  SetDialogItemText(3, line3);
  UpdateNow();
}

void OpenAndSetProgressWindow(const std::string& line1, const std::string& line2,
                              const std::string& line3) {
  if (gProgressWindow == nullptr) gProgressWindow = new TProgressWindow();
  gProgressWindow->SetLines(line1, line2, line3);
}

void CloseProgressWindow() {
  if (gProgressWindow == nullptr) return;
  TProgressWindow* window = gProgressWindow;
  // The pointer is cleared before Close, so a later request makes a new window instead of writing
  // to the closed one.
  gProgressWindow = nullptr;
  window->Close();
}

}  // namespace qrvs::script_ui
