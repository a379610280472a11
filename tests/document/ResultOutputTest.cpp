// What the Display palette does with a simulation's results: montages of 3 defoci × 2
// thicknesses in both orders on the display page, the calibration of repeated cells, placement
// on the page, failed loads, and the files written: numbered TIFFs, one complex MRC stack of
// exit waves without the display's band limit, reflection files, and failures said.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/multislice/SimulationTestSupport.h"
#include "app/TObject.h"
#include "app/TObjectInfo.h"
#include "image/TImageInfo.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"
#include "multislice/CalculationCommands.h"
#include "document/ResultOutput.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TLayeredSimulation.h"
#include "multislice/TSImage.h"
#include "reconstruction/MALParameterFile.h"
#include "reconstruction/TIERecord.h"
#include "fileformats/FileUtilities.h"

namespace {

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Captures what a display places on the page and the erase mode it asks for.
class ResultDisplay : public testing::Test {
protected:
  void SetUp() override {
    TCalculationCommandHooks hooks;
    hooks.addDisplayObject = [this](std::unique_ptr<TObject> object) {
      eraseModeAtAdd.push_back(eraseMode);
      placed.push_back(std::move(object));
    };
    hooks.eraseMode = [this] { return eraseMode; };
    hooks.setEraseMode = [this](bool on) { eraseMode = on; };
    hooks.displayPage = [] { return platform::MakeRect(0, 0, 900, 700); };
    InstallCalculationCommandHooks(std::move(hooks));
  }
  void TearDown() override { InstallCalculationCommandHooks({}); }

  TSImage& Placed(std::size_t i) { return dynamic_cast<TSImage&>(*placed.at(i)); }
  const TImageInfo& InfoOf(std::size_t i) { return dynamic_cast<const TImageInfo&>(*Placed(i).mInfo); }

  std::vector<std::unique_ptr<TObject>> placed;
  std::vector<bool> eraseModeAtAdd;
  bool eraseMode = true;
};

TEST_F(ResultDisplay, MontagesOfThreeDefociAndTwoThicknessesInBothOrders) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  // The series of the fixture: thicknesses 7.68 … 23.04 Å, defoci −400, −500 Å. Two thicknesses
  // make the 3 × 2 of the case (defoci as a third column come from a third focus).
  sim->mMicroscope.focusEnd = -600;
  sim->SetFocus();
  sim->SetThickness(TVector(7.68f, 15.36f, 7.68f, 0));
  ASSERT_EQ(sim->mNumFocus, 3);
  ASSERT_EQ(sim->mNumThickness, 2);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  sim->mDisplaySettings.mMontage = true;
  sim->mDisplaySettings.mMontageSpacingX = 4;
  sim->mDisplaySettings.mMontageSpacingY = 6;
  sim->mDisplaySettings.mMontageMarginX = 10;
  sim->mDisplaySettings.mMontageMarginY = 12;

