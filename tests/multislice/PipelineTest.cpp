// The series, the output rule, the three pipeline steps and the commands that move the
// calculation-state word, and a silicon [110] image at Scherzer focus.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"

namespace {

// Packs four characters into one number with the first in the highest byte, so "calc" becomes
// 0x63616C63. The cast to an unsigned byte keeps a character above 127 from spilling its sign into
// the other bytes. The string must hold at least four characters, since its length is not checked.
long CommandId(const char* id) {
  return (long(std::uint8_t(id[0])) << 24) | (long(std::uint8_t(id[1])) << 16) | (long(std::uint8_t(id[2])) << 8) |
         long(std::uint8_t(id[3]));
}

TEST(SimulationSeries, FocusSeriesTable) {
  struct Case {
    float start, end, step, expectedStep;
    int count;
  };
  // The step takes its sign from the direction of the range, and both ends count: 200 down to −200
  // by 50 is 400 / 50 + 1 = 9 foci. An empty range or a step of 0 gives a single focus, and the
  // step is then kept as it was given.
  const Case cases[] = {{200, -200, 50, -50, 9}, {-200, 200, -50, 50, 9}, {100, 100, 20, 20, 1}, {0, 300, 0, 0, 1}};
  TTemporaryFolder folder;
  for (const Case& c : cases) {
    TSimulationMicroscope m = MicroscopeAt(200);
    m.focusStart = c.start, m.focusEnd = c.end, m.focusStep = c.step;
    TSimulation sim(BareSpecimen(8, 8, 2, 90, 1.0f), m, folder / "f.at");
    EXPECT_EQ(sim.mFocusStep, c.expectedStep);
    EXPECT_EQ(sim.mNumFocus, c.count);
  }
}

// (start, end, step) with a slice of 2 Å: the slices run and the slice after which each record
// of the exit-wave file is written, in file order.
TEST(SimulationSeries, EveryThicknessGetsExactlyOneRecordInOrder) {
  struct Case {
    TVector range;
    int slices;
    std::vector<int> recordSlices;  // the last one may be the final wave
  };
  // The last thickness sets the number of slices, rounded to the nearest with halves going up: 25
  // / 2 = 12.5 gives 13. The records follow the same rounding, so 10, 10.5, 11, 11.5 and 12 Å fall
  // after slices 5, 5, 6, 6 and 6, and one slice may serve several records.
  const Case cases[] = {
      {{10, 30, 10, 0}, 15, {5, 10, 15}},
      {{25, 25, 0, 0}, 13, {13}},
      {{30, 10, -10, 0}, 15, {5, 10, 15}},               // reversed: made ascending
      {{10, 30, -10, 0}, 15, {5, 10, 15}},               // negative step: made positive
      {{10, 12, 0.5f, 0}, 6, {5, 5, 6, 6, 6}},           // steps shorter than a slice
      {{10, 35, 10, 0}, 18, {5, 10, 15, 18}},            // the final wave after the series
  };
  TTemporaryFolder folder;
  TSimulationMessages captured;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.range.x << ".." << c.range.y << " by " << c.range.z);
    TSimulationSpecimen s = BareSpecimen(8, 8, 2, 90, 1.0f);
    s.thicknessRange = c.range;
    TSimulation sim(s, MicroscopeAt(200), folder / "t.at");
    ASSERT_EQ(sim.mNumSlices, c.slices);
    // The bound just below 0 lets a step of 0 pass and still catches a step left negative by a
    // reversed range.
    ASSERT_GT(sim.mThicknessStep, -1e-9f);
    ASSERT_TRUE(sim.CalculatePotential(false));
    // Number each slice's wave by giving the incident wave a phase ramp that propagation keeps.
    ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
    const auto size = std::filesystem::file_size(sim.WorkFilePath(".mout"));
    // The file is a header of 80 bytes and then one complex value, two floats or 8 bytes, per
    // pixel and record, so its size gives the number of records. The loop below stops at
    // mNumThickness; a final wave stored after the series is therefore checked by the size alone.
    EXPECT_EQ(size, 80 + c.recordSlices.size() * std::size_t(sim.mNx * sim.mNy * 8));
    for (int i = 0; i < sim.mNumThickness; ++i) EXPECT_EQ(sim.OutputSliceOfThickness(i), c.recordSlices[std::size_t(i)]);
  }
}

