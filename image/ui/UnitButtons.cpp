/*
 * Maps calibration units to dialog buttons and button commands back to units, both through one
 * table.
 */
#include "image/ui/UnitButtons.h"

#include "platform/Geometry.h"

#include <array>
#include <string>

namespace {
// The order is the buttons' order: entry i belongs to item 5 + i, so entry 2 is button 7.
constexpr std::array<CalibrationUnit, 6> kButtonUnits{
    CalibrationUnit::kPixels,    CalibrationUnit::kReciprocalPixels,
    CalibrationUnit::kAngstrom,  CalibrationUnit::kReciprocalAngstrom,
    CalibrationUnit::kNanometre, CalibrationUnit::kReciprocalNanometre};
}  // namespace

std::optional<int> UnitButton(CalibrationUnit unit) {
  for (int i = 0; i < 6; ++i)
    if (kButtonUnits[static_cast<std::size_t>(i)] == unit) return 5 + i;
  return std::nullopt;
}

std::optional<CalibrationUnit> UnitOfCommand(std::uint32_t cmd) {
  // A code has four characters, so the last entry, 5 + 5 = 10, needs "dg10" without the padding
  // zero.
  for (int i = 0; i < 6; ++i)
    if (cmd == platform::FourChar(i + 5 < 10 ? "dg0" + std::to_string(i + 5) : "dg10"))
      return kButtonUnits[static_cast<std::size_t>(i)];
  return std::nullopt;
}

bool IsReciprocalUnit(CalibrationUnit unit) {
  return unit == CalibrationUnit::kReciprocalPixels || unit == CalibrationUnit::kReciprocalAngstrom ||
         unit == CalibrationUnit::kReciprocalNanometre;
}