  TResultChoice choice;
  choice.type = DisplayObjectType::kDisplayImage;
  ASSERT_TRUE(DisplayResults(*sim, choice)) << (captured.messages.empty() ? "" : captured.messages[0]);
  ASSERT_EQ(placed.size(), 6u);
  // Order 0: defoci across, thicknesses down.
  for (std::size_t i = 0; i < 6; ++i) {
    const int row = int(i) / 3, column = int(i) % 3;
    EXPECT_NEAR(InfoOf(i).mThickness, 7.68f * float(row + 1), 1e-3) << i;
    EXPECT_NEAR(InfoOf(i).mFocus, -400.0f - 100.0f * float(column), 1e-3) << i;
    EXPECT_EQ(InfoOf(i).mNumber, std::int32_t(row * 3 + column + 1));
  }
  const platform::Rect first = Placed(0).mObjectRect, right = Placed(1).mObjectRect, below = Placed(3).mObjectRect;
  EXPECT_EQ(first.left, 10);
  EXPECT_EQ(first.top, 12);
  EXPECT_EQ(right.left, first.right + 4);
  EXPECT_EQ(right.top, first.top);
  EXPECT_EQ(below.left, first.left);
  EXPECT_EQ(below.top, first.bottom + 6);
  // The first object comes with the window's erase mode, the others without; then it is restored.
  EXPECT_EQ(eraseModeAtAdd, (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_TRUE(eraseMode);
  EXPECT_EQ(Placed(0).mDisplaySettings, &sim->mDisplaySettings);

  // Order 1: thicknesses across, defoci down.
  placed.clear();
  sim->mDisplaySettings.mMontageOrder = 1;
  ASSERT_TRUE(DisplayResults(*sim, choice));
  ASSERT_EQ(placed.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(InfoOf(i).mThickness, 7.68f * float(i % 2 + 1), 1e-3) << i;
    EXPECT_NEAR(InfoOf(i).mFocus, -400.0f - 100.0f * float(i / 2), 1e-3) << i;
  }
  EXPECT_EQ(Placed(1).mObjectRect.top, Placed(0).mObjectRect.top);
  EXPECT_GT(Placed(2).mObjectRect.top, Placed(0).mObjectRect.top);

  // Exit waves in order 0 are one column of the two thicknesses, titled by form.
  placed.clear();
  sim->mDisplaySettings.mMontageOrder = 0;
  choice.type = DisplayObjectType::kDisplayExitWaveAmplitude;
  ASSERT_TRUE(DisplayResults(*sim, choice));
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(Placed(0).mName, "XWF Amplitude at 8A");
  EXPECT_EQ(Placed(1).mName, "XWF Amplitude at 15A");
  EXPECT_EQ(Placed(0).mObjectRect.left, Placed(1).mObjectRect.left);
  EXPECT_TRUE(captured.messages.empty());
}

TEST_F(ResultDisplay, RepeatedCellsSpanTheirPhysicalSizeAndMissingResultsAreSaid) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  TResultChoice choice;
  choice.type = DisplayObjectType::kDisplayImage;
  // Nothing computed yet: the image's message, nothing placed.
  EXPECT_FALSE(DisplayResults(*sim, choice));
  EXPECT_TRUE(placed.empty());
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Could not load the requested Image.");

  ASSERT_TRUE(sim->CalculatePotential(false));
  choice.type = DisplayObjectType::kDisplayPotential;
  choice.across = 3;
  choice.down = 2;
  ASSERT_TRUE(DisplayResults(*sim, choice));
  ASSERT_EQ(placed.size(), 1u);
  const TSImage& image = Placed(0);
  // Si [110]: the projected cell is 5.43 × 3.84 Å; three by two cells span 16.29 × 7.68 Å.
  EXPECT_NEAR(image.PhysicalWidth(), 3 * 5.43f, 0.05f);
  EXPECT_NEAR(image.PhysicalHeight(), 2 * 3.84f, 0.05f);
  EXPECT_NEAR(image.mXScale, image.mYScale, 1e-3f * image.mXScale);
  EXPECT_EQ(image.mName, "Projected Potential");
  // A single object is centred on the page.
  const platform::Rect r = image.mObjectRect;
  EXPECT_NEAR((r.left + r.right) / 2.0, 450, 1.0);
  EXPECT_NEAR((r.top + r.bottom) / 2.0, 350, 1.0);
}

TEST(ResultLoads, LayerPotentialsComeFromTheLayersFiles) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulationSpecimen s = SiliconCell(5.43, 3.84, 3.84,
                                      {{{0, 0, 0}}, {{0.25, 0.5, 0.5}}, {{0.5, 0.5, 0.25}}, {{0.75, 0, 0.75}}}, 0.46f, 2.5f);
  TSimulation plain(s, MicroscopeAt(200), folder / "silicon.at");
  ASSERT_TRUE(plain.CalculatePotential(false));
  std::filesystem::copy_file(folder / "silicon.pout", folder / "other.pout");
  TLayerList layers;
  layers.AddLayer({3.84f, "silicon", {}});
  layers.AddLayer({3.84f, "other", {}});
  layers.SetSequence({1, 2});
  TLayeredSimulation layered(BareSpecimen(1, 1, 1, 90, 1), MicroscopeAt(200), folder / "stack.at", layers);
  EXPECT_EQ(NumberOfPotentials(layered), 2);
  auto expected = plain.ImageLoadPotential(0, DataSpace::kRealSpace);
  auto second = LoadResult(layered, DisplayObjectType::kDisplayPotential, 1, DataSpace::kRealSpace);
  ASSERT_TRUE(expected);
  ASSERT_TRUE(second) << (captured.messages.empty() ? "" : captured.messages[0]);
  if (!expected->mIsComplex) expected->MakeComplex();
  EXPECT_LT(Rms(*second, *expected), 1e-6);
  EXPECT_FALSE(layered.PhaseGrating());
  // A layer that is not there: the potential's message.
  EXPECT_FALSE(LoadResult(layered, DisplayObjectType::kDisplayPotential, 2, DataSpace::kRealSpace));
  EXPECT_EQ(captured.messages.back(), "Could not load the Potential.");
}

