// Array statistics against direct computation in double precision, the cache rules, fractional
// regions, the median and sorting, the dot product and the azimuthal averages.

#include "ArrayTestSupport.h"

#include "numeric/ArrayStatistics.h"
#include "numeric/Rounding.h"
#include "numeric/ShellSort.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using namespace numeric_test;

// Values of a pattern: −1 .. 1, real parts of Pattern.
TArray RealPattern(long width, long height, unsigned seed) {
  const auto z = Pattern(width * height, seed);
  std::vector<float> values(z.size());
  for (std::size_t n = 0; n < z.size(); ++n) values[n] = z[n].real();
  return RealArray(width, height, values);
}

// Direct statistics of the values of elements (l, k), rows r0..r1−1 and columns c0..c1−1.
struct Direct {
  double min = 1e300, max = -1e300, mean = 0, stdv = 0, rms = 0;
};

Direct DirectStatistics(const TArray& a, long r0, long r1, long c0, long c1) {
  std::vector<double> v;
  for (long k = r0; k < r1; ++k)
    for (long l = c0; l < c1; ++l) {
      const long n = l + k * a.mWidth;
      v.push_back(a.mIsComplex ? std::hypot(double{a.mData[2 * n]}, double{a.mData[2 * n + 1]}) : a.mData[n]);
    }
  Direct d;
  for (double x : v) {
    d.min = std::min(d.min, x);
    d.max = std::max(d.max, x);
    d.mean += x / static_cast<double>(v.size());
    d.rms += x * x / static_cast<double>(v.size());
  }
  for (double x : v) d.stdv += (x - d.mean) * (x - d.mean) / static_cast<double>(v.size());
  d.stdv = std::sqrt(d.stdv);
  d.rms = std::sqrt(d.rms);
  return d;
}

TEST(StatisticsTest, WholeArrayAndRegionsAgreeWithDirectComputation) {
  // Regions by truncation: {0.25, 0.25, 0.75, 0.75} of 10 × 10 is rows and columns 2 to 6;
  // {0.1, 0.3, 0.95, 0.8} of 10 × 7 is rows 0 (0.7 truncated) to 5, columns 3 to 7.
  struct Case {
    long width, height;
    bool complex;
    FRect rect;
    long r0, r1, c0, c1;
  };
  const Case cases[] = {
      {10, 10, false, {0.25f, 0.25f, 0.75f, 0.75f}, 2, 7, 2, 7},
      {10, 7, false, {0.1f, 0.3f, 0.95f, 0.8f}, 0, 6, 3, 8},
      {10, 10, true, {0.25f, 0.25f, 0.75f, 0.75f}, 2, 7, 2, 7},
      {6, 9, true, {-0.5f, 0.5f, 2.0f, 1.0f}, 0, 9, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.complex ? " complex" : " real"));
    TArray a = c.complex ? ComplexArray(c.width, c.height, Pattern(c.width * c.height, 7))
                         : RealPattern(c.width, c.height, 7);
    const Direct region = DirectStatistics(a, c.r0, c.r1, c.c0, c.c1);
    EXPECT_NEAR(a.Min(&c.rect), region.min, 1e-6);
    EXPECT_NEAR(a.Max(&c.rect), region.max, 1e-6);
    EXPECT_NEAR(a.Mean(&c.rect), region.mean, 1e-6);
    // Deviation and root mean square divide by the number of elements in the region.
    EXPECT_NEAR(a.Stdv(&c.rect), region.stdv, 1e-6);
    EXPECT_NEAR(a.RMS(&c.rect), region.rms, 1e-6);
    EXPECT_EQ(a.mMean, TArray::kNotComputed);  // regions never write the cache
    EXPECT_EQ(a.mStdDev, TArray::kNotComputed);

    const Direct whole = DirectStatistics(a, 0, c.height, 0, c.width);
    EXPECT_NEAR(a.Min(), whole.min, 1e-6);
    EXPECT_NEAR(a.Max(), whole.max, 1e-6);
    EXPECT_NEAR(a.Mean(), whole.mean, 1e-6);
    EXPECT_NEAR(a.Stdv(), whole.stdv, 1e-6);
    EXPECT_NEAR(a.RMS(), whole.rms, 1e-6);
    EXPECT_NEAR(a.Sum(), whole.mean * static_cast<double>(a.mCount), 1e-4);
    const FRect all{0, 0, 1, 1};
    EXPECT_NEAR(a.Mean(&all), whole.mean, 1e-6);
  }
}

