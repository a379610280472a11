/*
 * Paints single parts of a table that CTable draws: a background for one cell, chosen by the
 * parity of its group, and a mark on one column label. The cell painter uses the current port and
 * must run before the cell's text, which it would otherwise cover; the label painter uses the
 * window's port and must run after the table is drawn.
 */
#include "cip/ui/ReflectionGroupShading.h"

#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

void ShadeReflectionGroupCell(const CTable& table, const TableCellT& cell, const platform::Rect& frame,
                              std::int32_t group) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr || cell.row == table.SelectedRow() || cell.column == table.SelectedColumn()) return;
  port->ForeColor(group % 2 != 0 ? platform::kWhite : platform::RGBColor{61000, 61000, 61000});
  port->PaintRect(platform::MakeRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1));
  port->ForeColor(platform::kBlack);
}

void MarkSortColumnLabel(CTable& table, const platform::Rect& frame, const std::string& text, TSortColumnMark mark) {
  platform::TPlatformWindow* window = table.PlatformWindow();
  if (window == nullptr) return;
  platform::TPort& port = window->Port();
  // Only where the labels show: left of and above the scroll bars.
  const platform::Rect bounds = port.Bounds();
  if (frame.left >= bounds.right - kTableScrollBarWidth || frame.right <= 0) return;
  // Clip and colour change below, so both are put back at the end for whatever draws next.
  const auto state = port.SaveState();
  port.ClipRect(platform::MakeRect(0, 0, bounds.right - kTableScrollBarWidth + 1, bounds.bottom - kTableScrollBarWidth + 1));
  port.ForeColor(platform::kBlack);
  if (mark == TSortColumnMark::kSquare) {
    port.PaintRect(platform::MakeRect(frame.right - 10, frame.bottom - 10, frame.right - 4, frame.bottom - 4));
  } else {
    port.MoveTo(frame.left + 4, frame.bottom - 3);
    port.LineTo(frame.left + 4 + port.StringWidth(text) - 1, frame.bottom - 3);
  }
  port.RestoreState(*state);
}
