// Stacks shown in real image windows, offscreen: the window holds the stack image, which owns the
// stack; keys step through it, Save writes the whole stack as MRC (never onto the file a stack on
// disk reads), the "ImageStack" menu of the program's resources averages, extracts and saves
// series.

#include "tests/image/ImageTestSupport.h"

#include "image/ImageDisplayHooks.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "app/ui/TTextWindow.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/TiffReader.h"
#include "graph/TGraphWindow.h"
#include "reconstruction/ImageAlignment.h"
#include "platform/EventRecords.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/ReconstructionWindows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace image_test;

namespace {

using platform::FourChar;

class StackWindow : public ::testing::Test {
protected:
  void SetUp() override {
    mDisplay = InstallImageDisplayHooks({});
    mImageSinks = InstallImageHooks({});
    InstallImageHooks(mImageSinks);
    InstallImageWindowHooks();
    TImageDisplayHooks sinks = InstallImageDisplayHooks({});
    sinks.openWindow = [this, open = sinks.openWindow](TImage& image, ImageDisplayMode mode,
                                                       const std::string& title) {
      mShown.push_back(&image);
      return open(image, mode, title);
    };
    InstallImageDisplayHooks(sinks);
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      mAsked.push_back(q);
      if (q.kind == platform::QuestionKind::Dialog) {
        if (q.layout == "ImagestackProcessModeDialog") {
          mPresets.push_back(q.window->GetControlValue(platform::QrvsId(3)));
          if (mChoice != 0) q.window->SetControlValue(platform::QrvsId(3), mChoice);
          return platform::TModalAnswer{1, FourChar(mAccept ? "ok  " : "not!"), {}, 0};
        }
        for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
        return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
      }
      return platform::TModalAnswer{mAnswer, 0, mFile, 0};
    });
    mDir = std::filesystem::temp_directory_path() / ("qrvs_stack_window_" + std::to_string(::getpid()));
    std::filesystem::create_directories(mDir);
  }
  void TearDown() override {
    for (TImage* image : mShown)
      if (auto* window = dynamic_cast<TImageWindow*>(image->GetWindow())) {
        image->mModified = false;
        window->Close();
      }
    platform::InstallModalResponder(mResponder);
    InstallImageDisplayHooks(mDisplay);
    InstallImageHooks(mImageSinks);
    std::filesystem::remove_all(mDir);
  }
  // Four images of width × height whose pixel (x, y) of image z is x + 100 z + values[z].
  static std::unique_ptr<TImageStack> MakeStack(long width, long height, std::vector<float> values) {
    auto stack = std::make_unique<TImageStack>();
    for (std::size_t z = 0; z < values.size(); ++z)
      stack->AddImage(std::make_unique<TImage>(
          ImageOf(width, height, [&](long x, long) { return values[z] + static_cast<float>(x + 100 * z); })));
    stack->mName = "series";
    return stack;
  }
  // Shows the stack; the window's stack image.
  TStackImage* Show(std::unique_ptr<TImageStack> stack) {
    TImageStack* s = stack.get();
    EXPECT_TRUE(TImageStack::Display(stack));
    EXPECT_EQ(stack, nullptr);
    TStackImage* view = s->View();
    EXPECT_NE(view, nullptr);
    EXPECT_NE(dynamic_cast<TImageWindow*>(view->GetWindow()), nullptr);
    return view;
  }
  static TImageWindow* WindowOf(TImage* image) { return dynamic_cast<TImageWindow*>(image->GetWindow()); }
  static platform::TKeyEvent Key(std::uint32_t code) {
    platform::TKeyEvent key;
    key.charCode = code;
    return key;
  }

  TImageDisplayHooks mDisplay;
  TImageHooks mImageSinks;
  platform::ModalResponder mResponder;
  std::vector<platform::TModalQuestion> mAsked;
  std::vector<std::pair<int, std::string>> mFields;
  std::vector<TImage*> mShown;
  int mAnswer = 0;
  int mChoice = 0;      // of the process-mode question: 0 untouched, 1 current image, 2 whole stack
  bool mAccept = true;  // the process-mode question is accepted
  std::vector<int> mPresets;
  std::optional<std::filesystem::path> mFile;
  std::filesystem::path mDir;
};

