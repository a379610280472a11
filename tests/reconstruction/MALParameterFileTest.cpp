// The MAL image-series file: the rows written for the simulation's focal series (against golden
// files built and checked column by column by tools/make_mal_golden.py), and the rows read into
// the reconstruction record.

#include "reconstruction/MALParameterFile.h"

#include "fileformats/FileUtilities.h"
#include "image/TImage.h"
#include "reconstruction/TIERecord.h"
#include "tests/image/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Checks the MAL rows in both directions. The writing tests pass a parameter record through the
// formatter and compare the text or file with golden data. The reading tests take golden text,
// overwrite values in place at their fixed width, then parse it and store the result in a
// reconstruction record. GoldenValues and the golden files describe the same series, so they have
// to change together. Focus and sampling come out ten times larger in the reconstruction record
// than in the MAL rows, which accounts for most expected numbers.
const std::filesystem::path kDataDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

// Each test gets its own directory, named from the process id and the test name, so runs side by
// side do not share files. Messages raised while a test runs are collected in mMessages, where
// they can be counted.
class MALFileTest : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("mal_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }
  std::filesystem::path mDir;
  image_test::MessageCapture mMessages;
};

// The argument selects the byte order flag, the one value in which the two golden files differ
// here: 1 goes with focus_pc.mal and 0 with focus_lf.mal.
MALParameterRecord GoldenValues(std::uint8_t pc) {
  MALParameterRecord v;
  v.pcFormat = pc;
  v.imageSize = 256;
  v.samplingRate = 0.02f;
  v.vibrationAmplitude = 0;
  v.electronEnergy = 300;
  v.sphericalAberration = 1.2f;
  v.semiConvergenceMrad = 0.15f;
  v.defocusSpread = 3.5f;
  v.apertureRadius = 12.5f;
  v.imageCount = 5;
  v.firstDefocus = -50;
  v.focalIncrement = -2.6f;
  return v;
}

TEST_F(MALFileTest, WrittenRowsMatchTheGoldenFiles) {
  for (const auto& [pc, golden] : {std::pair{1, "focus_pc.mal"}, std::pair{0, "focus_lf.mal"}}) {
    SCOPED_TRACE(golden);
    // Declared anew in each pass because the writer changes the path it is given: "focus" comes
    // back as "focus.mal".
    std::filesystem::path file = mDir / "focus";
    ASSERT_TRUE(WriteMALParameterFile(file, GoldenValues(static_cast<std::uint8_t>(pc))));
    EXPECT_EQ(file, mDir / "focus.mal");
    EXPECT_EQ(ReadFileContent(file), ReadFileContent(kDataDir / golden));
  }
}

// The series name has 23 characters and a value column holds 12, so row 1 cannot take it. The
// writer reports this as a message and leaves no file behind, while the formatter, called
// directly, returns its reason in the error string.
TEST_F(MALFileTest, AValueWiderThanItsColumnIsRefused) {
  std::filesystem::path file = mDir / "a_very_long_series_name";
  EXPECT_FALSE(WriteMALParameterFile(file, GoldenValues(0)));
  EXPECT_FALSE(std::filesystem::exists(mDir / "a_very_long_series_name.mal"));
  ASSERT_EQ(mMessages.Messages().size(), 1u);
  EXPECT_NE(mMessages.Messages()[0].find("row 1"), std::string::npos);
  MALParameterRecord wide = GoldenValues(0);
  wide.firstDefocus = -1.0e12f;
  std::string error;
  EXPECT_FALSE(FormatMALParameterFile("focus", wide, &error));
  EXPECT_NE(error.find("row 17"), std::string::npos);
}

// Row 19 carries the number of the first image file; the reader names that file and starts the
// focus values there, (number − 1) increments from the first defocus.
TEST_F(MALFileTest, FirstImageNumberRoundTrips) {
  for (const int number : {1, 5, 12}) {
    SCOPED_TRACE(number);
    MALParameterRecord values = GoldenValues(1);
    values.firstImageNumber = static_cast<std::int16_t>(number);
    const auto text = FormatMALParameterFile("focus", values);
    ASSERT_TRUE(text);
    const auto mal = ParseMALParameterText(*text);
    ASSERT_TRUE(mal);
    EXPECT_EQ(mal->firstImageNumber, number);
    // The zeros are a fixed part of the expected name, not padding to three digits: 5 gives
    // focus_005.dat and 12 gives focus_0012.dat.
    EXPECT_EQ(mal->FirstImageName(), "focus_00" + std::to_string(number) + ".dat");
    TIERecord record;
    StoreMALSeries(*mal, mDir / "focus.mal", record);
    // For number 5 the focus is -500 - 26 * 4 = -604; for number 1 it is the first defocus itself.
    EXPECT_NEAR(record.microscope.mFocus, -500.0 - 26.0 * (number - 1), 1e-3);
  }
  MALParameterRecord negative = GoldenValues(0);
  negative.firstImageNumber = -1;
  std::string error;
  EXPECT_FALSE(FormatMALParameterFile("focus", negative, &error));
  EXPECT_NE(error.find("row 19"), std::string::npos);
}

