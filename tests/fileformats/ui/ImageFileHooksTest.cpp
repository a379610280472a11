// File ▸ Open Image offscreen: the command is the application's, the open panel's file is read
// and shown in a window of its own, and Cancel opens nothing.

#include "app/UserMessages.h"
#include "tests/support/TestSupport.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/ui/TCursorWindow.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TWindow.h"
#include "fileformats/ui/ImageFileHooks.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TImageStack.h"
#include "image/TSectionImage.h"
#include "image/TStackImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "platform/FileReplace.h"
#include "platform/Geometry.h"
#include "platform/TInputFile.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/PlatformWindow.h"
#include "tests/platform/PipeWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <cerrno>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::filesystem::path kTiffFixtures = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "tiff";

class OpenImageCommand : public ::testing::Test {
protected:
  void SetUp() override {
    InstallImageWindowHooks();
    InstallImageFileHooks();
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind == platform::QuestionKind::OpenPanel) {
        mPanelFolders.push_back(q.folder);
        answer.file = mChosen;
      }
      if (q.kind == platform::QuestionKind::SavePanel) {
        answer.file = mSaveTo;
        answer.format = static_cast<int>(std::find(q.formats.begin(), q.formats.end(), "ASCII") - q.formats.begin());
      }
      if (q.kind == platform::QuestionKind::Dialog && q.layout == "ImportMRCOption") {
        mDialogs += q.layout;
        if (q.window != nullptr) q.window->SetControlValue(platform::QrvsId(1), mLayout);
        answer.command = platform::FourChar(mLayout == 0 ? "not!" : "ok  ");
      }
      return answer;
    });
  }
  void TearDown() override {
    platform::InstallModalResponder(mResponder);
  }
  qrvs::test_support::CapturedMessages mCaptured;
  platform::ModalResponder mResponder;
  std::optional<std::filesystem::path> mChosen;
  std::optional<std::filesystem::path> mSaveTo;
  std::string mDialogs;
  int mLayout = 1;
  std::vector<std::filesystem::path> mPanelFolders;  // where each open panel started
};

// File ▸ Open Image starts where the last image came from, not in the home folder.
TEST_F(OpenImageCommand, TheNextOpenPanelStartsInTheFolderOfTheLastImage) {
  const std::filesystem::path dm = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "dm";
  for (const std::filesystem::path& file : {kTiffFixtures / "u8_II.tif", dm / "bigendian.dm3"}) {
    mChosen = file;
    TImage* image = OpenImage();
    ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
    dynamic_cast<TWindow*>(image->GetWindow())->Close();
  }
  mChosen.reset();  // cancelled: the folder stays
  EXPECT_EQ(OpenImage(), nullptr);
  ASSERT_EQ(mPanelFolders.size(), 3u);
  EXPECT_EQ(mPanelFolders[1], kTiffFixtures);
  EXPECT_EQ(mPanelFolders[2], dm);
}

TEST_F(OpenImageCommand, OpensTheChosenFileInItsOwnWindowAndNothingOnCancel) {
  EXPECT_TRUE(IsInstalledApplicationCommand(platform::FourChar("opim")));

  mChosen = kTiffFixtures / "u8_II.tif";
  TImage* image = OpenImage();
  ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Image(), image);
  EXPECT_GT(image->mWidth, 0);
  window->Close();

  // Cancelling the open panel is no failure: nothing is said.
  mCaptured.messages.clear();
  mChosen.reset();
  EXPECT_EQ(OpenImage(), nullptr);
  EXPECT_EQ(mCaptured.AllMessages(), "");
}