TEST(ResultPlacement, CellsMarginsAndFullPages) {
  TDisplaySettings settings;
  settings.mMontageMarginX = 5, settings.mMontageMarginY = 5;
  settings.mMontageSpacingX = 10, settings.mMontageSpacingY = 10;
  // Fit to cell: a page 405 wide holds two columns of (405 − 5 − 10) / 2 = 195 pixels; objects of
  // 390 are halved, smaller ones kept.
  const TResultPlacement fitted = PlaceResultMontage({{390, 100}, {100, 100}, {390, 390}, {0, 0}}, 2, settings, 405, 1000);
  ASSERT_EQ(fitted.topLeft.size(), 4u);
  EXPECT_FLOAT_EQ(fitted.scale[0], 0.5f);
  EXPECT_FLOAT_EQ(fitted.scale[1], 1.0f);
  EXPECT_EQ(fitted.topLeft[1].h, 5 + 195 + 10);
  EXPECT_EQ(fitted.topLeft[2].v, 5 + 100 + 10);
  EXPECT_FALSE(fitted.full);

  // Without it, objects keep their size and wrap at the right edge; a row past the bottom ends
  // the display.
  settings.mFitToCell = false;
  const std::vector<std::pair<int, int>> five(5, {150, 100});
  const TResultPlacement flowing = PlaceResultMontage(five, 5, settings, 340, 220);
  ASSERT_EQ(flowing.topLeft.size(), 4u);
  EXPECT_EQ(flowing.topLeft[1].h, 165);
  EXPECT_EQ(flowing.topLeft[2].h, 5);
  EXPECT_EQ(flowing.topLeft[2].v, 115);
  EXPECT_TRUE(flowing.full);
  EXPECT_FALSE(PlaceResultMontage(five, 5, settings, 340, 330).full);

  // A single object larger than the page is shrunk to fit it when asked, and centred.
  const TResultPlacement single = PlaceSingleResult({800, 400}, true, 400, 400);
  EXPECT_FLOAT_EQ(single.scale[0], 0.5f);
  EXPECT_EQ(single.topLeft[0].h, 0);
  EXPECT_EQ(single.topLeft[0].v, 100);
  EXPECT_FLOAT_EQ(PlaceSingleResult({800, 400}, false, 400, 400).scale[0], 1.0f);
}

