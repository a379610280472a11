#pragma once
// The base of every table window: a scrolling grid of cells with a row of column labels at the
// top and a column of row labels at the left. Column labels stay in place vertically, row labels
// horizontally, while the cells scroll both ways. It keeps the label texts, an optional store of
// fixed-size cell data, one selected row and one selected column, and saves itself as
// tab-separated text.
//
// Selecting a row or a column broadcasts 'sRow' or 'sCol' (the data points at the number as a
// long) to the table's listeners; a table listening to another commander follows the rows and
// columns selected there.
//
// Geometry (window coordinates, before scrolling), with L = 1 when row labels are shown and
// T = 1 when column labels are shown: cell (r, c) spans x from (c − 1 + L) × column width and
// y from (r − 1 + T) × row height; column label c lies in the top row at the cell's x, row label
// r in the left column at the cell's y; the corner is (0, 0) to (column width, row height).
// Cells move by both scroll offsets, column labels by the horizontal one only, row labels by the
// vertical one only. The scroll bars are 16 pixels wide along the right and bottom edges.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/TCommander.h"
#include "app/ui/TWindow.h"
#include "platform/ui/Printing.h"

// A cell address counted from 1; row 0 is the column-label row and column 0 the row-label
// column.
struct TableCellT {
  std::int32_t row = 0;
  std::int32_t column = 0;
  friend bool operator==(const TableCellT&, const TableCellT&) = default;
};

inline constexpr std::uint32_t kSelectRowMessage = platform::FourChar("sRow");
inline constexpr std::uint32_t kSelectColumnMessage = platform::FourChar("sCol");
inline constexpr int kTableScrollBarWidth = 16;

class CTable : public TWindow, public TCommander {
public:
  // A hidden table window of the size the grid needs, at most the screen (left 126, top 90).
  CTable(long rows, long columns, short cellDataSize, short columnWidth, short rowHeight,
         const std::string& title);
  ~CTable() override;

  // The bounds a new table takes on a screen of that size.
  static platform::Rect NewTableBounds(long rows, long columns, short columnWidth,
                                       short rowHeight, const platform::Rect& screen);

  using TWindow::ListenToMessage;
  bool ListenToMessage(TMessage& message) override;

  // Window operations.
  bool DoMouseDownInContent(const platform::TMouseEvent& event) override;
  void DoUpdate() override;
  void Draw() override;
  void Show() override;
  void Resized() override;
  void Activated() override;
  bool HasContentToSave() const override { return true; }
  std::string SavePanelTitle() const override { return "Save Table"; }
  bool SaveContent(const std::filesystem::path& file) override;
  // Printing: the cells and labels as text over as many pages as they take, the columns that fit
  // a page's width down every row, then the next columns; each page repeats the labels.
  void OnCommandPrint() override;
  void Print(const platform::Rect& page, platform::TPort& pagePort) override;
  // The pages the table takes on pages of that printable area, and one of them (from 0), placed
  // at the area's top-left corner.
  long PrintedPageCount(const platform::Rect& page) const;
  platform::TPagePicture PrintedPage(const platform::Rect& page, long index);
  bool UpdateCommandStatus(std::uint32_t cmd) override;

  // Table operations.
  virtual void SetRowHeight(short height) { mRowHeight = height; }
  virtual void SetColWidth(short width) { mColumnWidth = width; }
  virtual void SetTableTitle(const std::string& title);
  virtual std::string GetTableTitle() const;
  // Copies one item of the cell data size into / out of the store; false outside the store.
  virtual bool SetCellData(const TableCellT& cell, const void* data);
  virtual bool FetchCellData(const TableCellT& cell, void* data) const;
  // Rows first to last and, within each, columns first to last, both inclusive.
  virtual void SetDataCells(const TableCellT& first, const TableCellT& last, const void* data);
  virtual void FetchDataCells(const TableCellT& first, const TableCellT& last, void* data) const;
  // A click: a second click within half the double-click time edits the cell, a label click
  // selects its column or row, anything else goes to DoMouseDownInCell.
  virtual void ClickCell(const TableCellT& cell);
  // Selects the row (the same row again clears it), tells the listeners and redraws.
  virtual void SelectRow(long row);
  virtual void SelectColumn(long column);
  virtual void ClickInColLabel(long column) { SelectColumn(column); }
  virtual void ClickInRowLabel(long row) { SelectRow(row); }
  virtual void EditCell(const TableCellT& cell) { (void)cell; }
  virtual void DoMouseDownInCell(const TableCellT& cell) { (void)cell; }
  // Up to 15 bytes of the text (cut on a character boundary).
  virtual void SetColLabel(long column, const std::string& text);
  virtual void SetRowLabel(long row, const std::string& text);
  // The cell's text as drawn and saved; the base shows "row,column".
  virtual std::string CellText(const TableCellT& cell) const;
  virtual void DrawCellValue(const TableCellT& cell, const platform::Rect& rect);
  virtual void ScrollTableBy(int dh, int dv);
  virtual void Refresh();

