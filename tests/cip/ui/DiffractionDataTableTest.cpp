// The editable reflection table and the [h,k,l] table offscreen: rows of one symmetry group share
// a shade and consecutive groups alternate, the label clicks sort, and the saved files are the
// rows' texts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "peaks/LatticePeaks.h"
#include "app/UserMessages.h"
#include "cip/TDiffractionPeaks.h"
#include "peaks/TLattice.h"
#include "cip/ui/TDiffractionDataTable.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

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
  l.origin.x = l.origin.y = 100, l.u.x = 20, l.v.y = 25;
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

// The File commands of a table in front: a symmetrised copy for a code, and the synthesised cell
// in a new image window with a word on the rows left out.
TEST(DiffractionDataTableWindow, SymmetrisedCopyAndSynthesisedImage) {
  TDiffractionDataRows rows;
  rows.mCellA = 10, rows.mCellB = 10, rows.mGamma = 90;
  const struct {
    int h, k;
    float amplitude, phase;
  } given[] = {{2, 1, 9, 0}, {-2, 1, 16, 180}, {1, 0, 5, kNoReflectionPhase}};
  for (const auto& g : given) {
    TDiffractionDataRow r;
    r.h = g.h, r.k = g.k, r.amplitude = g.amplitude, r.phase = g.phase;
    rows.mRows.push_back(r);
  }
  qrvs::test_support::CapturedMessages captured;
  std::vector<std::string>& messages = captured.messages;
  std::unique_ptr<TDiffractionDataTable> table(new TDiffractionDataTable("Reflections", rows));
  table->Show();
  EXPECT_TRUE(table->UpdateCommandStatus(platform::FourChar("synI")));
  EXPECT_EQ(table->OpenSymmetrizedTable(30), nullptr);
  EXPECT_EQ(messages.size(), 1u);
  std::unique_ptr<TDiffractionDataTable> pm(table->OpenSymmetrizedTable(3));
  ASSERT_TRUE(pm);
  ASSERT_EQ(pm->Rows().mRows.size(), 2u);
  EXPECT_FLOAT_EQ(pm->Rows().mRows[1].amplitude, 12.5f);  // (±2, 1), the outer row

  std::string shownName;
  long shownWidth = 0;
  TImageDisplayHooks display;
  display.openWindow = [&](TImage& image, ImageDisplayMode, const std::string&) -> TObjectWindow* {
    shownName = image.mName;
    shownWidth = image.mWidth;
    return nullptr;
  };
  const TImageDisplayHooks previousDisplay = InstallImageDisplayHooks(display);
  messages.clear();
  ASSERT_TRUE(table->HandleCommand(platform::FourChar("synI")));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "1 reflection was left out: excluded or without a phase");
  InstallImageDisplayHooks(previousDisplay);
  EXPECT_EQ(shownName, "p1  ");
  EXPECT_EQ(shownWidth, 3 * 8);  // a cell of 8 holds ±3 (largest h + 1), tiled 3 × 3
}

}  // namespace
