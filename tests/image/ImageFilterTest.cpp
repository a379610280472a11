// Kernel convolution of images and the real-space filters, against direct sums.

#include "ImageTestSupport.h"

#include "image/FixedKernels.h"
#include "image/ImageTypes.h"
#include "image/SelectionGeometry.h"
#include "image/TKernel.h"
#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace image_test;

namespace {

long Mod(long i, long n) { return ((i % n) + n) % n; }

TImage FilterPattern(long width, long height) {
  return ImageOf(width, height, [](long x, long y) { return static_cast<float>((x * 7 + y * 13) % 11) - 3.0f; });
}

// Σ k[i][j]·in(x − C/2 + j, y − R/2 + i), periodic, over the weight sum S when S > 0.
float Direct(const TImage& in, const TKernel& k, long x, long y) {
  double sum = 0, s = 0;
  for (long i = 0; i < k.rows; ++i)
    for (long j = 0; j < k.columns; ++j) {
      sum += k.weights[i][j] * At(in, Mod(x - k.columns / 2 + j, in.mWidth), Mod(y - k.rows / 2 + i, in.mHeight));
      s += k.weights[i][j];
    }
  return static_cast<float>(s > 0 ? sum / s : sum);
}

}  // namespace

TEST(ImageKernel, EveryFixedKernelIsTheNormalisedPeriodicCorrelation) {
  std::vector<std::function<std::unique_ptr<TKernel>()>> makers = {
      [] { return std::make_unique<TLowPassKernel3X1Light>(); },   [] { return std::make_unique<TLowPassKernel3X1Medium>(); },
      [] { return std::make_unique<TLowPassKernel3X1Heavy>(); },   [] { return std::make_unique<TLowPassKernel5X1Light>(); },
      [] { return std::make_unique<TLowPassKernel5X1Medium>(); },  [] { return std::make_unique<TLowPassKernel5X1Heavy>(); },
      [] { return std::make_unique<THighPassKernel3X1Light>(); },  [] { return std::make_unique<THighPassKernel3X1Medium>(); },
      [] { return std::make_unique<THighPassKernel3X1Heavy>(); },  [] { return std::make_unique<THighPassKernel5X1Light>(); },
      [] { return std::make_unique<THighPassKernel5X1Medium>(); }, [] { return std::make_unique<THighPassKernel5X1Heavy>(); },
      [] { return std::make_unique<TLaplacianKernel3X1>(); },      [] { return std::make_unique<TLaplacianKernel5X1>(); },
      [] { return std::make_unique<TLowPassKernel3X3Light>(); },   [] { return std::make_unique<TLowPassKernel3X3Medium>(); },
      [] { return std::make_unique<TLowPassKernel3X3Heavy>(); },   [] { return std::make_unique<THighPassKernel3X3Light>(); },
      [] { return std::make_unique<THighPassKernel3X3Medium>(); }, [] { return std::make_unique<THighPassKernel3X3Heavy>(); },
      [] { return std::make_unique<TLaplacianKernel3X3>(); },      [] { return std::make_unique<TLowPassKernel5X5Light>(); },
      [] { return std::make_unique<TLowPassKernel5X5Medium>(); },  [] { return std::make_unique<TLowPassKernel5X5Heavy>(); },
      [] { return std::make_unique<THighPassKernel5X5Light>(); },  [] { return std::make_unique<THighPassKernel5X5Medium>(); },
      [] { return std::make_unique<THighPassKernel5X5Heavy>(); },  [] { return std::make_unique<TLaplacianKernel5X5>(); },
  };
  ASSERT_EQ(makers.size(), 28u);
  const TImage source = FilterPattern(7, 6);
  for (std::size_t n = 0; n < makers.size(); ++n) {
    SCOPED_TRACE(n);
    const std::unique_ptr<TKernel> k = makers[n]();
    TImage image(source);
    image.mModified = false;
    image.SetMeanAndStandardDeviation();
    image *= *k;
    EXPECT_TRUE(image.mModified);
    EXPECT_TRUE(StatisticsNotComputed(*image.mData));
    for (long y = 0; y < 6; ++y)
      for (long x = 0; x < 7; ++x) ASSERT_NEAR(At(image, x, y), Direct(source, *k, x, y), 1e-4) << x << "," << y;
    // Both copying forms give the same pixels and leave the operand alone.
    const TImage left = *k * source;
    const TImage right = source * *k;
    for (long i = 0; i < 42; ++i) {
      EXPECT_EQ(left.Pixels()[i], image.Pixels()[i]);
      EXPECT_EQ(right.Pixels()[i], image.Pixels()[i]);
    }
    EXPECT_EQ(Floats(source), Floats(FilterPattern(7, 6)));
  }
}

