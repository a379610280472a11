// Simulated-image objects: the wheel and magnification, copies, the atom overlay over repeated
// cells, the live windows' bookkeeping and live updates through the private simulation.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObjectInfo.h"
#include "image/TExitWaveInfo.h"
#include "image/TImageInfo.h"
#include "numeric/TArray.h"
#include "multislice/CalculationCommands.h"
#include "document/TQuorvalisDataObject.h"
#include "fileformats/ImageFiles.h"
#include "multislice/TSImage.h"
#include "multislice/TSimulation.h"

namespace {

std::unique_ptr<TSImage> PlainSImage(long w, long h) {
  TArray array(w, h);
  for (long i = 0; i < array.mCount; ++i) array.mData[i] = float(i % 7);
  auto image = std::make_unique<TSImage>(&array, 90.0f);
  image->SetObjectRect(platform::MakeRect(0, 0, std::int32_t(w), std::int32_t(h)));
  image->mFrameRect = image->mObjectRect;
  return image;
}

// Keeps the hooks of a test and restores the program's afterwards.
class TSImageHookScope {
public:
  explicit TSImageHookScope(TSImageHooks hooks) : mPrevious(InstallSImageHooks(std::move(hooks))) {}
  ~TSImageHookScope() { InstallSImageHooks(std::move(mPrevious)); }

private:
  TSImageHooks mPrevious;
};

TEST(SImage, WheelNotchesScaleFrameAboutItsCentre) {
  struct Case {
    long delta;
    float magnification;
    platform::Rect frame;
  };
  // A frame of 100 × 60 centred on (150, 130).
  const Case cases[] = {{480, 2.0f, platform::MakeRect(50, 70, 250, 190)},
                        {-240, 0.5f, platform::MakeRect(125, 115, 175, 145)},
                        {48, 1.1f, platform::MakeRect(95, 97, 205, 163)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    auto image = PlainSImage(100, 60);
    image->SetObjectRect(platform::MakeRect(100, 100, 200, 160));
    image->mFrameRect = image->mObjectRect;
    EXPECT_TRUE(image->DoWheelEvent({150, 130}, c.delta));
    EXPECT_FLOAT_EQ(image->mMagnification, c.magnification);
    EXPECT_EQ(image->mFrameRect, c.frame);
    EXPECT_EQ(image->mObjectRect, c.frame);
  }
}

TEST(SImage, LiveControlCommandIsOfferedForSelectedExitWavesAndImages) {
  TSimulationMessages captured;
  auto image = PlainSImage(8, 8);
  const platform::FourCharCode lvmc = platform::FourChar("lvmc");
  image->Select(false);
  EXPECT_FALSE(image->UpdateCommandStatus(lvmc));
  image->Select(true);
  image->SetInfo(std::make_unique<TObjectInfo>("a picture"));
  EXPECT_FALSE(image->UpdateCommandStatus(lvmc));
  image->SetInfo(std::make_unique<TExitWaveInfo>(1, 7.68f));
  EXPECT_TRUE(image->UpdateCommandStatus(lvmc));
  image->SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  EXPECT_TRUE(image->UpdateCommandStatus(lvmc));
  // Without a current simulation the command is taken and says why nothing opens.
  TSimulation* const current = gCurrentSimulation;
  gCurrentSimulation = nullptr;
  EXPECT_TRUE(image->HandleCommand(lvmc));
  gCurrentSimulation = current;
  EXPECT_EQ(image->LiveSimulation(), nullptr);
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_EQ(captured.messages.back(), "There is no simulation to control this image with");
  EXPECT_FALSE(image->HandleCommand(platform::FourChar("xyzw")));
}

TEST(SImage, CopyKeepsLayoutButNotTheLiveSimulation) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  auto loaded = sim->ImageLoadImage(0, DataSpace::kRealSpace);
  ASSERT_TRUE(loaded);
  TSImage image(loaded.get(), 90.0f);
  image.SetInfo(std::make_unique<TImageInfo>(1, 7.68f, -400.0f));
  image.mUnitsAcross = 3;
  image.mUnitsDown = 2;
  image.mOverlayAtoms = true;
  image.mFrameRect = platform::MakeRect(5, 6, 70, 80);
  ASSERT_TRUE(image.AttachLiveSimulation(sim->WorkerCopy()));
  ASSERT_NE(image.LiveSimulation(), nullptr);
  EXPECT_EQ(image.mMicroscope, &image.LiveSimulation()->mMicroscope);

  std::unique_ptr<TSImage> copy(image.Copy());
  EXPECT_EQ(copy->GetObjectType(), TSImage::kSImageType);
  EXPECT_EQ(copy->mUnitsAcross, 3);
  EXPECT_EQ(copy->mUnitsDown, 2);
  EXPECT_TRUE(copy->mOverlayAtoms);
  EXPECT_EQ(copy->mFrameRect, image.mFrameRect);
  EXPECT_EQ(copy->LiveSimulation(), nullptr);
  EXPECT_EQ(copy->mMicroscope, nullptr);

  TSImage assigned(loaded.get(), 90.0f);
  assigned = image;
  EXPECT_EQ(assigned.LiveSimulation(), nullptr);
  EXPECT_EQ(assigned.mUnitsAcross, 3);
}

TEST(SImage, OverlayDrawsEachAtomAtTheRepeatsInsideTheImage) {
  // A 4 × 3 Å rectangular cell repeated 2 × 2 (8 × 6 Å) drawn 10 pixels per Å; one atom of
  // radius 1 Å at (¼, ½) and one of zero occupancy, which is never drawn.
  std::vector<TOverlayAtom> atoms = {{0.25, 0.5, 0, 1.0f, 1.0f, {65535, 0, 0}}, {0.5, 0.5, 0, 1.0f, 0.0f, {}}};
  const TVector a(4, 0, 0, 0), b(0, 3, 0, 0), c(0, 0, 2, 0);
  const auto circles = OverlayCircles(atoms, a, b, c, 2, 2, 8, 6, platform::MakeRect(20, 10, 100, 70));
  // x = 1, 5 (9 is beyond 8 Å) and y = 1.5, 4.5 (7.5 is beyond 6 Å): four of the nine repeats.
  ASSERT_EQ(circles.size(), 4u);
  const platform::Point expected[] = {{30, 55}, {30, 25}, {70, 55}, {70, 25}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(circles[i].centre.h, expected[i].h);
    EXPECT_EQ(circles[i].centre.v, expected[i].v);
    EXPECT_EQ(circles[i].radius, 5);
  }
  // An oblique cell: b leans back, so the second column of atoms lands left of the origin and is
  // wrapped by the frame's width.
  const TVector leaning(-3, 3, 0, 0);
  const auto wrapped = OverlayCircles({{0.0, 1.0, 0, 1.0f, 1.0f, {}}}, a, leaning, c, 0, 0, 8, 6,
                                      platform::MakeRect(0, 0, 80, 60));
  ASSERT_EQ(wrapped.size(), 1u);
  EXPECT_EQ(wrapped[0].centre.h, 80 - 30);
  EXPECT_EQ(wrapped[0].centre.v, 60 - 30);
}

TEST(SImage, TheLiveWindowsForgetADestroyedImage) {
  const TSImage* forgotten = nullptr;
  TSImageHooks hooks;
  hooks.imageDestroyed = [&](TSImage& image) { forgotten = &image; };
  TSImageHookScope scope(std::move(hooks));
  auto image = PlainSImage(8, 8);
  const TSImage* address = image.get();
  image.reset();
  EXPECT_EQ(forgotten, address);
}

TEST(SImage, ControlClickOpensLiveControlOnTheCurrentSimulation) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  TSimulation* previous = gCurrentSimulation;
  gCurrentSimulation = sim.get();
  int shown = 0;
  TSImageHooks hooks;
  hooks.controlKeyDown = [] { return true; };
  hooks.showLiveControl = [&](TSImage&, bool) { ++shown; };
  TSImageHookScope scope(std::move(hooks));

