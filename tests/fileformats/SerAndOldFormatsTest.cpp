// SER series, old DigitalMicrograph files and text peak lists.

#include "fileformats/FileUtilities.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/OldDMFile.h"
#include "fileformats/PeakListFile.h"
#include "fileformats/SerFile.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats";

using SerFileTest = qrvs::test_support::CapturedMessagesTest;
using OldDMTest = qrvs::test_support::CapturedMessagesTest;
using PeakListTest = qrvs::test_support::CapturedMessagesTest;

TEST_F(SerFileTest, SpectrumOfVersion210InElectronVolts) {
  TImageFileContents c = ReadSERFile(kDir / "ser/v210_1d.ser");
  ASSERT_NE(c.image, nullptr);
  EXPECT_EQ(c.image->mData->mWidth, 16);
  EXPECT_EQ(c.image->mData->mHeight, 1);
  EXPECT_EQ(c.image->Pixels()[15], 15.0f);
  EXPECT_EQ(c.image->mCalibrationUnit, CalibrationUnit::kSpectrum);
  EXPECT_FLOAT_EQ(c.image->mXScale, 0.5f);
  // The calibration gives the value 100 at element 4, so pixel 0 lies four steps of 0.5 lower, at
  // 98.
  EXPECT_FLOAT_EQ(c.image->mXOffset, 100.0f - 4 * 0.5f);  // o − e·d
}

// The file holds value 3·i at its i-th place, bottom row first: the image shows the file's last
// row at the top.
TEST_F(SerFileTest, ImageOfVersion220InNanometresTopRowFirst) {
  TImageFileContents c = ReadSERFile(kDir / "ser/v220_2d.ser");
  ASSERT_NE(c.image, nullptr);
  EXPECT_EQ(c.image->mData->mWidth, 8);
  // The image has 8 rows of 8, so the file's last row starts at place 56. It ends at place 63, and
  // the file's first row, which ends at place 7, lands at the bottom right.
  EXPECT_EQ(c.image->Pixels()[0], 3.0f * 56);
  EXPECT_EQ(c.image->Pixels()[7], 3.0f * 63);
  EXPECT_EQ(c.image->Pixels()[63], 3.0f * 7);
  EXPECT_EQ(c.image->mCalibrationUnit, CalibrationUnit::kNanometre);
  EXPECT_FLOAT_EQ(c.image->mXScale, 0.2f);
  EXPECT_FLOAT_EQ(c.image->mYScale, 0.3f);
}

TEST_F(SerFileTest, BigEndianFileHasEveryValueReversed) {
  TImageFileContents c = ReadSERFile(kDir / "ser/v210_2d_be.ser");
  ASSERT_NE(c.image, nullptr);
  // Values i − 8 in a 4 × 4 element, bottom row first.
  EXPECT_EQ(c.image->Pixels()[0], 4.0f);
  // The top left pixel above is the file's place 12, 12 − 8 = 4. This bottom right one is place 3,
  // 3 − 8 = −5.
  EXPECT_EQ(c.image->Pixels()[15], -5.0f);
  EXPECT_FLOAT_EQ(c.image->mXScale, 1.0f);
}

// A diffraction pattern's deltas are in 1/m (2.5e7 1/m a pixel): 0.025 1/nm, not 2.5e16 nm.
TEST_F(SerFileTest, DiffractionPatternIsCalibratedInReciprocalNanometres) {
  TImageFileContents c = ReadSERFile(kDir / "ser/diffraction.ser");
  ASSERT_NE(c.image, nullptr);
  EXPECT_EQ(c.image->mCalibrationUnit, CalibrationUnit::kReciprocalNanometre);
  // 2.5e7 1/m times 1e−9 m per nm is 0.025 1/nm. Treating the delta as a length in metres would
  // multiply by 1e9 instead.
  EXPECT_FLOAT_EQ(c.image->mXScale, 0.025f);
  EXPECT_FLOAT_EQ(c.image->mYScale, 0.025f);
  // Four pixels of 0.025 1/nm.
  EXPECT_FLOAT_EQ(c.image->PhysicalWidth(), 0.1f);
}

// An offset table that names one 32 × 32 element 1000 times: the elements would need 1000 times
// the bytes the file holds, so the file is refused before the images are made.
TEST_F(SerFileTest, OffsetTableNamingOneElementOverAndOverIsRefused) {
  TImageFileContents c = ReadSERFile(kDir / "ser/repeated_offset.ser");
  EXPECT_TRUE(c.Empty());
  // ReadSERFile shows the refusal to the user itself, whereas LoadSER, used further down, only
  // returns it.
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_NE(mCaptured.messages[0].find("more than once"), std::string::npos) << mCaptured.messages[0];
}

