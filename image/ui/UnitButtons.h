#pragma once
// The six unit buttons of the calibration dialogs, items 5 to 10 with commands 'dg05' to 'dg10':
// pixels, reciprocal pixels, ångström, reciprocal ångström, nanometre, reciprocal nanometre.

#include "image/ImageTypes.h"

#include <cstdint>
#include <optional>

// The button of a unit; nothing for the spectrum unit, which has none.
std::optional<int> UnitButton(CalibrationUnit unit);
// The unit of a button command 'dg05' … 'dg10'; nothing for other commands.
std::optional<CalibrationUnit> UnitOfCommand(std::uint32_t cmd);
bool IsReciprocalUnit(CalibrationUnit unit);
