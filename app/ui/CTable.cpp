/*
 * Shows a scrolling grid of cells with row and column labels in a window, and prints it, saves it
 * as text and shares its selection with listeners. Cells and labels are numbered from 1, and
 * number 0 stands for the label row or column. CellRect turns a cell and the two scroll offsets
 * into pixels, and the drawing on screen and on paper rests on it; printing swaps the offsets for
 * a while to bring each page's cells into place. The offsets are zero or negative, and scrolling
 * keeps each bar's value at the negated offset. Clicks go through the scroll bars first, then to a
 * label or cell, and a selected row or column is broadcast so that other tables can follow it.
 */
#include "app/ui/CTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "app/FileSaving.h"
#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/TPrinter.h"
#include "numeric/Rounding.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/Printing.h"
#include "platform/ui/RecordedPicture.h"
#include "platform/TickClock.h"

// The table last created, shown, activated or clicked; the destructor clears it if it still points
// at the table going away.
CTable* gCurrentFrontTableWindow = nullptr;

namespace {

using platform::MakeRect;
using platform::Point;
using platform::Rect;

constexpr platform::RGBColor kLabelColor{53550, 55845, 57885};
constexpr platform::RGBColor kSelectedLabelColor{31875, 42840, 49725};
constexpr platform::RGBColor kSelectedCellColor{45645, 55335, 62985};
constexpr platform::RGBColor kScrollBarColor{56000, 56000, 56000};
constexpr platform::RGBColor kGridLineColor{32768, 32768, 32768};
constexpr int kLabelBytes = 15;  // a label item holds 15 bytes and its terminator

// Cuts a text to at most `bytes` bytes without splitting a UTF-8 character.
std::string CutText(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // `end` is the first byte to be cut off. While it is a continuation byte (10xxxxxx) the cut
  // would split a character, so it moves back to that character's first byte. Fourteen ASCII
  // letters and a two-byte character make 16 bytes: byte 15 is a continuation, so the cut falls at
  // 14 and the whole character goes.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end);
}

platform::TWindowSpec TableSpec(const Rect& bounds, const std::string& title) {
  platform::TWindowSpec spec;
  spec.bounds = bounds;
  spec.title = title;
  return spec;
}

// A new table as large as its cells ask (whole rows and columns) within the room the palettes
// leave, placed beside them where it hides least of the windows open.
Rect PlacedTableBounds(long rows, long columns, short columnWidth, short rowHeight) {
  const platform::Point room = platform::NewWindowLargestContent();
  // The formula keeps 126 pixels left and 90 above the table, and 16 of them within it.
  const Rect size =
      CTable::NewTableBounds(rows, columns, columnWidth, rowHeight, MakeRect(0, 0, room.h + 126, room.v + 90));
  // The minimum is applied last, so the room available wins over the menu bar's width when both
  // cannot be met.
  return platform::PlaceNewWindow(std::min(std::max(size.Width(), platform::MenuBarWidth()), room.h), size.Height());
}

}  // namespace

Rect CTable::NewTableBounds(long rows, long columns, short columnWidth, short rowHeight,
                            const Rect& screen) {
  // At least 1, as both are divisors below.
  const long cw = std::max<short>(columnWidth, 1);
  const long rh = std::max<short>(rowHeight, 1);
  // The width is the smaller of the whole columns that fit and the columns asked for plus one for
  // the labels; 16 pixels for the scroll bar come on top. The 142 is the 126 left free beside the
  // table and those 16. On a screen 1000 wide with columns of 60, 858 / 60 gives 14 columns or 840
  // pixels, while a table of 5 columns takes 6 * 60 = 360, so the result is 376.
  const long width = std::min(cw * ((screen.Width() - 142) / cw), cw * (columns + 1)) + 16;
  const long height = std::min(rh * ((screen.Height() - 106) / rh), rh * (rows + 1)) + 16;
  const int left = screen.left + 126;
  const int top = screen.top + 90;
  return MakeRect(left, top, left + static_cast<int>(width), top + static_cast<int>(height));
}

CTable::CTable(long rows, long columns, short cellDataSize, short columnWidth, short rowHeight,
               const std::string& title)
    : TWindow(TableSpec(PlacedTableBounds(rows, columns, columnWidth, rowHeight), title)) {
  SetWindowType(platform::FourChar("tabl"));
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  mCellFont = std::find(families.begin(), families.end(), "monaco") != families.end() ? "monaco"
                                                                                      : "geneva";
  SetSizes(rows, columns, columnWidth, rowHeight, cellDataSize);
  gCurrentFrontTableWindow = this;
}

CTable::~CTable() {
  // Listeners are told of row and column -1 before the table goes. ListenToMessage ignores numbers
  // below 1, so other tables keep their selection. The messages point at this local, which is
  // valid only during the broadcast.
  long none = -1;
  TMessage row{static_cast<long>(kSelectRowMessage), &none};
  BroadCastMessage(row);
  TMessage column{static_cast<long>(kSelectColumnMessage), &none};
  BroadCastMessage(column);
  if (gCurrentFrontTableWindow == this) gCurrentFrontTableWindow = nullptr;
}

