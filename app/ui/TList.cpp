/*
 * Keeps a scrolling column of cells, each a data pointer with the procedure that draws it, and
 * tracks the selected row and the first row in view. Rows are made with AddRow and filled with
 * SetCell; Draw paints the frame, the scroll bar and the visible rows through DrawCell. Click
 * either scrolls or moves the selection before calling DoClick or DoDoubleClick. MakeTextList sets
 * up such a list over a vector of strings.
 */
#include "app/ui/TList.h"

#include <algorithm>

#include "app/ui/TWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

namespace {
constexpr platform::RGBColor kFrameGrey{30000, 30000, 30000};
}

void DrawListCell(platform::TPort& port, const platform::Rect& cellRect, platform::Point cell,
                  TList& list, void* data) {
  // Colours and text size are restored on leaving, so they do not carry over into the next cell.
  const auto state = port.SaveState();
  port.PenNormal();
  port.TextSize(11);
  if (cell.v >= list.RowCount()) {
    port.ForeColor(platform::kWhite);
    port.PaintRect(cellRect);
  } else if (data != nullptr) {
    port.MoveTo(cellRect.left + 4, cellRect.bottom - 2);
    // This procedure takes the data to be a null-terminated string; other data need their own
    // procedure.
    port.DrawString(static_cast<const char*>(data));
  }
  port.RestoreState(*state);
}

TList::TList() : mDrawProc(DrawListCell) {}

TList::TList(TWindow* window, platform::Rect& rect) : mWindow(window), mDrawProc(DrawListCell) {
  // Changes the caller's rectangle as well. The scroll bar is added to the right of it, so a
  // caller must leave that room.
  rect.left += 1;
  mViewRect = platform::MakeRect(rect.left, rect.top, rect.right + kScrollBarWidth, rect.bottom);
}

TList::~TList() = default;

void TList::AddRow(int count, int before) {
  if (count <= 0) return;
  const auto at = static_cast<std::size_t>(std::clamp(before, 0, static_cast<int>(mCells.size())));
  // New cells have no procedure and are not drawn until SetCell fills them.
  mCells.insert(mCells.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::size_t>(count), TCell{});
  mRowCount += count;
}

void TList::SetCell(void* data, int row) {
  if (row < 0 || row >= static_cast<int>(mCells.size())) return;
  // Only the pointer is stored, so the data must outlive the cell. The current procedure is stored
  // with it.
  mCells[static_cast<std::size_t>(row)] = TCell{data, mDrawProc, true};
}

void* TList::GetCell(int row) {
  if (row < 0 || row >= static_cast<int>(mCells.size())) return nullptr;
  const TCell& stored = mCells[static_cast<std::size_t>(row)];
  if (!stored.set) return nullptr;
  // Reading a cell also makes its procedure the current one, which the next SetCell will use.
  mDrawProc = stored.proc;
  return stored.data;
}

void TList::SelectRow(int row) { mSelectedRow = row; }

platform::Rect TList::CellRect(int row) const {
  const int top = mViewRect.top + (row - mTopRow) * kCellHeight;
  return platform::MakeRect(mViewRect.left, top, mViewRect.right - kScrollBarWidth, top + kCellHeight);
}

// Counts whole rows only, but at least one, so paging still moves in a very low view.
int TList::VisibleRows() const { return std::max(1, mViewRect.Height() / kCellHeight); }

void TList::DrawCell(platform::TPort& port, int row) {
  if (row < 0 || row >= static_cast<int>(mCells.size())) return;
  const TCell& cell = mCells[static_cast<std::size_t>(row)];
  if (!cell.proc) return;
  const platform::Rect rect = CellRect(row);
  // A row that is not wholly in view is skipped, not cut.
  if (rect.bottom > mViewRect.bottom || rect.top < mViewRect.top) return;
  const auto state = port.SaveState();
  port.ClipRect(rect);
  const bool selected = row == mSelectedRow;
  if (selected) {
    port.ForeColor(mHighlightColor);
    port.PaintRect(rect);
    port.ForeColor(platform::kWhite);
    port.BackColor(mHighlightColor);
  } else {
    port.EraseRect(rect);
  }
  cell.proc(port, rect, {0, row}, *this, cell.data);
  port.RestoreState(*state);
}

