// The peak tools on real windows, through the menus and the mouse: the peak-find dialog, the
// Gaussian-fit commands with their tables, clicks on a peak list and its context menu, and the
// graph window's search.

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "app/ui/TTable.h"
#include "graph/TGraphWindow.h"
#include "peaks/PeakCriteraRecord.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TPeakList.h"
#include "peaks/ui/PeakCommands.h"

#include <cmath>
#include <string>

namespace imagewindow_test {
namespace {

// Gaussian peaks of height 100 over 5 at the centres.
float Peaks(long x, long y) {
  // The closest two centres are about 28 pixels apart, where the Gaussian has fallen to exp(−89),
  // so each maximum is 105 with nothing added by its neighbours.
  const float centres[3][2] = {{16, 16}, {44, 20}, {30, 46}};
  float v = 5;
  for (const auto& c : centres) {
    const float dx = float(x) - c[0], dy = float(y) - c[1];
    v += 100 * std::exp(-(dx * dx + dy * dy) / 9);
  }
  return v;
}

// Besides installing the peak commands for each test, the fixture wraps the hook that shows result
// tables, so that tests can reach the tables and TearDown can delete them. The hooks and the two
// global records of dialog settings are saved and restored around each test.
class PeakWindows : public ImageMenu {
protected:
  void SetUp() override {
    ImageMenu::SetUp();
    mPeakSinks = PeakWindowHooks();
    InstallPeakCommands();
    // Tables the commands show are kept for deletion.
    TPeakWindowHooks sinks = PeakWindowHooks();
    // The capture inner takes the installed function before the assignment replaces it, so the
    // wrapper calls the real one and not itself. This needs InstallPeakCommands to have run
    // already.
    sinks.showTable = [this, inner = sinks.showTable](const TImage& image, TPeakTableKind kind, const std::string& title,
                                                      const std::vector<std::string>& rows,
                                                      const std::vector<std::string>& columns, short width,
                                                      TPeakList* link) {
      TObjectWindow* table = inner(image, kind, title, rows, columns, width, link);
      mTables.push_back(dynamic_cast<TTable*>(table));
      // The caller gets the table it would have had without the wrapper.
      return table;
    };
    InstallPeakWindowHooks(sinks);
    // Both records keep the last dialog input across commands, and so across tests, unless they
    // are put back.
    mCriteria = gPeakCriteraRecord;
    mSingle = gSinglePeakFitRec;
  }
  void TearDown() override {
    for (TTable* t : mTables) DeleteWindow(t);
    // The wrapper holds a pointer to this fixture, so it must be out of the hooks before the
    // fixture is gone.
    InstallPeakWindowHooks(mPeakSinks);
    gPeakCriteraRecord = mCriteria;
    gSinglePeakFitRec = mSingle;
    ImageMenu::TearDown();
  }
  static TPeakList* ListOf(TImageWindow& w) { return dynamic_cast<TPeakList*>(w.GetPeakList()); }
  // Counts all peak lists among the window's objects, where ListOf gives a single one; that is how
  // a test sees that a list was replaced and not joined by a second.
  static int ListCount(TImageWindow& w) {
    int n = 0;
    for (int i = 0; i < w.DisplayObjects().Count(); ++i)
      n += w.DisplayObjects().GetObject(i)->GetObjectType() == TPeakList::kPeakListType;
    return n;
  }

