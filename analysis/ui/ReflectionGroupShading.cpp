/*
 * Paints the inside of one table cell in a colour chosen by the parity of its group, then sets the
 * port's colour to black.
 */
#include "analysis/ui/ReflectionGroupShading.h"

#include "platform/ui/Port.h"

void ShadeReflectionGroupCell(const CTable& table, const TableCellT& cell, const platform::Rect& frame,
                              std::int32_t group) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr || cell.row == table.SelectedRow() || cell.column == table.SelectedColumn()) return;
  // Testing against 0 keeps negative odd groups white, since -3 % 2 is -1.
  port->ForeColor(group % 2 != 0 ? platform::kWhite : platform::RGBColor{61000, 61000, 61000});
  port->PaintRect(platform::MakeRect(frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1));
  port->ForeColor(platform::kBlack);
}
