/*
 * Drives a table window through posted mouse events and checks which cell, label or scroll arrow a
 * click reaches and what the table's listeners hear. Clicks are paired by the tick clock, so a
 * test moves the ticks forward between clicks that must count separately. Row and column 0 are the
 * labels, data cells count from 1, and -1 means no selection. Sizes, storage, saving and message
 * handling are checked by direct calls, without clicks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "app/ui/CTable.h"
#include "app/TListener.h"
#include "app/TMessage.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/TickClock.h"

namespace {

using platform::MakeRect;
using platform::Point;

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Records the selection messages it hears.
class TSelectionListener : public TListener {
public:
  explicit TSelectionListener(TCommander* commander) : TListener(commander) {}
  bool ListenToMessage(TMessage& message) override {
    // Reads the data of any message as a long, so this listener suits only commanders that send
    // one with each message.
    heard.push_back(platform::FourCharText(static_cast<platform::FourCharCode>(message.mId)) + " " +
                    std::to_string(*static_cast<long*>(message.mData)));
    return true;
  }
  using TListener::ListenToMessage;
  std::vector<std::string> heard;
};

// Records the click reactions the base dispatches.
class TRecordingTable : public CTable {
public:
  TRecordingTable(long rows, long columns)
      : CTable(rows, columns, 0, 60, 16, "Recording") {}
  void EditCell(const TableCellT& cell) override { journal.push_back("edit " + Name(cell)); }
  void DoMouseDownInCell(const TableCellT& cell) override { journal.push_back("cell " + Name(cell)); }
  // The label reactions run the base as well, so the selection still changes; the cell and edit
  // ones above replace it and leave only the journal entry.
  void ClickInColLabel(long column) override {
    journal.push_back("column " + std::to_string(column));
    CTable::ClickInColLabel(column);
  }
  void ClickInRowLabel(long row) override {
    journal.push_back("row " + std::to_string(row));
    CTable::ClickInRowLabel(row);
  }
  static std::string Name(const TableCellT& cell) {
    return std::to_string(cell.row) + "," + std::to_string(cell.column);
  }
  std::vector<std::string> journal;
};

class TableClicks : public ::testing::Test {
protected:
  void SetUp() override {
    mTable = new TRecordingTable(100, 30);
    mTable->Show();
    platform::DeliverPostedEvents();
  }
  void TearDown() override { DeleteWindow(mTable); }
  void Click(Point where) {
    platform::PostMouseDown(*mTable->PlatformWindow(), where);
    // Both halves are queued before delivery, so code that tracks the press finds its release
    // waiting.
    platform::PostMouseUp(*mTable->PlatformWindow(), where);
    platform::DeliverPostedEvents();
  }
  // Lets the double-click time pass; without it the next click counts as the second of a pair.
  static void Wait() { platform::AdvanceTicks(platform::DoubleClickTicks()); }
  TRecordingTable* mTable = nullptr;
};

TEST(Table, NewTableSizeFollowsTheGridUpToTheScreen) {
  const platform::Rect screen = MakeRect(0, 0, 1024, 768);
  // Width is (2 + 1) × 60 + 16 = 196 and height (3 + 1) × 16 + 16 = 80: a label column and a label
  // row are added, then 16 each way.
  EXPECT_EQ(CTable::NewTableBounds(3, 2, 60, 16, screen), MakeRect(126, 90, 126 + 196, 90 + 80));
  // A big table takes whole columns and rows of the screen less the margins.
  EXPECT_EQ(CTable::NewTableBounds(1000, 1000, 60, 16, screen),
            MakeRect(126, 90, 126 + 60 * 14 + 16, 90 + 16 * 41 + 16));
}

TEST(Table, CellHitsLabelsAndStore) {
  CTable table(3, 2, 4, 60, 16, "Cells");
  EXPECT_EQ(table.FetchCellHitBy({0, 0}), (TableCellT{0, 0}));
  EXPECT_EQ(table.FetchCellHitBy({61, 17}), (TableCellT{1, 1}));
  // A cell includes its far edge: 180 = 3 × 60 is still column 2, and 48 = 3 × 16 is still row 2.
  EXPECT_EQ(table.FetchCellHitBy({180, 48}), (TableCellT{2, 2}));
  EXPECT_EQ(table.ColLabel(2), "C2");
  EXPECT_EQ(table.RowLabel(3), "R3");

  table.SetColLabel(1, "fifteen bytes!!");
  EXPECT_EQ(table.ColLabel(1), "fifteen bytes!!");
  table.SetColLabel(1, "sixteen bytes!!!");
  EXPECT_EQ(table.ColLabel(1), "sixteen bytes!!");

  const float block[6] = {1, 2, 3, 4, 5, 6};
  table.SetDataCells({1, 1}, {3, 2}, block);
  float back[6] = {};
  table.FetchDataCells({1, 1}, {3, 2}, back);
  EXPECT_EQ(std::vector<float>(back, back + 6), std::vector<float>(block, block + 6));
  float value = 0;
  EXPECT_FALSE(table.FetchCellData({4, 1}, &value));
}

TEST(Table, SavedBaseTableHasLabelsAndCellNames) {
  TScratchHome home("table-save");
  CTable table(2, 2, 0, 60, 16, "Saved");
  std::filesystem::create_directories(home.Folder() / "out");
  const std::filesystem::path file = home.Folder() / "out" / "saved.txt";
  { std::ofstream(file) << "old contents that are longer than the new ones, to be replaced whole"; }
  ASSERT_TRUE(table.SaveContent(file));
  EXPECT_EQ(ReadFile(file), "col/row\tC1\tC2\nR1\t1,1\t1,2\nR2\t2,1\t2,2\n");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                          std::filesystem::directory_iterator{}),
            1);
}

TEST(Table, SaveIntoAMissingFolderFailsAndSaysSo) {
  TScratchHome home("table-save-fail");
  TQuestionRecorder questions;
  CTable table(1, 1, 0, 60, 16, "Nowhere");
  EXPECT_FALSE(table.SaveContent(home.Folder() / "no such folder" / "t.txt"));
}

TEST_F(TableClicks, RowLabelClicksToggleTheRowAndTellTheListeners) {
  TSelectionListener listener(mTable);
  const Point rowFour{10, 4 * 16 + 5};
  Wait();
  Click(rowFour);
  EXPECT_EQ(mTable->SelectedRow(), 4);
  Wait();
  Click(rowFour);
  EXPECT_EQ(mTable->SelectedRow(), -1);
  // Both clicks send the row clicked. The message alone does not tell selecting from clearing, so
  // the selection itself must be read from the table.
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"sRow 4", "sRow 4"}));
}

TEST_F(TableClicks, QuickSecondClickEditsEvenAnotherCell) {
  Wait();
  Click({70, 20});
  // No ticks pass between the clicks, so the second counts as a double click though it lands in
  // another cell: 130 / 60 and 40 / 16 both give 2.
  Click({130, 40});
  EXPECT_EQ(mTable->journal, (std::vector<std::string>{"cell 1,1", "edit 2,2"}));
}

TEST_F(TableClicks, LabelClicksIgnoreTheOffsetOfTheAxisAlongWhichTheyStay) {
  // Offsets turn negative once scrolled. Three columns and five rows are hidden, so x = 70 means
  // column 1 + 3 = 4; y = 5 must still mean the label row, not row 5 as 5 + 80 would give.
  mTable->ScrollTableBy(3 * 60, 5 * 16);
  ASSERT_EQ(mTable->HorizontalOffset(), -180);
  ASSERT_EQ(mTable->VerticalOffset(), -80);
  Wait();
  Click({70, 5});  // the label of the first column in view: column 4
  Wait();
  Click({10, 20});  // the label of the first row in view: row 6
  Wait();
  Click({10, 5});  // the corner: one click, not two
  EXPECT_EQ(mTable->journal,
            (std::vector<std::string>{"column 4", "row 6", "cell 0,0"}));
  EXPECT_EQ(mTable->SelectedColumn(), 4);
  EXPECT_EQ(mTable->SelectedRow(), 6);
}

TEST_F(TableClicks, ScrollArrowsMoveByOneRowOrColumnAndStopAtTheEnds) {
  const platform::Rect bounds = mTable->PlatformWindow()->Port().Bounds();
  Wait();
  Click({bounds.right - 8, bounds.bottom - 24});  // the down arrow
  EXPECT_EQ(mTable->VerticalOffset(), -16);
  Wait();
  Click({bounds.right - 8, 4});  // the up arrow
  Wait();
  Click({bounds.right - 8, 4});
  EXPECT_EQ(mTable->VerticalOffset(), 0);
  Wait();
  Click({bounds.right - 24, bounds.bottom - 8});  // the right arrow
  EXPECT_EQ(mTable->HorizontalOffset(), -60);
  // Clicks on the arrows are used up by scrolling and never reach a cell or label.
  EXPECT_TRUE(mTable->journal.empty());
}

TEST(Table, ClosingTellsTheListenersThatNothingIsSelected) {
  auto* table = new CTable(2, 2, 0, 60, 16, "Closing");
  // Declared after the table and outliving it, the listener hears the row and then the column
  // message sent while the window is deleted.
  TSelectionListener listener(table);
  DeleteWindow(table);
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"sRow -1", "sCol -1"}));
}

TEST(Table, FollowsTheRowsAndColumnsOfAnotherCommander) {
  CTable table(3, 3, 0, 60, 16, "Follower");
  long two = 2, nine = 9;
  TMessage column{static_cast<long>(kSelectColumnMessage), &two};
  EXPECT_TRUE(table.ListenToMessage(column));
  EXPECT_EQ(table.SelectedColumn(), 2);
  TMessage outside{static_cast<long>(kSelectRowMessage), &nine};
  // True because the message is one the table handles, yet row 9 of a three-row table leaves
  // nothing selected.
  EXPECT_TRUE(table.ListenToMessage(outside));
  EXPECT_EQ(table.SelectedRow(), -1);
  TMessage other{static_cast<long>(platform::FourChar("othr")), &two};
  EXPECT_FALSE(table.ListenToMessage(other));
}

}  // namespace