TEST_F(StackWindow, ArrowsStepAndWrapEachImageKeepingItsOwnDisplay) {
  TStackImage* view = Show(MakeStack(8, 6, {1, 2, 3, 6}));
  TImageStack* stack = view->Stack();
  TImageWindow* window = WindowOf(view);
  ASSERT_EQ(window->Image(), view);
  EXPECT_EQ(view->mObjectType, FourChar("stkI"));
  EXPECT_EQ(view->Pixels()[0], 1);
  // The view writes the shown image's pixels.
  view->Pixels()[2] = 42;
  EXPECT_EQ(stack->GetImage(0)->Pixels()[2], 42);
  view->mContrast = 2.5f;

  EXPECT_TRUE(view->DoKeyDown(Key(28)));  // left on the first image shows the last
  EXPECT_EQ(stack->mCurrentPosition, 3);
  EXPECT_EQ(view->Pixels()[1], 1 + 300 + 6);
  EXPECT_EQ(view->mContrast, 1.0f);
  EXPECT_EQ(view->GetObjectInfoText(), "ImageStack Position 4: \nseries\nWidth=8\nHeight=6\nDepth=4");
  window->DoKeyDown(Key(29));  // through the window: right on the last shows the first
  EXPECT_EQ(stack->mCurrentPosition, 0);
  EXPECT_EQ(view->Pixels()[2], 42);
  EXPECT_EQ(view->mContrast, 2.5f);
  window->DoKeyDown(Key(30));
  window->DoKeyDown(Key(30));
  EXPECT_EQ(stack->mCurrentPosition, 2);
  window->DoKeyDown(Key(31));
  EXPECT_EQ(stack->mCurrentPosition, 1);
  EXPECT_FALSE(view->DoKeyDown(Key('a')));  // other keys are passed on
  EXPECT_EQ(stack->mCurrentPosition, 1);
}

// The survey mode set on the view holds for every image of the stack; a switch an image's
// rendering made by itself (a flat cross-hair area) is not passed on to the next image.
TEST_F(StackWindow, SurveyModeIsTheStacks) {
  TStackImage* view = Show(MakeStack(8, 6, {1, 2, 3, 6}));
  view->SetSurveyMode(SurveyMode::kEntireImage);
  EXPECT_EQ(view->Stack()->mSurveyMode, SurveyMode::kEntireImage);
  EXPECT_TRUE(view->DoKeyDown(Key(29)));
  EXPECT_EQ(view->mSurveyMode, SurveyMode::kEntireImage);
  view->SetSurveyMode(SurveyMode::kCrossHair);
  view->mSurveyMode = SurveyMode::kEntireImage;
  EXPECT_TRUE(view->DoKeyDown(Key(29)));
  EXPECT_EQ(view->mSurveyMode, SurveyMode::kCrossHair);
}

