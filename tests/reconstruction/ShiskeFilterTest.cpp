// The Schiske filter on linear images of a weak object made by numpy
// (tools/make_tie_fixtures.py): the potential it gives back, and the check that moves a
// displaced contribution onto its neighbours.

#include "reconstruction/ShiskeFilter.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "multislice/PhasePlate.h"
#include "numeric/ElectronConstants.h"
#include "numeric/KeptWorkspaces.h"
#include "multislice/TSimulationSpecimen.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "specimen/TMicroscope.h"
#include "specimen/TPhasePlate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <numbers>

namespace shiske_test {

const std::filesystem::path kDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

TArray ReadF32(const std::string& name, long n) {
  TArray a(n, n);
  std::ifstream in(kDir / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(a.mData), std::streamsize(n * n * sizeof(float)));
  EXPECT_TRUE(in.good()) << name;
  return a;
}

struct Moments {
  double correlation, spreadRatio;
};

Moments Compare(const float* a, const float* b, long count) {
  double ma = 0, mb = 0;
  for (long i = 0; i < count; ++i) ma += a[i], mb += b[i];
  ma /= double(count), mb /= double(count);
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < count; ++i) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return {ab / std::sqrt(aa * bb), std::sqrt(aa / bb)};
}

class ShiskeFilterTest : public testing::Test {
protected:
  void SetUp() override {
    TReconstructionHooks host;
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    mPreviousHost = InstallReconstructionHooks(host);
    mRecord.folderPath = kDir.string();
    mRecord.baseName = "shk_";
    mRecord.extension = ".f32";
    mRecord.firstNumber = 1;
    mRecord.fileFormat = SourceFileFormat::kRaw;
    mRecord.imageWidth = mRecord.imageHeight = 64;
    mRecord.dataType = ImageDataType::kFloat32;
    mRecord.sampling = 0.5f;
    TMicroscope& m = mRecord.microscope;
    m.SetVoltage(300);
    m.mCsA = 1.0e7f;
    m.mCs5A = 0;
    m.mFocusSpread = 30;
    m.mConvergenceRad = 0;
    m.mInnerAperture = 0;
    m.mAperture = 1.2f;
    m.mFocus = -300;
    m.mFocusStep = 100;
    mRecord.allocateArrays(7);
    mRecord.regularizationConstant = 0.01f;
    mRecord.imagesAreSimulated = true;
  }
  void TearDown() override {
    InstallReconstructionHooks(mPreviousHost);
  }
  qrvs::test_support::CapturedMessages mCaptured;
  TReconstructionHooks mPreviousHost;
  TIERecord mRecord;
  std::vector<std::unique_ptr<TImage>> mShown;
};


TEST_F(ShiskeFilterTest, GivesBackTheBandLimitedPotential) {
  ApplyShiskeFilters(mRecord);
  ASSERT_EQ(mShown.size(), 1u) << (mCaptured.messages.empty() ? mCaptured.reported : mCaptured.messages.back());
  const TImage& result = *mShown[0];
  EXPECT_EQ(result.mName, "Reconstructed Potential");
  EXPECT_EQ(mRecord.numberOfImagesToUse, 7);
  EXPECT_EQ(mRecord.lastNumber, 7);
  const TArray truth = ReadF32("shk_potential.f32", 64);
  const Moments m = Compare(result.Pixels(), truth.mData, 64 * 64);
  EXPECT_GE(m.correlation, 0.99);
  // The contrast is 2σV, shown over 38σ.
  EXPECT_NEAR(m.spreadRatio, 2.0 / 38.0, 0.02 * 2.0 / 38.0);
  float lowest = result.Pixels()[0];
  for (long i = 0; i < 64 * 64; ++i) lowest = std::min(lowest, result.Pixels()[i]);
  EXPECT_EQ(lowest, 0.0f);
  EXPECT_EQ(mCaptured.LastStatus(), "Finished");
}

