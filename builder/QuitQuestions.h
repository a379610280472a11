#pragma once
// Before PrismolithX quits: unsaved changes of crystal A, then of B, are asked about (Save, Don't
// Save, Cancel). The first Cancel, or a save that was cancelled or failed, stops the quit; every
// unsaved mark then stays as it was.

namespace qrvs::builder {

class TBuilderState;

// True when the program may quit.
bool SettleCrystalsBeforeQuit(TBuilderState& state);

}  // namespace qrvs::builder