// A DigitalMicrograph file opens every image it holds, each in a window on the screen;
// one the reader cannot take is one alert that names the file, the image and why.
TEST_F(OpenImageCommand, DigitalMicrographImagesOpenEachAndARefusalIsOneAlert) {
  const std::filesystem::path dm = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "dm";
  const std::vector<std::string>& alerts = mCaptured.messages;
  mChosen = dm / "rgb_then_unknown.dm3";
  EXPECT_EQ(OpenImage(), nullptr);
  EXPECT_EQ(alerts, std::vector<std::string>{"rgb_then_unknown.dm3: image 2 has data type 5, which is not supported"});

  mCaptured.messages.clear();
  mChosen = dm / "haadf_and_profile.dm3";
  TImage* profile = OpenImage();
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  const platform::Rect screen = platform::MainScreenBounds();
  EXPECT_EQ(profile->mData->mWidth, 2048);
  EXPECT_EQ(profile->mData->mHeight, 1);
  // A profile is a graph, wholly on the screen, not an image window one pixel high.
  auto* profileWindow = dynamic_cast<TGraphWindow*>(profile->GetWindow());
  ASSERT_NE(profileWindow, nullptr);
  const platform::Rect placed = profileWindow->PlatformWindow()->Bounds();
  EXPECT_GE(placed.left, screen.left);
  EXPECT_LE(placed.right, screen.right);
  EXPECT_LE(placed.bottom, screen.bottom);
  profileWindow->Close();
  auto* haadf = dynamic_cast<TImageWindow*>(TWindow::FrontDocumentWindow());
  ASSERT_NE(haadf, nullptr);
  const TImage& image = *haadf->Image();
  EXPECT_EQ(image.mData->mWidth, 64);
  EXPECT_EQ(image.mData->mHeight, 64);
  EXPECT_EQ(image.Pixels()[65], 165.0f);
  EXPECT_EQ(image.mCalibrationUnit, CalibrationUnit::kNanometre);
  EXPECT_LE(haadf->PlatformWindow()->Bounds().Width(), screen.Width());
  haadf->Close();
}

// File ▸ Open of a file that another program cuts short once it is opened, or of a named pipe
// named as an image, tells the reader's reason alone: no second alert that opening failed "for
// some unknown reason", and the pipe is not waited on.
TEST_F(OpenImageCommand, ARefusedFileIsOneAlert) {
  const std::filesystem::path data(QRVS_TEST_DATA_DIR);
  const auto folder = std::filesystem::temp_directory_path() / ("qrvs-open-refused-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const struct {
    std::filesystem::path fixture;
    std::uintmax_t cutTo;  // [bytes]
    int cutAtOpening;      // the MRC reader opens the file twice: first to count its sections
  } cuts[] = {{data / "fileformats" / "tiff" / "f32_II.tif", 200, 1},
              {data / "fileformats" / "ser" / "v220_2d.ser", 150, 1},
              {data / "image" / "mrc" / "image.mrc", 1040, 2}};
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.fixture.filename().string());
    const std::filesystem::path copy = folder / c.fixture.filename();
    std::filesystem::copy_file(c.fixture, copy, std::filesystem::copy_options::overwrite_existing);
    int openings = 0;
    const auto before = platform::SetInputFileOpenedHook([&](const std::filesystem::path& opened) {
      if (opened == copy && ++openings == c.cutAtOpening) std::filesystem::resize_file(opened, c.cutTo);
    });
    mCaptured.messages.clear();
    mChosen = copy;
    EXPECT_EQ(OpenImage(), nullptr);
    platform::SetInputFileOpenedHook(before);
    EXPECT_EQ(mCaptured.messages,
              std::vector<std::string>{"The file " + copy.filename().string() + " changed while it was read"});
  }
  for (const char* name : {"pipe.tif", "pipe.mrc"}) {
    SCOPED_TRACE(name);
    const std::filesystem::path pipe = folder / name;
    ASSERT_TRUE(test_files::MakeNamedPipe(pipe));
    test_files::TPipeWatch watch(pipe, std::chrono::seconds(10));
    mCaptured.messages.clear();
    mChosen = pipe;
    EXPECT_EQ(OpenImage(), nullptr);
    EXPECT_FALSE(watch.Released()) << "the reader waited for a writer";
    EXPECT_EQ(mCaptured.messages,
              std::vector<std::string>{"Unable to open the file " + pipe.string() + ": it is not a regular file"});
  }
  std::filesystem::remove_all(folder);
}