// The filter's formula evaluated directly in double precision: the discrete Fourier sum C_m of
// each contrast, T_m = E_t E_s (Re A sin χ_m − Im A cos χ_m) with
// χ_m the round aberration phase at focus z_m, E_t and E_s the linear envelopes of the aberration
// model (Δ and α as given) and A the annular aperture times the phase plate (null: none),
// and the real part of the inverse sum of Σ T_m C_m R_m / (Σ T_m² + ε), R_m the phase ramp
// exp(2πi(u dx_m/w + v dy_m/h)) that moves contribution m by its shift (frequencies up to w/2 and
// h/2 taken as positive).
std::vector<double> FilterFormula(const std::vector<TArray>& contrasts, const std::vector<float>& focus,
                                  const TShiskeImaging& imaging, const std::vector<TImageShift>& shifts) {
  using C = std::complex<double>;
  const long w = contrasts[0].mWidth, h = contrasts[0].mHeight, count = w * h;
  const double pi = std::numbers::pi, l = imaging.wavelength, d = imaging.sampling;
  std::vector<C> aperture(static_cast<std::size_t>(count), C(1, 0));
  if (imaging.phasePlate != nullptr) {
    std::unique_ptr<TArray> a = PhasePlate(w, h, 1.0f / (float(w) * d), 1.0f / (float(h) * d), 90.0f,
                                           PhasePlateShapeOf(*imaging.phasePlate));
    a->mStorageMode = kRealSpaceStorage;
    a->ConvertToReciprocalSpaceStorage();
    for (long i = 0; i < count; ++i) aperture[std::size_t(i)] = C(a->mData[2 * i], a->mData[2 * i + 1]);
  }
  const double inner = imaging.innerAperture, outer = imaging.aperture, alpha = imaging.convergenceRad;
  std::vector<C> filtered(static_cast<std::size_t>(count));
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) {
      const double u = double(i < w - w / 2 ? i : i - w) / (double(w) * d);
      const double v = double(j < h - h / 2 ? j : j - h) / (double(h) * d);
      const double q2 = u * u + v * v;
      if (q2 < inner * inner || q2 > outer * outer) continue;
      const C a = aperture[std::size_t(i + j * w)];
      C numerator = 0;
      double denominator = imaging.epsilon;
      for (std::size_t m = 0; m < contrasts.size(); ++m) {
        const double z = focus[m];
        TAberrations lens = imaging.aberrations;
        lens.focusA = z;
        const double chi = RoundAberrationPhase(TAberrationTerms::Of(lens, l), q2);
        const double envelope =
            TemporalEnvelope(imaging.focusSpread, l, q2) * SpatialEnvelope(alpha, z, lens.csA, l, q2);
        const double t = envelope * (a.real() * std::sin(chi) - a.imag() * std::cos(chi));
        C f = 0;
        for (long y = 0; y < h; ++y)
          for (long x = 0; x < w; ++x)
            f += double(contrasts[m].mData[x + y * w]) *
                 std::polar(1.0, -2 * pi * (double(i * x) / double(w) + double(j * y) / double(h)));
        const double ramp = 2 * pi * (double(i <= w / 2 ? i : i - w) / double(w) * shifts[m].dx +
                                      double(j <= h / 2 ? j : j - h) / double(h) * shifts[m].dy);
        numerator += t * f * std::polar(1.0, ramp);
        denominator += t * t;
      }
      filtered[std::size_t(i + j * w)] = numerator / denominator;
    }
  std::vector<double> result(static_cast<std::size_t>(count));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      C value = 0;
      for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i)
          value += filtered[std::size_t(i + j * w)] *
                   std::polar(1.0, 2 * pi * (double(i * x) / double(w) + double(j * y) / double(h)));
      result[std::size_t(x + y * w)] = value.real() / double(count);
    }
  return result;
}

