#include "app/ui/TAtomWindow.h"

TAtomWindow* gAtomWindow = nullptr;

TAtomWindow::TAtomWindow() : TFloatingPalette("Atoms", 280, 28) {}

TAtomWindow::~TAtomWindow() {
  if (gAtomWindow == this) gAtomWindow = nullptr;
}