// Save Image As names the window and the Info palette after the new file at once; a save that
// fails says "Unable to save" with the reason, as a warning, and leaves the file as it was.
TEST_F(OpenImageCommand, SaveAsRenamesTheInfoAndAFailedSaveWarns) {
  const auto dir = std::filesystem::temp_directory_path() / ("qrvs-save-as-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kTiffFixtures / "u8_II.tif", dir / "old.tif");
  auto* info = new TCursorWindow;
  TCursorWindow* const previousInfo = std::exchange(gCursorWindow, info);
  mChosen = dir / "old.tif";
  TImage* image = OpenImage();
  ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_NE(info->ObjectText().find("old"), std::string::npos) << info->ObjectText();

  mSaveTo = dir / "renamed";
  ASSERT_TRUE(window->HandleCommand(platform::FourChar("svas")));
  ASSERT_TRUE(std::filesystem::exists(dir / "renamed.txt"));
  EXPECT_NE(window->PlatformWindow()->Title().find("renamed"), std::string::npos) << window->PlatformWindow()->Title();
  EXPECT_NE(info->ObjectText().find("renamed"), std::string::npos) << info->ObjectText();

  const std::uintmax_t size = std::filesystem::file_size(dir / "renamed.txt");
  image->mModified = true;
  mCaptured.messages.clear();
  platform::InjectFileErrorForTests(ENOSPC);
  window->HandleCommand(platform::FourChar("save"));
  platform::InjectFileErrorForTests(0);
  EXPECT_EQ(mCaptured.warnings, std::vector<std::string>{"Unable to save renamed.txt: the disk is full"});
  EXPECT_EQ(mCaptured.messages, mCaptured.warnings);
  EXPECT_TRUE(image->mModified);
  EXPECT_EQ(std::filesystem::file_size(dir / "renamed.txt"), size);
  window->Close();
  gCursorWindow = previousInfo;
  DeleteWindow(info);
  std::filesystem::remove_all(dir);
}

// File ▸ Export Image writes the image of the front window as text, leaving it untied.
TEST_F(OpenImageCommand, ExportImageWritesTheFrontWindowsImage) {
  mChosen = kTiffFixtures / "u8_II.tif";
  TImage* image = OpenImage();
  ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
  auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
  ASSERT_NE(window, nullptr);
  const auto dir = std::filesystem::temp_directory_path() / ("qrvs-export-front-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  mSaveTo = dir / "exported";
  ASSERT_TRUE(RunInstalledApplicationCommand(platform::FourChar("fimg")));
  std::ifstream in(dir / "exported.txt");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind('\t', 0), 0u) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), image->mWidth);
  EXPECT_NE(image->mFilePath, (dir / "exported.txt").string());
  window->Close();
  std::filesystem::remove_all(dir);
}

// An MRC file of several sections asks its layout: as a stack it opens in a stack window whose
// arrow keys step through the images, as a volume in a window of its sections; Cancel shows
// nothing.
// The peak list the open panel names comes back as rows of x, y and intensity; Cancel gives none.
TEST_F(OpenImageCommand, PeakListFromTheChosenFile) {
  mChosen = std::filesystem::path(QRVS_TEST_DATA_DIR) / "fileformats" / "peaks" / "five.txt";
  const auto peaks = ReadPeakListFromFile();
  ASSERT_NE(peaks, nullptr) << mCaptured.AllMessages();
  EXPECT_EQ(peaks->mData->mWidth, 3);
  EXPECT_EQ(peaks->mData->mHeight, 5);
  EXPECT_FLOAT_EQ(peaks->Pixels()[3 * 4 + 1], 82.0f);  // y of peak 4: 20.25 · 4 + 1
  mChosen.reset();
  EXPECT_EQ(ReadPeakListFromFile(), nullptr);
}

