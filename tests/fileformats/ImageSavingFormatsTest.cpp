// The seven save formats, Save As, the File command's complex-output options, and MRC files
// through the opener.

#include "fileformats/ImageFiles.h"

#include "fileformats/FileUtilities.h"
#include "fileformats/TiffReader.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TMRCFileHeader.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The MRC samples are only read. Everything the tests write goes to the fixture's temporary
// folder.
const std::filesystem::path kMRCDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc";

// Sets up a folder per process and captures the messages, so that a refused save can be checked by
// what it says and by what it leaves on disk.
class SaveFormatsTest : public qrvs::test_support::CapturedMessagesTest {
protected:
  void SetUp() override {
    qrvs::test_support::CapturedMessagesTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() / ("qrvs_save_formats_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    qrvs::test_support::CapturedMessagesTest::TearDown();
  }
  // A file that cannot be read gives an empty string, so a missing output shows up as a failed
  // comparison.
  std::string Contents(const std::filesystem::path& p) { return ReadFileContent(p).value_or(""); }
  std::filesystem::path dir_;
};

// Reads the bytes as 16-bit values in the machine's own order. An odd last byte is dropped: 5
// bytes give 2 values, and only 4 bytes are copied.
std::vector<std::int16_t> Shorts(const std::string& bytes) {
  std::vector<std::int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

TEST_F(SaveFormatsTest, TextOfRealAndComplexImages) {
  const float values[] = {1, 2, 3, 4};
  TImage real(2, 2, values);
  // Each value follows a tab and has six decimals, and each image row ends with a line feed.
  EXPECT_EQ(*EncodeImageFile(real, PrintFileType::kText), "\t1.000000\t2.000000\n\t3.000000\t4.000000\n");
  const float pair[] = {1, -2};
  // A complex image takes two floats per pixel, the real part and then the imaginary part, so one
  // pixel uses the whole pair. The 90 is the cell angle in degrees.
  TImage complex(1, 1, pair, 90.0f, ImageDataType::kComplex32);
  EXPECT_EQ(*EncodeImageFile(complex, PrintFileType::kText), "(\t1.000000\t-2.000000)\n");
}

TEST_F(SaveFormatsTest, MALValuesScaleToSixThousand) {
  const float values[] = {1, 3, 0.5f, -1};
  TImage image(2, 2, values);
  // The largest value becomes 6000, here 6000 / 3 = 2000 per unit, so 0.5 gives 1000. Nothing is
  // shifted: -1 gives -2000 and keeps its sign.
  const auto v = Shorts(*EncodeImageFile(image, PrintFileType::kMAL));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(v[0], 2000);
  EXPECT_EQ(v[1], 6000);
  EXPECT_EQ(v[2], 1000);
  EXPECT_EQ(v[3], -2000);
  // With a largest value of 0 there is no factor that would bring it to 6000, so the image is
  // refused with one message.
  const float zero[] = {0, -1};
  EXPECT_FALSE(EncodeImageFile(TImage(2, 1, zero), PrintFileType::kMAL).has_value());
  EXPECT_EQ(mCaptured.messages.size(), 1u);
}

TEST_F(SaveFormatsTest, MRCHasTheHeaderAndTheFloatsOfBothParts) {
  const float pairs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  TImage image(3, 2, pairs, 90.0f, ImageDataType::kComplex32);
  const auto file = dir_ / "c.MRC";
  ASSERT_TRUE(WriteImageFile(image, file, PrintFileType::kMRC));
  const std::string bytes = Contents(file);
  // After the 1024-byte header come 3 * 2 pixels of two 4-byte floats, 48 bytes.
  ASSERT_EQ(bytes.size(), 1024u + 48u);
  TMRCFileHeader header;
  std::string error;
  // Decode gets only the header bytes but the size of the whole file, so it can compare the two.
  ASSERT_TRUE(header.Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), 1024}, bytes.size(), "c", &error))
      << error;
  // Mode 4 is the MRC format's number for complex floats. The width nx counts complex pixels, so
  // it stays 3 although each row holds 6 floats.
  EXPECT_EQ(header.mode, 4);
  EXPECT_EQ(header.nx, 3);
  // This is the stamp of a little-endian file, and it has to agree with the order of the floats
  // compared below.
  EXPECT_EQ(header.machst[0], 0x44);
  // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison): the written bits are what is checked
  EXPECT_EQ(std::memcmp(bytes.data() + 1024, pairs, 48), 0);
}

