// TIFF reading of files written by another TIFF library (fixtures made by
// tools/make_tiff_fixtures.py), and round trips through the writer.

#include "fileformats/TiffReader.h"
#include "fileformats/TiffWriter.h"

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "image/TImage.h"

#include <gtest/gtest.h>

#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kTiffDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats/tiff";
// Pixels lie row by row, so the sample of (x, y) is at y * 5 + x. The unequal sides make a swap of
// x and y, or of width and height, show up as wrong values.
constexpr long kW = 5, kH = 3;

using TiffTest = qrvs::test_support::CapturedMessagesTest;

// A step of 1 along a row and 10 between rows gives each of the 15 pixels its own value, since x
// stays below 10. With base 100 the values run from 100 to 124 at (4, 2).
double IntegerValue(long x, long y, double base) { return base + x + 10.0 * y; }
// Multiples of 1/8, which float holds exactly, of both signs: 1.125 at (4, 0) down to -2.875 at
// (0, 2).
double RealValue(long x, long y) { return 0.25 * x - 1.5 * y + 0.125; }
double ImagValue(long x, long y) { return static_cast<double>(x * y) - 2.0; }

struct RealCase {
  const char* file;
  double base;      // integer kinds: base + x + 10 y; NaN: the float formula
  double whiteTop;  // WhiteIsZero: the file's white level (value read is white − v); 0 none
};

TEST_F(TiffTest, ReadsGreyKindsOfEitherByteOrder) {
  const double kFloat = std::nan("");
  // The bases make a wrong decoding visible. 1000 is 0x03E8 and would read as 59395 with its bytes
  // swapped, 100000 needs more than 16 bits, and -7 gives values on both sides of zero. The
  // palette file must give its indices as pixel values, not the brightness of their colours.
  const RealCase cases[] = {
      {"u8_II.tif", 100, 0},      {"u8_MM.tif", 100, 0},        {"u16_II.tif", 1000, 0},
      {"u16_MM.tif", 1000, 0},    {"i8_II.tif", -7, 0},         {"i16_MM.tif", -7, 0},
      {"u32_MM.tif", 100000, 0},  {"i32_II.tif", -7, 0},        {"f32_II.tif", kFloat, 0},
      {"f32_MM.tif", kFloat, 0},  {"f64_MM.tif", kFloat, 0},    {"u8_white.tif", 100, 255},
      {"u16_white.tif", 1000, 65535}, {"u16_strips.tif", 1000, 0}, {"f32_deflate.tif", kFloat, 0},
      {"u16_lzw.tif", 1000, 0},   {"u16_packbits.tif", 1000, 0}, {"palette256.tif", 100, 0},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.file);
    TImage* raw = nullptr;
    ASSERT_TRUE(CreateImageFromTiffFile(kTiffDir / c.file, &raw));
    // The reader hands over a bare pointer. Owning it at once frees the image even when an ASSERT
    // below leaves the test early.
    std::unique_ptr<TImage> image(raw);
    ASSERT_EQ(image->mData->mWidth, kW);
    ASSERT_EQ(image->mData->mHeight, kH);
    ASSERT_FALSE(image->mData->mIsComplex);
    const float* p = image->Pixels();
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x) {
        // NaN is unequal even to itself, so the marker for the float formula has to be found with
        // isnan, not with ==.
        double want = std::isnan(c.base) ? RealValue(x, y) : IntegerValue(x, y, c.base);
        // For u8_white.tif the pixel (0, 0) is stored as 100 and must read as 255 - 100 = 155.
        if (c.whiteTop > 0) want = c.whiteTop - want;
        EXPECT_FLOAT_EQ(p[y * kW + x], static_cast<float>(want)) << x << "," << y;
      }
  }
  // The messages are not cleared between files, so this one check covers the whole table.
  EXPECT_TRUE(mCaptured.messages.empty());
}

TEST_F(TiffTest, ReadsComplexLayouts) {
  for (const char* file : {"complex_pairs_MM.tif", "complex64_II.tif", "complex64_MM.tif"}) {
    SCOPED_TRACE(file);
    auto pages = ReadTiffFilePages(kTiffDir / file);
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_TRUE(pages[0]->mData->mIsComplex);
    const float* p = pages[0]->Pixels();
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x) {
        // Complex pixels are interleaved pairs of floats: pixel (2, 1) has index 7, with its real
        // part at 14 and its imaginary part at 15.
        EXPECT_FLOAT_EQ(p[2 * (y * kW + x)], static_cast<float>(RealValue(x, y)));
        EXPECT_FLOAT_EQ(p[2 * (y * kW + x) + 1], static_cast<float>(ImagValue(x, y)));
      }
  }
}

