// The propagated-images window on a reconstructed wave and its focal series: the images it forms,
// the figures, stepping, the focus arrows, the stacks and the comparison rectangle.
#include "propagation/ui/TPropagatedImagesWindow.h"

#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/PlatformWindow.h"
#include "propagation/WaveFocus.h"
#include "reconstruction/ReconstructionHooks.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::FourChar;

// The two sides differ, so mixing up rows and columns changes the images instead of passing
// unnoticed.
constexpr long kW = 48, kH = 40;
constexpr float kSampling = 0.25f;

// A band-limited random complex wave near 1.
std::unique_ptr<TImage> RandomWave(unsigned seed) {
  auto wave = std::make_unique<TImage>(kW, kH, nullptr, 90.0f, ImageDataType::kComplex32);
  std::mt19937 rng(seed);
  std::normal_distribution<float> noise(0, 0.1f);
  for (long i = 0; i < kW * kH; ++i) {
    // A complex image holds two floats per pixel: the real part at 2 * i and the imaginary part at
    // 2 * i + 1.
    wave->Pixels()[2 * i] = 1 + noise(rng);
    wave->Pixels()[2 * i + 1] = noise(rng);
  }
  // This is a reference to the wave's own array, so both transforms and the filter below act on
  // the wave in place.
  TArray& a = *wave->mData;
  a.FFT();
  for (long k = 0; k < kH; ++k)
    for (long m = 0; m < kW; ++m) {
      // Turns array positions into signed frequencies, since the upper half of each axis holds the
      // negative ones. With kW = 48, m = 24 stays 24 and m = 25 becomes -23.
      const long u = m <= kW / 2 ? m : m - kW, v = k <= kH / 2 ? k : k - kH;
      // Keeps frequencies up to a radius of 12 index steps: 16 * 12 * 12 equals 48 * 48, so (12,
      // 0) stays and (12, 1) is cleared. The zero frequency stays, which keeps the mean of the
      // wave near 1.
      if (16 * (u * u + v * v) > kW * kW) a.mData[2 * (m + k * kW)] = a.mData[2 * (m + k * kW) + 1] = 0;
    }
  a.IFFT(true, true);
  wave->SetName("Exit wave");
  return wave;
}

// |ψ at focus f| of the coherent, aberration-free lens: the wave shifted by −f.
std::unique_ptr<TImage> CoherentAmplitude(const TImage& wave, float focus) {
  auto shifted = std::make_unique<TImage>(wave);
  // The shift works in place, hence the copy above. The voltage of 300 and the sampling have to
  // agree with CoherentRecord, or the window would form different images from the same wave.
  ShiftWaveFocus(shifted.get(), -focus, 300, kSampling, kSampling);
  auto amplitude = std::make_unique<TImage>(kW, kH);
  for (long i = 0; i < kW * kH; ++i)
    amplitude->Pixels()[i] = std::hypot(shifted->Pixels()[2 * i], shifted->Pixels()[2 * i + 1]);
  // The pixels were written directly, so the statistics are reset after the last write.
  amplitude->mData->ResetStatistics();
  return amplitude;
}

// A coherent 300 kV record without aberrations or aperture limit, focus values −40, −20, 0, 20.
TIERecord CoherentRecord(int n) {
  TIERecord record;
  record.allocateArrays(n);
  // The arrays must be allocated before this. Open and the tests use the same formula for their
  // images, so k = 0, 1, 2, 3 means -40, -20, 0, 20 in both places.
  for (int k = 0; k < n; ++k) record.perImage[static_cast<std::size_t>(k)].foundFocus = -40.0f + 20.0f * static_cast<float>(k);
  record.sampling = kSampling;
  record.microscope.SetVoltage(300);
  // CoherentAmplitude applies a focus shift and nothing else. A lens term left on here would make
  // the window's images depart from the expected ones.
  record.microscope.mCsA = 0;
  record.microscope.mCs5A = 0;
  record.microscope.mFocusSpread = 0;
  record.microscope.mConvergenceRad = 0;
  record.microscope.mInnerAperture = 0;
  record.microscope.mAperture = 100;
  return record;
}

// The largest difference as a figure, kept over a whole stack below (not a pass/fail check).
double MaxDifference(const TImage& a, const TImage& b) {
  double worst = 0;
  for (long i = 0; i < kW * kH; ++i) worst = std::max(worst, double(std::fabs(a.Pixels()[i] - b.Pixels()[i])));
  return worst;
}