TEST(SimulationSeries, OutputThisThicknessRule) {
  TTemporaryFolder folder;
  TSimulationSpecimen s = BareSpecimen(8, 8, 2, 90, 1.0f);
  s.thicknessRange = TVector(10, 30, 10, 0);
  TSimulation sim(s, MicroscopeAt(200), folder / "o.at");
  // The series is 10, 20, 30. A call that answers true also remembers the series thickness it
  // matched, here 20, and so changes the answers that follow: 20 itself, 19.5 and 15 are no longer
  // beyond it and are refused.
  EXPECT_TRUE(sim.OutputThisThickness(20.5f));
  EXPECT_EQ(sim.mLastOutputThickness, 20);
  EXPECT_FALSE(sim.OutputThisThickness(20));
  EXPECT_FALSE(sim.OutputThisThickness(19.5f));
  EXPECT_FALSE(sim.OutputThisThickness(15));
  sim.SetThickness(TVector(30, 30, 0, 0));
  // A single thickness is not used up by being output, so the second round must answer as the
  // first did. 29.5 lies within half a slice of 30, while 31 is a full half slice (1 Å) away and
  // is refused.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(sim.OutputThisThickness(29.5f));
    EXPECT_FALSE(sim.OutputThisThickness(31));
  }
  // With one thickness in the series, a high image number still gives that thickness.
  EXPECT_FLOAT_EQ(sim.GetImageThickness(7), 30);
}

// Image n of a series is thickness n div (number of foci) and focus n mod (number of foci), the
// order in which the image files hold them.
TEST(SimulationSeries, ImagesAreNumberedThicknessMajorFocusMinor) {
  TTemporaryFolder folder;
  TSimulationSpecimen s = BareSpecimen(8, 8, 2, 90, 1.0f);
  s.thicknessRange = TVector(10, 30, 10, 0);
  TSimulation sim(s, MicroscopeAt(200), folder / "n.at");
  sim.ChangeFocus(TVector(-100, 0, 50, 0));
  ASSERT_EQ(sim.mNumFocus, 3);
  // Image 5 with 3 foci is thickness 5 div 3 = 1, which is 20 Å, and focus 5 mod 3 = 2, which is
  // 0.
  const float expected[][2] = {{10, -100}, {10, -50}, {10, 0}, {20, -100}, {20, -50}, {20, 0}, {30, -100}, {30, -50}};
  for (short n = 0; n < 8; ++n) {
    EXPECT_FLOAT_EQ(sim.GetImageThickness(n), expected[n][0]) << n;
    EXPECT_FLOAT_EQ(sim.GetImageFocus(n), expected[n][1]) << n;
  }
}

