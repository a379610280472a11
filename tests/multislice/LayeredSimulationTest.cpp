// Layered simulations: the layer list's sequence and deletion, the file filter, the layer-file
// header checks, and exit waves through stacked layers against the plain multislice.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "tests/multislice/SimulationTestSupport.h"
#include "numeric/TArray.h"
#include "platform/Geometry.h"
#include "multislice/IntegratedDiffraction.h"
#include "multislice/TLayeredSimulation.h"
#include "tests/platform/PipeWatch.h"

namespace {

// Builds small layer lists and one-slice silicon potentials, then checks list edits, refusals,
// command states and exit waves against known answers. ListOf gives its layers one shared
// thickness and names counting from layer1. OneSliceSilicon leaves silicon.pout in the test's
// folder, and a layer finds such a file by name without the extension, so the potential has to be
// calculated before a layered run. TSimulationMessages captures what the code reports, which lets
// the tests count refusals. gLayerSliceThickness and the installed user hooks are shared by the
// whole process, so the tests that change them set them again at their end.
TLayerList ListOf(int layers, std::vector<std::int16_t> sequence, float thickness = 2) {
  TLayerList list;
  for (int i = 0; i < layers; ++i) list.AddLayer({thickness, "layer" + std::to_string(i + 1), {}});
  list.SetSequence(std::move(sequence));
  return list;
}

TEST(LayerList, DeletingALayerRemovesItsEntriesAndRenumbersTheLater) {
  TLayerList list = ListOf(3, {1, 2, 3, 2, 1, 3});
  EXPECT_EQ(list.mSequenceText, "1,2,3,2,1,3");
  EXPECT_FLOAT_EQ(list.mTotalThickness, 12);
  // DeleteLayer takes an index from 0 while the sequence holds numbers from 1, so this removes
  // layer number 2. The sequence 1,2,3,2,1,3 first loses its 2s and becomes 1,3,1,3, then each 3
  // drops to 2. Four entries of thickness 2 leave a total of 8.
  list.DeleteLayer(1);
  EXPECT_EQ(list.NumberOfLayers(), 2);
  EXPECT_EQ(list.mSequence, (std::vector<std::int16_t>{1, 2, 1, 2}));
  EXPECT_EQ(list.mLayers[1].name, "layer3");
  EXPECT_EQ(list.GetNumber(1), 1);
  EXPECT_EQ(list.mSequenceText, "1,2,1,2");
  EXPECT_FLOAT_EQ(list.mTotalThickness, 8);
}

TEST(LayerList, LimitsAndRefusals) {
  TSimulationMessages captured;
  TLayerList list;
  for (int i = 0; i < TLayerList::kMaxLayers; ++i) ASSERT_TRUE(list.AddLayer({1, "l", {}}));
  EXPECT_FALSE(list.AddLayer({1, "one too many", {}}));
  EXPECT_EQ(list.NumberOfLayers(), 5000);
  // The 5001 entries all name an existing layer, so the length alone is refused here. The next two
  // calls are short but hold a number outside 1 to 5000.
  EXPECT_FALSE(list.SetSequence(std::vector<std::int16_t>(5001, 1)));
  EXPECT_FALSE(list.SetSequence({1, 5001}));
  EXPECT_FALSE(list.SetSequence({0}));
  // One message for each refusal: the extra layer and the three sequences.
  EXPECT_EQ(captured.messages.size(), 4u);
  EXPECT_EQ(list.GetFileSpec(0, "/data"), std::filesystem::path("/data/l.pout"));
}

TEST(LayerList, FileFilter) {
  // The test looks only behind the last dot and ignores case, so si.pout.bak fails and SI.POUT
  // passes. Letters following the extension do not matter, which lets si.pouts through, but a bare
  // pout without a dot is no match.
  const std::pair<const char*, bool> cases[] = {{"si.pout", true}, {"SI.POUT", true}, {"a.b.Pout", true},
                                                {"si.pou", false}, {"si.mout", false}, {"pout", false},
                                                {"si.pout.bak", false}, {"si.pouts", true}};
  for (const auto& [name, shown] : cases) EXPECT_EQ(IsLayerPotentialFileName(name), shown) << name;
}

TEST(LayerList, HeaderChecks) {
  TWorkFileHeader good;
  good.nx = good.ny = 64, good.a = 5, good.b = 5, good.gamma = 90, good.gMax = 2, good.complex = true;
  struct Case {
    TWorkFileHeader header;
    bool usable;
  };
  std::vector<Case> cases = {{good, true}};
  TWorkFileHeader h = good;
  h.nx = 0;
  cases.push_back({h, false});
  // Each case starts again from the good header, so exactly one field is out of range and a
  // refusal can only come from that field.
  h = good, h.ny = 20000;
  cases.push_back({h, false});
  // At 180 degrees the two axes lie on one line and the cell has no area.
  h = good, h.gamma = 180;
  cases.push_back({h, false});
  h = good, h.gMax = 0;
  cases.push_back({h, false});
  for (const Case& c : cases) {
    // The header goes through its encoded bytes, so the usable case also shows that encoding and
    // reading agree.
    const auto bytes = EncodeWorkFileHeader(c.header);
    TWorkFileHeader read;
    WorkFileHeaderKind kind;
    std::string message;
    EXPECT_EQ(ReadLayerHeader(bytes, read, kind, message), c.usable) << message;
  }
  TWorkFileHeader read;
  WorkFileHeaderKind kind;
  std::string message;
  const std::uint8_t junk[10] = {};
  EXPECT_FALSE(ReadLayerHeader(junk, read, kind, message));
}

// A plain simulation of one slice per repeat whose potential file serves as a layer.
std::unique_ptr<TSimulation> OneSliceSilicon(const TTemporaryFolder& folder, int repeats) {
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 2.5f);
  // Start and end are equal, which asks for a single thickness: five repeats give 19.2.
  s.thicknessRange = TVector(float(3.84 * repeats), float(3.84 * repeats), 0, 0);
  // The work files take their stem from this path, which is why layers named "silicon" find the
  // potential.
  auto sim = std::make_unique<TSimulation>(s, MicroscopeAt(200), folder / "silicon.at");
  // An ASSERT would not compile here because it returns without a value, so a failure is recorded
  // and the simulation is still handed back.
  EXPECT_TRUE(sim->CalculatePotential(false));
  return sim;
}

