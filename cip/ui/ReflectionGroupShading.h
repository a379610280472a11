#pragma once
// The row shading of the reflection tables: a cell of a row whose symmetry group is odd is
// filled white, of an even group light grey, so consecutive groups alternate down the table.
// Cells of the selected row or column keep the selection's colour. The label of the column the
// rows are sorted on is marked: its text underlined, or a small black square in its corner.

#include <cstdint>
#include <string>

#include "app/ui/CTable.h"

void ShadeReflectionGroupCell(const CTable& table, const TableCellT& cell, const platform::Rect& frame,
                              std::int32_t group);

enum class TSortColumnMark { kUnderline, kSquare };
// Marks the label whose frame (window coordinates) and text are given, over the drawn table.
void MarkSortColumnLabel(CTable& table, const platform::Rect& labelFrame, const std::string& text, TSortColumnMark mark);
