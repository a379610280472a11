// Kernels and the periodic correlation of an array with a kernel, against the direct sum.

#include "image/FixedKernels.h"
#include "image/TKernel.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The % operator keeps the sign of its left operand, so n is added before the second reduction to
// bring a negative index into 0 to n − 1: Mod(−1, 6) is (−1 + 6) % 6 = 5. n must be positive.
long Mod(long i, long n) { return ((i % n) + n) % n; }

// Repeatable test data in the range −11 to 11, starting −11, 3, −6. The index runs over floats, so
// the two parts of a complex element get different values, and two calls with the same arguments
// give equal arrays.
TArray Pattern(long width, long height, bool complex) {
  TArray a(width, height, complex ? kComplexArray : kRealArray);
  for (long n = 0; n < a.FloatCount(); ++n) a.mData[n] = static_cast<float>((n * 37) % 23) - 11.0f;
  return a;
}

// Takes the weights row by row, and the list must hold at least rows × columns of them because
// nothing checks its length. The constructor takes columns first, while weights is indexed row
// first.
TKernel Kernel(short columns, short rows, const std::vector<float>& weights) {
  TKernel k(columns, rows);
  for (short i = 0; i < rows; ++i)
    for (short j = 0; j < columns; ++j) k.weights[i][j] = weights[static_cast<std::size_t>(i * columns + j)];
  return k;
}

// out(l, i) = Σ_m Σ_h k[m][h] · in(l − C/2 + h, i − R/2 + m), periodic, on each part.
void ExpectCorrelation(const TArray& out, const TArray& in, const TKernel& k) {
  // The two parts of a complex element lie next to each other, so parts is the stride between
  // elements and p picks the part. The real weights act on each part separately.
  const long parts = in.mIsComplex ? 2 : 1;
  for (long i = 0; i < in.mHeight; ++i)
    for (long l = 0; l < in.mWidth; ++l)
      for (long p = 0; p < parts; ++p) {
        double sum = 0;
        for (long m = 0; m < k.rows; ++m)
          for (long h = 0; h < k.columns; ++h) {
            // Integer halving sets the centre: three columns reach offsets −1 to 1, two columns
            // only −1 and 0. With l = 0 and two columns, h = 0 reads column Mod(−1, 6) = 5. In a
            // one-row array every kernel row wraps to row 0.
            const long n = Mod(l - k.columns / 2 + h, in.mWidth) + Mod(i - k.rows / 2 + m, in.mHeight) * in.mWidth;
            sum += k.weights[m][h] * in.mData[n * parts + p];
          }
        EXPECT_NEAR(out.mData[(l + i * in.mWidth) * parts + p], sum, 1e-4) << l << ", " << i << " part " << p;
      }
}

TEST(KernelTest, SizeAndCopies) {
  TKernel row(5, 1);  // columns first
  EXPECT_EQ(row.columns, 5);
  EXPECT_EQ(row.rows, 1);
  EXPECT_EQ(row.weights[0][4], 0);
  row.weights[0][2] = 3;
  TKernel copy(&row);
  // Changed after the copy was made: the copy must keep 3, which shows that its weights are not
  // shared with the source.
  row.weights[0][2] = 4;
  EXPECT_EQ(copy.weights[0][2], 3);
  EXPECT_NE(copy.weights[0], row.weights[0]);
  // One zero dimension empties the whole kernel, so the requested 3 rows are reported as 0.
  TKernel empty(0, 3);
  EXPECT_EQ(empty.rows, 0);
  EXPECT_EQ(empty.columns, 0);
}