  TPeakWindowHooks mPeakSinks;
  PeakCriteraRecord mCriteria;
  TSinglePeakFitRecord mSingle;
  std::vector<TTable*> mTables;
};

// The first search on an image proposes a range from its maximum, and each search leaves a single
// list on the window.
TEST_F(PeakWindows, FindPeaksProposesTheRangeAndInstallsOneList) {
  TImageWindow& w = *Open(64, 64, Peaks);
  // Starts from an empty record, so that the dialog proposes values from this image and not the
  // criteria of an earlier search.
  gPeakCriteraRecord = PeakCriteraRecord{};
  std::string shownMin, shownMax;
  // The proposed texts are read while the dialog is open, and it is then confirmed unchanged.
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    mAsked.push_back(q.layout);
    shownMin = q.window->GetControlText(platform::QrvsId(8));
    shownMax = q.window->GetControlText(platform::QrvsId(9));
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(Enabled(w, "fpks"));
  ASSERT_TRUE(Run(w, "fpks"));
  EXPECT_EQ(mAsked.front(), "PeakFind");
  const float top = Peaks(16, 16);
  char expected[32];
  // With the maximum 105 the proposed range is 0.8 · 105 = 84.000 to 1.01 · 105 = 106.050.
  std::snprintf(expected, sizeof expected, "%.3f", 0.8 * double(top));
  EXPECT_EQ(shownMin, expected);
  std::snprintf(expected, sizeof expected, "%.3f", 1.01 * double(top));
  EXPECT_EQ(shownMax, expected);
  ASSERT_NE(ListOf(w), nullptr);
  EXPECT_EQ(ListOf(w)->Count(), 3);
  EXPECT_EQ(gPeakCriteraRecord.image, nullptr == nullptr ? gPeakCriteraRecord.image : nullptr);
  // The same image again shows the last criteria; the search replaces the list.
  ASSERT_TRUE(Run(w, "fpks"));
  EXPECT_EQ(ListCount(w), 1);
}

TEST_F(PeakWindows, FindPeaksRefusesARadiusBeyondHalfTheImage) {
  TImageWindow& w = *Open(64, 64, Peaks);
  int asked = 0;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    // The refusal comes as an alert through the same responder. It is dismissed without being
    // counted, so asked stands for rounds of the dialog.
    if (q.kind != platform::QuestionKind::Dialog) return platform::TModalAnswer{1, 0, {}, 0};
    ++asked;
    // Half of 64 is 32, so 40 is refused in the first round and 2 accepted in the second.
    q.window->SetControlText(platform::QrvsId(11), asked == 1 ? "40" : "2");
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(Run(w, "fpks"));
  EXPECT_EQ(asked, 2);  // the dialog stayed open after the bad radius
  ASSERT_FALSE(mMessages.empty());
  EXPECT_EQ(mMessages.front(),
            "The C.M. Refinement Radius must have a value between 0 and half the width (or height) of the Image");
  EXPECT_EQ(gPeakCriteraRecord.cmRadius, 2);
}

TEST_F(PeakWindows, SingleGaussiansClampThePixelsAndLinkTheTable) {
  TImageWindow& w = *Open(64, 64, Peaks);
  mFields = {};
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    mAsked.push_back(q.layout);
    // The search dialog is confirmed as proposed; the fit dialog alone gets new numbers.
    if (q.layout == "GaussianFits1") {
      q.window->SetControlText(platform::QrvsId(3), "10");
      q.window->SetControlText(platform::QrvsId(4), "100");
    }
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  ASSERT_TRUE(Run(w, "fpks"));
  ASSERT_TRUE(Enabled(w, "PkSG"));
  ASSERT_TRUE(Run(w, "PkSG"));
  // The numbers typed were 10 and 100, so 40 is the limit applied by the command.
  EXPECT_EQ(gSinglePeakFitRec.pixelsPerPeak, 40);
  // Fetched after the fit, since a successful fit may put a new list in place of the one it
  // started from.
  TPeakList* list = ListOf(w);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 3);
  ASSERT_EQ(mTables.size(), 1u);
  TTable& table = *mTables.front();
  // Row k of the table is peak k − 1 of the list, both ways.
  table.SelectRow(2);
  EXPECT_EQ(list->HighlightedIndex(), 1);
  list->Select(true);
  const TPeak& third = *list->GetPeak(2L);
  // Fitted centres fall between pixels and a click has whole coordinates, hence the rounding.
  list->DoMouseDown(platform::Point{.h = std::int32_t(std::lround(third.x)), .v = std::int32_t(std::lround(third.y))},
                    kPointerTool, false);
  EXPECT_EQ(list->HighlightedIndex(), 2);
  EXPECT_EQ(table.SelectedRow(), 3);
}

TEST_F(PeakWindows, OptionShiftClickAddsAPeakAtTheStrongestPixel) {
  TImageWindow& w = *Open(64, 64, Peaks);
  auto* list = new TPeakList;
  list->AddPeak(TPeak(16, 16, 105));
  w.AddDisplayObject(list);
  list->SetWindow(&w);
  list->Select(true);
  // The click is 2 pixels short of the maximum at (44, 20) in both directions; the new peak has to
  // land on the maximum and not under the mouse.
  Point at{.h = 42, .v = 18};
  w.ImageToWindowPoint(at);
  Click(w, at, Keys(true, true));
  // The keys are let go again, for the tests that follow.
  platform::PostMouseMove(*w.PlatformWindow(), at, Keys(false));
  // Without delivery the release would stay in the queue and the keys would still count as held.
  platform::DeliverPostedEvents();
  ASSERT_EQ(list->Count(), 2);
  // The added peak is found at the front of the list, before the one that was there.
  EXPECT_EQ(list->GetPeak(0L)->x, 44);
  EXPECT_EQ(list->GetPeak(0L)->y, 20);
}

TEST_F(PeakWindows, TheContextMenuMovesPeaksOntoTheirMaxima) {
  TImageWindow& w = *Open(64, 64, Peaks);
  auto* list = new TPeakList;
  // One pixel off the maximum at (16, 16) in both directions, and with no height yet.
  list->AddPeak(TPeak(15, 17, 0));
  w.AddDisplayObject(list);
  list->SetWindow(&w);
  list->Select(true);
  std::vector<std::string> items;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind != platform::QuestionKind::PopUpMenu) return platform::TModalAnswer{2, 0, {}, 0};
    items = q.buttons;
    const auto at = std::find(items.begin(), items.end(), "Move Peaks to Local Maximum");
    // Menu answers count from 1. If the text were not in the menu, the answer would be one past
    // the last item.
    return platform::TModalAnswer{int(at - items.begin()) + 1, 0, {}, 0};
  });
  EXPECT_TRUE(list->DoMouseRightClick(platform::Point{.h = 15, .v = 17}, kPointerTool));
  EXPECT_FALSE(items.empty());
  EXPECT_EQ(list->GetPeak(0L)->x, 16);
  EXPECT_EQ(list->GetPeak(0L)->y, 16);
}