TEST_F(SaveFormatsTest, RescaledEightAndSixteenBitLeaveTheImageAlone) {
  const float values[] = {-1.5f, 0.0f, 300.7f, 1000.0f};
  TImage image(2, 2, values);
  TImageEncoding how;
  // Rescaling maps the smallest value to 0 and the largest to the top of the range. Here -1.5
  // becomes 0, and 1000 becomes 255 or 65535, where an unscaled 8-bit save could not hold them.
  how.rescale = true;
  const auto file = dir_ / "x.tif";
  ASSERT_TRUE(WriteImageFile(image, file, PrintFileType::kTiff8, how));
  auto back = ReadTiffFilePages(file);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0]->Pixels()[0], 0.0f);
  EXPECT_EQ(back[0]->Pixels()[3], 255.0f);
  ASSERT_TRUE(WriteImageFile(image, file, PrintFileType::kTiff16, how));
  back = ReadTiffFilePages(file);
  EXPECT_EQ(back[0]->Pixels()[3], 65535.0f);
  // Two rescaled saves have run by now, and the image still has its fractional value, so the
  // scaling was not done in its own pixels.
  EXPECT_EQ(image.Pixels()[2], 300.7f);
}

// The rows stand at the edges of the choice. A maximum of 255.5 still proposes 8 bits, but 256
// proposes float, and 65535 is the last value here that fits 16 bits. A maximum of 200 also
// proposes float, so fitting into 8 bits is not enough.
TEST_F(SaveFormatsTest, ProposedFormatByLargestValue) {
  const struct {
    float max;
    PrintFileType want;
  } cases[] = {{255.5f, PrintFileType::kTiff8},    {256.0f, PrintFileType::kTiffFloat},
               {300.0f, PrintFileType::kTiff16},   {65535.0f, PrintFileType::kTiff16},
               {65536.0f, PrintFileType::kTiffFloat}, {200.0f, PrintFileType::kTiffFloat},
               {-5.0f, PrintFileType::kTiffFloat}};
  for (const auto& c : cases) {
    // The zero makes a two-pixel image whose largest value is the one in the row, except for -5,
    // where the largest value is the zero itself.
    const float values[] = {0.0f, c.max};
    EXPECT_EQ(ProposedSaveFormat(TImage(2, 1, values)), c.want) << c.max;
  }
}

// An extension that already suits the format is kept in its own case. Otherwise only the last one
// is replaced, so a.b.c becomes a.b.mrc, and a name without one gets it added.
TEST_F(SaveFormatsTest, FileNamesFollowTheFormat) {
  const struct {
    const char* name;
    PrintFileType format;
    const char* want;
  } cases[] = {{"wave", PrintFileType::kText, "wave.txt"},       {"wave.TXT", PrintFileType::kText, "wave.TXT"},
               {"wave.tif", PrintFileType::kRawBinary, "wave.bin"}, {"run.mal", PrintFileType::kMAL, "run.dat"},
               {"x.tif", PrintFileType::kMRC, "x.mrc"},          {"a.b.c", PrintFileType::kMRC, "a.b.mrc"},
               {"x", PrintFileType::kMRC, "x.mrc"}};
  for (const auto& c : cases)
    EXPECT_EQ(EnforcePrintFileExtension(dir_ / c.name, c.format).filename(), c.want) << c.name;
}

