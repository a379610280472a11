// The result tables of image matching: cells from the result image, colours, formats, image
// numbers and the saved text; the colours of residual pixels.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "refinement/ResidualColourIndex.h"
#include "refinement/TMatchingResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Builds result tables from small images with chosen pixel values and checks what is shown and
// saved from them. Rows stand for thickness and columns for defocus; with shifts, three
// neighbouring pixels make one cell, holding the value and its x and y shift. Cells, rows and
// columns are counted from 1, unlike the pixels, which are filled row by row from 0. The colour
// index of residual pixels is a separate function without a table and is checked at the end.
TImage ResultImage(long w, long h, std::initializer_list<float> values) {
  TImage image(w, h);
  long i = 0;
  for (float v : values) image.mData->mData[i++] = v;
  return image;
}

TEST(TMatchingResults, SuccessColoursFollowTheFigure) {
  TImage image = ResultImage(1, 1, {0});
  auto table = TMatchingResults::FromResultImage(image, false);
  ASSERT_TRUE(table);
  float ideal = 0, threshold = 0;
  ASSERT_TRUE(TMatchingResults::SuccessValuesOf("XCF", ideal, threshold));
  table->SetSuccessValues(ideal, threshold);
  // The red deepens as the value nears the ideal: 42767 at 0.95 and 55535 at 1.0, while 0.9 gets
  // no colour at all.
  EXPECT_EQ(table->RedComponent(0.95f), 42767);
  EXPECT_EQ(table->RedComponent(1.0f), 55535);
  EXPECT_FALSE(table->RedComponent(0.9f));
  EXPECT_FALSE(table->RedComponent(std::nanf("")));
  ASSERT_TRUE(TMatchingResults::SuccessValuesOf("RMSD", ideal, threshold));
  table->SetSuccessValues(ideal, threshold);
  // For this figure small is good, so the same table must now colour in the opposite direction.
  EXPECT_TRUE(table->RedComponent(0.05f));
  EXPECT_FALSE(table->RedComponent(0.1f));
  ASSERT_TRUE(TMatchingResults::SuccessValuesOf("Chi-Square", ideal, threshold));
  EXPECT_EQ(threshold, 4.0f);
  EXPECT_FALSE(TMatchingResults::SuccessValuesOf("XYZ", ideal, threshold));
}

TEST(TMatchingResults, ValueFormatsByMagnitude) {
  const struct {
    float v;
    const char* text;
  } cases[] = {{1.0f, "1.0000"},   {-0.5f, "-0.5000"},  {1.5f, "1.500"},    {10.0f, "10.00"},
               {100.0f, "100.0"},  {999.0f, "999.0"},   {1000.0f, "1.00E+03"}, {-12345.0f, "-1.23E+04"}};
  // Decimals drop as the magnitude grows, and the sign plays no part: 1.0 still has four, 1.5
  // three, 10 two and 100 one, and from 1000 on the exponent form takes over.
  for (const auto& c : cases) EXPECT_EQ(TMatchingResults::FormatValue(c.v), c.text) << c.v;
  const std::string nan = TMatchingResults::FormatValue(std::nanf(""));
  // Six characters, as wide as "1.0000".
  EXPECT_EQ(nan.size(), 6U);
  EXPECT_NE(nan.find("NAN"), std::string::npos);
}

