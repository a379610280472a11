/*
 * The destructor clears the global pointer only while it still names this window.
 */
#include "app/TCursorWindow.h"

TCursorWindow* gCursorWindow = nullptr;

TCursorWindow::TCursorWindow() : TFloatingPalette("Info", 120, 100) {}

TCursorWindow::~TCursorWindow() {
  if (gCursorWindow == this) gCursorWindow = nullptr;
}