// Negative counts become 0, and the cell sizes are kept at 1 or more because hit testing, drawing
// and paging divide by them.
void CTable::SetSizes(long rows, long columns, short columnWidth, short rowHeight,
                      short cellDataSize) {
  mRows = std::max(rows, 0L);
  mColumns = std::max(columns, 0L);
  mColumnWidth = std::max<short>(columnWidth, 1);
  mRowHeight = std::max<short>(rowHeight, 1);
  mCellDataSize = std::max<short>(cellDataSize, 0);
  InitTable();
}

// With a data size of 0 there is no store, and SetCellData and FetchCellData return false. The
// label lists have one entry more than the table has rows or columns, so that a label's number is
// its index and entry 0 is spare.
void CTable::InitTable() {
  if (mCellStore.empty() && mCellDataSize > 0)
    mCellStore.assign(static_cast<std::size_t>(mRows * mColumns * mCellDataSize), 0);
  mRowLabels.assign(static_cast<std::size_t>(mRows + 1), std::string());
  mColumnLabels.assign(static_cast<std::size_t>(mColumns + 1), std::string());
  for (long row = 1; row <= mRows; ++row) SetRowLabel(row, "R" + std::to_string(row));
  for (long column = 1; column <= mColumns; ++column)
    SetColLabel(column, "C" + std::to_string(column));
  mHorizontalOffset = mVerticalOffset = 0;
  mHorizontalBar.value = mVerticalBar.value = 0;
  UpdateScrollLimits();
}

// A maximum is the size of all cells with their label row or column, less what the window shows
// beside a 16-pixel scroll bar. Twenty rows of 20 pixels in a window 300 high give 21 * 20 - 300 +
// 16 = 136. If everything fits, the maximum is 0 and nothing scrolls. It needs the window's
// present size, so Resized calls it again.
void CTable::UpdateScrollLimits() {
  if (PlatformWindow() == nullptr) return;
  const Rect port = PlatformWindow()->Port().Bounds();
  mVerticalBar.maximum = std::max(0L, mRowHeight * (mRows + 1) - port.Height() + 16);
  mHorizontalBar.maximum = std::max(0L, mColumnWidth * (mColumns + 1) - port.Width() + 16);
}

// ---- Labels and cells ---------------------------------------------------------------------

void CTable::SetColLabel(long column, const std::string& text) {
  // A number outside the table is ignored; longer texts are cut to the label size.
  if (column >= 0 && column <= mColumns)
    mColumnLabels[static_cast<std::size_t>(column)] = CutText(text, kLabelBytes);
}

void CTable::SetRowLabel(long row, const std::string& text) {
  if (row >= 0 && row <= mRows) mRowLabels[static_cast<std::size_t>(row)] = CutText(text, kLabelBytes);
}

std::string CTable::ColLabel(long column) const {
  return column >= 0 && column <= mColumns ? mColumnLabels[static_cast<std::size_t>(column)]
                                           : std::string();
}

std::string CTable::RowLabel(long row) const {
  return row >= 0 && row <= mRows ? mRowLabels[static_cast<std::size_t>(row)] : std::string();
}

// Row 0 and column 0 are labels, so they are not valid cells and have no data.
bool CTable::IsValidCell(const TableCellT& cell) const {
  return cell.row >= 1 && cell.row <= mRows && cell.column >= 1 && cell.column <= mColumns;
}

bool CTable::SetCellData(const TableCellT& cell, const void* data) {
  if (mCellStore.empty() || !IsValidCell(cell)) return false;
  // Cells are stored row by row. With 5 columns, cell (3, 2) has index 2 * 5 + 1 = 11, and with 4
  // bytes a cell its data starts at byte 44. `data` must hold a full cell's bytes, since the size
  // is not passed.
  const std::size_t index = static_cast<std::size_t>((cell.row - 1) * mColumns + cell.column - 1);
  std::memcpy(&mCellStore[index * static_cast<std::size_t>(mCellDataSize)], data,
              static_cast<std::size_t>(mCellDataSize));
  return true;
}

bool CTable::FetchCellData(const TableCellT& cell, void* data) const {
  if (mCellStore.empty() || !IsValidCell(cell)) return false;
  const std::size_t index = static_cast<std::size_t>((cell.row - 1) * mColumns + cell.column - 1);
  std::memcpy(data, &mCellStore[index * static_cast<std::size_t>(mCellDataSize)],
              static_cast<std::size_t>(mCellDataSize));
  return true;
}

