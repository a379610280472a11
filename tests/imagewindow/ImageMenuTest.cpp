// The image menu: which items a window enables for which images, and what the commands make of
// plain images, stacks in memory and on disk, in place or in new windows. Reference values are
// closed forms (a discrete Fourier transform summed directly, block sums, tiles, Gaussians).

#include "tests/imagewindow/ImageMenuTestSupport.h"

#include "app/StopRequests.h"
#include "app/TDisplayObjectList.h"
#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "app/ui/TSelection.h"
#include "image/ImageServices.h"
#include "image/TImage3D.h"
#include "numeric/FloatBlockAccounting.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TMask.h"
#include "image/TStackImage.h"
#include "imagewindow/ImageCommandTable.h"
#include "imagewindow/ObjectPixels.h"
#include "numeric/TArray.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Menus.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <tuple>
#include <unistd.h>

namespace imagewindow_test {
namespace {

float Ramp(long x, long y) { return static_cast<float>(3 * x + 7 * y % 5) + 0.25f * static_cast<float>(x * y % 3); }

// ---- The table and the menu bar -----------------------------------------------------------------

TEST_F(ImageMenu, EveryCommandOfTheTableIsInTheMenuBar) {
  for (const TImageCommand& command : ImageCommands())
    if (!command.absorbed) {
      EXPECT_TRUE(platform::HasMenuCommand(command.id)) << platform::FourCharText(command.id);
    }
}

TEST_F(ImageMenu, ItemsFollowTheImageKindSelectionAndObjects) {
  TImageWindow& wide = *Open(512, 256, Ramp, "wide");
  struct Case {
    const char* id;
    bool enabled;
  };
  // A real rectangular image: no transforms without a square region; the analyses of parts of
  // the program not built yet stay off.
  for (const Case& c : {Case{"fft ", false}, Case{"hfft", false}, Case{"ifft", false}, Case{"acrl", false},
                        Case{"smth", true}, Case{"Bin2", true}, Case{"rota", true}, Case{"cvrl", false},
                        Case{"sST1", false}, Case{"AdLt", false}, Case{"fpks", false}, Case{"stat", true},
                        Case{"amsk", false}, Case{"clbr", false}, Case{"past", false}, Case{"cpi ", false}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Enabled(wide, c.id), c.enabled);
  }
  // A square selection makes a square region; the autocorrelation looks at the image only.
  Select(wide, MakeRect(10, 20, 74, 84));
  wide.Selection()->Select(true);
  for (const Case& c : {Case{"fft ", true}, Case{"hfft", true}, Case{"ifft", false}, Case{"acrl", false},
                        Case{"az2d", true}, Case{"Lfft", true}, Case{"cut ", true}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Enabled(wide, c.id), c.enabled);
  }
  // A transform.
  TImage source = image_test::ImageOf(64, 64, Ramp);
  TImageWindow& spectrum = *Keep(new TImageWindow(source.FourierTransform().release()));
  for (const Case& c : {Case{"ifft", true}, Case{"hfft", false}, Case{"cvrl", true}, Case{"smth", false},
                        Case{"s4bC", true}, Case{"s4bR", false}, Case{"awfl", true}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Enabled(spectrum, c.id), c.enabled);
  }
  // A stack.
  TImageWindow& stack = *ShowStack(SmallStack());
  EXPECT_TRUE(Enabled(stack, "sST1"));
  EXPECT_TRUE(Enabled(stack, "avST"));
  // A mask on the window offers 'amsk'; selected, 'emsk' and the mask texts.
  auto* mask = new TMask;
  wide.AddDisplayObject(mask);
  mask->Select(true);
  EXPECT_TRUE(Enabled(wide, "amsk"));
  EXPECT_TRUE(Enabled(wide, "emsk"));
  wide.UpdateCommandStatus(FourChar("clos"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("clos")), "Close Mask Properties");
  wide.UpdateCommandStatus(FourChar("obin"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("obin")), "Edit Mask Properties...");
  mask->Select(false);
  wide.UpdateCommandStatus(FourChar("clos"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("clos")), "Close");
  wide.UpdateCommandStatus(FourChar("obin"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("obin")), "Image Info...");
  // An id that the image menu does not know is left to the next handler.
  EXPECT_FALSE(wide.UpdateCommandStatus(FourChar("zzzz")));
  EXPECT_FALSE(Run(wide, "zzzz"));
}

TEST_F(ImageMenu, SaveTextInPlaceCheckAndFollowingWindows) {
  TImageWindow& w = *Open(32, 32, Ramp, "plain");
  w.Image()->mModified = false;
  EXPECT_FALSE(Enabled(w, "save"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image");
  EXPECT_TRUE(Enabled(w, "iplc"));
  EXPECT_TRUE(platform::IsMenuCommandChecked(FourChar("iplc")));  // results in new windows
  EXPECT_TRUE(Run(w, "iplc"));
  EXPECT_TRUE(TImageWindow::mProcessInPlace);
  w.UpdateCommandStatus(FourChar("iplc"));
  EXPECT_FALSE(platform::IsMenuCommandChecked(FourChar("iplc")));
  EXPECT_TRUE(Run(w, "iplc"));
  EXPECT_FALSE(TImageWindow::mProcessInPlace);
  // A window that follows another's spectrum offers no live spectrum of its own.
  w.Messages().AddMessage(kLiveSpectrum);
  EXPECT_FALSE(Enabled(w, "Lfft"));
}

TEST_F(ImageMenu, AFailedSaveKeepsTheUnsavedMark) {
  TImageWindow& w = *Open(8, 8, Ramp, "unsaved");
  w.Image()->mModified = true;
  mCancel = true;  // the save panel is cancelled
  EXPECT_TRUE(Run(w, "save"));
  EXPECT_TRUE(w.Image()->mModified);
  EXPECT_TRUE(Run(w, "svas"));
  EXPECT_TRUE(w.Image()->mModified);
}

// ---- Routes -------------------------------------------------------------------------------------

TEST_F(ImageMenu, SmoothFollowsTheRoutesOfPlainImagesAndStacks) {
  // Plain image, new window, with a selection: the copy of the selection is smoothed.
  TImageWindow& plain = *Open(20, 10, Ramp, "x");
  Select(plain, MakeRect(2, 1, 12, 7));
  ASSERT_TRUE(Run(plain, "smth"));
  TImageWindow* result = Opened(&plain);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Image()->mName, "Smoothed x");
  EXPECT_EQ(result->Image()->mData->mWidth, 10);
  EXPECT_EQ(result->Image()->mData->mHeight, 6);
  EXPECT_EQ(plain.Image()->Pixels()[0], Ramp(0, 0));

  // In place: the window's own image changes, no window opens.
  TImageWindow::mProcessInPlace = true;
  TImage reference = image_test::ImageOf(20, 10, Ramp);
  reference.Smooth();
  TImageWindow* front = gCurrentFrontImageWindow;
  ASSERT_TRUE(Run(plain, "smth"));
  EXPECT_EQ(gCurrentFrontImageWindow, front);
  for (long i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(plain.Image()->Pixels()[i], reference.Pixels()[i]);
  TImageWindow::mProcessInPlace = false;

  // A stack in memory with a selection: a new stack of every image cropped.
  TImageWindow& stackWindow = *ShowStack(SmallStack());
  Select(stackWindow, MakeRect(4, 2, 12, 8));
  ASSERT_TRUE(Run(stackWindow, "rtlf"));
  TImageWindow* rotated = Opened(&stackWindow);
  ASSERT_NE(rotated, nullptr);
  auto* view = dynamic_cast<TStackImage*>(rotated->Image());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->Stack()->ImageCount(), 3);
  EXPECT_EQ(view->Stack()->mName, "Rotated " + stackWindow.Image()->mName);
  EXPECT_EQ(view->Stack()->GetImage(2)->mData->mWidth, 6);   // 8 × 6 turned
  EXPECT_EQ(view->Stack()->GetImage(2)->mData->mHeight, 8);
  // The last column of the crop (x = 11) is the first row after a left turn.
  EXPECT_EQ(view->Stack()->GetImage(2)->Pixels()[0], 11 + 10 * 2 + 2000);
}

TEST_F(ImageMenu, TheMenuBarReachesTheFrontWindow) {
  TImageWindow& w = *Open(12, 12, Ramp, "front");
  w.Select();
  platform::DeliverPostedEvents();
  // The item gets its state from the front window as its menu opens.
  platform::SendCommand(FourChar("smth"), platform::CommandKind::UpdateStatus);
  ASSERT_TRUE(platform::IsMenuCommandEnabled(FourChar("smth")));
  ASSERT_TRUE(platform::ChooseMenuCommand(FourChar("smth")));
  platform::DeliverPostedEvents();
  TImageWindow* result = Opened(&w);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Image()->mName, "Smoothed front");
}

TEST_F(ImageMenu, StackOnDiskAsksAndCancelChangesNothing) {
  TImageWindow& disk = *ShowStackOnDisk();
  const float before = disk.Image()->Pixels()[5];
  mCancel = true;
  ASSERT_TRUE(Run(disk, "smth"));
  EXPECT_EQ(Opened(&disk), nullptr);
  EXPECT_EQ(disk.Image()->Pixels()[5], before);
  ASSERT_FALSE(mAsked.empty());
  EXPECT_EQ(mAsked.back(), "ImagestackProcessModeDialog");
  // The image on the screen only: one window with the filtered copy of the selection.
  mCancel = false;
  mStackChoice = 1;
  Select(disk, MakeRect(0, 0, 8, 4));
  ASSERT_TRUE(Run(disk, "smth"));
  TImageWindow* result = Opened(&disk);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(dynamic_cast<TStackImage*>(result->Image()), nullptr);
  EXPECT_EQ(result->Image()->mData->mWidth, 8);
  EXPECT_EQ(result->Image()->mData->mHeight, 4);
  EXPECT_EQ(disk.Image()->Pixels()[5], before);
}

TEST_F(ImageMenu, SectionsAreLeftAloneExceptByTheVolumeCommands) {
  auto volume = std::make_unique<TImage3D>(8, 8, 4);
  for (long i = 0; i < 8 * 8 * 4; ++i) volume->mData->mData[i] = static_cast<float>(i % 7);
  volume->mName = "vol";
  TImage3D* shown = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  auto* window = static_cast<TImageWindow*>(Keep(dynamic_cast<TImageWindow*>(shown->Section()->GetWindow())));
  ASSERT_NE(window, nullptr);
  const float before = window->Image()->Pixels()[3];
  for (const char* id : {"smth", "rtlf", "Bin2", "pwsp"}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(Run(*window, id));
    EXPECT_EQ(Opened(window), nullptr);
    EXPECT_EQ(window->Image()->Pixels()[3], before);
  }
  // The transform works on the whole volume, in a copy.
  ASSERT_TRUE(Run(*window, "fft "));
  TImageWindow* spectrum = Opened(window);
  ASSERT_NE(spectrum, nullptr);
  auto* section = dynamic_cast<TSectionImage*>(spectrum->Image());
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->Volume()->mName, "FFT of " + window->Image()->mName);
  EXPECT_TRUE(section->Volume()->mData->mIsComplex);
  EXPECT_EQ(window->Image()->Pixels()[3], before);
}

TEST_F(ImageMenu, VolumeTransformThatDoesNotFitSaysSoOnceAndKeepsTheProgramRunning) {
  auto volume = std::make_unique<TImage3D>(32, 32, 8);
  for (long i = 0; i < 32 * 32 * 8; ++i) volume->mData->mData[i] = static_cast<float>(i % 5);
  volume->mName = "vol";
  TImage3D* shown = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  auto* window = static_cast<TImageWindow*>(Keep(dynamic_cast<TImageWindow*>(shown->Section()->GetWindow())));
  ASSERT_NE(window, nullptr);
  window->Select();
  platform::DeliverPostedEvents();
  const std::vector<float> before(shown->mData->mData, shown->mData->mData + 32 * 32 * 8);
  mMessages.clear();
  // Room for a few kilobytes more than is held: the complex copy of the volume (64 KiB) does
  // not fit.
  const std::uint64_t previous = SetFloatBytesCeiling(FloatBytesHeld() + 4096);
  platform::SendCommand(FourChar("fft "), platform::CommandKind::UpdateStatus);
  const bool chosen = platform::ChooseMenuCommand(FourChar("fft "));
  platform::DeliverPostedEvents();
  SetFloatBytesCeiling(previous);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(mMessages, std::vector<std::string>{"Out of Memory"});
  EXPECT_EQ(Opened(window), nullptr);
  EXPECT_EQ(std::vector<float>(shown->mData->mData, shown->mData->mData + 32 * 32 * 8), before);
  EXPECT_FALSE(shown->mData->mIsComplex);
  // The program goes on: with the memory back the same command works.
  ASSERT_TRUE(Run(*window, "fft "));
  EXPECT_NE(Opened(window), nullptr);
}

// ---- Fourier commands -------------------------------------------------------------------------------

TEST_F(ImageMenu, ForwardThenInverseTransformGivesTheImageBack) {
  TImageWindow& w = *Open(256, 256, [](long x, long y) { return std::sin(0.1f * x) + 0.01f * y; }, "x");
  w.Image()->mGamma = 80.0f;
  ASSERT_TRUE(Run(w, "fft "));
  TImageWindow* spectrum = Opened(&w);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->Image()->mName, "FFT of x");
  EXPECT_TRUE(spectrum->Image()->mIsComplex);
  EXPECT_FALSE(spectrum->Image()->mIsRealSpace);
  EXPECT_FLOAT_EQ(spectrum->Image()->mGamma, 100.0f);
  ASSERT_TRUE(Run(*spectrum, "ifft"));
  TImageWindow* back = Opened(spectrum);
  ASSERT_NE(back, nullptr);
  const TImage& b = *back->Image();
  EXPECT_EQ(b.mName, "Inverse FFT of FFT of x");
  EXPECT_FALSE(b.mIsComplex);
  EXPECT_TRUE(b.mIsRealSpace);
  EXPECT_FLOAT_EQ(b.mGamma, 80.0f);
  double worst = 0;
  for (long i = 0; i < 256 * 256; ++i) worst = std::max(worst, std::abs(double(b.Pixels()[i] - w.Image()->Pixels()[i])));
  EXPECT_LT(worst, 1e-5);
}

