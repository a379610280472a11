/*
 * Presents comparison results in a table window. mResults holds the values and labels that are
 * saved, while the CTable base keeps its own labels for display, so the setters update both. Cell
 * text, drawing and the status line treat an image number of 0 as a cell with nothing to show.
 */
#include "refinement/ui/CResultTable.h"

#include "app/UserMessages.h"
#include "app/ui/TAskSaveDialog.h"
#include "platform/ui/Events.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"

TWindow* gMatchingResultTable = nullptr;

// The base is constructed before mResults, so the sizes are read before the results are moved
// away. With shifts the cells are 34 high instead of 20, leaving room for a second line of text.
CResultTable::CResultTable(TMatchingResults results)
    : CTable(results.Rows(), results.Columns(), results.HasShifts() ? 8 : 4, 60, results.HasShifts() ? 34 : 20,
             "XCF Coefficient"),
      mResults(std::move(results)) {
  // Labels count from 1. The qualified calls go straight to the base, since mResults already has
  // these texts and the overrides would write them back.
  for (long row = 1; row <= mResults.Rows(); ++row) CTable::SetRowLabel(row, mResults.RowLabel(row));
  for (long column = 1; column <= mResults.Columns(); ++column) CTable::SetColLabel(column, mResults.ColumnLabel(column));
  SetContentChanged(true);
}

CResultTable::~CResultTable() { gMatchingResultTable = nullptr; }

void CResultTable::SetSuccessValues(float ideal, float threshold) { mResults.SetSuccessValues(ideal, threshold); }

void CResultTable::SetDefocusLabel(long column, float defocus) {
  mResults.SetDefocusLabel(column, defocus);
  // The label text is made by mResults and read back, so the window shows what the results hold.
  CTable::SetColLabel(column, mResults.ColumnLabel(column));
}

void CResultTable::SetThicknessLabel(long row, float thickness) {
  mResults.SetThicknessLabel(row, thickness);
  CTable::SetRowLabel(row, mResults.RowLabel(row));
}

void CResultTable::SetColLabel(long column, const std::string& text) {
  mResults.SetColumnLabel(column, text);
  CTable::SetColLabel(column, text);
}

void CResultTable::SetRowLabel(long row, const std::string& text) {
  mResults.SetRowLabel(row, text);
  CTable::SetRowLabel(row, text);
}

std::string CResultTable::CellText(const TableCellT& cell) const {
  if (mResults.ImageNumber(cell.row, cell.column) == 0) return {};
  return mResults.CellText(cell.row, cell.column);
}

void CResultTable::DrawCellValue(const TableCellT& cell, const platform::Rect& rect) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr || mResults.ImageNumber(cell.row, cell.column) == 0) return;
  const TMatchingCell& value = mResults.Cell(cell.row, cell.column);
  // Only values for which a red component is returned change the pen colour; black is restored at
  // the end so that later drawing is not tinted.
  if (const auto red = mResults.RedComponent(value.value)) port->ForeColor({static_cast<std::uint16_t>(*red), 0, 0});
  const std::string text = TMatchingResults::FormatValue(value.value);
  if (mResults.HasShifts()) {
    port->MoveTo(rect.left + 4, rect.top + 16);
    port->DrawString(text);
    port->MoveTo(rect.left + 4, rect.top + 30);
    port->DrawString(std::to_string(value.shiftX) + "," + std::to_string(value.shiftY));
  } else {
    port->MoveTo(rect.left + 4, rect.bottom - 4);
    port->DrawString(text);
  }
  port->ForeColor(platform::kBlack);
}

void CResultTable::DoIdle() {
  if (PlatformWindow() == nullptr) return;
  const platform::Point local = platform::GetMouse(*PlatformWindow());
  // Subtracting the scroll offsets turns the window position into table coordinates before the
  // cell lookup.
  const TableCellT cell = FetchCellHitBy({local.h - HorizontalOffset(),
                                          local.v - VerticalOffset()});
  const long n = mResults.ImageNumber(cell.row, cell.column);
  // Over a place without an image the previous status text is left standing.
  if (n > 0) WriteStatus("Image #" + std::to_string(n));
}

bool CResultTable::SaveContent(const std::filesystem::path& file) { return mResults.Save(file); }

int CResultTable::AskSaveContent() {
  switch (AskSaveResult("The table: " + GetTableTitle())) {
    case SaveAnswer::kSave: return 1;
    case SaveAnswer::kDontSave: return 2;
    // Any answer other than save or don't save, such as cancelling, becomes 0.
    default: return 0;
  }
}
