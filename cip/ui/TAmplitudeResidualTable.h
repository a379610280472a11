#pragma once
// The amplitude residuals of a pattern's reflections for the 22 plane-group codes, one row per
// code labelled with its symbol, and where given the lowest phase residual [degrees] beside it. "-" marks a group the cell does not suit; residuals below 0.15,
// the groups that fit, are drawn in red.

#include <array>
#include <string>

#include "app/ui/CTable.h"
#include "numeric/TArray.h"

class TAmplitudeResidualTable : public CTable {
public:
  // A copy of the residuals: cell (r, c) holds element (c − 1, r − 1).
  explicit TAmplitudeResidualTable(const TArray& residuals);
  std::string CellText(const TableCellT& cell) const override;
  void DrawCellValue(const TableCellT& cell, const platform::Rect& rect) override;
  // The residual of a cell marks a fitting group.
  bool CellMarksFit(const TableCellT& cell) const;

private:
  float CellResidual(const TableCellT& cell) const;
  TArray mResiduals;
};

// The table of the residuals of codes 1 to 22, shown; the window list owns it. With phase
// residuals [degrees] they fill a second column.
TAmplitudeResidualTable* OpenAmplitudeResidualTable(const std::array<float, 22>& residuals,
                                                    const std::array<float, 22>* phaseResiduals = nullptr);