TEST(KernelTest, CorrelationIsPeriodicAndNotMirrored) {
  // 1 in the centre only: unchanged.
  const TArray a = Pattern(7, 5, false);
  const TKernel identity = Kernel(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  TArray b(a);
  b *= identity;
  for (long n = 0; n < a.mCount; ++n) EXPECT_EQ(b.mData[n], a.mData[n]);
  // 1 in row 1, column 2 only: element (l, i) takes (l + 1, i), wrapping at the right edge.
  const TKernel right = Kernel(3, 3, {0, 0, 0, 0, 0, 1, 0, 0, 0});
  TArray c(a);
  c *= right;
  // Here the value is a(1, 2) = −8. A mirrored kernel would read the left neighbour instead, which
  // wraps to a(6, 2) = −7.
  EXPECT_EQ(*c.GetDataHK(0, 2), *a.GetRealHK(1, 2));
  EXPECT_EQ(*c.GetDataHK(6, 2), *a.GetRealHK(0, 2));

  // Even and odd sizes, real and complex arrays, one-row arrays.
  const TKernel kernels[] = {Kernel(3, 2, {1, -2, 0.5f, 3, 0.25f, -1}), Kernel(5, 1, {1, 4, 12, 4, 1}),
                             Kernel(2, 3, {2, -1, 0, 1, 1, 1})};
  // Height 1 makes the rows of a kernel pile up on the single row: the 3 × 2 kernel then acts like
  // the column sums 4, −1.75, −0.5.
  for (const TKernel& k : kernels)
    for (bool complex : {false, true})
      for (long height : {5L, 1L}) {
        SCOPED_TRACE(testing::Message() << k.columns << " x " << k.rows << (complex ? " complex" : " real")
                                        << " height " << height);
        const TArray in = Pattern(6, height, complex);
        TArray inPlace(in);
        // An arbitrary marker in the cached mean, to show below that the in-place product leaves
        // the cache alone.
        inPlace.mMean = 1.5;
        inPlace *= k;
        ExpectCorrelation(inPlace, in, k);
        EXPECT_EQ(inPlace.mMean, 1.5);  // the owner resets the cache
        // Both operand orders must return a new array with exactly the in-place result, not merely
        // a close one.
        const TArray left = k * in, rightOrder = in * k;
        for (long n = 0; n < in.FloatCount(); ++n) {
          EXPECT_EQ(left.mData[n], inPlace.mData[n]);
          EXPECT_EQ(rightOrder.mData[n], inPlace.mData[n]);
        }
        // A fresh pattern serves as the reference that neither product wrote to its operand.
        const TArray untouched = Pattern(6, height, complex);
        for (long n = 0; n < in.FloatCount(); ++n) EXPECT_EQ(in.mData[n], untouched.mData[n]);
      }
}

// The sum of the weights decides whether a convolution is normalised: positive for smoothing and
// sharpening, 0 for the Laplacians.
double WeightSum(const TKernel& k) {
  double s = 0;
  for (short i = 0; i < k.rows; ++i)
    for (short j = 0; j < k.columns; ++j) s += k.weights[i][j];
  return s;
}

TEST(KernelTest, FixedKernelsAreSymmetricWithTheirWeightSums) {
  struct Case {
    std::unique_ptr<TKernel> kernel;
    short columns, rows;
    double sum;
  };
  // The order of the entries matters: the loop after the symmetry checks finds the 5 × 1
  // sharpening kernels at 9 to 11 and the 5 × 5 ones at 24 to 26, so an entry inserted earlier
  // shifts those indices.
  Case cases[] = {
      {std::make_unique<TLowPassKernel3X1Light>(), 3, 1, 5},   {std::make_unique<TLowPassKernel3X1Medium>(), 3, 1, 4},
      {std::make_unique<TLowPassKernel3X1Heavy>(), 3, 1, 3},   {std::make_unique<TLowPassKernel5X1Light>(), 5, 1, 22},
      {std::make_unique<TLowPassKernel5X1Medium>(), 5, 1, 42}, {std::make_unique<TLowPassKernel5X1Heavy>(), 5, 1, 5},
      {std::make_unique<THighPassKernel3X1Light>(), 3, 1, 1},  {std::make_unique<THighPassKernel3X1Medium>(), 3, 1, 3},
      {std::make_unique<THighPassKernel3X1Heavy>(), 3, 1, 7},  {std::make_unique<THighPassKernel5X1Light>(), 5, 1, 3},
      {std::make_unique<THighPassKernel5X1Medium>(), 5, 1, 9}, {std::make_unique<THighPassKernel5X1Heavy>(), 5, 1, 7},
      {std::make_unique<TLaplacianKernel3X1>(), 3, 1, 0},      {std::make_unique<TLaplacianKernel5X1>(), 5, 1, 0},
      {std::make_unique<TLowPassKernel3X3Light>(), 3, 3, 16},  {std::make_unique<TLowPassKernel3X3Medium>(), 3, 3, 10},
      {std::make_unique<TLowPassKernel3X3Heavy>(), 3, 3, 9},   {std::make_unique<THighPassKernel3X3Light>(), 3, 3, 1},
      {std::make_unique<THighPassKernel3X3Medium>(), 3, 3, 1}, {std::make_unique<THighPassKernel3X3Heavy>(), 3, 3, 1},
      {std::make_unique<TLaplacianKernel3X3>(), 3, 3, 0},      {std::make_unique<TLowPassKernel5X5Light>(), 5, 5, 60},
      {std::make_unique<TLowPassKernel5X5Medium>(), 5, 5, 160}, {std::make_unique<TLowPassKernel5X5Heavy>(), 5, 5, 25},
      {std::make_unique<THighPassKernel5X5Light>(), 5, 5, 1},  {std::make_unique<THighPassKernel5X5Medium>(), 5, 5, 1},
      {std::make_unique<THighPassKernel5X5Heavy>(), 5, 5, 1},  {std::make_unique<TLaplacianKernel5X5>(), 5, 5, 0},
  };
  for (const Case& c : cases) {
    const TKernel& k = *c.kernel;
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " sum " << c.sum);
    // Asserted rather than expected, so that a wrong size ends the test before later code indexes
    // weights by position.
    ASSERT_EQ(k.columns, c.columns);
    ASSERT_EQ(k.rows, c.rows);
    EXPECT_EQ(WeightSum(k), c.sum);
    for (short i = 0; i < k.rows; ++i)
      for (short j = 0; j < k.columns; ++j) {
        // Left-right and top-bottom symmetry together make correlation and convolution agree for
        // these kernels. With one row the second check compares a weight with itself.
        EXPECT_EQ(k.weights[i][j], k.weights[i][k.columns - 1 - j]);
        EXPECT_EQ(k.weights[i][j], k.weights[k.rows - 1 - i][j]);
      }
  }
  // The middle row and column of each 5 × 5 sharpening kernel are the 5 × 1 kernel of its strength.
  for (int strength = 0; strength < 3; ++strength) {
    const TKernel& square = *cases[24 + strength].kernel;
    const TKernel& row = *cases[9 + strength].kernel;
    for (short j = 0; j < 5; ++j) {
      EXPECT_EQ(square.weights[2][j], row.weights[0][j]);
      EXPECT_EQ(square.weights[j][2], row.weights[0][j]);
    }
  }
  // A constant array: a smoothing kernel gives S times it, a Laplacian 0.
  TArray flat(6, 5);
  flat = 2.0f;
  TArray smoothed = TLowPassKernel5X5Medium() * flat;
  TArray edges = flat * TLaplacianKernel3X3();
  for (long n = 0; n < flat.mCount; ++n) {
    // 160 × 2 = 320, at the borders too, because the periodic wrap gives every element the full
    // set of weights.
    EXPECT_EQ(smoothed.mData[n], 320);
    EXPECT_EQ(edges.mData[n], 0);
  }
}

}  // namespace
