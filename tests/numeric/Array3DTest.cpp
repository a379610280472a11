// The three-dimensional array: construction and sub-volumes, voxel writing and reading, tiling,
// statistics, element-wise functions and arithmetic, Fourier transforms and storage layouts.

#include "ArrayTestSupport.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray3D.h"
#include "numeric/TFftPlan.h"
#include "numeric/TMatrix.h"
#include "numeric/WrapIndex.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include <limits>

#include <complex>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using numeric_test::MessageCapture;
using numeric_test::Pattern;
using cd = std::complex<double>;

// The position of a voxel in elements, with x running fastest, then y, then z: in a 4 × 4 × 2
// volume (2, 3, 1) is 2 + 4 · (3 + 4 · 1) = 30. Nothing is range-checked.
long Index(const TArray3D& a, long x, long y, long z) { return x + a.mNx * (y + a.mNy * z); }
// Gives a writable reference to a voxel's real part. The element index is scaled by the floats per
// element, so the same call works on real and complex volumes; the imaginary part is not reached.
float& Real(TArray3D& a, long x, long y, long z) {
  return a.mData[Index(a, x, y, z) * a.ValuesPerElement()];
}
// Reads a real voxel as a complex number with imaginary part 0, so results of either type can be
// compared in one way. Some tests pass a flat index as x with y = z = 0, which the index formula
// maps to that same element.
std::complex<float> Voxel(const TArray3D& a, long x, long y, long z) {
  const long i = Index(a, x, y, z);
  return a.mIsComplex ? std::complex<float>(a.mData[2 * i], a.mData[2 * i + 1])
                      : std::complex<float>(a.mData[i], 0);
}

// Builds a complex test volume from a seed. The cast relies on std::complex<float> being laid out
// as two adjacent floats, which the standard guarantees. The source vector ends with this
// function, so the volume has to own its values.
TArray3D ComplexVolume(long nx, long ny, long nz, unsigned seed) {
  const auto values = Pattern(nx * ny * nz, seed);
  return TArray3D(nx, ny, nz, kComplexArray, reinterpret_cast<const float*>(values.data()));
}

// F(u, v, w) = Σ f exp(sign·2πi(ux/nx + vy/ny + wz/nz)) in double.
std::vector<cd> DirectDft3D(const TArray3D& a, int sign) {
  // One full sum over the volume for each output voxel, so the cost grows with the square of the
  // count: 128 voxels already need 16384 terms. Keep it to small shapes. A sign of −1 is the
  // forward transform and +1 the inverse without the factor 1 / N.
  std::vector<cd> out(static_cast<std::size_t>(a.mCount));
  for (long w = 0; w < a.mNz; ++w)
    for (long v = 0; v < a.mNy; ++v)
      for (long u = 0; u < a.mNx; ++u) {
        cd s = 0;
        for (long z = 0; z < a.mNz; ++z)
          for (long y = 0; y < a.mNy; ++y)
            for (long x = 0; x < a.mNx; ++x) {
              const double phase = sign * 2 * std::numbers::pi *
                                   (double(u * x) / a.mNx + double(v * y) / a.mNy + double(w * z) / a.mNz);
              s += cd(Voxel(a, x, y, z)) * std::polar(1.0, phase);
            }
        out[Index(a, u, v, w)] = s;
      }
  return out;
}

TEST(Array3D, ConstructionAndWholeCopy) {
  TArray3D a(4, 4, 2, kComplexArray);
  // mCount counts voxels, 4 · 4 · 2 = 32, while FloatCount counts stored floats, twice as many for
  // a complex volume. Loops over mData need the second. The new volume starts at zero.
  EXPECT_EQ(a.mCount, 32);
  EXPECT_EQ(a.FloatCount(), 64);
  EXPECT_EQ(a.mStorageMode, kRealSpaceStorage);
  for (long i = 0; i < 64; ++i) EXPECT_EQ(a.mData[i], 0.0f);

  a.mData[5] = 3;
  // The copy has its own buffer: writing 7 into it must leave the 3 in the source.
  TArray3D copy(a);
  copy.mData[5] = 7;
  EXPECT_EQ(a.mData[5], 3.0f);
  EXPECT_TRUE(copy.mIsComplex);
}

