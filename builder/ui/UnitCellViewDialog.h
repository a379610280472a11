#pragma once
// The draw-crystal dialog: the unit-cell block (cells along a, b, c clamped to 1..100, the
// lattice plane with its cuts, Miller indices within ±999) or the cross-section (its width and
// height), along a zone given as a direction or a plane normal. OK stores the choice and draws
// the unit-cell view, titled "Unit Cell View of <name>"; Cancel changes nothing.

namespace qrvs::builder {

class TBuilderState;
class TViewWindow;

// Draw ▸ View Crystal. True when accepted.
bool DoDrawCrystal(TBuilderState& state, TViewWindow& window);

}  // namespace qrvs::builder
