// Peak records, lists and arrays: their orders, filters, messages and the menu's refinements.

#include "app/TMessage.h"
#include "app/TObjectWindow.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/PeakMenuActions.h"
#include "peaks/PeakWindowHooks.h"
#include "peaks/TLattice.h"
#include "peaks/TPeakArray.h"
#include "peaks/TPeakList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using platform::FourChar;

// A window of the given kind showing the image, with the sinks a window layer would install.
class TFakeWindow : public TObjectWindow {
public:
  // The 100 by 100 port matches the 100 that the graphPosition sink subtracts from.
  platform::Rect PortBounds() const override { return platform::MakeRect(0, 0, 100, 100); }
  void ObjectRenamed(TObject&, std::string_view) override {}
  void DetachAndClose(TObject&) override {}
  void ObjectDestroyed(TObject&) override {}
  platform::FourCharCode kind = kImageWindowKind;
  TImage* image = nullptr;
  const TLattice* lattice = nullptr;
  // Counted by the redraw sink, so a test can compare the number before and after a message to see
  // whether the list asked for drawing.
  int redraws = 0;
};

class PeakContainers : public ::testing::Test {
protected:
  // The window sinks cast to TFakeWindow without a check, so a list in these tests may only be
  // given a TFakeWindow. The key and beep sinks capture the fixture itself, which lets a test
  // change option or shift between two clicks.
  void SetUp() override {
    TPeakWindowHooks sinks;
    sinks.windowKind = [](TObjectWindow* w) { return static_cast<TFakeWindow*>(w)->kind; };
    sinks.windowImage = [](TObjectWindow* w) { return static_cast<TFakeWindow*>(w)->image; };
    sinks.redraw = [](TObjectWindow* w) { ++static_cast<TFakeWindow*>(w)->redraws; };
    sinks.lattice = [](TObjectWindow* w) { return static_cast<TFakeWindow*>(w)->lattice; };
    // Graph heights grow upwards and window rows downwards: y = 30 becomes v = 70. The casts cut
    // off fractions.
    sinks.graphPosition = [](TObjectWindow*, float x, float y) {
      return platform::Point{.h = static_cast<std::int32_t>(x), .v = static_cast<std::int32_t>(100 - y)};
    };
    sinks.optionKeyDown = [this] { return option; };
    sinks.shiftKeyDown = [this] { return shift; };
    sinks.beep = [this] { ++beeps; };
    previous = InstallPeakWindowHooks(sinks);
  }
  // The installed sinks hold a pointer to this fixture, so the earlier ones must be back before it
  // is destroyed.
  void TearDown() override { InstallPeakWindowHooks(previous); }

  TPeakWindowHooks previous;
  bool option = false, shift = false;
  int beeps = 0;
};

// The three values differ, so a value alone tells which peak stands at an index.
TPeakArray ABC() {
  TPeakArray a;
  a.Add(1, 1, 10);
  a.Add(2, 2, 20);
  a.Add(3, 3, 30);
  return a;
}

TEST_F(PeakContainers, ListsFromArraysAndCopiesReverseTheOrder) {
  const TPeakList list(ABC());
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetPeak(0L)->value, 30);  // C, B, A
  EXPECT_EQ(list.GetPeak(2L)->value, 10);
  const TPeakList copy(&list);
  EXPECT_EQ(copy.GetPeak(0L)->value, 10);  // A, B, C again
  EXPECT_EQ(list.GetPeak(3L), nullptr);
  EXPECT_EQ(list.GetPeak(-1L), nullptr);
  // Going from list to array keeps the order, head first, so only building a list reverses it.
  const TPeakArray back(list);
  EXPECT_EQ(back.value, (std::vector<float>{30, 20, 10}));
}

