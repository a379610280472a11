/*
 * Pins down the arithmetic of the fixed four-component vector and 4×4 matrix types, then of the
 * vector and matrix types sized at run time. The main concerns are which operations include w,
 * which elements a scalar touches, and what happens to the output when an operation refuses its
 * input. Matrices are indexed row first and multiply column vectors, so translation sits in column
 * 3.
 */
#include "numeric/LMatrix.h"
#include "numeric/LVector.h"
#include "numeric/TMatrix.h"
#include "numeric/TVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// With the default tolerance of 0 this demands equal values, though −0 and 0 still count as equal
// and a NaN fails.
void ExpectVector(const TVector& v, float x, float y, float z, float w, float tolerance = 0) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
  EXPECT_NEAR(v.w, w, tolerance);
}

TEST(TVectorTest, ComparisonIsExactOverAllFourComponents) {
  EXPECT_NE(TVector(1, 2, 3, 4), TVector(1, 2, 3, 4.0001f));
  EXPECT_EQ(TVector(1, 2, 3, 4), TVector(1, 2, 3, 4));
  const float nan = std::nanf("");
  // A NaN is unequal even to itself, so a vector holding one never equals its own copy.
  EXPECT_NE(TVector(nan, 0, 0, 0), TVector(nan, 0, 0, 0));
}

TEST(TVectorTest, DotIncludesWCrossAndLengthDoNot) {
  // ^ is the dot product here. C++ gives it lower precedence than * and ==, so it needs
  // parentheses inside larger expressions.
  EXPECT_EQ(TVector(1, 0, 0, 1) ^ TVector(0, 0, 0, 1), 1.0f);
  EXPECT_EQ(TVector(3, 4, 0, 7).length(), 5.0f);
  ExpectVector(TVector(1, 0, 0, 9) * TVector(0, 1, 0, 9), 0, 0, 1, 0);
  // a × b is perpendicular to both and follows the right-hand rule.
  const TVector a(1, 2, 3, 0), b(-2, 0.5f, 4, 0);
  const TVector c = a * b;
  EXPECT_FLOAT_EQ(c ^ a, 0);
  EXPECT_FLOAT_EQ(c ^ b, 0);
  ExpectVector(c, 2 * 4 - 3 * 0.5f, 3 * -2 - 1 * 4, 1 * 0.5f - 2 * -2, 0);
}

TEST(TVectorTest, ScalarOperationsActOnAllFour) {
  TVector v(1, 2, 3, 4);
  v += 1;
  ExpectVector(v, 2, 3, 4, 5);
  v /= 2;
  ExpectVector(v, 1, 1.5f, 2, 2.5f);
  ExpectVector(-TVector(0, 1, 0, 0), -0.0f, -1, -0.0f, -0.0f);
  // The comparison above can't tell −0 from 0. The sign bit shows that negation flips signs;
  // subtracting from zero would give +0.
  EXPECT_TRUE(std::signbit((-TVector(0, 1, 0, 0)).x));
  ExpectVector(2 * TVector(1, 2, 3, 4) - TVector(1, 1, 1, 1), 1, 3, 5, 7);
}

TEST(TVectorTest, NormalizeGivesAUnitDirectionAndRefusesZeroOrNonFinite) {
  TVector v(3, 0, 4, 5);
  ASSERT_TRUE(NormalizeVector(v));
  // The length is taken over x, y and z only, √(9 + 16) = 5, and w ends as 0 instead of being
  // scaled.
  ExpectVector(v, 0.6f, 0, 0.8f, 0, 1e-7f);
  const float inf = std::numeric_limits<float>::infinity();
  TVector zero(0, 0, 0, 5);
  EXPECT_FALSE(NormalizeVector(zero));
  EXPECT_EQ(zero, TVector(0, 0, 0, 5));
  TVector infinite(inf, 0, 0, 0), undefined(std::nanf(""), 1, 0, 0);
  EXPECT_FALSE(NormalizeVector(infinite));
  EXPECT_FALSE(NormalizeVector(undefined));
  // The NaN vector can't be checked for being unchanged this way, because it would compare unequal
  // regardless.
  EXPECT_EQ(infinite, TVector(inf, 0, 0, 0));
}