// An image whose rows the correlation shares out over the cores: the direct sums at its edges and
// corners (where the periodic wrap crosses blocks of rows), and the same bits on one, two and four
// threads.
TEST(ImageKernel, ALargeImageIsCorrelatedAlikeOnAnyNumberOfThreads) {
  const long w = 300, h = 700;
  const TImage source = FilterPattern(w, h);
  const TLowPassKernel5X5Medium k;
  const auto filtered = [&](long threads) {
    TImage image(source);
    numeric::RunOnThreads(threads, [&] { image *= k; });
    return Floats(image);
  };
  const auto one = filtered(1);
  TImage image(source);
  image *= k;
  for (const long y : {0L, 1L, 217L, 218L, 435L, 436L, h - 1})
    for (const long x : {0L, 1L, 150L, w - 1})
      ASSERT_NEAR(At(image, x, y), Direct(source, k, x, y), 1e-4) << x << "," << y;
  for (const long threads : {2L, 4L}) EXPECT_EQ(filtered(threads), one) << threads << " threads";
}

TEST(ImageKernel, UserKernelsAndShortcuts) {
  // A 2 × 1 kernel a b: (a·in(x−1) + b·in(x)) / (a + b).
  TKernel pair(2, 1);
  pair.weights[0][0] = 1;
  pair.weights[0][1] = 3;
  TImage row = RealImage(4, 1, {1, 2, 3, 4});
  row *= pair;
  EXPECT_EQ(Floats(row), (std::vector<float>{(4 + 3) / 4.0f, (1 + 6) / 4.0f, (2 + 9) / 4.0f, (3 + 12) / 4.0f}));
  // A negative weight sum gives the raw sums.
  TKernel negative(3, 1);
  for (short j = 0; j < 3; ++j) negative.weights[0][j] = -1;
  TImage row2 = RealImage(4, 1, {1, 2, 3, 4});
  row2 *= negative;
  EXPECT_EQ(Floats(row2), (std::vector<float>{-7, -6, -9, -8}));

  // A one-row image takes the 3 × 1 kernels: Laplacian −1 2 −1, sharpen −1 3 −1.
  TImage line = RealImage(5, 1, {0, 0, 1, 0, 0});
  line.Laplacian();
  EXPECT_EQ(Floats(line), (std::vector<float>{0, -1, 2, -1, 0}));
  TImage sharp = RealImage(5, 1, {0, 0, 1, 0, 0});
  sharp.Sharpen();
  EXPECT_EQ(Floats(sharp), (std::vector<float>{0, -1, 3, -1, 0}));
  // A square image takes the 3 × 3 kernels, which wrap round the edges.
  TImage point = ImageOf(4, 4, [](long x, long y) { return x == 0 && y == 0 ? 1.0f : 0.0f; });
  point.Laplacian();
  EXPECT_EQ(At(point, 0, 0), 8);
  EXPECT_EQ(At(point, 3, 3), -1);
  EXPECT_EQ(At(point, 1, 3), -1);
  EXPECT_EQ(At(point, 2, 2), 0);
  TImage flat = ImageOf(5, 4, [](long, long) { return 2.5f; });
  flat.Sharpen();
  for (float v : Floats(flat)) EXPECT_FLOAT_EQ(v, 2.5f);
}

TEST(ImageFilter, SobelOfRampAndConstant) {
  const float a = 1.5f;
  TImage ramp = ImageOf(8, 5, [a](long x, long) { return a * static_cast<float>(x); });
  ramp.Sobel();
  for (long y = 0; y < 5; ++y) {
    for (long x = 1; x < 7; ++x) EXPECT_FLOAT_EQ(At(ramp, x, y), 8 * a);
    // The wrap meets the jump from the last column to the first: Gx = 4·(in(1) − in(7)).
    EXPECT_FLOAT_EQ(At(ramp, 0, y), 4 * a * 6);
    EXPECT_FLOAT_EQ(At(ramp, 7, y), 4 * a * 6);
  }
  TImage flat = ImageOf(6, 6, [](long, long) { return 3.0f; });
  flat.Sobel();
  for (float v : Floats(flat)) EXPECT_EQ(v, 0);
  // Gy is the row below minus the row above.
  TImage steps = ImageOf(5, 6, [](long, long y) { return static_cast<float>(y * y); });
  steps.Sobel();
  EXPECT_FLOAT_EQ(At(steps, 2, 2), 4 * (9 - 1));
}

