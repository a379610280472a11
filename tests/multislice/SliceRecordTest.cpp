// Distinct slice potentials (kept in memory or read per slice), slices averaged from a volume,
// the stored beam amplitudes, the print file and the band limit of exit waves.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <numbers>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "multislice/AveragedSlices.h"
#include "multislice/MultisliceStep.h"
#include "multislice/StoredAmplitudesFile.h"

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A bare cell cut into `slices` distinct slices along the beam (repeat c = 2 Å × slices).
TSimulationSpecimen SlicedSpecimen(int slices, float thickness) {
  TSimulationSpecimen s = BareSpecimen(8, 8, 2.0 * slices, 90, 1.5f);
  s.slicesPerCell = static_cast<short>(slices);
  s.subSlicing = true;
  s.thicknessRange = TVector(thickness, thickness, 0, 0);
  return s;
}

// Two distinct slice potentials of the simulation's size, one varying along x, one along y.
TArray3D TwoSlicePotential(const TSimulation& sim) {
  TArray3D volume(sim.mNx, sim.mNy, 2, kComplexArray);
  for (long i = 0; i < sim.mNx * sim.mNy; ++i) {
    volume.mData[2 * i] = float(20 * std::sin(0.3 * double(i % sim.mNx)));
    volume.mData[2 * (sim.mNx * sim.mNy + i)] = float(15 * std::cos(0.2 * double(i / sim.mNx)));
  }
  return volume;
}

TEST(SliceRecords, DistinctSlicesAlternateWhetherKeptOrReadAgain) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  for (std::uint64_t limit : {std::uint64_t(1) << 40, std::uint64_t(0)}) {
    SCOPED_TRACE(limit);
    TSimulation sim(SlicedSpecimen(2, 12), MicroscopeAt(200), folder / "two.at");
    ASSERT_EQ(sim.mNumPotentialSlices, 2);
    ASSERT_EQ(sim.mNumSlices, 6);
    sim.mKeptGratingLimit = limit;
    const TArray3D volume = TwoSlicePotential(sim);
    ASSERT_TRUE(sim.CalculatePotentialFromVolume(volume, false));
    ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
    auto exit = sim.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
    ASSERT_TRUE(exit);
    // The same slices by hand: potential 0, 1, 0, 1, 0, 1.
    TArray g0(sim.mNx, sim.mNy, kComplexArray, volume.mData), g1(sim.mNx, sim.mNy, kComplexArray, volume.mData + 2 * sim.mNx * sim.mNy);
    const double s = double(sim.mSliceThickness) * sim.mMicroscope.sigma;
    FillPhaseGrating(g0, {}, s);
    FillPhaseGrating(g1, {}, s);
    TArray p(sim.mNx, sim.mNy, kComplexArray), wave(sim.mNx, sim.mNy, kComplexArray);
    sim.CalculatePropagator(&p);
    p *= 1.0f / float(sim.mNx * sim.mNy);
    wave = 1.0f;
    for (int n = 0; n < 6; ++n) ASSERT_TRUE(MultisliceStep(wave, n % 2 ? g1 : g0, p));
    for (long i = 0; i < 2 * wave.mCount; ++i) ASSERT_NEAR(exit->mData[i], wave.mData[i], 1e-5) << i;
  }
}

// A large cell's slices are joined where no wave is written (the next slice's grating product and
// row transforms done by the slice before): its records and stored amplitudes are the bits of the
// slices run apart, as they are when each slice reads its potential again.
TEST(SliceRecords, JoinedSlicesOfALargeCellGiveTheBitsOfSlicesApart) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen s = BareSpecimen(256, 256, 4, 90, 1.0f);
  s.slicesPerCell = 2;
  s.subSlicing = true;
  s.thicknessRange = TVector(4, 12, 4, 0);  // a record after slices 2, 4 and 6
  s.storeAmplitudes = true;
  s.storedReflections = {{0, 0, 0}, {1, 0, 0}, {0, 3, 0}};
  std::vector<std::vector<std::uint8_t>> waves, amplitudes;
  for (std::uint64_t limit : {std::uint64_t(1) << 40, std::uint64_t(0)}) {
    SCOPED_TRACE(limit);
    TSimulation sim(s, MicroscopeAt(200), folder / "large.at");
    ASSERT_EQ(sim.mNx, 1024);
    ASSERT_EQ(sim.mNy, 1024);
    ASSERT_EQ(sim.mNumSlices, 6);
    ASSERT_EQ(sim.mNumThickness, 3);
    sim.mKeptGratingLimit = limit;
    const TArray3D volume = TwoSlicePotential(sim);
    ASSERT_TRUE(sim.CalculatePotentialFromVolume(volume, false));
    ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
    waves.push_back(FileBytes(sim.WorkFilePath(".mout")));
    amplitudes.push_back(FileBytes(sim.WorkFilePath(".aout")));
    ASSERT_EQ(waves.back().size(), 80 + 3 * std::size_t(sim.mNx * sim.mNy * 8));
  }
  EXPECT_TRUE(waves[0] == waves[1]);
  EXPECT_FALSE(amplitudes[0].empty());
  EXPECT_TRUE(amplitudes[0] == amplitudes[1]);
}