// A stop between the bands of a large plane's transform, with results in place, leaves the
// window's image as it was, bit for bit: the forward transform of a real image, the transforms
// behind a Hanning window and a circular mask (which go on the pixels first), and the inverse
// of its spectrum. The run's events are polled between the bands; the stop comes at the second
// poll, after eight bands of rows. The plans are made first, outside the run.
TEST_F(ImageMenu, AStopDuringATransformInPlaceLeavesTheImageAsItWas) {
  const long width = 4096, height = 2048;
  TImageWindow& w = *Open(
      width, height, [](long x, long y) { return float((x * 7 + y * 13) % 251); }, "large");
  {
    TArray planned(*w.Image()->mData);
    planned.FFT();
    planned.IFFT(true, false);
  }
  TImageWindow::mProcessInPlace = true;
  const auto stoppedRun = [&](const char* command) {
    const TImage before(*w.Image());
    TImageWindow* front = gCurrentFrontImageWindow;
    {
      qrvs::test_support::StopAtPoll sink(2);
      {
        const TStopScope run;
        EXPECT_TRUE(w.HandleCommand(FourChar(command)));
      }
      EXPECT_EQ(sink.polls, 2);
      EXPECT_EQ(sink.messages, "");
    }
    EXPECT_EQ(gCurrentFrontImageWindow, front);
    const TImage& after = *w.Image();
    EXPECT_EQ(after.mIsComplex, before.mIsComplex);
    EXPECT_EQ(after.mIsRealSpace, before.mIsRealSpace);
    ASSERT_EQ(after.mData->mIsComplex, before.mData->mIsComplex);
    EXPECT_EQ(after.mData->mStorageMode, before.mData->mStorageMode);
    EXPECT_EQ(
        std::memcmp(after.mData->mData, before.mData->mData, sizeof(float) * std::size_t(before.mData->FloatCount())),
        0);
  };
  for (const char* command : {"fft ", "hfft", "scmf"}) {
    SCOPED_TRACE(command);
    stoppedRun(command);
  }
  ASSERT_TRUE(Run(w, "fft "));  // unstopped: the spectrum in place
  ASSERT_FALSE(w.Image()->mIsRealSpace);
  {
    SCOPED_TRACE("inverse");
    stoppedRun("ifft");
  }
}

