#pragma once
// The result table of a comparison: one row per thickness, one column per defocus value, the
// figure of merit in each cell (with the image shift under it after a Fourier-space comparison
// that estimated it). Successful values are drawn in red; the status line names the image under
// the mouse; Save writes tab-separated text.

#include "app/ui/CTable.h"
#include "refinement/TMatchingResults.h"

class TWindow;

class CResultTable : public CTable {
public:
  // A hidden table of the results, titled "XCF Coefficient"; its changed flag is set.
  explicit CResultTable(TMatchingResults results);
  ~CResultTable() override;

  void SetSuccessValues(float ideal, float threshold);
  void SetDefocusLabel(long column, float defocus);
  void SetThicknessLabel(long row, float thickness);
  void SetColLabel(long column, const std::string& text) override;
  void SetRowLabel(long row, const std::string& text) override;

  std::string CellText(const TableCellT& cell) const override;
  void DrawCellValue(const TableCellT& cell, const platform::Rect& rect) override;
  // "Image #n" of the cell under the mouse.
  void DoIdle() override;
  // False, with the changed flag kept, when the file cannot be written.
  bool SaveContent(const std::filesystem::path& file) override;
  int AskSaveContent() override;
  bool HasUnsavedWork() const override { return ContentChanged(); }

  const TMatchingResults& Results() const { return mResults; }

private:
  TMatchingResults mResults;
};

// The result table of the last comparison, or null; a table clears it when it goes.
extern TWindow* gMatchingResultTable;
