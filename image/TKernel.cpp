#include "image/TKernel.h"

#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <vector>

TKernel::TKernel(short columnCount, short rowCount) {
  if (columnCount < 1 || rowCount < 1) return;
  rows = rowCount;
  columns = columnCount;
  mBlock.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0.0f);
  mRowTable.resize(static_cast<std::size_t>(rows));
  for (short i = 0; i < rows; ++i) mRowTable[static_cast<std::size_t>(i)] = mBlock.data() + i * columns;
  weights = mRowTable.data();
}

TKernel::TKernel(const TKernel* source) : TKernel(source->columns, source->rows) {
  for (short i = 0; i < rows; ++i)
    for (short j = 0; j < columns; ++j) weights[i][j] = source->weights[i][j];
}

TKernel::TKernel(const TKernel& source) : TKernel(&source) {}

namespace {

// Writes the correlation of in with k into out (same size and type, another block).
void Correlate(const TArray& in, const TKernel& k, TArray& out) {
  if (in.IsEmpty()) return;
  const long width = in.mWidth, height = in.mHeight, parts = in.mIsComplex ? 2 : 1;
  const long kRows = k.rows, kColumns = k.columns;
  // Source column of output column l under kernel column h, wrapped.
  std::vector<long> sourceColumn(static_cast<std::size_t>(width * kColumns));
  for (long l = 0; l < width; ++l)
    for (long h = 0; h < kColumns; ++h)
      sourceColumn[static_cast<std::size_t>(l * kColumns + h)] = numeric::WrapIndex(l - kColumns / 2 + h, width);
  // Each output row on its own: blocks of rows of some 65,536 elements on the machine's cores (an
  // image of 256² and less on the calling thread), each sum formed as on one thread.
  numeric::ForEachBlock(height, numeric::RowsPerBlock(width), [&](long, long firstRow, long lastRow) {
    for (long i = firstRow; i < lastRow; ++i)
      for (long l = 0; l < width; ++l)
        for (long p = 0; p < parts; ++p) {
          float sum = 0;
          for (long m = 0; m < kRows; ++m) {
            const float* row = in.mData + numeric::WrapIndex(i - kRows / 2 + m, height) * width * parts;
            for (long h = 0; h < kColumns; ++h)
              sum += k.weights[m][h] * row[sourceColumn[static_cast<std::size_t>(l * kColumns + h)] * parts + p];
          }
          out.mData[(l + i * width) * parts + p] = sum;
        }
  });
}

}  // namespace

TArray& operator*=(TArray& a, const TKernel& k) {
  const TArray source(a);
  Correlate(source, k, a);
  return a;
}

TArray operator*(const TArray& a, const TKernel& k) {
  // The correlation writes every value: the result's block is not filled first.
  TArray result = TArray::Unfilled(a.mWidth, a.mHeight, a.mIsComplex ? kComplexArray : kRealArray);
  result.mStorageMode = a.mStorageMode;
  Correlate(a, k, result);
  return result;
}

TArray operator*(const TKernel& k, const TArray& a) { return a * k; }