// What a stack operation may change in an image, and its pixels bit for bit.
struct StackImageState {
  explicit StackImageState(const TImage& image)
      : pixels(*image.mData), width(image.mWidth), height(image.mHeight), complex(image.mIsComplex),
        realSpace(image.mIsRealSpace), logDisplay(image.mLogDisplay), fixedLimits(image.mFixedLimits),
        contrast(image.mContrast), gamma(image.mGamma), xScale(image.mXScale), type(image.mObjectType),
        display(image.mComplexDisplay), info(image.mInfo ? image.mInfo->mInfoText : "") {}
  bool operator==(const StackImageState& o) const {
    return pixels.mWidth == o.pixels.mWidth && pixels.mHeight == o.pixels.mHeight &&
           pixels.mIsComplex == o.pixels.mIsComplex && pixels.mStorageMode == o.pixels.mStorageMode &&
           std::memcmp(pixels.mData, o.pixels.mData, sizeof(float) * std::size_t(pixels.FloatCount())) == 0 &&
           std::tie(width, height, complex, realSpace, logDisplay, fixedLimits, contrast, gamma, xScale, type, display,
                    info) == std::tie(o.width, o.height, o.complex, o.realSpace, o.logDisplay, o.fixedLimits,
                                      o.contrast, o.gamma, o.xScale, o.type, o.display, o.info);
  }
  TArray pixels;
  long width, height;
  bool complex, realSpace, logDisplay, fixedLimits;
  float contrast, gamma, xScale;
  platform::FourCharCode type;
  ComplexDisplay display;
  std::string info;
};