TEST_F(StackWindow, AverageOfTheMenuOpensItsOwnWindow) {
  TStackImage* view = Show(MakeStack(8, 6, {1, 2, 3, 6}));
  // The progress dialog shows each image done, the time left ending at 0, and closes at the end.
  std::vector<std::string> steps;
  bool open = false;
  TImageDisplayHooks sinks = ImageDisplayHooks();
  sinks.openProgress = [&, real = sinks.openProgress](const std::string& title) {
    steps.push_back(title);
    auto show = real(title);
    auto closes = std::shared_ptr<bool>(&open, [](bool* flag) { *flag = false; });
    open = true;
    return TImageDisplayHooks::ProgressStep([&, show, closes](float percent, const std::string& text, double left) {
      show(percent, text, left);
      steps.push_back(std::to_string(static_cast<int>(percent)) + " " + text + (left >= 0 ? "" : " negative"));
      if (percent == 100.0f) {
        EXPECT_EQ(left, 0.0);
      }
    });
  };
  InstallImageDisplayHooks(sinks);
  mAnswer = 2;
  EXPECT_TRUE(view->DoMouseRightClick({3, 3}, kPointerTool));
  EXPECT_FALSE(open);
  EXPECT_EQ(steps, (std::vector<std::string>{"Averaging Image Stack", "25 Processed Image 1 of 4",
                                             "50 Processed Image 2 of 4", "75 Processed Image 3 of 4",
                                             "100 Processed Image 4 of 4"}));
  ASSERT_EQ(mShown.size(), 2u);
  const TImage* average = mShown[1];
  EXPECT_EQ(average->mName, "Average Image From series");
  EXPECT_FLOAT_EQ(average->Pixels()[0], 3.0f + 150.0f);  // (1 + 2 + 3 + 6) / 4 and (0 + 100 + 200 + 300) / 4
  EXPECT_FLOAT_EQ(average->Pixels()[7], 3.0f + 150.0f + 7.0f);
  ASSERT_FALSE(mAsked.empty());
  EXPECT_EQ(mAsked[0].layout, "ImageStack");
  EXPECT_EQ(mAsked[0].buttons.size(), 9u);
}

TEST_F(StackWindow, ExtractOfTheMenuShowsTheBoxOfTheChosenImagesAsANewStack) {
  TStackImage* view = Show(MakeStack(20, 4, {0, 0, 0, 0}));
  auto* window = WindowOf(view);
  window->SetWindowPosition(gImageWindowPosition.h + 10, gImageWindowPosition.v + 300);
  mAnswer = 9;
  mFields = {{3, "10"}, {5, "5"}, {7, "3"}, {8, "1"}, {1, "part"}};
  EXPECT_TRUE(view->DoMouseRightClick({3, 3}, kPointerTool));
  ASSERT_EQ(mShown.size(), 2u);
  auto* part = dynamic_cast<TStackImage*>(mShown[1]);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Stack()->ImageCount(), 3);
  EXPECT_EQ(part->Stack()->mName, "part");
  EXPECT_EQ(part->mWidth, 5);
  EXPECT_EQ(part->mHeight, 4);
  EXPECT_EQ(part->Pixels()[0], 105);  // column 5 of image 1
  EXPECT_EQ(part->Pixels()[4], 109);
  // The dialog started from the whole image and the whole stack.
  const auto dialog = std::find_if(mAsked.begin(), mAsked.end(),
                                   [](const auto& q) { return q.kind == platform::QuestionKind::Dialog; });
  ASSERT_NE(dialog, mAsked.end());
  EXPECT_EQ(dialog->layout, "ExtractStack");
  // The clicked window moved clear of where the next window opens, across but not down.
  long left = 0, top = 0;
  window->GetWindowPosition(&left, &top);
  EXPECT_EQ(left, gImageWindowPosition.h + 100);
  EXPECT_GT(top, gImageWindowPosition.v + 40);
}