TEST(TVectorTest, SetIntegerDirection) {
  struct Case {
    TVector in, out;
  };
  // The expected values fit one rule: divide by the smallest nonzero magnitude, and keep the
  // result, rounded, only if every component is then close to an integer. 2 / 1.0004 ≈ 1.9992
  // becomes 2, while (4, 6) would give (1, 1.5) and stays as it was, not even reduced to (2, 3).
  const Case cases[] = {
      {{0.5f, 1, 0, 0}, {1, 2, 0, 0}},       {{2, 4, 6, 0}, {1, 2, 3, 0}},
      {{1.0004f, 2, 0, 0}, {1, 2, 0, 0}},    {{1, 1.5f, 0, 0}, {1, 1.5f, 0, 0}},
      {{4, 6, 0, 0}, {4, 6, 0, 0}},          {{0, 0, 0, 0}, {0, 0, 0, 0}},
      {{-0.5f, 0.5f, 1, 0}, {-1, 1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
    TVector v = c.in;
    v.SetIntegerDirection();
    EXPECT_EQ(v, c.out);
  }
}

TEST(TVectorTest, GetSimpleDMatchesExactlyAndIgnoresW) {
  EXPECT_EQ(TVector(1, 1, 1, 5).GetSimpleD(), 10);
  EXPECT_EQ(TVector(0, 0, 1, 0).GetSimpleD(), 0);
  EXPECT_EQ(TVector(0, -1, 1, 0).GetSimpleD(), 17);
  // Parallel to (1, 1, 1) but not matched with it: components are compared as they stand, without
  // scaling. The near miss below gets the same 18.
  EXPECT_EQ(TVector(2, 2, 2, 0).GetSimpleD(), 18);
  EXPECT_EQ(TVector(0, 0, 1.0001f, 0).GetSimpleD(), 18);
}

TEST(TMatrixTest, DiagonalConstructionAndScalarAddition) {
  const TMatrix two(2);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(two.m[r][c], r == c ? 2 : 0);
  EXPECT_EQ(TMatrix(0), TMatrix());
  TMatrix m(1);
  // Adding a scalar reaches all sixteen elements, unlike construction from one, which fills just
  // the diagonal.
  m += 1;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m.m[r][c], r == c ? 2 : 1);
}

TEST(TMatrixTest, ProductWithVectorUsesWForTranslation) {
  TMatrix m(1);
  m.m[0][3] = 5;
  m.m[1][3] = -1;
  ExpectVector(m * TVector(1, 2, 3, 1), 6, 1, 3, 1);
  ExpectVector(m * TVector(1, 2, 3, 0), 1, 2, 3, 0);
}

TEST(TMatrixTest, MatrixProductIsTheFullFourByFourProduct) {
  TMatrix a, b;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // The bottom row of a is 3, 5, 7, 9, so a product that assumed 0, 0, 0, 1 there would fail.
      a.m[r][c] = static_cast<float>(r + 2 * c);
      b.m[r][c] = static_cast<float>(r == c ? 1 : (r * c) % 3);
    }
  const TMatrix p = a * b;
  const TVector v(1, -2, 0.5f, 3);
  // (AB)v = A(Bv)
  const TVector left = p * v;
  // The parentheses matter: a * b * v would form the matrix product first and compare it with
  // itself.
  const TVector right = a * (b * v);
  ExpectVector(left, right.x, right.y, right.z, right.w, 1e-4f);
  EXPECT_EQ(a * TMatrix(1), a);
}

