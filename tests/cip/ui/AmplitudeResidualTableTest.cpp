// The residual table offscreen: a row per plane-group code labelled with its symbol, "-" for a
// group the cell does not suit, and the red mark of the fitting groups strictly below 0.15.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "cip/ui/TAmplitudeResidualTable.h"

namespace {

TEST(AmplitudeResidualTable, RowsTextsAndFitMarks) {
  std::array<float, 22> residuals{};
  residuals.fill(0.5f);
  residuals[0] = 0;
  residuals[1] = 0.15f;
  residuals[2] = 0.1499f;
  residuals[3] = -0.999f;
  residuals[21] = -1;
  std::unique_ptr<TAmplitudeResidualTable> table(OpenAmplitudeResidualTable(residuals));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetTableTitle(), "R-val");
  EXPECT_EQ(table->RowLabel(1), "p1  ");
  EXPECT_EQ(table->RowLabel(22), "p6mm");
  struct Case {
    std::int32_t row;
    const char* text;
    bool marked;
  };
  const Case cases[] = {{1, "0.000000", true},   {2, "0.150000", false}, {3, "0.149900", true},
                        {4, "-0.999000", true}, {5, "0.500000", false}, {22, "-", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(table->CellText({c.row, 1}), c.text);
    EXPECT_EQ(table->CellMarksFit({c.row, 1}), c.marked);
  }
}

}  // namespace
