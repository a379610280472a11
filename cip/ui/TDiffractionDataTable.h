#pragma once
// The editable reflection table window of measured diffraction spots: per reflection its [h,k],
// d*, amplitude, phase and the include and use-phase marks, rows of one symmetry group shaded
// alike; clicking the d-star or the amplitude label sorts on that column. Saved as tab-separated
// text, or as an HKL file.

#include <filesystem>
#include <string>
#include <string_view>

#include "cip/TDiffractionDataRows.h"
#include "app/ui/CTable.h"

class TDiffractionPeaks;

class TDiffractionDataTable : public CTable {
public:
  TDiffractionDataTable(const std::string& title, TDiffractionDataRows rows);
  std::string CellText(const TableCellT& cell) const override;
  void DrawCellValue(const TableCellT& cell, const platform::Rect& rect) override;
  void ClickInColLabel(long column) override;
  // The table, and the mark on the label of the sort column.
  void Draw() override;
  bool SaveContent(const std::filesystem::path& file) override;
  bool SaveAsHKL(const std::filesystem::path& file);
  // File's Save Table as HKL… ('hklS'), Symmetrize Table… ('symT': a new table for a plane-group
  // code asked for) and Create Image from Table ('synI': the synthesised cell, tiled, in a new
  // image window; the rows left out are counted in a message).
  bool HandleCommand(std::uint32_t cmd) override;
  bool UpdateCommandStatus(std::uint32_t cmd) override;
  // The symmetrised copy for the code (1 to 22), shown; null with a message for another code.
  TDiffractionDataTable* OpenSymmetrizedTable(int planeGroupCode);
  // The synthesised image, shown in a new image window.
  void ShowSynthesizedImage();
  // A double click on a cell: d*, amplitude and phase are asked for (the whole group, or the
  // calibration of the table, follows); the include and use-phase marks of the row toggle.
  void EditCell(const TableCellT& cell) override;
  // An edit of a cell (see TDiffractionDataRows::SetCellText); the table redraws after it.
  bool SetCellText(const TableCellT& cell, std::string_view text);
  void SetIncludeAllReflections(bool include);
  void SetUseAllPhases(bool use);
  const TDiffractionDataRows& Rows() const { return mRows; }

private:
  TDiffractionDataRows mRows;
};

// The table of the reflections for the plane-group code, shown; the window list owns it.
TDiffractionDataTable* OpenDiffractionDataTable(const std::string& title, const TDiffractionPeaks& reflections,
                                                int planeGroupCode, bool useFriedelMates);
