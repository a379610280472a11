#pragma once
// The bond-drawing list (dialog 175), whose rows switch the drawing of the current view's bond
// rules on and off with a click in the draw column, and the bond-strength settings (dialog 170),
// five rows of bond-valence rules edited with check boxes, element pop-ups and numbers.

#include <functional>

namespace qrvs::builder {

class TBuilderState;

// Each click in the draw column applies at once: the rule switches and `repaint` runs. OK and
// Cancel both just close the dialog.
void GetDrawBondData(TBuilderState& state, const std::function<void()>& repaint);

// On OK the rows are stored and `report` runs (the bond-valence report); Cancel restores the
// rows. A row switched on with b ≤ 0 is refused naming the row, and the dialog stays. Without
// atom types the rows cannot be switched on and the pop-ups show no symbol.
void GetBondStrengthCalculationSettings(TBuilderState& state, const std::function<void()>& report);

}  // namespace qrvs::builder
