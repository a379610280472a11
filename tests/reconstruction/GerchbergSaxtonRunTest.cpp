// The focal-series reconstruction run from files on disk: the series chosen and checked as the
// dialog does, read, normalised, iterated, and its exit wave compared with the true wave the
// fixture script imaged (tools/make_focal_series_fixtures.py).

#include "reconstruction/GerchbergSaxtonRun.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "numeric/ParallelBlocks.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/SeriesSelection.h"
#include "reconstruction/TIERecord.h"
#include "tests/image/ImageTestSupport.h"
#include "app/StopRequests.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <unistd.h>

namespace {

// Runs the whole focal-series reconstruction on a small simulated series of 32 × 32 images and
// measures how far the exit wave lies from the known true wave. The fixture copies the series to a
// directory of its own and installs hooks that collect what a run would put on screen;
// ChosenSeries then prepares a record, a test changes a few settings, and GSReconstructExitWave
// does the work. A run also writes back into the record, so a second run starts from a fresh or
// copied one. The last tests call the line fit, the alignment box and the normalisation directly,
// with values worked out by hand.
const std::filesystem::path kSeriesDir =
    std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "focal_series";
constexpr int kImages = 7;
// Seven images in six steps of 133.33 run from −400 to +400, so image k (0-based) has focus −400 +
// 133.33 k and image 3 is in focus at 0.
constexpr float kStartFocus = -400.0f, kFocusStep = 800.0f / 6.0f;

std::vector<std::complex<float>> ReadTruth() {
  std::vector<std::complex<float>> truth(32 * 32);
  std::ifstream in(kSeriesDir / "truth.c64", std::ios::binary);
  in.read(reinterpret_cast<char*>(truth.data()), std::streamsize(truth.size() * sizeof(truth[0])));
  // The file must hold 1024 complex values of 8 bytes, 8192 in all; a shorter one sets the
  // stream's fail state and is reported here.
  EXPECT_TRUE(in.good());
  return truth;
}

// |w − c t| / |c t| with the complex factor c that fits t to w best.
double RelativeError(const TArray& wave, const std::vector<std::complex<float>>& truth) {
  // An array that is not complex or has another size gets a huge error, so that the callers' upper
  // limits fail instead of memory being read past its end. mCount counts complex pixels, not
  // floats.
  if (!wave.mIsComplex || std::size_t(wave.mCount) != truth.size()) return 1e9;
  const auto* w = reinterpret_cast<const std::complex<float>*>(wave.mData);
  std::complex<double> tw = 0;
  double tt = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    tw += std::conj(std::complex<double>(truth[i])) * std::complex<double>(w[i]);
    tt += std::norm(std::complex<double>(truth[i]));
  }
  // This is the least-squares factor, the sum of conj(t) w over the sum of |t|². It removes an
  // overall scale and a constant phase from the comparison: for w = 2i t the factor is 2i and the
  // error is 0. The sums are kept in double so that rounding over the pixels stays far below the
  // limits tested.
  const std::complex<double> c = tw / tt;
  double e = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) e += std::norm(std::complex<double>(w[i]) - c * std::complex<double>(truth[i]));
  return std::sqrt(e / (std::norm(c) * tt));
}

// Gives each test its own copy of the series and its own record of images, texts and questions.
// The hooks point into this object, so they must be replaced before it is destroyed, which
// TearDown does.
class GerchbergSaxtonRunTest : public testing::Test {
protected:
  void SetUp() override {
    // The process number and the test name keep tests that run at the same time out of each
    // other's files; some tests delete images or write results beside them.
    mDir = std::filesystem::temp_directory_path() /
           ("gsrun_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
    for (int k = 1; k <= kImages; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "img_%03d.tif", k);
      std::filesystem::copy_file(kSeriesDir / name, mDir / name);
    }
    TReconstructionHooks host;
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    host.showText = [this](std::string_view title, std::string_view) { mTexts.emplace_back(title); };
    host.showAligned = [this](const TIERecord& record, std::vector<std::unique_ptr<TImage>> images) {
      mAlignedCount = int(images.size());
      mAlignedRecordCount = record.numberOfImages;
    };
    // The answer is always no, so a run that asks whether to go on ends there, and the counter
    // tells how often it asked.
    host.askContinue = [this](std::string_view) {
      ++mQuestions;
      return false;
    };
    // The hooks are global to the program. The earlier set is kept and put back in TearDown,
    // otherwise later tests would call lambdas that refer to a dead fixture.
    mPreviousHost = InstallReconstructionHooks(std::move(host));
  }
  void TearDown() override {
    InstallReconstructionHooks(std::move(mPreviousHost));
    std::filesystem::remove_all(mDir);
  }

