// The figures of merit against references computed by numpy, scipy and scikit-image
// (tools/make_matching_fixtures.py) and against their closed forms.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/ImageMatching.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "numeric/TArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One named array of the fixture file. The values hold width × height floats for a real image and
// twice as many for a complex one; no flag records which, so Image() decides from the count.
struct TFixtureArray {
  long width = 0;
  long height = 0;
  std::vector<float> values;
};

struct TFixtures {
  std::map<std::string, TFixtureArray> arrays;
  std::map<std::string, double> values;
};

// Parses the fixture file once, on the first call, and hands every test the same constant result.
// A line reads "value name number" or "array name width height v v v …", and lines of another kind
// are skipped. If the file cannot be opened both maps stay empty, and the lookups with at() then
// throw instead of comparing against zeros.
const TFixtures& Fixtures() {
  static const TFixtures fixtures = [] {
    TFixtures f;
    std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/refinement/matching.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      std::string kind, name;
      s >> kind >> name;
      if (kind == "value") {
        s >> f.values[name];
      } else if (kind == "array") {
        TFixtureArray& a = f.arrays[name];
        s >> a.width >> a.height;
        // The numbers run until extraction fails at the end of the line, so an array has to stand
        // on one line together with its header.
        double v = 0;
        while (s >> v) a.values.push_back(static_cast<float>(v));
      }
    }
    return f;
  }();
  return fixtures;
}

// Returns a copy, so a snapshot taken before a call can be compared with the pixels after it.
std::vector<float> Pixels(const TImage& image) {
  const TArray& a = *image.mData;
  return {a.mData, a.mData + a.FloatCount()};
}

// at() throws for a name that is not in the file, where operator[] would not even compile on the
// constant map.
double Value(const std::string& name) { return Fixtures().values.at(name); }

std::unique_ptr<TImage> Image(const std::string& name) {
  const TFixtureArray& a = Fixtures().arrays.at(name);
  // A 16 × 12 array with 192 values is real, with 384 it is complex.
  const bool complex = static_cast<long>(a.values.size()) == 2 * a.width * a.height;
  TArray array(a.width, a.height, complex ? kComplexArray : kRealArray, a.values.data());
  return std::make_unique<TImage>(&array, 90.0f);
}

// Builds a real image from a formula, row by row with x running fastest. The formula is a plain
// function pointer, so only lambdas that capture nothing can be passed.
std::unique_ptr<TImage> Filled(long w, long h, float (*f)(long, long)) {
  auto image = std::make_unique<TImage>(w, h);
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) image->mData->mData[x + w * y] = f(x, y);
  return image;
}

// Installs an experimental image's statistics as the loading command does.
void InstallExperimentStatistics(const TImage& exp) {
  const TArray& a = *exp.mData;
  double sum = 0, squares = 0;
  for (long i = 0; i < a.mCount; ++i) sum += a.mData[i];
  const double mean = sum / static_cast<double>(a.mCount);
  // The mean must be complete before this second pass. The sum is later divided by N, not N − 1,
  // so sigma is the spread of the pixels themselves and not a sample estimate; both sums run in
  // double to keep float rounding out of the references.
  for (long i = 0; i < a.mCount; ++i) squares += (a.mData[i] - mean) * (a.mData[i] - mean);
  gMeanOfExperiment = static_cast<float>(mean);
  gSigmaOfExperiment = static_cast<float>(std::sqrt(squares / static_cast<double>(a.mCount)));
}

// The figures of merit read and write global state, so each test has to leave it as the next one
// expects. The experiment's mean and sigma are saved and put back, while the two Fourier switches
// are set to fixed values, exact on and shift estimation off, whatever they were before.
class ImageMatchingTest : public testing::Test {
protected:
  void SetUp() override {
    mSavedMean = gMeanOfExperiment;
    mSavedSigma = gSigmaOfExperiment;
  }
  void TearDown() override {
    gMeanOfExperiment = mSavedMean;
    gSigmaOfExperiment = mSavedSigma;
    gCalculateExactFTXCF = true;
    gEstimateImageShift = false;
  }
  // Has to be declared before mMessages: members are initialised in declaration order, and the
  // reference binds to the vector inside this object.
  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::string>& mMessages = mCaptured.messages;
  float mSavedMean = 0, mSavedSigma = 0;
};