// An operation in place on a stack in memory is done on every image or on none: the run's
// events are polled before each image, and a stop at any of them, with images done before it,
// gives every image back its pixels, sizes, flags and display state. Smoothing changes pixels,
// a turn the sizes, the transforms (the Hanning-window one after its mask) the kind and space.
TEST_F(ImageMenu, AStopDuringAStackOperationInPlaceLeavesEveryImageAsItWas) {
  TImageWindow::mProcessInPlace = true;
  for (const char* command : {"smth", "rtlf", "fft ", "hfft"}) {
    SCOPED_TRACE(command);
    auto stack = std::make_unique<TImageStack>();
    for (int z = 0; z < 3; ++z) {
      auto image = std::make_unique<TImage>(
          image_test::ImageOf(16, 8, [z](long x, long y) { return float((x * 7 + y * 13 + z * 5) % 23); }));
      image->mContrast = 0.75f;
      image->mFixedLimits = true;
      stack->AddImage(std::move(image));
    }
    TImageStack* s = stack.get();
    TImageWindow& w = *ShowStack(std::move(stack));
    std::vector<StackImageState> before;
    for (std::int32_t k = 0; k < 3; ++k) before.emplace_back(*s->GetImage(k));
    const auto stoppedAt = [&](int poll) {
      qrvs::test_support::StopAtPoll sink(poll);
      {
        const TStopScope run;
        EXPECT_TRUE(w.HandleCommand(FourChar(command)));
      }
      EXPECT_EQ(sink.messages, "");
      return sink.polls;
    };
    for (const int poll : {1, 2, 3}) {  // before the first, the second and the last image
      SCOPED_TRACE(poll);
      EXPECT_EQ(stoppedAt(poll), poll);
      EXPECT_EQ(gCurrentFrontImageWindow, &w);
      for (std::int32_t k = 0; k < 3; ++k) EXPECT_TRUE(StackImageState(*s->GetImage(k)) == before[std::size_t(k)]) << k;
    }
    // Unstopped, every image changes.
    EXPECT_EQ(stoppedAt(0), 3);
    for (std::int32_t k = 0; k < 3; ++k) EXPECT_FALSE(StackImageState(*s->GetImage(k)) == before[std::size_t(k)]) << k;
  }
}

TEST_F(ImageMenu, InverseTransformOfAStackImageKeepsAComplexSource) {
  // A stack of transforms of complex images: the inverse of the shown one stays complex.
  auto stack = std::make_unique<TImageStack>();
  for (int z = 0; z < 2; ++z) {
    TImage re = image_test::ImageOf(8, 8, Ramp), im = image_test::ImageOf(8, 8, [z](long x, long) { return float(x + z); });
    TImage complex(re, im);
    stack->AddImage(complex.FourierTransform());
  }
  TImageWindow& w = *ShowStack(std::move(stack));
  ASSERT_TRUE(Run(w, "ifft"));
  TImageWindow* back = Opened(&w);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->Image()->mIsComplex);
  EXPECT_NEAR(back->Image()->Pixels()[2 * 3 + 1], 3.0f, 1e-4f);  // imaginary part of (3, 0)
}

