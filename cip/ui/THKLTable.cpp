/*
 * Shows the reflections of a computed pattern in a read-only, four-column table that can be sorted
 * on d-star or amplitude. The rows object does the sorting and produces the saved text, while the
 * window formats, shades and marks the cells. Other code reaches it through two hooks, which are
 * installed once by InstallHKLTableWindows and open a table for a pattern or for finished rows.
 */
#include "cip/ui/THKLTable.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/FileSaving.h"
#include "cip/ui/ReflectionGroupShading.h"
#include "app/UserMessages.h"
#include "multislice/TDiffractionPattern.h"

namespace {
constexpr long kHKLTableColumns = 4;
}  // namespace

// The size of rows is taken for the base class before the member initialiser moves the rows away.
THKLTable::THKLTable(const char* title, THKLTableRows rows)
    : CTable(static_cast<long>(rows.mRows.size()), kHKLTableColumns, 4, 80, 20, title), mRows(std::move(rows)) {
  SetColLabel(1, "[h,k,l]");
  SetColLabel(2, "d-star");
  SetColLabel(3, "Amplitude");
  SetColLabel(4, "Phase");
  WriteLabels();
}

// The labels number positions and not reflections, so they remain right after a sort and are
// written only once.
void THKLTable::WriteLabels() {
  for (std::size_t i = 0; i < mRows.mRows.size(); ++i) SetRowLabel(static_cast<long>(i + 1), std::to_string(i + 1));
}

std::string THKLTable::CellText(const TableCellT& cell) const {
  // The test for rows below 1 comes before the cast, which would turn a negative row into a huge
  // unsigned number.
  if (cell.row < 1 || static_cast<std::size_t>(cell.row) > mRows.mRows.size()) return {};
  const THKLRow& r = mRows.mRows[static_cast<std::size_t>(cell.row - 1)];
  char text[64];
  switch (cell.column) {
    case 1: std::snprintf(text, sizeof text, "%3d %3d %3d", r.h, r.k, r.l); break;
    case 2: std::snprintf(text, sizeof text, "%.3f", double(r.dStar)); break;
    // Amplitude and phase are shown as whole numbers, with halves rounded away from zero: 12.5
    // gives 13 and -12.5 gives -13.
    case 3: std::snprintf(text, sizeof text, "%ld", std::lround(r.amplitude)); break;
    case 4: std::snprintf(text, sizeof text, "%ld", std::lround(r.phase)); break;
    default: return {};
  }
  return text;
}

void THKLTable::DrawCellValue(const TableCellT& cell, const platform::Rect& rect) {
  if (cell.row >= 1 && static_cast<std::size_t>(cell.row) <= mRows.mRows.size())
    ShadeReflectionGroupCell(*this, cell, rect, mRows.mRows[static_cast<std::size_t>(cell.row - 1)].group);
  // The base draws after the shading, so that the value lies on top of it.
  CTable::DrawCellValue(cell, rect);
}

void THKLTable::Draw() {
  CTable::Draw();
  if (PlatformWindow() == nullptr || !mDrawEnabled || !mShowColumnLabels) return;
  const long column = mRows.mSortMode == THKLTableRows::SortMode::kDStar ? 2 : 3;
  MarkSortColumnLabel(*this, CellRect({0, std::int32_t(column)}), ColLabel(column), TSortColumnMark::kUnderline);
}

void THKLTable::ClickInColLabel(long column) {
  if (column == 2 && mRows.mSortMode != THKLTableRows::SortMode::kDStar)
    mRows.SortOnG();
  else if (column == 3 && mRows.mSortMode != THKLTableRows::SortMode::kAmplitude)
    mRows.SortOnAmplitude();
  else
    return;
  Refresh();
}

bool THKLTable::SaveContent(const std::filesystem::path& file) {
  return SaveWholeFile(file, mRows.Text(), "Failed to create the file");
}

THKLTable* OpenHKLTable(const TDiffractionPattern& pattern) {
  auto* table = new THKLTable("HKL Diffraction Data", THKLTableRows::FromPattern(pattern, PlaneGroup::kP1));
  table->Show();
  return table;
}

void InstallHKLTableWindows() {
  // Starting from the hooks already in place keeps those not set here when the set is installed
  // again.
  TDiffractionPatternHooks hooks = DiffractionPatternHooks();
  // The handler owns the pattern and releases it on return, while the window lives on with its own
  // rows. A null pattern opens nothing.
  hooks.showTable = [](std::unique_ptr<TDiffractionPattern> pattern) {
    if (pattern) OpenHKLTable(*pattern);
  };
  hooks.showHKLRows = [](const std::string& title, THKLTableRows rows) {
    (new THKLTable(title.c_str(), std::move(rows)))->Show();
  };
  InstallDiffractionPatternHooks(std::move(hooks));
}
