// The live microscope-control window on a simulated image: binding, the arrow keys on the
// selected parameter recomputing the image, typing a thickness, and an image that goes.

#include <gtest/gtest.h>

#include <memory>

#include "image/TImageInfo.h"
#include "platform/EventRecords.h"
#include "multislice/TSImage.h"
#include "multislice/ui/TLiveMicroscopeControlWindow.h"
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

}  // namespace