// The filtered sum, without and with the check of the contributions (at the shifts it reports),
// against the formula, for even and odd sizes, a convergence, C5, and a phase plate with arms,
// which transfers differently at q and −q; the larger size splits its transforms into blocks.
TEST_F(ShiskeFilterTest, SumFollowsTheFilterFormula) {
  struct Case {
    long w, h;
    short arms;  // −1: no plate
    float convergence;
    float cs;  // 1e8 Å gives phases of 800 rad at the aperture
  };
  const Case cases[] = {{16, 12, -1, 0.4e-3f, 1.0e7f},
                        {15, 9, 1, 0, 1.0e7f},
                        {16, 10, 2, 0.4e-3f, 1.0e7f},
                        {13, 14, -1, 0, 1.0e8f},
                        // Transforms split into several blocks of rows and of columns.
                        {70, 36, 2, 0.4e-3f, 1.0e7f},
                        // The convergence envelope's parts overflow float at the aperture.
                        {12, 12, -1, 4e-3f, 1.0e7f}};
  const std::vector<float> focus = {-150, 20, 240};
  for (const Case& c : cases)
    for (const bool check : {false, true}) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", arms " + std::to_string(c.arms) +
                   (check ? ", checked" : ""));
      TShiskeImaging imaging;
      imaging.wavelength = float(ElectronWavelength(300));
      imaging.aberrations = Spherical(c.cs, 2.0e9);
      imaging.focusSpread = 30;
      imaging.convergenceRad = c.convergence;
      imaging.innerAperture = 0.05f;
      imaging.aperture = 0.9f;
      imaging.sampling = 0.5f;
      imaging.epsilon = 0.05f;
      TPhasePlate plate(0.5f, 0.3f, 0.35f, c.arms < 0 ? 0 : c.arms, 0.15f);
      if (c.arms >= 0) imaging.phasePlate = &plate;
      const long count = c.w * c.h;
      std::vector<TArray> contrasts;
      for (int m = 0; m < 3; ++m) {
        TArray a(c.w, c.h);
        for (long i = 0; i < count; ++i)
          a.mData[i] = float(0.1 * std::sin(0.7 * double(i) + m) + 0.03 * double((i * 7 + m) % 5));
        contrasts.push_back(std::move(a));
      }
      std::vector<TImageShift> shifts;
      const TArray sum = ShiskeFilterSum(contrasts, focus, imaging, {check, AlignmentMethod::kCrossCorrelation, 1.2f},
                                         &shifts);
      ASSERT_EQ(sum.mWidth, c.w);
      ASSERT_EQ(sum.mHeight, c.h);
      ASSERT_FALSE(sum.mIsComplex);
      ASSERT_EQ(shifts.size(), 3u);
      const std::vector<double> expected = FilterFormula(contrasts, focus, imaging, shifts);
      double largest = 0, worst = 0;
      for (long i = 0; i < count; ++i) {
        largest = std::max(largest, std::abs(expected[std::size_t(i)]));
        const double difference = std::abs(expected[std::size_t(i)] - double(sum.mData[i]));
        if (!(difference <= worst)) worst = difference;  // a NaN is kept
      }
      EXPECT_GT(largest, 0.01);
      EXPECT_LT(worst, 1e-4 * largest);
    }
}

// The fixture's contrasts of three images of 128² at −200, 0 and 200 Å, the second displaced,
// and their imaging.
std::vector<TArray> DisplacedContrasts() {
  std::vector<TArray> contrasts;
  for (int k = 1; k <= 3; ++k) {
    TArray c = ReadF32("shm_" + std::to_string(k) + ".f32", 128);
    for (long i = 0; i < 128 * 128; ++i) c.mData[i] -= 1;
    contrasts.push_back(std::move(c));
  }
  return contrasts;
}

TShiskeImaging DisplacedImaging() {
  TShiskeImaging imaging;
  imaging.wavelength = float(ElectronWavelength(300));
  imaging.aberrations.csA = 1.0e7;
  imaging.focusSpread = 30;
  imaging.aperture = 1.2f;
  imaging.sampling = 0.5f;
  return imaging;
}