  auto loaded = sim->ImageLoadImage(3, DataSpace::kRealSpace);
  TSImage image(loaded.get(), 90.0f);
  image.SetInfo(std::make_unique<TImageInfo>(4, 15.36f, -500.0f));
  EXPECT_TRUE(image.DoMouseDown({1, 1}, kPointerTool, false));
  ASSERT_NE(image.LiveSimulation(), nullptr);
  EXPECT_GE(shown, 1);
  // A second click only shows the window again, on the same private simulation.
  const TSimulation* live = image.LiveSimulation();
  EXPECT_TRUE(image.DoMouseDown({1, 1}, kPointerTool, false));
  EXPECT_EQ(image.LiveSimulation(), live);
  gCurrentSimulation = previous;
}

TEST(SImage, ThicknessUpdateRetitlesAndShowsTheNewExitWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, true);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  auto first = sim->ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveAmplitude, DataSpace::kRealSpace);
  ASSERT_TRUE(first);
  TSImage image(first.get(), 90.0f);
  image.SetInfo(std::make_unique<TExitWaveInfo>(1, 7.68f));
  image.SetName("XWF Amplitude at 7.7A");
  ASSERT_TRUE(image.AttachLiveSimulation(sim->WorkerCopy()));
  const platform::Rect rect = image.mObjectRect;

  image.UpdateWithNewThickness(23.04f);
  EXPECT_EQ(image.mName, "XWF Amplitude at 23.0A");
  EXPECT_FLOAT_EQ(static_cast<TExitWaveInfo&>(*image.mInfo).mThickness, 23.04f);
  EXPECT_EQ(image.mObjectRect, rect);
  // The amplitude of the third exit wave of the series, shown as a fresh result is shown.
  auto third = sim->ImageLoadExitWaveFunction(2, DisplayObjectType::kDisplayExitWaveAmplitude, DataSpace::kRealSpace);
  ASSERT_TRUE(third);
  auto fresh = SimulatedResultImage(*sim, *third, "fresh");
  ASSERT_EQ(image.mWidth, fresh->mWidth);
  ASSERT_EQ(image.mHeight, fresh->mHeight);
  EXPECT_LT(Rms(*image.mData, *fresh->mData), 1e-5);
  EXPECT_GT(Rms(*first, *third), 1e-3);  // the thickness mattered
  EXPECT_NEAR(image.PhysicalWidth(), 5.43f, 0.01f);
}

