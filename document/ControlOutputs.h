#pragma once
// What the Display palette shows of a simulation's results: the output a prompt's answer
// chooses, the answer a prompt proposes, and which output goes into which cell of a montage.
// Output numbers count from 0; images run over the thicknesses first and the defoci second
// (image n has thickness n / F and defocus n mod F for F defoci).

#include <vector>

#include "multislice/SimulationTypes.h"

struct TMontageOrder;

// The output an answer to "which one (total of count)" chooses: 1 … count, from 0; an answer
// below 1 takes the first and one above the count the last.
int ChosenOutputIndex(long answer, int count);
// The answer a prompt proposes: the one after the last chosen (at most the count) with the
// automatic increment, else the present one.
long ProposedOutputAnswer(int outputIndex, int lastOutput, bool autoIncrement, int count);

struct TOutputLayout {
  int columns = 1, rows = 1;
  // Row by row, the output number of each cell; -1 for a cell the montage leaves empty.
  std::vector<int> numbers;
  int At(int row, int column) const { return numbers[std::size_t(row * columns + column)]; }
};

// The cells of a display. Without the montage one cell, the chosen output. With it: images
// (and image-plane waves of every form) F defoci across and T thicknesses down for order 0, the
// transpose for order 1, and the user's table for order 2; exit waves one column of T for order
// 0 and 2, one row for order 1; potentials one column of all of them.
TOutputLayout OutputLayout(DisplayObjectType type, bool montage, int order, int outputIndex, int foci,
                           int thicknesses, int potentials, const TMontageOrder* userOrder);