TEST_F(OpenImageCommand, MRCSectionsOpenByTheLayoutDialog) {
  mChosen = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc" / "mode2_le.mrc";
  for (int layout : {1, 2}) {
    mLayout = layout;
    TImage* image = OpenImage();
    ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
    if (auto* section = dynamic_cast<TSectionImage*>(image)) {
      EXPECT_EQ(section->Volume()->mDepth, 2);
    } else {
      auto* view = dynamic_cast<TStackImage*>(image);
      ASSERT_NE(view, nullptr) << "layout " << layout;
      EXPECT_EQ(view->Stack()->ImageCount(), 2);
    }
    EXPECT_FLOAT_EQ(image->Pixels()[0], -10.0f);
    auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
    ASSERT_NE(window, nullptr);
    window->Close();
  }
  EXPECT_EQ(mDialogs, "ImportMRCOptionImportMRCOption");
  mLayout = 0;
  mCaptured.messages.clear();
  EXPECT_EQ(OpenImage(), nullptr);
  EXPECT_EQ(mCaptured.AllMessages(), "Opening Image Canceled or Failed for some unknown reason");
}

// The scripts' open panel: the same file opens as a stack without the layout dialog.
TEST_F(OpenImageCommand, ImportWithoutTheLayoutQuestionGivesTheStack) {
  mChosen = std::filesystem::path(QRVS_TEST_DATA_DIR) / "image" / "mrc" / "mode2_le.mrc";
  mLayout = 2;  // would answer "volume" if asked
  TOpenedImageFile opened = ImportImage(false);
  EXPECT_EQ(mDialogs, "");
  ASSERT_NE(opened.stack, nullptr) << mCaptured.AllMessages();
  EXPECT_EQ(opened.stack->ImageCount(), 2);
  EXPECT_EQ(opened.volume, nullptr);
  opened = ImportImage();
  EXPECT_EQ(mDialogs, "ImportMRCOption");
  EXPECT_NE(opened.volume, nullptr);
}

// Export Image: a complex image asks for its quantity first (here the phase in degrees), the export
// panel names the file and format (its extension enforced), and the image is written without
// being tied or marked saved. Cancelling the options writes nothing.
TEST(ExportImageCommand, WritesTheChosenQuantityInTheChosenFormat) {
  InstallImageWindowHooks();
  InstallImageFileHooks();
  EXPECT_TRUE(IsInstalledApplicationCommand(platform::FourChar("fimg")));
  const auto dir = std::filesystem::temp_directory_path() / ("qrvs-export-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  bool confirm = true;
  std::string asked;
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer answer;
    if (q.kind == platform::QuestionKind::Dialog && q.layout == "ComplexOutOptions" && q.window) {
      asked += "options ";
      for (int control : {3, 4, 6, 14}) q.window->SetControlValue(platform::QrvsId(control), 0);
      q.window->SetControlValue(platform::QrvsId(5), 1);
      q.window->SetControlValue(platform::QrvsId(15), 1);
      answer.command = platform::FourChar(confirm ? "ok  " : "not!");
    } else if (q.kind == platform::QuestionKind::SavePanel) {
      asked += "panel ";
      answer.file = dir / "wave.dat";
      answer.format = static_cast<int>(std::find(q.formats.begin(), q.formats.end(), "ASCII") - q.formats.begin());
    }
    return answer;
  });
  const float pairs[] = {0.0f, 1.0f, -1.0f, 0.0f};  // i and -1: phases 90 and 180 degrees
  TImage wave(2, 1, pairs, 90.0f, ImageDataType::kComplex32);
  wave.mModified = true;
  EXPECT_TRUE(FileImage(wave));
  EXPECT_EQ(asked, "options panel ");
  std::ifstream in(dir / "wave.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "\t90.000000\t180.000000\n");
  EXPECT_TRUE(wave.mModified);
  EXPECT_FALSE(wave.mHasFile);
  EXPECT_FLOAT_EQ(wave.Pixels()[1], 1.0f);

  confirm = false;
  asked.clear();
  std::filesystem::remove(dir / "wave.txt");
  EXPECT_FALSE(FileImage(wave));
  EXPECT_EQ(asked, "options ");
  EXPECT_FALSE(std::filesystem::exists(dir / "wave.txt"));
  platform::InstallModalResponder(previous);
  std::filesystem::remove_all(dir);
}