// Thickness indices start at 0, so the last one is mNumThickness - 1. The result can be null, and
// callers check it before use.
std::unique_ptr<TArray> LastExitWave(TSimulation& sim) {
  return sim.ImageLoadExitWaveFunction(sim.mNumThickness - 1, DisplayObjectType::kDisplayExitWaveComplex,
                                       DataSpace::kRealSpace);
}

TEST(LayeredSimulation, IdenticalOneSliceLayersGiveThePlainExitWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto plain = OneSliceSilicon(folder, 5);
  ASSERT_TRUE(plain->CalculateExitWaveFunctions(false));
  auto expected = LastExitWave(*plain);
  ASSERT_TRUE(expected);

  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.SetSequence({1, 1, 1, 1, 1});
  // The 1 × 1 × 1 cell is only a placeholder: the grid and gMax checked below come out equal to
  // those of the silicon simulation that wrote the layer file.
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  EXPECT_EQ(layered.mNumSlices, 5);
  ASSERT_TRUE(layered.CalculateExitWaveFunctions(false));
  // Five entries in a row name the same layer, so its potential is read once and kept.
  EXPECT_EQ(layered.mLayerLoads, 1);
  EXPECT_EQ(layered.mNx, plain->mNx);
  EXPECT_FLOAT_EQ(layered.mGMax, plain->mGMax);
  auto wave = LastExitWave(layered);
  ASSERT_TRUE(wave);
  EXPECT_LT(Rms(*wave, *expected), 1e-6);
}

TEST(LayeredSimulation, TwoLayersAlternatingLoadFourTimes) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneSliceSilicon(folder, 1);
  // A copy under another name has the same grid and cell, so the two layers can be stacked while
  // still counting as different files.
  std::filesystem::copy_file(folder / "silicon.pout", folder / "other.pout");
  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.AddLayer({1.92f, "other", {}});
  layers.SetSequence({1, 2, 1, 2});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  ASSERT_TRUE(layered.CalculateExitWaveFunctions(false));
  // Every entry of 1,2,1,2 differs from the one before it, and each change reads the file again,
  // even for a layer used earlier.
  EXPECT_EQ(layered.mLayerLoads, 4);
  EXPECT_TRUE(LastExitWave(layered));
}