// The fixture owns the images and the captured messages, while windows opened with a plain new are
// left for TearDown to delete.
class PropagatedImagesWindowTest : public testing::Test {
protected:
  void SetUp() override {
    InstallImageWindowHooks();
  }
  // Runs before the fixture's members are destroyed, so the windows go while the series and the
  // message capture still exist. The loop ends only because a deleted window stops being the front
  // one.
  void TearDown() override {
    while (TWindow* front = TWindow::FrontWindow()) delete front;
  }
  // Opens the window on the coherent series of the wave.
  TPropagatedImagesWindow* Open(int n, const TImage& wave) {
    // Appends to the series, so a test calls Open once; a second call would pass the earlier
    // images along too. The window gets plain pointers, and mSeries keeps the ownership.
    for (int k = 0; k < n; ++k) mSeries.push_back(CoherentAmplitude(wave, -40.0f + 20.0f * static_cast<float>(k)));
    std::vector<const TImage*> experimental;
    for (auto& i : mSeries) experimental.push_back(i.get());
    return new TPropagatedImagesWindow(CoherentRecord(n), {}, experimental, std::make_unique<TImage>(wave), false);
  }
  std::string Text(TWindow* w, int id) { return w->GetDialogItemText(id).value_or(""); }

  qrvs::test_support::CapturedMessages mCaptured;
  std::vector<std::unique_ptr<TImage>> mSeries;
  // Refers into mCaptured, which therefore has to be declared first, as members are initialised in
  // order of declaration.
  std::vector<std::string>& mMessages = mCaptured.messages;
};

}  // namespace

TEST_F(PropagatedImagesWindowTest, FormsEachImageAtItsFocusAndMatchesTheSeries) {
  auto wave = RandomWave(5);
  TPropagatedImagesWindow* w = Open(4, *wave);
  ASSERT_TRUE(w->Valid());
  ASSERT_NE(w->PropagatedImage(0), nullptr);
  EXPECT_EQ(w->PropagatedImage(1), nullptr);  // formed when shown
  qrvs::test_support::ExpectArraysNear(*w->PropagatedImage(0)->mData, *mSeries[0]->mData, 1e-4, 0);
  // Item 6 shows the focus from the record and item 8 the focus in use. They agree until the
  // arrows move the second one.
  EXPECT_EQ(Text(w, 6), "-40.0");
  EXPECT_EQ(Text(w, 8), "-40.0");
  EXPECT_EQ(Text(w, 7), "1.0000");
  EXPECT_NEAR(w->CurrentChiSquare(), 0.0, 1e-3);

  ASSERT_TRUE(w->HandleCommand(FourChar("dg01")));
  EXPECT_EQ(w->CurrentIndex(), 1);
  ASSERT_NE(w->PropagatedImage(1), nullptr);
  qrvs::test_support::ExpectArraysNear(*w->PropagatedImage(1)->mData, *mSeries[1]->mData, 1e-4, 0);
  EXPECT_EQ(Text(w, 6), "-20.0");
  EXPECT_NEAR(std::atof(Text(w, 7).c_str()), 1.0, 1e-5);
  // Another focus matches worse.
  w->SetControlValue(9, 30);
  ASSERT_TRUE(w->HandleCommand(FourChar("dg09")));
  // The control holds an offset from the recorded focus: -20 + 30 = 10. Setting it has no effect
  // checked here until the dg09 command is handled.
  EXPECT_FLOAT_EQ(w->PropagatedFocus(1), 10.0f);
  EXPECT_EQ(Text(w, 8), "10.0");
  EXPECT_EQ(w->PropagatedImage(1)->mName, "Propagated Wave: F = 10.0");
  EXPECT_LT(MaxDifference(*w->PropagatedImage(1), *CoherentAmplitude(*wave, 10.0f)), 1e-4);
  EXPECT_LT(w->CurrentCrossCorrelation(), 0.999f);
  EXPECT_GT(w->CurrentChiSquare(), 1e-2f);
  // Brings the offset back to 0 and the focus back to the recorded -20, so the match is restored
  // as well.
  ASSERT_TRUE(w->HandleCommand(FourChar("dg10")));
  EXPECT_EQ(w->GetControlValue(9), 0);
  EXPECT_FLOAT_EQ(w->PropagatedFocus(1), -20.0f);
  EXPECT_NEAR(w->CurrentCrossCorrelation(), 1.0, 1e-5);
}