TEST(Array3D, SizesThatCannotBeAddressedAreRefused) {
  MessageCapture messages;
  // The product of these sides is 2^82, beyond a 64-bit count, so the sizes must be checked before
  // they are multiplied for an allocation. A negative side is refused in the same way, each with
  // one message besides the exception.
  EXPECT_THROW(TArray3D(1L << 40, 1L << 40, 4), TOutOfMemory);
  EXPECT_THROW(TArray3D(-1, 4, 4), TOutOfMemory);
  EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST(Array3D, RealSpaceSubVolumeIsAPlainBox) {
  TArray3D a(5, 4, 3);
  // Each voxel holds its own index, so a voxel copied from the wrong place shows up as a wrong
  // value.
  for (long i = 0; i < a.mCount; ++i) a.mData[i] = static_cast<float>(i);
  // A box gives its three lower bounds first, then its three upper bounds, which are not included:
  // x from 1 to 4 gives a width of 3, y and z from 1 to 3 give 2.
  const Volume box{1, 1, 1, 4, 3, 3};
  TArray3D b(a, &box);
  ASSERT_EQ(b.mNx, 3);
  ASSERT_EQ(b.mNy, 2);
  ASSERT_EQ(b.mNz, 2);
  for (long z = 0; z < 2; ++z)
    for (long y = 0; y < 2; ++y)
      for (long x = 0; x < 3; ++x) EXPECT_EQ(Real(b, x, y, z), Real(a, x + 1, y + 1, z + 1));
}

// A Fourier-layout 8³ box (2..6) holds the frequencies −2 .. 1 at indices 2, 3, 0, 1.
TEST(Array3D, FourierSubVolumeCutsTheLowFrequencies) {
  TArray3D a(8, 8, 8, kComplexArray);
  a.mStorageMode = kReciprocalSpaceStorage;
  // Indices in the lower half are frequencies 0 to 3 and the upper half holds the negative ones:
  // for n = 8, index 4 is −4 and index 7 is −1.
  auto frequency = [](long i, long n) { return i < n / 2 ? i : i - n; };
  // Packs three frequencies into one number, two decimal digits for each, after adding 10 to keep
  // them positive: (−2, 1, 0) becomes 81110. The largest value used, 131313, is exact in a float,
  // so equality can be tested.
  auto code = [](long fx, long fy, long fz) { return float((fx + 10) * 10000 + (fy + 10) * 100 + (fz + 10)); };
  for (long z = 0; z < 8; ++z)
    for (long y = 0; y < 8; ++y)
      for (long x = 0; x < 8; ++x)
        Real(a, x, y, z) = code(frequency(x, 8), frequency(y, 8), frequency(z, 8));
  // The box is given as if the zero frequency stood at the centre, index 4: 2 − 4 = −2 is the
  // lowest frequency kept and 5 − 4 = 1 the highest.
  const Volume box{2, 2, 2, 6, 6, 6};
  TArray3D b(a, &box);
  ASSERT_EQ(b.mCount, 64);
  EXPECT_EQ(b.mStorageMode, kReciprocalSpaceStorage);
  const long index[4] = {2, 3, 0, 1};  // of the frequencies −2, −1, 0, 1
  for (long fz = -2; fz <= 1; ++fz)
    for (long fy = -2; fy <= 1; ++fy)
      for (long fx = -2; fx <= 1; ++fx)
        EXPECT_EQ(Real(b, index[fx + 2], index[fy + 2], index[fz + 2]), code(fx, fy, fz));
}

TEST(Array3D, BoxesOutsideTheArrayAreRefused) {
  TArray3D a(4, 4, 4);
  // Three different faults: a negative lower bound, an upper bound of 5 in a size of 4, and an
  // upper bound of 1 below the lower bound of 2. Each gives an empty array with a null buffer and
  // one message, not an exception.
  const Volume boxes[] = {{-1, 0, 0, 2, 2, 2}, {0, 0, 0, 5, 4, 4}, {2, 0, 0, 1, 4, 4}};
  for (const Volume& box : boxes) {
    MessageCapture messages;
    TArray3D b(a, &box);
    EXPECT_EQ(b.mCount, 0);
    EXPECT_EQ(b.mData, nullptr);
    EXPECT_EQ(messages.Messages().size(), 1u);
  }
  a.mStorageMode = kReciprocalSpaceStorage;
  MessageCapture messages;
  const Volume wide{-4, 0, 0, 6, 4, 4};  // frequencies −6 .. 3 do not exist in a size of 4
  TArray3D b(a, &wide);
  EXPECT_EQ(b.mCount, 0);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

// SetVoxel overwrites only the neighbours that receive weight.
TEST(Array3D, SetVoxelWritesOnlyWeightedNeighbours) {
  // A value is shared between neighbours in x and y by their distance, and z is only truncated to
  // a section. The expected list names the voxels that change.
  struct Case {
    float x, y, z, value;
    std::vector<std::pair<long, float>> expected;  // (x + 4y + 16z, value); the rest stays 9
  };
  // In the fifth row z = 0.9 falls to section 0, and 8 · 0.75 · 0.5 = 3 goes to column 1, 8 · 0.25
  // · 0.5 = 1 to column 2, in rows 2 and 3. At x = 3 the missing column 4 has no weight, so the
  // value is written; at x = 3.5 it would get half, and nothing is written at all.
  const Case cases[] = {
      {2.0f, 3.0f, 1.0f, 5, {{2 + 12 + 16, 5}}},
      {2.5f, 1.0f, 0, 4, {{6, 2}, {7, 2}}},
      {3.0f, 0, 0, 6, {{3, 6}}},
      {3.5f, 0, 0, 6, {}},
      {1.25f, 2.5f, 0.9f, 8, {{9, 3}, {10, 1}, {13, 3}, {14, 1}}},
      {-0.1f, 0, 0, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
    TArray3D a(4, 4, 2);
    // The background of 9 makes a stray write visible: storing a zero share into an unweighted
    // neighbour would replace it by 0.
    a = 9.0f;
    a.SetVoxel(c.x, c.y, c.z, c.value);
    std::vector<float> expected(32, 9.0f);
    for (auto [i, v] : c.expected) expected[i] = v;
    for (long i = 0; i < 32; ++i) EXPECT_FLOAT_EQ(a.mData[i], expected[i]) << "voxel " << i;
  }
  TArray3D b(4, 4, 2, kComplexArray);
  // At x = 1.5 both columns get half of 2 − 4i, with the weight applied to both parts.
  b.SetVoxel(1.5f, 0, 1, Cmplx{2, -4});
  EXPECT_EQ(Voxel(b, 1, 0, 1), std::complex<float>(1, -2));
  EXPECT_EQ(Voxel(b, 2, 0, 1), std::complex<float>(1, -2));
}

TEST(Array3D, VoxelAmplitudeInterpolatesWithinASection) {
  TArray3D a(4, 2, 2);
  for (long i = 0; i < a.mCount; ++i) a.mData[i] = static_cast<float>(i);
  // The z of 1.7 is truncated to section 1, which starts at 8. Within it x adds 1.5 and y adds 0.5
  // · 4 = 2, together 11.5.
  EXPECT_FLOAT_EQ(a.GetVoxelAmplitude(1.5f, 0.5f, 1.7f), 8 + 1.5f + 2.0f);
  // The last column pairs with itself.
  EXPECT_FLOAT_EQ(a.GetVoxelAmplitude(3.2f, 0, 0), 3);
  EXPECT_FLOAT_EQ(a.GetVoxelAmplitude(3.9f, 0, 0), 3);
  // The voxel (1, 1, 0) holds 1 + 4 = 5 and the intensity is its square. The next line reads
  // outside the volume, at x = 4.5 in a width of 4, and gets 0.
  EXPECT_FLOAT_EQ(a.GetVoxelIntensity(1, 1, 0), 25);
  EXPECT_EQ(a.GetVoxelAmplitude(4.5f, 0, 0), 0);
  TArray3D c(2, 2, 1, kComplexArray);
  c.mData[0] = 3;
  c.mData[1] = 4;
  // For a complex voxel the amplitude is the modulus, here of 3 + 4i.
  EXPECT_FLOAT_EQ(c.GetVoxelAmplitude(0, 0, 0), 5);
}

TEST(Array3D, StatisticsAndClipping) {
  TArray3D a(3, 1, 1);
  a.mData[0] = -2;
  a.mData[1] = 4;
  a.mData[2] = 1;
  EXPECT_EQ(a.Min(), -2);
  EXPECT_EQ(a.Max(), 4);
  EXPECT_FLOAT_EQ(a.Mean(), 1);
  // The limits work in opposite directions: ceiling(2) brings 4 down to 2 and floor(0) brings −2
  // up to 0.
  a.ceiling(2);
  a.floor(0);
  EXPECT_EQ(Real(a, 0, 0, 0), 0);
  EXPECT_EQ(Real(a, 1, 0, 0), 2);
  TArray3D big(2, 1, 1);
  big = 3e20f;
  // The reported minimum is capped at 1e20, even when every voxel is larger.
  EXPECT_EQ(big.Min(), 1e20f);
  EXPECT_EQ(TArray3D(2, 2, 2, kComplexArray).Min(), 0);
}

TEST(Array3D, RepeatTilesEveryAxis) {
  TArray3D a(2, 2, 1);
  for (long i = 0; i < 4; ++i) a.mData[i] = static_cast<float>(i + 1);
  // The factors apply to x, y and z in turn: 2 × 2 × 1 becomes 4 × 2 × 3, that is 24 voxels. Voxel
  // (3, 1, z) repeats column 1 of row 1, which holds 4.
  ASSERT_TRUE(a.Repeat(2, 1, 3));
  ASSERT_EQ(a.mNx, 4);
  ASSERT_EQ(a.mNy, 2);
  ASSERT_EQ(a.mNz, 3);
  ASSERT_EQ(a.mCount, 24);
  for (long z = 0; z < 3; ++z)
    for (long y = 0; y < 2; ++y)
      for (long x = 0; x < 4; ++x) EXPECT_EQ(Real(a, x, y, z), float(x % 2 + 2 * y + 1));

  // Repeat works in place, so the untiled volume is kept as the reference. Reading it with y % 3
  // and z % 2 gives the expected voxel, with both parts moved together.
  TArray3D c = ComplexVolume(2, 3, 2, 4);
  TArray3D before(c);
  ASSERT_TRUE(c.Repeat(1, 2, 2));
  for (long z = 0; z < 4; ++z)
    for (long y = 0; y < 6; ++y)
      for (long x = 0; x < 2; ++x) EXPECT_EQ(Voxel(c, x, y, z), Voxel(before, x, y % 3, z % 2));

  MessageCapture messages;
  // A factor of 0 and a size that overflows are both refused by returning false. The volume keeps
  // its 24 voxels, and unlike construction nothing is thrown.
  EXPECT_FALSE(a.Repeat(0, 1, 1));
  EXPECT_FALSE(a.Repeat(1L << 40, 1L << 40, 1));
  EXPECT_EQ(a.mCount, 24);
  EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST(Array3D, AssignmentComparesVoxelCounts) {
  TArray3D a(2, 8, 1);
  for (long i = 0; i < 16; ++i) a.mData[i] = static_cast<float>(i);
  a.mStorageMode = kReciprocalSpaceStorage;
  TArray3D b(4, 4, 1);
  // Both volumes hold 16 voxels, so the values go over in buffer order although the rows differ in
  // length. The target keeps its own shape and takes the storage mode of the source.
  b = a;
  EXPECT_EQ(b.mNx, 4);
  EXPECT_EQ(b.mData[13], 13.0f);
  EXPECT_EQ(b.mStorageMode, kReciprocalSpaceStorage);

  MessageCapture messages;
  TArray3D c(4, 8, 1);
  // Here 32 voxels meet 16: one message, and the target keeps the zeros it was built with.
  c = a;
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0], "trying to equate two different size 3D Arrays");
  EXPECT_EQ(c.mData[13], 0.0f);

  TArray plane = numeric_test::ComplexArray(4, 4, Pattern(16, 2));
  TArray3D v(4, 4, 3);
  // Assigning a plane copies it into each z section and takes over its element type, so the real
  // volume becomes complex.
  v = plane;
  ASSERT_TRUE(v.mIsComplex);
  for (long z = 0; z < 3; ++z)
    for (long i = 0; i < 32; ++i) EXPECT_EQ(v.Section(z)[i], plane.mData[i]);
  auto section = v.GetArray(2);
  ASSERT_NE(section, nullptr);
  EXPECT_TRUE(section->mIsComplex);
  EXPECT_EQ(section->mData[7], plane.mData[7]);
  // Three sections are numbered 0 to 2, so asking for section 3 returns null. Callers have to test
  // the pointer before using it.
  EXPECT_EQ(v.GetArray(3), nullptr);
  TArray3D w(4, 5, 3);
  // A 4 × 4 plane does not match sections of 4 × 5. The capture already holds the message from the
  // volume assignment, hence back().
  w = plane;
  EXPECT_EQ(messages.Messages().back(), "Trying to assign different size 3D images");
}

TEST(Array3D, RotationMatricesAreExactAtQuarterTurns) {
  TMatrix m;
  RotateZAxisMatrix(90, m);
  TMatrix expected;
  // The comparison is exact on purpose. Taking the cosine of π/2 in double gives about 6e-17 and
  // not 0, so quarter turns must come out as whole numbers for this test to pass.
  expected.m[0][1] = 1;
  expected.m[1][0] = -1;
  expected.m[2][2] = 1;
  EXPECT_EQ(m, expected);
  // The positive sine sits at [1][2] for x, at [2][0] for y and at [0][1] for z, with the opposite
  // sign in the mirrored place. At −90 degrees that makes [1][2] equal to −1.
  RotateXAxisMatrix(-90, m);
  EXPECT_EQ(m.m[1][2], -1);
  EXPECT_EQ(m.m[2][1], 1);
  EXPECT_EQ(m.m[1][1], 0);
  RotateYAxisMatrix(30, m);
  EXPECT_FLOAT_EQ(m.m[0][0], std::sqrt(3.0f) / 2);
  EXPECT_FLOAT_EQ(m.m[2][0], 0.5f);
  EXPECT_FLOAT_EQ(m.m[0][2], -0.5f);
  // The last diagonal element is 0, not the 1 of a homogeneous transform.
  EXPECT_EQ(m.m[3][3], 0);
}

// Complex voxels follow the principal branches of the complex functions.
TEST(Array3D, ComplexFunctionsMatchStdComplex) {
  // The reference works in double, so its own rounding is negligible beside the single-precision
  // result being tested.
  struct Case {
    const char* name;
    std::function<void(TArray3D&)> apply;
    std::function<cd(cd)> reference;
  };
  const double ln2 = std::numbers::ln2;
  const double ln10 = std::numbers::ln10;
  const Case cases[] = {
      {"sin", [](TArray3D& a) { a.sin(); }, [](cd z) { return std::sin(z); }},
      {"cos", [](TArray3D& a) { a.cos(); }, [](cd z) { return std::cos(z); }},
      {"tan", [](TArray3D& a) { a.tan(); }, [](cd z) { return std::tan(z); }},
      {"asin", [](TArray3D& a) { a.asin(); }, [](cd z) { return std::asin(z); }},
      {"acos", [](TArray3D& a) { a.acos(); }, [](cd z) { return std::acos(z); }},
      {"atan", [](TArray3D& a) { a.atan(); }, [](cd z) { return std::atan(z); }},
      {"sinh", [](TArray3D& a) { a.sinh(); }, [](cd z) { return std::sinh(z); }},
      {"cosh", [](TArray3D& a) { a.cosh(); }, [](cd z) { return std::cosh(z); }},
      {"tanh", [](TArray3D& a) { a.tanh(); }, [](cd z) { return std::tanh(z); }},
      {"asinh", [](TArray3D& a) { a.asinh(); }, [](cd z) { return std::asinh(z); }},
      {"acosh", [](TArray3D& a) { a.acosh(); }, [](cd z) { return std::acosh(z); }},
      {"atanh", [](TArray3D& a) { a.atanh(); }, [](cd z) { return std::atanh(z); }},
      {"exp", [](TArray3D& a) { a.exp(); }, [](cd z) { return std::exp(z); }},
      {"log", [](TArray3D& a) { a.log(); }, [](cd z) { return std::log(z); }},
      {"log2", [](TArray3D& a) { a.log2(); }, [ln2](cd z) { return std::log(z) / ln2; }},
      {"log10", [](TArray3D& a) { a.log10(); }, [ln10](cd z) { return std::log(z) / ln10; }},
      {"pow2", [](TArray3D& a) { a.pow2(); }, [](cd z) { return std::pow(2.0, z); }},
      {"pow10", [](TArray3D& a) { a.pow10(); }, [](cd z) { return std::pow(10.0, z); }},
      {"sq", [](TArray3D& a) { a.sq(); }, [](cd z) { return z * z; }},
      {"sqrt", [](TArray3D& a) { a.sqrt(); }, [](cd z) { return std::sqrt(z); }},
      {"pow 1.5", [](TArray3D& a) { a.pow(1.5f); }, [](cd z) { return std::pow(z, 1.5); }},
  };
  // Four values cover the four quadrants. The last two lie on branch cuts, −10 on that of log and
  // sqrt and 8i on that of asinh, where the sign of the zero part decides which side is taken.
  const std::vector<std::complex<float>> values = {{0.3f, 0.4f}, {-0.7f, 0.2f}, {0.5f, -0.6f},
                                                   {-0.2f, -0.9f}, {-10, 0}, {0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray3D a(3, 2, 1, kComplexArray, reinterpret_cast<const float*>(values.data()));
    c.apply(a);
    ASSERT_TRUE(a.mIsComplex);
    for (long i = 0; i < 6; ++i) {
      const cd expected = c.reference(cd(values[i]));
      // Relative above 1 and absolute below: |cosh(−10)| is about 11013, which allows 0.22, while
      // small results are held to 2e-5.
      const double tolerance = 2e-5 * std::max(1.0, std::abs(expected));
      EXPECT_NEAR(a.mData[2 * i], expected.real(), tolerance) << "voxel " << i;
      EXPECT_NEAR(a.mData[2 * i + 1], expected.imag(), tolerance) << "voxel " << i;
    }
  }
}

TEST(Array3D, ComplexPartsAndTheirRealArrayRules) {
  const std::vector<std::complex<float>> values = {{0, 0}, {0, 2}, {-1, 0}, {3, 4}};
  // The functions under test change the array in place, so each check starts from a fresh volume
  // built from the same four values.
  auto complexArray = [&values] {
    return TArray3D(2, 2, 1, kComplexArray, reinterpret_cast<const float*>(values.data()));
  };
  const float pi = std::numbers::pi_v<float>;
  TArray3D phase = complexArray();
  // Phase turns the array into a real one with one float per voxel: 0 for the zero voxel, π/2 for
  // 2i and π for −1. Indices into mData afterwards count voxels, not pairs.
  phase.Phase();
  EXPECT_FALSE(phase.mIsComplex);
  EXPECT_EQ(phase.mData[0], 0.0f);
  EXPECT_FLOAT_EQ(phase.mData[1], pi / 2);
  EXPECT_FLOAT_EQ(phase.mData[2], pi);
  TArray3D modulus = complexArray();
  modulus.Modulus();
  EXPECT_FLOAT_EQ(modulus.mData[3], 5);
  TArray3D atan2 = complexArray();
  atan2.atan2();  // atan2(re, im): the real part comes first
  // For the voxel −1 this is atan2(−1, 0) = −π/2, where Phase gives π, so the two functions cannot
  // stand in for each other.
  EXPECT_FLOAT_EQ(atan2.mData[2], -pi / 2);
  EXPECT_FLOAT_EQ(atan2.mData[1], 0);
  // The root of the summed squared moduli over the whole volume, 0 + 4 + 1 + 25 = 30, and not a
  // value per voxel.
  EXPECT_DOUBLE_EQ(complexArray().VectorLength(), std::sqrt(4.0 + 1 + 25));
  TArray3D imaginary = complexArray();
  imaginary.ImaginaryPart();
  EXPECT_EQ(imaginary.mData[1], 2);
  TArray3D absolute = complexArray();
  // abs keeps the array complex and takes the absolute value of each part. Element 4 is the real
  // part of the third voxel, −1.
  absolute.abs();
  EXPECT_TRUE(absolute.mIsComplex);
  EXPECT_EQ(absolute.mData[4], 1);

  const float real[] = {-2, 3, 0, -0.5f};
  struct RealCase {
    const char* name;
    std::function<void(TArray3D&)> apply;
    std::vector<float> expected;
  };
  // On a real array Modulus and Intensity still compute |v| and v², but Phase gives 0 even for −2,
  // where a complex −2 would have π. RealPart and atan2 leave the values alone.
  const RealCase realCases[] = {
      {"Modulus", [](TArray3D& a) { a.Modulus(); }, {2, 3, 0, 0.5f}},
      {"Intensity", [](TArray3D& a) { a.Intensity(); }, {4, 9, 0, 0.25f}},
      {"Phase", [](TArray3D& a) { a.Phase(); }, {0, 0, 0, 0}},
      {"RealPart", [](TArray3D& a) { a.RealPart(); }, {-2, 3, 0, -0.5f}},
      {"ImaginaryPart", [](TArray3D& a) { a.ImaginaryPart(); }, {0, 0, 0, 0}},
      {"atan2", [](TArray3D& a) { a.atan2(); }, {-2, 3, 0, -0.5f}},
  };
  for (const RealCase& c : realCases) {
    SCOPED_TRACE(c.name);
    TArray3D a(4, 1, 1, kRealArray, real);
    c.apply(a);
    EXPECT_FALSE(a.mIsComplex);
    for (long i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a.mData[i], c.expected[i]);
  }
}

TEST(Array3D, ArithmeticWithNumbers) {
  TArray3D a(2, 1, 1);
  a = 3.0f;
  a /= 0.0f;
  EXPECT_EQ(a.mData[0], std::numeric_limits<float>::infinity());
  a = 3.0f;
  a *= 0.0f;
  EXPECT_EQ(a.mData[1], 0);
  TArray3D c(2, 1, 1, kComplexArray);
  c = Cmplx{1, 2};
  // Adding 0 changes nothing and adding 2 changes the real parts only: 1 + 2i becomes 3 + 2i.
  // Dividing by i then gives 2 − 3i.
  c += 0.0f;
  c += 2.0f;
  EXPECT_EQ(Voxel(c, 0, 0, 0), std::complex<float>(3, 2));
  c /= Cmplx{0, 1};
  EXPECT_EQ(Voxel(c, 1, 0, 0), std::complex<float>(2, -3));
  TArray3D r(2, 1, 1);
  r = 4.0f;
  // A complex zero still makes the real array complex, so an early return for zero must not come
  // before the change of type.
  r += Cmplx{0, 0};
  EXPECT_TRUE(r.mIsComplex);
  EXPECT_EQ(Voxel(r, 0, 0, 0), std::complex<float>(4, 0));
  TArray3D s(1, 1, 1);
  s = 2.0f;
  s -= Cmplx{1, 1};
  EXPECT_EQ(Voxel(s, 0, 0, 0), std::complex<float>(1, -1));
  TArray3D q(1, 1, 1);
  q = 2.0f;
  q /= Cmplx{1, 1};
  EXPECT_EQ(Voxel(q, 0, 0, 0), std::complex<float>(1, -1));
}

// Each operator on every pair of element types against std::complex, and its size message.
TEST(Array3D, ArithmeticBetweenArrays) {
  struct Case {
    const char* name;
    std::function<void(TArray3D&, const TArray3D&)> apply;
    std::function<cd(cd, cd)> reference;
    const char* message;
  };
  const Case cases[] = {
      {"+=", [](TArray3D& a, const TArray3D& b) { a += b; }, [](cd z, cd w) { return z + w; },
       "Trying to add two different size 3D Arrays"},
      {"-=", [](TArray3D& a, const TArray3D& b) { a -= b; }, [](cd z, cd w) { return z - w; },
       "Trying to subtract two different size 3D Arrays"},
      {"*=", [](TArray3D& a, const TArray3D& b) { a *= b; }, [](cd z, cd w) { return z * w; },
       "Trying to multiply two different size 3D Arrays"},
      {"/=", [](TArray3D& a, const TArray3D& b) { a /= b; }, [](cd z, cd w) { return z / w; },
       "Trying to divide two different size 3D Arrays"},
  };
  // Fills a real or complex volume of one section from the same pattern; the real one keeps just
  // the real parts.
  auto make = [](bool complex, long nx, long ny, unsigned seed) {
    const auto values = Pattern(nx * ny, seed);
    TArray3D a(nx, ny, 1, complex ? kComplexArray : kRealArray);
    for (long i = 0; i < a.mCount; ++i) {
      if (complex) {
        a.mData[2 * i] = values[i].real();
        a.mData[2 * i + 1] = values[i].imag();
      } else {
        a.mData[i] = values[i].real();
      }
    }
    return a;
  };
  for (const Case& c : cases)
    for (int types = 0; types < 4; ++types) {
      // The two low bits of the counter select the element types: bit 0 for the left array, bit 1
      // for the right, so 0 to 3 run through the four pairs.
      const bool thisComplex = types & 1;
      const bool otherComplex = types & 2;
      SCOPED_TRACE(testing::Message() << c.name << " this complex " << thisComplex << " other complex " << otherComplex);
      TArray3D a = make(thisComplex, 4, 4, 1);
      const TArray3D b = make(otherComplex, 2, 8, 2);  // same count, other shape
      // The operator overwrites its left operand, so the old values are kept for the reference.
      const TArray3D before(a);
      c.apply(a, b);
      EXPECT_EQ(a.mIsComplex, thisComplex || otherComplex);
      EXPECT_EQ(a.mNx, 4);
      for (long i = 0; i < 16; ++i) {
        // Voxels are paired by their position in the buffer, not by coordinates: element 5 is (1,
        // 1) in the 4 × 4 volume and (1, 2) in the 2 × 8 one.
        const cd z = cd(Voxel(before, i % 4, i / 4, 0));
        const cd w = cd(Voxel(b, i % 2, i / 2, 0));
        const cd expected = c.reference(z, w);
        const auto got = Voxel(a, i % 4, i / 4, 0);
        EXPECT_NEAR(got.real(), expected.real(), 1e-4 * std::max(1.0, std::abs(expected)));
        EXPECT_NEAR(got.imag(), expected.imag(), 1e-4 * std::max(1.0, std::abs(expected)));
      }
      MessageCapture messages;
      // With 32 voxels against 16 the operator must refuse before it touches anything. Promotion
      // to complex counts as a change as well, so both the type and each float are compared with
      // the copy.
      TArray3D big = make(thisComplex, 4, 8, 3);
      const TArray3D bigBefore(big);
      c.apply(big, b);
      ASSERT_EQ(messages.Messages().size(), 1u);
      EXPECT_EQ(messages.Messages()[0], c.message);
      EXPECT_EQ(big.mIsComplex, thisComplex);
      for (long i = 0; i < big.FloatCount(); ++i) EXPECT_EQ(big.mData[i], bigBefore.mData[i]);
    }
}

TEST(Array3D, ForwardTransformOfOnesIsASpikeAndRoundTrips) {
  TArray3D a(4, 4, 4);
  a = 1.0f;
  ASSERT_TRUE(a.FFT());
  EXPECT_TRUE(a.mIsComplex);
  EXPECT_EQ(a.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_FLOAT_EQ(a.mData[0], 64);
  // Floats 0 and 1 are the two parts of the zero-frequency coefficient, the sum of 64 ones. The
  // remaining 63 coefficients start at float 2.
  for (long i = 2; i < 128; ++i) EXPECT_NEAR(a.mData[i], 0, 1e-5);
  // The two arguments ask for a complex result and for the factor 1 / N. Without either, the ones
  // come back as real values of 64.
  ASSERT_TRUE(a.IFFT(false, false));
  EXPECT_FALSE(a.mIsComplex);
  for (long i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(a.mData[i], 64);
}

// A plane wave exp(2πi(kx x/nx + ky y/ny + kz z/nz)) transforms to N at (kx, ky, kz).
TEST(Array3D, PlaneWaveTransformsToOneCoefficient) {
  // Three different sides make a mix-up of axes visible. The wave numbers 4 of 5 and 3 of 4 both
  // stand for frequency −1, so the upper half of the layout is tested too. The single peak is 6 ·
  // 5 · 4 = 120.
  const long nx = 6, ny = 5, nz = 4, kx = 2, ky = 4, kz = 3;
  TArray3D a(nx, ny, nz, kComplexArray);
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        const double phase = 2 * std::numbers::pi * (double(kx * x) / nx + double(ky * y) / ny + double(kz * z) / nz);
        const long i = Index(a, x, y, z);
        a.mData[2 * i] = static_cast<float>(std::cos(phase));
        a.mData[2 * i + 1] = static_cast<float>(std::sin(phase));
      }
  ASSERT_TRUE(a.FFT());
  for (long z = 0; z < nz; ++z)
    for (long y = 0; y < ny; ++y)
      for (long x = 0; x < nx; ++x) {
        const double expected = (x == kx && y == ky && z == kz) ? nx * ny * nz : 0;
        EXPECT_NEAR(std::abs(Voxel(a, x, y, z)), expected, 1e-4);
      }
}

// Against a direct transform in double; a 16 × 1 × 5 volume is transformed whole, not its
// first row only. Parseval and the normalised round trip hold for every shape.
TEST(Array3D, TransformsMatchTheDirectSum) {
  const long shapes[][3] = {{4, 4, 4}, {5, 4, 3}, {16, 1, 5}, {16, 1, 1}, {16, 8, 1}};
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2]);
    TArray3D a = ComplexVolume(s[0], s[1], s[2], 7);
    const TArray3D original(a);
    // The direct sum has to be taken before FFT, which overwrites the volume with its transform.
    const auto expected = DirectDft3D(a, -1);
    ASSERT_TRUE(a.FFT());
    double energyBefore = 0, energyAfter = 0;
    for (long i = 0; i < a.mCount; ++i) {
      EXPECT_NEAR(a.mData[2 * i], expected[i].real(), 2e-4);
      EXPECT_NEAR(a.mData[2 * i + 1], expected[i].imag(), 2e-4);
      energyBefore += std::norm(cd(Voxel(original, i, 0, 0)));
      energyAfter += std::norm(cd(Voxel(a, i, 0, 0)));
    }
    // Parseval for an unnormalised transform: the summed squares grow by the factor N, so the
    // energy afterwards is divided by the count before it is compared.
    EXPECT_NEAR(energyAfter / a.mCount, energyBefore, 1e-4 * energyBefore);
    // Summed from the spectrum while it is still in the array. It lacks the factor 1 / N that
    // IFFT(true, true) applies, hence the division by the count below.
    const auto inverse = DirectDft3D(a, +1);
    ASSERT_TRUE(a.IFFT(true, true));
    EXPECT_EQ(a.mStorageMode, kRealSpaceStorage);
    for (long i = 0; i < a.mCount; ++i) {
      EXPECT_NEAR(a.mData[2 * i], original.mData[2 * i], 1e-5);
      EXPECT_NEAR(a.mData[2 * i + 1], original.mData[2 * i + 1], 1e-5);
      EXPECT_NEAR(a.mData[2 * i], inverse[i].real() / a.mCount, 1e-5);
    }
  }
}

// The volumes that are transformed in passes (8·2^20 voxels and more): one at the size where the
// passes begin, one of odd sides (odd planes, whose blocks lie off the plans' alignment, and a
// narrower last band of lines), one of long lines (fewer lines to a band), one of planes that
// are transformed in bands themselves, a plane to a thread, and one of such planes with short
// lines whose last band (one line) and last turn of bands on a thread are short.
const long kVolumesInPasses[][3] = {
    {256, 256, 128}, {203, 201, 207}, {16, 16, 32768}, {1024, 1024, 8}, {1025, 1025, 8}};

// Copies the raw bytes of the floats, so comparing two strings compares bit patterns: 0 and −0
// differ, which float equality would miss. The length is passed explicitly because the data
// contains zero bytes. Callers compare inside EXPECT_TRUE, so a failure does not print strings of
// 64 MiB and more.
std::string Bits(const TArray3D& a) {
  return std::string(reinterpret_cast<const char*>(a.mData), sizeof(float) * static_cast<std::size_t>(a.FloatCount()));
}

// Forward and inverse, they match FFTW's own three-dimensional plan of the whole volume.
TEST(Array3DPassesWholeVolume, LargeVolumesInPassesMatchAWholeVolumePlan) {
  for (const auto& s : kVolumesInPasses)
    for (const bool forward : {true, false}) {
      SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2] << (forward ? " forward" : " inverse"));
      TArray3D ours = ComplexVolume(s[0], s[1], s[2], 11);
      TArray3D theirs(s[0], s[1], s[2], kComplexArray);
      auto* in = reinterpret_cast<fftwf_complex*>(ours.mData);
      // FFTW expects the slowest axis first, so the sides go in as z, y, x. FFTW_ESTIMATE plans
      // without overwriting the arrays, and FFTW_PRESERVE_INPUT keeps the execution from using the
      // input as scratch space; both matter because ours is transformed from the same values
      // afterwards.
      fftwf_plan plan =
          fftwf_plan_dft_3d(int(s[2]), int(s[1]), int(s[0]), in, reinterpret_cast<fftwf_complex*>(theirs.mData),
                            forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_ESTIMATE | FFTW_PRESERVE_INPUT);
      ASSERT_NE(plan, nullptr);
      fftwf_execute(plan);
      fftwf_destroy_plan(plan);
      // The inverse is asked for without scaling, because FFTW's backward transform does not
      // divide by N either.
      ASSERT_TRUE(forward ? ours.FFT() : ours.IFFT(true, false));
      // Sums of N values of size about 0.6: each result about 0.8·sqrt(N), single-precision sums of
      // that many terms agreeing to a few 1e-6 of their size.
      double worst = 0;
      for (long i = 0; i < ours.FloatCount(); ++i)
        worst = std::max(worst, double(std::fabs(ours.mData[i] - theirs.mData[i])));
      // For 256 × 256 × 128 voxels the root of the count is about 2896, so the largest single
      // difference may be about 0.29.
      EXPECT_LT(worst, 1e-4 * std::sqrt(double(ours.mCount)));
    }
}

