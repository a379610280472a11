/*
 * Sizes a row-stored float matrix at construction; both assignments then overwrite its elements in
 * place and leave its shape alone.
 */
#include "numeric/LMatrix.h"

LMatrix::LMatrix(short columns, short rowCount)
    : rows(rowCount > 0 ? static_cast<std::size_t>(rowCount) : 0,
           std::vector<float>(columns > 0 ? static_cast<std::size_t>(columns) : 0)) {}

LMatrix& LMatrix::operator=(const LMatrix& other) {
  if (this == &other) return *this;
  // The bounds are this matrix's own, so a 2 × 2 target takes the top-left corner of a 3 × 3
  // source.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) rows[r][c] = other.rows[r][c];
  return *this;
}

LMatrix& LMatrix::operator=(float diagonal) {
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) rows[r][c] = r == c ? diagonal : 0.0f;
  return *this;
}
