/*
 * Checks array kernels on small inputs whose results can be worked out by hand, then on longer
 * runs against scalar formulas and standard math functions. Complex arrays are interleaved floats,
 * real part first; complex kernels count pairs, real ones count floats. Several calls read and
 * write the same array, and later expectations build on the values left there.
 */
#include "numeric/Cmplx.h"
#include "numeric/VectorKernels.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(VectorKernelsTest, Reductions) {
  const float v[2] = {3, 4};
  EXPECT_EQ(AV_vsumsq(v, 2), 25);
  float c[2] = {3, 4};
  // The null third argument leaves the result in c itself: (3 + 4i)(3 − 4i) = 25 + 0i.
  AV_vmulvconjugate(c, 1, nullptr);
  EXPECT_EQ(c[0], 25);
  EXPECT_EQ(c[1], 0);
  float strided[6] = {1, 2, 3, 4, 5, 6};
  // Stride comes before count: indexes 0, 2 and 4 are cleared.
  AV_vclr(strided, 2, 3);
  EXPECT_EQ(std::vector<float>(strided, strided + 6), (std::vector<float>{0, 2, 0, 4, 0, 6}));
}

TEST(VectorKernelsTest, ComplexProductAndQuotient) {
  const float a[2] = {1, 2}, b[2] = {3, 4};
  float p[2];
  CVectorCVectorMultiply(a, b, p, 1);
  EXPECT_EQ(p[0], -5);
  EXPECT_EQ(p[1], 10);
  float q[2];
  CVectorCVectorDivide(p, b, q, 1);
  EXPECT_FLOAT_EQ(q[0], 1);
  EXPECT_FLOAT_EQ(q[1], 2);
  // In place, and by a complex scalar.
  CVectorCScalarMultiply(p, Cmplx{0, 1}, p, 1);  // × i
  // (−5 + 10i)·i = −10 − 5i. Storing the new real part before reading the old one would give −10
  // for the imaginary part too.
  EXPECT_EQ(p[0], -10);
  EXPECT_EQ(p[1], -5);
  CVectorCScalarDivide(p, Cmplx{0, 1}, p, 1);
  EXPECT_FLOAT_EQ(p[0], -5);
  EXPECT_FLOAT_EQ(p[1], 10);
  float s[2] = {1, 1};
  CVectorCScalarSubtract(s, Cmplx{3, -1}, s, 1);
  EXPECT_EQ(s[0], -2);
  EXPECT_EQ(s[1], 2);
}

TEST(VectorKernelsTest, ComplexProductsOfRunsAreThoseOfEachPair) {
  // Runs of every length up to 7 (pairs taken together and a last one alone), into another
  // block and in place: each product exactly (a c − b d, a d + b c) in float.
  for (long n = 0; n <= 7; ++n)
    for (bool inPlace : {false, true}) {
      SCOPED_TRACE(testing::Message() << n << (inPlace ? " in place" : ""));
      std::vector<float> a(2 * n), b(2 * n), out(2 * n, -1.0f);
      for (long i = 0; i < 2 * n; ++i) {
        a[i] = 0.37f * static_cast<float>(i + 1) - 1.1f;
        b[i] = 1.9f - 0.23f * static_cast<float>(i * i);
      }
      // The in-place call overwrites a, so the expected products need this copy.
      const std::vector<float> first(a);
      float* target = inPlace ? a.data() : out.data();
      CVectorCVectorMultiply(a.data(), b.data(), target, n);
      for (long i = 0; i < n; ++i) {
        const float re = first[2 * i], im = first[2 * i + 1], c = b[2 * i], d = b[2 * i + 1];
        // Exact equality needs the same rounding on both sides; fusing a multiply and add on one
        // side only could change the last bit.
        EXPECT_EQ(target[2 * i], re * c - im * d) << i;
        EXPECT_EQ(target[2 * i + 1], re * d + im * c) << i;
      }
    }
}

