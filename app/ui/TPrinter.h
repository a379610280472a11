#pragma once
// Prints one window: the page setup dialog before the first print of the run (a cancelled first
// setup cancels that print but still counts as done), then the print dialog, then the window
// draws itself on the page through TWindow::Print. Printing errors are not shown to the user.

class TWindow;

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
