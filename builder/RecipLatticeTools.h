#pragma once
// What the reciprocal-lattice drawings and tools keep between presses: the text the tools last
// wrote to the info window, and the shapes of the last pattern drawn on the canvas (what the
// window shows, as data).

#include <string>

#include "pattern/PatternGeometry.h"

namespace qrvs::builder {

struct TRecipLatticeTools {
  std::string info;
  TPatternGeometry lastPattern;
};

}  // namespace qrvs::builder