// Σ over the image of x(p) e^{−2πi(u·p)/N}, the unnormalised transform.
std::complex<double> DirectTransform(const TImage& image, long u, long v) {
  const long w = image.mWidth, h = image.mHeight;
  std::complex<double> sum = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      sum += double(image.Pixels()[x + y * w]) *
             std::polar(1.0, -2 * std::numbers::pi * (double(u * x) / double(w) + double(v * y) / double(h)));
  return sum;
}

TEST_F(ImageMenu, PowerSpectrumAndAutocorrelationAgreeWithDirectSums) {
  TImageWindow& w = *Open(8, 8, Ramp, "r");
  const TImage& source = *w.Image();
  ASSERT_TRUE(Run(w, "pwsp"));
  TImageWindow* ps = Opened(&w);
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->Image()->mName, "Power Spectrum of r");
  // Centred: frequency (u, v) at (u + 4, v + 4).
  for (long v = -4; v < 4; ++v)
    for (long u = -4; u < 4; ++u)
      EXPECT_NEAR(ps->Image()->Pixels()[(u + 4) + (v + 4) * 8], std::norm(DirectTransform(source, u, v)),
                  1e-4 * std::norm(DirectTransform(source, 0, 0)));

  ASSERT_TRUE(Run(w, "acrl"));
  TImageWindow* ac = Opened(&w);
  ASSERT_NE(ac, nullptr);
  // Circular autocorrelation Σ x(p) x(p + s), normalised to 1 at zero shift, zero shift in the
  // centre with rows mirrored (the correlation maps' convention).
  const auto direct = [&](long sx, long sy) {
    double sum = 0;
    for (long y = 0; y < 8; ++y)
      for (long x = 0; x < 8; ++x)
        sum += double(source.Pixels()[x + y * 8]) * source.Pixels()[(x + sx + 8) % 8 + ((y + sy + 8) % 8) * 8];
    return sum;
  };
  const double zero = direct(0, 0);
  for (long sy = -3; sy <= 3; ++sy)
    for (long sx = -3; sx <= 3; ++sx) {
      const float value = ac->Image()->Pixels()[(sx + 4) + (4 - sy) * 8];
      EXPECT_NEAR(value, direct(sx, sy) / zero, 1e-4) << sx << ", " << sy;
    }
}

TEST_F(ImageMenu, RotationalAverageOfAGaussianIsItsProfile) {
  const double s = 6.0;
  const auto gauss = [s](double r) { return std::exp(-r * r / (2 * s * s)); };
  TImageWindow& w = *Open(64, 64, [&](long x, long y) { return float(gauss(std::hypot(x - 32.0, y - 32.0))); }, "g");
  TImageWindow::mProcessInPlace = true;
  ASSERT_TRUE(Run(w, "az2d"));
  // Each ring averages the pixels whose distance rounds to its radius: within half a pixel of
  // it, so the profile matches to the Gaussian's change over ±0.5 pixel.
  for (long x = 33; x < 56; ++x) {
    const double r = double(x - 32);
    EXPECT_NEAR(w.Image()->Pixels()[x + 32 * 64], gauss(r), 0.5 * std::abs(gauss(r + 0.5) - gauss(r - 0.5)) + 1e-3) << r;
  }
}

// A mask that passes `value` on the left half (or the right) of the image.
class HalfMask : public TMask {
public:
  HalfMask(float value, bool left) : mValue(value), mLeft(left) {}
  std::unique_ptr<TArray> GetMask(const TImage& image) const override {
    auto a = std::make_unique<TArray>(image.mData->mWidth, image.mData->mHeight);
    for (long y = 0; y < a->mHeight; ++y)
      for (long x = 0; x < a->mWidth; ++x)
        a->mData[x + y * a->mWidth] = ((x < a->mWidth / 2) == mLeft) ? mValue : 0.1f;
    return a;
  }

private:
  float mValue;
  bool mLeft;
};

TEST_F(ImageMenu, AppliedMasksPassTheirMaximum) {
  TImageWindow& w = *Open(8, 4, [](long, long) { return 2.0f; }, "m");
  w.AddDisplayObject(new HalfMask(0.5f, true));
  w.AddDisplayObject(new HalfMask(0.75f, false));
  ASSERT_TRUE(Run(w, "amsk"));
  TImageWindow* masked = Opened(&w);
  ASSERT_NE(masked, nullptr);
  EXPECT_EQ(masked->Image()->mName, "Masked m");
  EXPECT_FLOAT_EQ(masked->Image()->Pixels()[1], 1.0f);   // max(0.5, 0.1) × 2
  EXPECT_FLOAT_EQ(masked->Image()->Pixels()[6], 1.5f);   // max(0.1, 0.75) × 2
}