TEST(StatisticsTest, CacheRules) {
  TArray a = RealArray(3, 1, {1, 2, 6});
  EXPECT_EQ(a.Max(), 6);
  EXPECT_EQ(a.Mean(), 3);
  const double stdv = a.Stdv();
  EXPECT_NEAR(stdv, std::sqrt(14.0 / 3.0), 1e-6);
  EXPECT_EQ(a.Min(), 1);

  a.mData[0] = -5;
  a.mData[2] = 10;
  EXPECT_EQ(a.Min(), -5);  // the minimum is always recomputed
  EXPECT_EQ(a.Max(), 6);   // the others come from the cache until it is reset
  EXPECT_EQ(a.Mean(), 3);
  EXPECT_EQ(a.Stdv(), stdv);
  const FRect all{0, 0, 1, 1};
  EXPECT_EQ(a.Max(&all), 10);  // a region reads the data, not the cache
  EXPECT_EQ(a.mMax, 6.0f);

  a.ResetStatistics();
  EXPECT_EQ(a.Max(), 10);
  EXPECT_FLOAT_EQ(static_cast<float>(a.Mean()), 7.0f / 3.0f);
  long x = -1, y = -1;
  EXPECT_EQ(a.Min(&x, &y), -5);
  EXPECT_EQ(a.mMin, -5.0f);
}

TEST(StatisticsTest, EmptyRegionsGiveTheNeutralValues) {
  TArray a = ComplexArray(4, 4, Pattern(16, 3));
  const FRect empty{0.5f, 0.5f, 0.5f, 1.0f};
  EXPECT_EQ(a.Min(&empty), 1e20f);
  EXPECT_EQ(a.Max(&empty), -1e20f);
  EXPECT_TRUE(std::isnan(a.Mean(&empty)));
  EXPECT_EQ(a.Stdv(&empty), 0);
  EXPECT_EQ(a.RMS(&empty), 0);
  EXPECT_EQ(a.CMin(&empty).re, 1e20f);
  EXPECT_EQ(a.CMin(&empty).im, 1e20f);
  EXPECT_EQ(a.CMax(&empty).im, -1e20f);
  EXPECT_TRUE(std::isnan(a.CMean(&empty).re) && std::isnan(a.CMean(&empty).im));
  EXPECT_EQ(a.CRMS(&empty).re, 0);
  EXPECT_EQ(a.CStdv(&empty).im, 0);
  TArray none(0, 0, kComplexArray);
  EXPECT_EQ(none.Min(), 1e20f);
  EXPECT_EQ(none.Max(), -1e20f);
  EXPECT_EQ(none.CSum().re, 0);
}

TEST(StatisticsTest, ExtremePositionsTakeTheFirstInRowMajorOrder) {
  TArray flat = RealArray(3, 2, {4, 4, 4, 4, 4, 4});
  long x = -1, y = -1;
  EXPECT_EQ(flat.Max(&x, &y), 4);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  TArray twoPeaks = RealArray(3, 3, {0, 1, 0, 0, 0, 9, 9, 0, -2});
  EXPECT_EQ(twoPeaks.Max(&x, &y), 9);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(twoPeaks.mMax, 9.0f);
  EXPECT_EQ(twoPeaks.Min(&x, &y), -2);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  TArray complex = ComplexArray(2, 1, {{3, 4}, {0, -6}});
  EXPECT_EQ(complex.Max(&x, &y), 6);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(complex.Min(&x, &y), 5);
  EXPECT_EQ(x, 0);
}

