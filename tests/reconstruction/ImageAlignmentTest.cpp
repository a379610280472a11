// Shifts measured by phase correlation and cross-correlation, and series and stacks aligned.

#include "tests/image/ImageTestSupport.h"

#include "image/ImageCorrelation.h"
#include "image/ImageTransforms.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "peaks/PeakFitDrivers.h"
#include "peaks/TPeak.h"
#include "numeric/TArray.h"
#include "reconstruction/ImageAlignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <complex>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>
#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace image_test;

namespace {

// A value in [0, 1) that looks random, from a hash of the pixel's position.
double TextureNoise(long x, long y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return static_cast<double>(h >> 8) / 16777216.0;
}

// A periodic, lopsided pattern of blobs over a fixed pseudo-random texture on a W × H image
// (periodic, so that a whole-pixel shift of the origin moves the content without loss).
TImage Blobs(long w, long h) {
  const double centres[][3] = {{10, 12, 3}, {40, 20, 5}, {22, 45, 2.5}, {50, 50, 4}, {5, 40, 3.5}, {33, 7, 2}};
  return ImageOf(w, h, [&](long x, long y) {
    double v = 0;
    for (const auto& c : centres) {
      double dx = std::fmod(std::abs(static_cast<double>(x) - c[0] * w / 64.0), static_cast<double>(w));
      double dy = std::fmod(std::abs(static_cast<double>(y) - c[1] * h / 64.0), static_cast<double>(h));
      dx = std::min(dx, static_cast<double>(w) - dx);
      dy = std::min(dy, static_cast<double>(h) - dy);
      v += std::exp(-(dx * dx + dy * dy) / (2 * c[2] * c[2])) * c[2];
    }
    return static_cast<float>(v + TextureNoise(x, y));
  });
}

// The image's content moved dx columns right and dy rows down.
TImage Moved(const TImage& image, float dx, float dy) {
  TImage moved(image);
  moved.ShiftOrigin(-dx, -dy);
  return moved;
}

TEST(ImageAlignment, BothMethodsMeasureAMoveOfTheContent) {
  const TImage a = Blobs(64, 64);
  for (const auto& [dx, dy] : {std::pair{0.0f, 0.0f}, std::pair{3.0f, 2.0f}, std::pair{-5.0f, 7.0f}}) {
    SCOPED_TRACE(testing::Message() << dx << ", " << dy);
    const TImage b = Moved(a, dx, dy);
    const TImageShift phase = CalculateImageShift(a, b, nullptr, nullptr, 2.0f / 3.0f, 0, 0);
    EXPECT_NEAR(phase.dx, dx, 0.05);
    EXPECT_NEAR(phase.dy, dy, 0.05);
    const TImageShift cc = CalculateCCImageShift(a, b, nullptr, nullptr, true);
    EXPECT_NEAR(cc.dx, dx, 0.05);
    EXPECT_NEAR(cc.dy, dy, 0.05);
  }
  // The map holds the displacement (3, 2) at column W/2 + 3, row H/2 − 2.
  const auto map = PhaseCorrelate(a, Moved(a, 3, 2), nullptr, nullptr, 2.0f / 3.0f, 0, 0);
  ASSERT_NE(map, nullptr);
  const float* v = map->Pixels();
  EXPECT_EQ(std::max_element(v, v + 64 * 64) - v, (32 + 3) + (32 - 2) * 64);
}

// The map of a small calibrated pair with a focus difference, odd and even sides, against the
// correlation computed here from its definition with direct transforms in double precision.
TEST(ImageAlignment, PhaseCorrelationMapFollowsItsDefinition) {
  constexpr long w = 15, h = 12;
  constexpr double kScale = 0.4, kGmax = 0.9, kDf = 300, kLambda = 0.0251;
  TImage a = ImageOf(w, h, [](long x, long y) { return static_cast<float>(TextureNoise(x, y) + 0.1 * x); });
  TImage b = Moved(a, 2, -1);
  for (TImage* image : {&a, &b}) {
    image->mCalibrationUnit = CalibrationUnit::kAngstrom;
    image->mXScale = image->mYScale = static_cast<float>(kScale);
  }
  const auto map = PhaseCorrelate(a, b, nullptr, nullptr, static_cast<float>(kGmax), static_cast<float>(kDf),
                                  static_cast<float>(kLambda));
  ASSERT_NE(map, nullptr);
  using C = std::complex<double>;
  const double pi = std::numbers::pi;
  const auto signedIndex = [](long i, long n) { return i <= n / 2 ? i : i - n; };
  const auto dft = [&](const TImage& image) {
    std::vector<C> f(w * h);
    for (long v = 0; v < h; ++v)
      for (long u = 0; u < w; ++u)
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x)
            f[u + v * w] += static_cast<double>(image.Pixels()[x + y * w]) *
                            std::polar(1.0, -2 * pi * (double(u * x) / w + double(v * y) / h));
    return f;
  };
  const std::vector<C> fa = dft(a), fb = dft(b);
  std::vector<C> x(w * h);
  for (long v = 0; v < h; ++v)
    for (long u = 0; u < w; ++u) {
      const double gu = signedIndex(u, w) / (w * kScale), gv = signedIndex(v, h) / (h * kScale);
      const double q2 = gu * gu + gv * gv;
      if ((u == 0 && v == 0) || q2 > kGmax * kGmax) continue;
      const C product = std::conj(fa[u + v * w] * std::cos(pi * kLambda * kDf * q2)) * fb[u + v * w];
      x[u + v * w] = product / (std::abs(product) + 0.01);
    }
  double largest = 0;
  for (long i = 0; i < w * h; ++i) largest = std::max(largest, std::abs(double(map->Pixels()[i])));
  ASSERT_GT(largest, 0.1);
  for (long y = 0; y < h; ++y)
    for (long xx = 0; xx < w; ++xx) {
      C m = 0;
      for (long v = 0; v < h; ++v)
        for (long u = 0; u < w; ++u) m += x[u + v * w] * std::polar(1.0, 2 * pi * (double(u * xx) / w + double(v * y) / h));
      const long column = ((w / 2 + signedIndex(xx, w)) % w + w) % w, row = ((h / 2 - signedIndex(y, h)) % h + h) % h;
      EXPECT_NEAR(map->Pixels()[column + row * w], m.real() / (w * h), 1e-5 * largest) << xx << ", " << y;
    }
}

