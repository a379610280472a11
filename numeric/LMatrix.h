#pragma once
// Variable-size float matrix, stored as rows. Copies are deep.

#include <vector>

struct LMatrix {
  std::vector<std::vector<float>> rows;

  // columns is the row length; every element starts at 0.
  LMatrix(short columns, short rowCount);

  short Columns() const { return rows.empty() ? 0 : static_cast<short>(rows[0].size()); }
  short Rows() const { return static_cast<short>(rows.size()); }

  // Copies this matrix's rows × columns elements from other, which must be at least as large.
  LMatrix& operator=(const LMatrix& other);
  // value where the row index equals the column index, 0 elsewhere.
  LMatrix& operator=(float diagonal);
  LMatrix(const LMatrix&) = default;
};
