#pragma once
// The montage order of a simulation's images: which image (numbered from 1 in the order of the
// image file, (t − 1) × foci + f for thickness index t and focus index f) goes into which cell of
// a montage of at most 100 rows and 100 columns.

#include <array>
#include <cstdint>

struct TMontageOrder {
  static constexpr int kMaxCells = 100;

  std::int32_t mode = 0;       // 0: a thickness per row; 1: a defocus per row; 2: the user's order
  std::int32_t userOrder = 0;  // 0: thicknesses along rows; 1: foci along rows
  std::int16_t columns = 0, rows = 0;
  std::array<std::array<std::int16_t, kMaxCells>, kMaxCells> table{};

  // Refills the table for order mode 0 or 1 from the numbers of thicknesses and foci (mode 2
  // leaves it alone). Series beyond the table fill its 100 rows and columns only.
  void SetMontageSequence(int thicknesses, int foci);
  // The user's order: rows over the thicknesses first … last by step and columns over the foci
  // (userOrder 0), or the other way round; a step of 0 is taken as 1; a range whose first value
  // lies above its last fills nothing; the filling stays inside the table. Indices count from 1.
  void SetUserSequence(int firstFocus, int focusStep, int lastFocus, int firstThickness, int thicknessStep,
                       int lastThickness, int foci);
};
