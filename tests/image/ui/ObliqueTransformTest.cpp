// Fourier transforms of oblique images opened from MRC files that mrcfile wrote
// (tools/make_oblique_mrc_fixtures.py): the fringes' spots lie at 1/d of spacings computed from
// the cell's geometry, and a transform saved as MRC comes back as the transform it was, saying
// so in Image Info.
#include "tests/image/ImageTestSupport.h"

#include "fileformats/FileUtilities.h"
#include "fileformats/ImageFiles.h"
#include "image/TMRCFileHeader.h"
#include "image/ui/TImageEditDialog.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kMRCDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc";

struct TFringeFile {
  std::string name;
  float gamma = 90, xs = 0, ys = 0;
  double d[3] = {0, 0, 0};  // [Å], fringes of amplitude 1, 0.7, 0.5
};

std::vector<TFringeFile> FringeFiles() {
  std::ifstream in(kMRCDir / "fringes.txt");
  std::vector<TFringeFile> files;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TFringeFile f;
    fields >> f.name >> f.gamma >> f.xs >> f.ys >> f.d[0] >> f.d[1] >> f.d[2];
    files.push_back(f);
  }
  return files;
}

struct TSpot {
  long h, k;
  float modulus;
};

// The three strongest spots of a transform in Fourier order, one of each Friedel pair (h > 0,
// or h = 0 and k > 0), strongest first.
std::vector<TSpot> StrongestSpots(const TImage& transform) {
  const TArray& a = *transform.mData;
  const auto* z = reinterpret_cast<const std::complex<float>*>(a.mData);
  std::vector<TSpot> spots;
  for (long v = 0; v < a.mHeight; ++v)
    for (long u = 0; u < a.mWidth; ++u) {
      const long h = u <= a.mWidth / 2 ? u : u - a.mWidth, k = v <= a.mHeight / 2 ? v : v - a.mHeight;
      if (h > 0 || (h == 0 && k > 0)) spots.push_back({h, k, std::abs(z[u + v * a.mWidth])});
    }
  std::partial_sort(spots.begin(), spots.begin() + 3, spots.end(),
                    [](const TSpot& a, const TSpot& b) { return a.modulus > b.modulus; });
  spots.resize(3);
  return spots;
}

// The length [1/Å] of the reciprocal vector at spot (h, k) of a transform, from its calibration
// and its cell angle, as a ruler across the transform measures it.
double SpotFrequency(const TImage& transform, const TSpot& s) {
  const double gx = double(s.h) * transform.mXScale, gy = double(s.k) * transform.mYScale;
  const double cosine = std::cos(double(transform.mGamma) * kPi / 180.0);
  return std::sqrt(gx * gx + gy * gy + 2 * gx * gy * cosine);
}

// What Image Info shows of the image's space and storage order.
std::string SpaceShown(TImage& image) {
  TImageEditDialog info(&image);
  std::string shown = info.GetDialogItemText(2).value_or("?");
  if (!image.mIsRealSpace) shown += ", " + info.GetDialogItemText(3).value_or("?");
  return shown;
}

class ObliqueTransformTest : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("qrvs_oblique_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  qrvs::test_support::CapturedMessages mCaptured;
  std::filesystem::path mDir;
};

}  // namespace

// The pixel axes a and b of an oblique image meet at γ: its transform samples a*' ⊥ b and
// b*' ⊥ a, 1 / (W xs sin γ) and 1 / (H ys sin γ) apart, at the angle 180° − γ.
TEST_F(ObliqueTransformTest, FringeSpotsLieAtTheReciprocalOfTheirSpacing) {
  const std::vector<TFringeFile> files = FringeFiles();
  ASSERT_EQ(files.size(), 3u);
  for (const TFringeFile& f : files) {
    SCOPED_TRACE(f.name);
    TOpenedImageFile opened = OpenImageFile(kMRCDir / f.name, TImageOpenQuestions{});
    ASSERT_NE(opened.image, nullptr);
    const TImage& image = *opened.image;
    EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kAngstrom);
    EXPECT_NEAR(image.mXScale, f.xs, 1e-6);
    EXPECT_NEAR(image.mYScale, f.ys, 1e-6);
    EXPECT_FLOAT_EQ(image.mGamma, f.gamma);
    const auto transform = image.FourierTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
    const std::vector<TSpot> spots = StrongestSpots(*transform);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(SpotFrequency(*transform, spots[std::size_t(i)]) * f.d[i], 1.0, 1e-4)
          << "spot (" << spots[std::size_t(i)].h << ", " << spots[std::size_t(i)].k << ")";
  }
}

