// The live microscope-control window on a simulated image: binding, the arrow keys on the
// selected parameter recomputing the image, typing a thickness, and an image that goes.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "image/TImageInfo.h"
#include "platform/EventRecords.h"
#include "multislice/TSImage.h"
#include "multislice/ui/TLiveMicroscopeControlWindow.h"
#include "multislice/ui/TLiveTiltControlWindow.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

using platform::FourChar;

TEST(LiveMicroscopeWindow, ArrowsRecomputeTheBoundImageAndAGoneImageIsForgotten) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));

  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;
  EXPECT_EQ(window.Image(), image.get());
  EXPECT_EQ(window.ImageKind(), 3);
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "-400");
  EXPECT_EQ(gLMSelectedControl, 2);

  // The right arrow lowers the defocus by 10 Å: the image is the lens alone at −410 Å.
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  EXPECT_EQ(window.GetDialogItemText(4).value_or(""), "-410");
  EXPECT_FLOAT_EQ(image->LiveSimulation()->mMicroscope.focusStart, -410);
  EXPECT_EQ(image->mName, "Image # 1 F = -410A, T = 8A");

  // The thickness: a command selects it, the left arrow never goes below one slice.
  EXPECT_TRUE(window.HandleCommand(FourChar("dg61")));
  EXPECT_EQ(gLMSelectedControl, 60);
  EXPECT_EQ(window.GetControlValue(2), 0);
  platform::TKeyEvent left;
  left.charCode = 0x1C;
  for (int i = 0; i < 4; ++i) window.DoKeyDown(left);
  EXPECT_EQ(window.GetDialogItemText(61).value_or(""), "1.92");
  EXPECT_FLOAT_EQ(image->LiveSimulation()->mCurrentThickness, 1.92f);
  EXPECT_EQ(image->mName, "Image # 1, F = -410A, T = 2A");

  image.reset();
  EXPECT_EQ(window.Image(), nullptr);
  EXPECT_EQ(window.ImageKind(), 0);
  EXPECT_FALSE(window.HandleCommand(FourChar("dg04")));
  window.DoKeyDown(right);  // ignored without an image
  delete gLiveMicroscopeControlWindow;
  EXPECT_EQ(gLiveMicroscopeControlWindow, nullptr);
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// The transfer-function map of a bound image against the formulas, and its wavelength taken from
// the image bound, not the first one.
TEST(LiveMicroscopeWindow, MapFollowsTheBoundImagesLens) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  ShowLiveMicroscopeControl(*image, false);
  ASSERT_NE(gLiveMicroscopeControlWindow, nullptr);
  TLiveMicroscopeControlWindow& window = *gLiveMicroscopeControlWindow;

  auto expected = [&](long r, long c) {
    const TSimulationMicroscope& m = image->LiveSimulation()->mMicroscope;
    const double dg = 2.4 / 128, gx = (c - 64) * dg, gy = (64 - r) * dg, g2 = gx * gx + gy * gy, g = std::sqrt(g2);
    const double l = m.wavelength, pi = M_PI;
    const double chi = pi * l * m.focusStart * g2 + 0.5 * pi * m.cs * l * l * l * g2 * g2;
    const double et = std::exp(-0.5 * pi * pi * l * l * m.focusSpread * m.focusSpread * g2 * g2);
    const double b = m.focusStart * g + m.cs * l * l * g * g2;
    const double es = std::exp(-pi * pi * m.convergence * m.convergence * b * b);
    const double v = std::sin(chi) * et * es;
    return v * v;
  };
  auto check = [&] {
    ASSERT_EQ(window.CTFMap().size(), 128u * 128u);
    for (auto [r, c] : {std::pair{64L, 70L}, std::pair{10L, 100L}, std::pair{90L, 20L}, std::pair{64L, 127L}})
      EXPECT_NEAR(window.CTFMap()[static_cast<std::size_t>(r * 128 + c)], expected(r, c), 5e-4) << r << "," << c;
  };
  check();
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  check();
  // Rebinding at another voltage: the map takes the new wavelength.
  image->LiveSimulation()->mMicroscope.SetVoltage(200);
  window.SelectImage(image.get());
  EXPECT_NEAR(image->LiveSimulation()->mMicroscope.wavelength, 0.0250780, 1e-6);
  check();
  image.reset();
  EXPECT_TRUE(window.CTFMap().empty());
  delete gLiveMicroscopeControlWindow;
  gLMSelectedControl = 2;
  InstallSImageHooks(std::move(previous));
}

// The tilt window: the left arrow at 0.05 mrad gives 0 and components 0; the image recomputes;
// a destroyed image leaves the window without one.
TEST(LiveTiltWindow, ArrowsStepTheTiltAndAGoneImageIsForgotten) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSImageHooks hooks;
  hooks.imageDestroyed = ForgetLiveImage;
  TSImageHooks previous = InstallSImageHooks(std::move(hooks));
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  auto image = std::make_unique<TSImage>(loaded.get(), 90.0f);
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  ASSERT_TRUE(image->AttachLiveSimulation(sim->WorkerCopy()));
  gLiveTiltControlWindow = new TLiveTiltControlWindow(image.get());
  TLiveTiltControlWindow& window = *gLiveTiltControlWindow;
  EXPECT_EQ(window.Image(), image.get());
  EXPECT_EQ(gLTSelectedControl, 3);
  window.SetDialogItemText(5, "0.05");
  window.SetDialogItemText(6, "30");
  window.DoKeyDownInControl(5, platform::TKeyEvent{});
  EXPECT_NEAR(image->LiveSimulation()->mCrystalTilt.z, 5e-5, 1e-9);
  EXPECT_NE(window.GetDialogItemText(7).value_or(""), "");
  platform::TKeyEvent left;
  left.charCode = 0x1C;
  window.DoKeyDown(left);
  EXPECT_EQ(window.Tilt().z, 0.0f);
  EXPECT_EQ(window.GetDialogItemText(5).value_or(""), "0.00");
  EXPECT_EQ(window.GetDialogItemText(7).value_or(""), "0.00");
  EXPECT_EQ(window.GetDialogItemText(8).value_or(""), "0.00");
  EXPECT_EQ(image->LiveSimulation()->mCrystalTilt.z, 0.0f);
  // The direction follows the other selection.
  ASSERT_TRUE(window.HandleCommand(FourChar("dg06")));
  EXPECT_EQ(gLTSelectedControl, 4);
  platform::TKeyEvent right;
  right.charCode = 0x1D;
  window.DoKeyDown(right);
  EXPECT_FLOAT_EQ(window.Tilt().w, 31.0f);
  image.reset();
  EXPECT_EQ(window.Image(), nullptr);
  window.DoKeyDown(right);  // ignored without an image
  EXPECT_FALSE(window.HandleCommand(FourChar("dg03")));
  delete gLiveTiltControlWindow;
  EXPECT_EQ(gLiveTiltControlWindow, nullptr);
  gLTSelectedControl = 3;
  InstallSImageHooks(std::move(previous));
}

}  // namespace
