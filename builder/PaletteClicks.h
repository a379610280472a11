#pragma once
// What a press in the tools window or the atom window means: the times of the last presses
// (a press soon after the last one in the same window is a double click, whatever it hit), the
// colour-table entry each element was given with the picker, the row and column of a press in
// the atom window, and the cells of the pop-up colour picker (16 cells of 16 × 16 pixels in a
// 64 × 64 square, each the top entry of a band of the colour table: 16, 32, …, 240, and 254 for
// the last).

#include <array>
#include <cstdint>
#include <optional>

#include "builder/CBuilderPreferences.h"
#include "platform/Geometry.h"

namespace qrvs::builder {

class TBuilderState;

struct TPaletteState {
  // The tick of the previous press in the tools window and in the atom window.
  std::uint32_t toolTime = 0, atomTime = 0;
  // The colour-table entry chosen for each element (index Z − 1); 0 while the element keeps the
  // colour of the atom data file.
  std::array<std::int16_t, kNumRadii> colorIndices{};
};

// A press `now` ticks after the previous one in the same window (unsigned: the clock may wrap)
// is a double click when the gap is below the interval.
bool IsDoubleClick(std::uint32_t now, std::uint32_t previous, std::uint32_t interval);

// ---- The atom window: rows of 20 pixels, the check column left of 24, the symbol column up to
// the middle of the rest, the ball column to the right edge.
enum class TAtomColumn { kCheck, kSymbol, kBall, kNone };
struct TAtomWindowHit {
  std::int32_t row = 0;
  // The row's place in its own list (the crystals' elements or the extra ones).
  std::int32_t index = 0;
  bool extra = false;
  std::int32_t z = 0;  // the row's atomic number
  TAtomColumn column = TAtomColumn::kNone;
};
// The press at p in an atom window w pixels wide; nothing below the last row. The column
// borders themselves (24 and the middle) belong to no column; the check column ends at 23.
std::optional<TAtomWindowHit> AtomWindowHit(const TBuilderState& state, platform::Point p, std::int32_t w);

// ---- The colour picker.
inline constexpr std::int32_t kPickerCells = 16;
inline constexpr std::int32_t kPickerCellSize = 16;
inline constexpr std::int32_t kPickerSize = 4 * kPickerCellSize;  // [pixels]
// Cell k's entry: 16k + 16 for k = 0 to 14, 254 for k = 15.
std::int32_t PickerCellEntry(std::int32_t k);
// The cell's square in the picker.
platform::Rect PickerCellRect(std::int32_t k);
// The cell under p (picker coordinates), nothing outside the 64 × 64 square.
std::optional<std::int32_t> PickerCellAt(platform::Point p);
// The cell framed when the picker opens with the entry: the cell of that entry when there is
// one, else trunc(entry / 16) − 1; nothing when that is negative.
std::optional<std::int32_t> PickerStartCell(std::int32_t entry);
// What the picker answers: the framed cell's entry when it is another cell than the start
// cell, else the entry it opened with.
std::int32_t PickedEntry(std::int32_t entry, std::optional<std::int32_t> startCell,
                         std::optional<std::int32_t> framedCell);

}  // namespace qrvs::builder