TEST(SimulationGeometry, ClearingABitClearsWhatDependsOnIt) {
  TTemporaryFolder folder;
  TSimulation sim(BareSpecimen(8, 8, 2, 90, 1.0f), MicroscopeAt(200), folder / "g.at");
  // The word is a sum of bits: 2 for the potential, 4 for the exit waves, 8 for the images and 16
  // for the image-plane waves; 1 stays set in all the cases here. 31 has all five, and a new focus
  // takes away the 8, leaving 23.
  sim.mCalculationState = 31;
  sim.ChangeFocus(TVector(0, 100, 50, 0));
  EXPECT_EQ(sim.mCalculationState, 23);
  EXPECT_EQ(sim.mNumFocus, 3);
  sim.mCalculationState = 31;
  // The potential's bit survives a new thickness range, but the exit waves and what was made from
  // them do not, hence 3. The range is turned round to 10..40, which is 4 thicknesses and 40 / 2 =
  // 20 slices.
  sim.ChangeThickness(TVector(40, 10, 10, 0));
  EXPECT_EQ(sim.mCalculationState, 3);
  EXPECT_EQ(sim.mNumThickness, 4);  // recounted, and ascending
  EXPECT_EQ(sim.mNumSlices, 20);
  TSimulationMicroscope other = sim.mMicroscope;
  other.SetVoltage(300);
  sim.mCalculationState = 15;
  // This changes the voltage, so the exit waves go as well as the images: 15 becomes 3. The same
  // microscope given a second time below has no new voltage, and only the images are cleared: 15
  // becomes 7.
  sim.ChangeMicroscope(other);
  EXPECT_EQ(sim.mCalculationState, 3);
  sim.mCalculationState = 15;
  sim.ChangeMicroscope(other);
  EXPECT_EQ(sim.mCalculationState, 7);
  TSimulationMessages captured;
  sim.mCalculationState = 15;
  // Each refused value gives one message, 3 lengths and 3 angles making 6, and must leave the
  // state word alone. The accepted angle afterwards changes the cell itself, so even the
  // potential's bit is dropped and 1 remains.
  for (float bad : {0.0f, -2.0f, NAN}) EXPECT_FALSE(sim.SetLatticeParameterA(bad));
  for (float bad : {0.0f, 180.0f, 200.0f}) EXPECT_FALSE(sim.SetLatticeParameterGamma(bad));
  EXPECT_EQ(captured.messages.size(), 6u);
  EXPECT_EQ(sim.mCalculationState, 15);
  EXPECT_TRUE(sim.SetLatticeParameterGamma(120));
  EXPECT_EQ(sim.mCalculationState, 1);
  // In an oblique cell a* is 1 / (a sin γ), here 1 / (8 · sin 120°) or about 0.1443, not 1 / a. A
  // stale a* would still be 0.125.
  EXPECT_NEAR(sim.mSpecimen.aStar, 1 / (8 * std::sin(2 * std::numbers::pi / 3)), 1e-9);
}

// A beam tilted in mrad by the Bragg angle of (100), λ/(2d), puts (100) on the Laue circle: it
// keeps the incident beam's phase over a slice, and (−100), 2 g² off the circle, is advanced by
// −πλΔz 2g². The excitation weights e^(−0.005 λ Q) are 1 for the beams on the Laue circle and
// fall off it with Q = |g − c|² − |c|², in an oblique cell too.
TEST(SimulationGeometry, BeamTiltPropagatorAndExcitationWeights) {
  TTemporaryFolder folder;
  TSimulation sim(BareSpecimen(8, 8, 2, 90, 1.0f), MicroscopeAt(200), folder / "beam.at");
  // CalculatePropagator is called here outside a run, so the test provides the array that it
  // fills.
  sim.mPropagator = std::make_unique<TArray>(sim.mNx, sim.mNy, kComplexArray);
  // The propagator carries a factor 1 / (nx · ny) that makes up for the unscaled pair of
  // transforms in a slice. Multiplying by n takes it out, so that a beam that is not advanced
  // reads exactly 1.
  const double lambda = sim.mMicroscope.wavelength, g = 1 / 8.0, n = double(sim.mNx) * double(sim.mNy);
  const double bragg = std::asin(lambda * g / 2);
  // The tilt is passed in mrad, hence the 1000; the angle is about 1.57 mrad for g = 1/8. The
  // centre c then lies at g/2, and for (−1, 0) the distance off the circle is (1.5² − 0.5²) g² = 2
  // g².
  sim.CalculatePropagator(float(1000 * bragg), 0.0f);
  const auto beam = [&sim, n](long h, long k) {
    return std::complex<double>(*sim.mPropagator->GetRealHK(h, k), *sim.mPropagator->GetImagHK(h, k)) * n;
  };
  EXPECT_NEAR(std::abs(beam(0, 0) - 1.0), 0, 1e-6);
  EXPECT_NEAR(std::abs(beam(1, 0) - 1.0), 0, 1e-5);
  EXPECT_NEAR(std::abs(beam(-1, 0) - std::polar(1.0, -std::numbers::pi * lambda * sim.mSliceThickness * 2 * g * g)), 0,
              1e-5);

  TSimulation oblique(BareSpecimen(8, 6, 2, 100, 1.0f), MicroscopeAt(200), folder / "oblique.at");
  oblique.mCrystalTilt = TVector(0.5f, 0.5f, 0, 0);
  auto weights = oblique.CalculateExcitationProbabilities(false);
  const TReciprocalMetric m = oblique.Metric();
  const double sinStar = std::sqrt(1 - m.cosGammaStar * m.cosGammaStar);
  // Cartesian components with a* along x. The axes of this cell are not at right angles, so the
  // squares of h a* and k b* cannot simply be added; going through x and y gives Q without relying
  // on the metric's own formula.
  const auto cartesian = [&](double h, double k) {
    return std::pair{h * m.aStar + k * m.bStar * m.cosGammaStar, k * m.bStar * sinStar};
  };
  const auto [cx, cy] = cartesian(0.5, 0.5);
  // (0 0) and (1 1) have Q = 0. (−1 −1) is −2c, so its Q is (3² − 1) |c|² = 8 |c|² and its weight
  // is below 1.
  for (const auto& [h, k] : {std::pair{0L, 0L}, {1L, 1L}, {1L, 0L}, {-1L, -1L}, {2L, -1L}}) {
    const auto [gx, gy] = cartesian(double(h), double(k));
    const double q = (gx - cx) * (gx - cx) + (gy - cy) * (gy - cy) - (cx * cx + cy * cy);
    EXPECT_NEAR(*weights->GetRealHK(h, k), std::exp(-0.005 * lambda * q), 1e-7) << h << "," << k;
  }
  EXPECT_FLOAT_EQ(*weights->GetRealHK(1, 1), 1.0f);  // (1 1) = 2c is on the circle
}