TEST(LayeredSimulation, RefusesALayerOfAnotherGridAndAMissingStartWave) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneSliceSilicon(folder, 1);
  {
    // The same cell sampled differently.
    TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84, {{{0, 0, 0}}}, 0.46f, 5.0f);
    // Only the last argument of the cell differs in a way that alters the sampling, 5.0 against
    // 2.5, so fine.pout has another grid than silicon.pout.
    TSimulation other(s, MicroscopeAt(200), folder / "fine.at");
    ASSERT_TRUE(other.CalculatePotential(false));
  }
  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.AddLayer({3.84f, "fine", {}});
  layers.SetSequence({1, 2});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  EXPECT_FALSE(layered.CalculateExitWaveFunctions(false));
  ASSERT_FALSE(captured.messages.empty());
  EXPECT_NE(captured.messages.back().find("has a grid of"), std::string::npos);

  // With only the silicon layer left in the sequence the grids agree, and the missing start wave
  // is the one reason to refuse.
  layers.SetSequence({1});
  TLayeredSimulation single(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "single.at", layers);
  TSimulationVariants variants;
  variants.externalWave = folder / "missing.wave";
  EXPECT_FALSE(single.CalculateExitWaveFunctions(false, variants));
  // The start wave is settled before any layer is read, and the refusal leaves no .mout file
  // behind.
  EXPECT_EQ(single.mLayerLoads, 0);
  EXPECT_FALSE(std::filesystem::exists(single.WorkFilePath(".mout")));
}

TEST(LayeredSimulation, IntegratedPatternAndLiveUpdatesPassTheWholeStack) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto plain = OneSliceSilicon(folder, 5);
  TDiffractionPatternRecord record;
  record.thickness = float(3.84 * 5);
  record.gMax = 2;
  record.width = record.height = 64;
  // The 64 pixels span -2 to 2, so one pixel is 2/32 = 0.0625 and this angle is a radius of two
  // pixels. The whole-pixel points within it are the centre, four at distance 1, four at √2 and
  // four at 2, which makes 13.
  record.convergenceMrad = float(2 * 2 * plain->mMicroscope.wavelength / 32 * 1000);  // 13 tilts
  TIntegratedDiffractionPattern expected;
  ASSERT_TRUE(plain->CalculateIntegratedDiffractionPattern(record, expected));

  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.SetSequence({1, 1, 1, 1, 1});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  TIntegratedDiffractionPattern pattern;
  record.thickness = 1;  // not consulted: the stack is the specimen
  ASSERT_TRUE(layered.CalculateIntegratedDiffractionPattern(record, pattern));
  EXPECT_EQ(pattern.tilts, 13);
  double norm = 0;
  // The allowed difference is scaled by the brightest pixel of the expected pattern, so it does
  // not depend on the pattern's absolute intensity.
  for (long i = 0; i < expected.pattern->mCount; ++i) norm = std::max(norm, double(expected.pattern->mData[i]));
  EXPECT_LT(Rms(*pattern.pattern, *expected.pattern), 1e-5 * norm);
  // The run over 13 tilts has to leave the simulation's own tilt as it was, or later exit waves
  // would be calculated tilted.
  EXPECT_EQ(layered.mCrystalTilt.x, 0.0f);

  // Live control: any thickness gives the stack's exit wave.
  ASSERT_TRUE(layered.CalculateExitWaveFunctions(false));
  auto live = layered.WorkerCopy();
  ASSERT_TRUE(live->InitializeLiveMicroscopeControl({DisplayObjectType::kDisplayExitWaveComplex, 1, 3.84f}));
  // This is one slice of a stack 19.2 thick, yet the image below must equal the exit wave of all
  // five.
  live->mCurrentThickness = 3.84f;
  ASSERT_TRUE(live->UpdateLiveThicknessImage(DisplayObjectType::kDisplayExitWaveComplex));
  auto wave = LastExitWave(layered);
  ASSERT_TRUE(wave);
  EXPECT_LT(Rms(*live->mImage, *wave), 1e-6);
}

}  // namespace