  std::string ColLabel(long column) const;
  std::string RowLabel(long row) const;
  // The cell under a point of the table's own (unscrolled) coordinates.
  TableCellT FetchCellHitBy(const platform::Point& tablePoint) const;
  // The cell's rectangle in window coordinates with the offsets; nothing when out of view.
  std::optional<platform::Rect> FetchLocalCellFrame(const TableCellT& cell) const;
  bool IsValidCell(const TableCellT& cell) const;
  // A text font the system does not have leaves the font as it was.
  void SetCellFont(const std::string& family);

  long Rows() const { return mRows; }
  long Columns() const { return mColumns; }
  short RowHeight() const { return mRowHeight; }
  long SelectedRow() const { return mSelectedRow; }
  long SelectedColumn() const { return mSelectedColumn; }
  // The scroll offsets: 0 or negative.
  int HorizontalOffset() const { return mHorizontalOffset; }
  int VerticalOffset() const { return mVerticalOffset; }
  bool mShowColumnLabels = true;
  bool mShowRowLabels = true;

protected:
  // Makes the stores and labels for the sizes set.
  void InitTable();
  // Cell rectangle in window coordinates, offsets included (also for labels).
  platform::Rect CellRect(const TableCellT& cell) const;
  // The text file as saved: the base writes the labels, subclasses may leave them out.
  virtual bool SavesLabels() const { return true; }
  std::string ContentText() const;
  void SetSizes(long rows, long columns, short columnWidth, short rowHeight, short cellDataSize);

private:
  struct TScrollBar {
    int value = 0;
    int maximum = 0;
  };
  // How the printed table falls into pages: the label column's width and the label row's
  // height, the columns and rows a page holds, and the pages across and down.
  struct TPrintedLayout {
    long labelWidth = 0, labelHeight = 0, across = 1, down = 1, columnPages = 0, rowPages = 0;
  };
  TPrintedLayout PrintedLayout(const platform::Rect& page) const;
  void DrawInto(platform::TPort& port, const platform::Rect& area);
  // The cells from first to last (rows and columns inclusive) with their labels, within the area;
  // the closing row and column draw the grid's line along their far edge.
  void DrawCells(platform::TPort& port, const platform::Rect& area, const TableCellT& first, const TableCellT& last,
                 const TableCellT& closing);
  void DrawLabel(platform::TPort& port, const TableCellT& label, bool selected,
                 const std::string& text);
  void DrawColLabel(platform::TPort& port, long column);
  void DrawRowLabel(platform::TPort& port, long row);
  void DrawCell(platform::TPort& port, const TableCellT& cell, const TableCellT& closing);
  void DrawScrollBars(platform::TPort& port);
  void UpdateScrollLimits();
  void DoClick(const platform::TMouseEvent& event);
  // Clicks in a scroll bar; true when the point lay in one.
  bool ClickScrollBar(const platform::Point& where);
  void SetScrollValue(bool horizontal, int value);
  void ToggleSelection(long& selected, long number);

  long mRows = 0;
  long mColumns = 0;
  short mColumnWidth = 60;
  short mRowHeight = 16;
  short mCellDataSize = 0;
  long mSelectedRow = -1;
  long mSelectedColumn = -1;
  int mHorizontalOffset = 0;
  int mVerticalOffset = 0;
  TScrollBar mHorizontalBar, mVerticalBar;
  std::vector<std::string> mRowLabels;     // index = row, 0 unused
  std::vector<std::string> mColumnLabels;  // index = column, 0 unused
  std::vector<std::uint8_t> mCellStore;
  std::string mCellFont;
  int mCellTextSize = 10;
  std::uint32_t mThisClickTime = 0;
  std::uint32_t mPreviousClickTime = 0;
  bool mHadClick = false;
};

// The table last made, activated or clicked; null when it has closed.
extern CTable* gCurrentFrontTableWindow;
