// Raw and EBN import from files written by numpy (tools/make_raw_fixtures.py), and raw export.

#include "fileformats/RawData.h"

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kRawDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats/raw";
// Each raw fixture holds 4 × 3 = 12 pixels. Width and height differ, so an import that swapped
// them would put values in the wrong places.
constexpr long kRawW = 4, kRawH = 3;

using RawDataTest = qrvs::test_support::CapturedMessagesTest;

// The loop number serves both as the enum value and, less one, as the index into the names, so the
// names must stay in the enum's numeric order. For example t = 3 with big set gives "s16_be.raw".
TEST_F(RawDataTest, ReadsTheTenTypesInEitherByteOrder) {
  const char* names[] = {"s8", "u8", "s16", "u16", "s32", "u32", "f32", "f64", "c64", "c128"};
  for (int t = 1; t <= 10; ++t) {
    for (const bool big : {false, true}) {
      const std::string file = std::string(names[t - 1]) + (big ? "_be.raw" : "_le.raw");
      SCOPED_TRACE(file);
      // The import below skips a 6-byte header before the first pixel, and the last argument says
      // that the file's bytes are big-endian.
      const auto type = static_cast<ImageDataType>(t);
      // The fixtures are little-endian or big-endian; this machine is little-endian.
      auto image = ImportRawImageFile(kRawDir / file, kRawW, kRawH, type, 6, big);
      ASSERT_NE(image, nullptr);
      EXPECT_EQ(image->mName, file);
      // Types 9 and 10 are the complex ones, c64 and c128. Asserting the flag first matters
      // because the pixel buffer is then indexed as pairs of floats.
      const bool complex = t >= 9;
      ASSERT_EQ(image->mData->mIsComplex, complex);
      const float* p = image->Pixels();
      for (long y = 0; y < kRawH; ++y)
        for (long x = 0; x < kRawW; ++x) {
          const long i = y * kRawW + x;
          if (t <= 6) {
            // Among the six integer types the odd numbers are signed and start at −4, the even
            // ones unsigned and start at 3. A row adds 5 although it is only 4 pixels wide, so a
            // shifted row shows: for s8, row 0 ends at −1 and row 1 starts at 1.
            const double want = (t % 2 == 1 ? -4.0 : 3.0) + x + 5 * y;
            EXPECT_EQ(p[i], want);
          } else if (!complex) {
            // All these values are multiples of 0.25 and small, so a float holds them exactly and
            // f64 can be compared without a tolerance too.
            EXPECT_EQ(p[i], 0.5 * x - 1.25 * y);
          } else {
            // Complex pixels are interleaved, real part first. At x = 3, y = 2 the index is 11, so
            // floats 22 and 23 hold −1 and 5.
            EXPECT_EQ(p[2 * i], 0.5 * x - 1.25 * y);
            EXPECT_EQ(p[2 * i + 1], x * y - 1.0);
          }
        }
    }
  }
  EXPECT_TRUE(mCaptured.messages.empty());
}

TEST_F(RawDataTest, ShortFilesAreRefused) {
  // 6 + 12 × 4 bytes: a header one byte longer no longer fits.
  EXPECT_NE(ImportRawImageFile(kRawDir / "f32_le.raw", kRawW, kRawH, ImageDataType::kFloat32, 6, false), nullptr);
  // 7 + 48 = 55 bytes are asked of a 54-byte file.
  EXPECT_EQ(ImportRawImageFile(kRawDir / "f32_le.raw", kRawW, kRawH, ImageDataType::kFloat32, 7, false), nullptr);
  // A width of zero is refused by itself: it would need no pixel bytes, so the length check alone
  // would let it pass.
  EXPECT_EQ(ImportRawImageFile(kRawDir / "f32_le.raw", 0, kRawH, ImageDataType::kFloat32, 0, false), nullptr);
  EXPECT_EQ(ImportRawImageFile(kRawDir / "missing.raw", 1, 1, ImageDataType::kFloat32, 0, false), nullptr);
  // The accepted import adds nothing; the three refusals account for the three messages.
  EXPECT_EQ(mCaptured.messages.size(), 3u);
}

