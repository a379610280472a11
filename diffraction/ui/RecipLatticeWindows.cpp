/*
 * Paints kinematical patterns and ties the lattice to the display window. The lattice lays out a
 * geometry for a rectangle and the painter draws it, straight into the port or through an
 * offscreen world. The hooks read gDisplayWindow when they are called, not when they are
 * installed, so a window opened later is found too.
 */
#include "diffraction/ui/RecipLatticeWindows.h"

#include <algorithm>
#include <cmath>

#include "app/ui/ApplicationFunctions.h"
#include "app/ui/CSelection.h"
#include "app/ui/TDisplayWindow.h"
#include "crystal/TCrystal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"
#include "diffraction/RecipLatticeUserHooks.h"
#include "diffraction/ui/TPatternOptionDialog.h"

void DrawRecipLattice(TRecipLattice& lattice, platform::TPort& port) {
  PaintPatternGeometry(port, lattice.Layout(port.Bounds()));
}

void DrawCBEDSpotPattern(TRecipLattice& lattice, platform::TPort& port, const platform::Rect& rect) {
  if (rect.IsEmpty()) return;
  const TPatternGeometry geometry = lattice.LayoutCBEDSpotPattern(rect);
  // The offscreen world spans the port's whole bounds, so rect means the same place in both and
  // the copy needs no shift.
  platform::TOffscreenWorld world(port.Bounds(), port.Depth());
  world.Port().ForeColor(platform::RGBColor{65535, 65535, 65535});
  world.Port().PaintRect(rect);
  PaintPatternGeometry(world.Port(), geometry);
  platform::CopyBits(world.Port(), port, rect, rect, platform::TransferMode::Copy);
}

void InstallRecipLatticeWindowHooks() {
  // Patterns are display objects of the simulation's display window, the one window that
  // shows them.
  TRecipLatticeUserHooks hooks;
  hooks.runOptionDialog = [](TRecipLattice& lattice) { return RunPatternOptionDialog(lattice); };
  hooks.setMenuText = [](std::uint32_t command, const char* text) {
    // Menus without this command are left alone.
    if (platform::HasMenuCommand(command)) platform::SetMenuCommandText(command, text);
  };
  hooks.drawPattern = [](TRecipLattice& lattice, platform::TPort& port) {
    DrawRecipLattice(lattice, port);
  };
  hooks.trackMouse = [](TRecipLattice&, const std::function<void(platform::Point)>& step) {
    TrackMouseMoves(gDisplayWindow, step);
  };
  hooks.updateWindow = [](TRecipLattice&, const platform::Rect& area) {
    if (!gDisplayWindow) return;
    // An empty area stands for the whole drawing.
    gDisplayWindow->Update(area.IsEmpty() ? gDisplayWindow->GetDrawingBounds() : area);
  };
  InstallRecipLatticeUserHooks(std::move(hooks));
}
