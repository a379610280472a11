#pragma once
// A small rectangle of real weights that is slid over an array: each output element is the
// weighted sum of the elements under the kernel (a correlation: the kernel is not mirrored).

#include <vector>

class TArray;

class TKernel {
public:
  // columns × rows weights, all 0: columns first, so TKernel(5, 1) is one row of five. A count
  // below 1 makes an empty kernel of 0 × 0 weights.
  TKernel(short columns, short rows);
  explicit TKernel(const TKernel* source);
  TKernel(const TKernel& source);
  TKernel& operator=(const TKernel&) = delete;
  ~TKernel() = default;

  short rows = 0;
  short columns = 0;
  float** weights = nullptr;  // weights[i][j]: row i (row 0 at the top), column j

private:
  std::vector<float> mBlock;
  std::vector<float*> mRowTable;
};

// Correlation of an array with a kernel of R rows and C columns, periodic at every edge: element
// (l, i) becomes Σ over kernel rows m and columns h of weights[m][h] · in(l − C/2 + h, i − R/2 + m)
// (integer halves; summed in single precision, rows outer), not divided by the sum of the
// weights. A complex array is correlated on both parts. The cached statistics are left as they
// were; the owner resets them.
TArray& operator*=(TArray& a, const TKernel& k);
// The same into a new array; a is unchanged. Both orders give the same result.
TArray operator*(const TKernel& k, const TArray& a);
TArray operator*(const TArray& a, const TKernel& k);