TEST_F(PropagatedImagesWindowTest, NextAndPreviousStayInsideTheSeries) {
  auto wave = RandomWave(6);
  TPropagatedImagesWindow* w = Open(2, *wave);
  ASSERT_TRUE(w->Valid());
  // Stepping back from the first image leaves the index at 0, and the second of two steps forward
  // leaves it at 1, the last of two images.
  w->HandleCommand(FourChar("dg02"));
  EXPECT_EQ(w->CurrentIndex(), 0);
  w->HandleCommand(FourChar("dg01"));
  w->HandleCommand(FourChar("dg01"));
  EXPECT_EQ(w->CurrentIndex(), 1);
  // The arrows keep no offset across images; the focus keeps its adjustment.
  w->SetControlValue(9, 5);
  w->HandleCommand(FourChar("dg09"));
  w->HandleCommand(FourChar("dg02"));
  EXPECT_EQ(w->GetControlValue(9), 0);
  // The recorded -20 plus the offset of 5, still held for image 1 although image 0 is now current.
  EXPECT_FLOAT_EQ(w->PropagatedFocus(1), -15.0f);
  EXPECT_EQ(w->CurrentIndex(), 0);
}

TEST_F(PropagatedImagesWindowTest, PropagatedStackHoldsEveryFocusEvenThoseNotShown) {
  auto wave = RandomWave(7);
  TPropagatedImagesWindow* w = Open(4, *wave);
  ASSERT_TRUE(w->Valid());
  // The figures are taken while the hook runs, so no pointer to a stack has to outlive the call.
  struct TShown {
    std::string name;
    int count;
    double worst;
  };
  std::vector<TShown> shown;
  TImageDisplayHooks sinks = ImageDisplayHooks();
  // Kept before the replacement so that the new hook can pass each image on; calling through sinks
  // instead would make it call itself.
  const auto open = sinks.openWindow;
  // The lambda refers to locals of this test, so it may only be called while the test body runs.
  sinks.openWindow = [&](TImage& image, ImageDisplayMode mode, const std::string& title) {
    if (auto* view = dynamic_cast<TStackImage*>(&image); view != nullptr && view->Stack() != nullptr) {
      TImageStack* stack = view->Stack();
      TShown s{stack->mName, stack->ImageCount(), 0};
      for (int k = 0; k < s.count; ++k)
        s.worst = std::max(s.worst, MaxDifference(*stack->GetImage(k), *mSeries[std::size_t(k)]));
      shown.push_back(s);
    }
    return open(image, mode, title);
  };
  const TImageDisplayHooks kept = InstallImageDisplayHooks(sinks);
  // No step has been made yet, so only the first image has been shown. The two commands run in
  // this order, which fixes the order of the entries in shown.
  ASSERT_TRUE(w->HandleCommand(FourChar("dg51")));
  ASSERT_TRUE(w->HandleCommand(FourChar("dg52")));
  InstallImageDisplayHooks(kept);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Propagated Waves");
  EXPECT_EQ(shown[0].count, 4);
  EXPECT_LT(shown[0].worst, 1e-4);
  EXPECT_EQ(shown[1].name, "Image Amplitudes");
  EXPECT_EQ(shown[1].count, 4);
  // The measured amplitudes have to come through unchanged, hence an exact 0, whereas the
  // propagated ones are computed anew and get a tolerance.
  EXPECT_EQ(shown[1].worst, 0.0);
}

TEST_F(PropagatedImagesWindowTest, SimulatedImagesAreShownAsGiven) {
  auto wave = RandomWave(8);
  std::vector<std::unique_ptr<TImage>> simulated, measured;
  for (int k = 0; k < 2; ++k) {
    // The simulated images lie at focus 0 and 100 and the measured ones at -40 and -20, so a
    // window showing the wrong set would fail the comparisons.
    simulated.push_back(CoherentAmplitude(*wave, 100.0f * k));
    measured.push_back(CoherentAmplitude(*wave, -40.0f + 20.0f * k));
  }
  auto* w = new TPropagatedImagesWindow(CoherentRecord(2), {simulated[0].get(), simulated[1].get()},
                                        {measured[0].get(), measured[1].get()}, nullptr, true);
  ASSERT_TRUE(w->Valid());
  qrvs::test_support::ExpectArraysNear(*w->PropagatedImage(1)->mData, *simulated[1]->mData, 1e-7, 0);
  w->SetControlValue(9, 30);
  w->HandleCommand(FourChar("dg09"));  // no focus to move
  qrvs::test_support::ExpectArraysNear(*w->PropagatedImage(0)->mData, *simulated[0]->mData, 1e-7, 0);
  w->HandleCommand(FourChar("dg01"));
  EXPECT_EQ(w->CurrentIndex(), 1);
}