TEST_F(StackWindow, SaveWritesTheStackBesideItsFileAsMRC) {
  auto stack = MakeStack(8, 6, {1, 2, 3, 6});
  stack->mFilePath = (mDir / "series.tif").string();
  TStackImage* view = Show(std::move(stack));
  TImageWindow* window = WindowOf(view);
  EXPECT_FALSE(view->mModified);
  // The File menu names what Save writes, enabled once the stack changed.
  ASSERT_TRUE(platform::MenuBarLoaded() || platform::LoadMenuBar());
  window->UpdateCommandStatus(FourChar("save"));
  window->UpdateCommandStatus(FourChar("svas"));
  EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Stack (MRC File)...");
  EXPECT_EQ(platform::MenuCommandText(FourChar("svas")), "Save Stack As (MRC File)...");
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("save")));
  view->Pixels()[0] = -5;
  view->mModified = true;
  window->UpdateCommandStatus(FourChar("save"));
  EXPECT_TRUE(platform::IsMenuCommandEnabled(FourChar("save")));
  {
    TImageWindow plain(new TImage(4, 4));
    plain.UpdateCommandStatus(FourChar("save"));
    EXPECT_EQ(platform::MenuCommandText(FourChar("save")), "Save Image");
    plain.Image()->mModified = false;
  }
  EXPECT_TRUE(window->HandleCommand(FourChar("save")));
  EXPECT_FALSE(view->mModified);
  const auto saved = TImageStack::ReadMRC(mDir / "series.mrc");
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->ImageCount(), 4);
  EXPECT_EQ(saved->GetImage(0)->Pixels()[0], -5);
  EXPECT_EQ(saved->GetImage(3)->Pixels()[1], 307);
  EXPECT_TRUE(mAsked.empty());

  // Save As asks; a cancelled panel writes nothing and keeps the mark.
  view->mModified = true;
  mFile.reset();
  EXPECT_TRUE(window->HandleCommand(FourChar("svas")));
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0].kind, platform::QuestionKind::SavePanel);
  EXPECT_EQ(mAsked[0].text, "Save as MRC File:");
  EXPECT_TRUE(view->mModified);
  mFile = mDir / "copy.dat";
  EXPECT_TRUE(window->HandleCommand(FourChar("svas")));
  EXPECT_FALSE(view->mModified);
  EXPECT_TRUE(std::filesystem::exists(mDir / "copy.mrc"));
  EXPECT_EQ(view->mFilePath, (mDir / "copy.mrc").string());

  // A stack from a DigitalMicrograph file is never saved onto it; Save As still works.
  view->mSourceFormat = SourceFileFormat::kDigitalMicrograph;
  view->mModified = true;
  window->UpdateCommandStatus(FourChar("save"));
  EXPECT_FALSE(platform::IsMenuCommandEnabled(FourChar("save")));
  const auto written = std::filesystem::last_write_time(mDir / "copy.mrc");
  EXPECT_FALSE(view->Save());
  EXPECT_EQ(std::filesystem::last_write_time(mDir / "copy.mrc"), written);
  mFile = mDir / "again.mrc";
  EXPECT_TRUE(view->SaveAs());
  EXPECT_TRUE(std::filesystem::exists(mDir / "again.mrc"));
}

TEST_F(StackWindow, AStackOnDiskStepsFromItsFileAndIsNeverSavedOntoIt) {
  const std::filesystem::path file = mDir / "big.mrc";
  ASSERT_TRUE(MakeStack(8, 6, {1, 2, 3, 6})->Save(file));
  const auto before = std::filesystem::file_size(file);
  MessageCapture messages;
  auto stack = TImageStack::ReadMRC(file, 0);
  ASSERT_NE(stack, nullptr);
  ASSERT_TRUE(stack->mFileBacked);
  TStackImage* view = Show(std::move(stack));
  TImageStack* s = view->Stack();
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_NE(messages.Messages()[0].find("loaded one by one"), std::string::npos);
  view->DoKeyDown(Key(29));
  EXPECT_EQ(view->Pixels()[1], 1 + 100 + 2);
  view->DoKeyDown(Key(28));
  view->DoKeyDown(Key(28));
  EXPECT_EQ(view->Pixels()[1], 1 + 300 + 6);
  EXPECT_EQ(messages.Messages().size(), 1u);  // said once

  // Align, movie and extract cannot be chosen.
  for (int item : {1, 7, 9}) {
    mAnswer = item;
    EXPECT_FALSE(view->DoMouseRightClick({3, 3}, kPointerTool)) << item;
  }
  EXPECT_EQ(mShown.size(), 1u);

  // Save asks for another file instead of writing over the one the stack reads.
  mAsked.clear();
  view->mModified = true;
  mFile = file;
  EXPECT_FALSE(view->Save());
  EXPECT_TRUE(view->mModified);
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0].kind, platform::QuestionKind::SavePanel);
  EXPECT_EQ(std::filesystem::file_size(file), before);
  mFile = mDir / "elsewhere.mrc";
  EXPECT_TRUE(view->Save());
  EXPECT_FALSE(view->mModified);
  const auto copy = TImageStack::ReadMRC(mDir / "elsewhere.mrc");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetImage(2)->Pixels()[1], 1 + 200 + 3);
  // The loop over the file left the shown image as it was.
  EXPECT_EQ(s->mCurrentPosition, 3);
  EXPECT_EQ(view->Pixels()[1], 1 + 300 + 6);
}

