// The montage order table.

#include <gtest/gtest.h>

#include <vector>

#include "multislice/MontageOrder.h"

namespace {

// Copies only the rows × columns part in use, so a comparison checks the dimensions along with the
// numbers and ignores cells left by an earlier sequence.
std::vector<std::vector<int>> Rows(const TMontageOrder& m) {
  std::vector<std::vector<int>> out;
  for (int r = 0; r < m.rows; ++r) {
    out.emplace_back();
    for (int c = 0; c < m.columns; ++c) out.back().push_back(m.table[std::size_t(r)][std::size_t(c)]);
  }
  return out;
}

TEST(MontageOrder, ThicknessOrFocusPerRow) {
  TMontageOrder m;
  m.SetMontageSequence(3, 4);
  EXPECT_EQ(Rows(m), (std::vector<std::vector<int>>{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}));
  // Mode 1 puts one focus in each row: 3 thicknesses and 4 foci now give 4 rows of 3.
  m.mode = 1;
  m.SetMontageSequence(3, 4);
  EXPECT_EQ(Rows(m), (std::vector<std::vector<int>>{{1, 5, 9}, {2, 6, 10}, {3, 7, 11}, {4, 8, 12}}));
  // The user's order is left alone.
  m.mode = 2;
  m.SetMontageSequence(1, 1);
  EXPECT_EQ(m.rows, 4);
}

TEST(MontageOrder, UserSequences) {
  TMontageOrder m;
  // Thicknesses 1, 3 and foci 2, 4 of a series with 4 foci.
  m.SetUserSequence(2, 2, 4, 1, 2, 3, 4);
  // The arguments are start, step and end of the foci, the same of the thicknesses, then the
  // number of foci in the series. Thickness 3 at focus 2 is image (3 − 1) · 4 + 2 = 10.
  EXPECT_EQ(Rows(m), (std::vector<std::vector<int>>{{2, 4}, {10, 12}}));
  m.userOrder = 1;
  m.SetUserSequence(2, 2, 4, 1, 2, 3, 4);
  EXPECT_EQ(Rows(m), (std::vector<std::vector<int>>{{2, 10}, {4, 12}}));
  // A step of 0 is 1; a range running backwards fills nothing.
  m.userOrder = 0;
  m.SetUserSequence(1, 0, 2, 1, 0, 1, 2);
  EXPECT_EQ(Rows(m), (std::vector<std::vector<int>>{{1, 2}}));
  m.SetUserSequence(3, 1, 1, 1, 1, 2, 2);
  EXPECT_EQ(m.columns, 0);
}

TEST(MontageOrder, FillingStaysInsideTheTable) {
  TMontageOrder m;
  m.SetMontageSequence(150, 120);
  EXPECT_EQ(m.rows, 100);
  EXPECT_EQ(m.columns, 100);
  // Clipping shortens the rows but keeps the numbering of the full series, 120 foci to a
  // thickness.
  EXPECT_EQ(m.table[99][99], 99 * 120 + 100);
  m.SetUserSequence(1, 1, 500, 1, 1, 300, 500);
  EXPECT_EQ(m.rows, 100);
  EXPECT_EQ(m.columns, 100);
}

}  // namespace