TEST(SliceRecords, WavesThroughTheDepthInWholeRepeats) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulation sim(SlicedSpecimen(2, 12), MicroscopeAt(200), folder / "depth.at");
  TArray3D volume(sim.mNx, sim.mNy, 2, kComplexArray);
  for (long i = 0; i < sim.mNx * sim.mNy; ++i) volume.mData[2 * i] = float(30 * std::sin(0.4 * double(i % sim.mNx)));
  ASSERT_TRUE(sim.CalculatePotentialFromVolume(volume, false));
  ASSERT_TRUE(sim.CalculateExitWaveFunctions(false));
  auto exit = sim.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  auto depth = sim.PropagateExitWaveFunction(9);  // 4.5 slices round to 5: two whole repeats of 2, so 4 planes
  ASSERT_TRUE(depth);
  ASSERT_EQ(depth->mNz, 4);
  auto deeper = sim.PropagateExitWaveFunction(12);
  ASSERT_EQ(deeper->mNz, 6);
  const long plane = 2 * sim.mNx * sim.mNy;
  for (long i = 0; i < plane; ++i) ASSERT_EQ(deeper->mData[5 * plane + i], exit->mData[i]) << i;  // the exit wave
  for (long i = 0; i < 4 * plane; ++i) ASSERT_EQ(depth->mData[i], deeper->mData[i]);
  EXPECT_FALSE(sim.PropagateExitWaveFunction(1.9f));  // one slice, less than a repeat of 2
  EXPECT_FALSE(captured.messages.empty());
}

TEST(SliceRecords, AveragedSlicesOfAVolume) {
  TArray3D volume(4, 4, 32, kComplexArray);
  for (long z = 0; z < 32; ++z)
    for (long i = 0; i < 16; ++i) volume.mData[2 * (z * 16 + i)] = float(z);
  std::vector<TArray> slices;
  ASSERT_EQ(AveragedSliceCount(7), 8);
  ASSERT_TRUE(AverageVolumeSlices(volume, 8, slices));
  ASSERT_EQ(slices.size(), 8u);
  for (int j = 0; j < 7; ++j) EXPECT_FLOAT_EQ(slices[std::size_t(j)].mData[0], float(4 * j + 2));
  EXPECT_FLOAT_EQ(slices[7].mData[0], 26.0f);  // (14 + 29 + 30 + 31 + 0) / 4: plane 32 is plane 0
  EXPECT_EQ(volume.mData[2 * 16 * 5], 5.0f);   // the volume is left as it was

  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen s = SlicedSpecimen(7, 40);
  s.threeDPotential = true;
  TSimulation sim(s, MicroscopeAt(200), folder / "avg.at");
  TArray3D thin(sim.mNx, sim.mNy, 4, kComplexArray);
  EXPECT_FALSE(sim.CalculatePotentialFromVolume(thin, true));  // 4 planes cannot make 8 slices
  EXPECT_EQ(captured.messages.back(), "The volume has 4 planes along the beam, too few for 8 averaged slices");
  EXPECT_EQ(sim.mNumPotentialSlices, 7);
  TArray3D full(sim.mNx, sim.mNy, 32, kComplexArray);
  ASSERT_TRUE(sim.CalculatePotentialFromVolume(full, true));
  EXPECT_EQ(sim.mNumPotentialSlices, 8);
  EXPECT_FLOAT_EQ(sim.mSliceThickness, 14.0f / 8);  // the repeat of 14 Å in eight slices
  EXPECT_EQ(sim.mNumSlices, 23);                    // 40 Å / 1.75 Å
  EXPECT_EQ(std::filesystem::file_size(sim.WorkFilePath(".pout")), 80 + 8 * std::size_t(sim.mNx * sim.mNy * 8));
}

