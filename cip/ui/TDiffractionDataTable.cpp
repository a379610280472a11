/*
 * Shows diffraction reflections as an editable six-column table, with mRows holding the data and
 * deciding the sorting, editing, symmetry and export. Clicks and double clicks change mRows first
 * and then call Refresh, so the screen follows the data. Typed values pass through EditCell to
 * SetCellText as text, while the two mark columns are toggled directly in the row. The commands
 * write an HKL file, open a second table for a plane group code, or build an image from the rows.
 */
#include "cip/ui/TDiffractionDataTable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/FileSaving.h"
#include "cip/ui/ReflectionGroupShading.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/Prompts.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Port.h"

namespace {

constexpr long kDataTableColumns = 6;

bool WriteDataTableFile(const std::filesystem::path& file, const std::string& text) {
  return SaveWholeFile(file, text, "Failed to create the file");
}

}  // namespace

// The base class is initialised before mRows, so the row count is read while rows is still intact;
// only then are its contents moved into the member.
TDiffractionDataTable::TDiffractionDataTable(const std::string& title, TDiffractionDataRows rows)
    : CTable(static_cast<long>(rows.mRows.size()), kDataTableColumns, 4, 80, 20, title), mRows(std::move(rows)) {
  const char* labels[kDataTableColumns] = {"[h,k]", "d-star", "Amplitude", "Phase", "Include", "Use Phase"};
  for (long c = 1; c <= kDataTableColumns; ++c) SetColLabel(c, labels[c - 1]);
  // The base is named explicitly because Rows() in this class returns the reflection data and
  // hides the count of table rows.
  for (long r = 1; r <= CTable::Rows(); ++r) {
    SetRowLabel(r, "R" + std::to_string(r));
  }
}

std::string TDiffractionDataTable::CellText(const TableCellT& cell) const { return mRows.CellText(cell.row, cell.column); }

// Draws the whole cell itself without calling the base method, because ticks and dashes are not
// text. The shading goes down first, so that the value stays visible on top of it. Cell rows count
// from 1, the vector from 0: cell row 3 reads element 2.
void TDiffractionDataTable::DrawCellValue(const TableCellT& cell, const platform::Rect& rect) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr || cell.row < 1 || cell.row > long(mRows.mRows.size())) return;
  const TDiffractionDataRow& r = mRows.mRows[std::size_t(cell.row - 1)];
  ShadeReflectionGroupCell(*this, cell, rect, r.group);
  // Ticks and dashes are placed about the centre of the cell: with left 80 and right 160, x is 120
  // and the dash runs from 116 to 124.
  const int x = (rect.left + rect.right) / 2, y = (rect.top + rect.bottom) / 2;
  const auto dash = [&] {
    port->MoveTo(x - 4, y);
    port->LineTo(x + 4, y);
  };
  const auto tick = [&] {
    port->MoveTo(x - 4, y - 2);
    port->LineTo(x, y + 2);
    port->LineTo(x + 4, y - 6);
  };
  char text[64] = "";
  switch (cell.column) {
    case 1: std::snprintf(text, sizeof text, "[%3d,%3d]", r.h, r.k); break;
    case 2: std::snprintf(text, sizeof text, "%.3f", double(r.dStar)); break;
    case 3: std::snprintf(text, sizeof text, "%.2f", double(r.amplitude)); break;
    case 4:
      // kNoReflectionPhase is a marker and not an angle, so it has to be caught before the number
      // is formatted.
      if (r.phase == kNoReflectionPhase) return dash();
      std::snprintf(text, sizeof text, "%.2f", double(r.phase));
      break;
    case 5: return r.include ? tick() : dash();
    case 6: return r.usePhase ? tick() : dash();
    default: return;
  }
  port->MoveTo(rect.left + 4, rect.bottom - 4);
  port->DrawString(text);
}

void TDiffractionDataTable::Draw() {
  CTable::Draw();
  if (PlatformWindow() == nullptr || !mDrawEnabled || !mShowColumnLabels) return;
  // Every sort mode other than kDStar puts the mark on the amplitude column.
  const long column = mRows.mSortMode == TDiffractionDataRows::SortMode::kDStar ? 2 : 3;
  // Row 0 addresses the label cell above the column. The mark comes after the base drawing, which
  // would otherwise paint over it.
  MarkSortColumnLabel(*this, CellRect({0, std::int32_t(column)}), ColLabel(column), TSortColumnMark::kSquare);
}

// A click on the column already sorted on returns before Refresh, so neither the order nor the
// screen changes.
void TDiffractionDataTable::ClickInColLabel(long column) {
  if (column == 2 && mRows.mSortMode != TDiffractionDataRows::SortMode::kDStar)
    mRows.SortOnG();
  else if (column == 3 && mRows.mSortMode != TDiffractionDataRows::SortMode::kAmplitude)
    mRows.SortOnAmplitude();
  else
    return;
  Refresh();
}

bool TDiffractionDataTable::SaveContent(const std::filesystem::path& file) { return WriteDataTableFile(file, mRows.Text()); }

bool TDiffractionDataTable::SaveAsHKL(const std::filesystem::path& file) { return WriteDataTableFile(file, mRows.HKLText()); }

