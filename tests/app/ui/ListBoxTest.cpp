/*
 * Drives TList through a real window: posted mouse events reach the window, which passes them to
 * its list, and the list calls DoClick or DoDoubleClick. The recording subclass writes each
 * reaction with the selected row into a journal, which the tests compare. Cell contents and
 * drawing are checked by calling the list directly, then counting draws or reading pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/TList.h"
#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"

namespace {

using platform::MakeRect;
using platform::Point;

// A list that records its click reactions.
class TRecordingList : public TList {
public:
  TRecordingList(TWindow* window, platform::Rect& rect) : TList(window, rect) {}
  void DoClick(const platform::TMouseEvent&) override { journal.push_back("click " + std::to_string(SelectedRow())); }
  void DoDoubleClick(const platform::TMouseEvent&) override {
    journal.push_back("double " + std::to_string(SelectedRow()));
  }
  std::vector<std::string> journal;
};

// A window that hands its clicks to its list.
class TListWindow : public TWindow {
public:
  TListWindow() : TWindow(Spec()) {
    platform::Rect rect = MakeRect(10, 10, 150, 10 + 5 * TList::kCellHeight);
    list = std::make_unique<TRecordingList>(this, rect);
  }
  static platform::TWindowSpec Spec() {
    platform::TWindowSpec spec;
    spec.bounds = MakeRect(100, 100, 300, 200);
    return spec;
  }
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override {
    list->Click(event);
    return true;
  }
  std::unique_ptr<TRecordingList> list;
};

class ListBox : public ::testing::Test {
protected:
  void SetUp() override {
    mWindow = new TListWindow();
    mWindow->Show();
    mList = mWindow->list.get();
    // Serves what showing the window queued, so that a test starts with only its own events.
    platform::DeliverPostedEvents();
  }
  // The window owns the list, so mList dangles from here on.
  void TearDown() override { DeleteWindow(mWindow); }
  Point RowPoint(int row) const { return {40, 10 + row * TList::kCellHeight + 3}; }
  void Click(Point where) {
    // Moves the clock past the double-click time; otherwise two calls on the same row could count
    // as one double click.
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(*mWindow->PlatformWindow(), where);
    platform::PostMouseUp(*mWindow->PlatformWindow(), where);
    platform::DeliverPostedEvents();
  }
  TListWindow* mWindow = nullptr;
  TRecordingList* mList = nullptr;
};

TEST_F(ListBox, AddedRowsTakeClicksRowsBelowDoNot) {
  // The view differs from the rectangle passed in: the left edge goes from 10 to 11 and the right
  // from 150 to 165.
  EXPECT_EQ(mList->ViewRect(), MakeRect(11, 10, 165, 80));
  mList->AddRow(3, 0);
  EXPECT_EQ(mList->RowCount(), 3);
  for (int row : {2, 0, 1}) Click(RowPoint(row));
  EXPECT_EQ(mList->journal, (std::vector<std::string>{"click 2", "click 0", "click 1"}));
  Click(RowPoint(1));  // the selected row again: still a click
  Click(RowPoint(3));  // below the last row: nothing
  EXPECT_EQ(mList->journal.size(), 4u);
  EXPECT_EQ(mList->SelectedRow(), 1);
}

TEST_F(ListBox, DoubleClickReachesDoDoubleClick) {
  mList->AddRow(2, 0);
  // The clock moves once, before both presses, and stands still between them, so the second falls
  // within the double-click time. It is recorded as a double click only, with no second "click 1".
  platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
  for (int i = 0; i < 2; ++i) {
    platform::PostMouseDown(*mWindow->PlatformWindow(), RowPoint(1));
    platform::PostMouseUp(*mWindow->PlatformWindow(), RowPoint(1));
  }
  platform::DeliverPostedEvents();
  EXPECT_EQ(mList->journal, (std::vector<std::string>{"click 1", "double 1"}));
}

TEST_F(ListBox, CellsKeepTheirProcedureAndGetCellPassesItOn) {
  mList->AddRow(2, 0);
  static const char first[] = "first";
  static const char second[] = "second";
  int customDraws = 0;
  mList->SetDrawProc([&](platform::TPort&, const platform::Rect&, Point, TList&, void*) { ++customDraws; });
  // The cell takes the procedure set at this moment; the later SetDrawProc does not change it.
  mList->SetCell(const_cast<char*>(first), 0);
  mList->SetDrawProc(DrawListCell);
  // The pointers are compared, not the text. Since this call makes the custom procedure current
  // again, cell 1 gets it as well, and one Draw counts 2.
  EXPECT_EQ(mList->GetCell(0), first);  // brings the custom procedure back
  mList->SetCell(const_cast<char*>(second), 1);
  mList->Draw();
  EXPECT_EQ(customDraws, 2);
  EXPECT_EQ(mList->GetCell(5), nullptr);
  mList->SelectRow(0);
  EXPECT_EQ(mList->SelectedRow(), 0);
}

TEST_F(ListBox, SelectedCellIsPaintedInTheHighlight) {
  mList->AddRow(2, 0);
  static const char text[] = "atom";
  mList->SetCell(const_cast<char*>(text), 0);
  mList->SetCell(const_cast<char*>(text), 1);
  mList->SelectRow(1);
  mList->Draw();
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  // At 140 the pixel lies to the right of the short text, so it shows the background of row 1, not
  // a letter. The next check reads row 0 at the same place.
  EXPECT_EQ(port.GetPixel({140, 10 + TList::kCellHeight + 1}), (platform::RGBColor{0, 0, 65535}));
  EXPECT_EQ(port.GetPixel({140, 11}), platform::kWhite);
}

}  // namespace