  // The record as the run dialog leaves it after the first file was chosen and the series checked.
  TIERecord ChosenSeries() {
    // The steps follow the dialog's order: the first file is chosen, then the numbered series is
    // checked, which needs the directory, base name and increment and returns 0 when it finds
    // nothing wrong. All seven files must therefore be present when this is called. The checks are
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    TIERecord r;
    r.numberOfImages = kImages;
    EXPECT_TRUE(SelectFirstImage(r, mDir / "img_001.tif", SeriesDialogKind::kTIE).taken);
    r.firstImagePath = (mDir / "img_001.tif").string();
    r.baseName = "img_";
    r.numberIncrement = 1;
    EXPECT_EQ(CheckNumberedSeries(r, kImages), 0);
    r.microscope.SetVoltage(300);
    r.microscope.mCsA = 0.6e7f;
    r.microscope.mCs5A = 0;
    // Zero focus spread and zero convergence make the imaging coherent; the non-linear test relies
    // on this, since only then do both imaging models agree.
    r.microscope.mFocusSpread = 0;
    r.microscope.mConvergenceRad = 0;
    r.microscope.mInnerAperture = 0;
    r.microscope.mAperture = 1.5f;
    r.microscope.mFocus = kStartFocus;
    r.microscope.mFocusStep = kFocusStep;
    r.sampling = 0.2f;
    // The focus and its step are set before the arrays are allocated, and the per-image values
    // must exist from here on: tests shift perImage[k].foundFocus right after this call.
    r.allocateArrays(kImages);
    r.imagesAreSimulated = true;
    r.searchForFocus = false;
    r.numberOfIterations = 10;
    r.numberOfCycles = 3;
    r.chiSquareChangeLimit = 0.01f;
    return r;
  }

  // Finds the first shown image with this name, or null if none was shown. The image stays owned
  // by mShown.
  const TImage* Shown(const std::string& name) const {
    for (const auto& image : mShown)
      if (image->mName == name) return image.get();
    return nullptr;
  }

  std::filesystem::path mDir;
  std::vector<std::unique_ptr<TImage>> mShown;
  std::vector<std::string> mTexts;
  // The counts start at −1 so that a hook that was never called differs from one called with no
  // images.
  int mQuestions = 0, mAlignedCount = -1, mAlignedRecordCount = -1;
  TReconstructionHooks mPreviousHost;
  qrvs::test_support::CapturedMessages mCaptured;
};

TEST_F(GerchbergSaxtonRunTest, ReconstructsTheExitWaveOfASeriesReadFromFiles) {
  TIERecord r = ChosenSeries();
  EXPECT_EQ(r.fileFormat, SourceFileFormat::kTiff);  // TIFF
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  // At least two values are required before the next line indexes the second one; the fit to the
  // images must improve from the first to the second.
  ASSERT_GE(result.chiSquares.size(), 2u);
  EXPECT_LT(result.chiSquares[1], result.chiSquares[0]);
  const double error = RelativeError(*result.exitWave, ReadTruth());
  EXPECT_LE(error, 0.05) << mCaptured.reported;
  const TImage* exit = Shown("img_ExitWave");
  ASSERT_NE(exit, nullptr);
  EXPECT_TRUE(exit->mData->mIsComplex);
  EXPECT_FLOAT_EQ(exit->mXScale, 0.2f);
  EXPECT_EQ(mTexts, std::vector<std::string>{"img_Reconstruction"});
  EXPECT_EQ(r.numberOfImagesToUse, kImages);
  EXPECT_EQ(r.lastNumber, 7);
  EXPECT_EQ(r.numberOfCycles, 3);  // restored
  EXPECT_NE(mCaptured.reported.find("Finished\n"), std::string::npos);
}

