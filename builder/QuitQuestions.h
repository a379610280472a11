#pragma once
// Before PrismolithX quits: unsaved changes of crystal A, then of B, are asked about (Save, Don't
// Save, Cancel). The first Cancel, or a save that was cancelled or failed, stops the quit; every
// unsaved mark then stays as it was.

#include <functional>

#include "builder/TBuilderState.h"

namespace qrvs::builder {

// True when the program may quit. `askAndSave` asks about one unsaved crystal and saves it when
// told to; it answers whether the quit may go on (after a written file or Don't Save).
bool SettleCrystalsBeforeQuit(TBuilderState& state, const std::function<bool(TCrystalId)>& askAndSave);

}  // namespace qrvs::builder
