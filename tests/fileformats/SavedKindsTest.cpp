// Every save kind of one real and one complex image, compared byte for byte with the files that
// tools/check_saved_kinds.py has had other readers check (tifffile, mrcfile, numpy), and read back
// by our own readers. With QRVS_SAVED_KINDS_OUT set, the files are written into that folder for
// the tool instead.

#include "fileformats/ImageFiles.h"

#include "fileformats/FileUtilities.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kSavedDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "saved";

// 8 × 6 values (x + 1)(y + 2)·0.75 − 3; the complex image takes x − y as imaginary parts.
std::vector<float> SavedKindValues(bool complex) {
  std::vector<float> v;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      v.push_back(static_cast<float>((x + 1) * (y + 2)) * 0.75f - 3.0f);
      if (complex) v.push_back(static_cast<float>(x - y));
    }
  return v;
}

using SavedKindsTest = qrvs::test_support::CapturedMessagesTest;

TEST_F(SavedKindsTest, WriterMakesTheCheckedFilesAndOurReadersReadThem) {
  const auto realValues = SavedKindValues(false);
  const auto complexValues = SavedKindValues(true);
  const TImage real(8, 6, realValues.data());
  const TImage complex(8, 6, complexValues.data(), 90.0f, ImageDataType::kComplex32);
  // An image with a colour table: lookup entry k shows colour 2k, colour i is (i, 255 − i, 0).
  TImage coloured(8, 6, realValues.data());
  coloured.mColorTable = platform::ColorTable(256);
  for (int i = 0; i < 256; ++i)
    (*coloured.mColorTable)[static_cast<std::size_t>(i)] = {static_cast<std::uint16_t>(i * 257),
                                                            static_cast<std::uint16_t>((255 - i) * 257), 0};
  for (int k = 0; k < 256; ++k) coloured.mLut[static_cast<std::size_t>(k)] = 2 * (k % 128);
  TImageEncoding rescaled;
  rescaled.rescale = true;
  const struct {
    const char* name;
    const TImage* image;
    PrintFileType format;
  } kinds[] = {{"real.txt", &real, PrintFileType::kText},       {"real.bin", &real, PrintFileType::kRawBinary},
               {"real8.tif", &real, PrintFileType::kTiff8},     {"real16.tif", &real, PrintFileType::kTiff16},
               {"real32.tif", &real, PrintFileType::kTiffFloat}, {"real.dat", &real, PrintFileType::kMAL},
               {"real.mrc", &real, PrintFileType::kMRC},        {"complex.txt", &complex, PrintFileType::kText},
               {"complex.bin", &complex, PrintFileType::kRawBinary},
               {"complex64.tif", &complex, PrintFileType::kTiffFloat},
               {"complex.mrc", &complex, PrintFileType::kMRC},
               {"palette8.tif", &coloured, PrintFileType::kTiff8}};
  const char* out = std::getenv("QRVS_SAVED_KINDS_OUT");
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const auto bytes = EncodeImageFile(*k.image, k.format, rescaled);
    ASSERT_TRUE(bytes.has_value());
    if (out != nullptr) {
      std::ofstream(std::filesystem::path(out) / k.name, std::ios::binary) << *bytes;
      continue;
    }
    EXPECT_EQ(*bytes, ReadFileContent(kSavedDir / k.name).value_or("")) << "the writer no longer makes the checked file";
    if (k.format == PrintFileType::kTiffFloat || k.format == PrintFileType::kMRC) {
      std::unique_ptr<TImage> back(ReadImageFromFile(kSavedDir / k.name, nullptr));
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(back->mIsComplex, k.image->mIsComplex);
      const std::size_t n = static_cast<std::size_t>(back->mData->mCount) * (back->mIsComplex ? 2 : 1);
      EXPECT_TRUE(std::equal(back->Pixels(), back->Pixels() + n, k.image->Pixels()));
    }
  }
}

}  // namespace