// The passes give the same bits on one, two and four threads, and inside another loop's blocks
// (where they run on the block's thread); a volume just below their size gives the bits of its
// whole kept plan, as before.
TEST(Array3DPassesThreads, VolumesGiveTheSameBitsOnOneTwoAndFourThreads) {
  for (const auto& s : kVolumesInPasses) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2]);
    const TArray3D input = ComplexVolume(s[0], s[1], s[2], 5);
    // The forward transform and the normalised inverse, whose scaling goes with the last pass.
    const auto transformed = [&] {
      // Works on a copy, since the lambda runs several times, partly at the same time, on one
      // shared input. The bits after the forward step are kept as well, so an error there cannot
      // be hidden by the inverse.
      TArray3D a(input);
      EXPECT_TRUE(a.FFT());
      std::string bits = Bits(a);
      EXPECT_TRUE(a.IFFT(true, true));
      return bits + Bits(a);
    };
    std::string one;
    // The run on one thread is the reference for the other runs.
    numeric::RunOnOneThread([&] { one = transformed(); });
    for (const long threads : {2L, 4L}) {
      std::string many;
      numeric::RunOnThreads(threads, [&] { many = transformed(); });
      EXPECT_TRUE(many == one) << threads << " threads";
    }
    std::string inLoop[2];
    // Two blocks each carry out the whole transform and store it under their own block number, so
    // they write to different strings and need no lock.
    numeric::ForEachBlock(2, 1, [&](long block, long, long) { inLoop[block] = transformed(); });
    EXPECT_TRUE(inLoop[0] == one && inLoop[1] == one);
  }
  // One section less than the first volume above: 8323072 voxels against 8388608. The plan is
  // called directly on the raw buffer for comparison, past the choice that FFT makes by size.
  TArray3D below = ComplexVolume(256, 256, 127, 5);
  TArray3D whole(below);
  ASSERT_TRUE(TFftPlan::Transform(whole.mData, {256, 256, 127}, FftDirection::kForward));
  ASSERT_TRUE(below.FFT());
  EXPECT_TRUE(Bits(below) == Bits(whole));
}