TEST(SliceRecords, StoredAmplitudesFollowTheSliceCount) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen s = SlicedSpecimen(1, 10);
  s.storeAmplitudes = true;
  s.storedReflections = {{0, 0, 0}, {1, 0, 0}};
  TSimulation sim(s, MicroscopeAt(200), folder / "amp.at");
  TArray v(sim.mNx, sim.mNy, kRealArray);
  for (long y = 0; y < sim.mNy; ++y)
    for (long x = 0; x < sim.mNx; ++x)
      *v.GetRealHK(x, y) = float(4 * std::cos(2 * std::numbers::pi * double(x) / double(sim.mNx)));
  ASSERT_TRUE(sim.StorePotential(&v));
  for (float end : {10.0f, 16.0f}) {  // 5 slices, then 8 after a change of thickness
    sim.ChangeThickness(TVector(end, end, 0, 0));
    ASSERT_TRUE(sim.CalculateExitWaveFunctions(true));
    std::string message;
    auto record = DecodeStoredAmplitudes(FileBytes(sim.WorkFilePath(".aout")), message);
    ASSERT_TRUE(record) << message;
    ASSERT_EQ(record->slices, sim.mNumSlices);
    ASSERT_EQ(record->reflections.size(), 2u);
    EXPECT_NEAR(record->values[0], 1.0, 2e-3);  // amplitude of 0 0 0
    EXPECT_NEAR(record->values[1], 0.0f, 1e-6);   // its own phase is the reference at slice 0
    // Beam 1 0 0 after the first slice: σ Δz V_g with V_g = 2 V.
    EXPECT_NEAR(record->values[2], sim.mMicroscope.sigma * sim.mSliceThickness * 2.0, 2e-5);
    EXPECT_EQ(record->thicknesses, std::vector<float>(std::size_t(sim.mNumSlices), sim.mSliceThickness));
  }
  // The print file is UTF-8: the Ångström sign is U+00C5.
  const auto text = FileBytes(sim.WorkFilePath(".m_prnt"));
  const std::string printed(text.begin(), text.end());
  EXPECT_NE(printed.find("Wavefunction(Thick=16.00\u00C5)"), std::string::npos);
  EXPECT_NE(printed.find("Following reflections has been stored:"), std::string::npos);
}

TEST(SliceRecords, PrintFileNamesThatCannotBeMade) {
  TSimulationMessages captured;
  const auto nowhere = std::filesystem::path("/nonexistent-folder-for-tests");
  TSimulation shortName(BareSpecimen(8, 8, 2, 90, 1.5f), MicroscopeAt(200), nowhere / (std::string(24, 'x') + ".at"));
  shortName.OpenMultiSlicePrintFile();
  EXPECT_EQ(captured.messages.back(),
            "Error creating the file " + std::string(24, 'x') + ".m_prnt: the folder does not exist");
  TSimulation longName(BareSpecimen(8, 8, 2, 90, 1.5f), MicroscopeAt(200), nowhere / (std::string(25, 'x') + ".at"));
  longName.OpenMultiSlicePrintFile();
  EXPECT_EQ(captured.messages.back(), "Error creating the file " + std::string(25, 'x') +
                                          ".m_prnt Filename too long (Max 32 chars): the folder does not exist");
}

TEST(SliceRecords, BandLimitOfExitWavesShownInRealSpace) {
  TTemporaryFolder folder;
  TSimulation sim(BareSpecimen(8, 8, 2, 90, 1.5f), MicroscopeAt(200), folder / "band.at");
  TArray w(sim.mNx, sim.mNy, kComplexArray);
  for (long x = 0; x < sim.mNx; ++x)
    for (long y = 0; y < sim.mNy; ++y)
      *w.GetRealHK(x, y) = float(1 + 0.3 * std::cos(2 * std::numbers::pi * 10 * double(x) / double(sim.mNx)));
  ASSERT_TRUE(sim.StoreExitWaveFunction(&w));
  const auto load = [&] { return sim.ImageLoadExitWaveFunction(0, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace); };
  gExitWFResolutionLimited = true;
  gExitWFResolution = sim.mGMax;  // the calculation's own limit: nothing changes
  auto same = load();
  EXPECT_NEAR(same->mData[0], 1.3f, 1e-5);
  gExitWFResolution = 1.0f;  // below 10 a* = 1.25 1/Å
  auto limited = load();
  gExitWFResolutionLimited = false;
  for (long i = 0; i < limited->mCount; ++i) ASSERT_NEAR(limited->mData[2 * i], 1.0f, 1e-5);  // only the mean is left
}

}  // namespace
