// The progress window of long work, the tool buttons and the bond list box, read back from the
// pixels they paint.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/TWindow.h"
#include "builder/TBuilderState.h"
#include "builder/ui/TBondListBox.h"
#include "builder/ui/TProgressDialog.h"
#include "builder/ui/TTool.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "tests/app/ui/AppTestSupport.h"

namespace qrvs::builder::test {
namespace {

bool IsBlack(const platform::TPort& port, std::int32_t h, std::int32_t v) {
  return port.GetPixel({h, v}) == platform::kBlack;
}

// Columns of the bar's middle row that are painted black, inside its frame.
int PaintedColumns(const platform::TPort& port, const platform::Rect& bar) {
  int n = 0;
  const std::int32_t v = (bar.top + bar.bottom) / 2;
  for (std::int32_t h = bar.left + 1; h < bar.right - 1; ++h) n += IsBlack(port, h, v) ? 1 : 0;
  return n;
}

TEST(BuilderProgressDialog, TheBarGrowsWithTheFractionDone) {
  EXPECT_EQ(ProgressBarRight(platform::MakeRect(10, 0, 211, 12), 0.5f), 110);
  EXPECT_EQ(ProgressBarRight(platform::MakeRect(10, 0, 211, 12), 0.0f), 10);
  EXPECT_EQ(ProgressBarRight(platform::MakeRect(10, 0, 211, 12), 1.0f), 211);

  TScratchHome home("builder-progress");
  TBuilderState state;
  platform::TOffscreenWorld canvas(platform::MakeRect(0, 0, 8, 8), 32);
  platform::TPortSaver current(&canvas.Port());
  {
    TProgressDialog progress(state, 166, "Calculating Structure Factors...");
    EXPECT_EQ(platform::CurrentPort(), progress.Port());
  }
  // The drawing of the work that showed it goes on where it was.
  EXPECT_EQ(platform::CurrentPort(), &canvas.Port());
  TProgressDialog progress(state, 166, "Calculating Structure Factors...");
  ASSERT_TRUE(progress.IsShown());
  const platform::TPort& port = *progress.Port();
  const platform::Rect bar = progress.BarRect();
  ASSERT_GT(bar.Width(), 20);
  EXPECT_TRUE(IsBlack(port, bar.left, bar.top));  // framed
  EXPECT_TRUE(IsBlack(port, bar.right - 1, bar.bottom - 1));
  progress.UpdateProgressDialog(0.0f);
  EXPECT_EQ(PaintedColumns(port, bar), 0);
  progress.UpdateProgressDialog(0.5f);
  const std::int32_t half = ProgressBarRight(bar, 0.5f);
  EXPECT_EQ(PaintedColumns(port, bar), half - bar.left - 1);
  EXPECT_FALSE(IsBlack(port, half, (bar.top + bar.bottom) / 2));
  progress.UpdateProgressDialog(1.0f);
  EXPECT_EQ(PaintedColumns(port, bar), bar.Width() - 2);
}

// A missing layout: the user is told, and the work goes on without a bar.
TEST(BuilderProgressDialog, AMissingLayoutIsSaidAndTheWorkRunsWithoutABar) {
  TScratchHome home("builder-progress");
  TBuilderState state;
  std::vector<std::string> messages;
  state.hooks.putMessage = [&](std::string_view text) { messages.emplace_back(text); };
  TProgressDialog progress(state, 9166, "Calculating Structure Factors...");
  EXPECT_FALSE(progress.IsShown());
  progress.UpdateProgressDialog(0.7f);
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to load specified resource"});
}

TEST(BuilderTool, ASelectedToolSelectedAgainIsNotRedrawn) {
  platform::TOffscreenWorld world(platform::MakeRect(0, 0, 40, 100), 32);
  platform::TPortSaver current(&world.Port());
  platform::TPort& port = world.Port();
  const platform::Rect rect = platform::MakeRect(0, 24, 40, 48);
  TTool tool(rect, 311);
  tool.Draw();
  EXPECT_FALSE(IsBlack(port, rect.left, rect.top));  // unselected: not framed
  tool.Select(true);
  EXPECT_TRUE(tool.IsSelected());
  EXPECT_TRUE(IsBlack(port, rect.left, rect.top));  // framed
  EXPECT_TRUE(IsBlack(port, rect.left + 2, rect.top + 2));  // the white ground inverted
  // Paint the button over: a second selection must leave the paint.
  port.ForeColor(platform::kRed);
  port.PaintRect(rect);
  tool.Select(true);
  EXPECT_EQ(port.GetPixel({rect.left + 2, rect.top + 2}), platform::kRed);
  tool.Select(false);
  EXPECT_EQ(port.GetPixel({rect.left + 2, rect.top + 2}), platform::kWhite);
}

TEST(BuilderBondListBox, ARowShowsThePairTheLengthsAndTheFlagInItsColumns) {
  TBondData bond;
  bond.atomicNumber1 = 8;
  bond.atomicNumber2 = 14;
  bond.minLength = 1.5f;
  bond.maxLength = 1.7f;
  bond.draw = 1;
  EXPECT_EQ(BondRowTexts(bond), (std::array<std::string, 4>{"O - Si", "1.50", "1.70", "Y"}));
  bond.draw = 0;
  EXPECT_EQ(BondRowTexts(bond)[3], "N");
  bond.draw = 1;

  TScratchHome home("builder-bond-list");
  platform::TWindowSpec spec;
  spec.bounds = platform::MakeRect(40, 40, 300, 160);
  TWindow window(spec);
  window.Show();
  platform::Rect rect = platform::MakeRect(4, 10, 230, 80);
  TBondListBox box(&window, rect);
  box.AddRow(2, 0);
  TBondData other = bond;
  box.SetCellData(&bond, 0);
  box.SetCellData(&other, 1);
  EXPECT_EQ(box.GetCellData(0), &bond);
  box.SelectRow(1);
  box.Draw();

  // The ink of the first row's text, grouped into runs of columns with gaps of 12 pixels or more
  // (the blanks around the dash are narrower).
  const platform::TPort& port = window.PlatformWindow()->Port();
  const std::int32_t top = rect.top, bottom = rect.top + TList::kCellHeight;
  const platform::RGBColor ground = port.GetPixel({rect.left + 2, top + 1});
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  for (std::int32_t h = rect.left + 1; h < 215; ++h) {
    bool ink = false;
    for (std::int32_t v = top + 1; v < bottom - 1; ++v) ink = ink || port.GetPixel({h, v}) != ground;
    if (!ink) continue;
    if (!runs.empty() && h - runs.back().second < 12)
      runs.back().second = h;
    else
      runs.push_back({h, h});
  }
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_NEAR(runs[0].first, rect.left + 16, 2);  // "O - Si" from the cell's left + 16
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR((runs[k + 1].first + runs[k + 1].second) / 2.0, TBondListBox::kColumnCentres[k], 1.5);
  }
}

}  // namespace
}  // namespace qrvs::builder::test