// With the propagated-images window asked for, the run hands it one model amplitude per image,
// the measured amplitudes and the exit wave; the models of a converged run fit the measurements.
TEST_F(GerchbergSaxtonRunTest, PropagatedImagesWindowGetsTheModelsOfTheRun) {
  int calls = 0, recordCount = -1;
  bool nonLinear = true;
  std::vector<std::unique_ptr<TImage>> models, measured;
  std::unique_ptr<TImage> wave;
  // Starts from the hooks already installed and adds one, so the fixture's collecting hooks keep
  // working during these runs.
  TReconstructionHooks host = ReconstructionHooks();
  host.showPropagated = [&](const TIERecord& record, std::vector<std::unique_ptr<TImage>> m,
                            std::vector<std::unique_ptr<TImage>> a, std::unique_ptr<TImage> w, bool n) {
    ++calls;
    recordCount = record.numberOfImages;
    models = std::move(m);
    measured = std::move(a);
    wave = std::move(w);
    nonLinear = n;
  };
  InstallReconstructionHooks(std::move(host));

  // The first run leaves the option off and must not call the hook, so the single call counted
  // later belongs to the second run.
  TIERecord off = ChosenSeries();
  ASSERT_TRUE(GSReconstructExitWave(off).finished);
  EXPECT_EQ(calls, 0);  // not asked for

  TIERecord r = ChosenSeries();
  r.showPropagatedImages = true;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(recordCount, kImages);
  EXPECT_FALSE(nonLinear);
  ASSERT_TRUE(wave);
  EXPECT_TRUE(wave->mData->mIsComplex);
  EXPECT_FLOAT_EQ(wave->mXScale, 0.2f);
  EXPECT_LE(RelativeError(*wave->mData, ReadTruth()), 0.05);
  ASSERT_EQ(models.size(), std::size_t(kImages));
  ASSERT_EQ(measured.size(), std::size_t(kImages));
  for (int k = 0; k < kImages; ++k) {
    const TArray& model = *models[std::size_t(k)]->mData;
    const TArray& amplitude = *measured[std::size_t(k)]->mData;
    ASSERT_EQ(model.mCount, 32 * 32);
    ASSERT_EQ(amplitude.mCount, 32 * 32);
    // The misfit is the root of the summed squared differences over the summed squared amplitudes,
    // so 0.05 means five percent whatever the image's scale. The check that the sum a is positive
    // keeps an all-zero image from reaching the division unnoticed.
    double d = 0, a = 0;
    for (long i = 0; i < model.mCount; ++i) {
      d += std::pow(double(model.mData[i]) - amplitude.mData[i], 2);
      a += std::pow(double(amplitude.mData[i]), 2);
    }
    EXPECT_GT(a, 0);
    EXPECT_LT(std::sqrt(d / a), 0.05) << "image " << k;
  }
}