void CTable::SetDataCells(const TableCellT& first, const TableCellT& last, const void* data) {
  // The block holds the cells row by row without gaps. The pointer moves on even when SetCellData
  // refuses a cell outside the table, so the cells after it still get their own bytes.
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::int32_t row = first.row; row <= last.row; ++row)
    for (std::int32_t column = first.column; column <= last.column; ++column) {
      SetCellData({row, column}, bytes);
      bytes += mCellDataSize;
    }
}

// Both bounds are included, as SetDataCells includes them, so a block read back is the block
// that was stored.
void CTable::FetchDataCells(const TableCellT& first, const TableCellT& last, void* data) const {
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (std::int32_t row = first.row; row <= last.row; ++row)
    for (std::int32_t column = first.column; column <= last.column; ++column) {
      // A cell outside the table leaves its part of the buffer as it was.
      FetchCellData({row, column}, bytes);
      bytes += mCellDataSize;
    }
}

std::string CTable::CellText(const TableCellT& cell) const {
  // Cell (3, 2) reads "3,2". The same text is drawn in the cell and written by ContentText.
  return std::to_string(cell.row) + "," + std::to_string(cell.column);
}

void CTable::SetTableTitle(const std::string& title) {
  if (PlatformWindow() != nullptr) PlatformWindow()->SetTitle(title);
}

std::string CTable::GetTableTitle() const {
  return PlatformWindow() != nullptr ? PlatformWindow()->Title() : std::string();
}

void CTable::SetCellFont(const std::string& family) {
  const std::vector<std::string> families = platform::InstalledFontFamilies();
  // A family that is not installed leaves the present font in place.
  if (std::find(families.begin(), families.end(), family) != families.end()) mCellFont = family;
}

// ---- Geometry -----------------------------------------------------------------------------

Rect CTable::CellRect(const TableCellT& cell) const {
  // A shown label row or column pushes the cells along by one place. Number 0 is fixed at 0
  // whatever the offset, which keeps labels still while the cells scroll. With columns of 60, row
  // labels shown and an offset of -30, column 2 starts at (2 - 1 + 1) * 60 - 30 = 90.
  const int L = mShowRowLabels ? 1 : 0;
  const int T = mShowColumnLabels ? 1 : 0;
  const int left = cell.column == 0 ? 0 : (cell.column - 1 + L) * mColumnWidth + mHorizontalOffset;
  const int top = cell.row == 0 ? 0 : (cell.row - 1 + T) * mRowHeight + mVerticalOffset;
  return MakeRect(left, top, left + mColumnWidth, top + mRowHeight);
}

TableCellT CTable::FetchCellHitBy(const Point& tablePoint) const {
  // The point is taken in the table's own space, with no scroll offset applied, unlike in DoClick.
  // A point in the labels gives 0. With rows of 20, 25 pixels below the label row gives 24 / 20 +
  // 1 = row 2. Points beyond the last cell give numbers above mRows or mColumns, which IsValidCell
  // rejects.
  const int y = tablePoint.v - (mShowColumnLabels ? mRowHeight : 0);
  const int x = tablePoint.h - (mShowRowLabels ? mColumnWidth : 0);
  TableCellT cell;
  cell.row = y < 0 ? 0 : (y - 1) / mRowHeight + 1;
  cell.column = x < 0 ? 0 : (x - 1) / mColumnWidth + 1;
  return cell;
}

std::optional<Rect> CTable::FetchLocalCellFrame(const TableCellT& cell) const {
  if (PlatformWindow() == nullptr) return std::nullopt;
  const Rect port = PlatformWindow()->Port().Bounds();
  // The part of the window left for cells, without the labels and scroll bars. A cell counts as
  // visible when its top-left or bottom-right corner lies in it, and the rectangle returned is not
  // cut to that part.
  const Rect frame = MakeRect(mShowRowLabels ? mColumnWidth : 0, mShowColumnLabels ? mRowHeight : 0,
                              port.right - 15, port.bottom - 15);
  const Rect rect = CellRect(cell);
  if (!frame.Contains({rect.left, rect.top}) && !frame.Contains({rect.right, rect.bottom}))
    return std::nullopt;
  return rect;
}

// ---- Drawing ------------------------------------------------------------------------------

void CTable::DrawLabel(platform::TPort& port, const TableCellT& label, bool selected,
                       const std::string& text) {
  const Rect box = CellRect(label);
  const Rect inset = MakeRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  port.ForeColor(selected ? kSelectedLabelColor : kLabelColor);
  port.PaintRect(inset);
  // A white line along the top edge of the fill; the black frame goes round it on the outermost
  // pixels.
  port.ForeColor(platform::kWhite);
  port.MoveTo(inset.left, inset.top);
  port.LineTo(inset.right - 1, inset.top);
  port.ForeColor(platform::kBlack);
  port.FrameRect(box);
  port.MoveTo(box.left + 4, box.bottom - 4);
  port.DrawString(text);
}