TEST(ImageAlignment, UnequalRectanglesAndComplexImagesAreRefused) {
  MessageCapture messages;
  const TImage a = Blobs(64, 64);
  const numeric::Rect small{0, 0, 32, 32};
  EXPECT_EQ(PhaseCorrelate(a, a, &small, nullptr, 0.5f, 0, 0), nullptr);
  TImage complex(a);
  complex.mData->MakeComplex();
  complex.mIsComplex = true;
  EXPECT_EQ(PhaseCorrelate(a, complex, nullptr, nullptr, 0.5f, 0, 0), nullptr);
  ASSERT_EQ(messages.Messages().size(), 2u);
  EXPECT_EQ(messages.Messages()[0], "Images need to have the same dimensions");
  EXPECT_EQ(messages.Messages()[1], "Images need to be real");
  const TImageShift none = CalculateImageShift(a, complex, nullptr, nullptr, 0.5f, 0, 0);
  EXPECT_EQ(none.dx, 0);
  EXPECT_EQ(none.dy, 0);
}

// The mean absolute difference of two images.
double MeanDifference(const TImage& a, const TImage& b) {
  double sum = 0;
  for (long i = 0; i < a.mData->mCount; ++i) sum += std::abs(a.Pixels()[i] - b.Pixels()[i]);
  return sum / static_cast<double>(a.mData->mCount);
}