TEST_F(TiffTest, RgbBecomesGreyWithItsMessage) {
  for (const char* file : {"rgb.tif", "rgba.tif"}) {
    SCOPED_TRACE(file);
    // The comparison below is with the exact list, so the message of the previous file must be
    // gone first.
    mCaptured.messages.clear();
    auto pages = ReadTiffFilePages(kTiffDir / file);
    ASSERT_EQ(pages.size(), 1u);
    const float* p = pages[0]->Pixels();
    // The three weights add up to 1, so the common x + 10 y passes through unchanged: (0, 0) gives
    // 30 + 29.5 + 1.1 = 60.6 and (4, 2) gives 84.6. Both files expect the same grey, so a fourth
    // sample must not change it.
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x)
        EXPECT_NEAR(p[y * kW + x],
                    0.3 * IntegerValue(x, y, 100) + 0.59 * IntegerValue(x, y, 50) +
                        0.11 * IntegerValue(x, y, 10), 1e-4);
    EXPECT_EQ(mCaptured.messages, std::vector<std::string>{"RGB Tiff File will be converted to Grayscale"});
  }
}

TEST_F(TiffTest, PaletteIsKeptInReversedOrder) {
  auto pages = ReadTiffFilePages(kTiffDir / "palette256.tif");
  ASSERT_EQ(pages.size(), 1u);
  const auto& palette = pages[0]->mIndexedPalette;
  ASSERT_EQ(palette.size(), 256u);
  // Multiplying by 257 stretches an 8-bit level over the full 16 bits: 0 stays 0 and 255 becomes
  // 65535. Level 0 is expected in entry 255, and level 255 in entry 0.
  for (int v = 0; v < 256; ++v) {
    // The file's colour of level v, as tools/make_tiff_fixtures.py made it.
    const platform::RGBColor file{static_cast<std::uint16_t>(v * 257),
                                  static_cast<std::uint16_t>((255 - v) * 257),
                                  static_cast<std::uint16_t>((v * 7 % 256) * 257)};
    EXPECT_EQ(palette[static_cast<std::size_t>(255 - v)], file) << v;
  }
}

TEST_F(TiffTest, TwoPagesGiveTwoImages) {
  auto pages = ReadTiffFilePages(kTiffDir / "two_pages.tif");
  ASSERT_EQ(pages.size(), 2u);
  // Index 7 is x = 2, y = 1, so the first page gives 112 and the second 22, which also fixes the
  // order of the pages.
  EXPECT_EQ(pages[0]->Pixels()[7], IntegerValue(2, 1, 100));
  EXPECT_EQ(pages[1]->Pixels()[7], IntegerValue(2, 1, 10));
}

TEST_F(TiffTest, RefusalsCarryTheirMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"cmyk.tif", "QuorvalisX does not support CMYK Tiff Files"},
      {"cielab.tif", "QuorvalisX does not support CIELab Tiff Files"},
      {"u16_truncated.tif", "The Tiff File is damaged: its image data are missing or cut short"},
      {"no_such_file.tif", nullptr},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    mCaptured.messages.clear();
    // A non-null start value, never dereferenced, shows that a refusal itself sets the pointer to
    // null.
    TImage* image = reinterpret_cast<TImage*>(1);
    EXPECT_FALSE(CreateImageFromTiffFile(kTiffDir / file, &image));
    EXPECT_EQ(image, nullptr);
    ASSERT_EQ(mCaptured.messages.size(), 1u);
    // For a null entry only the number of messages is checked, not the wording.
    if (message != nullptr) {
      EXPECT_EQ(mCaptured.messages[0], message);
    }
  }
}

// A 1-bit deflate page claims 16384 × 4096 pixels (8 MB of samples, 256 MB of floats) from one
// strip of 2 KB: no deflate stream expands that far, so it is refused before any image is made.
TEST_F(TiffTest, PageClaimingMoreThanItsDataCanHoldIsRefusedFirst) {
  // Deflate expands at most about 1032 times, so 2048 bytes give some 2 MB at best, well short of
  // the 8 MB claimed.
  EXPECT_TRUE(ReadTiffFilePages(kTiffDir / "claims_huge_1bit.tif").empty());
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "The Tiff File is damaged: 2048 bytes of image data cannot hold its "
                          "16384 × 4096 pixels");
}

// 100 pages of 64 × 64 pixels name one strip of 4 KB: together they claim more data than the
// file holds.
TEST_F(TiffTest, PagesSharingOneStripAreRefused) {
  // At one byte a pixel the pages claim 100 × 4 KB = 400 KB. Each page alone fits the strip, so
  // only the sum over the pages gives the file away.
  EXPECT_TRUE(ReadTiffFilePages(kTiffDir / "shared_strip.tif").empty());
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "The Tiff File is damaged: its pages name more image data than the file holds");
}

TEST_F(TiffTest, EveryTruncationOfAFileIsRefusedOrReadWhole) {
  std::ifstream in(kTiffDir / "u16_MM.tif", std::ios::binary);
  const std::vector<std::uint8_t> whole((std::istreambuf_iterator<char>(in)), {});
  // Starts with an empty input and stops one byte short of the whole file.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const TReadOrRefusal<TTiffPages> read = LoadTiff(whole.data(), n);
    const std::vector<std::unique_ptr<TImage>>& pages = read.value.pages;
    if (!pages.empty()) {
      // The last pixel, 1024 at index 14, is the one that a cut in the image data would lose
      // first.
      EXPECT_EQ(pages[0]->Pixels()[kW * kH - 1], IntegerValue(4, 2, 1000));
    }
    // Exactly one of the two must come back: pages, or a reason for having none.
    EXPECT_EQ(pages.empty(), !read.refusal.empty()) << "cut at " << n;
  }
}