// The golden file with rows 17 to 19 and 26 replaced.
std::string GoldenWith(const char* row17, const char* row18, const char* row19, const char* row26) {
  std::string text = *ReadFileContent(kDataDir / "focus_lf.mal");
  const auto replaceValue = [&](int row, const char* value) {
    std::size_t start = 0;
    // Row r begins just after the newline that ends row r - 1, so row 17 takes 16 steps and row 1
    // would take none.
    for (int r = 1; r < row; ++r) start = text.find('\n', start) + 1;
    std::string column(value);
    // Padding to the full 12 characters overwrites the old value completely and keeps the
    // separator and the rest of the row where they were. A longer value would be cut to 12.
    column.resize(12, ' ');
    text.replace(start, 12, column);
  };
  replaceValue(17, row17);
  replaceValue(18, row18);
  replaceValue(19, row19);
  replaceValue(26, row26);
  return text;
}

// With image 3 as the first one used, two increments are added to the first defocus: -23.0 - 2 *
// 2.6 = -28.2 in the file's unit, -282 in the record's. The per-image list starts from there, so
// its entry 0 belongs to focus_003.dat.
TEST_F(MALFileTest, FocusValuesStartAtTheFirstImageUsed) {
  const auto mal = ParseMALParameterText(GoldenWith("-23.0", "-2.6", "3", "ON"));
  ASSERT_TRUE(mal);
  TIERecord record;
  TMALRawLayout layout;
  StoreMALSeries(*mal, mDir / "focus.mal", record, &layout);
  EXPECT_FLOAT_EQ(record.microscope.mFocus, -282.0f);
  EXPECT_FLOAT_EQ(record.microscope.mFocusStep, -26.0f);
  ASSERT_EQ(record.perImage.size(), 5u);
  EXPECT_FLOAT_EQ(record.perImage[0].foundFocus, -282.0f);
  EXPECT_FLOAT_EQ(record.perImage[1].foundFocus, -308.0f);
  EXPECT_FLOAT_EQ(record.perImage[2].foundFocus, -334.0f);
  EXPECT_FLOAT_EQ(record.sampling, 0.2f);
  EXPECT_FLOAT_EQ(record.microscope.mCsA, 1.2e7f);
  EXPECT_NEAR(record.microscope.mConvergenceRad, 0.15e-3f, 1e-9);
  EXPECT_FLOAT_EQ(record.microscope.mFocusSpread, 35.0f);
  EXPECT_FLOAT_EQ(record.microscope.mAperture, 1.25f);
  EXPECT_EQ(record.baseName, "focus_");
  EXPECT_EQ(record.extension, ".dat");
  EXPECT_EQ(std::filesystem::path(record.firstImagePath), mDir / "focus_003.dat");
  EXPECT_EQ(layout.imageSize, 256);
  EXPECT_TRUE(layout.swapBytes);  // swap attribute 0
}

// Only the exact word OFF marks the images as simulated, which also turns off alignment and the
// focus search. Lower-case "off" acts like ON.
TEST_F(MALFileTest, PositionalAlignmentWord) {
  struct Case {
    const char* word;
    bool simulated;
  };
  for (const Case& c : {Case{"OFF", true}, Case{"ON", false}, Case{"off", false}}) {
    SCOPED_TRACE(c.word);
    const auto mal = ParseMALParameterText(GoldenWith("-23", "-2.6", "1", c.word));
    ASSERT_TRUE(mal);
    TIERecord record;
    StoreMALSeries(*mal, mDir / "focus.mal", record);
    EXPECT_EQ(record.imagesAreSimulated, c.simulated);
    EXPECT_EQ(record.alignImages, !c.simulated);
    EXPECT_EQ(record.searchForFocus, !c.simulated);
  }
}

