#pragma once
// The small window of three text lines in which a script shows its progress. There is at most
// one; the interpreter closes it when the run ends.

#include "app/ui/TWindow.h"

#include <string>

namespace qrvs::script_ui {

class TProgressWindow : public TWindow {
public:
  TProgressWindow();
  void SetLines(const std::string& line1, const std::string& line2, const std::string& line3);
};

extern TProgressWindow* gProgressWindow;

// Makes the window when there is none and sets its lines.
void OpenAndSetProgressWindow(const std::string& line1, const std::string& line2,
                              const std::string& line3);
void CloseProgressWindow();

}  // namespace qrvs::script_ui