// The iteration windows show the 32-pixel area at 3/8 of the main screen's smaller side at most.
TEST_F(GerchbergSaxtonRunTest, IterationWindowsScaleToTheScreen) {
  struct TCase {
    std::pair<int, int> screen;
    bool installed;
    float zoom;
  };
  // 3/8 of 40 is 15 pixels, giving 15/32. 3/8 of 60 is 22.5, rounded to 23, giving 23/32. 3/8 of
  // 1080 is 405, more than the 32 needed, so the zoom stops at 1. With no screen hook installed
  // the zoom is 1 too.
  const TCase cases[] = {{{40, 64}, true, 15.0f / 32}, {{1920, 60}, true, 23.0f / 32}, {{1920, 1080}, true, 1.0f},
                         {{0, 0}, false, 1.0f}};
  for (const TCase& c : cases) {
    std::vector<std::pair<int, float>> shown;
    TReconstructionHooks host = ReconstructionHooks();
    // The lambda is wrapped in std::function explicitly because the two branches of the
    // conditional need a common type; the null branch leaves the hook empty.
    host.screenSize = c.installed ? std::function<std::pair<int, int>()>([&c] { return c.screen; }) : nullptr;
    host.showIterationImage = [&](int slot, std::unique_ptr<TImage>, std::string_view, int, int, float zoom) {
      if (slot >= 0) shown.emplace_back(slot, zoom);
    };
    const TReconstructionHooks before = InstallReconstructionHooks(std::move(host));
    TIERecord r = ChosenSeries();
    r.showIterationImages = true;
    r.numberOfCycles = 1;
    ASSERT_TRUE(GSReconstructExitWave(r).finished) << mCaptured.reported;
    // The hooks refer to this pass's list of zooms and its case, so the former set returns before
    // the next pass builds its own.
    InstallReconstructionHooks(before);
    ASSERT_FALSE(shown.empty());
    for (const auto& [slot, zoom] : shown) EXPECT_FLOAT_EQ(zoom, c.zoom) << c.screen.first << " " << slot;
  }
}

TEST_F(GerchbergSaxtonRunTest, FocusSearchFindsAMisassignedFocus) {
  TIERecord r = ChosenSeries();
  // Image 3 belongs at focus 0 and is entered as 12. The search has to bring it back to within 2
  // of its place.
  r.perImage[3].foundFocus += 12.0f;
  r.searchForFocus = true;
  r.chiSquareChangeLimit = 0.25f;
  r.numberOfCycles = 4;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  ASSERT_EQ(result.focus.size(), std::size_t(kImages));
  // Foci are compared as differences from image 0, so a shift common to the whole series does not
  // count. For image 3 the expected difference is 3 · 133.33 = 400.
  for (int k = 1; k < kImages; ++k)
    EXPECT_NEAR(result.focus[std::size_t(k)] - result.focus[0], float(k) * kFocusStep, 2.0f) << "image " << k << "\n" << mCaptured.reported;
  EXPECT_NE(Shown("Optimum Focus"), nullptr);
  EXPECT_NE(mCaptured.reported.find("Result from focus series:"), std::string::npos);
}

TEST_F(GerchbergSaxtonRunTest, WritesAlignedImagesFocusAndShiftFiles) {
  TIERecord r = ChosenSeries();
  // The fixture marks the series as simulated; here it is treated as recorded images so that it
  // goes through alignment and the aligned images, foci and shifts are written.
  r.imagesAreSimulated = false;
  r.alignImages = true;
  r.applyPreFilter = false;
  r.saveAlignedImages = true;
  r.showAlignedImages = true;
  r.saveImageShifts = true;
  r.numberOfIterations = 3;
  r.numberOfCycles = 1;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  EXPECT_EQ(mAlignedCount, kImages);
  EXPECT_EQ(mAlignedRecordCount, kImages);
  for (int k = 1; k <= kImages; ++k) {
    char name[48];
    std::snprintf(name, sizeof name, "img_aligned_%03d.raw", k);
    ASSERT_TRUE(std::filesystem::exists(mDir / name)) << name;
    // A raw file is bare 4-byte floats without a header: 32 · 32 · 4 = 4096 bytes.
    EXPECT_EQ(std::filesystem::file_size(mDir / name), 32u * 32u * 4u);
  }
  // The saved images hold intensities of the normalised series: a mean near 1.
  std::vector<float> values(32 * 32);
  std::ifstream(mDir / "img_aligned_001.raw", std::ios::binary)
      .read(reinterpret_cast<char*>(values.data()), std::streamsize(values.size() * 4));
  double mean = 0;
  for (float v : values) mean += v;
  EXPECT_NEAR(mean / double(values.size()), 1.0, 0.05);
  std::ifstream focii(mDir / "img_aligned_focii.txt");
  for (int k = 0; k < kImages; ++k) {
    float f = 0;
    focii >> f;
    EXPECT_NEAR(f, kStartFocus + float(k) * kFocusStep, 0.01f);
  }
  std::ifstream shifts(mDir / "img_ImageShifts.txt");
  int lines = 0;
  for (std::string line; std::getline(shifts, line);) ++lines;
  EXPECT_EQ(lines, kImages);
  EXPECT_EQ(result.shifts.size(), std::size_t(kImages));
}