TEST(ResultFiles, ComplexExitWavesGoIntoOneStackWithoutTheBandLimit) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  sim->mDisplaySettings.mMontage = true;
  TResultChoice choice;
  choice.type = DisplayObjectType::kDisplayExitWaveComplex;
  // The display's band limit is on and tight; a written wave keeps every beam.
  const bool limited = gExitWFResolutionLimited;
  const float limit = gExitWFResolution;
  gExitWFResolutionLimited = true;
  gExitWFResolution = 0.2f;
  TResultFileFormat how;
  how.format = OutputFileFormat::kMRC;
  std::vector<std::filesystem::path> written;
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "stack", how, TDPFileOptions{}, &written));
  EXPECT_TRUE(gExitWFResolutionLimited);
  gExitWFResolutionLimited = false;
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].filename(), "stack.MRC");
  const auto bytes = FileBytes(written[0]);
  TMRCFileHeader header;
  std::string message;
  ASSERT_GE(bytes.size(), 1024u);
  ASSERT_TRUE(header.Decode(std::span<const std::uint8_t>(bytes).first(1024), bytes.size(), "stack.MRC", &message))
      << message;
  EXPECT_EQ(header.nz, 3);
  EXPECT_EQ(header.mz, 3);
  EXPECT_EQ(header.mode, 4);
  const long nx = header.nx, ny = header.ny;
  ASSERT_EQ(bytes.size(), 1024u + 3u * std::size_t(nx * ny) * 8u);
  // The third section is the unlimited exit wave at 23.04 Å, as the display would build it.
  auto wave = sim->ImageLoadExitWaveFunction(2, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(wave);
  auto image = MakeResultImage(*sim, *wave, DisplayObjectType::kDisplayExitWaveComplex, 2, 1, 1, 1.0f);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->mWidth, nx);
  std::vector<float> section(std::size_t(nx * ny) * 2);
  std::memcpy(section.data(), &bytes[1024 + 2 * section.size() * 4], section.size() * 4);
  double worst = 0;
  for (std::size_t i = 0; i < section.size(); ++i)
    worst = std::max(worst, double(std::fabs(section[i] - image->Pixels()[i])));
  EXPECT_LT(worst, 1e-6);
  // Without absorption |ψ|² averages to 1, less the little scattered beyond the band limit of
  // the propagation.
  double mean = 0;
  for (std::size_t i = 0; i < section.size(); i += 2) mean += double(section[i]) * section[i] + double(section[i + 1]) * section[i + 1];
  EXPECT_NEAR(mean / double(nx * ny), 1.0, 0.01);
  EXPECT_LT(mean / double(nx * ny), 1.0 + 1e-4);
  // The limit the display uses would have changed the wave.
  gExitWFResolutionLimited = true;
  auto limitedWave = sim->ImageLoadExitWaveFunction(2, DisplayObjectType::kDisplayExitWaveComplex, DataSpace::kRealSpace);
  ASSERT_TRUE(limitedWave);
  double change = 0;
  for (long i = 0; i < limitedWave->FloatCount(); ++i)
    change = std::max(change, double(std::fabs(limitedWave->mData[i] - wave->mData[i])));
  EXPECT_GT(change, 1e-2);
  gExitWFResolutionLimited = limited;
  gExitWFResolution = limit;
  EXPECT_TRUE(captured.messages.empty());
}

TEST(ResultFiles, NumberedFilesReflectionFilesAndFailures) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  sim->mDisplaySettings.mMontage = true;
  TResultChoice choice;
  choice.type = DisplayObjectType::kDisplayImage;
  TResultFileFormat how;
  how.format = OutputFileFormat::kTiff16;
  std::vector<std::filesystem::path> written;
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "si.tif", how, TDPFileOptions{}, &written));
  ASSERT_EQ(written.size(), 6u);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_EQ(written[std::size_t(n - 1)].filename(), "si_00" + std::to_string(n) + ".tif");
    EXPECT_TRUE(std::filesystem::exists(written[std::size_t(n - 1)]));
  }

  // Fourier space: the chosen output's reflection file under the chosen name.
  choice.space = DataSpace::kFourierSpace;
  choice.type = DisplayObjectType::kDisplayExitWaveComplex;
  choice.outputIndex = 1;
  written.clear();
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "pattern.txt", how, TDPFileOptions{}, &written));
  ASSERT_EQ(written.size(), 1u);
  std::ifstream text(folder / "pattern.txt");
  std::string firstLine;
  std::getline(text, firstLine);
  EXPECT_EQ(firstLine.rfind("h\tk\tl", 0), 0u);

  // A folder that is not there: said, naming the file, and nothing more is written.
  choice.space = DataSpace::kRealSpace;
  choice.type = DisplayObjectType::kDisplayImage;
  captured.messages.clear();
  EXPECT_FALSE(WriteResults(*sim, choice, folder / "missing" / "si.tif", how, TDPFileOptions{}));
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_NE(captured.messages[0].find("si_001.tif"), std::string::npos) << captured.messages[0];
  // Both parts of a complex wave do not fit an 8-bit TIFF: refused with a reason.
  captured.messages.clear();
  choice.type = DisplayObjectType::kDisplayExitWaveComplex;
  how.format = OutputFileFormat::kTiff8;
  EXPECT_FALSE(WriteResults(*sim, choice, folder / "wave.tif", how, TDPFileOptions{}));
  EXPECT_EQ(captured.messages.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder / "wave_001.tif"));
}