// The normalised inverse is the unnormalised one with every value multiplied by 1 / N afterwards,
// bit for bit, whether the volume goes in passes (the product taken in the last pass) or whole,
// complex or its real parts kept.
TEST(Array3DPassesScaling, NormalisedInverseIsTheInverseScaledAfterwards) {
  // The first two shapes exceed 8388608 voxels and go in passes; the last, with 60 voxels, is
  // transformed whole.
  const long shapes[][3] = {{203, 201, 207}, {1025, 1025, 8}, {5, 4, 3}};
  for (const auto& s : shapes)
    for (const bool keepComplex : {true, false}) {
      SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2] << " complex " << keepComplex);
      TArray3D normalised = ComplexVolume(s[0], s[1], s[2], 3);
      TArray3D scaledAfter(normalised);
      ASSERT_TRUE(normalised.IFFT(keepComplex, true));
      ASSERT_TRUE(scaledAfter.IFFT(keepComplex, false));
      // The factor is computed in double and rounded to float once. Bitwise equality depends on
      // this: dividing by N, or rounding in another order, can change the last bit of a product.
      const auto factor = static_cast<float>(1.0 / (static_cast<double>(s[0]) * s[1] * s[2]));
      // FloatCount follows the result type, two floats per voxel when it stays complex and one
      // when only the real parts are kept.
      for (long i = 0; i < scaledAfter.FloatCount(); ++i) scaledAfter.mData[i] *= factor;
      EXPECT_TRUE(Bits(normalised) == Bits(scaledAfter));
      EXPECT_EQ(normalised.mIsComplex, keepComplex);
    }
}

