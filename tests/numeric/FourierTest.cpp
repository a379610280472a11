/*
 * Tests the two-dimensional Fourier transforms, both as TArray methods and as functions on bare
 * float blocks, along with the storage layouts and radial profiles that go with them. Results are
 * held against a direct sum in double precision, closed forms, a second implementation or the
 * original input. The transforms work in place on interleaved real and imaginary floats, so a test
 * that needs the input again keeps its own copy. Forward transforms use exp(−2πi…) and are
 * unscaled; an array's inverse divides by W·H only on request. An array also carries a storage
 * mode, which the transforms and layout conversions change along with the data.
 */
#include "ArrayTestSupport.h"

#include "numeric/FloatBlock.h"
#include "numeric/FourierTransforms.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using namespace numeric_test;
using Complexes = std::vector<std::complex<float>>;

// The reference sum runs in double precision, so that its own rounding stays far below the 2e-6
// allowed to the float transforms.
std::vector<std::complex<double>> Widen(const Complexes& values) {
  return {values.begin(), values.end()};
}

// |a − b| over all elements against the largest reference magnitude.
double RelativeError(const TArray& a, const std::vector<std::complex<double>>& expected) {
  // The tiny starting scale keeps the division defined when the reference is zero throughout; any
  // real error then gives a huge ratio and still fails.
  double worst = 0, scale = 1e-30;
  for (std::size_t n = 0; n < expected.size(); ++n) {
    // Element n is the float pair at 2n and 2n + 1, so the array must be complex and hold at least
    // as many elements as the reference.
    const std::complex<double> got(a.mData[2 * n], a.mData[2 * n + 1]);
    worst = std::max(worst, std::abs(got - expected[n]));
    scale = std::max(scale, std::abs(expected[n]));
  }
  return worst / scale;
}

struct Size {
  long width, height;
};