TEST(ImageAlignment, AStackInMemoryIsAlignedToItsFirstImage) {
  const TImage a = Blobs(64, 64);
  TImageStack stack;
  stack.AddImage(std::make_unique<TImage>(a));
  stack.AddImage(std::make_unique<TImage>(Moved(a, 3, 2)));
  stack.AddImage(std::make_unique<TImage>(Moved(a, -1, 6)));
  // Each image is measured over the centre 32 × 32 square against its neighbour, already aligned
  // to the first: the shift of each against the first.
  TImage c1(*stack.GetImage(1)), c2(*stack.GetImage(2));
  const auto steps = AlignImages({stack.GetImage(0), &c1, &c2}, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0,
                                 0, nullptr);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].dx, 0);
  EXPECT_NEAR(steps[1].dx, 3, 0.2);
  EXPECT_NEAR(steps[1].dy, 2, 0.2);
  EXPECT_NEAR(steps[2].dx, -1, 0.2);
  EXPECT_NEAR(steps[2].dy, 6, 0.2);

  ASSERT_GT(MeanDifference(*stack.GetImage(2), a), 0.3);
  MessageCapture messages;
  ASSERT_TRUE(AlignImageStack(stack, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0, 300));
  EXPECT_TRUE(messages.Messages().empty());
  for (int k = 1; k < 3; ++k) EXPECT_LT(MeanDifference(*stack.GetImage(k), a), 0.1) << k;

  // Cross-correlation measures the same; another method moves nothing.
  TImage moved = Moved(a, 2, 0);
  const auto cc = AlignImages({stack.GetImage(0), &moved}, AlignmentMethod::kCrossCorrelation, 0, 0, 0, nullptr);
  EXPECT_NEAR(cc[1].dx, 2, 0.2);
  TImage still = Moved(a, 2, 0);
  const auto none = AlignImages({stack.GetImage(0), &still}, static_cast<AlignmentMethod>(7), 0, 0, 0, nullptr);
  EXPECT_EQ(none[1].dx, 0);
  EXPECT_EQ(MeanDifference(still, Moved(a, 2, 0)), 0);
}

// A long series, calibrated, with a focus difference: every shift and every aligned pixel are
// those of measuring pair after pair with each image shifted before the next pair is measured.
TEST(ImageAlignment, ASeriesAlignsAsPairAfterPair) {
  const TImage a = Blobs(128, 96);
  std::vector<TImage> series, pairwise;
  for (int k = 0; k < 11; ++k) {
    TImage image = Moved(a, 0.7f * float(k) - 2.3f * float(k % 3), 0.45f * float(k * k % 7) - 1.0f);
    image.mCalibrationUnit = CalibrationUnit::kAngstrom;
    image.mXScale = image.mYScale = 0.5f;
    series.push_back(image);
  }
  if (series.size() > 3) series[3].ShiftOrigin(5, -4);  // one whole-pixel step
  series[5].ShiftOrigin(-7.5f, 11.25f);                   // and two over much of the square,
  series[8].ShiftOrigin(26.5f, -31.75f);                   // down and up
  pairwise = series;
  const numeric::Rect square{16, 32, 80, 96};
  constexpr float kGmax = 0.8f, kDf = 40, kLambda = 0.0197f;
  std::vector<TImage*> pointers;
  for (TImage& image : series) pointers.push_back(&image);
  const auto shifts = AlignImages(pointers, AlignmentMethod::kPhaseCorrelation, kGmax, kDf, kLambda, nullptr);
  ASSERT_EQ(shifts.size(), series.size());
  for (std::size_t k = 1; k < series.size(); ++k) {
    const TImageShift s =
        CalculateImageShift(pairwise[k - 1], pairwise[k], &square, &square, kGmax, kDf, kLambda);
    pairwise[k].ShiftOrigin(s.dx, s.dy);
    EXPECT_EQ(shifts[k].dx, s.dx) << k;
    EXPECT_EQ(shifts[k].dy, s.dy) << k;
    EXPECT_EQ(MeanDifference(series[k], pairwise[k]), 0) << k;
  }
}

TEST(ImageAlignment, AStackOnDiskIsRefused) {
  const auto file = std::filesystem::temp_directory_path() / ("qrvs_align_" + std::to_string(::getpid()) + ".mrc");
  TImageStack stack;
  stack.AddImage(std::make_unique<TImage>(Blobs(16, 16)));
  stack.AddImage(std::make_unique<TImage>(Blobs(16, 16)));
  ASSERT_TRUE(stack.Save(file));
  auto disk = TImageStack::ReadMRC(file, 0);
  ASSERT_NE(disk, nullptr);
  MessageCapture messages;
  EXPECT_FALSE(AlignImageStack(*disk, AlignmentMethod::kPhaseCorrelation, 0.5f, 0, 300));
  EXPECT_EQ(messages.Messages().size(), 1u);
  std::filesystem::remove(file);
}

}  // namespace

