// The files the Display palette writes: the format of a panel's creator and type, the names of
// single and numbered outputs, and an MRC stack of three complex 8 × 8 outputs read back through
// the header's own fields (words 3, 4 and 10 of the standard layout).

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/multislice/SimulationTestSupport.h"
#include "image/TMRCFileHeader.h"
#include "numeric/TArray.h"
#include "document/OutputFiles.h"

namespace {

using platform::FourChar;

TEST(OutputFiles, FormatsAndNames) {
  EXPECT_EQ(OutputFormatOf(FourChar("8BIM"), FourChar("TF16")), OutputFileFormat::kTiff16);
  EXPECT_EQ(OutputFormatOf(FourChar("IMOD"), FourChar("MRC ")), OutputFileFormat::kMRC);
  EXPECT_FALSE(OutputFormatOf(FourChar("8BIM"), FourChar("TEXT")));

  EXPECT_EQ(OutputFileName("si.tif", OutputFileFormat::kTiff16, 1, 1), "si_001.tif");
  for (int n = 1; n <= 12; ++n) {
    const std::string expected = n <= 9 ? "si_00" + std::to_string(n) + ".tif" : "si_0" + std::to_string(n) + ".tif";
    EXPECT_EQ(OutputFileName("si.tif", OutputFileFormat::kTiff16, 12, n), expected);
  }
  EXPECT_EQ(OutputFileName("si.v2.txt", OutputFileFormat::kText, 3, 2), "si_002.txt");
  EXPECT_EQ(OutputFileName("si.txt", OutputFileFormat::kText, 1, 1), "si.txt");
  EXPECT_EQ(OutputFileName("wave", OutputFileFormat::kBinary, 1, 1), "wave_001.bin");
  EXPECT_EQ(OutputFileName("series.mal", OutputFileFormat::kFocalSeries, 1, 1, 5), "series_005.dat");
  EXPECT_EQ(OutputFileName("series.mal", OutputFileFormat::kFocalSeries, 1, 1, 12), "series_012.dat");
  EXPECT_EQ(OutputFileName("stack", OutputFileFormat::kMRC, 6, 4), "stack.MRC");
  EXPECT_EQ(OutputFileName("stack.dat", OutputFileFormat::kMRC, 6, 1), "stack.MRC");
  EXPECT_EQ(OutputFileName("stack.mrc", OutputFileFormat::kMRC, 6, 1), "stack.mrc");
}

TEST(OutputFiles, AComplexStackOfThree) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  std::vector<std::unique_ptr<TArray>> arrays;
  std::vector<const TArray*> outputs;
  for (int k = 0; k < 3; ++k) {
    arrays.push_back(std::make_unique<TArray>(8, 8, kComplexArray));
    for (long i = 0; i < arrays.back()->FloatCount(); ++i) arrays.back()->mData[i] = float(100 * k + i);
    outputs.push_back(arrays.back().get());
  }
  const auto file = folder / "stack.MRC";
  ASSERT_TRUE(WriteOutputMRCStack(file, outputs, 5.43f, 7.68f, 90));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 1024u + 3u * 8u * 8u * 2u * 4u);
  auto word = [&bytes](std::size_t index) {
    std::int32_t w;
    std::memcpy(&w, &bytes[4 * index], 4);
    return w;
  };
  EXPECT_EQ(word(0), 8);   // nx
  EXPECT_EQ(word(1), 8);   // ny
  EXPECT_EQ(word(2), 3);   // nz
  EXPECT_EQ(word(3), 4);   // mode: complex 32-bit floats
  EXPECT_EQ(word(9), 3);   // mz
  TMRCFileHeader header;
  std::string message;
  ASSERT_TRUE(header.Decode(std::span<const std::uint8_t>(bytes).first(1024), bytes.size(), "stack.MRC", &message)) << message;
  EXPECT_TRUE(header.IsComplex());
  EXPECT_NEAR(header.xlen, 5.43f, 1e-6f);
  // The outputs in order: the second one's first real part, the third one's last imaginary part.
  float value;
  std::memcpy(&value, &bytes[1024 + 8 * 8 * 2 * 4], 4);
  EXPECT_EQ(value, 100.0f);
  std::memcpy(&value, &bytes[bytes.size() - 4], 4);
  EXPECT_EQ(value, 200.0f + 127);

  // Outputs of different sizes, or a folder that is not there, are refused and said.
  TArray other(4, 4, kComplexArray);
  outputs.push_back(&other);
  EXPECT_FALSE(WriteOutputMRCStack(folder / "mixed.MRC", outputs, 1, 1, 90));
  EXPECT_FALSE(std::filesystem::exists(folder / "mixed.MRC"));
  outputs.pop_back();
  EXPECT_FALSE(WriteOutputMRCStack(folder / "missing" / "s.MRC", outputs, 1, 1, 90));
  ASSERT_EQ(captured.messages.size(), 2u);
  EXPECT_EQ(captured.messages[1], "The MRC stack s.MRC could not be written: the folder does not exist");
}

}  // namespace