void TList::Draw() {
  if (mWindow == nullptr || mWindow->PlatformWindow() == nullptr) return;
  platform::TPort& port = mWindow->PlatformWindow()->Port();
  const auto state = port.SaveState();
  port.ForeColor(platform::kWhite);
  port.PaintRect(mViewRect);
  port.ForeColor(kFrameGrey);
  port.FrameRect(platform::MakeRect(mViewRect.left - 1, mViewRect.top - 1,
                                    mViewRect.right - kScrollBarWidth + 1, mViewRect.bottom + 1));
  // The scroll bar: its arrows at the ends, a thumb where the first row in view lies.
  const platform::Rect bar = platform::MakeRect(mViewRect.right - kScrollBarWidth, mViewRect.top,
                                                mViewRect.right, mViewRect.bottom);
  port.FrameRect(bar);
  port.ForeColor(platform::kBlack);
  const int hidden = std::max(0, mRowCount - VisibleRows());
  if (hidden > 0) {
    // The thumb's travel is the height less two arrows and the thumb itself. With 10 rows hidden
    // and mTopRow 5 it stands halfway.
    const int track = bar.Height() - 3 * kScrollBarWidth;
    const int top = bar.top + kScrollBarWidth + (track > 0 ? mTopRow * track / hidden : 0);
    port.PaintRect(platform::MakeRect(bar.left + 2, top, bar.right - 2, top + kScrollBarWidth));
  }
  port.RestoreState(*state);
  // DrawCell turns away rows past the end, so a short list needs no check here.
  for (int row = mTopRow; row < mTopRow + VisibleRows(); ++row) DrawCell(port, row);
}

void TList::ScrollTo(int topRow) {
  // Stops with the last row at the bottom, or at 0 when everything fits.
  mTopRow = std::clamp(topRow, 0, std::max(0, mRowCount - VisibleRows()));
  Draw();
}

void TList::Click(const platform::TMouseEvent& event) {
  const platform::Point where = event.where;
  if (!mViewRect.Contains(where)) return;
  if (where.h >= mViewRect.right - kScrollBarWidth) {
    // The upper half scrolls up and the lower half down: one row at the ends, a full page between
    // them.
    const bool up = where.v < (mViewRect.top + mViewRect.bottom) / 2;
    const bool arrow = where.v < mViewRect.top + kScrollBarWidth ||
                       where.v >= mViewRect.bottom - kScrollBarWidth;
    const int step = arrow ? 1 : VisibleRows();
    ScrollTo(mTopRow + (up ? -step : step));
    return;
  }
  const int row = mTopRow + (where.v - mViewRect.top) / kCellHeight;
  if (row < 0 || row >= mRowCount) return;
  if (row != mSelectedRow) {
    const int previous = mSelectedRow;
    SelectRow(row);
    if (mWindow != nullptr && mWindow->PlatformWindow() != nullptr) {
      // Only the two rows that changed are redrawn; a previous row of -1 is ignored by DrawCell.
      DrawCell(mWindow->PlatformWindow()->Port(), previous);
      DrawCell(mWindow->PlatformWindow()->Port(), row);
    }
  }
  if (event.clickCount >= 2)
    DoDoubleClick(event);
  else
    DoClick(event);
}

std::unique_ptr<TList> MakeTextList(TWindow* window, const platform::Rect& bounds,
                                    std::vector<std::string>& rows) {
  platform::TPort& port = window->PlatformWindow()->Port();
  port.ForeColor(platform::kWhite);
  port.PaintRect(bounds);
  port.ForeColor(platform::kBlack);
  platform::Rect view = bounds;
  // Makes room for the scroll bar that the constructor adds back, so the list ends at the right
  // edge of bounds.
  view.right -= TList::kScrollBarWidth;
  auto list = std::make_unique<TList>(window, view);
  list->AddRow(static_cast<int>(rows.size()), 0);
  // The cells point into the strings themselves: rows must outlive the list, and resizing it or
  // changing a string can leave the pointers dangling.
  for (std::size_t i = 0; i < rows.size(); ++i) list->SetCell(rows[i].data(), static_cast<int>(i));
  // Starts with no row selected.
  list->SelectRow(-1);
  return list;
}