TEST_F(MALFileTest, DamagedFilesAreRefused) {
  const std::string golden = *ReadFileContent(kDataDir / "focus_pc.mal");
  std::string noCount = golden;
  // Twelve characters replace twelve, so the separator stays in place and the zero count is the
  // only damage.
  noCount.replace(noCount.find("5           |"), 12, "0           ");
  std::string badRow4 = golden;
  badRow4.replace(badRow4.find("0,256,1"), 7, "0;256;1");
  // In order: text that ends inside row 20, a series of no images, a row 4 without its commas, and
  // an empty text.
  const std::string cases[] = {golden.substr(0, golden.find("|20|")), noCount, badRow4, ""};
  for (const std::string& text : cases) {
    std::string error;
    EXPECT_FALSE(ParseMALParameterText(text, &error));
    EXPECT_FALSE(error.empty());
  }
}

// Sampling, energy, Cs and focus that are not finite numbers, or beyond any physical value in the
// record's units, refuse the MAL file with the row's message.
TEST_F(MALFileTest, NumbersNotFiniteOrOutOfRangeAreRefusedWithTheirRow) {
  const std::string golden = *ReadFileContent(kDataDir / "focus_lf.mal");
  // Each replacement is as long as the text it covers, so only the number changes. The accepted
  // range is narrower than single precision: 1e30 in row 11 would be 1e37 in the record, which a
  // float can still hold, and it is refused.
  const struct {
    const char* row;  // the value as the golden file has it
    const char* value;
    const char* message;
  } cases[] = {
      {"0.02000     |", "nan         |", "Row 5 of the MAL file gives nan, not a finite number in range"},
      {"300         |", "inf         |", "Row 10 of the MAL file gives inf, not a finite number in range"},
      {"1.20        |", "1e30        |", "Row 11 of the MAL file gives 1e30, not a finite number in range"},
      {"-50         |", "-1e39       |", "Row 17 of the MAL file gives -1e39, not a finite number in range"},
      {"-2.6        |", "-NAN        |", "Row 18 of the MAL file gives -NAN, not a finite number in range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string text = golden;
    // Without a match, the replace below would throw instead of failing with the case's message.
    ASSERT_NE(text.find(c.row), std::string::npos);
    text.replace(text.find(c.row), std::string(c.row).size(), c.value);
    std::string error;
    EXPECT_FALSE(ParseMALParameterText(text, &error));
    EXPECT_EQ(error, c.message);
  }
}

TEST_F(MALFileTest, ReadsTheFirstRawImageOfTheSeries) {
  // A 4 × 4 big-endian unsigned 16-bit image after a 2-byte header (swap attribute 0).
  std::string mal = *ReadFileContent(kDataDir / "focus_lf.mal");
  // The three numbers become header bytes, image side and swap attribute; the new text keeps the
  // nine characters of the old.
  mal.replace(mal.find("0,256,0  "), 9, "2,4,0    ");
  std::ofstream(mDir / "focus.mal", std::ios::binary) << mal;
  std::string raw(2, '\0');
  for (int v = 0; v < 16; ++v) {
    // High byte first. Pixel 5 is 1500, or 0x05DC, stored as 05 DC; read in the other order it
    // would be 0xDC05 = 56325, so the check on pixel 5 catches a wrong byte order as well as a
    // missed header.
    raw += static_cast<char>((v * 300) >> 8);
    raw += static_cast<char>((v * 300) & 0xFF);
  }
  std::ofstream(mDir / "focus_001.dat", std::ios::binary) << raw;
  TIERecord record;
  const std::unique_ptr<TImage> image = ReadImageSeriesFromMALFile(mDir / "focus.mal", record);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mWidth, 4);
  EXPECT_FLOAT_EQ(image->Pixels()[5], 1500.0f);
  // The count comes from the MAL rows. Only focus_001.dat exists here, so the read must not depend
  // on the other four files.
  EXPECT_EQ(record.numberOfImages, 5);
  EXPECT_EQ(record.folderPath, mDir.string());
  // A missing MAL file changes nothing.
  TIERecord untouched;
  EXPECT_EQ(ReadImageSeriesFromMALFile(mDir / "none.mal", untouched), nullptr);
  EXPECT_EQ(untouched.numberOfImages, 10);
}

}  // namespace
