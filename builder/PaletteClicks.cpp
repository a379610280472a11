/*
 * Turns press times and positions into meanings: double clicks, atom-window rows and columns, and
 * colour-picker cells. For the picker, PickerStartCell chooses the cell framed at opening,
 * PickerCellAt follows the pointer, and PickedEntry settles the result from both. Nothing is
 * stored here.
 */
#include "builder/PaletteClicks.h"

#include "builder/CanvasLayout.h"
#include "builder/TBuilderState.h"

namespace qrvs::builder {
namespace {

constexpr std::int32_t kAtomRowHeight = 20;
constexpr std::int32_t kCheckColumn = 24;

}  // namespace

bool IsDoubleClick(std::uint32_t now, std::uint32_t previous, std::uint32_t interval) {
  // Unsigned subtraction survives a clock wrap: now = 5 and previous = 4294967290 give a gap of
  // 11.
  return now - previous < interval;
}

std::optional<TAtomWindowHit> AtomWindowHit(const TBuilderState& state, platform::Point p, std::int32_t w) {
  if (p.v < 0 || p.h < 0) return std::nullopt;
  const std::int32_t row = p.v / kAtomRowHeight;
  const auto crystalRows = static_cast<std::int32_t>(state.zNum.size());
  const auto rows = crystalRows + static_cast<std::int32_t>(state.extraZNum.size());
  if (row >= rows) return std::nullopt;
  TAtomWindowHit hit;
  hit.row = row;
  hit.extra = row >= crystalRows;
  // Extra elements are listed below the crystals' own: with 3 crystal rows, row 4 is extra element
  // 1.
  hit.index = hit.extra ? row - crystalRows : row;
  hit.z = hit.extra ? state.extraZNum[static_cast<std::size_t>(hit.index)] : state.zNum[static_cast<std::size_t>(row)];
  const std::int32_t c = AtomWindowLayout(w).column;
  if (p.h < kCheckColumn)
    hit.column = TAtomColumn::kCheck;
  else if (p.h > kCheckColumn && p.h < c)
    hit.column = TAtomColumn::kSymbol;
  else if (p.h > c && p.h < w)
    hit.column = TAtomColumn::kBall;
  return hit;
}

// The formula would give 256 for cell 15, hence its own value.
std::int32_t PickerCellEntry(std::int32_t k) { return k == kPickerCells - 1 ? 254 : 16 * k + 16; }

platform::Rect PickerCellRect(std::int32_t k) {
  const std::int32_t left = kPickerCellSize * (k % 4), top = kPickerCellSize * (k / 4);
  return platform::MakeRect(left, top, left + kPickerCellSize, top + kPickerCellSize);
}

std::optional<std::int32_t> PickerCellAt(platform::Point p) {
  if (p.h < 0 || p.v < 0 || p.h >= kPickerSize || p.v >= kPickerSize) return std::nullopt;
  return 4 * (p.v / kPickerCellSize) + p.h / kPickerCellSize;
}

std::optional<std::int32_t> PickerStartCell(std::int32_t entry) {
  for (std::int32_t k = 0; k < kPickerCells; ++k)
    if (PickerCellEntry(k) == entry) return k;
  // No exact match: entry 100 gives 6 − 1 = 5, the cell of entry 96; entry 10 gives −1, so no
  // cell.
  const std::int32_t k = entry / 16 - 1;
  if (k < 0) return std::nullopt;
  return k < kPickerCells ? k : kPickerCells - 1;
}

std::int32_t PickedEntry(std::int32_t entry, std::optional<std::int32_t> startCell,
                         std::optional<std::int32_t> framedCell) {
  // Staying on the start cell keeps an in-between entry: opened with 100, cell 5 answers 100, not
  // 96. An empty start cell differs from any framed one.
  if (!framedCell || framedCell == startCell) return entry;
  return PickerCellEntry(*framedCell);
}

}  // namespace qrvs::builder