TEST(Array3D, StorageConversionsAreExactInversePermutations) {
  {
    TArray3D a(4, 4, 4);
    // In an even size of 4 the centre is index 2, and the conversion moves it to the origin.
    Real(a, 2, 2, 2) = 1;
    a.ConvertToReciprocalSpaceStorage();
    EXPECT_EQ(Real(a, 0, 0, 0), 1);
    a.ConvertToReciprocalSpaceStorage();  // already there: nothing moves
    EXPECT_EQ(Real(a, 0, 0, 0), 1);
    a.ConvertToRealSpaceStorage();
    EXPECT_EQ(Real(a, 2, 2, 2), 1);
  }
  {
    // An odd size needs its own check because the shifts differ in the two directions: for 5 the
    // centre 2 goes to 0, while index 0 goes to −2, which wraps to 3.
    TArray3D a(5, 5, 5);
    Real(a, 2, 2, 2) = 1;
    Real(a, 0, 0, 0) = 2;
    a.ConvertToReciprocalSpaceStorage();
    EXPECT_EQ(Real(a, 0, 0, 0), 1);
    EXPECT_EQ(Real(a, 3, 3, 3), 2);
  }
  // Every voxel moves (the Nyquist planes included) and comes back, odd and even sizes, both types.
  const long shapes[][3] = {{4, 4, 4}, {5, 4, 3}, {16, 1, 5}, {3, 7, 2}};
  for (const auto& s : shapes)
    for (bool complex : {false, true}) {
      SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " x " << s[2] << " complex " << complex);
      TArray3D a = ComplexVolume(s[0], s[1], s[2], 11);
      if (!complex) a.MakeReal();
      const TArray3D original(a);
      a.ConvertToReciprocalSpaceStorage();
      // The expected target of index x is x − n/2, wrapped into the range: for n = 4 index 0 lands
      // on 2, for n = 5 on 3.
      for (long z = 0; z < s[2]; ++z)
        for (long y = 0; y < s[1]; ++y)
          for (long x = 0; x < s[0]; ++x)
            EXPECT_EQ(Voxel(a, numeric::WrapIndex(x - s[0] / 2, s[0]), numeric::WrapIndex(y - s[1] / 2, s[1]),
                            numeric::WrapIndex(z - s[2] / 2, s[2])),
                      Voxel(original, x, y, z));
      // Setting the mode by hand makes the way back start from the Fourier layout whatever the
      // field held, since a conversion to the current layout moves nothing.
      a.mStorageMode = kReciprocalSpaceStorage;
      a.ConvertToRealSpaceStorage();
      for (long i = 0; i < a.FloatCount(); ++i) EXPECT_EQ(a.mData[i], original.mData[i]);
    }
}