TEST(SimulationGeometry, CrystalTiltRoundTrip) {
  TTemporaryFolder folder;
  TSimulation sim(BareSpecimen(7, 5, 2, 80, 1.0f), MicroscopeAt(200), folder / "tilt.at");
  // The direction is set first and must still read 30 after the angle has been set.
  sim.SetCrystalTiltDirection(30);
  sim.SetCrystalTiltAngle(12);
  EXPECT_NEAR(sim.GetCrystalTiltAngle(), 12, 1e-3);
  EXPECT_NEAR(sim.GetCrystalTiltDirection(), 30, 1e-3);
}

// A vacuum specimen with one weak beam in the incident wave gives images whose thickness and
// focus can be told apart.
std::unique_ptr<TSimulation> SeriesSimulation(const TTemporaryFolder& folder, int thicknesses, int foci) {
  TSimulationSpecimen s = BareSpecimen(8, 8, 2, 90, 1.5f);
  // Thicknesses run from 2 Å in steps of one 2 Å slice, so the run has as many slices as
  // thicknesses.
  s.thicknessRange = TVector(2, float(2 * thicknesses), 2, 0);
  TSimulationMicroscope m = MicroscopeAt(200);
  m.aberrations.csA = 1e7f;
  // The end is worked out from the count, so 4 foci are −300, −100, 100 and 300.
  m.focusStart = -300, m.focusEnd = float(-300 + 200 * (foci - 1)), m.focusStep = 200;
  return std::make_unique<TSimulation>(s, m, folder / "series.at");
}