// The order is top, left, bottom, right as fractions of the image: 0.25 · 12 = 3 and 0.75 · 12 = 9
// bound the rows, 0.125 · 16 = 2 and 0.8125 · 16 = 13 the columns. The end bounds are excluded,
// which leaves 6 × 11 = 66 pixels.
const FRect kArea{0.25f, 0.125f, 0.75f, 0.8125f};  // rows 3 to 8, columns 2 to 12 of 16 × 12

TEST_F(ImageMatchingTest, RealFiguresMatchTheReferences) {
  auto exp = Image("exp");
  auto sim = Image("sim");
  auto sigma = Image("sigma");
  const std::vector<float> before = Pixels(*sim);
  InstallExperimentStatistics(*exp);
  EXPECT_NEAR(RealSpaceXCoeffCompare(exp.get(), sim.get()), Value("xcf"), 1e-5);
  EXPECT_NEAR(RealSpaceXCoeffCompareFromArea(exp.get(), sim.get(), nullptr), Value("xcf"), 1e-5);
  EXPECT_NEAR(RealSpaceXCoeffCompareFromArea(exp.get(), sim.get(), &kArea), Value("xcf_area"), 1e-5);
  EXPECT_NEAR(ComputeFMAD(exp.get(), sim.get(), nullptr), Value("fmad"), 1e-5);
  EXPECT_NEAR(ComputeFMAD(exp.get(), sim.get(), &kArea), Value("fmad_area"), 1e-5);
  EXPECT_NEAR(ComputeMeanSquareDifference(exp.get(), sim.get(), nullptr), Value("rmsd"), 1e-5);
  EXPECT_NEAR(ComputeMeanSquareDifference(exp.get(), sim.get(), &kArea), Value("rmsd_area"), 1e-5);
  // Chi-square has no fixed scale, so its tolerance is relative to the reference, unlike the
  // absolute ones above.
  EXPECT_NEAR(ComputeImageChiSquare(exp.get(), sim.get(), nullptr, nullptr, 0), Value("chi2"), 1e-5 * Value("chi2"));
  EXPECT_NEAR(ComputeImageChiSquare(exp.get(), sim.get(), sigma.get(), nullptr, 0), Value("chi2_sigma"),
              1e-5 * Value("chi2_sigma"));
  EXPECT_NEAR(ComputeImageChiSquare(exp.get(), sim.get(), sigma.get(), &kArea, 3), Value("chi2_sigma_area_p3"),
              1e-5 * Value("chi2_sigma_area_p3"));
  // The pixel-rectangle form is the fraction form without weights.
  const numeric::Rect pixels{3, 2, 9, 13};
  EXPECT_FLOAT_EQ(ComputeImageChiSquare(exp.get(), sim.get(), &pixels),
                  ComputeImageChiSquare(exp.get(), sim.get(), nullptr, &kArea, 0));
  // The figures leave the pixels alone and cache the whole-image statistics.
  EXPECT_EQ(Pixels(*sim), before);
  // Comparing with the globals works because InstallExperimentStatistics computed them over all
  // pixels of this same image; statistics left over from the kArea calls would differ.
  EXPECT_NEAR(exp->mMean, gMeanOfExperiment, 1e-5);
  EXPECT_NEAR(exp->mStandardDeviation, gSigmaOfExperiment, 1e-5);
  EXPECT_TRUE(mMessages.empty());
}

TEST_F(ImageMatchingTest, ResidualImageMatchesTheReferenceAndReturnsTheChiSquare) {
  auto exp = Image("exp");
  auto sim = Image("sim");
  auto sigma = Image("sigma");
  InstallExperimentStatistics(*exp);
  TImage residual(16, 12);
  const float chi2 = ComputeResidualImage(exp.get(), sim.get(), sigma.get(), &kArea, &residual, 3);
  EXPECT_NEAR(chi2, Value("chi2_sigma_area_p3"), 1e-5 * Value("chi2_sigma_area_p3"));
  const TFixtureArray& expected = Fixtures().arrays.at("residual");
  // The tolerance is absolute near zero and relative for large residuals, so neither kind
  // dominates the check.
  for (std::size_t i = 0; i < expected.values.size(); ++i)
    EXPECT_NEAR(residual.mData->mData[i], expected.values[i], 1e-4 * (1 + std::fabs(expected.values[i]))) << i;
  // The output image must have the size of the inputs: a 4 × 4 target for 16 × 12 images gives NaN
  // and one message.
  TImage small(4, 4);
  EXPECT_TRUE(std::isnan(ComputeResidualImage(exp.get(), sim.get(), sigma.get(), nullptr, &small, 0)));
  EXPECT_EQ(mMessages.size(), 1U);
}