TEST_F(SaveFormatsTest, RawNamesCanCarryTheImageSize) {
  const std::vector<float> values(64 * 32, 1.0f);
  TImage image(64, 32, values.data());
  // This switch is global and acts on both saves below. It is turned off again so that later tests
  // in the same process get plain names.
  gAppendImageSize = true;
  const auto filed = DoFile(image, dir_ / "a", PrintFileType::kRawBinary, TFileOutputOptions{});
  ASSERT_TRUE(DoSaveAs(image, dir_ / "b.bin", PrintFileType::kRawBinary));
  gAppendImageSize = false;
  ASSERT_TRUE(filed.has_value());
  // The two commands place the size differently: DoFile puts it before the extension, while
  // DoSaveAs adds it after the whole name.
  EXPECT_EQ(filed->filename(), "a_64by32.bin");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.bin_64by32"));
}

TEST_F(SaveFormatsTest, FileCommandWritesTheChosenQuantity) {
  const float pair[] = {3, 4};
  TImage wave(1, 1, pair, 90.0f, ImageDataType::kComplex32);
  wave.mModified = true;
  const struct {
    // Selects what is written of the pixel 3 + 4i: 0 the amplitude 5, 1 the intensity 9 + 16 = 25,
    // 2 the phase, 3 both parts.
    int quantity;
    bool degrees;
    const char* want;
  } cases[] = {{1, false, "\t25.000000\n"}, {0, false, "\t5.000000\n"}, {2, true, "\t53.13"},
               {3, false, "(\t3.000000\t4.000000)\n"}};
  for (const auto& c : cases) {
    TFileOutputOptions options;
    options.quantity = c.quantity;
    options.phaseInDegrees = c.degrees;
    const auto written = DoFile(wave, dir_ / "wave", PrintFileType::kText, options);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->filename(), "wave.txt");
    // The phase in degrees to two decimals (atan2(4, 3) = 53.1301°).
    EXPECT_EQ(Contents(*written).substr(0, std::strlen(c.want)), c.want);
  }
  // Both parts only where the format holds them.
  TFileOutputOptions both;
  both.quantity = 3;
  // An 8-bit TIFF has no place for two parts, so the command refuses and must not leave a file
  // behind.
  EXPECT_FALSE(DoFile(wave, dir_ / "w8", PrintFileType::kTiff8, both).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "w8.tif"));
  const auto tiff = DoFile(wave, dir_ / "wf", PrintFileType::kTiffFloat, both);
  ASSERT_TRUE(tiff.has_value());
  EXPECT_TRUE(ReadTiffFilePages(*tiff)[0]->mIsComplex);
  // MAL with the initial scale and offset.
  const float reals[] = {1.0f, 0.1f};
  const auto mal = DoFile(TImage(2, 1, reals), dir_ / "m.mal", PrintFileType::kMAL, TFileOutputOptions{});
  ASSERT_TRUE(mal.has_value());
  EXPECT_EQ(mal->filename(), "m.dat");
  const auto v = Shorts(Contents(*mal));
  ASSERT_EQ(v.size(), 2u);
  // Here the scale is a fixed 5000 with nothing added, so 1.0 gives 5000 and 0.1 gives 500.
  // EncodeImageFile called on its own would instead fit the largest value to 6000.
  EXPECT_EQ(v[0], 5000);
  EXPECT_EQ(v[1], 500);
  // Unlike Save As, the File command only exports: the image keeps its modified mark and is not
  // tied to any of the files written.
  EXPECT_TRUE(wave.mModified);
  EXPECT_FALSE(wave.mHasFile);
}