// All cores or one: the same exit wave to the bit, focus search included.
TEST_F(GerchbergSaxtonRunTest, SameExitWaveOnOneThread) {
  TIERecord r = ChosenSeries();
  r.perImage[3].foundFocus += 12.0f;
  r.searchForFocus = true;
  r.chiSquareChangeLimit = 0.25f;
  // The copy is taken before the first run, because a run changes its record, for example the
  // number of images to use and the last number.
  TIERecord one = r;
  const TGSRunResult many = GSReconstructExitWave(r);
  TGSRunResult single;
  // Starting the run inside a block of ForEachBlock is what confines it to one thread. Two blocks
  // are asked for, and only block 0 does any work.
  numeric::ForEachBlock(2, 1, [&](long block, long, long) {
    if (block == 0) single = GSReconstructExitWave(one);
  });
  ASSERT_TRUE(many.finished && single.finished);
  ASSERT_EQ(many.exitWave->mCount, single.exitWave->mCount);
  // Two floats per complex pixel, so the loop covers real and imaginary parts. The comparison is
  // exact: a sum whose order depended on the number of threads would already differ in the last
  // bits.
  for (long i = 0; i < 2 * many.exitWave->mCount; ++i)
    ASSERT_EQ(many.exitWave->mData[i], single.exitWave->mData[i]) << i;
  EXPECT_EQ(many.focus, single.focus);
}

// Ctrl+period during the cycles: the iteration ends and the current exit wave is shown.
TEST_F(GerchbergSaxtonRunTest, CancelShowsTheCurrentExitWave) {
  TIERecord whole = ChosenSeries();
  // An undisturbed run gives the number of chi-square values to expect; the cancelled run must end
  // with fewer.
  const std::size_t evaluations = GSReconstructExitWave(whole).chiSquares.size();
  TIERecord r = ChosenSeries();
  int polls = 0;
  const TStopScope userRun;
  // The fixture's capture with a poll that asks to cancel at the 40th event check.
  const TMessageSinks previous = InstallMessageSinks({[this](std::string_view t) { mCaptured.messages.emplace_back(t); }, {},
                                                      [this](std::string_view t) { mCaptured.reported += t; },
                                                      [&polls] {
                                                        // Equality, not "at least", raises the flag exactly
                                                        // once. The run clears it after handling the
                                                        // request, and a later poll must not set it again,
                                                        // or the final check on gAbort would fail.
                                                        if (++polls == 40) gAbort = true;
                                                      }});
  const TGSRunResult result = GSReconstructExitWave(r);
  InstallMessageSinks(previous);
  // Cancelling is not a failure: the run still counts as finished and delivers the wave it had
  // reached.
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  EXPECT_NE(mCaptured.reported.find("Cancel Requested. Upon completion of Iteration, current Exit Wave will be shown"), std::string::npos);
  EXPECT_NE(mCaptured.reported.find("Canceled! Showing Current Exit Wave"), std::string::npos);
  EXPECT_NE(Shown("img_ExitWave"), nullptr);
  EXPECT_LT(result.chiSquares.size(), evaluations);
  EXPECT_FALSE(gAbort);
}