TEST(SimulationPipeline, ImagesAreWrittenThicknessMajor) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SeriesSimulation(folder, 3, 4);
  ASSERT_EQ(sim->mNumThickness, 3);
  ASSERT_EQ(sim->mNumFocus, 4);
  // Exit waves c·(1 + 0.2 cos 2πx/a) with c = 1, 2, 3 for the three thicknesses.
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  // The waves are written by hand, without potential or multislice, so the expected images are
  // known. The file is opened once for all three records, which must go in by rising thickness,
  // and closed before the image step reads it.
  ASSERT_TRUE(sim->OpenExitWaveFunctionFile(FileCode::kWrite));
  for (int g = 0; g < 3; ++g) {
    for (long y = 0; y < sim->mNy; ++y)
      for (long x = 0; x < sim->mNx; ++x)
        *sim->mWave->GetRealHK(x, y) = float((g + 1) * (1 + 0.2 * std::cos(2 * std::numbers::pi * double(x) / double(sim->mNx))));
    ASSERT_TRUE(sim->StoreExitWaveFunction());
  }
  sim->CloseExitWaveFunctionFile();
  // With the wave in memory gone, the images have to come from the records of the file.
  sim->mWave.reset();
  ASSERT_TRUE(sim->CalculateImages(true));
  std::vector<std::unique_ptr<TArray>> images;
  for (int n = 0; n < 12; ++n) {
    images.push_back(sim->ImageLoadImage(n, DataSpace::kRealSpace));
    ASSERT_TRUE(images.back()) << n;
  }
  // Numbers start at 0, so 12 is one past the last image and gives null.
  EXPECT_FALSE(sim->ImageLoadImage(12, DataSpace::kRealSpace));
  for (int n = 0; n < 12; ++n) {
    const int g = n / 4, k = n % 4;
    // An image is an intensity and goes with the square of the wave. Image 9 is thickness index 2
    // and focus index 1, so divided by 3² = 9 it must equal image 1. Files written focus by focus
    // would fail this.
    const double scale = (g + 1) * (g + 1);
    for (long i = 0; i < images[0]->mCount; i += 7)
      ASSERT_NEAR(images[std::size_t(n)]->mData[i] / scale, images[std::size_t(k)]->mData[i], 1e-4) << n;
  }
  // The foci differ from each other.
  EXPECT_GT(std::abs(images[0]->mData[0] - images[1]->mData[0]), 1e-3);
  // The linear images are the intensities of the image-plane waves, in the same order.
  sim->mLinearImaging = true;
  ASSERT_TRUE(sim->CalculateImages(false));
  ASSERT_TRUE(sim->CalculateImagePlaneWaveFunctions());
  // Image-plane waves are complex, so each of the 12 records again takes 8 bytes a pixel after the
  // header of 80.
  EXPECT_EQ(std::filesystem::file_size(sim->WorkFilePath(".hout")), 80 + 12 * std::size_t(sim->mNx * sim->mNy * 8));
  // These are the first image, one from the middle (thickness index 1, focus index 1) and the last
  // (2 and 3), enough to show a swapped order.
  for (int n : {0, 5, 11}) {
    auto image = sim->ImageLoadImage(n, DataSpace::kRealSpace);
    auto wave = sim->ImageLoadImagePlaneXWF(n, DisplayObjectType::kDisplayImageWaveIntensity, DataSpace::kRealSpace);
    ASSERT_TRUE(image && wave);
    for (long i = 0; i < image->mCount; i += 5) ASSERT_NEAR(image->mData[i], wave->mData[i], 1e-5) << n;
  }
  EXPECT_EQ(captured.statuses.back(), "IDLE");
  EXPECT_NE(std::find(captured.statuses.begin(), captured.statuses.end(), "IMAGE: image #12 of 12"), captured.statuses.end());
}

TEST(SimulationPipeline, AnUnreadableExitWaveFailsTheImageStep) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SeriesSimulation(folder, 3, 2);
  sim->mWave = std::make_unique<TArray>(sim->mNx, sim->mNy, kComplexArray);
  *sim->mWave = 1.0f;
  ASSERT_TRUE(sim->OpenExitWaveFunctionFile(FileCode::kWrite));
  ASSERT_TRUE(sim->StoreExitWaveFunction());
  // Two records are stored for a series of three thicknesses, so the first two can be read and the
  // failure comes at the end of the file.
  ASSERT_TRUE(sim->StoreExitWaveFunction());  // the third record is missing
  sim->CloseExitWaveFunctionFile();
  sim->mWave.reset();
  EXPECT_FALSE(sim->CalculateImages(true));
  ASSERT_FALSE(captured.messages.empty());
  // The message counts thicknesses from 1, so the missing record of index 2 is called 3.
  EXPECT_NE(captured.messages.back().find("thickness 3"), std::string::npos);
}