TEST_F(SaveFormatsTest, SaveAsTiesOnlyFormatsThatRewriteInFull) {
  const float values[] = {1.5f, 2.5f, 3.5f, 4.5f};
  TImage image(2, 2, values);
  ASSERT_TRUE(DoSaveAs(image, dir_ / "a.txt", PrintFileType::kText));
  EXPECT_FALSE(image.mHasFile);
  // A text save clears the modified mark and renames the image after the file, but does not tie
  // it, as a later Save could not restore the image in full from text.
  EXPECT_FALSE(image.mModified);
  EXPECT_EQ(image.mName, "a");
  image.mModified = true;
  ASSERT_TRUE(DoSaveAs(image, dir_ / "b.tif", PrintFileType::kMRC));
  // The format decides the extension, so b.tif is written as b.mrc. The image has to be tied to
  // that name for the next Save to reach the right file.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "b.mrc"));
  EXPECT_TRUE(image.mHasFile);
  EXPECT_EQ(image.mFileFormat, 7);
  // Save now rewrites the MRC file.
  image.Pixels()[0] = 9.0f;
  // No asker is passed. The save can succeed only because the image is tied and needs no question.
  ASSERT_TRUE(SaveImageFile(image, false, nullptr));
  std::unique_ptr<TImage> back(ReadImageFromFile(dir_ / "b.mrc", nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Pixels()[0], 9.0f);
  // Keeping the grey levels of an 8-bit save.
  ASSERT_TRUE(DoSaveAs(image, dir_ / "c.tif", PrintFileType::kTiff8, true));
  EXPECT_FALSE(image.mHasFile);
  // The last argument of Save As makes the image take over the rescaled grey levels. The largest
  // value, 9, has become 255, and the image is no longer tied because its format was changed to 8
  // bits.
  EXPECT_EQ(image.Pixels()[0], 255.0f);
}

TEST_F(SaveFormatsTest, OneRowComplexImagesOpenAsComplexGraphs) {
  // Four floats make two complex pixels, which are saved as a single row.
  const float pairs[] = {1, 2, 3, 4};
  ASSERT_TRUE(WriteImageFile(TImage(2, 1, pairs, 90.0f, ImageDataType::kComplex32), dir_ / "row.tif",
                             PrintFileType::kTiffFloat));
  std::unique_ptr<TImage> image(ReadImageFromFile(dir_ / "row.tif", nullptr));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mDisplayType, ImageDisplayMode::kComplexGraphDisplay);
}

TEST_F(SaveFormatsTest, TwoPageTiffOpensAsAStack) {
  const auto path = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "tiff" / "two_pages.tif";
  TOpenedImageFile opened = OpenImageFile(path, TImageOpenQuestions{});
  ASSERT_NE(opened.stack, nullptr);
  EXPECT_EQ(opened.stack->ImageCount(), 2);
  // Image() also has to give an image when the file opened as a stack, so that callers need not
  // care which of the two they got.
  ASSERT_NE(opened.Image(), nullptr);
  EXPECT_EQ(opened.Image()->mSourceFormat, SourceFileFormat::kTiff);
  EXPECT_FALSE(opened.Image()->mHasFile);  // Save of one page never rewrites the file
}

TEST_F(SaveFormatsTest, MRCFilesOpenByTheLayoutAnswer) {
  TImageOpenQuestions ask;
  int asked = 0;
  std::optional<MRCLayout> answer = MRCLayout::kStack;
  // The callback captures the answer by reference, so each assignment below changes what the next
  // opening is told.
  ask.askMRCLayout = [&] {
    ++asked;
    return answer;
  };
  TOpenedImageFile stack = OpenImageFile(kMRCDir / "mode3_le.mrc", ask);
  ASSERT_NE(stack.stack, nullptr);
  EXPECT_EQ(stack.stack->ImageCount(), 2);
  ASSERT_NE(stack.Image(), nullptr);
  EXPECT_TRUE(stack.Image()->mIsComplex);
  EXPECT_EQ(stack.Image()->mSourceFormat, SourceFileFormat::kMRC);
  EXPECT_EQ(stack.Image()->mFileFormat, 7);
  answer = MRCLayout::kVolume;
  TOpenedImageFile volume = OpenImageFile(kMRCDir / "mode2_le.mrc", ask);
  ASSERT_NE(volume.volume, nullptr);
  EXPECT_EQ(volume.volume->mDepth, 2);
  // An empty answer means that the question was cancelled, and the opening then gives nothing.
  answer.reset();
  EXPECT_EQ(OpenImageFile(kMRCDir / "mode2_le.mrc", ask).Image(), nullptr);
  // One section: no question, a tied image.
  TOpenedImageFile single = OpenImageFile(kMRCDir / "image.mrc", ask);
  // The answer is still empty here, so a question would have cancelled this opening as well. The
  // image is there because a single section needs no choice.
  ASSERT_NE(single.image, nullptr);
  EXPECT_TRUE(single.image->mHasFile);
  // One question for the stack, one for the volume and one for the cancelled opening; the single
  // image adds none.
  EXPECT_EQ(asked, 3);
}

