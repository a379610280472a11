/*
 * Shows an array of residuals as a table, with array rows as table rows. Text, the fit test and
 * the red colour all get their value through CellResidual, where −1 stands for no value.
 * OpenAmplitudeResidualTable first packs one or two lists of 22 values into such an array, and the
 * table keeps its own copy, so the packed array may go once the constructor returns.
 */
#include "cip/ui/TAmplitudeResidualTable.h"

#include <cstdio>

#include "platform/ui/Port.h"
#include "crystal/PlaneGroup.h"

TAmplitudeResidualTable::TAmplitudeResidualTable(const TArray& residuals)
    : CTable(residuals.mHeight, residuals.mWidth, 4, 64, 16, "R-val"), mResiduals(residuals) {
  for (long r = 1; r <= residuals.mHeight && r <= long(PlaneGroupSettings().size()); ++r)
    SetRowLabel(r, std::string(PlaneGroupSettingOfCode(int(r)).symbol));
  for (long c = 1; c <= residuals.mWidth; ++c) {
    char label[48];
    if (c == 2)
      std::snprintf(label, sizeof label, "Phase Res [deg]");
    else
      std::snprintf(label, sizeof label, c == 1 ? "Amp Error Column #%ld" : "C%ld", c);
    SetColLabel(c, label);
  }
  Show();
}

float TAmplitudeResidualTable::CellResidual(const TableCellT& cell) const {
  if (cell.row < 1 || cell.column < 1 || cell.row > mResiduals.mHeight || cell.column > mResiduals.mWidth) return -1;
  // Cells count from 1, the array from 0: row 3, column 2 of a two-column table is element 2 · 2 +
  // 1 = 5. A complex array holds two floats per element, and the first is read.
  const long n = (cell.row - 1) * mResiduals.mWidth + (cell.column - 1);
  return mResiduals.mData[mResiduals.mIsComplex ? 2 * n : n];
}

std::string TAmplitudeResidualTable::CellText(const TableCellT& cell) const {
  const float v = CellResidual(cell);
  if (v == -1) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%f", double(v));
  return text;
}

bool TAmplitudeResidualTable::CellMarksFit(const TableCellT& cell) const {
  const float v = CellResidual(cell);
  // −1 lies below the threshold as well, so it has to be excluded or unsuited groups would turn
  // red.
  return v != -1 && v < 0.15f;
}

void TAmplitudeResidualTable::DrawCellValue(const TableCellT& cell, const platform::Rect& rect) {
  platform::TPort* port = platform::CurrentPort();
  if (port == nullptr) return;
  if (CellMarksFit(cell)) port->ForeColor({65535, 0, 0});
  CTable::DrawCellValue(cell, rect);
  port->ForeColor(platform::kBlack);
}

TAmplitudeResidualTable* OpenAmplitudeResidualTable(const std::array<float, 22>& residuals,
                                                    const std::array<float, 22>* phaseResiduals) {
  const long columns = phaseResiduals ? 2 : 1;
  TArray table(columns, 22);
  for (std::size_t i = 0; i < residuals.size(); ++i) {
    table.mData[i * std::size_t(columns)] = residuals[i];
    if (phaseResiduals) table.mData[i * 2 + 1] = (*phaseResiduals)[i];
  }
  return new TAmplitudeResidualTable(table);
}
