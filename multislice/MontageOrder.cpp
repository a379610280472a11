/*
 * Numbers the cells of a montage from a thickness and focus series or from the user's ranges, then
 * sets rows and columns, which bound the valid part of the table, since cells outside them keep
 * the values of earlier calls.
 */
#include "multislice/MontageOrder.h"

#include <algorithm>

namespace {

// Entries of a range first, first + step, … ≤ last, at most the table's size; 0 when empty.
int MontageRangeCount(int first, int step, int last) {
  if (first > last) return 0;
  // First 1, step 2 and last 6 give 5 / 2 + 1 = 3 entries: 1, 3, 5. The step must be positive.
  return std::min(TMontageOrder::kMaxCells, (last - first) / step + 1);
}

}  // namespace

void TMontageOrder::SetMontageSequence(int thicknesses, int foci) {
  if (mode != 0 && mode != 1) return;
  const int t = std::clamp(thicknesses, 0, kMaxCells), f = std::clamp(foci, 0, kMaxCells);
  const int rowCount = mode == 0 ? t : f, columnCount = mode == 0 ? f : t;
  // The numbers use the unclamped foci, so they still match the image file when the table is cut:
  // with 150 foci in mode 0, row 1 starts at 151.
  for (int r = 0; r < rowCount; ++r)
    for (int c = 0; c < columnCount; ++c)
      table[std::size_t(r)][std::size_t(c)] = std::int16_t(mode == 0 ? r * foci + c + 1 : c * foci + r + 1);
  rows = std::int16_t(rowCount);
  columns = std::int16_t(columnCount);
}

void TMontageOrder::SetUserSequence(int firstFocus, int focusStep, int lastFocus, int firstThickness, int thicknessStep,
                                    int lastThickness, int foci) {
  if (focusStep == 0) focusStep = 1;
  if (thicknessStep == 0) thicknessStep = 1;
  focusStep = std::abs(focusStep), thicknessStep = std::abs(thicknessStep);
  const int nf = MontageRangeCount(firstFocus, focusStep, lastFocus);
  const int nt = MontageRangeCount(firstThickness, thicknessStep, lastThickness);
  const bool thicknessRows = userOrder == 0;
  for (int i = 0; i < nt; ++i)
    for (int j = 0; j < nf; ++j) {
      const int t = firstThickness + i * thicknessStep, f = firstFocus + j * focusStep;
      const int r = thicknessRows ? i : j, c = thicknessRows ? j : i;
      // Saturates where a plain narrowing to 16 bits could wrap. Thickness 3 and focus 4 of 10
      // foci give 24.
      table[std::size_t(r)][std::size_t(c)] = std::int16_t(std::clamp((t - 1) * foci + f, -32768, 32767));
    }
  rows = std::int16_t(thicknessRows ? nt : nf);
  columns = std::int16_t(thicknessRows ? nf : nt);
}