TEST_F(ImageMatchingTest, TemplateSearchFindsTheBestPlacement) {
  auto search = Image("search");
  auto tmpl = Image("template");
  // With images of unequal size the second is moved over the first and the best coefficient
  // counts. The order of the arguments therefore matters, as the swapped call below shows with −1,
  // the lowest possible coefficient, in place of NaN.
  EXPECT_NEAR(RealSpaceXCoeffCompare(search.get(), tmpl.get()), Value("template_best"), 1e-5);
  EXPECT_NEAR(CrossCorrelationCoefficient(search.get(), tmpl.get()), Value("template_best"), 1e-5);
  // A template larger than the image has no placement.
  EXPECT_EQ(RealSpaceXCoeffCompare(tmpl.get(), search.get()), -1.0f);
}

// No experiment statistics are installed here, so both figures are checked with the globals as
// SetUp found them.
TEST_F(ImageMatchingTest, ComplexPairsCombineTheirParts) {
  auto exp = Image("cexp");
  auto sim = Image("csim");
  EXPECT_NEAR(RealSpaceXCoeffCompareFromArea(exp.get(), sim.get(), nullptr), Value("cxcf"), 1e-5);
  EXPECT_NEAR(ComputeImageChiSquare(exp.get(), sim.get(), nullptr, nullptr, 0), Value("cchi2"), 1e-5 * Value("cchi2"));
}

TEST_F(ImageMatchingTest, ScaleAndOffsetAreRemoved) {
  auto exp = Image("exp");
  auto sim = std::make_unique<TImage>(*exp);
  // The factor must be positive: a negative one would turn the correlation coefficient into −1,
  // although the images would still be linearly related.
  for (long i = 0; i < sim->mData->mCount; ++i) sim->mData->mData[i] = 2.5f * exp->mData->mData[i] - 7.0f;
  InstallExperimentStatistics(*exp);
  // The first round passes the same object as both arguments, so the figures must also cope with
  // aliased inputs.
  for (TImage* s : {exp.get(), sim.get()}) {
    EXPECT_NEAR(RealSpaceXCoeffCompare(exp.get(), s), 1.0, 1e-6);
    EXPECT_NEAR(RealSpaceXCoeffCompareFromArea(exp.get(), s, &kArea), 1.0, 1e-6);
    EXPECT_NEAR(ComputeFMAD(exp.get(), s, nullptr), 0.0, 1e-6);
    EXPECT_NEAR(ComputeMeanSquareDifference(exp.get(), s, &kArea), 0.0, 1e-5);
    EXPECT_NEAR(ComputeImageChiSquare(exp.get(), s, nullptr, nullptr, 0), 0.0, 1e-9);
  }
}