TEST(ImageFilter, RemoveCCDDefects) {
  // Values near 10 with a hot pixel: it takes the mean of its four direct neighbours.
  TImage image = ImageOf(9, 9, [](long x, long y) { return 10.0f + 0.1f * static_cast<float>((x + 2 * y) % 5); });
  const std::vector<float> before = Floats(image);
  image.Pixels()[4 + 4 * 9] = 1000;
  image.RemoveCCDDefects(3);
  const float expected = (At(image, 3, 4) + At(image, 5, 4) + At(image, 4, 3) + At(image, 4, 5)) / 4;
  EXPECT_FLOAT_EQ(At(image, 4, 4), expected);
  for (long i = 0; i < 81; ++i) {
    if (i == 40) continue;
    EXPECT_EQ(image.Pixels()[i], before[static_cast<std::size_t>(i)]);
  }
  EXPECT_TRUE(StatisticsNotComputed(*image.mData));

  // A bad column: each of its pixels takes its left and right neighbours and, below the first
  // row, the pixel above, already replaced; a negative pixel is a defect whatever the threshold.
  TImage column = ImageOf(7, 6, [](long x, long y) { return x == 3 ? 5000.0f : static_cast<float>(x + y); });
  column.Pixels()[0] = -2;
  column.RemoveCCDDefects(1);
  float above = 0;
  for (long y = 0; y < 6; ++y) {
    const auto sides = static_cast<float>((2 + y) + (4 + y));
    const float expected = y == 0 ? sides / 2 : (sides + above) / 3;
    EXPECT_FLOAT_EQ(At(column, 3, y), expected) << y;
    above = expected;
  }
  EXPECT_FLOAT_EQ(At(column, 0, 0), 1.0f);  // (1, 0) and (0, 1)

  // A defect with no good pixel in its row and column ends the search and keeps its value; one
  // good pixel gives that pixel's value.
  TImage lonely = RealImage(2, 2, {-1, -1, -1, 7});
  lonely.RemoveCCDDefects(100);
  EXPECT_EQ(Floats(lonely), (std::vector<float>{-1, 7, 7, 7}));
  TImage allBad = RealImage(3, 1, {-1, -2, -3});
  allBad.RemoveCCDDefects(0);
  EXPECT_EQ(Floats(allBad), (std::vector<float>{-1, -2, -3}));
}

TEST(ImageFilter, ZeroMean) {
  TImage image = ImageOf(4, 4, [](long x, long y) { return static_cast<float>(x + 4 * y); });
  const FRect quarter{0, 0, 0.5f, 0.5f};
  image.ZeroMean(&quarter);
  const float m = (0 + 1 + 4 + 5) / 4.0f;
  EXPECT_EQ(At(image, 0, 0), 0 - m);
  EXPECT_EQ(At(image, 1, 1), 5 - m);
  EXPECT_EQ(At(image, 2, 0), 2);
  EXPECT_EQ(At(image, 0, 2), 8);
  EXPECT_FALSE(image.mZeroMean);

  TImage whole = ImageOf(4, 3, [](long x, long y) { return static_cast<float>(x * y + 1); });
  whole.ZeroMean(nullptr);
  EXPECT_TRUE(whole.mZeroMean);
  EXPECT_EQ(whole.mMean, 0);
  EXPECT_NEAR(whole.mData->Mean(), 0, 1e-6);
  const std::vector<float> once = Floats(whole);
  whole.Pixels()[0] += 1;  // a second call changes nothing at all
  whole.ZeroMean(nullptr);
  EXPECT_EQ(whole.Pixels()[0], once[0] + 1);

  TImage complex = ComplexImage(2, 1, {{1, 2}, {3, 6}});
  complex.ZeroMean(nullptr);
  EXPECT_EQ(ComplexAt(complex, 0, 0), std::complex<float>(-1, -2));
}

namespace {

// The defect removal as one scan of the pixels in order, each defect replaced at its turn from
// the values as they are then.
std::vector<float> ScannedDefectRemoval(TImage image, float n) {
  const auto t = static_cast<float>(static_cast<double>(n) * image.mData->Stdv(nullptr) + image.mData->Mean(nullptr));
  const auto good = [t](float u) { return u < t && u >= 0; };
  std::vector<float> p = Floats(image);
  const long w = image.mWidth, h = image.mHeight;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      if (good(p[std::size_t(x + y * w)])) continue;
      float sum = 0;
      int count = 0;
      for (long d = 1; d <= std::max(w, h) && count < 2; ++d)
        for (const auto& [cx, cy] :
             {std::pair{x - d, y}, std::pair{x + d, y}, std::pair{x, y - d}, std::pair{x, y + d}})
          if (cx >= 0 && cx < w && cy >= 0 && cy < h && good(p[std::size_t(cx + cy * w)])) {
            sum += p[std::size_t(cx + cy * w)];
            ++count;
          }
      if (count > 0) p[std::size_t(x + y * w)] = sum / static_cast<float>(count);
    }
  return p;
}