void CTable::DrawColLabel(platform::TPort& port, long column) {
  // The corner is drawn as column 0 with no text. A cleared selection is -1, so it never matches
  // the corner or a label.
  DrawLabel(port, {0, static_cast<std::int32_t>(column)}, column == mSelectedColumn,
            column >= 1 ? ColLabel(column) : std::string());
}

void CTable::DrawRowLabel(platform::TPort& port, long row) {
  DrawLabel(port, {static_cast<std::int32_t>(row), 0}, row == mSelectedRow,
            row >= 1 ? RowLabel(row) : std::string());
}

void CTable::DrawCell(platform::TPort& port, const TableCellT& cell, const TableCellT& closing) {
  // A cell draws only its left and top lines, so neighbours do not draw a shared edge twice. The
  // right and bottom lines are added for cells in the closing column and row, which are the
  // table's last on the screen and the page's last in print.
  const Rect rect = CellRect(cell);
  // The grid's lines are dotted on the screen; a picture (the printed page) has them in the grey
  // the dots make, as lines rather than dot by dot.
  const bool inPicture = platform::IsRecordingPicture(port);
  if (inPicture)
    port.ForeColor(kGridLineColor);
  else
    port.PenPattern(platform::kGrayPattern);
  port.MoveTo(rect.left, rect.bottom - 1);
  port.LineTo(rect.left, rect.top);
  port.LineTo(rect.right - 1, rect.top);
  if (cell.column == closing.column) {
    port.MoveTo(rect.right - 1, rect.top);
    port.LineTo(rect.right - 1, rect.bottom - 1);
  }
  if (cell.row == closing.row) {
    port.MoveTo(rect.left, rect.bottom - 1);
    port.LineTo(rect.right - 1, rect.bottom - 1);
  }
  port.PenNormal();
  if (inPicture) port.ForeColor(platform::kBlack);
  // The selection's fill stays one pixel inside the cell so that the grid lines remain, and comes
  // before the value, which it would otherwise cover.
  const Rect inset = MakeRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
  if (cell.row == mSelectedRow || cell.column == mSelectedColumn) {
    port.ForeColor(kSelectedCellColor);
    port.PaintRect(inset);
    port.ForeColor(platform::kBlack);
  }
  DrawCellValue(cell, rect);
}

void CTable::DrawCellValue(const TableCellT& cell, const Rect& rect) {
  // The text goes to the current port, as none is passed in, so the port DrawCell works on has to
  // be the current one by now.
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  port->MoveTo(rect.left + 4, rect.bottom - 4);
  port->DrawString(CellText(cell));
}

void CTable::DrawScrollBars(platform::TPort& port) {
  const Rect bounds = port.Bounds();
  const int w = bounds.Width(), h = bounds.Height();
  // The bars stop 15 pixels short of the far edges, which leaves the square where they would meet;
  // it is erased below.
  const Rect vertical = MakeRect(w - 16, 0, w, h - 15);
  const Rect horizontal = MakeRect(0, h - 16, w - 15, h);
  for (const Rect& bar : {vertical, horizontal}) {
    port.ForeColor(kScrollBarColor);
    port.PaintRect(bar);
    port.ForeColor(platform::kBlack);
    port.FrameRect(bar);
  }
  port.EraseRect(MakeRect(w - 16, h - 16, w, h));
  // The thumbs, where there is something to scroll.
  auto thumb = [&](const TScrollBar& bar, int length) -> std::optional<int> {
    // The track leaves out both end buttons and the thumb itself, each one bar width long. Value 0
    // puts the thumb right after the first button, and the maximum puts it right before the last
    // one. ClickScrollBar works out the same position and must stay in step with this.
    const int track = length - 3 * kTableScrollBarWidth;
    // Without a range or a track there is no thumb, and the division below is never by zero.
    if (bar.maximum <= 0 || track <= 0) return std::nullopt;
    return kTableScrollBarWidth + static_cast<int>(static_cast<long>(bar.value) * track / bar.maximum);
  };
  if (const auto top = thumb(mVerticalBar, vertical.Height()))
    port.PaintRect(MakeRect(vertical.left + 2, *top, vertical.right - 2, *top + kTableScrollBarWidth));
  if (const auto left = thumb(mHorizontalBar, horizontal.Width()))
    port.PaintRect(MakeRect(*left, horizontal.top + 2, *left + kTableScrollBarWidth, horizontal.bottom - 2));
}