TEST(StatisticsTest, ComplexPartsAreTakenSeparately) {
  TArray a = ComplexArray(2, 1, {{1, 5}, {3, -2}});
  EXPECT_EQ(a.CMin().re, 1);
  EXPECT_EQ(a.CMin().im, -2);
  EXPECT_EQ(a.CMax().re, 3);
  EXPECT_EQ(a.CMax().im, 5);
  EXPECT_EQ(a.CMean().re, 2);
  EXPECT_EQ(a.CMean().im, 1.5f);
  EXPECT_FLOAT_EQ(a.CRMS().re, std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(a.CRMS().im, std::sqrt(14.5f));
  EXPECT_FLOAT_EQ(a.CStdv().re, 1.0f);
  EXPECT_FLOAT_EQ(a.CStdv().im, 3.5f);
  EXPECT_EQ(a.CSum().re, 4);
  EXPECT_EQ(a.CSum().im, 3);
  // A region of one element of four: divided by the one element visited.
  TArray b = ComplexArray(2, 2, {{1, 1}, {2, 2}, {3, -3}, {4, 4}});
  const FRect lowerLeft{0.5f, 0, 1, 0.5f};
  EXPECT_EQ(b.CRMS(&lowerLeft).re, 3);
  EXPECT_EQ(b.CRMS(&lowerLeft).im, 3);
  EXPECT_EQ(b.CStdv(&lowerLeft).re, 0);
  // A real array reads as values with imaginary parts 0.
  TArray real = RealArray(3, 1, {2, -1, 5});
  EXPECT_EQ(real.CMin().re, -1);
  EXPECT_EQ(real.CMax().im, 0);
  EXPECT_EQ(real.CSum().re, 6);
}

TEST(StatisticsTest, MedianAndSort) {
  struct Case {
    std::vector<float> values;
    bool skipZeros;
    float median;
  };
  const Case cases[] = {
      {{3, 1, 2}, false, 2},        {{4, 1, 3, 2}, false, 2.5f}, {{0, 0, 5, 7, 9}, true, 7},
      {{-1, 0, 0, 4}, true, 0},     {{0, 0, 5, 7, 9}, false, 5}, {{0, 0, 0}, true, 0},
      {{9, 0, 2, 0, 4, 0}, true, 4}, {{}, false, 0},
  };
  for (const Case& c : cases) {
    TArray a = RealArray(static_cast<long>(c.values.size()), 1, c.values);
    EXPECT_EQ(a.Median(c.skipZeros), c.median);
    EXPECT_EQ(Floats(a), c.values);  // the median sorts a copy
  }

  TArray big = RealPattern(37, 11, 5);
  std::vector<float> expected = Floats(big);
  std::sort(expected.begin(), expected.end());
  big.Sort();
  EXPECT_EQ(Floats(big), expected);

  std::vector<float> one{5};
  numeric::sort(one.data(), 1);
  numeric::sort(nullptr, 0);
  EXPECT_EQ(one[0], 5);
}

TEST(StatisticsTest, ElementwiseMinimumAndMaximum) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  TArray a = RealArray(4, 1, {1, 5, -2, 3});
  const TArray b = RealArray(4, 1, {2, 4, nan, -3});
  TArray low(a);
  low.Min(&b);
  EXPECT_EQ(Floats(low), (std::vector<float>{1, 4, -2, -3}));
  a.Max(&b);
  EXPECT_EQ(Floats(a), (std::vector<float>{2, 5, -2, 3}));

  MessageCapture messages;
  const TArray shorter = RealArray(3, 1, {9, 9, 9});
  a.Max(&shorter);
  EXPECT_EQ(Floats(a), (std::vector<float>{2, 5, -2, 3}));
  ASSERT_EQ(messages.Messages().size(), 1u);
}

TEST(StatisticsTest, DotProduct) {
  const TArray a = RealArray(3, 1, {1, 2, 3});
  const TArray b = RealArray(3, 1, {4, -5, 6});
  EXPECT_EQ(DotProduct(&a, &b), 12);

  const auto za = Pattern(6, 1), zb = Pattern(6, 2);
  const TArray ca = ComplexArray(3, 2, za), cb = ComplexArray(3, 2, zb);
  std::complex<double> s = 0;
  for (std::size_t n = 0; n < 6; ++n)
    s += std::complex<double>(za[n]) * std::conj(std::complex<double>(zb[n]));
  EXPECT_NEAR(DotProduct(&ca, &cb), std::abs(s), 1e-5);
  EXPECT_EQ(Floats(ca), Floats(ComplexArray(3, 2, za)));
  EXPECT_EQ(DotProduct(&a, &ca), 0);  // sizes agree, types do not

  MessageCapture messages;
  const TArray longer = RealArray(4, 1, {1, 1, 1, 1});
  EXPECT_EQ(DotProduct(&a, &longer), 0);
  EXPECT_EQ(messages.Messages().size(), 1u);
}

// The ring average written from its definition: an element at u = x + y cos γ, v = y sin γ
// (x, y from the centre) is in ring round(√(u² + v²)); each ring of index below the ring count d
// averages (or sums) its values above 0; every element then takes the linear interpolation
// between the rings on either side of its radius, and 0 beyond radius d − 1. The geometry is
// taken in single precision as the array takes it, so that both agree on radii that fall exactly
// on d − 1.
std::vector<float> RingReference(const TArray& a, float gamma, bool average) {
  const float radians = DegreeToRad(gamma);
  const float c = std::cos(radians), s = std::sin(radians);
  const auto d = static_cast<long>(std::min(static_cast<float>(a.mHeight / 2) * s,
                                            static_cast<float>(a.mWidth / 2) * s) - 1);
  std::vector<double> sum(d, 0.0), count(d, 0.0);
  std::vector<float> radius(a.mCount);
  for (long i = 0; i < a.mHeight; ++i)
    for (long j = 0; j < a.mWidth; ++j) {
      const auto y = static_cast<float>(i - a.mHeight / 2);
      const float u = static_cast<float>(j - a.mWidth / 2) + y * c, v = y * s;
      const long n = j + i * a.mWidth;
      radius[n] = std::sqrt(u * u + v * v);
      const auto ring = std::lround(std::sqrt(static_cast<double>(u * u + v * v)));
      if (ring < d && a.mData[n] > 0) {
        sum[ring] += a.mData[n];
        count[ring] += 1;
      }
    }
  std::vector<float> out(a.mCount, 0.0f);
  for (long n = 0; n < a.mCount; ++n) {
    const float r = radius[n];
    if (r > static_cast<float>(d - 1)) continue;
    const auto ringValue = [&](long ring) {
      if (ring >= d) return 0.0;
      return average ? (count[ring] > 0 ? sum[ring] / count[ring] : 0.0) : sum[ring];
    };
    const double f = r - std::floor(r);
    out[n] = static_cast<float>((1 - f) * ringValue(static_cast<long>(r)) + f * ringValue(static_cast<long>(r) + 1));
  }
  return out;
}