TEST_F(ImageMenu, LiveSpectrumOpensBesideTheWindowAndFollowsTheSelection) {
  TImageWindow& w = *Open(256, 256, Ramp, "live");
  w.SetWindowPosition(50, 60);
  w.DoSizeWindow(400, 300);
  long x = 0, y = 0, width = 0, height = 0;
  w.GetWindowPosition(&x, &y);
  w.GetWindowSize(&width, &height);
  Select(w, MakeRect(10, 10, 110, 110));
  ASSERT_TRUE(Run(w, "Lfft"));
  TImageWindow* spectrum = Opened(&w);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->Image()->mName, "Linked Fourier Spectrum of Selection from live");
  const platform::Rect screen = platform::MainScreenBounds();
  const long expected = x + width + 100 < screen.Width() ? x + width : screen.Width() - 100;
  EXPECT_EQ(spectrum->Image()->WindowPosition().h, expected);
  EXPECT_EQ(w.GetListenerToMessage(kLiveSpectrum), spectrum);
  EXPECT_NEAR(spectrum->Magnification(), 5.12, 1e-3);  // a 100-pixel spectrum shown 512 wide
  // The selection moves: the spectrum is, bit for bit, the transform 'fft ' makes of the new
  // area, step after step (the follower takes each step's pixels instead of copying them), and
  // the image it follows keeps its own.
  const TArray before(*w.Image()->mData);
  for (const std::int32_t left : {50, 51, 50, 20}) {
    Select(w, MakeRect(left, 50, left + 100, 150));
    w.FeedLiveSpectrum();
    ASSERT_TRUE(Run(w, "fft "));
    TImageWindow* plain = Opened(spectrum);
    ASSERT_NE(plain, nullptr);
    const TImage& followed = *spectrum->Image();
    const TImage& made = *plain->Image();
    ASSERT_EQ(followed.mData->FloatCount(), made.mData->FloatCount());
    EXPECT_EQ(std::memcmp(followed.Pixels(), made.Pixels(), sizeof(float) * std::size_t(made.mData->FloatCount())), 0)
        << left;
    // Both as a real cut of the image, made complex and transformed.
    const numeric::Rect area{50, left, 150, left + 100};
    TArray cut(*w.Image()->mData, &area);
    cut.FFT();
    EXPECT_EQ(std::memcmp(cut.mData, made.Pixels(), sizeof(float) * std::size_t(cut.FloatCount())), 0) << left;
    EXPECT_TRUE(followed.mIsComplex && followed.mTransformOfReal && followed.mInverseIsReal && !followed.mIsRealSpace);
    EXPECT_TRUE(made.mIsComplex && made.mTransformOfReal && made.mInverseIsReal && !made.mIsRealSpace);
  }
  EXPECT_EQ(std::memcmp(w.Image()->Pixels(), before.mData, sizeof(float) * 256 * 256), 0);
}

// ---- Geometry -------------------------------------------------------------------------------------

TEST_F(ImageMenu, BinningSumsBlocksAndRefusesFactorsBelowOne) {
  TImageWindow& w = *Open(10, 6, Ramp, "b");
  ASSERT_TRUE(Run(w, "Bin2"));
  TImageWindow* binned = Opened(&w);
  ASSERT_NE(binned, nullptr);
  EXPECT_EQ(binned->Image()->mName, "Binned 2x2 b");
  ASSERT_EQ(binned->Image()->mData->mWidth, 5);
  for (long y = 0; y < 3; ++y)
    for (long x = 0; x < 5; ++x)
      EXPECT_FLOAT_EQ(binned->Image()->Pixels()[x + 5 * y],
                      Ramp(2 * x, 2 * y) + Ramp(2 * x + 1, 2 * y) + Ramp(2 * x, 2 * y + 1) + Ramp(2 * x + 1, 2 * y + 1));
  mFields = {{3, "5"}};
  TImageWindow& big = *Open(20, 20, Ramp, "c");
  ASSERT_TRUE(Run(big, "BinN"));
  TImageWindow* five = Opened(&big);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->Image()->mName, "Binned 5x5 c");
  for (const char* typed : {"0", "-2"}) {
    mFields = {{3, typed}};
    mMessages.clear();
    ASSERT_TRUE(Run(big, "BinN"));
    EXPECT_EQ(Opened(five), nullptr) << typed;
    EXPECT_EQ(mMessages.size(), 1u) << typed;
  }
}

TEST_F(ImageMenu, PaddingProposesTwiceTheSizeAndRefusesSmallerOnes) {
  TImageWindow& w = *Open(100, 80, [](long, long) { return 3.0f; }, "p");
  Select(w, MakeRect(10, 10, 74, 74));
  mFields = {{1, "60"}, {2, "128"}};
  std::string proposed;
  std::vector<std::string> asked;  // the texts of the width and height each time the dialog is asked
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    asked.push_back(q.window->GetControlText(platform::QrvsId(1)) + " " +
                    q.window->GetControlText(platform::QrvsId(2)));
    // Asked again: the refusal kept the dialog with what was typed, and the person cancels it.
    if (asked.size() > 1) return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
    for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
    return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
  });
  const auto run = [&] {
    asked.clear();
    return Run(w, "pad ");
  };
  ASSERT_TRUE(run());
  EXPECT_EQ(asked, (std::vector<std::string>{"128 128", "60 128"}));
  ASSERT_EQ(mMessages.size(), 1u);
  EXPECT_EQ(mMessages[0], "New Dimensions must be greater than the original image dimension");
  EXPECT_EQ(Opened(&w), nullptr);
  // In place the whole image is padded: a size that exceeds the selection but not the image is
  // refused too.
  TImageWindow::mProcessInPlace = true;
  mFields = {{1, "90"}, {2, "90"}};
  ASSERT_TRUE(run());
  EXPECT_EQ(mMessages.size(), 2u);
  EXPECT_EQ(w.Image()->mData->mWidth, 100);
  mFields = {{1, "120"}, {2, "90"}};
  ASSERT_TRUE(run());
  EXPECT_EQ(w.Image()->mData->mWidth, 120);
  EXPECT_EQ(w.Image()->mData->mHeight, 90);
  EXPECT_FLOAT_EQ(w.Image()->Pixels()[0], 3.0f);  // padded with the mean
}

