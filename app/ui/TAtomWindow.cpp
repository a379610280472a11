/*
 * Forwards drawing, clicks and cursor choice to one set of functions shared by all palettes, and
 * falls back to TFloatingPalette for a function that is empty.
 */
#include "app/ui/TAtomWindow.h"

#include <utility>

TAtomWindow* gAtomWindow = nullptr;

namespace {
TAtomWindowBehaviour& AtomWindowBehaviour() {
  // Built on first use, so installing a behaviour during the static initialisation of another file
  // works in any order.
  static TAtomWindowBehaviour behaviour;
  return behaviour;
}
}  // namespace

TAtomWindow::TAtomWindow() : TFloatingPalette("Atoms", 280, 28) {}

TAtomWindow::~TAtomWindow() {
  if (gAtomWindow == this) gAtomWindow = nullptr;
}

// Replaces all three functions at once; an empty one brings back the base behaviour.
TAtomWindowBehaviour TAtomWindow::InstallBehaviour(TAtomWindowBehaviour behaviour) {
  return std::exchange(AtomWindowBehaviour(), std::move(behaviour));
}

void TAtomWindow::Draw() {
  if (AtomWindowBehaviour().draw)
    AtomWindowBehaviour().draw(*this);
  else
    TFloatingPalette::Draw();
}

bool TAtomWindow::DoMouseDownInContent(const platform::TMouseEvent& event) {
  if (AtomWindowBehaviour().mouseDown) return AtomWindowBehaviour().mouseDown(*this, event);
  return TFloatingPalette::DoMouseDownInContent(event);
}

void TAtomWindow::SelectCursor() {
  if (AtomWindowBehaviour().selectCursor)
    AtomWindowBehaviour().selectCursor(*this);
  else
    TFloatingPalette::SelectCursor();
}
