#pragma once
// The [h,k] reflection table of a crystal image's (symmetrised) reflection list: a row per
// reflection of one half of reciprocal space with its indices, d*, amplitude and phase, rows of
// one symmetry group shaded alike; clicking the d-star or the amplitude label sorts on that
// column. Saved as tab-separated text. The table keeps no reference to the list.

#include <filesystem>
#include <string>

#include "app/ui/CTable.h"
#include "cip/TCrystalDiffractionDataRows.h"

class TCrystalDiffractionDataTable : public CTable {
public:
  // The rows of the list for the plane group (1 to 17), sorted on d*; shown.
  TCrystalDiffractionDataTable(const char* title, const TDiffractionPeaks& reflections, PlaneGroup planeGroup);

  std::string CellText(const TableCellT& cell) const override;
  void DrawCellValue(const TableCellT& cell, const platform::Rect& rect) override;
  void ClickInColLabel(long column) override;
  void Draw() override;
  bool SaveContent(const std::filesystem::path& file) override;
  const TCrystalDiffractionDataRows& Rows() const { return mRows; }

private:
  TCrystalDiffractionDataTable(const char* title, TCrystalDiffractionDataRows rows);
  TCrystalDiffractionDataRows mRows;
};