TEST_F(ImageMenu, RepeatTilesTheImage) {
  TImageWindow& w = *Open(3, 2, Ramp, "t");
  mFields = {{1, "2"}, {2, "3"}};
  ASSERT_TRUE(Run(w, "rpti"));
  TImageWindow* tiled = Opened(&w);
  ASSERT_NE(tiled, nullptr);
  EXPECT_EQ(tiled->Image()->mName, "Repeated t");
  ASSERT_EQ(tiled->Image()->mData->mWidth, 6);
  ASSERT_EQ(tiled->Image()->mData->mHeight, 6);
  for (long y = 0; y < 6; ++y)
    for (long x = 0; x < 6; ++x) EXPECT_EQ(tiled->Image()->Pixels()[x + 6 * y], Ramp(x % 3, y % 2));
  mFields = {{1, "0"}, {2, "3"}};
  ASSERT_TRUE(Run(w, "rpti"));
  EXPECT_EQ(Opened(tiled), nullptr);
  EXPECT_FALSE(mMessages.empty());
  EXPECT_EQ(mDialogsKept, 1);  // the refusal keeps the dialog with what was typed
}

// ---- Stacks and the experimental image ----------------------------------------------------------

TEST_F(ImageMenu, ExtractingClampsTheBoxAndTheImageNumbers) {
  auto stack = std::make_unique<TImageStack>();
  for (int z = 0; z < 3; ++z)
    stack->AddImage(std::make_unique<TImage>(image_test::ImageOf(128, 8, [z](long x, long) { return float(x + 1000 * z); })));
  TImageWindow& w = *ShowStack(std::move(stack));
  mFields = {{3, "200"}, {4, "2"}, {5, "50"}, {6, "6"}, {7, "0"}, {8, "9"}};
  ASSERT_TRUE(Run(w, "exST"));
  TImageWindow* part = Opened(&w);
  ASSERT_NE(part, nullptr);
  auto* view = dynamic_cast<TStackImage*>(part->Image());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Stack()->mName, "Extracted Stack");
  ASSERT_EQ(view->Stack()->ImageCount(), 3);
  EXPECT_EQ(view->Stack()->GetImage(0)->mData->mWidth, 78);  // columns 50 … 127
  EXPECT_EQ(view->Stack()->GetImage(0)->mData->mHeight, 4);
  EXPECT_EQ(view->Stack()->GetImage(2)->Pixels()[0], 50 + 2000);
  // A box of no width, a number that is no whole number and images wholly beyond the stack are
  // refused, and the dialog stays with what was typed.
  const std::pair<std::map<int, std::string>, const char*> refused[] = {
      {{{3, "40"}, {4, "2"}, {5, "40"}, {6, "6"}, {7, "1"}, {8, "2"}}, "Width must be greater than zero"},
      {{{3, "4,5"}}, "\"4,5\" is not a number: type a decimal point (4.5)"},
      {{{8, "4.5"}}, "The corners and the image numbers must be whole numbers"},
      {{{7, "5"}, {8, "9"}}, "The images must be numbered from 1 to 3"},
  };
  for (const auto& [fields, message] : refused) {
    SCOPED_TRACE(message);
    const int kept = mDialogsKept;
    const TImageWindow* front = gCurrentFrontImageWindow;
    mFields = fields;
    EXPECT_TRUE(Run(w, "exST"));
    ASSERT_FALSE(mMessages.empty());
    EXPECT_EQ(mMessages.back(), message);
    EXPECT_EQ(mDialogsKept, kept + 1);
    EXPECT_EQ(gCurrentFrontImageWindow, front);  // no stack extracted
  }
}

TEST_F(ImageMenu, ExperimentalImageIsRenamedAndThePreviousWindowStays) {
  TImageWindow& first = *Open(4, 4, Ramp, "first");
  ASSERT_TRUE(Run(first, "uxpi"));
  TImageWindow& w = *Open(4, 4, [](long x, long) { return float(x); }, "a.tif");
  ASSERT_TRUE(Run(w, "uxpi"));
  EXPECT_EQ(gExperimentalImage, w.Image());
  EXPECT_EQ(w.Image()->mName, "Experimental Imagea.tif-");
  EXPECT_EQ(w.PlatformWindow()->Title(), "Experimental Image");
  EXPECT_FLOAT_EQ(gMeanOfExperiment, 1.5f);
  EXPECT_FLOAT_EQ(gSigmaOfExperiment, std::sqrt(1.25f));
  // The previous one is an ordinary image again, still shown in its window.
  EXPECT_EQ(first.Image()->GetWindow(), &first);
  EXPECT_EQ(first.Image()->mName, "Experimental Imagefirst-");
}

// ---- Statistics and export -----------------------------------------------------------------------

