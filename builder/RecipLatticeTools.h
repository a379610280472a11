#pragma once
// What the reciprocal-lattice drawings and tools keep between presses: the angle tool's step
// (0 waiting for the first reflection, 1 for the second), the text the tools last wrote to the
// info window, and the shapes of the last pattern drawn on the canvas (what the window shows, as
// data).

#include <cstdint>
#include <string>

#include "diffraction/PatternGeometry.h"

namespace qrvs::builder {

struct TRecipLatticeTools {
  std::int32_t anglePt = 0;
  std::string info;
  TPatternGeometry lastPattern;
};

}  // namespace qrvs::builder
