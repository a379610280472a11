/*
 * The global pointer is reset on destruction only if it names this window.
 */
#include "app/TNibToolWindow.h"

TNibToolWindow* gToolWindow = nullptr;

TNibToolWindow::TNibToolWindow() : TFloatingPalette("Tools", 24, 288) {}

TNibToolWindow::~TNibToolWindow() {
  if (gToolWindow == this) gToolWindow = nullptr;
}