TEST(TMatchingResults, ShiftTablesAndImageNumbers) {
  // Two thicknesses, two defocus values, triples of value, x and y shift.
  TImage image = ResultImage(6, 2, {0.5f, -2.7f, 3.2f, 0.25f, 0, 1, 0.125f, 4, -1, 1.5f, 31.9f, -0.5f});
  auto table = TMatchingResults::FromResultImage(image, true);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Rows(), 2);
  EXPECT_EQ(table->Columns(), 2);
  // Shifts are cut towards zero, not rounded: −2.7 becomes −2 and 31.9 becomes 31, where rounding
  // would give −3 and 32.
  EXPECT_EQ(table->Cell(1, 1).shiftX, -2);
  EXPECT_EQ(table->Cell(1, 1).shiftY, 3);
  EXPECT_EQ(table->Cell(2, 2).shiftX, 31);
  EXPECT_EQ(table->CellText(1, 1), "0.5000\n-2,3");
  // Row 2, column 1 of two columns is (2 − 1) * 2 + 1 = 3. Zero is left free to say that a cell
  // lies outside the table.
  EXPECT_EQ(table->ImageNumber(2, 1), 3);
  EXPECT_EQ(table->ImageNumber(0, 1), 0);
  EXPECT_EQ(table->ImageNumber(2, 3), 0);
  table->SetThicknessLabel(1, 20.4f);
  table->SetThicknessLabel(2, 40.0f);
  table->SetDefocusLabel(1, -500.0f);
  table->SetDefocusLabel(2, -450.0f);
  // The file keeps four decimals whatever the magnitude, so 1.5 is saved as 1.5000 though the
  // table shows 1.500. Rows end in a carriage return alone.
  EXPECT_EQ(table->SavedText(),
            "T/df\t-500\t-450\r20\t0.5000(-2,3)\t0.2500(0,1)\r40\t0.1250(4,-1)\t1.5000(31,0)\r");
  // Four columns cannot be split into triples, so no table is made and the user is told once.
  TImage odd(4, 1);
  qrvs::test_support::CapturedMessages captured;
  EXPECT_FALSE(TMatchingResults::FromResultImage(odd, true));
  EXPECT_EQ(captured.messages.size(), 1U);
}

TEST(TMatchingResults, ImageNumberOfACellInFiveColumns) {
  TImage image(5, 3);
  auto table = TMatchingResults::FromResultImage(image, false);
  ASSERT_TRUE(table);
  // (2 − 1) * 5 + 3 is 8; stepping by the three rows instead of the five columns would give 6.
  EXPECT_EQ(table->ImageNumber(2, 3), 8);
  EXPECT_EQ(table->RowLabel(3), "T3");
  EXPECT_EQ(table->ColumnLabel(5), "F5");
}

TEST(TMatchingResults, SavesTabTextAndReportsFailures) {
  // An exit-wave comparison: one column with an empty label.
  TImage image = ResultImage(1, 2, {0.91234f, 1234.5f});
  auto table = TMatchingResults::FromResultImage(image, false);
  ASSERT_TRUE(table);
  table->SetColumnLabel(1, "");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qrvs_matching_table";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "XCF.txt";
  ASSERT_TRUE(table->Save(file));
  // Binary mode hands over the carriage returns exactly as they were written.
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The empty label still keeps its tab, so the columns stay aligned.
  EXPECT_EQ(bytes.str(), "T/df\t\rT1\t0.9123\rT2\t1234.5000\r");
  qrvs::test_support::CapturedMessages captured;
  // Saving does not create the folder, so the write fails and must be reported once.
  EXPECT_FALSE(table->Save(dir / "missing" / "XCF.txt"));
  EXPECT_EQ(captured.messages.size(), 1U);
  std::filesystem::remove_all(dir);
}

TEST(ResidualColourIndex, MapsResidualsToHues) {
  const struct {
    float v;
    int index;
  } cases[] = {{0.99f, 193}, {-0.5f, 193}, {0.0f, 193}, {1.1f, 144}, {-1.1f, 144}, {1.5f, 139},
               {-1.5f, 148}, {2.8f, 129},  {40.0f, 129}, {-3.5f, 176}, {-1e30f, 176}};
  // Small residuals share the neutral 193. Beyond 1 in size both signs start at 144, then positive
  // values go down to 129 and negative ones up to 176, where they stay however large the residual
  // is.
  for (const auto& c : cases) EXPECT_EQ(ResidualColourIndex(c.v), c.index) << c.v;
  EXPECT_EQ(ResidualColourIndex(std::nanf("")), 193);
}

}  // namespace