void CTable::DrawInto(platform::TPort& port, const Rect& area) {
  // Only the cells and labels that meet the area, with one cell of margin at the far edges.
  const long firstColumn = std::max<long>(1L, (area.left - mHorizontalOffset) / mColumnWidth - 1);
  // The divisions ignore the label column, so the spare column either side makes up for it. With
  // columns of 60, an offset of -300 and an area from 0 to 600, the range is 300 / 60 - 1 = 4 to
  // 900 / 60 + 1 = 16. With labels shown, column 4 ends at 0 and column 16 starts at 660, so every
  // column in view is drawn.
  const long lastColumn = std::min<long>(mColumns, (area.right - mHorizontalOffset) / mColumnWidth + 1);
  const long firstRow = std::max<long>(1L, (area.top - mVerticalOffset) / mRowHeight - 1);
  const long lastRow = std::min<long>(mRows, (area.bottom - mVerticalOffset) / mRowHeight + 1);
  DrawCells(port, area, {static_cast<std::int32_t>(firstRow), static_cast<std::int32_t>(firstColumn)},
            {static_cast<std::int32_t>(lastRow), static_cast<std::int32_t>(lastColumn)},
            {static_cast<std::int32_t>(mRows), static_cast<std::int32_t>(mColumns)});
}

void CTable::DrawCells(platform::TPort& port, const Rect& area, const TableCellT& first, const TableCellT& last,
                       const TableCellT& closing) {
  platform::TPortSaver saver(&port);
  const auto state = port.SaveState();
  port.ClipRect(area);
  port.EraseRect(area);
  port.TextFont(mCellFont);
  port.TextSize(mCellTextSize);
  // The order matters: scrolled cells can reach under the labels, so the labels are painted over
  // them, and the corner comes last because scrolled labels can reach under it.
  for (std::int32_t row = first.row; row <= last.row; ++row)
    for (std::int32_t column = first.column; column <= last.column; ++column) DrawCell(port, {row, column}, closing);
  if (mShowColumnLabels)
    for (long column = first.column; column <= last.column; ++column) DrawColLabel(port, column);
  if (mShowRowLabels)
    for (long row = first.row; row <= last.row; ++row) DrawRowLabel(port, row);
  if (mShowColumnLabels && mShowRowLabels) DrawColLabel(port, 0);
  port.RestoreState(*state);
}

void CTable::Draw() {
  if (PlatformWindow() == nullptr || !mDrawEnabled) return;
  platform::TPort& port = PlatformWindow()->Port();
  const Rect bounds = port.Bounds();
  // The cells stop 15 pixels short of the right and bottom edges, where the scroll bars are then
  // drawn.
  DrawInto(port, MakeRect(bounds.left, bounds.top, bounds.right - 15, bounds.bottom - 15));
  DrawScrollBars(port);
}

void CTable::Refresh() { Draw(); }
void CTable::DoUpdate() { Refresh(); }

void CTable::Show() {
  TWindow::Show();
  gCurrentFrontTableWindow = this;
}

void CTable::Activated() {
  TWindow::Activated();
  gCurrentFrontTableWindow = this;
}

void CTable::Resized() {
  // The new limits come first, since SetScrollValue clamps to them. When the window grows and a
  // maximum falls from 250 to 136, a value of 200 is pulled back to 136, so no empty space opens
  // after the last row. If the value still fits, nothing scrolls, and the Refresh at the end does
  // the drawing.
  UpdateScrollLimits();
  SetScrollValue(true, mHorizontalBar.value);
  SetScrollValue(false, mVerticalBar.value);
  TWindow::Resized();
  Refresh();
}

namespace {

// Prints a table's pages: its cells as text, as many pages as they take.
class TTablePrinter : public TPrinter {
public:
  explicit TTablePrinter(CTable& table) : mTable(table) {}

protected:
  bool DoPrintLoop() override {
    const std::string title = mTable.PlatformWindow() != nullptr ? mTable.PlatformWindow()->Title() : std::string();
    return platform::PrintPictures(title, [this](const Rect& page, int index) -> std::optional<platform::TPagePicture> {
      // The page count is worked out from the page size given with each request, and an index past
      // it yields no picture.
      if (index >= mTable.PrintedPageCount(page)) return std::nullopt;
      return mTable.PrintedPage(page, index);
    });
  }

private:
  // Held by reference, so the table has to outlive the printer; OnCommandPrint keeps the printer
  // on its stack.
  CTable& mTable;
};

}  // namespace

CTable::TPrintedLayout CTable::PrintedLayout(const Rect& page) const {
  TPrintedLayout layout;
  if (page.IsEmpty() || mColumnWidth <= 0 || mRowHeight <= 0) return layout;
  layout.labelWidth = mShowRowLabels ? mColumnWidth : 0;
  layout.labelHeight = mShowColumnLabels ? mRowHeight : 0;
  // The columns and rows that fit on a page beside the labels: at least one of each, a cell
  // larger than the page being scaled down to it.
  layout.across = std::max(1L, (page.Width() - layout.labelWidth - 1) / mColumnWidth);
  // The 1 taken off leaves room for the closing line, which PrintedPage adds to the picture's
  // size. A page 500 high with a label row of 20 and rows of 20 holds 479 / 20 = 23 rows.
  layout.down = std::max(1L, (page.Height() - layout.labelHeight - 1) / mRowHeight);
  // Rounds up: 10 columns at 4 a page give 13 / 4 = 3 pages. An empty table still gives one page,
  // with its labels.
  layout.columnPages = std::max(1L, (mColumns + layout.across - 1) / layout.across);
  layout.rowPages = std::max(1L, (mRows + layout.down - 1) / layout.down);
  return layout;
}