// The transforms against the direct sum, for power-of-two sizes (2×2, 4×4, 8×16, 16×8) and others
// (one row, one column, odd and mixed sizes).
TEST(FourierTest, TransformsMatchTheDirectSumInBothDirections) {
  const Size sizes[] = {{4, 4}, {6, 4}, {5, 7}, {1, 8}, {8, 1}, {2, 2}, {8, 16}, {16, 8}, {3, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const Complexes input = Pattern(s.width * s.height, 11);
    TArray forward = ComplexArray(s.width, s.height, input);
    forward.FFT();
    EXPECT_EQ(forward.mStorageMode, kReciprocalSpaceStorage);
    EXPECT_LT(RelativeError(forward, DirectDft(Widen(input), s.width, s.height, -1)), 2e-6);

    TArray inverse = ComplexArray(s.width, s.height, input);
    // Only the mode label is set and no data moves: the same pattern is now read as a spectrum,
    // which is what the inverse starts from.
    inverse.mStorageMode = kReciprocalSpaceStorage;
    // The first flag keeps the result complex, which RelativeError needs; the second, false,
    // leaves out the division by W·H, as in the direct sum.
    inverse.IFFT(true, false);
    EXPECT_EQ(inverse.mStorageMode, kRealSpaceStorage);
    EXPECT_LT(RelativeError(inverse, DirectDft(Widen(input), s.width, s.height, +1)), 2e-6);
  }
}

TEST(FourierTest, OnesTransformToASingleUnscaledPeakAndBack) {
  TArray a(4, 4);
  a = 1.0f;
  a.FFT();
  ASSERT_TRUE(a.mIsComplex);
  for (long n = 0; n < 16; ++n) {
    // The zero-frequency element is the plain sum of the input, sixteen ones, and elsewhere the
    // terms cancel.
    EXPECT_FLOAT_EQ(a.mData[2 * n], n == 0 ? 16 : 0);
    EXPECT_FLOAT_EQ(a.mData[2 * n + 1], 0);
  }
  // Copied before the inverse overwrites the spectrum, so that both scalings start from the same
  // data: a comes back as 1 with division by 16, b as 16 without it.
  TArray b(a);
  a.IFFT(false, true);
  EXPECT_FALSE(a.mIsComplex);
  ExpectFloatsNear(a, std::vector<float>(16, 1.0f), 1e-6);
  b.IFFT(false, false);
  ExpectFloatsNear(b, std::vector<float>(16, 16.0f), 1e-5);
}

TEST(FourierTest, ClosedForms) {
  constexpr long kW = 64, kH = 32;
  // A delta at (x0, y0) transforms to exp(−2πi(u x0/W + v y0/H)), of modulus 1.
  {
    // The closed form holds only if the new array starts as zero everywhere but at the one element
    // set below.
    TArray a(kW, kH);
    *a.GetDataHK(5, 3) = 1;
    a.FFT();
    for (long v = 0; v < kH; ++v)
      for (long u = 0; u < kW; ++u) {
        // For example, u = 32 and v = 0 give −2π · 2.5 = −5π, so the real part is −1 and the
        // imaginary part 0.
        const double phase = -2 * std::numbers::pi * (5.0 * u / kW + 3.0 * v / kH);
        ASSERT_NEAR(*a.GetRealHK(u, v), std::cos(phase), 1e-5);
        ASSERT_NEAR(*a.GetImagHK(u, v), std::sin(phase), 1e-5);
      }
  }
  // A plane wave exp(+2πi(u0 x/W + v0 y/H)) transforms to W·H at (u0, v0) and 0 elsewhere; a
  // negative frequency lands at the wrapped index. For a power-of-two width and another.
  for (const long width : {kW, 48L}) {
    SCOPED_TRACE(width);
    // The column u0 = −3 wraps to width − 3: 61 for width 64 and 45 for width 48.
    const long u0 = -3, v0 = 7;
    TArray a(width, kH, kComplexArray);
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < width; ++x) {
        // The products are whole numbers, so they are cast before dividing; integer division would
        // cut the phase down to whole turns.
        const double phase = 2 * std::numbers::pi * (static_cast<double>(u0 * x) / width + static_cast<double>(v0 * y) / kH);
        *a.GetRealHK(x, y) = static_cast<float>(std::cos(phase));
        *a.GetImagHK(x, y) = static_cast<float>(std::sin(phase));
      }
    a.FFT();
    for (long v = 0; v < kH; ++v)
      for (long u = 0; u < width; ++u) {
        const bool peak = u == width + u0 && v == v0;
        // The peak is 2048 for width 64 and 1536 for width 48, so the absolute tolerance is about
        // one part in a million of it.
        ASSERT_NEAR(*a.GetRealHK(u, v), peak ? width * kH : 0, 2e-3);
        ASSERT_NEAR(*a.GetImagHK(u, v), 0, 2e-3);
      }
  }
  // A Gaussian exp(−r²/2σ²) centred on the origin (periodically) transforms to
  // 2πσ² exp(−2π²σ²((u/W)² + (v/H)²)), σ = 3 pixels, real and positive.
  {
    // The closed form belongs to an unbounded Gaussian. It fits here because at 16 pixels, half
    // the height, the value has dropped to exp(−256/18), about 7e-7, so the periodic copies hardly
    // overlap. A much larger sigma would break the 1e-4 tolerance.
    const double sigma = 3;
    TArray a(kW, kH);
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x) {
        // Distances are taken to the nearest periodic copy of the origin: x = 63 counts as −1.
        const double dx = x < kW / 2 ? x : x - kW, dy = y < kH / 2 ? y : y - kH;
        *a.GetDataHK(x, y) = static_cast<float>(std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
      }
    a.FFT();
    for (long v = 0; v < kH; ++v)
      for (long u = 0; u < kW; ++u) {
        // Indices past the middle stand for negative frequencies, u = 63 for −1/64. The middle one
        // may take either sign, as only its square is used.
        const double fu = (u <= kW / 2 ? u : u - kW) / static_cast<double>(kW);
        const double fv = (v <= kH / 2 ? v : v - kH) / static_cast<double>(kH);
        const double expected = 2 * std::numbers::pi * sigma * sigma *
                                std::exp(-2 * std::numbers::pi * std::numbers::pi * sigma * sigma * (fu * fu + fv * fv));
        ASSERT_NEAR(*a.GetRealHK(u, v), expected, 1e-4);
        ASSERT_NEAR(*a.GetImagHK(u, v), 0, 1e-4);
      }
  }
}

TEST(FourierTest, ParsevalHoldsThroughBothEngines) {
  // One size has power-of-two sides and the other does not.
  for (const Size s : {Size{32, 64}, Size{30, 42}}) {
    SCOPED_TRACE(s.width);
    TArray a = ComplexArray(s.width, s.height, Pattern(s.width * s.height, 3));
    const double before = a.VectorLength() * a.VectorLength();
    a.FFT();
    const double after = a.VectorLength() * a.VectorLength();
    // An unscaled forward transform multiplies the sum of squares by W·H, 2048 for the first size,
    // so that factor is divided out before comparing.
    EXPECT_NEAR(after / (static_cast<double>(s.width) * s.height), before, 1e-5 * before);
  }
}