TEST_F(ShiskeFilterTest, CheckMovesADisplacedContributionAndLeavesItsNeighbours) {
  const std::vector<TArray> contrasts = DisplacedContrasts();
  const TShiskeImaging imaging = DisplacedImaging();
  for (const AlignmentMethod method : {AlignmentMethod::kCrossCorrelation, AlignmentMethod::kPhaseCorrelation}) {
    std::vector<TImageShift> shifts;
    mCaptured.reported.clear();
    const TArray sum = ShiskeFilterSum(contrasts, {-200, 0, 200}, imaging, {true, method, 1.2f}, &shifts);
    ASSERT_EQ(shifts.size(), 3u);
    EXPECT_NEAR(shifts[1].dx, 1.5, 0.1) << int(method);
    EXPECT_NEAR(shifts[1].dy, -2.0, 0.1) << int(method);
    EXPECT_NEAR(shifts[2].dx, 0.0, 0.1) << int(method);
    EXPECT_NEAR(shifts[2].dy, 0.0, 0.1) << int(method);
    EXPECT_NE(mCaptured.reported.find("Shifted Potential from Image # 3 by("), std::string::npos);
  }
}

// The check's work arrays are kept between calls of one size: a call after one on another series
// gives the bits of a call that starts with nothing kept.
TEST_F(ShiskeFilterTest, CheckedCallAfterAnotherSeriesGivesTheBitsOfAFreshCall) {
  const std::vector<TArray> contrasts = DisplacedContrasts();
  std::vector<TArray> other;
  for (int k = 1; k <= 3; ++k) {
    TArray o(128, 128);
    for (long i = 0; i < 128 * 128; ++i) o.mData[i] = std::sin(0.21f * float(i * k)) * 0.3f;
    other.push_back(std::move(o));
  }
  const TShiskeImaging imaging = DisplacedImaging();
  const TShiskeAlignmentCheck check{true, AlignmentMethod::kCrossCorrelation, 1.2f};
  ShiskeFilterSum(other, {-150, 10, 300}, imaging, check);
  EXPECT_GT(numeric::KeptWorkspaceBytes(), 0u);
  const TArray after = ShiskeFilterSum(contrasts, {-200, 0, 200}, imaging, check);
  numeric::ReleaseKeptWorkspaces();
  const TArray fresh = ShiskeFilterSum(contrasts, {-200, 0, 200}, imaging, check);
  ASSERT_EQ(after.FloatCount(), fresh.FloatCount());
  EXPECT_EQ(std::memcmp(after.mData, fresh.mData, std::size_t(after.FloatCount()) * sizeof(float)), 0);
}

TEST_F(ShiskeFilterTest, RefusesMissingImagesAndAZeroStep) {
  mRecord.numberIncrement = 0;
  ApplyShiskeFilters(mRecord);
  ASSERT_FALSE(mCaptured.messages.empty());
  EXPECT_EQ(mCaptured.messages.back(), "The step between the file numbers must be at least 1");

  mRecord.numberIncrement = 1;
  mRecord.baseName = "none_";
  ApplyShiskeFilters(mRecord);
  EXPECT_NE(mCaptured.reported.find("Canceled. Could not open file none_1.f32\n"), std::string::npos);

  // A stack read from firstNumber on runs out of images.
  mRecord.imageStack = std::make_unique<TImageStack>();
  for (int k = 1; k <= 3; ++k) mRecord.imageStack->AddImage(std::make_unique<TImage>(ReadF32("shk_" + std::to_string(k) + ".f32", 64)));
  mRecord.firstNumber = 1;
  mRecord.lastNumber = 3;
  ApplyShiskeFilters(mRecord);
  EXPECT_NE(mCaptured.reported.find("Canceled. Could not set Image # 3\n"), std::string::npos);
  EXPECT_TRUE(mShown.empty());
  EXPECT_EQ(mCaptured.LastStatus(), "IDLE");
}

}  // namespace shiske_test