long CTable::PrintedPageCount(const Rect& page) const {
  const TPrintedLayout layout = PrintedLayout(page);
  return layout.columnPages * layout.rowPages;
}

platform::TPagePicture CTable::PrintedPage(const Rect& page, long index) {
  platform::TPagePicture placed;
  const TPrintedLayout layout = PrintedLayout(page);
  // An index out of range returns an entry without a picture, which Print checks for.
  if (index < 0 || index >= layout.columnPages * layout.rowPages) return placed;
  // Down the rows, then across the columns, as a spreadsheet prints.
  const long firstColumn = index / layout.rowPages * layout.across + 1;
  // The quotient picks the page across and the remainder the page down. With 3 pages down, 23 rows
  // and 7 columns a page, index 4 is the second page across and the second down, starting at
  // column 8 and row 24.
  const long firstRow = index % layout.rowPages * layout.down + 1;
  const long lastColumn = std::min(mColumns, firstColumn + layout.across - 1);
  const long lastRow = std::min(mRows, firstRow + layout.down - 1);
  // In an empty table the last column is 0 and the first 1, so the count is 0 and only the labels
  // and the closing pixel are left.
  const long width = layout.labelWidth + std::max(0L, lastColumn - firstColumn + 1) * mColumnWidth + 1;
  const long height = layout.labelHeight + std::max(0L, lastRow - firstRow + 1) * mRowHeight + 1;
  const Rect area = MakeRect(0, 0, static_cast<int>(width), static_cast<int>(height));
  // The offsets bring the page's first cell beside the labels; the window's own come back.
  const int horizontal = std::exchange(mHorizontalOffset, static_cast<int>(-(firstColumn - 1) * mColumnWidth));
  // With rows of 20 and a first row of 24, the offset is -460. CellRect then puts that row at 24 *
  // 20 - 460 = 20, right under the label row. DrawCells reads these members, so they must hold the
  // page's values while the picture is recorded.
  const int vertical = std::exchange(mVerticalOffset, static_cast<int>(-(firstRow - 1) * mRowHeight));
  placed.picture = platform::RecordPicture(area, 32, [&](platform::TPort& port) {
    // The labels and values stay text: readable at any size, and found by a reader's search.
    platform::RecordTextAsText(port);
    // The page's last cell is also passed as the closing one, so the grid is closed at the edge of
    // each page and not only at the table's end.
    DrawCells(port, area, {static_cast<std::int32_t>(firstRow), static_cast<std::int32_t>(firstColumn)},
              {static_cast<std::int32_t>(lastRow), static_cast<std::int32_t>(lastColumn)},
              {static_cast<std::int32_t>(lastRow), static_cast<std::int32_t>(lastColumn)});
  });
  // Put back before anything draws the window again, or it would show the printed page's position.
  mHorizontalOffset = horizontal;
  mVerticalOffset = vertical;
  // At the page's top-left corner, at the size the screen shows.
  const Rect fitted = FitOnPage(area.Width(), area.Height(), page);
  placed.destination = MakeRect(page.left, page.top, page.left + fitted.Width(), page.top + fitted.Height());
  return placed;
}

void CTable::OnCommandPrint() {
  TTablePrinter printer(*this);
  printer.Print(this);
}

void CTable::Print(const Rect& page, platform::TPort& pagePort) {
  // Where one page is printed for the table, it is its first.
  const platform::TPagePicture first = PrintedPage(page, 0);
  if (first.picture) first.picture->Draw(pagePort, first.destination);
}

// ---- Scrolling ----------------------------------------------------------------------------

void CTable::ScrollTableBy(int dh, int dv) {
  // Positive distances move the cells left and up. The offset is held between minus the maximum
  // and 0: at -100 with a maximum of 136, a step of 60 asks for -160 and gets -136. The bar values
  // are then set from the offsets, so the two cannot drift apart.
  mHorizontalOffset = std::max(-mHorizontalBar.maximum, std::min(0, mHorizontalOffset - dh));
  mVerticalOffset = std::max(-mVerticalBar.maximum, std::min(0, mVerticalOffset - dv));
  mHorizontalBar.value = -mHorizontalOffset;
  mVerticalBar.value = -mVerticalOffset;
  Refresh();
}

void CTable::SetScrollValue(bool horizontal, int value) {
  TScrollBar& bar = horizontal ? mHorizontalBar : mVerticalBar;
  // Callers may pass values beyond either end and rely on this clamp. When nothing changes there
  // is no redraw, so a caller that needs one must ask for it.
  value = std::clamp(value, 0, bar.maximum);
  const int change = value - bar.value;
  if (change == 0) return;
  if (horizontal)
    ScrollTableBy(change, 0);
  else
    ScrollTableBy(0, change);
}