TEST(FourierTest, RoundTripsGiveBackTheInput) {
  // The long sides lie just below, at and just above 2048, and 1 × 1 is the smallest case, where
  // the transform leaves its one value alone.
  const Size sizes[] = {{256, 128}, {2, 2}, {2047, 3}, {5, 2049}, {2049, 1}, {2048, 2}, {1, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const Complexes input = Pattern(s.width * s.height, 5);
    TArray a = ComplexArray(s.width, s.height, input);
    a.FFT();
    a.IFFT(true, true);
    double worst = 0;
    for (long n = 0; n < a.mCount; ++n)
      worst = std::max(worst, static_cast<double>(std::abs(
                                  std::complex<float>(a.mData[2 * n], a.mData[2 * n + 1]) - input[n])));
    EXPECT_LT(worst, 1e-5);
  }
}

TEST(FourierTest, BothEnginesAgreeOnPowerOfTwoSizes) {
  // The sides are powers of two above 1, since FFT2DComplex turns down others, as BareBlockTest
  // shows.
  for (const Size s : {Size{64, 32}, Size{16, 16}, Size{2, 8}}) {
    SCOPED_TRACE(s.width);
    const Complexes input = Pattern(s.width * s.height, 9);
    TArray platform = ComplexArray(s.width, s.height, input);
    TArray fftw = ComplexArray(s.width, s.height, input);
    platform.FFT();
    fftw.FFTW();
    // The cast relies on std::complex<float> being laid out as two adjacent floats, real part
    // first.
    EXPECT_LT(RelativeError(platform, Widen(Complexes(reinterpret_cast<std::complex<float>*>(fftw.mData),
                                                       reinterpret_cast<std::complex<float>*>(fftw.mData) + fftw.mCount))),
              1e-6);
    platform.IFFT(true, true);
    fftw.IFFTW(true, true);
    ExpectFloatsNear(platform, Floats(fftw), 1e-6);
  }
}

TEST(FourierTest, AutoCorrelationIsOneAtZeroShift) {
  for (const Size s : {Size{16, 8}, Size{9, 6}}) {
    SCOPED_TRACE(s.width);
    std::vector<float> values(s.width * s.height);
    // The values cycle through −1.5, 0.5, 2.5, −0.5 and 1.5, so both signs occur.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>((i * 7) % 5) - 1.5f;
    TArray a = RealArray(s.width, s.height, values);
    a.AutoCorrelation();
    EXPECT_FALSE(a.mIsComplex);
    EXPECT_EQ(a.mStorageMode, kRealSpaceStorage);
    EXPECT_NEAR(a.mData[0], 1.0, 1e-6);
    // No shift can match the array better than zero shift does, so once the peak is normalised to
    // 1 it bounds the rest; the margin allows for rounding.
    for (long n = 1; n < a.mCount; ++n) EXPECT_LE(a.mData[n], 1.0 + 1e-6);
  }
}

// Element (h, k) of a width × height real array holding h + 100 k, to follow where each goes.
TArray Labelled(long width, long height) {
  // Labels stay distinct only while the width is at most 100; element (3, 2) holds 203.
  TArray a(width, height);
  for (long k = 0; k < height; ++k)
    for (long h = 0; h < width; ++h) *a.GetDataHK(h, k) = static_cast<float>(h + 100 * k);
  return a;
}

TEST(StorageLayoutTest, ConversionsAreInverseFullPermutations) {
  for (const Size s : {Size{4, 4}, Size{5, 3}, Size{6, 7}, Size{1, 4}}) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    // Halves round down, so 5 × 3 gives hx = 2 and hy = 1, and the element that moves to (0, 0) is
    // the one labelled 102.
    const long hx = s.width / 2, hy = s.height / 2;
    TArray a = Labelled(s.width, s.height);
    a.ConvertToReciprocalSpaceStorage();
    EXPECT_EQ(a.mStorageMode, kReciprocalSpaceStorage);
    EXPECT_EQ(*a.GetDataHK(0, 0), hx + 100 * hy);
    for (long k = 0; k < s.height; ++k)
      for (long h = 0; h < s.width; ++h)
        EXPECT_EQ(*a.GetDataHK(h, k), (h + hx) % s.width + 100 * ((k + hy) % s.height));
    const std::vector<float> once = Floats(a);
    // The array is already in this mode, so a second conversion must leave the data alone rather
    // than shift it again.
    a.ConvertToReciprocalSpaceStorage();
    EXPECT_EQ(Floats(a), once);

    // Going back needs the complementary shift on odd sides: width 5 moves by 2 one way and by 3
    // the other. Repeating the forward shift would restore only even sides.
    a.ConvertToRealSpaceStorage();
    EXPECT_EQ(a.mStorageMode, kRealSpaceStorage);
    EXPECT_EQ(Floats(a), Floats(Labelled(s.width, s.height)));
  }
}