TEST_F(ImageMenu, StatisticsTexts) {
  TImageWindow& flat = *Open(4, 4, [](long, long) { return 5.0f; }, "flat");
  ASSERT_TRUE(Run(flat, "mndv"));
  EXPECT_NE(mInfo->ObjectText().find("Mean = 5.000000\nStd Dev = 0.000000"), std::string::npos) << mInfo->ObjectText();
  TImageWindow& w = *Open(4, 3, [](long x, long y) { return x == 2 && y == 1 ? 9.0f : (x == 1 && y == 2 ? -1.0f : 0.0f); }, "s");
  ASSERT_TRUE(Run(w, "mnmx"));
  EXPECT_NE(mInfo->ObjectText().find("Min = -1.000000 \nat (1,2)\nMax = 9.000000 \nat (2,1)"), std::string::npos)
      << mInfo->ObjectText();
}

TEST_F(ImageMenu, RawExportsDecodeBack) {
  const float values[4] = {-3.75f, 0.0f, 2.5f, 300.0f};
  TImageWindow& w = *Open(4, 1, [&](long x, long) { return values[x]; }, "raw");
  struct Case {
    const char* id;
    int bytes;
    std::vector<double> expected;  // truncated toward zero, clamped to the type's range
  };
  const Case cases[] = {{"s1bS", 1, {-3, 0, 2, 127}},       {"s1bU", 1, {0, 0, 2, 255}},
                        {"s2bS", 2, {-3, 0, 2, 300}},       {"s2bU", 2, {0, 0, 2, 300}},
                        {"s4bS", 4, {-3, 0, 2, 300}},       {"s4bU", 4, {0, 0, 2, 300}},
                        {"s4bR", 4, {-3.75, 0, 2.5, 300}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    mFile = mDir / (std::string(c.id) + ".bin");
    ASSERT_TRUE(Run(w, c.id));
    std::ifstream in(*mFile, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), std::size_t(4 * c.bytes));
    for (int i = 0; i < 4; ++i) {
      const char* p = bytes.data() + i * c.bytes;
      double v = 0;
      const std::string id = c.id;
      if (id == "s1bS") v = *reinterpret_cast<const std::int8_t*>(p);
      if (id == "s1bU") v = *reinterpret_cast<const std::uint8_t*>(p);
      if (id == "s2bS") { std::int16_t t; std::memcpy(&t, p, 2); v = t; }
      if (id == "s2bU") { std::uint16_t t; std::memcpy(&t, p, 2); v = t; }
      if (id == "s4bS") { std::int32_t t; std::memcpy(&t, p, 4); v = t; }
      if (id == "s4bU") { std::uint32_t t; std::memcpy(&t, p, 4); v = t; }
      if (id == "s4bR") { float t; std::memcpy(&t, p, 4); v = t; }
      EXPECT_EQ(v, c.expected[i]) << i;
    }
  }
  // Complex pixels: pairs of floats.
  TImage re = image_test::ImageOf(2, 1, [](long x, long) { return float(x + 1); });
  TImage im = image_test::ImageOf(2, 1, [](long x, long) { return float(-x); });
  TImageWindow& cw = *Keep(new TImageWindow(new TImage(re, im)));
  mFile = mDir / "complex.bin";
  ASSERT_TRUE(Run(cw, "s4bC"));
  std::ifstream in(*mFile, std::ios::binary);
  float pairs[4] = {};
  in.read(reinterpret_cast<char*>(pairs), sizeof pairs);
  EXPECT_EQ(in.gcount(), 16);
  EXPECT_EQ(pairs[0], 1.0f);
  EXPECT_EQ(pairs[2], 2.0f);
  EXPECT_EQ(pairs[3], -1.0f);
}

// ---- Analyses -------------------------------------------------------------------------------------

TEST_F(ImageMenu, AberrationCorrectionWorksOnACentredSquare) {
  std::vector<platform::Rect> corrected;
  InstallAberrationCorrection([&](TImageWindow& w, const TMicroscope&) { corrected.push_back(w.Selection()->mSelectionRect); });
  const auto complexImage = [](long width, long height) {
    TImage re = image_test::ImageOf(width, height, Ramp);
    TImage im = image_test::ImageOf(width, height, [](long x, long) { return float(x % 3); });
    auto* image = new TImage(re, im);
    image->mIsRealSpace = true;
    return image;
  };
  TImageWindow& w = *Keep(new TImageWindow(complexImage(1024, 512)));
  EXPECT_TRUE(Enabled(w, "abcr"));
  ASSERT_TRUE(Run(w, "abcr"));
  ASSERT_EQ(corrected.size(), 1u);
  EXPECT_EQ(corrected[0], MakeRect(384, 128, 640, 384));
  EXPECT_TRUE(w.Selection()->IsSelected());
  // A 100 × 60 selection at (10, 20) becomes 60 × 60 about its centre (60, 50).
  Select(w, MakeRect(10, 20, 110, 80));
  ASSERT_TRUE(Run(w, "abcr"));
  ASSERT_EQ(corrected.size(), 2u);
  EXPECT_EQ(corrected[1], MakeRect(30, 20, 90, 80));
  // Cancel in the settings changes nothing.
  mCancel = true;
  ASSERT_TRUE(Run(w, "abcr"));
  EXPECT_EQ(corrected.size(), 2u);
  InstallAberrationCorrection({});
  EXPECT_FALSE(Enabled(w, "abcr"));
}

}  // namespace
}  // namespace imagewindow_test
