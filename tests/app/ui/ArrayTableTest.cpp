/*
 * Checks the table window that shows a numeric array or an image as rows and columns of text, from
 * its labels and number formats to the text file it saves. Each table holds a window tag, a number
 * whose text goes in front of the title. The tags are shared state of the whole program, so tables
 * opened with new are closed with DeleteWindow, which gives their tags back for later tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "AppTestSupport.h"
#include "app/ui/TTable.h"
#include "app/WindowTags.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Title(const TTable& table) { return table.PlatformWindow()->Title(); }

TEST(ArrayTable, RealArrayGivesRowsOfPixelsAndSavesTabLedLines) {
  TScratchHome home("array-table");
  // The values fill the array row by row, so the fourth one, 250.25, starts the second row.
  // CellText takes {row, column} counted from 1 and finds it at {2, 1}.
  const float values[6] = {1.0f, 0.5f, 12.5f, 250.25f, 0.0f, 2500000.0f};
  TArray array(3, 2, kRealArray, values);
  auto* table = new TTable(array, 60, 16);
  EXPECT_EQ(table->Rows(), 2);
  EXPECT_EQ(table->Columns(), 3);
  EXPECT_EQ(table->ColLabel(3), "C3");
  EXPECT_EQ(table->CellText({2, 1}), "250.25");
  EXPECT_EQ(table->WindowType(), platform::FourChar("iTbl"));
  EXPECT_EQ(table->Image()->mDisplayType, ImageDisplayMode::kTableDisplay);
  EXPECT_EQ(Title(*table), table->WindowTagText() + " : untitled");

  const std::filesystem::path file = home.Folder() / "table.txt";
  ASSERT_TRUE(table->SaveContent(file));
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  // The decimals follow the size of the value: 0.5 gets six, 12.5 four and 250.25 two, while whole
  // values get none. Each line starts with a tab.
  EXPECT_EQ(text.str(), "\t1\t0.500000\t12.5000\n\t250.25\t0\t2500000\n");
  DeleteWindow(table);
}

TEST(ArrayTable, ComplexArrayGivesARealAndAnImaginaryColumnPerPixel) {
  // Real and imaginary parts alternate, so two pixels give four columns; column 4 is the imaginary
  // part of pixel 2, 0.25.
  const float values[4] = {1.0f, -1.0f, 2.0f, 0.25f};
  TArray array(2, 1, kComplexArray, values);
  TTable table(array, 60, 16);
  EXPECT_EQ(table.Rows(), 1);
  ASSERT_EQ(table.Columns(), 4);
  const char* labels[] = {"Real 1", "Imag 1", "Real 2", "Imag 2"};
  for (int column = 1; column <= 4; ++column) EXPECT_EQ(table.ColLabel(column), labels[column - 1]);
  EXPECT_EQ(table.CellText({1, 2}), "-1");
  EXPECT_EQ(table.CellText({1, 4}), "0.250000");
}

TEST(ArrayTable, TagsAreNeverSharedAndComeBackWhenATableCloses) {
  // The names A0 to A2 expected below hold only if no earlier table still has these tags.
  for (int tag = 0; tag < 3; ++tag) ASSERT_FALSE(WindowTagInUse(tag)) << tag;
  TArray array(1, 1);
  auto* first = new TTable(array, 60, 16);
  auto* second = new TTable(array, 60, 16);
  EXPECT_EQ(first->WindowTagText(), "A0");
  EXPECT_EQ(second->WindowTagText(), "A1");
  auto* third = new TTable(array, 60, 16);
  EXPECT_EQ(third->WindowTagText(), "A2");
  EXPECT_EQ(third->Image()->mWindowTag, 2);

  // Asking for a tag another table holds gives a free one instead.
  third->SetWindowTag(0);
  EXPECT_EQ(third->WindowTagText(), "A2");
  EXPECT_EQ(Title(*third), "A2 : untitled");

  DeleteWindow(second);
  EXPECT_FALSE(WindowTagInUse(1));
  // Tags 0 and 2 are still held, so the new table gets the freed 1 and not 3.
  auto* fourth = new TTable(array, 60, 16);
  EXPECT_EQ(fourth->WindowTagText(), "A1");
  for (TTable* table : {first, third, fourth}) DeleteWindow(table);
  for (int tag = 0; tag < 3; ++tag) EXPECT_FALSE(WindowTagInUse(tag)) << tag;
}

TEST(ArrayTable, TagOutOfRangeIsReportedAndBecomesTheLastTag) {
  qrvs::test_support::CapturedMessages capture;
  TArray array(1, 1);
  TTable table(array, 60, 16);
  table.AssignWindowTag(600);
  EXPECT_EQ(table.WindowTagText(), "A499");
  EXPECT_EQ(capture.messages, std::vector<std::string>{"Please use a window tag in the range 0-499"});
}

TEST(ArrayTable, TableOfAnImageInTableModeHoldsItsTagWithoutShowingIt) {
  auto image = std::make_unique<TImage>(3, 1);
  image->SetName("spots");
  auto* table = new TTableWindow(std::move(image));
  ASSERT_TRUE(table->WindowTag().has_value());
  EXPECT_TRUE(WindowTagInUse(*table->WindowTag()));
  EXPECT_EQ(table->WindowTagText(), "");
  EXPECT_EQ(Title(*table), "spots");
  const int tag = *table->WindowTag();
  // A later title shows the tag it holds, not a new one.
  table->SetTableTitle("peaks");
  EXPECT_EQ(table->WindowTag(), tag);
  EXPECT_EQ(Title(*table), WindowTagText(tag) + " : peaks");
  DeleteWindow(table);
  EXPECT_FALSE(WindowTagInUse(tag));
}

}  // namespace
