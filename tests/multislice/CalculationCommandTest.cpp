// The calculation commands of the simulation: their menu rows, what a cancelled dialog leaves,
// and the results they place on the display window or show in windows of their own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObjectWindow.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImageInfo.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"
#include "multislice/CalculationCommands.h"
#include "multislice/FrozenPhonons.h"
#include "multislice/IncoherentSums.h"
#include "multislice/TSImage.h"
#include "multislice/WeakPhaseObject.h"

namespace {

using platform::FourChar;

// Installs the hooks of a test and the window sink that records the titles of the images shown
// in windows of their own; restores the program's afterwards.
class CalculationCommands : public testing::Test {
protected:
  // The settings are static members, so what a dialog hook writes into them would outlive its
  // test. They are put back both before and after a test, which makes the order of the tests
  // irrelevant.
  static void ResetWPOSettings() {
    TWPOCalculation::mBeginningResolution = 3.0f;
    TWPOCalculation::mEndResolution = 1.0f;
    TWPOCalculation::mDeltaResolution = 0.2f;
    TWPOCalculation::mAutoSteps = true;
    TWPOCalculation::mNumCellsA = TWPOCalculation::mNumCellsB = 1;
    TWPOCalculation::mMagnification = 2.0f;
  }
  void SetUp() override {
    mPreviousSinks = ImageDisplayHooks();
    // Starting from a copy of the current hooks keeps the others working, since openWindow alone
    // is replaced.
    TImageDisplayHooks sinks = mPreviousSinks;
    // The closure holds the fixture's address, so it has to be uninstalled before the fixture
    // dies. Returning null means that no window exists, and the commands under test have to cope
    // with that.
    sinks.openWindow = [this](TImage& image, ImageDisplayMode, const std::string& title) -> TObjectWindow* {
      shownTitles.push_back(title);
      shownImages.push_back(image.mObjectType);
      return nullptr;
    };
    InstallImageDisplayHooks(std::move(sinks));
    ResetWPOSettings();
  }
  void TearDown() override {
    // The hooks of a test capture its locals by reference. Those are already gone when this runs,
    // so the hooks are dropped first, before anything could call them.
    InstallCalculationCommandHooks({});
    InstallImageDisplayHooks(std::move(mPreviousSinks));
    ResetWPOSettings();
  }
  std::vector<std::string> shownTitles;
  std::vector<platform::FourCharCode> shownImages;

private:
  TImageDisplayHooks mPreviousSinks;
};

TEST_F(CalculationCommands, RowsAreHandledAndEnabled) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  for (const char* id : {"cwpo", "phni", "ichi", "indp", "mont", "magn", "iscl"}) {
    SCOPED_TRACE(id);
    // Both flags start false for each row, so a true value must have been written by the call for
    // that very row.
    bool enabled = false, handled = false;
    EXPECT_TRUE(sim->GetCommandStatus(long(FourChar(id)), &enabled, nullptr));
    EXPECT_TRUE(enabled);
    sim->DoCommand(long(FourChar(id)), &handled);  // no dialogs installed: cancelled
    EXPECT_TRUE(handled);
  }
  // Cancelling is not an error: seven cancelled commands leave no message and no window.
  EXPECT_TRUE(captured.messages.empty());
  EXPECT_TRUE(shownTitles.empty());
  // The tilt series stays off until its dialog exists.
  bool enabled = true;
  EXPECT_TRUE(sim->GetCommandStatus(long(FourChar("tilt")), &enabled, nullptr));
  EXPECT_FALSE(enabled);
}

TEST_F(CalculationCommands, WeakPhaseObjectSeriesFillsTheDisplayWindowInRows) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  // Declared after the simulation, so the images are destroyed first; they keep a pointer to the
  // simulation's display settings.
  std::vector<std::unique_ptr<TObject>> placed;
  bool erased = false, eraseMode = true;
  platform::Rect page = platform::MakeRect(0, 0, 4000, 4000);
  TCalculationCommandHooks hooks;
  // The dialog answers through the static settings and its return value. With the automatic step
  // off, 0.3 is used as given: 3.0 − 6 × 0.3 = 1.2 is the last resolution, since 0.9 would pass
  // the end at 1.0.
  hooks.runWeakPhaseObjectDialog = [] {
    TWPOCalculation::mAutoSteps = false;
    TWPOCalculation::mDeltaResolution = 0.3f;
    TWPOCalculation::mMagnification = 1.0f;
    return true;
  };
  hooks.addDisplayObject = [&](std::unique_ptr<TObject> object) { placed.push_back(std::move(object)); };
  hooks.eraseMode = [&] { return eraseMode; };
  hooks.setEraseMode = [&](bool on) { eraseMode = on; };
  hooks.eraseDisplay = [&] { erased = true; };
  // The page is captured by reference, so the smaller page assigned further down takes effect
  // without installing the hooks again.
  hooks.displayPage = [&] { return page; };
  InstallCalculationCommandHooks(std::move(hooks));

  bool handled = false;
  sim->DoCommand(long(FourChar("cwpo")), &handled);
  EXPECT_TRUE(erased);
  EXPECT_TRUE(eraseMode);  // restored
  EXPECT_TRUE(captured.messages.empty());
  // 3.0, 2.7, …, 1.2 Å in one row, 2 pixels apart.
  ASSERT_EQ(placed.size(), 7u);
  const char* names[] = {"Weak Phase Object: Resolution=3.00", "Weak Phase Object: Resolution=2.70"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto& image = dynamic_cast<TSImage&>(*placed[i]);
    EXPECT_EQ(image.mName, names[i]);
    EXPECT_EQ(image.mInfo->mInfoText, names[i]);
    EXPECT_NE(dynamic_cast<TWPOObjectInfo*>(image.mInfo.get()), nullptr);
    // The addresses are compared, not the values: the images share the simulation's settings
    // instead of holding copies.
    EXPECT_EQ(image.mDisplaySettings, &sim->mDisplaySettings);
  }
  const platform::Rect first = placed[0]->mObjectRect, second = placed[1]->mObjectRect;
  EXPECT_EQ(first.left, 2);
  EXPECT_EQ(first.top, 2);
  EXPECT_EQ(second.left, first.right + 2);
  EXPECT_EQ(second.top, 2);

  // A page of two images across and one row: the second image fills it.
  const int w = first.Width(), h = first.Height();
  // Two images need 2 + w + 2 + w = 2w + 4 pixels across, one less than the page has. A second row
  // would start at h + 4 and end at 2h + 4, far below the page's h + 5.
  page = platform::MakeRect(0, 0, 2 * w + 5, h + 5);
  placed.clear();
  sim->DoCommand(long(FourChar("cwpo")), &handled);
  EXPECT_EQ(placed.size(), 2u);
  // Five of the seven images are dropped, yet the user is told once.
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Not all images did fit on the page");
}