// Fourier ▸ FFT of a micrograph written by tifffile (tools/make_lattice_micrograph.py: a lattice
// of 7.3 px and 6.1 px turned by 12°, 1000 counts with counting noise) shows the diffuse
// background as a grey with the lattice's reflections bright on it, and the Image Control palette
// gives the minimum and maximum in the units of the black and white limits it applies:
// ln(1 + |F|²).
TEST_F(OpenImageCommand, TransformOfAMicrographShowsItsBackgroundAndReflections) {
  ASSERT_TRUE(platform::LoadMenuBar());
  auto* control = new TImageControlWindow;
  gImageControlWindow = control;
  mChosen = std::filesystem::path(QRVS_TEST_DATA_DIR) / "imagewindow" / "lattice_micrograph.tif";
  TImage* micrograph = OpenImage();
  ASSERT_NE(micrograph, nullptr) << mCaptured.AllMessages();
  const long n = micrograph->mWidth;
  ASSERT_EQ(n, 128);
  double total = 0;
  for (long i = 0; i < n * n; ++i) total += micrograph->Pixels()[i];
  ASSERT_TRUE(platform::ChooseMenuCommand(platform::FourChar("fft ")));
  platform::DeliverPostedEvents();
  auto* window = dynamic_cast<TImageWindow*>(TWindow::FrontDocumentWindow());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->Image(), micrograph);
  const TImage& transform = *window->Image();
  ASSERT_FALSE(transform.mIsRealSpace);
  ASSERT_TRUE(transform.mContrast == 1.0f && transform.mBrightness == 0.5f);
  // Grey levels under the neutral table (lut[k] = 127 − k), the zero frequency in the middle.
  const auto grey = [&](long h, long k) { return 127 - transform.mOffscreen->At(h + n / 2, k + n / 2); };
  long seen = 0, bright = 0;
  for (const std::uint8_t byte : transform.mOffscreen->mPixels) {
    seen += 127 - byte > 16;
    bright += 127 - byte > 96;
  }
  EXPECT_GT(seen, n * n * 8 / 10) << "the background is lost in black";
  EXPECT_LT(bright, n * n / 100) << "more than the reflections is bright";
  // The first reflections of the lattice, n·b for the reciprocal vectors b1, b2 of a1, a2.
  const double turn = 12 * std::numbers::pi / 180;
  const double a1[2] = {7.3 * std::cos(turn), 7.3 * std::sin(turn)},
               a2[2] = {-6.1 * std::sin(turn), 6.1 * std::cos(turn)};
  const double det = a1[0] * a2[1] - a1[1] * a2[0];
  for (const std::array<double, 2> g :
       {std::array<double, 2>{a2[1] / det, -a2[0] / det}, {-a1[1] / det, a1[0] / det}}) {
    const long h = std::lround(n * g[0]), k = std::lround(n * g[1]);
    int strongest = 0;
    for (long dk = -1; dk <= 1; ++dk)
      for (long dh = -1; dh <= 1; ++dh) strongest = std::max({strongest, grey(h + dh, k + dk), grey(-h - dh, -k - dk)});
    EXPECT_GT(strongest, 96) << "reflection " << h << " " << k;
  }
  // The palette: minimum ≤ black < white ≤ maximum, and the maximum is the zero frequency,
  // ln(1 + (Σ pixels)²).
  ASSERT_EQ(control->Image(), &transform);
  const auto number = [&](int item) { return std::stod(control->GetDialogItemText(item).value_or("nan")); };
  const double minimum = number(20), maximum = number(21), black = number(8), white = number(9);
  EXPECT_LE(minimum, black);
  EXPECT_LT(black, white);
  EXPECT_LE(white, maximum);
  EXPECT_NEAR(maximum, 2 * std::log(total), 1e-3 * maximum);
  EXPECT_FLOAT_EQ(static_cast<float>(black), transform.mBlackLimit);

  micrograph->mModified = false;
  window->Image()->mModified = false;
  window->Close();
  dynamic_cast<TWindow*>(micrograph->GetWindow())->Close();
  gImageControlWindow = nullptr;
  DeleteWindow(control);
}