// The focal-series format: a montage of six images becomes stem_001.dat … stem_006.dat of
// 256 × 256 raw 16-bit values scaled to 6000 at the largest, in PC or Mac byte order, and the MAL
// file carries the lens (200 kV, Cs 1 mm, aperture 1/Å = 10/nm), the focus series (−400 Å in
// steps of −100 Å: −40 and −10 nm) and the sampling of the square cut from whole cells.
TEST(ResultFiles, FocalSeriesImagesAndTheirMALFile) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  auto sim = SmallSiliconSimulation(folder, false);
  ASSERT_TRUE(sim->CalculatePotential(false));
  ASSERT_TRUE(sim->CalculateExitWaveFunctions(false));
  ASSERT_TRUE(sim->CalculateImages(false));
  sim->mDisplaySettings.mMontage = true;
  EXPECT_EQ(MalSeriesName("series.MAL"), "series");
  EXPECT_EQ(MalSeriesName("series_001.dat"), "series_001");
  TResultChoice choice;
  TResultFileFormat how;
  how.format = OutputFileFormat::kFocalSeries;
  how.mal.imageSize = 256;
  how.mal.sampling = 0.02f;
  how.mal.seriesName = "si";
  std::vector<std::filesystem::path> written;
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "si.mal", how, TDPFileOptions{}, &written));
  ASSERT_EQ(written.size(), 7u);
  EXPECT_EQ(written.back().filename(), "si.mal");
  const auto pc = FileBytes(folder / "si_001.dat");
  ASSERT_EQ(pc.size(), 256u * 256u * 2u);
  int largest = 0;
  for (std::size_t i = 0; i < pc.size(); i += 2) largest = std::max(largest, int(std::int16_t(pc[i] | (pc[i + 1] << 8))));
  EXPECT_NEAR(largest, 6000, 1);

  std::ifstream in(folder / "si.mal", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  const auto mal = ParseMALParameterText(text);
  ASSERT_TRUE(mal.has_value());
  EXPECT_EQ(mal->imageCount, 6);
  EXPECT_EQ(mal->imageSize, 256);
  EXPECT_EQ(mal->swapAttribute, 1);
  EXPECT_EQ(mal->FirstImageName(), "si_001.dat");
  EXPECT_NEAR(*mal->energyKeV, 200, 1e-3);
  EXPECT_NEAR(*mal->csMm, 1.0, 1e-3);
  EXPECT_NEAR(*mal->apertureInvNm, 10.0, 0.05);
  EXPECT_NEAR(*mal->firstDefocusNm, -40, 0.5);
  EXPECT_NEAR(*mal->focalIncrementNm, -10, 0.05);
  // Whole cells cover 256 × 0.02 nm to within half a cell (at most 0.27 nm of 5.12 nm).
  EXPECT_NEAR(*mal->samplingNm, 0.02, 0.02 * 0.054);

  // Mac order: the same values with their bytes swapped; no parameter file asked.
  how.mal.pcByteOrder = false;
  how.mal.writeParameterFile = false;
  written.clear();
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "mac.mal", how, TDPFileOptions{}, &written));
  EXPECT_EQ(written.size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(folder / "mac.mal"));
  const auto mac = FileBytes(folder / "mac_001.dat");
  ASSERT_EQ(mac.size(), pc.size());
  for (std::size_t i = 0; i < pc.size(); i += 4099) {
    EXPECT_EQ(mac[i - i % 2], pc[i - i % 2 + 1]) << i;
  }

  // One image, the fifth: named with its number, which its MAL file's row 19 gives, so that the
  // reader opens it and starts at its focus; a size below 1 is refused.
  sim->mDisplaySettings.mMontage = false;
  choice.outputIndex = 4;
  how.mal.firstImageNumber = 5;
  how.mal.writeParameterFile = true;
  written.clear();
  ASSERT_TRUE(WriteResults(*sim, choice, folder / "one.mal", how, TDPFileOptions{}, &written));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].filename(), "one_005.dat");
  const auto one = ParseMALParameterText(*ReadFileContent(folder / "one.mal"));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->firstImageNumber, 5);
  EXPECT_EQ(one->FirstImageName(), "one_005.dat");
  TIERecord record;
  ASSERT_NE(ReadImageSeriesFromMALFile(folder / "one.mal", record), nullptr);
  // Output 4 of three thicknesses by two foci is at the first focus, −400 Å: row 17 gives file 1
  // four steps of −100 Å before it.
  EXPECT_NEAR(*one->firstDefocusNm, 0, 1e-3);
  EXPECT_NEAR(record.microscope.mFocus, -400, 0.5);
  how.mal.imageSize = 0;
  captured.messages.clear();
  EXPECT_FALSE(WriteResults(*sim, choice, folder / "bad.mal", how, TDPFileOptions{}));
  EXPECT_EQ(captured.messages.size(), 1u);
}