TEST_F(GerchbergSaxtonRunTest, OneIterationAsksAfterTheCycles) {
  TIERecord r = ChosenSeries();
  r.numberOfIterations = 1;
  r.numberOfCycles = 2;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished);
  // With a single iteration no chi-square values are collected, and the run asks whether to go on
  // once both cycles are done. The fixture's hook says no, so the count stays at two cycles and
  // one question.
  EXPECT_EQ(mQuestions, 1);
  EXPECT_EQ(result.completedCycles, 2);
  EXPECT_TRUE(result.chiSquares.empty());
}

TEST_F(GerchbergSaxtonRunTest, StackRangeReadsTheImagesChosen) {
  TIERecord r = ChosenSeries();
  auto stack = std::make_unique<TImageStack>();
  // The stack is filled from the series files through the record, so this must come before the
  // record is given the stack.
  for (int k = 0; k < kImages; ++k) stack->AddImage(r.ReadSeriesImage(k));
  r.imageStack = std::move(stack);
  // Images 3 … 7 of the stack (0-based 2 … 6), focus values of those images.
  r.firstNumber = 2;
  r.lastNumber = 6;
  // perImage is indexed by position in the chosen range, not in the stack: entry 0 belongs to
  // stack image 2 and gets −400 + 2 · 133.33 = −133.33.
  for (int k = 0; k < 5; ++k) r.perImage[std::size_t(k)].foundFocus = kStartFocus + float(k + 2) * kFocusStep;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  EXPECT_EQ(r.numberOfImagesToUse, 5);
  // The run has let go of the stack by the time it returns, so the record cannot be run on it
  // again. The limit on the error is wider than elsewhere because five images carry less
  // information than seven.
  EXPECT_EQ(r.imageStack, nullptr);
  EXPECT_LE(RelativeError(*result.exitWave, ReadTruth()), 0.08);
}

TEST_F(GerchbergSaxtonRunTest, RefusesWhatCannotBeRun) {
  {
    TIERecord r = ChosenSeries();
    // The order of the first two cases matters: their messages are checked by position, as entries
    // 0 and 1, at the end of the test.
    r.numberIncrement = 0;
    EXPECT_FALSE(GSReconstructExitWave(r).finished);
  }
  {
    TIERecord r = ChosenSeries();
    auto stack = std::make_unique<TImageStack>();
    for (int k = 0; k < 5; ++k) stack->AddImage(r.ReadSeriesImage(k));
    r.imageStack = std::move(stack);
    r.firstNumber = 0;
    // The record counts stack images from 0, the message from 1, so 0 … 7 is reported as images 1
    // to 8.
    r.lastNumber = 7;  // 8 images of a stack of 5
    EXPECT_FALSE(GSReconstructExitWave(r).finished);
  }
  {
    TIERecord r = ChosenSeries();
    // The file is deleted only after ChosenSeries, whose own check of the series would otherwise
    // fail; the run itself has to notice the gap.
    std::filesystem::remove(mDir / "img_005.tif");
    EXPECT_FALSE(GSReconstructExitWave(r).finished);
    EXPECT_NE(mCaptured.reported.find("Canceled. Could not open file img_005.tif"), std::string::npos);
  }
  {
    // Puts the deleted image back, since ChosenSeries needs the complete series again.
    std::filesystem::copy_file(kSeriesDir / "img_005.tif", mDir / "img_005.tif");
    TIERecord r = ChosenSeries();
    r.startFromWave = true;
    r.startingWaveSpec = mDir / "wave.raw";
    // Five bytes, where a 32 × 32 complex wave takes 8192.
    std::ofstream(mDir / "wave.raw") << "short";
    EXPECT_FALSE(GSReconstructExitWave(r).finished);
    EXPECT_NE(mCaptured.reported.find("Could not open requested wavefunction file!"), std::string::npos);
  }
  {
    // Far beyond any memory: refused before a file is read, naming both figures.
    TIERecord r = ChosenSeries();
    // 2000000² is 4 · 10¹² pixels, 16 terabytes for a single image of 4-byte floats.
    r.imageWidth = r.imageHeight = 2000000;
    // Clears what earlier cases reported, so that finding no "Setting starting image" speaks for
    // this run alone. The messages are left, because the first two are still to be checked.
    mCaptured.reported.clear();
    EXPECT_FALSE(GSReconstructExitWave(r).finished);
    EXPECT_EQ(mCaptured.reported.find("Setting starting image"), std::string::npos);
    ASSERT_FALSE(mCaptured.messages.empty());
    EXPECT_NE(mCaptured.messages.back().find("bytes of memory, but only"), std::string::npos) << mCaptured.messages.back();
  }
  ASSERT_GE(mCaptured.messages.size(), 2u);
  EXPECT_EQ(mCaptured.messages[0], "The step of the file numbers must be at least 1");
  EXPECT_EQ(mCaptured.messages[1], "The images 1 to 8 are not all in the stack of 5 images");
  EXPECT_FALSE(gAbort);
}

