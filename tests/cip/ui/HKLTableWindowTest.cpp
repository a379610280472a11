// The [h,k,l] table window of a computed pattern offscreen: its cells, the sort by a column label
// and the saved text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>

#include "app/UserMessages.h"
#include "cip/TDiffractionPeaks.h"
#include "cip/ui/TCrystalDiffractionDataTable.h"
#include "cip/ui/THKLTable.h"
#include "peaks/LatticePeaks.h"
#include "numeric/TArray.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/TDiffractionPattern.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(HKLTableWindow, CellsSortAndSavedText) {
  TArray transform(16, 16, kComplexArray);
  // Squared moduli 2.5 and 25 (half up), a weak one on the unit circle left out.
  transform.GetRealHK(0, 0)[0] = 40;
  // 1.58113883 squared is 2.5, which the amplitude column shows as "3"; rounding halves to even
  // would give "2".
  transform.GetRealHK(1, 0)[0] = 1.58113883f;  // |F|² = 2.5
  // 3² + 4² = 25, and the phase is atan2(-4, 3) = -53.13°, shown as "-53".
  transform.GetRealHK(0, 2)[0] = 3, transform.GetRealHK(0, 2)[1] = -4;
  transform.GetRealHK(2, 2)[0] = 1;
  TDPSimulationGeometry g;
  // With both axes at 0.2, reflection (1, 0) has d* 0.200.
  g.aStar = g.bStar = 0.2f;
  g.gMax = 2;
  const TDiffractionPattern pattern(transform, g, TDPDataObject(), 1.0f);
  std::unique_ptr<THKLTable> table(OpenHKLTable(pattern));
  ASSERT_TRUE(table);
  // The cell checks below index rows up to 3, so a wrong count has to end the test here.
  ASSERT_EQ(table->Rows().mRows.size(), 3u);
  // Cells are addressed as {row, column}, both from 1; row 1 is the (0, 0, 0) reflection, so (1,
  // 0) stands in row 2.
  EXPECT_EQ(table->CellText({2, 1}), "  1   0   0");
  EXPECT_EQ(table->CellText({2, 2}), "0.200");
  EXPECT_EQ(table->CellText({2, 3}), "3");
  EXPECT_EQ(table->CellText({3, 3}), "25");
  EXPECT_EQ(table->CellText({3, 4}), "-53");
  // Each row is a group of its own: the shades alternate white, grey, white.
  table->Draw();
  for (long row : {1, 2, 3}) {
    const auto frame = table->FetchLocalCellFrame({std::int32_t(row), 2});
    ASSERT_TRUE(frame);
    const platform::RGBColor shade = table->PlatformWindow()->Port().GetPixel({frame->right - 3, frame->top + 3});
    // Both sides are cut to the high byte: 61000 >> 8 is 238 and 65535 >> 8 is 255.
    EXPECT_EQ(shade.red >> 8, (row == 2 ? 61000 : 65535) >> 8) << row;  // the port keeps 8 bits
  }
  // By falling amplitude the order is 1600, 25, 3, so (0, 2) moves from row 3 up to row 2.
  table->ClickInColLabel(3);  // falling amplitude
  EXPECT_EQ(table->CellText({2, 1}), "  0   2   0");
  const auto file = std::filesystem::temp_directory_path() / "hkl_table_window_test.txt";
  ASSERT_TRUE(table->SaveContent(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), table->Rows().Text());
  // rfind with start 0 equal to 0 means "begins with". The row numbers belong to the sorted
  // position, not to the reflection: (0, 2) is now saved as 2.
  EXPECT_EQ(text.str().rfind("col/row\t[h,k,l]\td-star\tAmplitude\tPhase\n1\t  0   0   0\t0.000\t1600\t0\n2\t  0   2   0", 0), 0u);
  std::filesystem::remove(file);
}

TEST(CrystalDiffractionDataTableWindow, SavesItsRowsAndSaysWhenItCannot) {
  // One reflection (1, 0): d* 0.125, amplitude 35.2, phase −12°.
  TPeakList spots;
  spots.AppendPeak({0, 0, 35.2f, 1, 0, 0});
  TLattice l;
  l.origin.x = l.origin.y = 128, l.u.x = 12.5f, l.v.y = 12.5f;
  // The spot lies 12.5 pixels out, and at 0.01 per pixel that gives the d* of 0.125.
  TDiffractionPeaks list(spots, l, 0.01f, false);
  *list.mReflections->GetImagHK(1, 0) = float(-12 * std::numbers::pi / 180);
  TCrystalDiffractionDataTable table("Image Fourier components [p1]", list, PlaneGroup::kP1);
  EXPECT_EQ(table.CellText({1, 1}), "[  1,  0]");
  const auto file = std::filesystem::temp_directory_path() / "crystal_table_window_test.txt";
  ASSERT_TRUE(table.SaveContent(file));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // The phase was stored in radians in the imaginary slot and comes out in degrees; amplitude and
  // phase have two decimals here.
  EXPECT_EQ(text.str(), "col/row\t[h,k]\td-star\tAmplitude\tPhase\n1\t[  1,  0]\t0.125\t35.20\t-12.00\n");
  std::filesystem::remove(file);

  // Messages are gathered from here on, so the list holds just what the failed save reports.
  qrvs::test_support::CapturedMessages captured;
  EXPECT_FALSE(table.SaveContent(std::filesystem::temp_directory_path() / "no such folder" / "t.txt"));
  EXPECT_EQ(captured.messages, std::vector<std::string>{"Failed to create the file: the folder does not exist"});
}

}  // namespace