TEST(StatisticsTest, AzimuthalAverageAndSumAgainstTheirDefinition) {
  struct Case {
    long width, height;
    float gamma;
  };
  const Case cases[] = {{8, 8, 90}, {9, 7, 90}, {8, 8, 60}, {9, 7, 60}, {16, 12, 60}};
  for (const Case& c : cases) {
    for (bool average : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.gamma
                                      << (average ? " average" : " sum"));
      // Some values negative, so that they drop out of their rings.
      TArray a = RealPattern(c.width, c.height, 21);
      a += 0.3f;
      const std::vector<float> expected = RingReference(a, c.gamma, average);
      ASSERT_TRUE(average ? a.AzimuthalAverage(c.gamma) : a.AzimuthalSum(c.gamma));
      ExpectFloatsNear(a, expected, 1e-5);
    }
  }
}

TEST(StatisticsTest, AzimuthalAverageOfAConstantAndOfNegativeRings) {
  TArray ones(8, 8);
  ones = 1.0f;
  ASSERT_TRUE(ones.AzimuthalAverage(90));
  // Ring count d = 4 − 1 = 3: 1 within radius 2 of the centre (4, 4), 0 beyond.
  for (long k = 0; k < 8; ++k)
    for (long l = 0; l < 8; ++l) {
      const double r = std::hypot(l - 4.0, k - 4.0);
      EXPECT_NEAR(*ones.GetDataHK(l, k), r <= 2 ? 1.0f : 0.0f, 1e-6) << l << ", " << k;
    }

  TArray negative(8, 8);
  negative = -1.0f;
  ASSERT_TRUE(negative.AzimuthalAverage(90));
  EXPECT_EQ(negative.Max(), 0);
  EXPECT_EQ(negative.mMax, 0.0f);

  // A complex array averages both parts over the elements of non-zero modulus.
  TArray complex(8, 8, kComplexArray);
  complex = Cmplx{2, -1};
  ASSERT_TRUE(complex.AzimuthalAverage(90));
  EXPECT_EQ(*complex.GetRealHK(4, 4), 2);
  EXPECT_EQ(*complex.GetImagHK(5, 4), -1);
  EXPECT_EQ(*complex.GetImagHK(0, 0), 0);
}

TEST(StatisticsTest, AzimuthalAverageRefusesArraysWithoutARing) {
  MessageCapture messages;
  TArray tiny = RealArray(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_FALSE(tiny.AzimuthalAverage(90));
  EXPECT_FALSE(tiny.AzimuthalSum(90));
  TArray row(16, 1);
  EXPECT_FALSE(row.AzimuthalAverage(90));
  TArray flat(16, 16);
  EXPECT_FALSE(flat.AzimuthalAverage(0));
  EXPECT_EQ(Floats(tiny), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(messages.Messages().size(), 4u);

  // One ring: only the centre lies within radius d − 1 = 0, and takes ring 0 alone.
  TArray four(4, 4);
  four = 3.0f;
  ASSERT_TRUE(four.AzimuthalAverage(90));
  EXPECT_EQ(*four.GetDataHK(2, 2), 3);
  EXPECT_EQ(four.Sum(), 3);
}

TEST(StatisticsTest, AzimuthalProfileOfAFloatImage) {
  // 6 × 4: two bins about (3, 2). Bin 0 is the centre; bin 1 holds the four neighbours and,
  // as √2 rounds to 1, the four diagonals.
  std::vector<float> values(24, 0.0f);
  const auto at = [&](long j, long i) -> float& { return values[j + i * 6]; };
  at(3, 2) = 5;
  at(4, 2) = 2;
  at(2, 2) = -4;
  at(3, 1) = 8;
  at(4, 3) = 6;  // diagonal
  at(3, 3) = 0;  // a zero takes no part
  at(0, 0) = 100;  // beyond the bins
  float profile[2] = {-1, -1};
  CalculateAzimuthalAverage(values.data(), 6, 4, profile);
  EXPECT_EQ(profile[0], 5);
  EXPECT_EQ(profile[1], (2 - 4 + 8 + 6) / 4.0f);
}

}  // namespace