TEST(StorageLayoutTest, CentredSpectrumKeepsTheNyquistRowAndColumn) {
  // A plane wave at the Nyquist frequency in x (−W/2) and frequency 1 in y: its peak sits in
  // column W/2 of the transform and must land in column 0 of the centred spectrum, row H/2 + 1.
  constexpr long kW = 8, kH = 6;
  TArray a(kW, kH, kComplexArray);
  for (long y = 0; y < kH; ++y)
    for (long x = 0; x < kW; ++x) {
      const double phase = 2 * std::numbers::pi * (-0.5 * x + static_cast<double>(y) / kH);
      *a.GetRealHK(x, y) = static_cast<float>(std::cos(phase));
      *a.GetImagHK(x, y) = static_cast<float>(std::sin(phase));
    }
  a.FFT();
  // Replaces each complex value by its squared modulus and centres the spectrum, so the peak of 48
  // becomes 48² = 2304.
  a.Intensity(true);
  EXPECT_EQ(a.mStorageMode, kRealSpaceStorage);
  EXPECT_NEAR(*a.GetDataHK(0, kH / 2 + 1), kW * kH * kW * kH, 1e-1);
  double total = 0;
  for (long n = 0; n < a.mCount; ++n) total += a.mData[n];
  // Intensities cannot be negative, so a total equal to the peak means that the other elements
  // hold next to nothing.
  EXPECT_NEAR(total, kW * kH * kW * kH, 1.0);
}