// Saved as MRC the transform's file holds the real cell it belongs to; reopened it is the
// transform again (calibration, angle, values in Fourier order, reciprocal space in Image Info),
// and its inverse gives the image's calibration back.
TEST_F(ObliqueTransformTest, TransformsComeBackFromMRCAsTransforms) {
  for (const TFringeFile& f : FringeFiles()) {
    SCOPED_TRACE(f.name);
    TOpenedImageFile opened = OpenImageFile(kMRCDir / f.name, TImageOpenQuestions{});
    ASSERT_NE(opened.image, nullptr);
    TImage& image = *opened.image;
    EXPECT_EQ(SpaceShown(image), "Real space");
    const auto transform = image.FourierTransform();
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(SpaceShown(*transform), "Reciprocal space, Fourier order");
    const auto path = mDir / "transform.mrc";
    ASSERT_TRUE(DoSaveAs(*transform, path, PrintFileType::kMRC));
    const std::string bytes = ReadFileContent(path).value_or("");
    ASSERT_GE(bytes.size(), 1024u);
    TMRCFileHeader header;
    std::string error;
    ASSERT_TRUE(header.Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), 1024}, bytes.size(), "t", &error))
        << error;
    EXPECT_NEAR(header.xlen / (40 * f.xs), 1, 1e-5);
    EXPECT_NEAR(header.ylen / (36 * f.ys), 1, 1e-5);
    EXPECT_FLOAT_EQ(header.gamma, f.gamma);

    TOpenedImageFile reopened = OpenImageFile(path, TImageOpenQuestions{});
    ASSERT_NE(reopened.image, nullptr);
    TImage& back = *reopened.image;
    EXPECT_EQ(SpaceShown(back), "Reciprocal space, Fourier order");
    EXPECT_FALSE(back.mIsRealSpace);
    EXPECT_EQ(back.mCalibrationUnit, CalibrationUnit::kReciprocalAngstrom);
    EXPECT_NEAR(back.mXScale / transform->mXScale, 1, 1e-6);
    EXPECT_NEAR(back.mYScale / transform->mYScale, 1, 1e-6);
    EXPECT_FLOAT_EQ(back.mGamma, transform->mGamma);
    ASSERT_EQ(back.mData->mCount, transform->mData->mCount);
    EXPECT_TRUE(std::equal(back.Pixels(), back.Pixels() + 2 * back.mData->mCount, transform->Pixels()));

    const auto inverse = back.InverseFourierTransform();
    ASSERT_NE(inverse, nullptr);
    EXPECT_TRUE(inverse->mIsRealSpace);
    EXPECT_FALSE(inverse->mIsComplex);  // the transform of a real image gives a real one back
    EXPECT_EQ(inverse->mCalibrationUnit, CalibrationUnit::kAngstrom);
    EXPECT_NEAR(inverse->mXScale / f.xs, 1, 1e-6);
    EXPECT_NEAR(inverse->mYScale / f.ys, 1, 1e-6);
    EXPECT_FLOAT_EQ(inverse->mGamma, f.gamma);
    double worst = 0;
    for (long i = 0; i < image.mData->mCount; ++i)
      worst = std::max(worst, double(std::fabs(inverse->Pixels()[i] - image.Pixels()[i])));
    EXPECT_LT(worst, 1e-5);
  }
}