// Returns true when the click belongs to the scroll bars, even if nothing moved, so that DoClick
// does not pass it to a cell. The window must exist; DoClick tests that first.
bool CTable::ClickScrollBar(const Point& where) {
  const Rect bounds = PlatformWindow()->Port().Bounds();
  const int w = bounds.Width(), h = bounds.Height();
  const bool vertical = where.h >= w - 15 && where.v < h - 15;
  const bool horizontal = where.v >= h - 15 && where.h < w - 15;
  // Of the clicks in neither bar, those in the corner square are used up and the rest are left to
  // the table.
  if (!vertical && !horizontal) return where.h >= w - 15 || where.v >= h - 15;
  TScrollBar& bar = vertical ? mVerticalBar : mHorizontalBar;
  const int step = vertical ? mRowHeight : mColumnWidth;
  const int length = vertical ? h - 15 : w - 15;
  const int along = vertical ? where.v : where.h;
  // One step less than fits, and at least 1. In a window 316 high with rows of 20, 300 / 20 - 1 =
  // 14 rows.
  const int page = std::max(1, ((vertical ? h : w) - 16) / step - 1);
  const int track = length - 3 * kTableScrollBarWidth;
  // With nothing to scroll the thumb is placed before the bar's start, so the test for a click on
  // it fails. The click then counts as a page step, which the clamp in SetScrollValue turns into
  // nothing.
  const int thumb = bar.maximum > 0 && track > 0
                        ? kTableScrollBarWidth + static_cast<int>(static_cast<long>(bar.value) * track / bar.maximum)
                        : -kTableScrollBarWidth;
  if (along < kTableScrollBarWidth) {
    SetScrollValue(horizontal, bar.value - step);
  } else if (along >= length - kTableScrollBarWidth) {
    SetScrollValue(horizontal, bar.value + step);
  } else if (along >= thumb && along < thumb + kTableScrollBarWidth) {
    // The thumb follows the mouse; on release the table moves by whole rows or columns.
    const int start = bar.value;
    // Only the last position counts; the table stays still during the drag.
    const std::vector<Point> path = platform::TrackMouse(*PlatformWindow());
    if (!path.empty() && track > 0) {
      const int moved = (vertical ? path.back().v : path.back().h) - along;
      // Turns the mouse's pixels into scroll distance and then into steps. Moving 30 pixels on a
      // track of 200 with a maximum of 400 is 60 pixels of table, or 3 rows of 20, added to the
      // value at the start of the drag.
      const float change = static_cast<float>(moved) * static_cast<float>(bar.maximum) /
                           static_cast<float>(track) / static_cast<float>(step);
      SetScrollValue(horizontal, start + static_cast<int>(numeric::near(change)) * step);
    }
  } else {
    SetScrollValue(horizontal, bar.value + (along < thumb ? -page : page) * step);
  }
  return true;
}

// ---- Clicks and selection -----------------------------------------------------------------

bool CTable::DoMouseDownInContent(const platform::TMouseEvent& event) {
  gCurrentFrontTableWindow = this;
  // The first click on a table behind another window only brings it forward and is not handled as
  // a click in a cell.
  if (!IsFrontDocumentWindow()) {
    Select();
    return false;
  }
  DoClick(event);
  return true;
}

void CTable::DoClick(const platform::TMouseEvent& event) {
  // ClickCell compares this time with the previous click's, so it is stored before the cell is
  // found.
  mThisClickTime = event.ticks;
  const Point p = event.where;
  if (PlatformWindow() == nullptr || ClickScrollBar(p)) return;
  const int L = mShowRowLabels ? mColumnWidth : 0;
  const int T = mShowColumnLabels ? mRowHeight : 0;
  auto index = [](int offset, int size) { return offset < 0 ? 0 : (offset - 1) / size + 1; };
  const bool inLabelRow = mShowColumnLabels && p.v < mRowHeight;
  const bool inLabelColumn = mShowRowLabels && p.h < mColumnWidth;
  TableCellT cell;
  // A label stays in place along its own axis, so only the other axis's offset applies to it;
  // the corner lies in both and is one click.
  cell.row = inLabelRow ? 0 : index(p.v - mVerticalOffset - T, mRowHeight);
  // Taking off the negative offset adds the distance scrolled. With columns and labels of 60 and
  // an offset of -30, a click at 100 gives 100 + 30 - 60 = 70, then 69 / 60 + 1 = column 2, which
  // CellRect places from 90 to 150.
  cell.column = inLabelColumn ? 0 : index(p.h - mHorizontalOffset - L, mColumnWidth);
  ClickCell(cell);
}

