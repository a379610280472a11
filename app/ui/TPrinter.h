#pragma once
// Prints one window: the page setup dialog before the first print of the run (a cancelled first
// setup cancels that print but still counts as done), then the print dialog, then the window
// draws itself on the page through TWindow::Print. Printing errors are not shown to the user.

#include "platform/Geometry.h"

namespace platform {
class TPort;
}
class TWindow;

// Where a picture of width × height prints: centred on the page, at its own size, or scaled down
// with its proportions kept so that the whole of it fits within the page.
platform::Rect FitOnPage(int width, int height, const platform::Rect& page);
// Prints the picture (a rectangle of the source port) there, averaged where it is scaled down.
void PrintFitted(const platform::TPort& source, const platform::Rect& picture, platform::TPort& pagePort,
                 const platform::Rect& page);

class TPrinter {
public:
  TPrinter() = default;
  virtual ~TPrinter() = default;

  // True when a page was printed.
  bool Print(TWindow* window);
  // The application's Page Setup command: the dialog at any time; its format holds for later
  // prints.
  static void SetupPage();

protected:
  // Draws the window on the page; false when the print was cancelled or failed.
  virtual bool DoPrintLoop();

  TWindow* mWindow = nullptr;
};

// Whether the page setup dialog has been shown in this run.
extern bool gHasPageSetup;