// Values from the files' own reader (mrcfile), both byte orders, an extended header, one section.
// A transform keeps its reciprocal calibration through an MRC file: the file's cell is the
// real-space cell the transform belongs to (1 / its pixel size, in Å, at the real cell angle),
// and the file reopens in the transform's reciprocal unit at its pixel size.
TEST_F(SaveFormatsTest, TransformsKeepTheirReciprocalCalibrationThroughMRC) {
  struct Case {
    const char* name;
    CalibrationUnit unit;
    float xScale, yScale;  // the real-space image's, in its unit
    // The header holds the cell in Å, so nm lengths are multiplied by 10. For pixels the factor is
    // 1, as there is no real length to convert.
    float angstromPerUnit;
    CalibrationUnit transformUnit;
  };
  const std::vector<Case> cases{
      {"Å", CalibrationUnit::kAngstrom, 0.12f, 0.12f, 1, CalibrationUnit::kReciprocalAngstrom},
      {"nm", CalibrationUnit::kNanometre, 0.015f, 0.02f, 10, CalibrationUnit::kReciprocalNanometre},
      {"pixels", CalibrationUnit::kPixels, 1, 1, 1, CalibrationUnit::kReciprocalPixels},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> values(44 * 32);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(i % 9);
    // An angle other than 90° makes the sine in the reciprocal scale count. At a right angle the
    // sine is 1, and leaving it out would go unnoticed.
    TImage image(44, 32, values.data(), 100.0f);
    image.mCalibrationUnit = c.unit;
    image.mXScale = c.xScale, image.mYScale = c.yScale;
    // Both kinds of transform take the same path, so the power spectrum has to keep the
    // calibration just as the complex transform does.
    for (const bool spectrum : {false, true}) {
      auto transform = spectrum ? image.PowerSpectrum() : image.FourierTransform();
      ASSERT_TRUE(transform);
      ASSERT_EQ(transform->mCalibrationUnit, c.transformUnit);
      // 44 pixels of 0.12 Å at 100°: 1/(5.28 sin 100°) = 0.19231 1/Å per pixel.
      EXPECT_NEAR(transform->mXScale * 44 * c.xScale * std::sin(100 * std::numbers::pi / 180), 1, 1e-6);
      const auto file = dir_ / "transform.mrc";
      ASSERT_TRUE(DoSaveAs(*transform, file, PrintFileType::kMRC));
      const std::string bytes = Contents(file);
      TMRCFileHeader header;
      std::string error;
      ASSERT_TRUE(header.Decode({reinterpret_cast<const std::uint8_t*>(bytes.data()), 1024}, bytes.size(), "t", &error))
          << error;
      // For Å this is 44 * 0.12 = 5.28, and for nm 44 * 0.015 * 10 = 6.6. The header thus holds
      // the size of the original image's cell and not that of the transform.
      EXPECT_NEAR(header.xlen, 44 * c.xScale * c.angstromPerUnit, 1e-4);
      EXPECT_NEAR(header.ylen, 32 * c.yScale * c.angstromPerUnit, 1e-4);
      // The cell alone would read as that of a real-space image. The unit recovered from the
      // header is what tells the reader to turn the lengths into reciprocal scales.
      EXPECT_EQ(header.TransformUnit(), c.transformUnit);
      if (!spectrum) {
        EXPECT_FLOAT_EQ(header.gamma, 100.0f);
      }
      auto reopened = ImportMRCFile(file);
      ASSERT_TRUE(reopened);
      EXPECT_EQ(reopened->mCalibrationUnit, c.transformUnit);
      // The ratio is compared, not the difference, so the tolerance means the same for scales of
      // very different size.
      EXPECT_NEAR(reopened->mXScale / transform->mXScale, 1, 1e-6);
      EXPECT_NEAR(reopened->mYScale / transform->mYScale, 1, 1e-6);
      EXPECT_FLOAT_EQ(reopened->mGamma, transform->mGamma);
    }
  }
  // A real-space image carries no transform label and reopens in Å.
  TImage plain(4, 4);
  plain.mCalibrationUnit = CalibrationUnit::kAngstrom;
  plain.mXScale = plain.mYScale = 0.5f;
  ASSERT_TRUE(DoSaveAs(plain, dir_ / "plain.mrc", PrintFileType::kMRC));
  auto reopened = ImportMRCFile(dir_ / "plain.mrc");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(reopened->mXScale, 0.5f);
}

