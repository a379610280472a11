#pragma once
// The figures of merit of one comparison: one row per specimen thickness, one column per defocus
// value, each cell a value and, after a Fourier-space comparison that estimated the shift, the
// image shift in pixels. Formats, colouring and the saved text of the result tables; no window.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TImage;

struct TMatchingCell {
  float value = 0;
  std::int16_t shiftX = 0;
  std::int16_t shiftY = 0;
};

class TMatchingResults {
public:
  // From a result image of H rows: W values per row, or, with shifts, W / 3 triples (value, x
  // shift, y shift; the shifts truncated toward zero). Row labels "T1" …, column labels "F1" ….
  // Nothing, after a message, when the image is empty or, with shifts, W is not a multiple of 3.
  static std::optional<TMatchingResults> FromResultImage(const TImage& result, bool withShifts);

  long Rows() const { return mRows; }
  long Columns() const { return mColumns; }
  bool HasShifts() const { return mHasShifts; }
  // Cells and labels count from 1.
  const TMatchingCell& Cell(long row, long column) const;
  const std::string& RowLabel(long row) const { return mRowLabels.at(static_cast<std::size_t>(row - 1)); }
  const std::string& ColumnLabel(long column) const { return mColumnLabels.at(static_cast<std::size_t>(column - 1)); }
  void SetRowLabel(long row, const std::string& text);
  void SetColumnLabel(long column, const std::string& text);
  void SetThicknessLabel(long row, float thickness);  // "%.0f"
  void SetDefocusLabel(long column, float defocus);   // "%.0f"

  // The best value of the figure and the threshold beyond which, on the ideal's side, a value
  // counts as a success.
  void SetSuccessValues(float ideal, float threshold);
  // The success values of a figure of merit by its name ("XCF", "FTXCF", "FTXCF-Amplitudes",
  // "RMSD", "FMAD", "Chi-Square"); false for another name.
  static bool SuccessValuesOf(const std::string& figure, float& ideal, float& threshold);
  // The 16-bit red component a successful value is drawn in (30000 at the threshold, 55535 at
  // the ideal value), or nothing for a value drawn in black (a NaN included).
  std::optional<int> RedComponent(float value) const;

  // A value as drawn: "%.4f" up to 1 in magnitude, "%.3f" below 10, "%.2f" below 100, "%.1f"
  // below 1000, else (and NaN) "%6.2E".
  static std::string FormatValue(float value);
  // The text of a cell as drawn: the value, and with shifts a second line "x,y".
  std::string CellText(long row, long column) const;
  // The number of the simulated image of a cell, (row − 1)·columns + column; 0 outside the cells.
  long ImageNumber(long row, long column) const;

  // The table as tab-separated text, lines ended by a carriage return: "T/df" and the column
  // labels, then each row label with its cells ("%.4f", with shifts "%.4f(%d,%d)").
  std::string SavedText() const;
  // Writes SavedText() to the file, replacing it whole; false, after a message, on failure.
  bool Save(const std::filesystem::path& file) const;

private:
  long mRows = 0;
  long mColumns = 0;
  bool mHasShifts = false;
  float mIdeal = 1.0f;
  float mThreshold = 0.9f;
  std::vector<TMatchingCell> mCells;
  std::vector<std::string> mRowLabels;
  std::vector<std::string> mColumnLabels;
};
