// DigitalMicrograph 3 and 4 files: image entries, calibration, spectra, stacks, byte order,
// refused entries and files, and every prefix of a file refused or read without reading past it.

#include "fileformats/DMFile.h"

#include "fileformats/FileUtilities.h"
#include "fileformats/ImageFiles.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Runs the DigitalMicrograph reader over small fixture files in this directory and checks pixels,
// calibration, focal-series values and the messages raised. Most tests go through the fixture's
// Read, which hands ReadDMFile a path; those that need control of the bytes or the storage call
// LoadDM on a memory or file source. A result carries an image or a stack in contents, and
// optional focal values beside it. The last two tests build their own input: cut-down copies of
// fixtures, and a sparse file larger than 4 GiB.
const std::filesystem::path kDMDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "dm";

// mCaptured comes from the base class and collects the messages raised while reading, so a test
// can tell a reported refusal from an entry passed over in silence.
class DMFileTest : public qrvs::test_support::CapturedMessagesTest {
protected:
  // Takes the version from the extension: .dm4 is read as 4, any other name as 3. A test that
  // wants version and file to disagree has to call ReadDMFile itself.
  TDMReadResult Read(const char* name) {
    const auto path = kDMDir / name;
    return ReadDMFile(path, ImageFileExtensionIs(path, ".dm4") ? 4 : 3);
  }
};

// 128 × 2 pixels make index 255 the last one. The scale of 0.05 nm gives a width of 128 × 0.05 =
// 6.4 nm, while the focal sampling is the same step in ångström, 0.05 × 10 = 0.5.
TEST_F(DMFileTest, FloatImageCalibratedInNanometres) {
  TDMReadResult r = Read("float_nm.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  const TImage& image = *r.contents.image;
  EXPECT_EQ(image.mData->mWidth, 128);
  EXPECT_EQ(image.mData->mHeight, 2);
  EXPECT_EQ(image.Pixels()[0], 0.0f);
  EXPECT_EQ(image.Pixels()[255], 255.0f);
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kNanometre);
  EXPECT_FLOAT_EQ(image.mXScale, 0.05f);
  EXPECT_FLOAT_EQ(image.PhysicalWidth(), 6.4f);
  ASSERT_TRUE(r.focal.sampling.has_value());
  EXPECT_FLOAT_EQ(*r.focal.sampling, 0.5f);  // Å per pixel
  EXPECT_TRUE(mCaptured.messages.empty());
}