TEST_F(SerFileTest, ElementsMakeAStackLeavingOutOffsetZero) {
  TImageFileContents c = ReadSERFile(kDir / "ser/stack20.ser");
  ASSERT_NE(c.stack, nullptr);
  ASSERT_EQ(c.stack->ImageCount(), 20);
  // Image 4 carries the value 4 but image 5 carries 6: the element between them has offset 0 and
  // is dropped, so the next one moves down a place. An index in the stack is therefore not always
  // the element's index in the file.
  EXPECT_EQ(c.stack->GetImage(4)->Pixels()[0], 4.0f);
  EXPECT_EQ(c.stack->GetImage(5)->Pixels()[0], 6.0f);
}

TEST_F(SerFileTest, ComplexElementsAreComplexAndZeroDeltaIsOneMetre) {
  TImageFileContents c = ReadSERFile(kDir / "ser/complex.ser");
  ASSERT_NE(c.image, nullptr);
  ASSERT_TRUE(c.image->mIsComplex);
  // (1 − i, 2 − 2i) stored below (3 − 3i, 4 − 4i).
  EXPECT_EQ(c.image->Pixels()[0], 3.0f);
  // The 2 × 2 image has eight floats, two to a pixel. Float 0 is the real part of 3 − 3i, from the
  // row stored last, and float 7 is the imaginary part of 2 − 2i.
  EXPECT_EQ(c.image->Pixels()[7], -2.0f);
  // One metre is 1e9 nm.
  EXPECT_FLOAT_EQ(c.image->mXScale, 1e9f);
}

TEST_F(SerFileTest, OpenerTakesTheFirstImageOfTheSeries) {
  std::unique_ptr<TImage> image(ReadImageFromFile(kDir / "ser/stack20.ser", nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mSourceFormat, SourceFileFormat::kSER);
  // The name is the file's name without its extension.
  EXPECT_EQ(image->mName, "stack20");
}

TEST_F(SerFileTest, SpectrumOfLengthZeroEndsTheRead) {
  // The valid spectrum is changed in memory only, so the fixture on disk stays as the other tests
  // need it.
  auto bytes = *ReadFileContent(kDir / "ser/v210_1d.ser");
  // The element's length: after the 67 header bytes, calibration (20) and type (2).
  std::memset(bytes.data() + 67 + 22, 0, 4);
  TMemoryByteSource source(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  const TReadOrRefusal<TImageFileContents> read = LoadSER(source, "zero.ser");
  EXPECT_TRUE(read.value.Empty());
  // A spectrum counts as one row high, hence the 1 beside the zero length.
  EXPECT_EQ(read.refusal, "Invalid Image Dimension - (0,1)");
  EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
}

// Files that hold nothing to show, opened as Open Image opens them: each refused with its reason,
// told once, and nothing opened.
TEST_F(SerFileTest, SeriesWithNothingToShowAreRefusedWithTheReason) {
  struct Row {
    const char* file;
    const char* refusal;
  };
  // A null refusal means that the text is not compared here. The row must still give some reason,
  // and the same one by both routes.
  const Row rows[] = {
      {"ser_no_elements.ser", "ser_no_elements.ser: the series holds no image (0 valid elements)"},
      {"ser_zero_offset.ser", "ser_zero_offset.ser: the series holds no image: every element's offset is 0"},
      {"repeated_offset.ser", nullptr},  // the offset table's refusal, above
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // LoadImageFile hands the reason back to its caller, while OpenImageFile below tells it to the
    // user. The row runs both and compares them.
    const TReadOrRefusal<TOpenedImageFile> loaded = LoadImageFile(kDir / "ser" / row.file, {});
    EXPECT_EQ(loaded.value.Image(), nullptr);
    EXPECT_FALSE(loaded.refusal.empty());
    if (row.refusal) {
      EXPECT_EQ(loaded.refusal, row.refusal);
    }
    // Messages left from the first call or an earlier row would otherwise be counted against the
    // open that follows.
    mCaptured.messages.clear();
    const TOpenedImageFile opened = OpenImageFile(kDir / "ser" / row.file, {});
    EXPECT_EQ(opened.Image(), nullptr);
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{loaded.refusal});
  }
}

// A series cut anywhere is refused as a whole, and never returned as the elements that were still
// complete. The loop stops one byte short of the full length because the complete file is valid.
TEST_F(SerFileTest, EveryPrefixIsReadOrRefused) {
  for (const char* name : {"ser/v210_1d.ser", "ser/v220_2d.ser", "ser/stack20.ser", "ser/v210_2d_be.ser"}) {
    const auto bytes = ReadFileContent(kDir / name);
    ASSERT_TRUE(bytes.has_value());
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      // The copy is exactly as long as the cut file, so a read beyond its end leaves the vector's
      // contents instead of quietly finding the rest of the fixture.
      std::vector<std::uint8_t> prefix(bytes->begin(), bytes->begin() + static_cast<long>(n));
      TMemoryByteSource source(prefix.data(), prefix.size());
      const TReadOrRefusal<TImageFileContents> read = LoadSER(source, name);
      EXPECT_TRUE(read.value.Empty()) << name << " cut at " << n;
      EXPECT_FALSE(read.refusal.empty()) << name << " cut at " << n;
    }
  }
}

