/*
 * Turns the float image left by a comparison into a table of cells, and gives that table out as
 * drawn text, a colour and a saved file. FromResultImage is the only code here that fills the
 * cells, and it also makes the default labels, which the setters may then replace. Rows and
 * columns count from 1 in the calls but are stored from 0, row after row. The pair of ideal and
 * threshold values decides which cells count as successes.
 */
#include "refinement/TMatchingResults.h"

#include "app/FileSaving.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/TArray.h"
#include "platform/FormatText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Labels keep at most 15 bytes.
std::string Label(const std::string& text) { return text.substr(0, 15); }

}  // namespace

std::optional<TMatchingResults> TMatchingResults::FromResultImage(const TImage& result, bool withShifts) {
  const TArray& a = *result.mData;
  const long perCell = withShifts ? 3 : 1;
  // With shifts every cell takes three floats, so a width of 12 gives 4 columns and a width of 13
  // is refused.
  if (a.mWidth <= 0 || a.mHeight <= 0 || a.mIsComplex || a.mWidth % perCell != 0) {
    PutMessage("The results of the comparison cannot be shown as a table");
    return std::nullopt;
  }
  TMatchingResults r;
  r.mRows = a.mHeight;
  r.mColumns = a.mWidth / perCell;
  r.mHasShifts = withShifts;
  r.mCells.resize(static_cast<std::size_t>(r.mRows * r.mColumns));
  for (long row = 0; row < r.mRows; ++row)
    for (long column = 0; column < r.mColumns; ++column) {
      // With shifts and a width of 12, row 1 and column 2 (from 0) start at float 18; the shifts
      // follow at 19 and 20.
      const float* p = a.mData + row * a.mWidth + column * perCell;
      TMatchingCell& cell = r.mCells[static_cast<std::size_t>(row * r.mColumns + column)];
      cell.value = p[0];
      if (withShifts) {
        cell.shiftX = static_cast<std::int16_t>(std::trunc(p[1]));
        cell.shiftY = static_cast<std::int16_t>(std::trunc(p[2]));
      }
    }
  // One label per row and column keeps the label vectors as long as the table, which the setters'
  // range checks rely on.
  for (long row = 1; row <= r.mRows; ++row) r.mRowLabels.push_back("T" + std::to_string(row));
  for (long column = 1; column <= r.mColumns; ++column) r.mColumnLabels.push_back("F" + std::to_string(column));
  return r;
}

const TMatchingCell& TMatchingResults::Cell(long row, long column) const {
  // at() checks only the flat index, so the caller must keep the column itself within 1 …
  // mColumns.
  return mCells.at(static_cast<std::size_t>((row - 1) * mColumns + (column - 1)));
}

void TMatchingResults::SetRowLabel(long row, const std::string& text) {
  // A row outside the table is ignored, not reported.
  if (row >= 1 && row <= mRows) mRowLabels[static_cast<std::size_t>(row - 1)] = Label(text);
}

void TMatchingResults::SetColumnLabel(long column, const std::string& text) {
  if (column >= 1 && column <= mColumns) mColumnLabels[static_cast<std::size_t>(column - 1)] = Label(text);
}

void TMatchingResults::SetThicknessLabel(long row, float thickness) {
  SetRowLabel(row, platform::FormatText("%.0f", thickness));
}

void TMatchingResults::SetDefocusLabel(long column, float defocus) {
  SetColumnLabel(column, platform::FormatText("%.0f", defocus));
}

void TMatchingResults::SetSuccessValues(float ideal, float threshold) {
  mIdeal = ideal;
  mThreshold = threshold;
}

bool TMatchingResults::SuccessValuesOf(const std::string& figure, float& ideal, float& threshold) {
  // Correlations are best at 1 and the difference figures below at 0, so the ideal lies above the
  // threshold here and under it there; RedComponent takes its direction from that order.
  if (figure == "XCF" || figure == "FTXCF" || figure == "FTXCF-Amplitudes") {
    ideal = 1.0f;
    threshold = 0.9f;
  } else if (figure == "RMSD" || figure == "FMAD") {
    ideal = 0.0f;
    threshold = 0.1f;
  } else if (figure == "Chi-Square") {
    ideal = 0.0f;
    threshold = 4.0f;
  } else {
    return false;
  }
  return true;
}

std::optional<int> TMatchingResults::RedComponent(float value) const {
  const bool success = mIdeal > mThreshold ? value > mThreshold : value < mThreshold;
  if (!success) return std::nullopt;  // NaN fails both comparisons
  // Numerator and denominator have the same sign on either side. With ideal 0, threshold 4 and
  // value 1 the ratio is 0.75 and the red 49151. A value past the ideal goes above 55535 until the
  // clamp stops it.
  const double red = (static_cast<double>(value) - mThreshold) / (static_cast<double>(mIdeal) - mThreshold) * 25535 + 30000;
  return static_cast<int>(std::clamp(red, 30000.0, 65535.0));
}

std::string TMatchingResults::FormatValue(float value) {
  // The magnitude picks the format, so 250 gives "250.0" and 2500 gives "2.50E+03", with the same
  // precision for negative values.
  const double v = std::fabs(static_cast<double>(value));
  if (v <= 1) return platform::FormatText("%.4f", value);
  if (v < 10) return platform::FormatText("%.3f", value);
  if (v < 100) return platform::FormatText("%.2f", value);
  if (v < 1000) return platform::FormatText("%.1f", value);
  return platform::FormatText("%6.2E", value);  // NaN too
}

std::string TMatchingResults::CellText(long row, long column) const {
  const TMatchingCell& cell = Cell(row, column);
  std::string text = FormatValue(cell.value);
  if (mHasShifts) text += "\n" + std::to_string(cell.shiftX) + "," + std::to_string(cell.shiftY);
  return text;
}

long TMatchingResults::ImageNumber(long row, long column) const {
  if (row < 1 || column < 1 || row > mRows || column > mColumns) return 0;
  // With 4 columns, row 2 and column 3 give image 7.
  return (row - 1) * mColumns + column;
}

std::string TMatchingResults::SavedText() const {
  std::string text = "T/df";
  for (const std::string& label : mColumnLabels) text += "\t" + label;
  text += "\r";
  for (long row = 1; row <= mRows; ++row) {
    text += RowLabel(row);
    for (long column = 1; column <= mColumns; ++column) {
      const TMatchingCell& cell = Cell(row, column);
      // Four decimals whatever the size, unlike FormatValue: 2500 is saved as 2500.0000.
      text += "\t" + platform::FormatText("%.4f", cell.value);
      if (mHasShifts) text += "(" + std::to_string(cell.shiftX) + "," + std::to_string(cell.shiftY) + ")";
    }
    text += "\r";
  }
  return text;
}

bool TMatchingResults::Save(const std::filesystem::path& file) const {
  return SaveWholeFile(file, SavedText(), "The table could not be written to " + file.string());
}