TEST(Array3D, ConvertStorageMirrorsYAndZ) {
  TArray3D a(4, 4, 1);
  // x is shifted and y is shifted and mirrored. (3, 2) lies at +1, 0 from the centre and goes to
  // (1, 0); (2, 3) lies at 0, +1 and goes to y = −1, which wraps to 3.
  Real(a, 3, 2, 0) = 1;
  Real(a, 2, 3, 0) = 2;
  a.ConvertStorage(kReciprocalSpaceStorage);
  EXPECT_EQ(Real(a, 1, 0, 0), 1);
  EXPECT_EQ(Real(a, 0, 3, 0), 2);
  EXPECT_EQ(a.mStorageMode, kReciprocalSpaceStorage);
  // Complex arrays move whole elements, and the two modes are inverse to each other.
  TArray3D c = ComplexVolume(5, 3, 4, 5);
  const TArray3D original(c);
  c.ConvertStorage(kReciprocalSpaceStorage);
  // In the odd width of 5 the origin is filled from x = 3, where ConvertToReciprocalSpaceStorage
  // takes the centre 2. The two conversions therefore must not be mixed on one array.
  EXPECT_EQ(Voxel(c, 0, 0, 0), Voxel(original, numeric::WrapIndex(-2, 5), 1, 2));
  c.ConvertStorage(kRealSpaceStorage);
  for (long i = 0; i < c.FloatCount(); ++i) EXPECT_EQ(c.mData[i], original.mData[i]);
}

}  // namespace