// An image named to the program (on the command line) opens as File ▸ Open Image… opens the file
// chosen, in a window of its own; a missing one is said once.
TEST_F(OpenImageCommand, AnImageNamedToTheProgramOpensAsOpenImageOpensIt) {
  std::vector<std::string> alerts;
  const platform::ModalResponder fixture = platform::InstallModalResponder({});
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind == platform::QuestionKind::Alert) alerts.push_back(q.text);
    return fixture(q);
  });
  TQuorvalisApp application;
  application.OpenDocuments({kTiffFixtures / "u8_II.tif"});
  auto* window = dynamic_cast<TImageWindow*>(TWindow::FrontDocumentWindow());
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  ASSERT_NE(window, nullptr) << mCaptured.AllMessages();
  EXPECT_EQ(window->Image()->mFilePath, (kTiffFixtures / "u8_II.tif").string());
  window->Close();

  application.OpenDocuments({kTiffFixtures / "missing.mrc"});
  EXPECT_EQ(alerts, std::vector<std::string>{"missing.mrc not found (" + kTiffFixtures.string() + ")"});
  platform::InstallModalResponder(fixture);
}

// A 64 × 64 MRC file (mode 2 float, mode 4 complex float) whose pixels are small but one, which
// is `largest` (complex: `largest` and `imaginary`), written byte by byte as the format lays it out.
void WriteMRCFile(const std::filesystem::path& file, float largest, float imaginary, bool complex) {
  const std::int32_t n = 64;
  std::vector<std::uint8_t> header(1024, 0);
  const auto put = [&](std::size_t at, auto value) { std::memcpy(header.data() + at, &value, sizeof value); };
  put(0, n), put(4, n), put(8, std::int32_t{1}), put(12, std::int32_t{complex ? 4 : 2});
  put(28, n), put(32, n), put(36, std::int32_t{1});
  put(40, 64.0f), put(44, 64.0f), put(48, 1.0f);
  put(64, std::int32_t{1}), put(68, std::int32_t{2}), put(72, std::int32_t{3});
  std::memcpy(header.data() + 208, "MAP ", 4);
  header[212] = header[213] = 0x44;  // little-endian stamp
  std::vector<float> values(static_cast<std::size_t>(n * n * (complex ? 2 : 1)));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7);
  values[100] = largest;
  if (complex) values[101] = imaginary;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
  out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
}

// The type of the save panel's entry that the question opens on.
platform::FourCharCode InitialSaveType(const platform::TModalQuestion& question) {
  return ImageSaveFormats().at(static_cast<std::size_t>(question.format)).type;
}

