// The editable reflection table and the [h,k,l] table offscreen: rows of one symmetry group share
// a shade and consecutive groups alternate, the label clicks sort, and the saved files are the
// rows' texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "peaks/LatticePeaks.h"
#include "cip/TDiffractionPeaks.h"
#include "peaks/TLattice.h"
#include "cip/ui/TDiffractionDataTable.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "tests/app/ui/AppTestSupport.h"

namespace {

std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The grey level of a cell's shade, 8 bits as the port keeps it.
int CellShade(CTable& table, long row, long column) {
  table.Draw();
  const auto frame = table.FetchLocalCellFrame({std::int32_t(row), std::int32_t(column)});
  if (!frame) return -1;
  return table.PlatformWindow()->Port().GetPixel({frame->right - 3, frame->top + 3}).red >> 8;
}

TEST(DiffractionDataTableWindow, GroupsShadedSortedAndSaved) {
  TPeakList spots;
  // p2mm: (2, 1) and (−2, 1) form one group, (3, 0) another, (1, 3) and (−1, 3) a third.
  const struct {
    long h, k;
    float intensity;
  } measured[] = {{2, 1, 16}, {-2, 1, 16}, {3, 0, 100}, {1, 3, 4}, {-1, 3, 4}};
  for (const auto& s : measured) spots.AddPeak({0, 0, s.intensity, s.h, s.k, 0});
  TLattice l;
  l.ox = l.oy = 100, l.ux = 20, l.vy = 25;
  const TDiffractionPeaks reflections(spots, l, 0.01f, true);
  std::unique_ptr<TDiffractionDataTable> table(
      OpenDiffractionDataTable("Symmetrized reflections [p2mm] for test", reflections, 9, true));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->Rows().mRows.size(), 5u);
  EXPECT_EQ(table->ColLabel(6), "Use Phase");
  // Rising d*: the pair (±2, 1), then (3, 0), then (±1, 3).
  EXPECT_EQ(table->Rows().mRows[0].group, 1);
  EXPECT_EQ(table->Rows().mRows[1].group, 1);
  EXPECT_EQ(table->Rows().mRows[2].h, 3);
  EXPECT_EQ(table->CellText({3, 3}), "        10");
  const int white = 65535 >> 8, grey = 61000 >> 8;
  EXPECT_EQ(CellShade(*table, 1, 2), white);
  EXPECT_EQ(CellShade(*table, 2, 2), white);
  EXPECT_EQ(CellShade(*table, 3, 2), grey);
  EXPECT_EQ(CellShade(*table, 4, 2), white);

  // The sort column's label carries the black square: d-star now, amplitude after the click.
  const auto labelCorner = [&](long column) {
    table->Draw();
    const auto frame = table->FetchLocalCellFrame({1, std::int32_t(column)});
    return table->PlatformWindow()->Port().GetPixel({frame->right - 7, table->RowHeight() - 7}).red;
  };
  EXPECT_EQ(labelCorner(2), 0);
  EXPECT_NE(labelCorner(3), 0);
  table->ClickInColLabel(3);  // falling amplitude: (3, 0) first
  EXPECT_NE(labelCorner(2), 0);
  EXPECT_EQ(labelCorner(3), 0);
  EXPECT_EQ(table->Rows().mRows[0].h, 3);
  EXPECT_EQ(CellShade(*table, 1, 2), white);
  EXPECT_EQ(CellShade(*table, 2, 2), grey);

  // A double click on an amplitude asks for the group's new value; on a mark it toggles the row's.
  {
    TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog && q.window) {
        q.window->SetControlText(platform::QrvsId(3), "7.5");
        a.command = platform::FourChar("ok  ");
      }
      return a;
    });
    table->EditCell({2, 3});  // a row of (±2, 1)
  }
  for (const auto& r : table->Rows().mRows) {
    if (r.k == 1) {
      EXPECT_FLOAT_EQ(r.amplitude, 7.5f) << r.h;
    }
  }
  table->EditCell({1, 5});
  EXPECT_FALSE(table->Rows().mRows[0].include);
  EXPECT_TRUE(table->Rows().mRows[1].include);
  table->EditCell({1, 6});
  EXPECT_FALSE(table->Rows().mRows[0].usePhase);  // no phase to use

  const auto dir = std::filesystem::temp_directory_path();
  ASSERT_TRUE(table->SaveContent(dir / "data_table_test.txt"));
  EXPECT_EQ(ReadWholeFile(dir / "data_table_test.txt"), table->Rows().Text());
  ASSERT_TRUE(table->SaveAsHKL(dir / "data_table_test.hkl"));
  EXPECT_EQ(ReadWholeFile(dir / "data_table_test.hkl"), table->Rows().HKLText());
  std::filesystem::remove(dir / "data_table_test.txt");
  std::filesystem::remove(dir / "data_table_test.hkl");
}

}  // namespace
