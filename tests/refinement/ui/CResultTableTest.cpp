// The result table window built from a comparison's results, offscreen.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "refinement/ui/CResultTable.h"

namespace {

TEST(CResultTable, ShowsLabelsAndCellsAndSavesTheTable) {
  TImage image(2, 2);
  const float values[] = {0.95f, 0.5f, 12.5f, 1000};
  for (int i = 0; i < 4; ++i) image.mData->mData[i] = values[i];
  auto results = TMatchingResults::FromResultImage(image, false);
  ASSERT_TRUE(results);
  auto* table = new CResultTable(std::move(*results));
  gMatchingResultTable = table;
  table->SetDefocusLabel(1, -100);
  table->SetDefocusLabel(2, -50);
  table->SetThicknessLabel(1, 10);
  table->SetThicknessLabel(2, 20);
  EXPECT_EQ(table->ColLabel(2), "-50");
  EXPECT_EQ(table->RowLabel(1), "10");
  // The row comes first and both numbers count from 1, with the image's values running row by row:
  // {2, 1} is values[2], 12.5. Row 3 lies past the two rows and reads as empty text.
  EXPECT_EQ(table->CellText({2, 1}), "12.50");
  // On screen 1000 switches to exponent form, while the saved file below writes it as 1000.0000.
  EXPECT_EQ(table->CellText({2, 2}), "1.00E+03");
  EXPECT_EQ(table->CellText({3, 1}), "");
  EXPECT_TRUE(table->ContentChanged());

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qrvs_result_table";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(table->SaveContent(dir / "XCF Coefficient.txt"));
  // Binary mode keeps the bytes as written, so the bare carriage returns that end the rows can be
  // compared.
  std::ifstream in(dir / "XCF Coefficient.txt", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "T/df\t-100\t-50\r10\t0.9500\t0.5000\r20\t12.5000\t1000.0000\r");
  EXPECT_FALSE(table->SaveContent(dir / "no such folder" / "t.txt"));
  // Neither the finished save nor the failed one clears the changed state.
  EXPECT_TRUE(table->ContentChanged());
  std::filesystem::remove_all(dir);

  // Deleting the table must also clear the global, which would otherwise point to freed memory.
  delete table;
  EXPECT_EQ(gMatchingResultTable, nullptr);
}

}  // namespace