TEST(SimulationPipeline, AFailedExternalWaveStopsTheExitWaveStep) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SeriesSimulation(folder, 2, 1);
  // The potential is made first so that the refusals below can come only from the external wave.
  ASSERT_TRUE(sim->CalculatePotential(false));
  TSimulationVariants variants;
  variants.externalWave = folder / "missing.mout";
  EXPECT_FALSE(sim->CalculateExitWaveFunctions(false, variants));
  EXPECT_EQ(captured.messages.back(), "Failed to open the file missing.mout");
  // A wave of another size is refused with the size message.
  TSimulationSpecimen wide = BareSpecimen(16, 8, 2, 90, 1.5f);
  TSimulation other(wide, MicroscopeAt(200), folder / "wide.at");
  TArray w(other.mNx, other.mNy, kComplexArray);
  // The values in w do not matter, because the wave is refused for its size before it could be
  // used.
  ASSERT_TRUE(other.StoreExitWaveFunction(&w));
  variants.externalWave = other.WorkFilePath(".mout");
  EXPECT_FALSE(sim->CalculateExitWaveFunctions(false, variants));
  // Searching backwards from position 0 matches only at the start of the text, so the sizes quoted
  // after the bracket are left open.
  EXPECT_EQ(captured.messages.back().rfind("The Size (", 0), 0u);
  // Its own exit wave is taken.
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  // The run writes its own .mout file, so the starting wave is read from a copy under another
  // name.
  std::filesystem::copy_file(sim->WorkFilePath(".mout"), folder / "start.mout");
  variants.externalWave = folder / "start.mout";
  EXPECT_TRUE(sim->CalculateExitWaveFunctions(false, variants));
}

// Counts the saves that commands ask for while it exists, and answers each as successful. The hook
// holds a pointer to this object, so it must stay in place until the destructor has put the
// previous hooks back.
struct TCommandRun {
  int saves = 0;
  TSimulationUserHooks previous;
  explicit TCommandRun() {
    TSimulationUserHooks hooks;
    hooks.saveSimulationFile = [this] {
      ++saves;
      return true;
    };
    previous = InstallSimulationUserHooks(std::move(hooks));
  }
  ~TCommandRun() { InstallSimulationUserHooks(std::move(previous)); }
};

TEST(SimulationCommands, StateTransitionsTable) {
  struct Case {
    const char* id;
    std::int16_t before, after;
    int saves;
  };
  // "calc" fills in whatever is lacking of 2, 4 and 8 and keeps the 16 (23 becomes 31); at 15 it
  // has nothing to do and does not save. "clpp" drops everything after the potential. "clim" and
  // "ipwf" each set their own bit and clear the other's: 23 − 16 + 8 = 15, and 15 − 8 + 16 = 23.
  const Case cases[] = {{"calc", 1, 15, 1}, {"calc", 7, 15, 1},  {"calc", 15, 15, 0}, {"calc", 23, 31, 1},
                        {"clpp", 15, 3, 1}, {"clxw", 3, 7, 1},   {"clim", 23, 15, 1}, {"ipwf", 15, 23, 1}};
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SeriesSimulation(folder, 2, 2);
  // Most cases start from a word that says earlier steps are done, so the work files behind those
  // bits have to exist before the first command.
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " from " << c.before);
    // A new counter for each case, so that saves do not add up over the table.
    TCommandRun run;
    sim->mCalculationState = c.before;
    bool handled = false;
    sim->DoCommand(CommandId(c.id), &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(sim->mCalculationState, c.after);
    EXPECT_EQ(run.saves, c.saves);
  }
  EXPECT_TRUE(captured.messages.empty());
}

