#pragma once
// The row shading of the reflection tables: a cell of a row whose symmetry group is odd is
// filled white, of an even group light grey, so consecutive groups alternate down the table.
// Cells of the selected row or column keep the selection's colour.

#include <cstdint>

#include "app/ui/CTable.h"

void ShadeReflectionGroupCell(const CTable& table, const TableCellT& cell, const platform::Rect& frame,
                              std::int32_t group);
