#pragma once
// The list box: a one-column, vertically scrolling list drawn in a window, whose every cell holds
// a pointer to the caller's object and the procedure that draws it. Owners add rows, set cells,
// call Draw on updates and Click on mouse-downs, and override DoClick and DoDoubleClick.
// Only rows added through AddRow take clicks. One cell is selected at a time; a selected cell is
// painted in the highlight colour and drawn in white.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/Geometry.h"

class TWindow;
class TList;
namespace platform {
class TPort;
}

// Draws the object of one cell: the cell's rectangle, the cell (h column, v row), the list and
// the cell's data pointer.
using ListDrawProc = std::function<void(platform::TPort& port, const platform::Rect& cellRect,
                                        platform::Point cell, TList& list, void* data)>;

// Draws the data as a zero-terminated string; cells below the last row are painted white.
void DrawListCell(platform::TPort& port, const platform::Rect& cellRect, platform::Point cell,
                  TList& list, void* data);

class TList {
public:
  static constexpr int kCellHeight = 14;
  static constexpr int kScrollBarWidth = 15;

  TList();
  // A list in the window at the rectangle, whose left edge moves right by 1 (in the caller's
  // rectangle too); the view is the rectangle widened by the 15-pixel scroll bar.
  TList(TWindow* window, platform::Rect& rect);
  virtual ~TList();
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  virtual void DoClick(const platform::TMouseEvent& event) { (void)event; }
  virtual void DoDoubleClick(const platform::TMouseEvent& event) { (void)event; }

  // The procedure given to cells set from now on.
  void SetDrawProc(ListDrawProc proc) { mDrawProc = std::move(proc); }
  // Inserts rows before the row given (at the end when it is past the last row).
  void AddRow(int count, int before);
  // The list has one column: a cell is named by its row alone (counted from 0), so that no
  // caller can put a row's data in a column the list never draws.
  void SetCell(void* data, int row);
  // The row's data pointer; its drawing procedure becomes the one for new cells. An empty cell
  // gives null and changes nothing.
  void* GetCell(int row);
  void SelectRow(int row);
  void Draw();
  void Click(const platform::TMouseEvent& event);

  int RowCount() const { return mRowCount; }
  int SelectedRow() const { return mSelectedRow; }
  const platform::Rect& ViewRect() const { return mViewRect; }
  platform::RGBColor mHighlightColor{0, 0, 65535};

private:
  struct TCell {
    void* data = nullptr;
    ListDrawProc proc;
    bool set = false;
  };
  platform::Rect CellRect(int row) const;
  int VisibleRows() const;
  void DrawCell(platform::TPort& port, int row);
  void ScrollTo(int topRow);

  TWindow* mWindow = nullptr;
  std::vector<TCell> mCells;  // one per row
  int mRowCount = 0;
  int mSelectedRow = 0;
  int mTopRow = 0;
  ListDrawProc mDrawProc;
  platform::Rect mViewRect;
};

// A list of the text rows (which must outlive it) in the control rectangle of the window, less
// the scroll bar on its right; the rectangle is painted white first and no row is selected.
std::unique_ptr<TList> MakeTextList(TWindow* window, const platform::Rect& bounds,
                                    std::vector<std::string>& rows);