namespace {

const std::filesystem::path kShiftDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "shifts";

TImage ShiftFixture(const std::string& name) {
  std::ifstream in(kShiftDir / name, std::ios::binary);
  std::vector<float> values(128 * 128);
  in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
  EXPECT_TRUE(in.good()) << name;
  return RealImage(128, 128, values);
}

// Copies moved by the Fourier shift theorem (tools/make_shift_fixtures.py) and measured by
// scikit-image's upsampled phase cross-correlation: the phase correlation agrees to 0.1 pixel.
TEST(ImageAlignment, ShiftsAgreeWithAnIndependentRegistration) {
  const TImage base = ShiftFixture("base.f32");
  std::ifstream list(kShiftDir / "shifts.txt");
  std::string line;
  std::getline(list, line);  // header
  int cases = 0;
  for (std::string name; list >> name;) {
    float dx = 0, dy = 0, mdx = 0, mdy = 0;
    list >> dx >> dy >> mdx >> mdy;
    SCOPED_TRACE(name);
    const TImage moved = ShiftFixture(name);
    const TImageShift s = CalculateImageShift(base, moved, nullptr, nullptr, 2.0f / 3.0f, 0, 0);
    EXPECT_NEAR(s.dx, mdx, 0.1);
    EXPECT_NEAR(s.dy, mdy, 0.1);
    if (name == "moved_0.f32") {
      const auto map = PhaseCorrelate(base, moved, nullptr, nullptr, 2.0f / 3.0f, 0, 0);
      const float* v = map->Pixels();
      EXPECT_EQ(std::max_element(v, v + 128 * 128) - v, (64 + 3) + (64 - 2) * 128);
    }
    ++cases;
  }
  EXPECT_EQ(cases, 5);
}

// A lattice of period 8 pixels correlates with a copy moved by (2, −1) at every lattice translation
// of that move, with peaks of one height: the smallest displacement among them is the move. A
// pattern without period has one peak, the same as CalculateImageShift finds.
TEST(ImageAlignment, TheSmallestOfTheLatticePeaksIsTheMove) {
  const auto lattice = [](long x, long y) {
    const double dx = double((x + 4) % 8) - 4, dy = double((y + 4) % 8) - 4;
    return float(std::exp(-(dx * dx + 2 * dy * dy) / 3) + 0.5 * std::exp(-((dx - 4) * (dx - 4) + dy * dy) / 2) +
                 1e-4 * TextureNoise(x, y));
  };
  const TImage a = ImageOf(64, 64, lattice);
  const TImage b = Moved(a, 2, -1);
  const auto map = PhaseCorrelate(a, b, nullptr, nullptr, 2.0f / 3.0f, 0, 0);
  ASSERT_NE(map, nullptr);
  const float* v = map->Pixels();
  const float largest = *std::max_element(v, v + 64 * 64);
  for (const auto& [dx, dy] : {std::pair{2, -1}, std::pair{10, -1}, std::pair{2, 7}, std::pair{-6, -9}})
    EXPECT_GT(v[(32 + dx) + (32 - dy) * 64], 0.9f * largest) << dx << ", " << dy;
  const TImageShift s = CalculateSmallestImageShift(a, b, nullptr, nullptr, 2.0f / 3.0f, 0.6f);
  EXPECT_NEAR(s.dx, 2, 0.05);
  EXPECT_NEAR(s.dy, -1, 0.05);
  // Every peak of the band-limited correlation as high: each a lattice translation of the move,
  // nearest first, the first the smallest move.
  const std::vector<TImageShift> peaks = CalculatePeakShifts(a, b, nullptr, nullptr, 2.0f / 3.0f, 0.9f);
  ASSERT_GE(peaks.size(), 4u);
  EXPECT_EQ(peaks[0].dx,
            CalculateSmallestImageShift(a, b, nullptr, nullptr, 2.0f / 3.0f, 0.9f, SeriesKind::kCrystalFocalSeries).dx);
  EXPECT_NEAR(peaks[0].dx, 2, 0.05);
  EXPECT_NEAR(peaks[0].dy, -1, 0.05);
  for (std::size_t k = 0; k < peaks.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(std::remainder(peaks[k].dx - 2, 8), 0, 0.05);
    EXPECT_NEAR(std::remainder(peaks[k].dy + 1, 8), 0, 0.05);
    if (k > 0) {
      EXPECT_GE(std::hypot(peaks[k].dx, peaks[k].dy), std::hypot(peaks[k - 1].dx, peaks[k - 1].dy) - 0.1);
    }
  }

  const TImage blobs = Blobs(64, 64);
  const TImage moved = Moved(blobs, -5, 7);
  const TImageShift one = CalculateSmallestImageShift(blobs, moved, nullptr, nullptr, 2.0f / 3.0f, 0.6f);
  const TImageShift global = CalculateImageShift(blobs, moved, nullptr, nullptr, 2.0f / 3.0f, 0, 0);
  EXPECT_EQ(one.dx, global.dx);
  EXPECT_EQ(one.dy, global.dy);
  EXPECT_NEAR(one.dx, -5, 0.05);
}

TEST(ImageAlignment, ParabolaVertexAndTwoImages) {
  // Samples of −(x − 0.3)² − 2(y + 0.2)² at −1, 0, 1.
  std::array<std::array<float, 3>, 3> m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const float x = static_cast<float>(c - 1) - 0.3f, y = static_cast<float>(r - 1) + 0.2f;
      m[r][c] = -x * x - 2 * y * y;
    }
  float px = 10, py = 20;
  FindParabolicPeakPosition(px, py, m);
  EXPECT_NEAR(px, 10.3f, 1e-5);
  EXPECT_NEAR(py, 19.8f, 1e-5);

