/*
 * Shows the About window and remembers it in a file-wide pointer, so that a second request brings
 * the open one forward.
 */
#include "latticeimage/ui/TAboutNuvarWindow.h"

#include "latticeimage/ui/TNuvarWindow.h"

namespace {

TAboutNuvarWindow* gAboutNuvarWindow = nullptr;

}  // namespace

TAboutNuvarWindow::TAboutNuvarWindow() : TWindow("Processing1", "AboutNuvar") {
  gAboutNuvarWindow = this;
  Show();
}

TAboutNuvarWindow::~TAboutNuvarWindow() {
  // Cleared only by the window it names.
  if (gAboutNuvarWindow == this) gAboutNuvarWindow = nullptr;
}

bool TAboutNuvarWindow::DoMouseDownInContent(const platform::TMouseEvent&) {
  // In the background, a click just brings the window forward.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  Close();
  return true;
}

void ShowAboutNuvarDialog() {
  if (gAboutNuvarWindow) {
    gAboutNuvarWindow->Show();
    gAboutNuvarWindow->Select();
    return;
  }
  new TAboutNuvarWindow();
}

TWindow* AboutNuvarWindow() { return gAboutNuvarWindow; }