// A colour entry beside a readable image raises no message; only when nothing else can be read is
// it reported, as the rgb_only test shows. The sampling is in ångström, so an image calibrated in
// that unit needs no factor of 10.
TEST_F(DMFileTest, ColourThumbnailIsPassedOverInSilence) {
  TDMReadResult r = Read("rgb_then_float.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mWidth, 8);
  EXPECT_EQ(r.contents.image->Pixels()[63], 64.0f);
  EXPECT_EQ(r.contents.image->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(*r.focal.sampling, 2.0f);
  EXPECT_TRUE(mCaptured.messages.empty());
}

// The file's origin is the channel of 0 eV (−200.7 at 0.5 eV a channel): channel 0 lies at
// 100.35 eV.
TEST_F(DMFileTest, SpectrumOriginIsTheChannelOfZero) {
  TDMReadResult r = Read("spectrum.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mHeight, 1);
  EXPECT_EQ(r.contents.image->mData->mWidth, 64);
  EXPECT_FLOAT_EQ(r.contents.image->mXOffset, 100.35f);
  EXPECT_FLOAT_EQ(r.contents.image->mXScale, 0.5f);
  EXPECT_EQ(r.contents.image->mCalibrationUnit, CalibrationUnit::kSpectrum);
}

// An 8 × 8 unsigned 16-bit image has 128 bytes of pixels, as short as a text; it is read from its
// own pixels, and the colour thumbnail's nm does not carry over to it.
TEST_F(DMFileTest, SmallUnsigned16BitImageAfterAThumbnail) {
  TDMReadResult r = Read("small_u16_after_rgb.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mWidth, 8);
  EXPECT_EQ(r.contents.image->mData->mHeight, 8);
  EXPECT_EQ(r.contents.image->Pixels()[0], 1000.0f);
  EXPECT_EQ(r.contents.image->Pixels()[63], 1063.0f);
  EXPECT_EQ(r.contents.image->mCalibrationUnit, CalibrationUnit::kPixels);
  EXPECT_TRUE(mCaptured.messages.empty());
}

// The message counts images from 1 and names the file without its directory.
TEST_F(DMFileTest, ColourImageAloneIsRefusedWithAMessage) {
  TDMReadResult r = Read("rgb_only.dm3");
  EXPECT_TRUE(r.contents.Empty());
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "rgb_only.dm3: image 1 is a colour image (RGB, data type 23), which is not supported");
}

// Pixel i of image k holds 1000 × k + i, so 9005 can only be pixel 5 of image 9. A wrong image
// stride or a mixed-up order would show in the value.
TEST_F(DMFileTest, ThreeDimensionalEntryIsAStack) {
  TDMReadResult r = Read("stack.dm3");
  ASSERT_NE(r.contents.stack, nullptr);
  TImageStack& stack = *r.contents.stack;
  ASSERT_EQ(stack.ImageCount(), 10);
  EXPECT_EQ(stack.GetImage(0)->mData->mWidth, 16);
  EXPECT_EQ(stack.GetImage(9)->Pixels()[5], 9005.0f);
  EXPECT_EQ(stack.GetImage(3)->Pixels()[255], 3255.0f);

}

// Read from disk image by image, every image of a calibrated stack carries its calibration (0.5 nm
// a pixel), also after the image the stack reuses was given another size.
TEST_F(DMFileTest, ImagesOfAStackOnDiskKeepTheirCalibration) {
  const auto path = kDMDir / "stack_nm.dm3";
  TFileByteSource source(path);
  ASSERT_TRUE(source.Open());
  // The trailing 0 is what this call adds to the one in the sparse-file test. The mFileBacked
  // check below makes sure the stack really stayed on disk; with a stack held in memory the loop
  // would not exercise rereading.
  TDMReadResult onDisk = LoadDM(source, 3, "stack_nm.dm3", path, 0).value;
  ASSERT_NE(onDisk.contents.stack, nullptr);
  TImageStack& backed = *onDisk.contents.stack;
  ASSERT_TRUE(backed.mFileBacked);
  const TImage small(4, 4, nullptr);
  for (std::int32_t k : {0, 5, 9}) {
    // Overwrites the image object that the stack reuses with a 4 × 4 one without calibration, just
    // before the last index. GetImage(9) then has to restore both size and scale: 16 × 0.5 = 8 nm,
    // where a width left at 4 would give 2.
    if (k == 9) *backed.mCurrentImage = small;
    const TImage* image = backed.GetImage(k);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Pixels()[5], 1000.0f * k + 5);
    EXPECT_EQ(image->mCalibrationUnit, CalibrationUnit::kNanometre) << k;
    EXPECT_FLOAT_EQ(image->mXScale, 0.5f) << k;
    EXPECT_FLOAT_EQ(image->mYScale, 0.5f) << k;
    EXPECT_FLOAT_EQ(image->PhysicalWidth(), 8.0f) << k;
  }
}

// Unlike a colour thumbnail, an entry of unsupported type is reported even though a later image is
// read. The single message is about image 1, and the pixels come from the entry after it.
TEST_F(DMFileTest, RefusedTypeSkipsOnlyItsOwnEntry) {
  TDMReadResult r = Read("unknown_then_float.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->Pixels()[0], 7.0f);
  ASSERT_EQ(mCaptured.messages.size(), 1u);
  EXPECT_EQ(mCaptured.messages[0], "unknown_then_float.dm3: image 1 has data type 5, which is not supported");
}

TEST_F(DMFileTest, ByteOrderWordZeroReadsTagsAndPixelsBigEndian) {
  TDMReadResult r = Read("bigendian.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mWidth, 16);
  // 555 is 0x022B and needs two bytes, so pixels read in the wrong byte order could not give this
  // value.
  EXPECT_EQ(r.contents.image->Pixels()[255], 555.0f);
  // 0.002 µm (units stored as the 16-bit characters 0x00B5 0x006D) is 2 nm.
  EXPECT_EQ(r.contents.image->mCalibrationUnit, CalibrationUnit::kNanometre);
  EXPECT_FLOAT_EQ(r.contents.image->mXScale, 2.0f);
}

TEST_F(DMFileTest, FocalSeriesAndComplexPixels) {
  TDMReadResult r = Read("focal_complex.dm3");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_TRUE(r.contents.image->mIsComplex);
  // A complex image stores two floats per pixel, so indices 6 and 7 are the two parts of complex
  // pixel 3.
  EXPECT_EQ(r.contents.image->Pixels()[6], 4.0f);
  EXPECT_EQ(r.contents.image->Pixels()[7], -4.0f);
  EXPECT_FLOAT_EQ(*r.focal.focusStep, 25.0f);
  EXPECT_FLOAT_EQ(*r.focal.startDefocus, -1000.0f);
  EXPECT_EQ(*r.focal.numberOfImages, 20);
}

// ReadImageFromFile gives just the image, which the caller owns, hence the unique_ptr. The focal
// values need OpenImageFile, which returns them next to the image.
TEST_F(DMFileTest, OpenerCarriesTheFocalSeries) {
  std::unique_ptr<TImage> image(ReadImageFromFile(kDMDir / "focal_complex.dm3", nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mSourceFormat, SourceFileFormat::kDigitalMicrograph);
  EXPECT_EQ(image->mFileFormat, 2);
  EXPECT_FALSE(image->mHasFile);  // Save asks for a file
  const TOpenedImageFile opened = OpenImageFile(kDMDir / "focal_complex.dm3", {});
  ASSERT_TRUE(opened.focal.focusStep.has_value());
  EXPECT_FLOAT_EQ(*opened.focal.focusStep, 25.0f);
  EXPECT_EQ(*opened.focal.numberOfImages, 20);
}

TEST_F(DMFileTest, Version4TextIsSteppedOver) {
  TDMReadResult r = Read("float_text.dm4");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mWidth, 8);
  EXPECT_EQ(r.contents.image->mData->mHeight, 4);
  EXPECT_EQ(r.contents.image->Pixels()[31], 31.5f);
  EXPECT_EQ(r.contents.image->mCalibrationUnit, CalibrationUnit::kReciprocalNanometre);
  // A value that was not found stays unset instead of becoming 0.
  EXPECT_FALSE(r.focal.focusStep.has_value());
}

TEST_F(DMFileTest, Version4ArrayOfStructuresIsOneArrayOfWholeStructures) {
  TDMReadResult r = Read("struct_array.dm4");
  ASSERT_NE(r.contents.image, nullptr);
  // Checked first because the eight floats below stand for four complex pixels, (1, 2) to (7, 8).
  ASSERT_TRUE(r.contents.image->mIsComplex);
  const float want[] = {1, 2, 3, 4, 5, 6, 7, 8};
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the stored bits are what is checked
  EXPECT_EQ(std::memcmp(r.contents.image->Pixels(), want, sizeof want), 0);
}

// Width and height differ, so exchanging the two dimensions would fail here.
TEST_F(DMFileTest, Version4DimensionsOfType11) {
  TDMReadResult r = Read("type11.dm4");
  ASSERT_NE(r.contents.image, nullptr);
  EXPECT_EQ(r.contents.image->mData->mWidth, 3);
  EXPECT_EQ(r.contents.image->mData->mHeight, 2);
}

TEST_F(DMFileTest, WrongVersionIsRefused) {
  const auto path = kDMDir / "float_nm.dm3";
  EXPECT_TRUE(ReadDMFile(path, 4).contents.Empty());
  ASSERT_FALSE(mCaptured.messages.empty());
  EXPECT_EQ(mCaptured.messages.back(), "File not a valid DM4 format");
}

// Every prefix of every fixture gives an image or a refusal; ASan catches a read past it.
TEST_F(DMFileTest, EveryPrefixIsReadOrRefused) {
  for (const char* name : {"float_nm.dm3", "stack.dm3", "bigendian.dm3", "float_text.dm4", "struct_array.dm4"}) {
    const auto bytes = ReadFileContent(kDMDir / name);
    ASSERT_TRUE(bytes.has_value());
    const int version = std::string(name).ends_with(".dm4") ? 4 : 3;
    for (std::size_t n = 0; n < bytes->size(); ++n) {
      // The prefix is copied into a vector of its own with n bytes. A pointer into the full file
      // would let a read past the cut land in valid memory, where ASan sees nothing.
      std::vector<std::uint8_t> prefix(bytes->begin(), bytes->begin() + static_cast<long>(n));
      TMemoryByteSource source(prefix.data(), prefix.size());
      const TReadOrRefusal<TDMReadResult> read = LoadDM(source, version, name);
      const TDMReadResult& r = read.value;
      if (r.contents.image) {
        EXPECT_GT(r.contents.image->mData->mCount, 0);
      }
      // Exactly one of the two must hold: contents without a refusal text, or a refusal text
      // without contents. A cut that yields neither, or both, fails.
      EXPECT_EQ(r.contents.Empty(), !read.refusal.empty()) << name << " cut at " << n;
    }
  }
}

// A stack whose data run past 4 GiB in a sparse file stays on disk: only image 0 is read, and a
// later image past 2^32 is read from its 64-bit position.
TEST_F(DMFileTest, SparseVersion4StackBeyondFourGiBIsFileBacked) {
  // 64-bit constants keep the products from wrapping: 4,194,304 bytes an image × 1100 is
  // 4,613,734,400, above 2^32 = 4,294,967,296. Image 1024 is the first to start that far into the
  // data.
  constexpr std::uint64_t kSide = 1024, kImages = 1100;  // 4 MiB images, 4.3 GiB in all
  constexpr std::uint64_t kImageBytes = kSide * kSide * 4;
  const auto path = std::filesystem::temp_directory_path() / ("qrvs_sparse_" + std::to_string(::getpid()) + ".dm4");
  auto be64 = [](std::string& s, std::uint64_t v) {
    for (int i = 7; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto be32 = [](std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto label = [](std::string& s, std::uint8_t kind, const std::string& text) {
    s.push_back(static_cast<char>(kind));
    s.push_back(static_cast<char>(text.size() >> 8));
    s.push_back(static_cast<char>(text.size() & 0xFF));
    s += text;
  };
  // Root group: "Data" (float array), "DataType" = 2, "Dimensions" group of three.
  std::string head;
  be32(head, 4);
  be64(head, 0);
  // The byte order word is 1, so values are stored low byte first, while the lengths and counts of
  // the tag structure stay big-endian. The bigendian.dm3 test covers the word 0.
  be32(head, 1);
  head += std::string(2, '\0');
  be64(head, 3);
  label(head, 21, "Data");
  // The tag's length covers all that follows it: 4 bytes of "%%%%", an 8-byte count, three 8-byte
  // words of description, then the pixels.
  be64(head, 4 + 8 + 24 + kImageBytes * kImages);
  head += "%%%%";
  be64(head, 3);
  be64(head, 20);
  be64(head, 6);
  be64(head, kSide * kSide * kImages);
  const std::uint64_t dataAt = head.size();
  std::string tail;
  // Appends one tag with a 32-bit value to tail, whatever group it is meant for. Its length of 24
  // is the 4-byte marker, the count, one type word and the 4-byte value, which is written low byte
  // first to match the header.
  auto simple = [&](const std::string& name, std::uint32_t v) {
    label(tail, 21, name);
    be64(tail, 4 + 8 + 8 + 4);
    tail += "%%%%";
    be64(tail, 1);
    be64(tail, 5);
    for (int i = 0; i < 4; ++i) tail.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  simple("DataType", 2);
  label(tail, 20, "Dimensions");
  std::string dims;
  dims += std::string(2, '\0');
  be64(dims, 3);
  {
    // Because simple writes to tail alone, tail is set aside, used as scratch space for the three
    // unnamed dimensions, and put back. They go in as width, height, number of images. The group
    // must be complete before its length, dims.size(), can be written.
    std::string keep = tail;
    tail.clear();
    simple("", kSide);
    simple("", kSide);
    simple("", kImages);
    dims += tail;
    tail = keep;
  }
  be64(tail, dims.size());
  tail += dims;
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(head.data(), 1, head.size(), f);
    // A marker in image 1050, which lies past 2^32.
    const std::uint64_t marker = dataAt + 1050 * kImageBytes + 4 * 7;
    ASSERT_GT(marker, std::uint64_t{1} << 32);
    const float value = 42.5f;
    // Seeking over the pixels leaves a hole that reads as zeros and needs next to no disk space.
    // Pixel 7 of image 1050 is the one value written, which is why pixel 8 is expected to be 0.
    ASSERT_EQ(fseeko(f, static_cast<off_t>(marker), SEEK_SET), 0);
    std::fwrite(&value, 4, 1, f);
    // The tail has to start exactly where the length in the "Data" tag says the pixels end.
    // Writing it also stretches the file to its full size.
    ASSERT_EQ(fseeko(f, static_cast<off_t>(dataAt + kImageBytes * kImages), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite(tail.data(), 1, tail.size(), f), tail.size());
    std::fclose(f);
  }
  {
    TFileByteSource source(path);
    ASSERT_TRUE(source.Open());
    TReadOrRefusal<TDMReadResult> read = LoadDM(source, 4, path.filename().string(), path);
    TDMReadResult& r = read.value;
    ASSERT_NE(r.contents.stack, nullptr) << read.refusal;
    TImageStack& stack = *r.contents.stack;
    EXPECT_TRUE(stack.mFileBacked);
    EXPECT_EQ(stack.ImageCount(), static_cast<std::int32_t>(kImages));
    // Must come before GetImage(1050), while loading is all that has happened. It allows one image
    // plus 4 KiB for the tags, so reading a second image would exceed it.
    EXPECT_LT(source.BytesRead(), kImageBytes + 4096);
    const TImage* far = stack.GetImage(1050);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->Pixels()[7], 42.5f);
    EXPECT_EQ(far->Pixels()[8], 0.0f);
  }
  // Source and stack have gone out of scope by now, so nothing in the test still uses the file
  // when it is deleted.
  std::filesystem::remove(path);
}

}  // namespace