struct WriteCase {
  TiffImageType kind;
  bool complex;
};

TEST_F(TiffTest, WrittenKindsReadBackWithTheirValues) {
  const auto dir = std::filesystem::temp_directory_path() / "qrvs_tiff_write_test";
  std::filesystem::create_directories(dir);
  const WriteCase cases[] = {{TiffImageType::kGrey8, false},    {TiffImageType::kGrey16, false},
                             {TiffImageType::kPalette8, false}, {TiffImageType::kRGB8, false},
                             {TiffImageType::kFloat32, false},  {TiffImageType::kComplex32, true}};
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    std::vector<std::uint8_t> bytes;
    std::vector<double> expect;
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x) {
        // Copies the bytes of v as they lie in memory, so the type of the argument sets the
        // sample's width. The casts at the calls are therefore part of the layout, not decoration.
        const auto append = [&bytes](const auto v) {
          const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
          bytes.insert(bytes.end(), b, b + sizeof v);
        };
        switch (c.kind) {
          case TiffImageType::kGrey8:
          case TiffImageType::kPalette8:
            append(static_cast<std::uint8_t>(IntegerValue(x, y, 100)));
            expect.push_back(IntegerValue(x, y, 100));
            break;
          case TiffImageType::kGrey16:
            // 60000 to 60024 lie above 32767, so samples taken as signed would come back negative.
            append(static_cast<std::uint16_t>(IntegerValue(x, y, 60000)));
            expect.push_back(IntegerValue(x, y, 60000));
            break;
          case TiffImageType::kRGB8:
            append(static_cast<std::uint8_t>(IntegerValue(x, y, 100)));
            // With green at 0 only red and blue count: (0, 0) gives 30 + 22 = 52.
            append(static_cast<std::uint8_t>(0));
            append(static_cast<std::uint8_t>(200));
            expect.push_back(0.3 * IntegerValue(x, y, 100) + 0.11 * 200);
            break;
          case TiffImageType::kFloat32:
            append(static_cast<float>(RealValue(x, y)));
            expect.push_back(static_cast<float>(RealValue(x, y)));
            break;
          case TiffImageType::kComplex32:
            append(static_cast<float>(RealValue(x, y)));
            append(static_cast<float>(ImagValue(x, y)));
            // Two entries for each pixel, in the order of the interleaved floats, so the
            // comparison below can run over one flat index.
            expect.push_back(static_cast<float>(RealValue(x, y)));
            expect.push_back(static_cast<float>(ImagValue(x, y)));
            break;
        }
      }
    // Passed for each kind, but looked at again only for the palette image.
    const std::vector<platform::RGBColor> colours = {{65535, 0, 0}, {0, 65535, 0}};
    const auto file = dir / "written.tif";
    ASSERT_TRUE(WriteTiffFile(file, c.kind, kW, kH, bytes.data(), colours.data(), 2));
    auto pages = ReadTiffFilePages(file);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->mData->mIsComplex, c.complex);
    const float* p = pages[0]->Pixels();
    for (std::size_t i = 0; i < expect.size(); ++i) EXPECT_NEAR(p[i], expect[i], 1e-4) << i;
    if (c.kind == TiffImageType::kPalette8) {
      const auto& palette = pages[0]->mIndexedPalette;
      ASSERT_EQ(palette.size(), 256u);
      // The reader reverses the palette, so colour 0 comes back in entry 255 and colour 1 in 254.
      // Entry 0 belongs to level 255, for which no colour was given, and must be black.
      EXPECT_EQ(palette[255], colours[0]);
      EXPECT_EQ(palette[254], colours[1]);
      EXPECT_EQ(palette[0], (platform::RGBColor{0, 0, 0}));
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(TiffTest, WriterRefusesUnknownKindsAndKeepsTheOldFile) {
  const float value = 1.5f;
  EXPECT_FALSE(EncodeTiff(static_cast<TiffImageType>(0), 1, 1, &value));
  EXPECT_FALSE(EncodeTiff(static_cast<TiffImageType>(7), 1, 1, &value));
  // A known kind, refused for its zero width.
  EXPECT_FALSE(EncodeTiff(TiffImageType::kFloat32, 0, 1, &value));
  const auto dir = std::filesystem::temp_directory_path() / "qrvs_tiff_keep_test";
  std::filesystem::create_directories(dir);
  // The stream that writes the old text is a temporary, closed at the end of its statement, so the
  // text is on file before the writer runs.
  const auto file = dir / "old.tif";
  { std::ofstream(file) << "old"; }
  // The refusal must come before the existing file is truncated or replaced, or the text read back
  // below would be lost.
  EXPECT_FALSE(WriteTiffFile(file, static_cast<TiffImageType>(7), 1, 1, &value));
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "old");
  std::filesystem::remove_all(dir);
}

}  // namespace