TEST_F(OldDMTest, VersionTwoMicrometresBecomeNanometres) {
  auto image = LoadOldGatanFile(kDir / "olddm/v2_um.dm2", 2, false).value;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mData->mWidth, 4);
  EXPECT_EQ(image->mData->mHeight, 3);
  // Index 11 is the last pixel of the 4 × 3 image, so the whole pixel block has to be read in
  // step.
  EXPECT_EQ(image->Pixels()[11], 111.0f);
  EXPECT_EQ(image->mCalibrationUnit, CalibrationUnit::kNanometre);
  // 2 nm is 0.002 µm; the unit and the scale have to change together.
  EXPECT_FLOAT_EQ(image->mXScale, 2.0f);
}

TEST_F(OldDMTest, VersionThreeSecondScaleInInverseMicrometres) {
  auto image = LoadOldGatanFile(kDir / "olddm/v3_inverse_um.dm3", 3, false).value;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mData->mWidth, 3);
  EXPECT_EQ(image->mData->mHeight, 2);
  EXPECT_EQ(image->Pixels()[5], 6.0f);
  EXPECT_EQ(image->mCalibrationUnit, CalibrationUnit::kReciprocalNanometre);
  // 5 1/µm is 0.005 1/nm: an inverse unit is divided by 1000 where a length in micrometres is
  // multiplied.
  EXPECT_FLOAT_EQ(image->mXScale, 0.005f);
}

TEST_F(OldDMTest, UnknownDataTypeIsRefused) {
  auto bytes = *ReadFileContent(kDir / "olddm/v3_inverse_um.dm3");
  // Only the lowest byte of the value is replaced; the rest of the file stays valid, so the data
  // type is what causes the refusal.
  bytes[24] = 4;  // the first "DataType" value, little-endian
  const auto read = LoadOldGatanImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), 3, false, "t");
  EXPECT_EQ(read.value, nullptr);
  EXPECT_EQ(read.refusal, "Unknown Image Format");
  EXPECT_TRUE(mCaptured.messages.empty()) << mCaptured.AllMessages();
}

TEST_F(OldDMTest, OpenerReadsDm2Files) {
  // No version is passed here, unlike the direct calls above: the opener has to find the right
  // reader from the file.
  std::unique_ptr<TImage> image(ReadImageFromFile(kDir / "olddm/v2_um.dm2", nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mSourceFormat, SourceFileFormat::kDigitalMicrograph);
}

TEST_F(OldDMTest, EveryPrefixIsReadOrRefused) {
  for (const auto& [name, version] : {std::pair{"olddm/v2_um.dm2", 2}, std::pair{"olddm/v3_inverse_um.dm3", 3}}) {
    const auto bytes = ReadFileContent(kDir / name);
    ASSERT_TRUE(bytes.has_value());
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      std::vector<std::uint8_t> prefix(bytes->begin(), bytes->begin() + static_cast<long>(n));
      const auto read = LoadOldGatanImage(prefix.data(), prefix.size(), version, false, name);
      // Unlike a cut SER series, a cut file of this kind may still give an image. What must not
      // happen is an image without pixels, or no image and no reason.
      if (read.value) {
        EXPECT_GT(read.value->mData->mCount, 0);
      } else {
        EXPECT_FALSE(read.refusal.empty()) << name << " cut at " << n;
      }
    }
  }
}

TEST_F(PeakListTest, FivePeaksGiveThreeColumns) {
  auto peaks = ReadPeakListFromFile(kDir / "peaks/five.txt");
  ASSERT_NE(peaks, nullptr);
  EXPECT_EQ(peaks->mData->mWidth, 3);
  EXPECT_EQ(peaks->mData->mHeight, 5);
  // Each peak is a row of three numbers, so the fifth peak starts at index 3 × 4 = 12.
  EXPECT_FLOAT_EQ(peaks->Pixels()[3 * 4 + 0], 42.0f);
  EXPECT_FLOAT_EQ(peaks->Pixels()[3 * 4 + 1], 82.0f);
  EXPECT_FLOAT_EQ(peaks->Pixels()[3 * 4 + 2], 104.0f);
}

TEST_F(PeakListTest, HeaderWordsOfAnyLengthAndPartialTriples) {
  auto longHeader = ReadPeakListFromFile(kDir / "peaks/long_header.txt");
  ASSERT_NE(longHeader, nullptr);
  EXPECT_EQ(longHeader->mData->mHeight, 2);
  auto cut = ReadPeakListFromFile(kDir / "peaks/two_numbers.txt");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->mData->mHeight, 2);
  // A header of four words gives no list, but also no message.
  EXPECT_EQ(ReadPeakList("X Y Intensity Extra\n1 2 3\n", "four"), nullptr);
  // This has to stand before the empty text is read, because that refusal does report.
  EXPECT_TRUE(mCaptured.messages.empty());
  EXPECT_EQ(ReadPeakList("", "empty.txt"), nullptr);
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "Error Reading the file empty.txt");
}

}  // namespace