  MessageCapture messages;
  const TImage base = ShiftFixture("base.f32");
  TImage moved = ShiftFixture("moved_0.f32");
  const TImageShift s = AlignTwoImages(base, moved, AlignmentMethod::kPhaseCorrelation, 2.0f / 3.0f, 0, 0);
  EXPECT_NEAR(s.dx, 3, 0.05);
  EXPECT_EQ(messages.Status().back(), "Image Shift dx = 3.000, dy = 2.000\n");
  EXPECT_NEAR(moved.Pixels()[40 + 50 * 128], base.Pixels()[40 + 50 * 128], 0.05);
}

}  // namespace

namespace {

TEST(ImageAlignment, FocusFinderHandsTheSpectraToTheLiveWindow) {
  TImage a = ShiftFixture("base.f32");
  a.mCalibrationUnit = CalibrationUnit::kAngstrom;
  a.mXScale = a.mYScale = 0.5f;
  const TImage b = ShiftFixture("moved_0.f32");
  EXPECT_FALSE(HasLivePhaseCorrelationWindow());
  EXPECT_FALSE(FindPhaseCorrelationFocusDifference(a, b, nullptr, nullptr, 0.5f, 100, 0.02f));
  float dgx2 = 0, df = 0;
  double zero = -1, beyond = -1;
  const LivePhaseCorrelationOpener kept = InstallLivePhaseCorrelationWindow(
      [&](const TArray& s1, const TArray& s2, float gx2, float, float difference, float) {
        dgx2 = gx2;
        df = difference;
        zero = std::abs(s1.mData[0]) + std::abs(s2.mData[0]);
        beyond = std::abs(s1.mData[2 * 60]);  // column 60: 60 / 64 Å⁻¹ beyond the limit 0.5
      });
  EXPECT_TRUE(FindPhaseCorrelationFocusDifference(a, b, nullptr, nullptr, 0.5f, 100, 0.02f));
  InstallLivePhaseCorrelationWindow(kept);
  EXPECT_FLOAT_EQ(dgx2, 1.0f / (64.0f * 64.0f));  // (1 / (128 × 0.5 Å))²
  EXPECT_FLOAT_EQ(df, 100.0f);
  EXPECT_EQ(zero, 0.0);
  EXPECT_EQ(beyond, 0.0);
}

}  // namespace

namespace {

// The content of the image moved (dx, dy) pixels, right and down, exactly: a phase ramp on its
// transform.
TImage MovedExactly(const TImage& image, float dx, float dy) {
  TImage moved(image);
  moved.mData->FFT();
  ShiftTransformContent(*moved.mData, -dx, -dy);
  moved.mData->IFFT(false, true);
  moved.mData->ResetStatistics();
  return moved;
}

// The displacement of a centred correlation map's largest value refined two ways: by the vertex
// of the parabolas through its 3 × 3 neighbourhood, and by the Gaussian peak fit (the first peak
// model, χ² limit 10, peak size 25, 100 pixels, 10 iterations).
struct TRefinedPeak {
  TImageShift parabola, gaussian;
  bool fitted = false;
};

TRefinedPeak RefinePeak(const TImage& map) {
  const long w = map.mWidth, h = map.mHeight;
  const float* v = map.Pixels();
  const long at = std::max_element(v, v + w * h) - v, x = at % w, y = at / w;
  std::array<std::array<float, 3>, 3> m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = v[(x + c - 1) + (y + r - 1) * w];
  float px = float(x), py = float(y);
  FindParabolicPeakPosition(px, py, m);
  TRefinedPeak refined;
  refined.parabola = {px - float(w / 2), float(h / 2) - py};
  TPeak peak(float(x), float(y), v[at]);
  refined.fitted = FitPeak(peak, map, 10, 25, 100, 10, PeakShapeType::kGaussian);
  refined.gaussian = {peak.x - float(w / 2), float(h / 2) - peak.y};
  return refined;
}

}  // namespace