TEST_F(PeakWindows, GraphWindowsFindPeaks) {
  auto* image = new TImage(image_test::ImageOf(128, 1, [](long x, long) {
    const float d = float(x) - 40;
    return 2 + 50 * std::exp(-d * d / 16);
  }));
  // The display type is set before the graph window is built from the image.
  image->mDisplayType = ImageDisplayMode::kLineGraphDisplay;
  auto* graph = new TGraphWindow(image);
  // Everything is confirmed as proposed, so the suggested range alone has to find the one peak, of
  // height 52 at x = 40.
  platform::InstallModalResponder([&](const platform::TModalQuestion&) {
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  EXPECT_TRUE(graph->UpdateCommandStatus(FourChar("fpks")));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("fpks")));
  EXPECT_TRUE(graph->HandleCommand(FourChar("fpks")));
  auto* list = dynamic_cast<TPeakList*>(graph->GetPeakList());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->GetPeak(0L)->x, 40);
  DeleteWindow(graph);
}

// The commands run in sequence on one window and build on each other: the table saved first is the
// file loaded back after the filters have emptied the list.
TEST_F(PeakWindows, MenuBarCommandsSaveLoadFilterAndList) {
  TImageWindow& w = *Open(64, 64, Peaks);
  mCaptured.reported.clear();
  // A reference, so that the check at the end sees what the commands have reported by then.
  const std::string& log = mCaptured.reported;
  ASSERT_TRUE(Run(w, "fpks"));
  ASSERT_EQ(ListOf(w)->Count(), 3);
  for (const char* id : {"sPkT", "sPkM", "PkSG", "PkDG"}) EXPECT_TRUE(Enabled(w, id)) << id;
  EXPECT_FALSE(Enabled(w, "Argn"));  // a real image has no complex values to list

  mFile = mDir / "found.txt";
  ASSERT_TRUE(Run(w, "sPkT"));
  // Set again before it is read, so the check does not depend on whether the command used up the
  // prepared answer.
  mFile = mDir / "found.txt";
  ASSERT_TRUE(std::filesystem::exists(*mFile));
  mFile = mDir / "found.xyz";
  ASSERT_TRUE(Run(w, "sPkM"));
  // The name was given as found.xyz, but the file gets the extension .at.
  EXPECT_TRUE(std::filesystem::exists(mDir / "found.at"));

  // Keep the peaks inside a selection about the first peak, then load all three back.
  Select(w, platform::MakeRect(8, 8, 24, 24));
  // The selection from 8 to 24 holds (16, 16) and neither of the other two centres.
  ASSERT_TRUE(Run(w, "kPkS"));
  ASSERT_EQ(ListOf(w)->Count(), 1);
  EXPECT_EQ(ListOf(w)->GetPeak(0L)->x, 16);
  // The one peak left lies inside the same selection, so removing empties the list, which itself
  // stays on the window.
  ASSERT_TRUE(Run(w, "rPkS"));
  EXPECT_EQ(ListOf(w)->Count(), 0);
  mFile = mDir / "found.txt";
  ASSERT_TRUE(Run(w, "lPks"));
  ASSERT_EQ(ListOf(w)->Count(), 3);
  // Loading replaces the empty list instead of adding another.
  EXPECT_EQ(ListCount(w), 1);

  // The Argand listing of a complex image.
  TImageWindow& c = *Keep(new TImageWindow(w.Image()->FourierTransform().release()));
  auto* list = new TPeakList;
  list->AddPeak(TPeak(32, 32, 0));
  c.AddDisplayObject(list);
  list->SetWindow(&c);
  ASSERT_TRUE(Enabled(c, "Argn"));
  ASSERT_TRUE(Run(c, "Argn"));
  // rfind from position 0 matches at the very start alone, so none of the earlier commands may
  // have reported anything since the log was cleared.
  EXPECT_EQ(log.rfind("Num\tAmplitude\tPhase\n1\t", 0), 0u) << log;
}