TEST_F(GerchbergSaxtonRunTest, StartsFromAGivenWave) {
  TIERecord r = ChosenSeries();
  // The true wave as a raw complex file: the run starts at the answer and stays near it.
  std::filesystem::copy_file(kSeriesDir / "truth.c64", mDir / "start.raw");
  r.startFromWave = true;
  r.startingWaveSpec = mDir / "start.raw";
  r.numberOfIterations = 3;
  r.numberOfCycles = 1;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  EXPECT_LE(RelativeError(*result.exitWave, ReadTruth()), 0.03);
}

// Coherent imaging: the non-linear model forms the same images as the linear one, so the pass
// that follows the linear one keeps the exit wave at the truth.
TEST_F(GerchbergSaxtonRunTest, NonLinearPassFollowsTheLinearOne) {
  TIERecord r = ChosenSeries();
  r.useNonLinearImaging = true;
  r.numberOfIterations = 4;
  r.numberOfCycles = 1;
  const TGSRunResult result = GSReconstructExitWave(r);
  ASSERT_TRUE(result.finished) << mCaptured.reported;
  EXPECT_TRUE(result.nonLinearPass);
  // One linear cycle was asked for, and the non-linear pass is numbered after it, hence cycle 2.
  EXPECT_NE(mCaptured.reported.find("Starting Non-Linear Reconstruction Cycle #2"), std::string::npos) << mCaptured.reported;
  EXPECT_LE(RelativeError(*result.exitWave, ReadTruth()), 0.05) << mCaptured.reported;
}

TEST(GerchbergSaxtonRunParts, FocusLine) {
  std::vector<float> f;
  for (int k = 0; k < 10; ++k) f.push_back(-2400.0f + 20.0f * float(k));
  const TFocusLine line = FitFocusLine(f);
  EXPECT_NEAR(line.increment, 20.0f, 1e-4f);
  EXPECT_NEAR(line.start, -2400.0f, 1e-2f);
  EXPECT_NEAR(line.chiSquare, 0.0f, 1e-3f);
  // Foci exactly on the line: nothing scatters, so no error.
  EXPECT_TRUE(line.errorsKnown);
  EXPECT_NEAR(line.incrementError, 0.0f, 1e-4f);
  EXPECT_NEAR(line.startError, 0.0f, 1e-3f);
  // numpy.polyfit([0..4], [-401, -298, -202, -99, 3], 1, cov=True) = (100.7, -400.8), standard
  // errors sqrt(diag(cov)) = (0.640312, 1.568439), as scipy.stats.linregress gives; residual sum 12.3
  const TFocusLine noisy = FitFocusLine({-401, -298, -202, -99, 3});
  EXPECT_NEAR(noisy.increment, 100.7f, 1e-3f);
  EXPECT_NEAR(noisy.start, -400.8f, 1e-3f);
  // The fitted line leaves residuals −0.2, 2.1, −2.6, −0.3 and 1.0, whose squares sum to 12.3.
  // chiSquare is their mean, 12.3 / 5 = 2.46, hence the factor 5.
  EXPECT_NEAR(noisy.chiSquare * 5, 12.3f, 1e-2f);
  // The errors divide by n − 2 = 3 instead: 12.3 / 3 = 4.1, and √(4.1 / 10) = 0.6403 for the
  // slope, where 10 is the summed squared distance of the indices from their mean 2. With two foci
  // n − 2 is zero, so no error can be given.
  EXPECT_NEAR(noisy.incrementError, 0.640312f, 1e-5f);
  EXPECT_NEAR(noisy.startError, 1.568439f, 1e-5f);
  // Two foci fix the line and tell no error.
  EXPECT_FALSE(FitFocusLine({-400, -380}).errorsKnown);
}

