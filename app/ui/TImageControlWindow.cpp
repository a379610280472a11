#include "app/ui/TImageControlWindow.h"

TImageControlWindow* gImageControlWindow = nullptr;

TImageControlWindow::TImageControlWindow() : TFloatingPalette("Display", 120, 303) {}

TImageControlWindow::~TImageControlWindow() {
  if (gImageControlWindow == this) gImageControlWindow = nullptr;
}