TEST(StorageLayoutTest, ConvertStorageMirrorsRows) {
  TArray a(4, 4);
  *a.GetDataHK(0, 0) = 1;
  *a.GetDataHK(0, 1) = 2;
  // Columns shift by half the width but rows run backwards: the 2 in row 1 goes to row 2 − 1 = 1,
  // where a plain half shift would put it in row 3.
  a.ConvertStorage(kReciprocalSpaceStorage);
  EXPECT_EQ(a.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(*a.GetDataHK(2, 2), 1);
  EXPECT_EQ(*a.GetDataHK(2, 1), 2);
  // For even sizes the two modes are the same permutation and each undoes itself.
  a.ConvertStorage(kRealSpaceStorage);
  EXPECT_EQ(*a.GetDataHK(0, 0), 1);
  EXPECT_EQ(*a.GetDataHK(0, 1), 2);
  // For an odd width the two modes undo each other.
  TArray odd = Labelled(5, 4);
  // With width 5 one mode must shift by 2 and the other by 3, as applying the same shift twice
  // would leave the columns displaced.
  odd.ConvertStorage(kRealSpaceStorage);
  odd.ConvertStorage(kReciprocalSpaceStorage);
  EXPECT_EQ(Floats(odd), Floats(Labelled(5, 4)));
}

TEST(BareBlockTest, PlatformTransformRefusesAndScalesItsInverse) {
  // An 8 × 8 complex image takes 128 floats; the four spare ones let the later part start 16 bytes
  // into the block.
  TFloatBlock block = MakeFloatBlock(2 * 64 + 4);
  for (int i = 0; i < 2 * 64 + 4; ++i) block[i] = static_cast<float>(i % 7);
  const std::vector<float> before(block.get(), block.get() + 2 * 64 + 4);
  // Each of the four calls breaks one condition: a side of 1, a side that is no power of two, a
  // start only 4 bytes past the block's alignment, and a direction that is neither 1 nor −1. Each
  // must return −50 and leave the data as it was.
  EXPECT_EQ(FFT2DComplex(block.get(), 1, 8, 1), -50);
  EXPECT_EQ(FFT2DComplex(block.get(), 6, 8, 1), -50);
  EXPECT_EQ(FFT2DComplex(block.get() + 1, 8, 8, 1), -50);
  EXPECT_EQ(FFT2DComplex(block.get(), 8, 8, 0), -50);
  EXPECT_EQ(std::vector<float>(block.get(), block.get() + 2 * 64 + 4), before);

  // 16-byte aligned but not 64: planned for any alignment.
  float* data = block.get() + 4;
  ASSERT_EQ(FFT2DComplex(data, 8, 8, 1), 0);
  ASSERT_EQ(FFT2DComplex(data, 8, 8, -1), 0);
  // Getting the input back without dividing here shows that the two directions together already
  // include the factor 1/64. The index is offset by 4 because data starts there.
  for (int i = 0; i < 2 * 64; ++i) EXPECT_NEAR(data[i], before[i + 4], 1e-5);
}

TEST(BareBlockTest, FftwAndRadix2AgreeWithTheDirectSum) {
  for (const Size s : {Size{8, 4}, Size{1, 16}, Size{4, 1}}) {
    SCOPED_TRACE(testing::Message() << s.width << " x " << s.height);
    const Complexes input = Pattern(s.width * s.height, 4);
    for (const int sign : {-1, 1}) {
      TArray viaFftw = ComplexArray(s.width, s.height, input);
      TArray viaRadix2 = ComplexArray(s.width, s.height, input);
      ASSERT_TRUE(sign < 0 ? FFTW(viaFftw.mData, s.width, s.height) : IFFTW(viaFftw.mData, s.width, s.height));
      // fft2d takes the direction with the opposite sign to the exponent: 1 for the forward
      // transform, whose exponent is negative.
      fft2d(viaRadix2.mData, s.width, s.height, -sign);
      const auto expected = DirectDft(Widen(input), s.width, s.height, sign);
      EXPECT_LT(RelativeError(viaFftw, expected), 2e-6);
      EXPECT_LT(RelativeError(viaRadix2, expected), 2e-6);
    }
  }
}

TEST(BareBlockTest, AnImpossiblePlanIsReportedAndNothingRuns) {
  MessageCapture capture;
  float value[2] = {1, 2};
  // A width of 2^33 does not fit a 32-bit int, and the constant itself needs a 64-bit long. The
  // two-float buffer is enough only because the call must give up before touching the data.
  EXPECT_FALSE(FFTW(value, 1L << 33, 1));
  ASSERT_EQ(capture.Messages().size(), 1u);
  EXPECT_NE(capture.Messages()[0].find("could not be set up"), std::string::npos);
  EXPECT_EQ(value[0], 1);
}

TEST(BareBlockTest, RadialProfiles) {
  constexpr long kN = 8;
  // Entry r is the value at r pixels from the centre, which lies at column 4, row 4.
  const float profile[kN / 2 + 1] = {10, 8, 6, 4, 2};
  float image[kN * kN];
  // −1 occurs nowhere in the profile, so it marks the elements that were not written.
  std::fill_n(image, kN * kN, -1.0f);
  SetHalfPlane(image, kN, kN, profile);
  EXPECT_EQ(image[0], -1);                        // left half untouched
  EXPECT_EQ(image[kN / 2 + kN * (kN / 2)], 10);   // centre
  EXPECT_EQ(image[kN / 2 + 2 + kN * (kN / 2)], 6);
  // The radius √2 falls between entries 1 and 2 and is interpolated linearly: 8 − 2 · 0.414 =
  // 7.17, the same as 10 − 2√2.
  EXPECT_NEAR(image[kN / 2 + 1 + kN * (kN / 2 + 1)], 10 - 2 * std::sqrt(2.0f), 1e-5);
  EXPECT_EQ(image[kN - 1], 0);                    // beyond radius 3

  SetBothPlanes(image, kN, kN, profile, false);
  EXPECT_EQ(image[0], 0);
  EXPECT_EQ(image[kN / 2 - 2 + kN * (kN / 2)], 6);
  // With the last flag true, elements beyond radius 3 take the profile's value there, 4, instead
  // of 0; the corners, at radii of about 5.7 and 4.2, show it.
  SetBothPlanes(image, kN, kN, profile, true);
  EXPECT_EQ(image[0], profile[3]);
  EXPECT_EQ(image[kN * kN - 1], profile[3]);
}

}  // namespace