// A finished reconstruction reaches the window through the hook installed at start-up.
TEST_F(PropagatedImagesWindowTest, AReconstructionRunOpensTheWindowThroughItsHost) {
  // Starts from an empty set of hooks, so the showPropagated found below can only come from
  // InstallPropagatedImagesWindow.
  const TReconstructionHooks previous = InstallReconstructionHooks({});
  InstallPropagatedImagesWindow();
  ASSERT_TRUE(ReconstructionHooks().showPropagated);
  auto wave = RandomWave(6);
  std::vector<std::unique_ptr<TImage>> models, measured;
  for (int k = 0; k < 2; ++k) {
    models.push_back(CoherentAmplitude(*wave, -40.0f + 20.0f * k));
    measured.push_back(CoherentAmplitude(*wave, -40.0f + 20.0f * k));
  }
  ReconstructionHooks().showPropagated(CoherentRecord(2), std::move(models), std::move(measured),
                                      std::make_unique<TImage>(*wave), false);
  InstallReconstructionHooks(previous);
  // The hook hands back no window, so it is looked up as the front one; the cast gives null if
  // that is of another type.
  auto* w = dynamic_cast<TPropagatedImagesWindow*>(TWindow::FrontWindow());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Valid());
  EXPECT_EQ(Text(w, 7), "1.0000");  // the window kept copies of the images it was lent
  ASSERT_TRUE(w->HandleCommand(FourChar("dg01")));
  EXPECT_EQ(Text(w, 6), "-20.0");
}

// A refused window is still constructed, and reports the refusal through Valid() and one message.
// The unique_ptrs delete these windows at the end of the body, before TearDown looks for any left
// over.
TEST_F(PropagatedImagesWindowTest, RefusesSeriesItCannotCompare) {
  auto wave = RandomWave(9);
  TImage small(8, 8);
  TImage right(kW, kH);
  // Unequal sizes, no image, a sampling of 0.
  std::unique_ptr<TPropagatedImagesWindow> a(new TPropagatedImagesWindow(CoherentRecord(2), {}, {&right, &small}, std::make_unique<TImage>(*wave), false));
  EXPECT_FALSE(a->Valid());
  std::unique_ptr<TPropagatedImagesWindow> b(new TPropagatedImagesWindow(CoherentRecord(1), {}, {}, std::make_unique<TImage>(*wave), false));
  EXPECT_FALSE(b->Valid());
  // Has one image of the right size, so the sampling is the only reason left to refuse.
  TIERecord zero = CoherentRecord(1);
  zero.sampling = 0;
  std::unique_ptr<TPropagatedImagesWindow> c(new TPropagatedImagesWindow(zero, {}, {&right}, std::make_unique<TImage>(*wave), false));
  EXPECT_FALSE(c->Valid());
  EXPECT_EQ(mMessages.size(), 3u);
}

// An eighth is cut from each side, with halves rounded up. For 100 by 60 the margins are 12.5 and
// 7.5, taken as 13 and 8, which gives 13 to 87 across and 8 to 52 down.
TEST(PropagatedImagesWindowRect, DefaultComparisonRectIsTheCentralThreeQuarters) {
  const struct {
    int w, h;
    // The values are listed as top, left, bottom, right, which only the second, oblong case can
    // tell apart.
    numeric::Rect r;
  } cases[] = {{256, 256, {32, 32, 224, 224}}, {100, 60, {8, 13, 52, 87}}};
  for (const auto& c : cases) {
    const numeric::Rect r = TPropagatedImagesWindow::DefaultComparisonRect(c.w, c.h);
    EXPECT_EQ(r.left, c.r.left);
    EXPECT_EQ(r.top, c.r.top);
    EXPECT_EQ(r.right, c.r.right);
    EXPECT_EQ(r.bottom, c.r.bottom);
  }
}