// A simulated image brought to equal sampling spans its pixels: count × pixel size, whichever axis
// was finer, and its MRC file gives back the same pixel sizes.
TEST(SImage, EqualSamplingKeepsTheExtentOfThePixels) {
  struct Case {
    const char* name;
    double a, b;
    long nx, ny;
    long width, height;  // after equal sampling: the finer axis at the coarser pixel, an even count
    float scale;         // the pixel size of both axes [Å]
  };
  const std::vector<Case> cases{
      // Si [110]: x at 0.08486 Å, y at 0.12 Å; 2·(near(5.431 / 0.12) div 2) = 44 columns.
      {"x finer", 5.431, 3.840, 64, 32, 44, 32, 0.12f},
      {"y finer", 3.840, 5.431, 32, 64, 32, 44, 0.12f},
      // 0.078125 against 0.0784375 Å: within 1 %, left as it is.
      {"within 1 %", 5.0, 5.02, 64, 64, 64, 64, 0.078125f},
  };
  TTemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TSimulation sim(BareSpecimen(c.a, c.b, 3.84, 90, 2.0f), MicroscopeAt(200), folder / "cell.at");
    TArray array(c.nx, c.ny);
    for (long i = 0; i < array.mCount; ++i) array.mData[i] = float(i % 5);
    auto image = SimulatedResultImage(sim, array, "image");
    ASSERT_EQ(image->mWidth, c.width);
    ASSERT_EQ(image->mHeight, c.height);
    EXPECT_FLOAT_EQ(image->mXScale, c.scale);
    EXPECT_NEAR(image->mYScale / image->mXScale, c.name == std::string("within 1 %") ? 5.02 / 5.0 : 1.0, 1e-6);
    EXPECT_NEAR(image->PhysicalWidth(), double(c.width) * image->mXScale, 1e-5);
    EXPECT_NEAR(image->PhysicalHeight(), double(c.height) * image->mYScale, 1e-5);

    const std::filesystem::path file = folder / "image.mrc";
    ASSERT_TRUE(DoSaveAs(*image, file, PrintFileType::kMRC));
    auto reopened = ImportMRCFile(file);
    ASSERT_TRUE(reopened);
    EXPECT_NEAR(reopened->mXScale / image->mXScale, 1, 1e-6);
    EXPECT_NEAR(reopened->mYScale / image->mYScale, 1, 1e-6);
  }
}

}  // namespace