// Save Image As proposes the format the image's largest value fits, whatever the image is named,
// and names the file with that format's extension: 8-bit TIFF strictly between 200 and 256,
// 16-bit strictly between 256 and 65536, else floating point; complex values (an exit wave, a
// transform) always floating point, the one format that keeps them. Accepting the proposal
// writes an 8-bit file.
TEST_F(OpenImageCommand, SaveAsProposesTheFormatTheLargestValueFits) {
  ASSERT_TRUE(platform::LoadMenuBar());
  const auto dir = std::filesystem::temp_directory_path() / ("qrvs-save-as-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* stem;
    float largest, imaginary;
    bool complex;
    const char* proposed;
  };
  const Case cases[] = {{"peak255", 255.5f, 0, false, "TIF8"},  {"peak300", 300, 0, false, "TF16"},
                        {"peak65535", 65535, 0, false, "TF16"}, {"peak256", 256, 0, false, "TIFF"},
                        {"peak200", 200, 0, false, "TIFF"},     {"peak65536", 65536, 0, false, "TIFF"},
                        {"wave255", 153, 204, true, "TIFF"},   // |153 + 204i| = 255
                        {"wave300", 180, 240, true, "TIFF"}};  // |180 + 240i| = 300
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    mChosen = dir / (std::string(c.stem) + ".mrc");
    WriteMRCFile(*mChosen, c.largest, c.imaginary, c.complex);
    TImage* image = OpenImage();
    ASSERT_NE(image, nullptr) << mCaptured.AllMessages();
    auto* window = dynamic_cast<TImageWindow*>(image->GetWindow());
    ASSERT_NE(window, nullptr);
    const bool accept = std::string(c.stem) == "peak255";
    std::vector<platform::TModalQuestion> panels;
    const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer;
      if (q.kind != platform::QuestionKind::SavePanel) return answer;
      panels.push_back(q);
      if (accept) {
        answer.file = dir / q.defaultName;
        answer.format = q.format;
      }
      return answer;
    });
    EXPECT_TRUE(platform::ChooseMenuCommand(platform::FourChar("svas")));
    platform::DeliverPostedEvents();
    platform::InstallModalResponder(previous);
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].defaultName, std::string(c.stem) + ".tif");
    EXPECT_EQ(InitialSaveType(panels[0]), platform::FourChar(c.proposed));
    if (accept) {
      // One byte a pixel: a float file would hold four.
      ASSERT_TRUE(std::filesystem::exists(dir / "peak255.tif"));
      EXPECT_LT(std::filesystem::file_size(dir / "peak255.tif"), 64u * 64u * 2u);
    }
    image->mModified = false;
    window->Close();
  }
  std::filesystem::remove_all(dir);
}

// The plain Save of an image tied to no file keeps its own rule: 8 or 16 bits only for a name that
// holds ".tif", floating point otherwise; Save As of the same image goes by the values alone.
TEST_F(OpenImageCommand, PlainSaveOfAnUntiedImageProposesByNameAndValues) {
  ASSERT_TRUE(platform::LoadMenuBar());
  struct Case {
    const char* name;
    float largest;
    const char* save;
    const char* saveAs;
  };
  const Case cases[] = {{"peak255", 255.5f, "TIFF", "TIF8"},
                        {"shot.tif", 255.5f, "TIF8", "TIF8"},
                        {"shot.TIF", 4095, "TF16", "TF16"},
                        {"shot.tif", 256, "TIFF", "TIFF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.largest));
    std::vector<float> pixels(16 * 16, 1.0f);
    pixels[5] = c.largest;
    auto* image = new TImage(16, 16, pixels.data());
    image->SetName(c.name);
    auto* window = new TImageWindow(image);
    std::vector<platform::TModalQuestion> panels;
    const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      if (q.kind == platform::QuestionKind::SavePanel) panels.push_back(q);
      return platform::TModalAnswer{};
    });
    for (const char* command : {"save", "svas"}) {
      image->mModified = true;
      EXPECT_TRUE(platform::ChooseMenuCommand(platform::FourChar(command))) << command;
      platform::DeliverPostedEvents();
    }
    platform::InstallModalResponder(previous);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(InitialSaveType(panels[0]), platform::FourChar(c.save));
    EXPECT_EQ(InitialSaveType(panels[1]), platform::FourChar(c.saveAs));
    image->mModified = false;
    window->Close();
  }
}

}  // namespace
