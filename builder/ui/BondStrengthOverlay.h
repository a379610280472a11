#pragma once
// The bond-valence sums drawn over the crystal view: for each central atom the bonds of every
// rule that listed one (lines, valences "s=", lengths "d=" for bonds inside the view only) and
// the sum "S=" beside the atom, in black, or in grey over the atom ringed as marked when it lies
// outside the expected range. Drawn into the offscreen picture and copied to the window, so that
// refreshes keep it.

#include <cstdint>
#include <vector>

#include "builder/BondStrengths.h"
#include "platform/Geometry.h"

namespace platform {
class TPort;
}

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;
class TViewWindowPainter;

// Bond ▸ Report: every atom on screen evaluated; the screen atoms redrawn, marked atoms stored
// with state 2. Answers the evaluation (empty when no rule is in use).
std::vector<TCentralAtomValence> ReportBondStrengths(TBuilderState& state, TViewWindow& window);
// After atoms moved: the atom given, or (−1) the selected atoms, evaluated and drawn over the
// redrawn screen atoms, whose states are kept.
std::vector<TCentralAtomValence> ChangeBondStrengths(TBuilderState& state, TViewWindow& window, std::int32_t atom);
// The screen atoms and the overlay drawn once into the port (printing, picture export).
std::vector<TCentralAtomValence> PrintBondStrengths(TBuilderState& state, platform::TPort& port);

// The overlay of evaluated atoms through the painter: a bond between two central atoms is drawn
// and labelled once; a sum that would cover a text written before moves to the nearest free
// line below or above, and a bond's label is left out where it finds no room. Answers the boxes
// of the texts written, in writing order.
std::vector<platform::Rect> DrawBondStrengthResults(const TBuilderState& state, TViewWindowPainter& painter,
                                                    const std::vector<TCentralAtomValence>& results);

}  // namespace qrvs::builder
