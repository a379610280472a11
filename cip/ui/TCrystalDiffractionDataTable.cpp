/*
 * Presents the rows that TCrystalDiffractionDataRows builds from a reflection list. That object
 * holds the rows and their sort order and supplies cell text and file text; this class adds
 * labels, shading and the mark on the sorted column. A click on a sortable label reorders the rows
 * and refreshes the table, and the next Draw places the mark from the new sort mode.
 */
#include "cip/ui/TCrystalDiffractionDataTable.h"

#include <string>
#include <utility>

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "cip/ui/ReflectionGroupShading.h"

TCrystalDiffractionDataTable::TCrystalDiffractionDataTable(const char* title, const TDiffractionPeaks& reflections,
                                                           PlaneGroup planeGroup)
    : TCrystalDiffractionDataTable(title, TCrystalDiffractionDataRows::FromReflections(reflections, planeGroup)) {}

// The row count is read while the base class is built, before the rows are moved into the member;
// the public constructor delegates here so that they exist by then.
TCrystalDiffractionDataTable::TCrystalDiffractionDataTable(const char* title, TCrystalDiffractionDataRows rows)
    : CTable(static_cast<long>(rows.mRows.size()), 4, 4, 80, 20, title), mRows(std::move(rows)) {
  SetColLabel(1, "[h,k]");
  SetColLabel(2, "d-star");
  SetColLabel(3, "Amplitude");
  SetColLabel(4, "Phase");
  for (std::size_t i = 0; i < mRows.mRows.size(); ++i) SetRowLabel(static_cast<long>(i + 1), std::to_string(i + 1));
  Show();
}

std::string TCrystalDiffractionDataTable::CellText(const TableCellT& cell) const {
  return mRows.CellText(cell.row, cell.column);
}

void TCrystalDiffractionDataTable::DrawCellValue(const TableCellT& cell, const platform::Rect& rect) {
  if (cell.row >= 1 && static_cast<std::size_t>(cell.row) <= mRows.mRows.size())
    ShadeReflectionGroupCell(*this, cell, rect, mRows.mRows[static_cast<std::size_t>(cell.row - 1)].group);
  CTable::DrawCellValue(cell, rect);
}

// The mark goes on after the base class has drawn the table, so that the label drawing cannot
// cover it.
void TCrystalDiffractionDataTable::Draw() {
  CTable::Draw();
  if (PlatformWindow() == nullptr || !mDrawEnabled || !mShowColumnLabels) return;
  const long column = mRows.mSortMode == TCrystalDiffractionDataRows::SortMode::kDStar ? 2 : 3;
  MarkSortColumnLabel(*this, CellRect({0, std::int32_t(column)}), ColLabel(column), TSortColumnMark::kUnderline);
}

void TCrystalDiffractionDataTable::ClickInColLabel(long column) {
  if (column == 2 && mRows.mSortMode != TCrystalDiffractionDataRows::SortMode::kDStar)
    mRows.SortOnG();
  else if (column == 3 && mRows.mSortMode != TCrystalDiffractionDataRows::SortMode::kAmplitude)
    mRows.SortOnAmplitude();
  else
    return;
  Refresh();
}

bool TCrystalDiffractionDataTable::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, mRows.Text(), "Failed to create the file");
}