TEST(GerchbergSaxtonRunParts, AlignmentBox) {
  const numeric::Rect whole{0, 0, 256, 256};
  // The area is given in fractions of the image: 0.25 and 0.75 of 256 are the edges 64 and 192.
  const numeric::Rect box = AlignmentBox(256, 256, 256, 256, FRect{0.25f, 0.25f, 0.75f, 0.75f}, whole);
  EXPECT_EQ(box.top, 64);
  EXPECT_EQ(box.left, 64);
  EXPECT_EQ(box.bottom, 192);
  EXPECT_EQ(box.right, 192);
  // The full area of 300 pixels yields a box of only 256.
  const numeric::Rect wide = AlignmentBox(300, 300, 300, 300, FRect{0, 0, 1, 1}, {0, 0, 300, 300});
  EXPECT_EQ(wide.right - wide.left, 256);
  // An alignment area at the corner: the square is moved back inside the area.
  const numeric::Rect corner = AlignmentBox(256, 256, 256, 256, FRect{0, 0, 0.1f, 0.1f}, whole);
  EXPECT_EQ(corner.left, 0);
  EXPECT_EQ(corner.top, 0);
  EXPECT_EQ(corner.right, 128);
}

TEST(GerchbergSaxtonRunParts, NormalisationKeepsOneScale) {
  image_test::MessageCapture messages;
  TArray a(4, 4), b(4, 4), c(4, 4);
  a = 1.0f;
  b = 1.05f;
  c = 1.3f;
  std::vector<TArray*> images{&a, &b, &c};
  // The arrays are changed in place. With the third argument false, one mean over the series,
  // 1.11667, divides all three images, giving 0.8955, 0.9403 and 1.1642, so their ratios survive.
  NormaliseSeries(images, true, false, FRect{0, 0, 1, 1}, FRect{0, 0, 1, 1});
  const float m = (1.0f + 1.05f + 1.3f) / 3.0f;
  EXPECT_NEAR(a.mData[0], 1.0f / m, 1e-6f);
  EXPECT_NEAR(b.mData[0], 1.05f / m, 1e-6f);
  EXPECT_NEAR(c.mData[0], 1.3f / m, 1e-6f);
  // With the third argument true each image is divided by its own mean, so the third goes from
  // 1.1642 to 1 and the differences in brightness are gone.
  NormaliseSeries(images, true, true, FRect{0, 0, 1, 1}, FRect{0, 0, 1, 1});
  EXPECT_NEAR(c.mData[5], 1.0f, 1e-6f);
  // Positivity: a minimum of 0 becomes 0.001.
  TArray z(2, 2);
  z.mData[0] = 0;
  z.mData[1] = z.mData[2] = z.mData[3] = 2;
  std::vector<TArray*> one{&z};
  // The second argument is false here, so nothing is divided by a mean; the offset of 0.001 is
  // added to every pixel, which turns 2 into 2.001.
  NormaliseSeries(one, false, true, FRect{0, 0, 1, 1}, FRect{0, 0, 1, 1});
  EXPECT_FLOAT_EQ(z.mData[0], 0.001f);
  EXPECT_FLOAT_EQ(z.mData[1], 2.001f);
}

}  // namespace
