#pragma once
// The rows of a lattice drawn along both of its vectors over an image shown in a window.

#include <functional>

#include "platform/ui/Port.h"

class TLattice;

// Lines along u and v through the lattice points that can fall inside a W × H image; toPort maps
// an image point to the port.
void DrawLatticeRows(platform::TPort& port, const TLattice& lattice, float width, float height,
                     const std::function<void(float x, float y, float& h, float& v)>& toPort);
