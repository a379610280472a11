/*
 * Turns prompt answers into output numbers and back, and lays out which output each display cell
 * shows; the functions keep no state.
 */
#include "document/ControlOutputs.h"

#include <algorithm>

#include "multislice/MontageOrder.h"

int ChosenOutputIndex(long answer, int count) {
  // Without outputs, clamp would get an upper bound below its lower one, which is undefined.
  if (count < 1) return 0;
  return int(std::clamp(answer, 1L, long(count))) - 1;
}

long ProposedOutputAnswer(int outputIndex, int lastOutput, bool autoIncrement, int count) {
  if (!autoIncrement) return outputIndex + 1;
  // One step leads to the next output and one to counting from 1: after output 3 of 10 the answer
  // is 5, and after the last, 9, it stays at 10.
  return std::clamp(long(lastOutput) + 2, 1L, long(std::max(count, 1)));
}

TOutputLayout OutputLayout(DisplayObjectType type, bool montage, int order, int outputIndex, int foci,
                           int thicknesses, int potentials, const TMontageOrder* userOrder) {
  TOutputLayout layout;
  const int F = std::max(foci, 1), T = std::max(thicknesses, 1);
  auto grid = [&layout](int columns, int rows, auto number) {
    layout.columns = columns, layout.rows = rows;
    layout.numbers.clear();
    for (int k = 0; k < rows; ++k)
      for (int l = 0; l < columns; ++l) layout.numbers.push_back(number(k, l));
  };
  if (!montage) {
    layout.numbers = {outputIndex};
    return layout;
  }
  // The branches rely on the order of the DisplayObjectType values.
  const int t = int(type);
  if (t >= int(DisplayObjectType::kDisplayImage)) {
    if (order == 2 && userOrder != nullptr && userOrder->rows > 0 && userOrder->columns > 0) {
      const int rows = std::min<int>(userOrder->rows, TMontageOrder::kMaxCells);
      const int columns = std::min<int>(userOrder->columns, TMontageOrder::kMaxCells);
      grid(columns, rows, [&](int k, int l) {
        // Table entries count from 1; 0 or a number beyond F * T leaves the cell empty.
        const int n = userOrder->table[std::size_t(k)][std::size_t(l)] - 1;
        return n >= 0 && n < F * T ? n : -1;
      });
    } else if (order == 1) {
      // With F 3 and T 2 the rows are 0 3, 1 4 and 2 5; order 0 gives 0 1 2 and 3 4 5.
      grid(T, F, [F](int k, int l) { return l * F + k; });
    } else {
      grid(F, T, [F](int k, int l) { return k * F + l; });
    }
  } else if (t >= int(DisplayObjectType::kDisplayExitWaveComplex)) {
    if (order == 1)
      grid(T, 1, [](int, int l) { return l; });
    else
      grid(1, T, [](int k, int) { return k; });
  } else {
    grid(1, std::max(potentials, 1), [](int k, int) { return k; });
  }
  return layout;
}
