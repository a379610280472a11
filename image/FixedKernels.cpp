/*
 * Fills each kernel object with a constant table of weights at construction. Every constructor
 * first gives the base class its columns and rows, then hands its weights to Fill, which depends
 * on those sizes. The weights are stored raw, not divided by their sum.
 */
#include "image/FixedKernels.h"

#include <initializer_list>

namespace {

// Stores the weights row by row, top row first.
void Fill(TKernel& k, std::initializer_list<float> weights) {
  // The list must hold exactly rows x columns weights; nothing checks this, and a shorter list
  // would be read past its end.
  const float* w = weights.begin();
  for (short i = 0; i < k.rows; ++i)
    for (short j = 0; j < k.columns; ++j) k.weights[i][j] = *w++;
}

}  // namespace

// The centre's share of the sum falls from light to heavy: 3/5, 2/4, then 1/3 for a plain mean.
TLowPassKernel3X1Light::TLowPassKernel3X1Light() : TKernel(3, 1) { Fill(*this, {1, 3, 1}); }
TLowPassKernel3X1Medium::TLowPassKernel3X1Medium() : TKernel(3, 1) { Fill(*this, {1, 2, 1}); }
TLowPassKernel3X1Heavy::TLowPassKernel3X1Heavy() : TKernel(3, 1) { Fill(*this, {1, 1, 1}); }
// Here the centre's share falls from 12/22 through 16/42 to 1/5.
TLowPassKernel5X1Light::TLowPassKernel5X1Light() : TKernel(5, 1) { Fill(*this, {1, 4, 12, 4, 1}); }
TLowPassKernel5X1Medium::TLowPassKernel5X1Medium() : TKernel(5, 1) { Fill(*this, {5, 8, 16, 8, 5}); }
TLowPassKernel5X1Heavy::TLowPassKernel5X1Heavy() : TKernel(5, 1) { Fill(*this, {1, 1, 1, 1, 1}); }
// The sums are 1, 3 and 7, so results must be divided by them if the level of a flat area is to
// stay.
THighPassKernel3X1Light::THighPassKernel3X1Light() : TKernel(3, 1) { Fill(*this, {-1, 3, -1}); }
THighPassKernel3X1Medium::THighPassKernel3X1Medium() : TKernel(3, 1) { Fill(*this, {-1, 5, -1}); }
THighPassKernel3X1Heavy::THighPassKernel3X1Heavy() : TKernel(3, 1) { Fill(*this, {-1, 9, -1}); }
// The sums are 3, 9 and 7, again not 1.
THighPassKernel5X1Light::THighPassKernel5X1Light() : TKernel(5, 1) { Fill(*this, {1, -6, 13, -6, 1}); }
THighPassKernel5X1Medium::THighPassKernel5X1Medium() : TKernel(5, 1) { Fill(*this, {2, -8, 21, -8, 2}); }
THighPassKernel5X1Heavy::THighPassKernel5X1Heavy() : TKernel(5, 1) { Fill(*this, {1, -4, 13, -4, 1}); }
// The weights add up to 0, so a flat area gives 0.
TLaplacianKernel3X1::TLaplacianKernel3X1() : TKernel(3, 1) { Fill(*this, {-1, 2, -1}); }
// This is the second difference (1, -2, 1) applied twice; it also gives 0 on a straight ramp.
TLaplacianKernel5X1::TLaplacianKernel5X1() : TKernel(5, 1) { Fill(*this, {1, -4, 6, -4, 1}); }
// The product of (1, 2, 1) with itself across rows and columns, with sum 16.
TLowPassKernel3X3Light::TLowPassKernel3X3Light() : TKernel(3, 3) {
  Fill(*this, {1, 2, 1,
               2, 4, 2,
               1, 2, 1});
}
TLowPassKernel3X3Medium::TLowPassKernel3X3Medium() : TKernel(3, 3) {
  Fill(*this, {1, 1, 1,
               1, 2, 1,
               1, 1, 1});
}
TLowPassKernel3X3Heavy::TLowPassKernel3X3Heavy() : TKernel(3, 3) {
  Fill(*this, {1, 1, 1,
               1, 1, 1,
               1, 1, 1});
}
// The product of (1, -2, 1) with itself, plus 1 at the centre; like the other two 3 x 3 high-pass
// kernels it sums to 1.
THighPassKernel3X3Light::THighPassKernel3X3Light() : TKernel(3, 3) {
  Fill(*this, {1, -2, 1,
               -2, 5, -2,
               1, -2, 1});
}
THighPassKernel3X3Medium::THighPassKernel3X3Medium() : TKernel(3, 3) {
  Fill(*this, {0, -1, 0,
               -1, 5, -1,
               0, -1, 0});
}
THighPassKernel3X3Heavy::THighPassKernel3X3Heavy() : TKernel(3, 3) {
  Fill(*this, {-1, -1, -1,
               -1, 9, -1,
               -1, -1, -1});
}
// The heavy 3 x 3 high-pass kernel with 1 taken from its centre, which brings the sum to 0.
TLaplacianKernel3X3::TLaplacianKernel3X3() : TKernel(3, 3) {
  Fill(*this, {-1, -1, -1,
               -1, 8, -1,
               -1, -1, -1});
}
// Sums to 60, so the centre weighs 1/5; in the medium kernel it weighs 16/160 and in the heavy one
// 1/25.
TLowPassKernel5X5Light::TLowPassKernel5X5Light() : TKernel(5, 5) {
  Fill(*this, {1, 1, 1, 1, 1,
               1, 4, 4, 4, 1,
               1, 4, 12, 4, 1,
               1, 4, 4, 4, 1,
               1, 1, 1, 1, 1});
}
TLowPassKernel5X5Medium::TLowPassKernel5X5Medium() : TKernel(5, 5) {
  Fill(*this, {5, 5, 5, 5, 5,
               5, 8, 8, 8, 5,
               5, 8, 16, 8, 5,
               5, 8, 8, 8, 5,
               5, 5, 5, 5, 5});
}
TLowPassKernel5X5Heavy::TLowPassKernel5X5Heavy() : TKernel(5, 5) {
  Fill(*this, {1, 1, 1, 1, 1,
               1, 1, 1, 1, 1,
               1, 1, 1, 1, 1,
               1, 1, 1, 1, 1,
               1, 1, 1, 1, 1});
}
// All three 5 x 5 high-pass kernels sum to 1 and keep the level of a flat area without scaling.
THighPassKernel5X5Light::THighPassKernel5X5Light() : TKernel(5, 5) {
  Fill(*this, {-1, 0, 1, 0, -1,
               0, 3, -6, 3, 0,
               1, -6, 13, -6, 1,
               0, 3, -6, 3, 0,
               -1, 0, 1, 0, -1});
}
THighPassKernel5X5Medium::THighPassKernel5X5Medium() : TKernel(5, 5) {
  Fill(*this, {0, -1, 2, -1, 0,
               -1, 3, -8, 3, -1,
               2, -8, 21, -8, 2,
               -1, 3, -8, 3, -1,
               0, -1, 2, -1, 0});
}
THighPassKernel5X5Heavy::THighPassKernel5X5Heavy() : TKernel(5, 5) {
  Fill(*this, {0, -1, 1, -1, 0,
               -1, 2, -4, 2, -1,
               1, -4, 13, -4, 1,
               -1, 2, -4, 2, -1,
               0, -1, 1, -1, 0});
}
// Differs from the heavy 5 x 5 high-pass kernel only in its centre, 12 instead of 13, so the sum
// is 0.
TLaplacianKernel5X5::TLaplacianKernel5X5() : TKernel(5, 5) {
  Fill(*this, {0, -1, 1, -1, 0,
               -1, 2, -4, 2, -1,
               1, -4, 12, -4, 1,
               -1, 2, -4, 2, -1,
               0, -1, 1, -1, 0});
}