// Every value below 2 raised to 2: the operation of the tests of the routes.
bool FloorTwo(TImage& image) {
  image.mData->floor(2.0f);
  return true;
}
bool FloorTwoOfStack(TImageStack& stack) { return stack.floor(2.0f); }

TEST_F(StackWindow, ACommandOnAStackOnDiskAsksWhetherItIsForTheWholeStack) {
  const std::filesystem::path file = mDir / "big.mrc";
  ASSERT_TRUE(MakeStack(4, 2, {-10, 1, 2, 3})->Save(file));
  TStackImage* view = Show(TImageStack::ReadMRC(file, 0));
  TImageWindow* window = WindowOf(view);
  const std::filesystem::path output = mDir / "big_floor.mrc";

  // Cancelled: nothing happens.
  mAccept = false;
  mChoice = 1;
  EXPECT_TRUE(window->ApplyImageOperation(FloorTwo, FloorTwoOfStack, "Floor of "));
  EXPECT_FALSE(std::filesystem::exists(output));
  EXPECT_EQ(mShown.size(), 1u);

  // The image on the screen only: a changed copy in a window of its own.
  mAccept = true;
  EXPECT_TRUE(window->ApplyImageOperation(FloorTwo, FloorTwoOfStack, "Floor of "));
  ASSERT_EQ(mShown.size(), 2u);
  EXPECT_EQ(mShown[1]->mName, "Floor of big");
  EXPECT_EQ(mShown[1]->Pixels()[0], 2);
  EXPECT_EQ(view->Pixels()[0], -10);
  EXPECT_FALSE(std::filesystem::exists(output));

  // Accepted untouched: the whole stack into a new file beside the stack's.
  mChoice = 0;
  EXPECT_TRUE(window->ApplyImageOperation(FloorTwo, FloorTwoOfStack, "Floor of "));
  EXPECT_EQ(mShown.size(), 2u);
  const auto floored = TImageStack::ReadMRC(output);
  ASSERT_NE(floored, nullptr);
  EXPECT_EQ(floored->ImageCount(), 4);
  EXPECT_EQ(floored->GetImage(0)->Pixels()[0], 2);
  EXPECT_EQ(floored->GetImage(3)->Pixels()[3], 306);
  EXPECT_EQ(view->Pixels()[0], -10);  // the stack and the shown image are unchanged
  // Each question starts from the whole stack.
  EXPECT_EQ(mPresets, (std::vector<int>{2, 2, 2}));
}

TEST_F(StackWindow, ACommandOnAStackInMemoryFollowsTheInPlaceSetting) {
  TStackImage* view = Show(MakeStack(4, 2, {-10, 1, 2, 3}));
  TImageWindow* window = WindowOf(view);
  const bool inPlace = TImageWindow::mProcessInPlace;
  TImageWindow::mProcessInPlace = false;
  EXPECT_TRUE(window->ApplyImageOperation(FloorTwo, FloorTwoOfStack, "Floor of "));
  ASSERT_EQ(mShown.size(), 2u);
  auto* result = dynamic_cast<TStackImage*>(mShown[1]);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Stack()->mName, "Floor of series");
  EXPECT_EQ(result->Stack()->ImageCount(), 4);
  EXPECT_EQ(result->Pixels()[0], 2);
  EXPECT_EQ(view->Pixels()[0], -10);

  TImageWindow::mProcessInPlace = true;
  EXPECT_TRUE(window->ApplyImageOperation(FloorTwo, FloorTwoOfStack, "Floor of "));
  TImageWindow::mProcessInPlace = inPlace;
  EXPECT_EQ(mShown.size(), 2u);
  EXPECT_EQ(view->Pixels()[0], 2);
  EXPECT_EQ(view->Stack()->GetImage(1)->Pixels()[0], 101);
  EXPECT_TRUE(mPresets.empty());  // stacks in memory are never asked about
}

