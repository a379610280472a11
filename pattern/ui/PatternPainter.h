#pragma once
// Painting a kinematical pattern's shapes (pattern/PatternGeometry.h) into a port.

#include "pattern/PatternGeometry.h"
#include "platform/Geometry.h"

namespace platform {
class TPort;
}

// Paints the shapes in order; colour-table entries come from the application's colour table.
void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry);
// The same with the entries of the table given (its grey ramp without one).
void PaintPatternGeometry(platform::TPort& port, const TPatternGeometry& geometry, const platform::ColorTable* table);