namespace {

TEST(LayeredSimulation, CommandsRunExitWavesAndImagesWithoutAPotentialStep) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneSliceSilicon(folder, 1);
  int saves = 0;
  TSimulationUserHooks hooks;
  // The hook counts the saves and reports success each time. It refers to a local variable, so the
  // former hooks are put back at the end of the test.
  hooks.saveSimulationFile = [&saves] { return ++saves > 0; };
  TSimulationUserHooks previous = InstallSimulationUserHooks(std::move(hooks));
  // GetCommandStatus must recognise the command in every call; the returned flag only tells
  // whether it is enabled. A command can therefore be known and still be disabled, as 'clpp' is
  // below.
  auto status = [](TSimulation& sim, const char* id) {
    bool enabled = false;
    EXPECT_TRUE(sim.GetCommandStatus(long(platform::FourChar(id)), &enabled, nullptr)) << id;
    return enabled;
  };

  // Without a sequence the exit waves are refused with the message; nothing is saved.
  TLayerList none;
  none.AddLayer({3.84f, "silicon", {}});
  TLayeredSimulation empty(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "empty.at", none);
  bool handled = false;
  // A refused command still counts as handled: the layered simulation has dealt with it by giving
  // its message.
  empty.DoCommand(long(platform::FourChar("calc")), &handled);
  EXPECT_TRUE(handled);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "No phase-grating sequence has been specified");

  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.SetSequence({1, 1, 1});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  // The first menu update counts the potential as done.
  EXPECT_TRUE(status(layered, "clxw"));
  EXPECT_FALSE(status(layered, "clim"));
  EXPECT_FALSE(status(layered, "clpp"));
  EXPECT_FALSE(status(layered, "indp"));
  EXPECT_TRUE(status(layered, "ichi"));
  // The state is a set of bits: 3 is 1 + 2, the exit waves add 4 to make 7, and the images add 8
  // to make 15.
  EXPECT_EQ(layered.mCalculationState, 3);
  handled = false;
  layered.DoCommand(603, &handled);  // the older id of 'clxw'
  EXPECT_TRUE(handled);
  EXPECT_EQ(layered.mCalculationState, 7);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(status(layered, "clim"));
  // The exit waves already exist, so the state only gains the images' 8, with one more save. With
  // nothing left to do, 'calc' is then disabled.
  layered.DoCommand(long(platform::FourChar("calc")), &handled);
  EXPECT_EQ(layered.mCalculationState, 15);
  EXPECT_EQ(saves, 2);
  EXPECT_FALSE(status(layered, "calc"));
  // 'clpp' is not a layered command.
  handled = false;
  layered.DoCommand(long(platform::FourChar("clpp")), &handled);
  EXPECT_FALSE(handled);
  EXPECT_EQ(captured.messages.size(), 1u);
  InstallSimulationUserHooks(std::move(previous));
}

}  // namespace

namespace {

TEST(LayeredSimulation, DefiningLayersChecksTheirCellsAndDeletingRenumbersTheSequence) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  OneSliceSilicon(folder, 1);
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", TLayerList());
  std::vector<std::string> offered;
  // Makes a callback that plays the user's part: it notes the offered name, sets the slice
  // thickness and accepts. The thickness is captured by value because the callback runs after this
  // outer call has returned.
  auto answer = [&offered](float thickness) {
    return [&offered, thickness](std::string& name, float& slice) {
      offered.push_back(name);
      slice = thickness;
      return true;
    };
  };
  // The first layer gives the cell; the offered name is the file's up to its last ".".
  ASSERT_TRUE(layered.DefineLayer(folder / "silicon.pout", answer(3.84f)));
  EXPECT_EQ(offered.back(), "silicon");
  EXPECT_NEAR(layered.mSpecimen.a, 5.43, 1e-3);
  EXPECT_NEAR(layered.mSpecimen.b, 3.84, 1e-3);
  // The accepted thickness is also kept in the global.
  EXPECT_EQ(gLayerSliceThickness, 3.84f);
  std::filesystem::copy_file(folder / "silicon.pout", folder / "again.pout");
  ASSERT_TRUE(layered.DefineLayer(folder / "again.pout", answer(1.92f)));
  EXPECT_EQ(layered.mLayers.NumberOfLayers(), 2);