TEST_F(SaveFormatsTest, ImportMRCFileTakesTheFirstImage) {
  const struct {
    const char* file;
    float first, last;  // of image 0 (real parts)
    bool complex;
    int format, source;
  } cases[] = {{"mode0_be.mrc", -40, 37, false, 7, 4},  {"mode1_le.mrc", -40, 37, false, 7, 4},
               {"mode2_be.mrc", -10, 9.25f, false, 7, 4}, {"mode3_le.mrc", 0, 0, true, 7, 4},
               {"mode4_be.mrc", -40, 37, true, 7, 4},   {"extended.mrc", -40, 37, false, 7, 4},
               {"image.mrc", -40, 37, false, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto image = ImportMRCFile(kMRCDir / c.file);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->mIsComplex, c.complex);
    EXPECT_EQ(image->mFileFormat, c.format);
    EXPECT_EQ(static_cast<int>(image->mSourceFormat), c.source);
    EXPECT_EQ(image->mData->mWidth, 4);
    // Two zeros mark a row whose pixel values are not checked, only its kind, format and width.
    if (c.first != 0 || c.last != 0) {
      // Complex pixels are stored as real and imaginary parts in turn, so the real part of the
      // last pixel, number 11, is at index 22.
      const int step = c.complex ? 2 : 1;
      EXPECT_FLOAT_EQ(image->Pixels()[0], c.first);
      EXPECT_FLOAT_EQ(image->Pixels()[11 * step], c.last);
    }
  }
}

TEST_F(SaveFormatsTest, STEMDataAsksWhereToOpen) {
  TImageOpenQuestions ask;
  STEMAnswer answer = STEMAnswer::kViewer;
  int viewers = 0;
  ask.askSTEM = [&] { return answer; };
  // The callback takes ownership of what it is given, and here both objects are freed when it
  // returns. Adding the two tests counts the pointers that are set, so a total of 1 means either a
  // stack or a volume was handed over, not both.
  ask.openSTEMViewer = [&](std::unique_ptr<TImageStack> s, std::unique_ptr<TImage3D> v) {
    viewers += (s != nullptr) + (v != nullptr);
  };
  TOpenedImageFile viewer = OpenImageFile(kMRCDir / "stem.mrc", ask);
  EXPECT_TRUE(viewer.viewerOpened);
  // The data has gone to the viewer, so the result holds no image. Callers need viewerOpened to
  // tell this from a failed or cancelled opening.
  EXPECT_EQ(viewer.Image(), nullptr);
  EXPECT_EQ(viewers, 1);
  answer = STEMAnswer::kOrdinary;
  // No layout question is set here, and the file then opens as a stack.
  EXPECT_NE(OpenImageFile(kMRCDir / "stem.mrc", ask).stack, nullptr);
  answer = STEMAnswer::kCancel;
  TOpenedImageFile cancelled = OpenImageFile(kMRCDir / "stem.mrc", ask);
  EXPECT_EQ(cancelled.Image(), nullptr);
  // A cancelled opening also has no image, and this flag is what sets it apart from the viewer
  // case.
  EXPECT_FALSE(cancelled.viewerOpened);
}

}  // namespace