TEST(VectorKernelsTest, ComplexProductsAreTheSameWithPortableKernels) {
  // Runs shorter than, equal to and longer than the wide blocks, with tails of every length.
  for (const long n : {1L, 2L, 3L, 4L, 5L, 8L, 11L, 64L, 67L}) {
    SCOPED_TRACE(n);
    std::vector<float> a(2 * n), b(2 * n);
    for (long i = 0; i < 2 * n; ++i) {
      a[i] = std::sin(0.7f * static_cast<float>(i)) * 3.1f;
      b[i] = std::cos(1.3f * static_cast<float>(i * i)) - 0.4f;
    }
    // Each run fills and returns its own output, so no result carries over to the next.
    qrvs::test_support::ExpectSameFloatsInBothKernelForms([&] {
      std::vector<float> out(2 * n);
      CVectorCVectorMultiply(a.data(), b.data(), out.data(), n);
      return out;
    });
  }
}

TEST(VectorKernelsTest, OperandOrderIsFirstOperandFirst) {
  const float a[2] = {10, 9}, b[2] = {2, 3};
  float out[2];
  VectorVectorSubtract(a, b, out, 2);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(out[1], 6);
  VectorVectorDivide(a, b, out, 2);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], 3);
  VectorScalarsubtract(a, 4, out, 2);
  EXPECT_EQ(out[0], 6);
  VectorScalarDivide(a, 4, out, 2);
  EXPECT_EQ(out[0], 2.5f);
}

TEST(VectorKernelsTest, RealPartKernelsLeaveImaginaryPartsOfTheOutput) {
  float c[2] = {1, 2};
  CVectorScalarAdd(c, 1, c, 1);
  EXPECT_EQ(c[0], 2);
  EXPECT_EQ(c[1], 2);
  // 77 marks the imaginary slot: a kernel that copied c's imaginary part would leave 2 there.
  float fresh[2] = {0, 77};
  CVectorScalarAdd(c, 1, fresh, 1);
  EXPECT_EQ(fresh[0], 3);
  EXPECT_EQ(fresh[1], 77);
  const float r[1] = {5};
  CVectorRVectorSubtract(c, r, fresh, 1);
  EXPECT_EQ(fresh[0], -3);
  EXPECT_EQ(fresh[1], 77);
  // Multiplying by a real scales both parts, so here the 77 is replaced: 2·5 = 10 twice.
  CVectorRVectorMultiply(c, r, fresh, 1);
  EXPECT_EQ(fresh[0], 10);
  EXPECT_EQ(fresh[1], 10);
}

TEST(VectorKernelsTest, FunctionKernels) {
  const float eight = 8;
  float out;
  AV_vlog2(&eight, 1, &out);
  EXPECT_NEAR(out, 3, 1e-6);
  const float bases[2] = {2, 3};
  float powers[2];
  AV_pow(bases, 2, 2, powers);
  EXPECT_FLOAT_EQ(powers[0], 4);
  EXPECT_FLOAT_EQ(powers[1], 9);
  const float x[3] = {-1.5f, 0.25f, 4};
  float y[3];
  AV_vabs(x, 3, y);
  EXPECT_EQ(y[0], 1.5f);
  AV_vsq(x, 3, y);
  EXPECT_EQ(y[2], 16);
  // Starts at 0.25, the one element of x inside atanh's domain (−1, 1).
  AV_vatanh(x + 1, 1, y);
  EXPECT_FLOAT_EQ(y[0], std::atanh(0.25f));
  AV_vsmul(x, -2, 3, y);
  EXPECT_EQ(y[0], 3);
  // Block lengths that are not a multiple of any vector width.
  std::vector<float> in(37), result(37);
  for (int i = 0; i < 37; ++i) in[i] = static_cast<float>(i) * 0.1f;
  AV_vexp(in.data(), 37, result.data());
  for (int i = 0; i < 37; ++i) EXPECT_FLOAT_EQ(result[i], std::exp(in[i]));
}

}  // namespace