  // A layer of another cell is refused with the first mismatch; nothing changes.
  TSimulationSpecimen wide = SiliconCell(7.0, 3.84, 3.84, {{{0, 0, 0}}}, 0.46f, 2.5f);
  TSimulation other(wide, MicroscopeAt(200), folder / "wide.at");
  ASSERT_TRUE(other.CalculatePotential(false));
  captured.messages.clear();
  EXPECT_FALSE(layered.DefineLayer(folder / "wide.pout", answer(1)));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "The lattice parameter A of this layer does not match that of previous");
  EXPECT_NEAR(layered.mSpecimen.a, 5.43, 1e-3);
  EXPECT_EQ(layered.mLayers.NumberOfLayers(), 2);
  // A cancelled name adds nothing.
  EXPECT_FALSE(layered.DefineLayer(folder / "again.pout", [](std::string&, float&) { return false; }));
  EXPECT_EQ(layered.mLayers.NumberOfLayers(), 2);
  // A named pipe chosen as a layer is refused at once, not waited on.
  ASSERT_TRUE(test_files::MakeNamedPipe(folder / "pipe.pout"));
  {
    // Opening a pipe for reading normally blocks until a writer opens it, so a plain open would
    // stall the test; the watch covers that wait.
    test_files::TPipeWatch watch(folder / "pipe.pout", std::chrono::seconds(10));
    captured.messages.clear();
    EXPECT_FALSE(layered.DefineLayer(folder / "pipe.pout", answer(1)));
    EXPECT_FALSE(watch.Released()) << "the layer's file was waited on";
    EXPECT_EQ(captured.messages, std::vector<std::string>{"Error opening the file pipe.pout"});
  }
  EXPECT_EQ(layered.mLayers.NumberOfLayers(), 2);

  // Deleting layer 1 takes its entries out of the sequence; layer 2's entries become 1.
  ASSERT_TRUE(layered.mLayers.SetSequence({1, 2, 1, 2, 2}));
  layered.DeleteLayer(0);
  EXPECT_EQ(layered.mLayers.mSequence, (std::vector<std::int16_t>{1, 1, 1}));
  // Deleting through the simulation also brings its slice count up to date: 1,2,1,2,2 loses two
  // entries, and the three left total 3 × 1.92 = 5.76.
  EXPECT_EQ(layered.mNumSlices, 3);
  EXPECT_FLOAT_EQ(layered.mLayers.mTotalThickness, 3 * 1.92f);
  EXPECT_TRUE(layered.ShowLayer(0, answer(2.5f)));
  EXPECT_FLOAT_EQ(layered.mLayers.GetSliceThickness(0), 2.5f);
  gLayerSliceThickness = 2.0f;
}

}  // namespace

namespace {

TEST(LayeredSimulation, StackingTakesTheEditedSequenceAndItsThickness) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TLayeredSimulation empty(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "empty.at", TLayerList());
  // The callback would accept, but a list without layers is refused whatever it returns.
  EXPECT_FALSE(empty.StackPhasegratings([](TLayerList&, bool&) { return true; }));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "No Phasegratings have been defined");

  TLayerList layers;
  layers.AddLayer({2.0f, "one", {}});
  layers.AddLayer({3.0f, "two", {}});
  layers.SetSequence({1});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  layered.mCalculationState = 15;
  // Cancelled: nothing changes.
  EXPECT_FALSE(layered.StackPhasegratings([](TLayerList& edited, bool&) {
    // The edit is made on a list apart from the simulation's own, so returning false drops it and
    // the old sequence of one entry stays.
    edited.SetSequence({2, 2});
    return false;
  }));
  EXPECT_EQ(layered.mLayers.SequenceLength(), 1);
  EXPECT_TRUE(layered.StackPhasegratings([](TLayerList& edited, bool& changed) {
    // The callback reports through changed that the sequence is a new one, and its return value
    // accepts the edit.
    changed = edited.SetSequence({1, 2, 1, 2});
    return true;
  }));
  EXPECT_EQ(layered.mNumSlices, 4);
  // The layers alternate, 2 + 3 + 2 + 3 = 10, and the end of the thickness range follows this
  // total.
  EXPECT_FLOAT_EQ(layered.mLayers.mTotalThickness, 10.0f);
  EXPECT_FLOAT_EQ(layered.mThicknessEnd, 10.0f);
  EXPECT_EQ(layered.mLayers.mSequenceText, "1,2,1,2");
  // A new sequence makes the old exit waves and images invalid, so the state falls from 15 to 3,
  // while the potential still counts as done.
  EXPECT_EQ(layered.mCalculationState, 3);
}

}  // namespace