TEST_F(PeakContainers, ExcludedPeaksStayOutOfArrays) {
  TPeakList list(ABC());
  // Index 1 is B, with value 20. A status of 2 keeps it out of the array built below, while the
  // list itself still holds it.
  list.GetPeak(1L)->status = 2;
  const TPeakArray a(list);
  EXPECT_EQ(a.value, (std::vector<float>{30, 10}));
  TLattice l;
  // With steps of 1 the whole coordinates of A, B and C all fall on lattice points, so the drop
  // from three peaks to two comes from B's status and not from its position.
  l.u.x = 1, l.v.y = 1;
  list.KeepPeaksAtLatticePoints(l, 0.1f);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(PeakContainers, CopiesAreNeverHighlighted) {
  TPeak p(1, 2, 3);
  p.highlighted = 1;
  // Copy construction and assignment are separate paths, and both must clear the mark: q takes the
  // first, r the second.
  const TPeak q(p);
  TPeak r;
  r = p;
  EXPECT_EQ(q.highlighted, 0);
  EXPECT_EQ(r.highlighted, 0);
}

TEST_F(PeakContainers, ShellSortOrdersByValueInEitherDirection) {
  TPeakArray a;
  // x and n repeat the value, so a column that failed to move with the others would show up in the
  // comparisons after sorting.
  for (float v : {5.f, 1.f, 4.f, 2.f, 3.f}) a.Add(v, -v, v, long(v), 0, 0, 1);
  // A direction of 2 leaves the order alone; 0 sorts upwards and 1 downwards.
  a.Sort(2);
  EXPECT_EQ(a.value, (std::vector<float>{5, 1, 4, 2, 3}));
  a.Sort(0);
  EXPECT_EQ(a.value, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(a.x, a.value);  // every array follows
  EXPECT_EQ(a.n, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  a.Sort(1);
  EXPECT_EQ(a.value, (std::vector<float>{5, 4, 3, 2, 1}));
}

TEST_F(PeakContainers, LatticeFiltersKeepAndRemoveAtTheTolerance) {
  TLattice square;
  // The tolerance is a fraction of the step: 20.9 lies 0.09 of a step from 20 and passes at 0.1,
  // while 21.5 lies 0.15 away and does not.
  square.u.x = 10, square.v.y = 10;
  TLattice line;  // along u only
  // Distance across the line still counts: a peak 2.5 from it belongs to the line and one 3.5 away
  // does not.
  line.u.x = 10, line.vSteps = 0;
  TLattice none;  // a negative step count names no lattice
  none.u.x = 10, none.v.y = 10, none.uSteps = -1;
  struct Case {
    const TLattice* lattice;
    float x, y;
    // Both flags say that the peak is still there afterwards, the first after the keeping filter,
    // the second after the removing one. They are opposites for a usable lattice and both true
    // when the filters do nothing.
    bool kept, removed;
  };
  const Case cases[] = {
      {&square, 20.9f, 30.0f, true, false}, {&square, 21.5f, 30.0f, false, true},
      {&line, 30, 3.5f, false, true},       {&line, 30, 2.5f, true, false},
      {&none, 21.5f, 30, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    TPeakArray keep, remove;
    keep.Add(c.x, c.y);
    remove.Add(c.x, c.y);
    keep.KeepPeaksAtLatticePoints(*c.lattice, 0.1f);
    remove.RemovePeaksAtLatticePoints(*c.lattice, 0.1f);
    EXPECT_EQ(keep.Count() == 1, c.kept);
    EXPECT_EQ(remove.Count() == 1, c.removed);
  }
}

TEST_F(PeakContainers, GraphListsFilterAlongTheAbscissaOnly) {
  TFakeWindow graph;
  graph.kind = kGraphWindowKind;
  TLattice l;
  l.u.x = 10, l.v.y = 10;
  TPeakList list;
  list.AddPeak(TPeak(20, 57, 1));  // y is a height on a graph, not a lattice row
  list.AddPeak(TPeak(25, 60, 1));
  // The filter learns from the window's kind that this is a graph, so the window has to be set
  // first. In an image, y = 57 would be 0.3 of a step off its row and the first peak would go too.
  list.SetWindow(&graph);
  list.KeepPeaksAtLatticePoints(l, 0.1f);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPeak(0L)->x, 20);
}

TEST_F(PeakContainers, RowAndPeakMessagesHighlightAndDelete) {
  TFakeWindow w;
  TPeakList list(ABC());  // C, B, A from the head
  list.SetWindow(&w);
  // The message carries only a pointer to n, which is valid because the parameter lives until the
  // call returns.
  const auto send = [&](const char* id, long n) {
    TMessage m{long(FourChar(id)), &n};
    return list.ListenToMessage(m);
  };
  // Rows count from 1, so row 3 is index 2. Sending the same row again takes the highlight off.
  EXPECT_TRUE(send("sRow", 3));
  EXPECT_EQ(list.HighlightedIndex(), 2);
  EXPECT_EQ(list.GetPeak(2L)->highlighted, 1);
  send("sRow", 3);
  EXPECT_EQ(list.HighlightedIndex(), -1);
  EXPECT_EQ(list.GetPeak(2L)->highlighted, 0);
  // Unlike sRow, this message counts from 0, as dlPk does below.
  send("slPk", 0);
  EXPECT_EQ(list.HighlightedIndex(), 0);
  send("sRow", -1);
  EXPECT_EQ(list.HighlightedIndex(), -1);
  // Row 0 names no peak, yet the message still counts as handled.
  EXPECT_TRUE(send("sRow", 0));
  EXPECT_TRUE(send("dlPk", 1));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPeak(0L)->value, 30);
  EXPECT_EQ(list.GetPeak(1L)->value, 10);
  // Index 3 is past the end: the message is handled and nothing is deleted.
  EXPECT_TRUE(send("dlPk", 3));
  EXPECT_EQ(list.Count(), 2);
  TMessage other{long(FourChar("xxxx")), nullptr};
  const int before = w.redraws;
  EXPECT_FALSE(list.ListenToMessage(other));
  EXPECT_EQ(w.redraws, before);
}

TEST_F(PeakContainers, ClicksHighlightOptionRemovesOptionShiftAdds) {
  TFakeWindow w;
  TImage image(16, 16);
  for (long i = 0; i < 256; ++i) image.mData->mData[i] = 0;
  // Pixels are stored row by row, so (5, 1) is element 1 * 16 + 5 = 21.
  image.mData->mData[1 * 16 + 5] = 9;  // (5, 1)
  w.image = &image;
  TPeakList list;
  list.AddPeak(TPeak(12, 8, 7.25f));
  list.SetWindow(&w);
  list.Select(true);
  EXPECT_FALSE(list.DoMouseDown(platform::Point{.h = 12, .v = 8}, kPointerTool, false));
  EXPECT_EQ(list.HighlightedIndex(), 0);
  list.DoMouseDown(platform::Point{.h = 12, .v = 8}, kPointerTool, false);
  EXPECT_EQ(list.HighlightedIndex(), -1);

  option = true;
  // No peak lies at (0, 0), so the Option click beeps and removes nothing, but still returns true.
  EXPECT_TRUE(list.DoMouseDown(platform::Point{.h = 0, .v = 0}, kPointerTool, false));
  EXPECT_EQ(beeps, 1);
  shift = true;
  // The click at (2, 2) lands on background. The new peak goes to the bright pixel nearby at (5,
  // 1), takes its value 9 and enters at the head of the list.
  EXPECT_FALSE(list.DoMouseDown(platform::Point{.h = 2, .v = 2}, kPointerTool, false));
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPeak(0L)->x, 5);
  EXPECT_EQ(list.GetPeak(0L)->y, 1);
  EXPECT_EQ(list.GetPeak(0L)->value, 9);
  shift = false;
  EXPECT_TRUE(list.DoMouseDown(platform::Point{.h = 5, .v = 1}, kPointerTool, false));
  EXPECT_EQ(list.Count(), 1);

  // A graph's points are window pixels: Option-Shift adds nothing there.
  w.kind = kGraphWindowKind;
  // option is still true from the clicks above, so this is an Option-Shift click again.
  shift = true;
  list.DoMouseDown(platform::Point{.h = 2, .v = 2}, kPointerTool, false);
  EXPECT_EQ(list.Count(), 1);
}

// A one-row graph image of the samples.
std::unique_ptr<TImage> Row(const std::vector<float>& samples) {
  auto image = std::make_unique<TImage>(long(samples.size()), 1L);
  for (std::size_t i = 0; i < samples.size(); ++i) image->mData->mData[i] = samples[i];
  return image;
}

TEST_F(PeakContainers, LocalMaximumAndParabolaOnAGraph) {
  TFakeWindow w;
  w.kind = kGraphWindowKind;
  const std::unique_ptr<TImage> image = Row({0, 1, 5, 5, 0, 0, 1, 2, 2, 0});
  w.image = image.get();
  TPeakList list;
  list.AddPeak(TPeak(2, 0, 0));
  list.SetWindow(&w);
  // Samples 2 and 3 both hold 5; the peak stays on 2 and its value is read anew from the image, 0
  // becoming 5.
  RunPeakListCommand(list, FourChar("RPks"));
  EXPECT_EQ(list.GetPeak(0L)->x, 2);  // the first of equal maxima
  EXPECT_EQ(list.GetPeak(0L)->value, 5);

  TPeakList parabola;
  parabola.AddPeak(TPeak(7, 0, 2));  // a = 1, c = 2, b = 2
  parabola.SetWindow(&w);
  // The offset is (a - c) / (2 (a - 2b + c)) = -1 / -2 = 0.5, and the height is b - (a - c) * 0.5
  // / 4 = 2.125.
  RunPeakListCommand(parabola, FourChar("PPks"));
  EXPECT_FLOAT_EQ(parabola.GetPeak(0L)->x, 7.5f);
  EXPECT_FLOAT_EQ(parabola.GetPeak(0L)->value, 2.125f);
}

TEST_F(PeakContainers, ParabolaRefinesFromTheSampleNotFromTheOldPosition) {
  TFakeWindow w;
  // A parabola with its vertex at 10.7: the samples about 10 give the vertex, wherever the peak
  // sat within the pixel.
  TImage image(21, 3);
  for (long j = 0; j < 3; ++j)
    for (long i = 0; i < 21; ++i) {
      const float dx = float(i) - 10.7f, dy = float(j) - 1.0f;
      image.mData->mData[j * 21 + i] = 100 - dx * dx - dy * dy;
    }
  w.image = &image;
  TPeakList list;
  list.AddPeak(TPeak(10.7f, 1.0f, 0));
  list.SetWindow(&w);
  // Samples 9, 10 and 11 give an offset of 0.7 from 10. Added to the old position 10.7 instead of
  // to the sample, it would put the peak at 11.4.
  RunPeakListCommand(list, FourChar("PPks"));
  EXPECT_NEAR(list.GetPeak(0L)->x, 10.7f, 1e-4);
  EXPECT_NEAR(list.GetPeak(0L)->y, 1.0f, 1e-4);
  EXPECT_NEAR(list.GetPeak(0L)->value, 100, 1e-3);

  // A flat triple has no vertex: the peak stays as it was.
  TImage flat(5, 3);
  w.image = &flat;
  TPeakList still;
  still.AddPeak(TPeak(2.3f, 1, 4));
  still.SetWindow(&w);
  // With three equal samples a - 2b + c is 0, and dividing by it would give no finite position.
  RunPeakListCommand(still, FourChar("PPks"));
  EXPECT_EQ(still.GetPeak(0L)->x, 2.3f);
  EXPECT_EQ(still.GetPeak(0L)->value, 4);
}

TEST_F(PeakContainers, LocalMaximumLeavesPeaksAtTheEdge) {
  TFakeWindow w;
  TImage image(8, 8);
  w.image = &image;
  // The image's columns run from 0 to 7, so these two sit by the left and right edges. They keep
  // even their fractions: 0.4 is not rounded to 0.
  for (const float x : {0.4f, 6.5f}) {
    TPeakList list;
    list.AddPeak(TPeak(x, 3, 1));
    list.SetWindow(&w);
    RunPeakListCommand(list, FourChar("RPks"));
    EXPECT_EQ(list.GetPeak(0L)->x, x);
  }
}

}  // namespace