// Columns 2 to 4 fill a prompt and a starting value and go on to the shared question below the
// switch; columns 5 and 6 toggle and return at once. The indices in column 1 cannot be edited.
void TDiffractionDataTable::EditCell(const TableCellT& cell) {
  if (cell.row < 1 || cell.row > long(mRows.mRows.size())) return;
  TDiffractionDataRow& r = mRows.mRows[std::size_t(cell.row - 1)];
  char prompt[96];
  float value = 0;
  switch (cell.column) {
    case 2:
      std::snprintf(prompt, sizeof prompt, "d-star of [%d,%d] (the table is calibrated by it)", r.h, r.k);
      value = r.dStar;
      break;
    case 3:
      std::snprintf(prompt, sizeof prompt, "Amplitude of [%d,%d] and its group", r.h, r.k);
      value = r.amplitude;
      break;
    case 4:
      std::snprintf(prompt, sizeof prompt, "Phase of [%d,%d] in degrees (its group follows)", r.h, r.k);
      // A missing phase is offered as 0, so that the marker value never appears in the prompt.
      value = r.phase == kNoReflectionPhase ? 0.0f : r.phase;
      break;
    case 5:
      r.include = !r.include;
      Refresh();
      return;
    case 6:
      // The mark can always be cleared, but it is set only when the row has a phase; without one
      // it stays off however often the cell is clicked.
      r.usePhase = !r.usePhase && r.phase != kNoReflectionPhase;
      Refresh();
      return;
    default: return;
  }
  if (GetNumber(prompt, value) != 1) return;
  char text[48];
  // Nine significant digits are enough to bring a float back exactly from its text: 0.1f is
  // written as 0.100000001.
  std::snprintf(text, sizeof text, "%.9g", double(value));
  SetCellText(cell, text);
}

// A refused edit returns false without a redraw. After an accepted one the entire table is
// redrawn, since other rows may have changed too.
bool TDiffractionDataTable::SetCellText(const TableCellT& cell, std::string_view text) {
  if (!mRows.SetCellText(cell.row, cell.column, text)) return false;
  Refresh();
  return true;
}

void TDiffractionDataTable::SetIncludeAllReflections(bool include) {
  mRows.SetIncludeAllReflections(include);
  Refresh();
}

void TDiffractionDataTable::SetUseAllPhases(bool use) {
  mRows.SetUseAllPhases(use);
  Refresh();
}

bool TDiffractionDataTable::HandleCommand(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("hklS"): {
      const auto file = ChooseSaveFile("Save Table as HKL", GetTableTitle().empty() ? "Reflections.hkl" : GetTableTitle() + ".hkl",
                                       platform::FourChar("TEXT"), platform::FourChar("QRVS"));
      if (file) SaveAsHKL(*file);
      return true;
    }
    case platform::FourChar("symT"): {
      const long code = PromptInteger("Plane group code (1 to 22)", mRows.mPlaneGroup);
      // The limits lie one or more outside the valid codes, so a wrong entry stays wrong after
      // narrowing to int: 500 becomes 23, which OpenSymmetrizedTable refuses with its message.
      OpenSymmetrizedTable(int(std::clamp(code, -1L, 23L)));
      return true;
    }
    case platform::FourChar("synI"): ShowSynthesizedImage(); return true;
    default: return CTable::HandleCommand(cmd);
  }
}

// The three commands of this table need at least one row and never carry a check mark; any other
// command is left to the base class.
bool TDiffractionDataTable::UpdateCommandStatus(std::uint32_t cmd) {
  switch (cmd) {
    case platform::FourChar("hklS"):
    case platform::FourChar("symT"):
    case platform::FourChar("synI"):
      platform::EnableMenuCommand(cmd, !mRows.mRows.empty());
      platform::CheckMenuCommand(cmd, false);
      return true;
    default: return CTable::UpdateCommandStatus(cmd);
  }
}

TDiffractionDataTable* TDiffractionDataTable::OpenSymmetrizedTable(int code) {
  if (code < 1 || code > 22) {
    PutMessage("The plane group code must lie between 1 and 22");
    return nullptr;
  }
  auto* table = new TDiffractionDataTable("", TDiffractionDataRows::Symmetrized(mRows, code));
  table->Show();
  return table;
}

void TDiffractionDataTable::ShowSynthesizedImage() {
  long leftOut = 0;
  // The call fills leftOut, so the count can be tested only after it. The message comes before the
  // image window opens.
  auto image = mRows.CreateImageFromDiffractionData(leftOut);
  if (leftOut > 0)
    PutMessage(std::to_string(leftOut) + (leftOut == 1 ? " reflection was" : " reflections were") +
               " left out: excluded or without a phase");
  DisplayInNewWindow(std::move(image));
}

TDiffractionDataTable* OpenDiffractionDataTable(const std::string& title, const TDiffractionPeaks& reflections,
                                                int planeGroupCode, bool useFriedelMates) {
  auto* table =
      new TDiffractionDataTable(title, TDiffractionDataRows::FromReflections(reflections, planeGroupCode, useFriedelMates));
  table->Show();
  return table;
}