TEST(SimulationCommands, EnablingFollowsTheWord) {
  TTemporaryFolder folder;
  auto sim = SeriesSimulation(folder, 1, 1);
  struct Case {
    std::int16_t state;
    bool calc, clpp, clxw, clim, ipwf;
  };
  // A step is offered when its input is there and its own result is not: "clxw" needs 2 without 4,
  // "clim" 4 without 8, "ipwf" 4 without 16. "calc" stays on until 2, 4 and 8 are all set and does
  // not look at 16, so it is off at 15 but on at 23.
  const Case cases[] = {{1, true, true, false, false, false},   {3, true, false, true, false, false},
                        {7, true, false, false, true, true},    {15, false, false, false, false, true},
                        {23, true, false, false, true, false},  {31, false, false, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    sim->mCalculationState = c.state;
    const std::pair<const char*, bool> expected[] = {{"calc", c.calc}, {"clpp", c.clpp}, {"clxw", c.clxw},
                                                     {"clim", c.clim}, {"ipwf", c.ipwf}, {"stem", true}};
    for (const auto& [id, on] : expected) {
      // Starts as the opposite of what is expected, so a call that leaves the flag untouched
      // fails.
      bool enabled = !on;
      EXPECT_TRUE(sim->GetCommandStatus(CommandId(id), &enabled, nullptr)) << id;
      EXPECT_EQ(enabled, on) << id;
    }
  }
  bool enabled = false, handled = false;
  EXPECT_FALSE(sim->GetCommandStatus(CommandId("zzzz"), &enabled, nullptr));
  // The plot of the stored amplitudes opens a window: the document takes it, and enables it once
  // the exit waves have stored them.
  EXPECT_FALSE(sim->GetCommandStatus(CommandId("dppl"), &enabled, nullptr));
  sim->DoCommand(CommandId("dppl"), &handled);
  EXPECT_FALSE(handled);
  sim->DoCommand(CommandId("zzzz"), &handled);
  EXPECT_FALSE(handled);
}

TEST(SimulationCommands, CtrlPeriodAtASliceLeavesTheStateAsBefore) {
  TTemporaryFolder folder;
  auto sim = SeriesSimulation(folder, 3, 1);
  ASSERT_EQ(sim->mNumSlices, 3);
  // One round for each of the three slices, so the stop is tried at the first, a middle and the
  // last slice.
  for (int poll = 1; poll <= 3; ++poll) {
    SCOPED_TRACE(poll);
    TSimulationMessages captured(poll);
    TCommandRun run;
    // From 3 the command goes straight to the exit waves. An interrupted run must not set their
    // bit, even after the last slice, nor save the file.
    sim->mCalculationState = 3;
    ASSERT_TRUE(sim->CalculatePotential(false));
    bool handled = false;
    sim->DoCommand(CommandId("calc"), &handled);
    EXPECT_EQ(sim->mCalculationState, 3);
    EXPECT_EQ(run.saves, 0);
    ASSERT_FALSE(captured.messages.empty());
    EXPECT_EQ(captured.messages.back(), "An Error occurred while calculating the Exit Waves");
    EXPECT_EQ(captured.statuses.back(), "IDLE");
    // The flag is global: left set, it would carry over into the next round.
    EXPECT_FALSE(gAbort);
  }
}

TEST(SimulationCommands, AFailedStepKeepsTheBitsOfTheStepsBefore) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TCommandRun run;
  auto sim = SeriesSimulation(folder, 2, 1);
  // A directory under the file's name makes opening it for writing fail, while the potential's
  // file can still be made.
  std::filesystem::create_directory(sim->WorkFilePath(".mout"));  // the exit-wave file cannot be made
  bool handled = false;
  sim->DoCommand(CommandId("calc"), &handled);
  // The potential was finished within the same command and keeps its bit (1 + 2 = 3), so it need
  // not be run again. The save hook is not called, since the command as a whole failed.
  EXPECT_EQ(sim->mCalculationState, 3);
  EXPECT_EQ(captured.messages.back(), "An Error occurred while calculating the Exit Waves");
  EXPECT_EQ(run.saves, 0);
}

}  // namespace
