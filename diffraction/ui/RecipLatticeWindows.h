#pragma once
// The kinematical patterns on the screen: painting a pattern's geometry into a port, the CBED
// spot pattern through an offscreen buffer, the window side of the lattice's hooks (option
// dialogs, mouse tracking, redraws).

#include "platform/Geometry.h"
#include "diffraction/PatternGeometry.h"
#include "diffraction/TRecipLattice.h"

namespace platform {
class TPort;
}

// Paints the shapes in order; colour-table entries come from the application's colour table.
void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry);
// The same with the entries of the table given (its grey ramp without one).
void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry, const platform::ColorTable* table);
// Lays the pattern out for the port and paints it (the display object's draw).
void DrawRecipLattice(TRecipLattice& lattice, platform::TPort& port);
// The CBED spot pattern of the CBED parameter dialog, drawn in one piece through an offscreen
// buffer into rect of the port.
void DrawCBEDSpotPattern(TRecipLattice& lattice, platform::TPort& port, const platform::Rect& rect);

// Connects the lattice's option dialog, mouse tracking and redraws to the windows.
void InstallRecipLatticeWindowHooks();
