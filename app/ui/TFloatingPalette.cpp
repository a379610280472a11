/*
 * Takes the floating layer before showing, so construction ends with a visible palette.
 */
#include "app/ui/TFloatingPalette.h"

TFloatingPalette::TFloatingPalette(const std::string& title, int width, int height)
    : TWindow(FloatingWindowSpec(title, width, height)) {
  SetWindowLayer(TWindowLayerKind::kFloating);
  Show();
}
