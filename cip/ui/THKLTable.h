#pragma once
// The [h,k,l] reflection table window of a computed diffraction pattern: a row per reflection
// with its indices, d*, amplitude and phase; clicking the d-star or the amplitude label sorts on
// that column. Saved as tab-separated text.

#include <filesystem>
#include <string>

#include "multislice/THKLTableRows.h"
#include "app/ui/CTable.h"

class THKLTable : public CTable {
public:
  THKLTable(const char* title, THKLTableRows rows);
  std::string CellText(const TableCellT& cell) const override;
  // Rows of one symmetry group share their shade.
  void DrawCellValue(const TableCellT& cell, const platform::Rect& rect) override;
  void ClickInColLabel(long column) override;
  // The table, and the mark on the label of the sort column.
  void Draw() override;
  bool SaveContent(const std::filesystem::path& file) override;
  const THKLTableRows& Rows() const { return mRows; }

private:
  void WriteLabels();
  THKLTableRows mRows;
};

class TDiffractionPattern;

// The table of the pattern ("HKL Diffraction Data", no symmetry), shown; the window list owns it.
THKLTable* OpenHKLTable(const TDiffractionPattern& pattern);
// Connects the computed patterns' table request to OpenHKLTable.
void InstallHKLTableWindows();