TEST_F(CalculationCommands, FrozenPhononImagesOpenWithTheirSeriesLabels) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  TCalculationCommandHooks hooks;
  hooks.runFrozenPhononDialog = [](TFrozenPhononSettings& settings) {
    settings.configurations = 2;
    settings.seed = 3;
    return true;
  };
  InstallCalculationCommandHooks(std::move(hooks));
  // Calling the command directly gives its success as a result, which DoCommand does not return.
  EXPECT_TRUE(RunFrozenPhononCommand(*sim));
  // Three thicknesses by two foci, thickness-major, labelled start + index × step.
  ASSERT_EQ(shownTitles.size(), 6u);
  EXPECT_EQ(shownTitles[0], "Image # 1 F = -400A T = 8A");
  // Numbers count from 1, so image 4 has index 3 = 1 × 2 + 1: second thickness, second focus.
  EXPECT_EQ(shownTitles[3], "Image # 4 F = -500A T = 15A");
  for (auto type : shownImages) EXPECT_EQ(type, TSImage::kSImageType);

  // A refused number shows nothing more.
  TCalculationCommandHooks refusing;
  refusing.runFrozenPhononDialog = [](TFrozenPhononSettings& settings) {
    settings.configurations = 0;
    return true;
  };
  InstallCalculationCommandHooks(std::move(refusing));
  // The dialog was confirmed, so the failure comes from the command's own check of the settings.
  // The six titles from the first run must stay as they are.
  EXPECT_FALSE(RunFrozenPhononCommand(*sim));
  EXPECT_EQ(shownTitles.size(), 6u);
  ASSERT_FALSE(captured.messages.empty());
}

TEST_F(CalculationCommands, IncoherentSumsNeedTheExitWavesAndNameTheirImages) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  TCalculationCommandHooks hooks;
  // One tilt step and one focus sample keep the sums short. The repeats of 2 by 1 do not multiply
  // the windows: six images are still expected below.
  hooks.runIncoherentDialog = [](TIncoherentSettings& settings, TIncoherentRepeats& repeats) {
    settings.tiltSteps = 1;
    settings.focusSamples = 1;
    repeats.across = 2;
    repeats.down = 1;
    return true;
  };
  InstallCalculationCommandHooks(std::move(hooks));
  // The dialog would confirm, but the simulation has no exit waves yet, so the command refuses and
  // does not calculate them by itself.
  EXPECT_FALSE(RunIncoherentSumCommand(*sim));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "The exit waves are missing: calculate them first");
  EXPECT_TRUE(shownTitles.empty());

  // The potential comes first, then the exit waves, and then the same command with the same hooks
  // succeeds.
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  EXPECT_TRUE(RunIncoherentSumCommand(*sim));
  ASSERT_EQ(shownTitles.size(), 6u);
  EXPECT_EQ(shownTitles[0], "Image 1");
  EXPECT_EQ(shownTitles[5], "Image 6");
}

TEST_F(CalculationCommands, OptionWithTheIntegratedPatternShowsTheDisplacementDistribution) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  int dialogs = 0;
  TCalculationCommandHooks withOption;
  // The count shows whether the dialog was opened at all. Had it been, its false would cancel the
  // command and no title would appear.
  withOption.runDiffractionPatternDialog = [&dialogs](TDiffractionPatternRecord&) {
    ++dialogs;
    return false;
  };
  withOption.optionKeyDown = [] { return true; };
  InstallCalculationCommandHooks(std::move(withOption));
  bool handled = false;
  sim->DoCommand(long(FourChar("indp")), &handled);
  EXPECT_EQ(dialogs, 0);
  // Comparing the whole list also rules out a second window beside the distribution.
  EXPECT_EQ(shownTitles, std::vector<std::string>{"Displacement Distribution"});
}

}  // namespace