// A 300 × 700 image (blocks of 218 rows) with hot pixels, and a bad column and a dead row that
// cross the first boundary between blocks.
TImage DefectPattern() {
  TImage image = ImageOf(300, 700, [](long x, long y) {
    if (x == 40 && y >= 150 && y < 300) return 9000.0f;
    if (y == 218 && x >= 30 && x < 60) return -1.0f;
    if ((x * 31 + y * 17) % 997 == 0) return 5000.0f;
    return 10.0f + static_cast<float>((x * 7 + y * 13) % 11);
  });
  return image;
}

}  // namespace

// The real-space filters of images shared out in blocks of rows: each gives the same bits on one,
// two and four threads, for real and complex pixels; the defect removal, which now finds the
// defects in blocks first, replaces them as one scan in order did, and smoothing across the
// boundaries of the blocks is the neighbour average.
TEST(ImageFilterThreads, LargeImagesAreFilteredAlikeOnAnyNumberOfThreads) {
  SelectionGeometry oval;
  oval.type = SelectionGeometry::kOvalSelection;
  oval.rect = platform::MakeRect(20, 100, 260, 600);
  oval.semiAxisA = 120;
  oval.semiAxisB = 250;
  const FRect part{0.1f, 0.2f, 0.7f, 0.9f};
  const std::vector<std::pair<const char*, std::function<void(TImage&)>>> filters = {
      {"Sobel", [](TImage& i) { i.Sobel(); }},
      {"Smooth", [](TImage& i) { i.Smooth(); }},
      {"Laplacian", [](TImage& i) { i.Laplacian(); }},
      {"Sharpen", [](TImage& i) { i.Sharpen(); }},
      {"RemoveCCDDefects", [](TImage& i) { i.RemoveCCDDefects(3); }},
      {"ZeroMean", [](TImage& i) { i.ZeroMean(nullptr); }},
      {"ZeroMean of a part", [&](TImage& i) { i.ZeroMean(&part); }},
      {"cosine mask", [](TImage& i) { i.Mask(ImageMaskType::kCosineMask, 0, 0); }},
      {"Hanning mask", [](TImage& i) { i.Mask(ImageMaskType::kHanningMask, 0, 0); }},
      {"circular mask", [](TImage& i) { i.Mask(ImageMaskType::kCircularMask, 200, 30); }},
      {"annular mask", [](TImage& i) { i.ApplyAnnularMask(50, 200, 20, false, true); }},
      {"clear inside", [&](TImage& i) { i.ZeroInsideSelection(oval); }},
      {"clear outside", [&](TImage& i) { i.ZeroOutsideSelection(oval); }},
  };
  const TImage real = DefectPattern();
  TImage complex = ImageOf(300, 700, [](long x, long y) { return static_cast<float>((x * 5 + y * 3) % 17); });
  complex.mData->MakeComplex();
  for (long i = 0; i < complex.mData->mCount; ++i) complex.mData->mData[2 * i + 1] = static_cast<float>(i % 23) - 11;
  complex.mIsComplex = true;
  for (const auto& named : filters)
    for (const TImage* source : {&real, static_cast<const TImage*>(&complex)}) {
      const char* const name = named.first;
      if (source == &complex && std::string(name) == "RemoveCCDDefects") continue;  // real images only
      SCOPED_TRACE(testing::Message() << name << (source == &complex ? " (complex)" : ""));
      const auto filtered = [&](long threads) {
        TImage image(*source);
        numeric::RunOnThreads(threads, [&] { named.second(image); });
        return std::vector<float>(image.mData->mData, image.mData->mData + image.mData->FloatCount());
      };
      const std::vector<float> one = filtered(1);
      for (const long threads : {2L, 4L}) EXPECT_TRUE(filtered(threads) == one) << threads << " threads";
    }
  TImage cleaned(real);
  cleaned.RemoveCCDDefects(3);
  EXPECT_EQ(Floats(cleaned), ScannedDefectRemoval(real, 3));
  EXPECT_NE(Floats(cleaned), Floats(real));
  TImage smoothed(real);
  smoothed.Smooth();
  for (const long y : {0L, 217L, 218L, 435L, 436L, 699L})
    for (const long x : {0L, 150L, 299L}) {
      float sum = 2 * At(real, x, y);
      int used = 0;
      for (const long dy : {-1L, 1L})
        for (const long dx : {-1L, 1L})
          if (x + dx >= 0 && x + dx < 300 && y + dy >= 0 && y + dy < 700) {
            sum += At(real, x + dx, y + dy);
            ++used;
          }
      EXPECT_EQ(At(smoothed, x, y), sum / static_cast<float>(2 + used)) << x << "," << y;
    }
}