// Files checked by readers of other programs' making (tools/check_control_outputs.py, with
// tifffile and mrcfile) and kept in tests/data/simulation/control/; they must stay byte for byte.
// A 16 × 16 ramp v = x + 16 y stored as the simulation's one image and written as 8- and 16-bit
// TIFF gives the grey levels v and 257 v; three complex 8 × 8 exit waves
// ψ_k(x, y) = (100 k + x + 8 y) + i (k − y) written as one MRC stack give nz = mz = 3, mode 4.
TEST(ResultFiles, TiffsAndTheComplexStackMatchTheCheckedFiles) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  const std::filesystem::path fixtures = std::filesystem::path(QRVS_TEST_DATA_DIR) / "simulation" / "control";
  const char* keep = std::getenv("QRVS_CONTROL_OUTPUT_OUT");
  auto check = [&](const std::filesystem::path& written) {
    if (keep != nullptr)
      std::filesystem::copy_file(written, std::filesystem::path(keep) / written.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    const auto expected = FileBytes(fixtures / written.filename());
    EXPECT_FALSE(expected.empty()) << written.filename();
    EXPECT_EQ(FileBytes(written), expected) << written.filename();
  };

  TSimulation ramp(BareSpecimen(16, 16, 2, 90, 1.0f), MicroscopeAt(200), folder / "ramp.at");
  ramp.mNx = ramp.mNy = 16;
  ramp.mImage = std::make_unique<TArray>(16, 16, kRealArray);
  for (long i = 0; i < 256; ++i) ramp.mImage->mData[i] = float(i);
  ASSERT_TRUE(ramp.OpenImageFile(FileCode::kWrite));
  ASSERT_TRUE(ramp.StoreImage());
  ASSERT_TRUE(ramp.CloseImageFile());
  ramp.mNumThickness = ramp.mNumFocus = 1;
  for (const auto& [format, name] : {std::pair{OutputFileFormat::kTiff8, "ramp8"}, std::pair{OutputFileFormat::kTiff16, "ramp16"}}) {
    TResultFileFormat how;
    how.format = format;
    std::vector<std::filesystem::path> written;
    ASSERT_TRUE(WriteResults(ramp, TResultChoice{}, folder / (std::string(name) + ".tif"), how, TDPFileOptions{}, &written));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].filename(), std::string(name) + "_001.tif");
    check(written[0]);
  }

  TSimulation waves(BareSpecimen(8, 8, 2, 90, 1.0f), MicroscopeAt(200), folder / "waves.at");
  waves.mNx = waves.mNy = 8;
  waves.mWave = std::make_unique<TArray>(8, 8, kComplexArray);
  ASSERT_TRUE(waves.OpenExitWaveFunctionFile(FileCode::kWrite));
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        waves.mWave->mData[2 * (8 * y + x)] = float(100 * k + x + 8 * y);
        waves.mWave->mData[2 * (8 * y + x) + 1] = float(k - y);
      }
    ASSERT_TRUE(waves.StoreExitWaveFunction());
  }
  ASSERT_TRUE(waves.CloseExitWaveFunctionFile());
  waves.mNumThickness = 3;
  waves.mDisplaySettings.mMontage = true;
  TResultChoice choice;
  choice.type = DisplayObjectType::kDisplayExitWaveComplex;
  TResultFileFormat how;
  how.format = OutputFileFormat::kMRC;
  std::vector<std::filesystem::path> written;
  ASSERT_TRUE(WriteResults(waves, choice, folder / "stack.mrc", how, TDPFileOptions{}, &written));
  ASSERT_EQ(written.size(), 1u);
  check(written[0]);
  EXPECT_TRUE(captured.messages.empty());
}

}  // namespace
