#pragma once
// The atoms palette (the application's TAtomWindow, gAtomWindow): the atom kinds of the crystal
// last handed to it, each in a column 40 pixels wide with its symbol and a disc in its colour
// sized by its radius (the largest 16 pixels across). A double click (two clicks within half the
// double-click time) asks for the element's radius; a click in the right half of a column with
// the colour tool gives the element the colour chosen in the image control window.

#include <cstdint>
#include <functional>

class TAtomList;
class TAtomWindow;
struct TAtom;
namespace platform {
struct TMouseEvent;
}

// Installs the palette's drawing and clicks, and the crystal hooks that hand it a list.
void InstallAtomPalette();

// What the palette asks of the simulation side: whether the kinds are shown now (a current
// simulation of a crystal, not one of stacked layers; blank and deaf to clicks otherwise), and
// the restyling of the current specimen's atoms after a radius or colour change. Without them
// the palette always shows its list and only redraws the display window.
struct TAtomPaletteSimulation {
  std::function<bool()> showsKinds;
  std::function<void()> restyleSpecimen;
};
// Returns the previous ones.
TAtomPaletteSimulation InstallAtomPaletteSimulation(TAtomPaletteSimulation simulation);

// The list shown (not owned) and its count; null and 0 detach it. No redraw.
void SetAtomInfo(TAtomList* list);
TAtomList* ShownAtomKinds();
std::int32_t ShownKindCount();

// Half-size of kind i's disc [pixels]: trunc(radius · 8 / largest radius), 0 when all are 0.
int AtomDiscHalfSize(const TAtomList& list, std::size_t i);

void DrawAtomWindow(TAtomWindow& window);
bool AtomWindowMouseDown(TAtomWindow& window, const platform::TMouseEvent& event);
// Asks for a new radius of the atom's element ("prompts", "AtomRadius"); on OK the atom and the
// element table take it. Only finite radii above 0 are taken; the prompt says so otherwise.
void SetAtomRadius(TAtom& atom);

