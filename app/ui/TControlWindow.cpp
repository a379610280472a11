#include "app/ui/TControlWindow.h"

TControlWindow* gControlWindow = nullptr;

TControlWindow::TControlWindow() : TFloatingPalette("Results", 120, 192) {}

TControlWindow::~TControlWindow() {
  if (gControlWindow == this) gControlWindow = nullptr;
}