void CTable::ClickCell(const TableCellT& cell) {
  // mHadClick keeps the first click from being measured against a time that was never set. This
  // test comes before the label tests, so a quick second click on a label goes to EditCell too.
  // The corner, with both numbers 0, falls through to DoMouseDownInCell.
  if (mHadClick && mThisClickTime - mPreviousClickTime < platform::DoubleClickTicks() / 2)
    EditCell(cell);
  else if (cell.row == 0 && cell.column > 0)
    ClickInColLabel(cell.column);
  else if (cell.column == 0 && cell.row > 0)
    ClickInRowLabel(cell.row);
  else
    DoMouseDownInCell(cell);
  mPreviousClickTime = mThisClickTime;
  mHadClick = true;
}

void CTable::ToggleSelection(long& selected, long number) {
  // Choosing the selected number again clears the selection, with -1 for none: 3 after 3 gives -1,
  // and 3 once more gives 3.
  selected = selected == number ? -1 : number;
}

void CTable::SelectRow(long row) {
  ToggleSelection(mSelectedRow, row);
  // The message carries the number clicked, even when the click cleared the selection; listening
  // tables toggle the same number themselves. It points at the parameter, so listeners must read
  // it during the call.
  TMessage message{static_cast<long>(kSelectRowMessage), &row};
  BroadCastMessage(message);
  Refresh();
}

void CTable::SelectColumn(long column) {
  ToggleSelection(mSelectedColumn, column);
  TMessage message{static_cast<long>(kSelectColumnMessage), &column};
  BroadCastMessage(message);
  Refresh();
}

// Follows a selection made elsewhere. It toggles the member directly and does not call SelectRow
// or SelectColumn, because their broadcast could pass the message back and forth between tables
// that listen to each other. The result is true for both selection messages, even with no data or
// a number outside the table, and false for others.
bool CTable::ListenToMessage(TMessage& message) {
  if (message.mId != static_cast<long>(kSelectRowMessage) &&
      message.mId != static_cast<long>(kSelectColumnMessage))
    return false;
  if (message.mData == nullptr) return true;
  const long number = *static_cast<const long*>(message.mData);
  if (message.mId == static_cast<long>(kSelectColumnMessage)) {
    if (number >= 1 && number <= mColumns) {
      ToggleSelection(mSelectedColumn, number);
      Refresh();
    }
    return true;
  }
  if (number < 1 || number > mRows) return true;
  ToggleSelection(mSelectedRow, number);
  // Bring the row into view when it is not.
  if (PlatformWindow() != nullptr) {
    const Rect port = PlatformWindow()->Port().Bounds();
    const int top = CellRect({static_cast<std::int32_t>(number), 1}).top;
    const int firstVisible = mShowColumnLabels ? mRowHeight : 0;
    // Scrolling to (number - 1) rows puts the row right under the labels: row 12 with rows of 20
    // gets the value 220 and lands at 12 * 20 - 220 = 20. Near the table's end the clamp stops
    // earlier and the row shows further down.
    if (top < firstVisible || top + mRowHeight > port.bottom - 16)
      SetScrollValue(false, static_cast<int>((number - 1) * mRowHeight));
  }
  // Needed even after scrolling, since SetScrollValue draws nothing when the value stays the same
  // and the new selection colour must still appear.
  Refresh();
  return true;
}

// ---- Saving and commands ------------------------------------------------------------------

std::string CTable::ContentText() const {
  std::string text;
  const bool labels = SavesLabels();
  if (labels && mShowColumnLabels) {
    if (mShowRowLabels) text += "col/row";
    // Each column writes its tab first, so the field before it belongs to the row label and stays
    // empty when labels are off. A table of one row and two columns with both labels gives
    // "col/row", "C1", "C2" on the first line and "R1", "1,1", "1,2" on the second.
    for (long column = 1; column <= mColumns; ++column) text += "\t" + ColLabel(column);
    text += '\n';
  }
  for (long row = 1; row <= mRows; ++row) {
    if (labels && mShowRowLabels) text += RowLabel(row);
    for (long column = 1; column <= mColumns; ++column)
      text += "\t" + CellText({static_cast<std::int32_t>(row), static_cast<std::int32_t>(column)});
    text += '\n';
  }
  return text;
}

bool CTable::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, ContentText(), "Failed to create the file");
}

bool CTable::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("save"):
      platform::SetMenuCommandText(cmd, "Save Table...");
      platform::EnableMenuCommand(cmd, true);
      break;
    case platform::FourChar("svas"):
      platform::SetMenuCommandText(cmd, "Save Table As...");
      platform::EnableMenuCommand(cmd, false);
      break;
    case platform::FourChar("clos"):
    case platform::FourChar("prnt"): platform::EnableMenuCommand(cmd, true); break;
    // Returns false for commands not handled here, leaving their menu items untouched; the handled
    // ones also lose their check mark below.
    default: return false;
  }
  platform::CheckMenuCommand(cmd, false);
  return true;
}