TEST_F(StackWindow, AlignOfTheMenuAsksHowThenAlignsTheImagesToTheFirst) {
  // The reconstruction windows install the stack's align item, as at start-up.
  const TImageDisplayHooks kept = ImageDisplayHooks();
  InstallReconstructionWindows();
  // A texture that looks random, moved by whole pixels (periodically) in the second and third image.
  const auto texture = [](long x, long y) {
    std::uint32_t h = static_cast<std::uint32_t>(x & 63) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y & 63) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    return static_cast<float>(h >> 16) / 65536.0f;
  };
  auto stack = std::make_unique<TImageStack>();
  for (const auto& shift : {std::pair{0L, 0L}, std::pair{3L, 2L}, std::pair{-2L, 5L}}) {
    const long dx = shift.first, dy = shift.second;
    stack->AddImage(std::make_unique<TImage>(
        ImageOf(64, 64, [&](long x, long y) { return texture(x - dx + 64, y - dy + 64); })));
  }
  stack->mName = "drift";
  TStackImage* view = Show(std::move(stack));
  gTIERecord.alignmentMethod = AlignmentMethod::kCrossCorrelation;
  mAnswer = 1;
  mFields = {{10, "0.67"}, {8, "300"}};
  view->DoMouseRightClick({3, 3}, kPointerTool);
  const auto dialog = std::find_if(mAsked.begin(), mAsked.end(),
                                   [](const auto& q) { return q.kind == platform::QuestionKind::Dialog; });
  ASSERT_NE(dialog, mAsked.end());
  EXPECT_EQ(dialog->layout, "AlignImageStack");
  EXPECT_EQ(gTIERecord.alignmentMethod, AlignmentMethod::kCrossCorrelation);  // restored
  EXPECT_EQ(gTIERecord.numberOfImages, 3);
  TImageStack* s = view->Stack();
  for (int k = 1; k < 3; ++k) {
    double difference = 0;
    for (long i = 0; i < 64 * 64; ++i) difference += std::abs(s->GetImage(k)->Pixels()[i] - s->GetImage(0)->Pixels()[i]);
    EXPECT_LT(difference / (64 * 64), 0.05) << k;
  }
  // The window shows the aligned pixels.
  view->DoKeyDown(Key(29));
  EXPECT_EQ(view->Pixels()[100], s->GetImage(1)->Pixels()[100]);
  InstallImageDisplayHooks(kept);
}

TEST_F(StackWindow, SeriesAreNumberedFromOneWithThreeDigitsAtLeast) {
  struct Case {
    int index;
    const char* name;
  };
  for (const Case& c : {Case{0, "run_001.raw"}, Case{8, "run_009.raw"}, Case{9, "run_010.raw"},
                        Case{98, "run_099.raw"}, Case{99, "run_100.raw"}, Case{998, "run_999.raw"},
                        Case{999, "run_1000.raw"}})
    EXPECT_EQ(TImageStack::SeriesFileName("/data/run.tif", c.index, ".raw"), std::filesystem::path("/data") / c.name);

  // A complex stack's raw series: 8 bytes a pixel, real and imaginary parts in turn.
  TImageStack complex;
  for (int z = 0; z < 2; ++z)
    complex.AddImage(std::make_unique<TImage>(ComplexImage(3, 2, std::vector<std::complex<float>>(6, {1.0f * z, 2}))));
  ASSERT_TRUE(complex.SaveAsImageSeries(mDir / "c.raw"));
  EXPECT_EQ(std::filesystem::file_size(mDir / "c_001.raw"), 48u);
  std::ifstream in(mDir / "c_002.raw", std::ios::binary);
  float pair[2];
  in.read(reinterpret_cast<char*>(pair), sizeof pair);
  EXPECT_EQ(pair[0], 1.0f);
  EXPECT_EQ(pair[1], 2.0f);

  // TIFF series go through the installed writer as 16-bit files; a failed file stops the series.
  std::vector<std::pair<std::filesystem::path, int>> written;
  TImageHooks sinks = InstallImageHooks({});
  sinks.writeImageFile = [&](const TImage&, const std::filesystem::path& path, std::int32_t format) {
    written.emplace_back(path, format);
    return written.size() < 3;
  };
  InstallImageHooks(sinks);
  auto stack = MakeStack(4, 2, {1, 2, 3, 6});
  MessageCapture messages;
  EXPECT_FALSE(stack->SaveAsTIFFImageSeries(mDir / "t.tif"));
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[2].first, mDir / "t_003.tif");
  EXPECT_EQ(written[2].second, 4);
  EXPECT_EQ(messages.Status().front(), "Saving Image # 1");
  EXPECT_EQ(messages.Status().back(), "IDLE");
}