TEST(TMatrixTest, InvertGivesTheThreeByThreeInverseAndUnitCorner) {
  TMatrix m(1);
  const float block[3][3] = {{2, 1, 0}, {0, 3, 1}, {1, 0, 4}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] = block[r][c];
  m.m[3][3] = 2;
  // Translation and corner are set to show that they are dropped: a full 4×4 inverse would have
  // 0.5 in the corner, not 1.
  m.m[0][3] = 7;
  TMatrix inverse;
  InvertMatrix(m, inverse);
  EXPECT_EQ(inverse.m[3][3], 1);
  EXPECT_EQ(inverse.m[0][3], 0);
  EXPECT_EQ(inverse.m[3][0], 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += m.m[r][k] * inverse.m[k][c];
      EXPECT_NEAR(s, r == c ? 1 : 0, 1e-6f);
    }
  TMatrix inPlace = m;
  // Input and output are one object, so the block must be read before its elements are
  // overwritten.
  InvertMatrix(inPlace, inPlace);
  EXPECT_EQ(inPlace, inverse);
}

// Blocks with no inverse are refused and the output is left as it was: exactly dependent rows,
// rows dependent up to float rounding (0.3 is not three times 0.1 in floats), a zero row, and values
// that are not finite.
TEST(TMatrixTest, SingularBlocksAreRefused) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  const float kInf = std::numeric_limits<float>::infinity();
  const float blocks[][3][3] = {
      {{1, 2, 3}, {2, 4, 6}, {0, 1, 5}},    {{0.1f, 0.2f, 0.3f}, {0.3f, 0.6f, 0.9f}, {1, 0, 2}},
      {{1, 2, 3}, {0, 0, 0}, {4, 5, 6}},    {{kNaN, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{kInf, 0, 0}, {0, 1, 0}, {0, 0, 1}},
  };
  for (const auto& block : blocks) {
    TMatrix m(1);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) m.m[r][c] = block[r][c];
    // A recognisable starting value, so that even a partial write before the refusal shows.
    TMatrix out(5);
    EXPECT_FALSE(InvertMatrix(m, out)) << block[0][0] << " " << block[1][0];
    EXPECT_EQ(out, TMatrix(5));
  }
  // A small but regular block is inverted.
  TMatrix tiny(1e-3f);
  TMatrix inverse;
  // The block's determinant is only about 1e-9, so singularity has to be judged relative to the
  // size of the entries, not against a fixed small determinant.
  ASSERT_TRUE(InvertMatrix(tiny, inverse));
  EXPECT_FLOAT_EQ(inverse.m[1][1], 1000);
}

TEST(TMatrixTest, TransposeInPlace) {
  TMatrix m;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(4 * r + c);
  TMatrix t = m;
  // Swapping in place must save one element of each pair: writing 4 over the 1 at [0][1] first
  // would lose the 1.
  TransposeMatrix(t, t);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t.m[r][c], m.m[c][r]);
}

TEST(LVectorTest, LengthNormalizeAndDot) {
  LVector v(3);
  v.v = {3, 0, 4};
  EXPECT_FLOAT_EQ(v.Length(), 5);
  LVector u = v * 2.0f;
  // Between two vectors * is the dot product: 6·3 + 8·4 = 50.
  EXPECT_FLOAT_EQ(u * v, 50);
  v.Normalize();
  EXPECT_FLOAT_EQ(v.Length(), 1);
  EXPECT_EQ(LVector(0).Length(), 0);
}

TEST(LMatrixTest, DiagonalAssignment) {
  // The constructor takes columns before rows, the reverse of the index order in rows[r][c].
  LMatrix m(3, 2);
  // Assigning a scalar sets the diagonal as far as the shorter side reaches and leaves zeros
  // elsewhere.
  m = 5.0f;
  EXPECT_EQ(m.Rows(), 2);
  EXPECT_EQ(m.Columns(), 3);
  EXPECT_EQ(m.rows[1][1], 5);
  EXPECT_EQ(m.rows[1][2], 0);
}

}  // namespace