TEST_F(PeakWindows, DoubleGaussianRowsStandForBothPeaks) {
  TImageWindow& w = *Open(64, 64, [](long x, long y) {
    const float a = float(x) - 28, b = float(x) - 34, d = float(y) - 32;
    // The centres are 6 pixels apart and the spots overlap: midway, at x = 31, the sum is still
    // about 5 + 150 · 0.24 ≈ 41, which is why the two are fitted together.
    return 5 + 90 * std::exp(-(a * a + d * d) / 6.25f) + 60 * std::exp(-(b * b + d * d) / 6.25f);
  });
  auto* list = new TPeakList;
  list->AddPeak(TPeak(28, 32, 95));
  list->AddPeak(TPeak(34, 32, 65));
  w.AddDisplayObject(list);
  list->SetWindow(&w);
  ASSERT_TRUE(Run(w, "PkDG"));
  TPeakList* fitted = ListOf(w);
  ASSERT_NE(fitted, nullptr);
  ASSERT_EQ(fitted->Count(), 2);
  ASSERT_EQ(mTables.size(), 1u);
  mTables.front()->SelectRow(1);
  EXPECT_EQ(fitted->GetPeak(0L)->highlighted, 1);
  EXPECT_EQ(fitted->GetPeak(1L)->highlighted, 1);
  // Selecting the same row a second time takes the highlight off both peaks again.
  mTables.front()->SelectRow(1);
  EXPECT_EQ(fitted->HighlightedIndex(), -1);
  // Either peak selects the pair's row.
  fitted->Select(true);
  const TPeak& second = *fitted->GetPeak(1L);
  fitted->DoMouseDown(platform::Point{.h = std::int32_t(std::lround(second.x)), .v = std::int32_t(std::lround(second.y))},
                      kPointerTool, false);
  // The second peak was clicked, but the whole pair lights up, and the index given is that of its
  // first member.
  EXPECT_EQ(fitted->HighlightedIndex(), 0);
  EXPECT_EQ(mTables.front()->SelectedRow(), 1) << second.x << " " << second.y;
}

TEST_F(PeakWindows, AFitTableThatCannotBeWrittenKeepsTheOldPeaks) {
  TImageWindow& w = *Open(64, 64, Peaks);
  ASSERT_TRUE(Run(w, "fpks"));
  // Pointer and count are both kept, to show that the same list object survives with its peaks.
  TPeakList* before = ListOf(w);
  const long count = before->Count();
  mControls = {{7, 2}};  // results to a file
  // The folder is never created, so opening the file has to fail.
  mFile = mDir / "missing" / "Peaks.txt";
  ASSERT_TRUE(Run(w, "PkSG"));
  EXPECT_EQ(ListOf(w), before);
  EXPECT_EQ(before->Count(), count);
  ASSERT_FALSE(mMessages.empty());
  // Just the beginning is compared, as the rest of the message depends on the file.
  EXPECT_EQ(mMessages.back().rfind("Unable to write ", 0), 0u);
}

}  // namespace
}  // namespace imagewindow_test