// A stack shown as graphs plots copies of its values: aligning it rebuilds the graphs (and the
// axes) from the aligned image.
TEST_F(StackWindow, AligningAStackShownAsGraphsRebuildsItsGraphs) {
  const auto bump = [](long x, long centre) { return std::exp(-0.1f * static_cast<float>((x - centre) * (x - centre))); };
  auto stack = std::make_unique<TImageStack>();
  for (long centre : {32L, 36L}) {
    auto image = std::make_unique<TImage>(ImageOf(64, 64, [&](long x, long y) {
      return bump(x, centre) * (1.0f + 0.01f * static_cast<float>(y)) + 0.001f * static_cast<float>((x * 7 + y * 3) % 11);
    }));
    image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
    stack->AddImage(std::move(image));
  }
  TImageStack* s = stack.get();
  ASSERT_TRUE(TImageStack::Display(stack));
  auto* graphs = dynamic_cast<TGraphWindow*>(s->View()->GetWindow());
  ASSERT_NE(graphs, nullptr);
  ASSERT_TRUE(s->SetCurrentPosition(1));
  s->Display();
  EXPECT_FLOAT_EQ(graphs->Graph().YRow(0)[36], s->GetImage(1)->Pixels()[36]);
  ASSERT_TRUE(AlignImageStack(*s, AlignmentMethod::kCrossCorrelation, 0.67f, 0.0f, 300.0f));
  // The second image moved by four columns onto the first; its graph follows.
  EXPECT_NEAR(s->GetImage(1)->Pixels()[32], s->GetImage(0)->Pixels()[32], 0.02f);
  for (long x : {28L, 32L, 36L})
    EXPECT_FLOAT_EQ(graphs->Graph().YRow(0)[x], s->GetImage(1)->Pixels()[x]) << x;
  TImage* view = s->View();
  view->mModified = false;
  std::erase(mShown, view);
  graphs->Close();
}

// The TIFF series through the program's writer: 16-bit files whose grey levels follow the values
// rescaled, whatever the values (not only whole numbers).
TEST_F(StackWindow, TIFFSeriesAreRescaledSixteenBitFiles) {
  InstallImageFileSaving({});
  TImageStack stack;
  for (float scale : {0.001f, 3.5f})
    stack.AddImage(std::make_unique<TImage>(ImageOf(8, 2, [scale](long x, long y) { return scale * static_cast<float>(x + 8 * y) - 0.25f; })));
  ASSERT_TRUE(stack.SaveAsTIFFImageSeries(mDir / "r.tif"));
  for (const char* name : {"r_001.tif", "r_002.tif"}) {
    SCOPED_TRACE(name);
    std::vector<int> formats;
    const auto pages = ReadTiffFilePages(mDir / name, &formats);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(formats, std::vector<int>{4});  // 16-bit grey
    const std::vector<float> levels = Floats(*pages[0]);
    ASSERT_EQ(levels.size(), 16u);
    EXPECT_TRUE(std::is_sorted(levels.begin(), levels.end()));
    EXPECT_EQ(levels.front(), 0.0f);
    EXPECT_EQ(levels.back(), 65535.0f);
  }
}

}  // namespace