TEST_F(ImageMatchingTest, DegenerateInputsGiveNotANumberAndAreReported) {
  auto constant = Filled(8, 8, [](long, long) { return 3.0f; });
  auto ramp = Filled(8, 8, [](long x, long y) { return static_cast<float>(x + 2 * y); });
  auto other = Filled(8, 4, [](long x, long) { return static_cast<float>(x); });
  // A constant image has no spread to divide by. This case yields NaN without a message, which is
  // checked before the reported cases add theirs.
  EXPECT_TRUE(std::isnan(RealSpaceXCoeffCompare(constant.get(), ramp.get())));
  EXPECT_TRUE(mMessages.empty());
  // Unequal sizes, an area beyond the image and an area no larger than the parameter count.
  const FRect outside{0, 0, 1.5f, 1};
  const FRect empty{0.5f, 0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(std::isnan(ComputeFMAD(ramp.get(), other.get(), nullptr)));
  EXPECT_TRUE(std::isnan(ComputeMeanSquareDifference(ramp.get(), ramp.get(), &outside)));
  // Here the two images agree and only the sigma image, 8 × 4, has the wrong size.
  EXPECT_TRUE(std::isnan(ComputeImageChiSquare(ramp.get(), ramp.get(), other.get(), nullptr, 0)));
  // 64 pixels less 64 parameters leave a divisor of 0.
  EXPECT_TRUE(std::isnan(ComputeImageChiSquare(ramp.get(), ramp.get(), nullptr, nullptr, 64)));
  EXPECT_TRUE(std::isnan(RealSpaceXCoeffCompareFromArea(ramp.get(), ramp.get(), &empty)));
  // Four messages stand against five NaN results, so a NaN does not always come with a message.
  EXPECT_EQ(mMessages.size(), 4U);
}

TEST_F(ImageMatchingTest, ChiSquareWeightsAndParameterCount) {
  // e − s' is 1 at one pixel and 0 elsewhere only when the scaling leaves s' = s: equal
  // statistics. Two images that differ by swapping two pixels have the same mean and spread.
  auto exp = Filled(100, 100, [](long x, long y) { return static_cast<float>((x * 7 + y * 13) % 17); });
  auto sim = std::make_unique<TImage>(*exp);
  // Swapping pixels 0 and 1 keeps the sum and the sum of squares, so removing scale and offset
  // changes nothing and just two pixels differ, by d and −d.
  std::swap(sim->mData->mData[0], sim->mData->mData[1]);
  const float d = exp->mData->mData[0] - exp->mData->mData[1];
  ASSERT_NE(d, 0.0f);
  auto sigma = Filled(100, 100, [](long, long) { return 0.5f; });
  sigma->mData->mData[0] = 0.01f;  // at the limit: weight 1
  // The pattern gives 0 and 7 at the two pixels, so d = −7. Pixel 0 counts with weight 1 and adds
  // 49, pixel 1 is divided by 0.5 and adds 196; the divisor is 10000 pixels less 10 parameters,
  // giving 245 / 9990 ≈ 0.0245. Dividing pixel 0 by its 0.01 would have added 490000.
  const float expected = (d * d + (d / 0.5f) * (d / 0.5f)) / 9990.0f;
  EXPECT_NEAR(ComputeImageChiSquare(exp.get(), sim.get(), sigma.get(), nullptr, 10), expected, 1e-6 * expected);
}

TEST_F(ImageMatchingTest, FourierCoefficientsAndShiftOfARolledCopy) {
  auto a = Image("smooth");
  auto b = Image("rolled");
  // The Fourier comparison works on transformed data, so both images are transformed in place
  // first; they are no longer real-space images afterwards.
  a->mData->FFT();
  b->mData->FFT();
  // 99 is a marker: the exact mode must leave both shifts unwritten.
  int sx = 99, sy = 99;
  EXPECT_NEAR(FourierSpaceXCoeffCompare(a.get(), b.get(), sx, sy), Value("ftxcf_exact"), 1e-5);
  EXPECT_EQ(sx, 99);
  EXPECT_EQ(sy, 99);
  EXPECT_NEAR(FourierSpaceXCoeffCompare(a.get(), a.get(), sx, sy), 1.0, 1e-6);
  gCalculateExactFTXCF = false;
  EXPECT_NEAR(FourierSpaceXCoeffCompare(a.get(), b.get(), sx, sy), Value("ftxcf_amplitude"), 1e-5);
  // With the shift estimated and removed, the rolled copy matches fully, so the coefficient rises
  // to 1 and the shifts are written.
  gEstimateImageShift = true;
  EXPECT_NEAR(FourierSpaceXCoeffCompare(a.get(), b.get(), sx, sy), 1.0, 1e-5);
  EXPECT_EQ(sx, static_cast<int>(Value("shift_x")));
  EXPECT_EQ(sy, static_cast<int>(Value("shift_y")));
  // Without any usable reflection the shifts stay.
  auto zero = std::make_unique<TImage>(32, 32);
  zero->mData->FFT();
  sx = 7;
  sy = -2;
  // The switches are still amplitude mode with shift estimation, the one mode above that wrote the
  // shifts. Only the shifts are checked; the coefficient is left open.
  FourierSpaceXCoeffCompare(a.get(), zero.get(), sx, sy);
  EXPECT_EQ(sx, 7);
  EXPECT_EQ(sy, -2);
  // Real images are refused.
  auto real = Image("smooth");
  EXPECT_TRUE(std::isnan(FourierSpaceXCoeffCompare(real.get(), real.get(), sx, sy)));
}

TEST_F(ImageMatchingTest, FourierShiftOfEvenOrderAtHalfTheWidth) {
  // Order 2 is strongest along x and the copy is shifted by half the width: the order-2 phase
  // cannot tell that from 0, order 1 settles it at W/2.
  auto a = Filled(16, 16, [](long x, long) {
    return static_cast<float>(5 * std::cos(2 * std::numbers::pi * 2 * x / 16) + std::cos(2 * std::numbers::pi * x / 16 + 0.3));
  });
  // Moving by 8 of 16 pixels turns the order-2 phase by 2π · 2 · 8 / 16 = 2π, so that term is the
  // same in both images. Order 1 turns by π and changes sign, which is the only trace of the
  // shift.
  auto b = Filled(16, 16, [](long x, long) {
    return static_cast<float>(5 * std::cos(2 * std::numbers::pi * 2 * (x - 8) / 16) + std::cos(2 * std::numbers::pi * (x - 8) / 16 + 0.3));
  });
  a->mData->FFT();
  b->mData->FFT();
  gCalculateExactFTXCF = false;
  gEstimateImageShift = true;
  // sy starts away from 0 so that writing a zero shift along y would be noticed.
  int sx = 0, sy = 4;
  FourierSpaceXCoeffCompare(a.get(), b.get(), sx, sy);
  EXPECT_EQ(sx, 8);
  EXPECT_EQ(sy, 4);  // nothing along y
}

TEST_F(ImageMatchingTest, PowersOfTwo) {
  EXPECT_TRUE(IsPowerOfTwo(1));
  EXPECT_TRUE(IsPowerOfTwo(1024));
  EXPECT_FALSE(IsPowerOfTwo(1000));
  EXPECT_FALSE(IsPowerOfTwo(3));
}

TEST_F(ImageMatchingTest, BilinearResamplingWrapsAtTheEdges) {
  std::unique_ptr<TImage> image = Image("small");
  image->mName = "exp";
  // Differs from the 90 that Image() sets, so the check below shows that the angle was carried
  // over and not set anew.
  image->mGamma = 75.0f;
  ASSERT_TRUE(AdjustImageSize(image, 8, 8));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mName, "exp");
  EXPECT_EQ(image->mGamma, 75.0f);
  const TFixtureArray& expected = Fixtures().arrays.at("resampled");
  ASSERT_EQ(image->mData->mCount, 64);
  for (long i = 0; i < 64; ++i) EXPECT_NEAR(image->mData->mData[i], expected.values[static_cast<std::size_t>(i)], 1e-5) << i;
  // The pointer is passed by reference and may be replaced, so it is read after the first resize.
  // A request for the size already present must succeed and keep the very same object.
  TImage* same = image.get();
  EXPECT_TRUE(AdjustImageSize(image, 8, 8));
  EXPECT_EQ(image.get(), same);
  EXPECT_FALSE(AdjustImageSize(image, 0, 8));
  EXPECT_EQ(mMessages.size(), 1U);
}

TEST_F(ImageMatchingTest, BlockCopyPacksRowsAndRefusesBlocksOutside) {
  // Each value spells its row and column, so 12 is row 1, column 2, and a wrong offset or stride
  // shows directly in the copied numbers.
  auto src = Filled(6, 5, [](long x, long y) { return static_cast<float>(10 * y + x); });
  TImage dst(3, 2);
  ASSERT_TRUE(FillImageFromImageArea(3, 2, 2, 1, *src, dst));
  EXPECT_EQ(Pixels(dst), (std::vector<float>{12, 13, 14, 22, 23, 24}));
  // Columns 4 to 6 are asked for, but the source ends at column 5.
  EXPECT_FALSE(FillImageFromImageArea(3, 2, 4, 1, *src, dst));
  // The block fits the source; it is refused because the target has only 2 rows.
  EXPECT_FALSE(FillImageFromImageArea(3, 3, 0, 0, *src, dst));
  EXPECT_EQ(mMessages.size(), 2U);
}

}  // namespace