TEST_F(RawDataTest, EbnOffset14IsReadAnd15Refused) {
  auto image = ImportEBNFile(kRawDir / "ebn_14.ebn");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mData->mWidth, kRawW);
  EXPECT_EQ(image->mData->mHeight, kRawH);
  EXPECT_EQ(image->mSourceFormat, SourceFileFormat::kEBN);
  // The last pixel, x = 3 and y = 2, is 1000 + 3 + 10 = 1013.
  for (long y = 0; y < kRawH; ++y)
    for (long x = 0; x < kRawW; ++x) EXPECT_EQ(image->Pixels()[y * kRawW + x], 1000.0 + x + 5 * y);
  EXPECT_EQ(ImportEBNFile(kRawDir / "ebn_15.ebn"), nullptr);
  // Comparing the whole list also proves that the successful read of the first file said nothing.
  EXPECT_EQ(mCaptured.messages,
            std::vector<std::string>{
                "Requested to read past the end of the file. Is this really a .ebn file?"});
}

TEST_F(RawDataTest, EbnSizesAreUnsignedLow16BitsAndNonZero) {
  std::vector<std::uint8_t> file(14, 0);
  // Writes a 32-bit value low byte first: 70000 is 0x00011170 and becomes 70 11 01 00. The lambda
  // holds the vector by reference, so it stays usable after the vector is resized.
  const auto put = [&file](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(2, 70000);  // low 16 bits: 4464
  put(6, 1);
  put(10, 14);
  // The pixels take two bytes each and follow the 14 header bytes, so the buffer is sized for the
  // width of 4464 and not for 70000.
  file.resize(14 + 4464 * 2, 0);
  auto image = LoadEBNImage(file.data(), file.size()).value;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mData->mWidth, 4464);
  // Read as a signed 16-bit number, 40000 would be −25536.
  put(2, 40000);  // above the signed 16-bit range
  file.resize(14 + 40000 * 2, 0);
  image = LoadEBNImage(file.data(), file.size()).value;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mData->mWidth, 40000);
  // The field itself is not zero, but its low 16 bits are, and those are what counts.
  put(6, 0x10000);  // height 0
  EXPECT_EQ(LoadEBNImage(file.data(), file.size()).value, nullptr);
}

TEST_F(RawDataTest, ExportClampsAndSwapsAndRefusesUnknownTypes) {
  // One value above the 8-bit ranges, a negative fraction, a NaN and one above the 16-bit ranges.
  // Fractions are cut toward zero, not rounded: 300.7 gives 300 and −3.9 gives −3. NaN becomes 0,
  // and a negative value becomes 0 in the unsigned types.
  const float values[] = {300.7f, -3.9f, std::nanf(""), 70000.0f};
  TImage image(4, 1, values);
  const struct {
    ImageDataType type;
    std::vector<double> want;
  } cases[] = {
      {ImageDataType::kUnsigned8, {255, 0, 0, 255}},
      {ImageDataType::kSigned8, {127, -3, 0, 127}},
      {ImageDataType::kUnsigned16, {300, 0, 0, 65535}},
      {ImageDataType::kSigned16, {300, -3, 0, 32767}},
      {ImageDataType::kUnsigned32, {300, 0, 0, 70000}},
      {ImageDataType::kSigned32, {300, -3, 0, 70000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    const auto bytes = EncodeRawImage(image, c.type, false);
    ASSERT_TRUE(bytes);
    // Read back through the importer, which converts the same types.
    auto back =
        LoadRawImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), 4, 1, c.type, 0, false).value;
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(back->Pixels()[i], c.want[static_cast<std::size_t>(i)]);
  }
  // Reversed 32-bit integers.
  const auto swapped = EncodeRawImage(image, ImageDataType::kSigned32, true);
  ASSERT_TRUE(swapped);
  // 300 is 0x012C, so the big-endian bytes are 00 00 01 2C: the low byte 0x2C comes last and the 1
  // just before it.
  EXPECT_EQ(static_cast<unsigned char>((*swapped)[3]), 300 & 0xFF);
  EXPECT_EQ(static_cast<unsigned char>((*swapped)[2]), 300 >> 8);
  // Unknown types: nothing written, the old file kept.
  EXPECT_FALSE(EncodeRawImage(image, ImageDataType::kNoDataType, false));
  const auto path = std::filesystem::temp_directory_path() / "qrvs_raw_export_old.raw";
  { std::FILE* f = std::fopen(path.c_str(), "wb"); std::fputs("old", f); std::fclose(f); }
  // Type 11 is one past the last known type. The export has to refuse it before it touches the
  // file, which is why the three bytes of "old" must still be there.
  EXPECT_FALSE(ExportRawImage(image, path, static_cast<ImageDataType>(11), false));
  EXPECT_EQ(std::filesystem::file_size(path), 3u);
  EXPECT_TRUE(ExportRawImage(image, path, ImageDataType::kFloat32, false));
  // Four pixels of four bytes, with no header, replace the old contents.
  EXPECT_EQ(std::filesystem::file_size(path), 16u);
  std::filesystem::remove(path);
}

}  // namespace