// The correlation peaks are refined by the parabolas through their 3 × 3 neighbourhood, not by a
// Gaussian peak fit, which does worse on the maps the alignment makes: a textured image with 1 %
// noise moved by fractions of a pixel, its phase correlation (the peak a sinc a pixel or two wide)
// and its cross-correlation over the centre square of half the side, as a series is aligned. The
// fit gains only on cross-correlations over squares of 128 pixels and more, and by less than the
// parabolas' own error.
TEST(ImageAlignment, CorrelationPeaksAreRefinedByParabolasRatherThanAGaussianFit) {
  const std::array<std::pair<float, float>, 5> moves{
      {{0.3f, -0.4f}, {1.25f, 0.7f}, {-2.6f, 1.45f}, {0.5f, 0.5f}, {3.8f, -2.2f}}};
  long seed = 1;
  const auto noisy = [&](const TImage& image) {
    TImage n(image);
    for (long i = 0; i < n.mData->mCount; ++i)
      n.mData->mData[i] *= float(1 + 0.01 * (TextureNoise(i, seed) - 0.5) * std::sqrt(12.0));
    ++seed;
    n.mData->ResetStatistics();
    return n;
  };
  // Largest errors [pixels] of the shift the program measures and of the Gaussian fit of the same
  // map, for the phase correlation of a 64-pixel image and the cross-correlations over the centre
  // squares of 128- and 256-pixel images.
  struct TCase {
    const char* name;
    long side;
    bool phase;
    double measured = 0, gaussian = 0;
  };
  std::array<TCase, 3> cases{{{"phase correlation, 64 px", 64, true},
                              {"cross-correlation, 64 px square", 128, false},
                              {"cross-correlation, 128 px square", 256, false}}};
  for (TCase& c : cases) {
    const TImage image = Blobs(c.side, c.side);
    const long q = c.side / 4;
    const numeric::Rect square{int(q), int(q), int(3 * q), int(3 * q)};
    const numeric::Rect* rect = c.phase ? nullptr : &square;
    for (const auto& [dx, dy] : moves) {
      SCOPED_TRACE(testing::Message() << c.name << ": " << dx << ", " << dy);
      const TImage first = noisy(image), second = noisy(MovedExactly(image, dx, dy));
      const auto error = [&](const TImageShift& s) {
        return double(std::max(std::fabs(s.dx - dx), std::fabs(s.dy - dy)));
      };
      const std::unique_ptr<TImage> map = c.phase ? PhaseCorrelate(first, second, rect, rect, 2.0f / 3.0f, 0, 0)
                                                  : CrossCorrelate(&first, &second, rect, rect);
      ASSERT_NE(map, nullptr);
      const TImageShift measured = c.phase ? CalculateImageShift(first, second, rect, rect, 2.0f / 3.0f, 0, 0)
                                           : CalculateCCImageShift(first, second, rect, rect, true);
      c.measured = std::max(c.measured, error(measured));
      const TRefinedPeak p = RefinePeak(*map);
      // A fit that fails leaves the whole pixel.
      c.gaussian = std::max(c.gaussian, p.fitted ? error(p.gaussian) : 0.5);
    }
    std::printf("%s: parabolas %.3f px, Gaussian fit %.3f px (largest errors)\n", c.name, c.measured, c.gaussian);
  }
  EXPECT_LT(cases[0].measured, 0.1);
  EXPECT_GT(cases[0].gaussian, 2 * cases[0].measured);
  EXPECT_LT(cases[1].measured, 0.15);
  EXPECT_GT(cases[1].gaussian, 2 * cases[1].measured);
  EXPECT_LT(cases[2].measured, 0.15);
  EXPECT_GT(cases[2].gaussian + 0.1, cases[2].measured);
}
