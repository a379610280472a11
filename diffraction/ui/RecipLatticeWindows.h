#pragma once
// The kinematical patterns on the screen: a lattice's pattern painted into a port (by the pattern
// painter, pattern/ui/PatternPainter.h), the CBED spot pattern through an offscreen buffer, the
// window side of the lattice's hooks (option dialogs, mouse tracking, redraws).

#include "platform/Geometry.h"
#include "diffraction/TRecipLattice.h"
#include "pattern/PatternGeometry.h"
#include "pattern/ui/PatternPainter.h"

namespace platform {
class TPort;
}

// Lays the pattern out for the port and paints it (the display object's draw).
void DrawRecipLattice(TRecipLattice& lattice, platform::TPort& port);
// The CBED spot pattern of the CBED parameter dialog, drawn in one piece through an offscreen
// buffer into rect of the port.
void DrawCBEDSpotPattern(TRecipLattice& lattice, platform::TPort& port, const platform::Rect& rect);

// Connects the lattice's option dialog, mouse tracking and redraws to the windows.
void InstallRecipLatticeWindowHooks();
