// The series commands from the Reconstruction menu, their dialogs answered as a person would,
// and the aligned-images window they open: stepping, the play loop and its close, the saved
// series and the movie.

#include "tests/image/ImageTestSupport.h"
#include "tests/reconstruction/ui/LatticeSeriesDrift.h"

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/TLogWindow.h"
#include "app/ui/TQuorvalisApp.h"
#include "app/TObjectWindow.h"
#include "app/ui/TWindow.h"
#include "fileformats/ImageFiles.h"
#include "fileformats/TiffReader.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "platform/FormatText.h"
#include "platform/TickClock.h"
#include "platform/ui/Events.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "platform/ui/TextView.h"
#include "reconstruction/ReconstructionArea.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/ReconstructionWindows.h"
#include "reconstruction/ui/TAlignedImagesWindow.h"
#include "reconstruction/ui/TImageSeriesInspectionWindow.h"
#include "reconstruction/ui/TReconstructionAreaWindow.h"
#include "reconstruction/ui/TSeriesRunDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <unistd.h>

namespace {

using platform::FourChar;

// A textured periodic image moved by whole pixels (dx, dy).
TImage Moved(long dx, long dy) {
  return image_test::ImageOf(64, 64, [&](long x, long y) {
    const long u = (x - dx + 64) % 64, v = (y - dy + 64) % 64;
    std::uint32_t h = static_cast<std::uint32_t>(u) * 0x9E3779B1u ^ static_cast<std::uint32_t>(v) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    return static_cast<float>(h >> 20) / 256.0f +
           static_cast<float>(std::cos(2 * std::numbers::pi * 3 * static_cast<double>(u) / 64));
  });
}

class ReconstructionWindows : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() / ("recon_ui_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
    mDisplaySinks = ImageDisplayHooks();
    mHost = ReconstructionHooks();
    InstallImageWindowHooks();
    InstallReconstructionWindows();
    // Keep the aligned-images window the run opens.
    TReconstructionHooks host = ReconstructionHooks();
    host.showAligned = [this](const TIERecord& r, std::vector<std::unique_ptr<TImage>> images) {
      mWindow = new TAlignedImagesWindow(r, std::move(images));
    };
    InstallReconstructionHooks(host);
    // Sinks of its own: a test's hook runs at every event poll.
    mSinks = InstallMessageSinks({[this](std::string_view t) { mMessages.emplace_back(t); },
                                  [this](std::string_view t) { mStatus = std::string(t); }, [this](std::string_view t) { mLog += t; },
                                  [this] {
                                    if (mOnPoll) mOnPoll();
                                  }});
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      mAsked.push_back(q.kind == platform::QuestionKind::Dialog ? q.layout : q.text);
      if (q.kind == platform::QuestionKind::Dialog) {
        TWindow* window = TWindow::FromPlatformWindow(q.window);
        if (auto* dialog = dynamic_cast<TSeriesRunDialog*>(window); dialog != nullptr && !mFirstFile.empty())
          dialog->TakeFirstImage(mFirstFile);
        for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
        for (const auto& [id, value] : mValues) q.window->SetControlValue(platform::QrvsId(id), value);
        return platform::TModalAnswer{1, FourChar(mCancel ? "not!" : "ok  "), {}, 0};
      }
      return platform::TModalAnswer{1, 0, mFile, 0};
    });
    mKeptRecord = gTIERecord;
  }
  void TearDown() override {
    if (mWindow != nullptr) mWindow->Close();
    platform::DeliverPostedEvents();
    platform::InstallModalResponder(mResponder);
    InstallMessageSinks(mSinks);
    InstallReconstructionHooks(mHost);
    InstallImageDisplayHooks(mDisplaySinks);
    gTIERecord = mKeptRecord;
    std::filesystem::remove_all(mDir);
  }
  // TIFF files img_01.tif … of the drifts.
  void WriteSeries(const std::vector<std::pair<long, long>>& drifts) {
    for (std::size_t k = 0; k < drifts.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "img_%02zu.tif", k + 1);
      ASSERT_TRUE(WriteImageFile(Moved(drifts[k].first, drifts[k].second), mDir / name, PrintFileType::kTiffFloat));
    }
  }

  std::filesystem::path mDir;
  std::filesystem::path mFirstFile;
  std::optional<std::filesystem::path> mFile;
  std::map<int, std::string> mFields;
  std::map<int, int> mValues;
  bool mCancel = false;
  std::vector<std::string> mAsked, mMessages;
  std::string mStatus, mLog;
  std::function<void()> mOnPoll;
  TAlignedImagesWindow* mWindow = nullptr;
  TImageDisplayHooks mDisplaySinks;
  TReconstructionHooks mHost;
  TMessageSinks mSinks;
  platform::ModalResponder mResponder;
  TIERecord mKeptRecord;
};

TEST_F(ReconstructionWindows, AlignImageSeriesFromTheMenu) {
  WriteSeries({{0, 0}, {2, 1}, {3, -2}});
  mFirstFile = mDir / "img_01.tif";
  mFields = {{20, "3"}, {41, "1"}, {23, "0.5"}, {5, "2"}};
  ASSERT_TRUE(IsInstalledApplicationCommand(FourChar("algN")));
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("algN")));
  ASSERT_FALSE(mAsked.empty());
  EXPECT_EQ(mAsked[0], "AlignImageSeries");
  ASSERT_NE(mWindow, nullptr);
  EXPECT_EQ(gTIERecord.baseName, "img_");
  EXPECT_EQ(gTIERecord.numberDigits, 1);
  EXPECT_FLOAT_EQ(gTIERecord.sampling, 0.5f);
  EXPECT_EQ(mWindow->ImageLabel(2), "img_03.tif");
  EXPECT_EQ(mWindow->AlignedFileName(2), "img_aligned_03.tif");

  // Stepping stops at the ends.
  EXPECT_TRUE(mWindow->HandleCommand(FourChar("dg02")));
  EXPECT_EQ(mWindow->CurrentImage(), 0);
  mWindow->HandleCommand(FourChar("dg01"));
  mWindow->HandleCommand(FourChar("dg01"));
  mWindow->HandleCommand(FourChar("dg01"));
  EXPECT_EQ(mWindow->CurrentImage(), 2);

  // The series saved beside its files as float TIFF, the last image on the first.
  ASSERT_TRUE(mWindow->SaveAlignedSeries());
  std::unique_ptr<TImage> saved(ImportTiffFile(mDir / "img_aligned_03.tif"));
  std::unique_ptr<TImage> first(ImportTiffFile(mDir / "img_aligned_01.tif"));
  ASSERT_NE(saved, nullptr);
  ASSERT_NE(first, nullptr);
  const auto meanDifference = [](const TImage& a, const TImage& b) {
    double sum = 0;
    for (long i = 0; i < 64 * 64; ++i) sum += std::abs(a.Pixels()[i] - b.Pixels()[i]);
    return sum / (64 * 64);
  };
  // Measured to a few hundredths of a pixel and moved by interpolation: far closer than before.
  EXPECT_LT(meanDifference(*saved, *first), 0.2 * meanDifference(Moved(3, -2), Moved(0, 0))) << mLog;
  EXPECT_NE(saved->Pixels()[5], std::floor(saved->Pixels()[5]));  // not 8-bit grey levels
}

TEST_F(ReconstructionWindows, NumberedNamesFollowTheFileStep) {
  TIERecord r;
  r.baseName = "img_";
  r.extension = ".tif";
  r.numberDigits = 1;
  r.firstNumber = 5;
  r.numberIncrement = 2;
  r.fileFormat = SourceFileFormat::kDigitalMicrograph;
  std::vector<std::unique_ptr<TImage>> images;
  for (int k = 0; k < 3; ++k) images.push_back(std::make_unique<TImage>(Moved(k, 0)));
  mWindow = new TAlignedImagesWindow(r, std::move(images));
  EXPECT_EQ(mWindow->ImageLabel(1), "img_07.tif");
  EXPECT_EQ(mWindow->AlignedFileName(2), "img_aligned_09");  // DigitalMicrograph: raw, no extension
}

TEST_F(ReconstructionWindows, CloseDuringThePlayLoopWaitsForIt) {
  std::vector<std::unique_ptr<TImage>> images;
  for (int k = 0; k < 3; ++k) images.push_back(std::make_unique<TImage>(Moved(k, 0)));
  mWindow = new TAlignedImagesWindow(TIERecord{}, std::move(images));
  mWindow->SetDialogItemText(7, "30");
  int polls = 0;
  TAlignedImagesWindow* window = mWindow;
  mOnPoll = [&] {
    platform::AdvanceTicks(10);
    if (++polls == 8) window->HandleCommand(FourChar("clos"));
  };
  window->HandleCommand(FourChar("dg04"));  // returns once the loop ended and the window closed
  mOnPoll = nullptr;
  EXPECT_EQ(polls, 8);
  mWindow = nullptr;  // closed by the command
  platform::DeliverPostedEvents();
}

TEST_F(ReconstructionWindows, MovieOfTheSeries) {
  std::vector<std::unique_ptr<TImage>> images;
  for (int k = 0; k < 3; ++k) images.push_back(std::make_unique<TImage>(Moved(k, 0)));
  mWindow = new TAlignedImagesWindow(TIERecord{}, std::move(images));
  ASSERT_TRUE(mWindow->SaveMovie(mDir / "series.mov"));
  EXPECT_GT(std::filesystem::file_size(mDir / "series.mov"), 0u);
}

TEST_F(ReconstructionWindows, ImageStackSeriesFromTheMenu) {
  WriteSeries({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  mFirstFile = mDir / "img_01.tif";
  mFields = {{20, "2"}, {41, "2"}};
  TImageStack* shown = nullptr;
  TReconstructionHooks host = ReconstructionHooks();
  host.showStack = [&shown](std::unique_ptr<TImageStack> stack) {
    TImageStack* s = stack.get();
    if (TImageStack::Display(stack)) shown = s;
  };
  InstallReconstructionHooks(host);
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("cStk")));
  EXPECT_EQ(mAsked[0], "CreateImageStack");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->ImageCount(), 2);
  EXPECT_FLOAT_EQ(shown->GetImage(1)->Pixels()[0], Moved(2, 0).Pixels()[0]);  // img_03
  if (TWindow* w = shown->View() != nullptr ? dynamic_cast<TWindow*>(shown->View()->GetWindow()) : nullptr) w->Close();
}

TEST_F(ReconstructionWindows, MissingLastFileKeepsTheDialogOpen) {
  WriteSeries({{0, 0}, {1, 0}});
  mFirstFile = mDir / "img_01.tif";
  mFields = {{20, "5"}, {41, "1"}};
  mCancel = false;
  int asked = 0;
  platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    if (q.kind != platform::QuestionKind::Dialog) return platform::TModalAnswer{1, 0, {}, 0};
    auto* dialog = dynamic_cast<TSeriesRunDialog*>(TWindow::FromPlatformWindow(q.window));
    if (dialog != nullptr && asked++ == 0) dialog->TakeFirstImage(mFirstFile);
    for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
    // First OK is refused (img_05 missing); then Cancel.
    return platform::TModalAnswer{1, FourChar(asked == 1 ? "ok  " : "not!"), {}, 0};
  });
  RunInstalledApplicationCommand(FourChar("algN"));
  ASSERT_FALSE(mMessages.empty());
  EXPECT_EQ(mMessages.back(), "The last file img_05.tif does not exist! Error in the number (5) of images?");
  EXPECT_EQ(mWindow, nullptr);
}

// In a fresh session no Log is open: Align Image Series opens it before it reports, and every
// image's shift is there afterwards. A run longer than the Log's height ends with its last line,
// here the error that the shifts file could not be written, in view; a reader who scrolled back
// stays where they were while the next run reports.
TEST_F(ReconstructionWindows, AlignImageSeriesLeavesItsShiftsInTheLogAndItsLastLineInView) {
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  ASSERT_EQ(gLogWindow, nullptr);
  std::vector<std::pair<long, long>> drifts;
  for (long k = 0; k < 11; ++k) drifts.emplace_back(k % 3, -(k % 4));
  WriteSeries(drifts);
  mFirstFile = mDir / "img_01.tif";
  mFields = {{20, "11"}, {41, "1"}, {23, "0.5"}, {5, "2"}};
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("algN")));
  ASSERT_NE(gLogWindow, nullptr);
  const auto shiftLines = [](const std::string& log) {
    std::vector<long> images;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      long k = 0;
      float dx = 0, dy = 0;
      if (std::sscanf(line.c_str(), "Shift of image # %ld is (%f , %f) pixels", &k, &dx, &dy) == 3) images.push_back(k);
    }
    return images;
  };
  EXPECT_EQ(shiftLines(gLogWindow->Text()), (std::vector<long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}))
      << gLogWindow->Text();
  if (mWindow != nullptr) mWindow->Close();
  mWindow = nullptr;

  // Sixty images, and a folder in the way of the shifts file.
  drifts.clear();
  for (long k = 0; k < 60; ++k) drifts.emplace_back(k % 3, -(k % 4));
  WriteSeries(drifts);
  std::filesystem::create_directory(mDir / "img_ImageShifts.txt");
  mFields = {{20, "60"}, {41, "1"}, {23, "0.5"}, {5, "2"}};
  mValues = {{30, 1}};
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("algN")));
  platform::DeliverPostedEvents();
  platform::TTextView* view = gLogWindow->TextView();
  ASSERT_NE(view, nullptr);
  const std::string text = gLogWindow->Text();
  const std::string last = text.substr(text.rfind('\n', text.size() - 2) + 1);
  EXPECT_EQ(last.rfind("ERROR: Trying to Save Image Shifts to File: img_ImageShifts.txt", 0), 0u) << last;
  EXPECT_EQ(shiftLines(text).size(), 71u);
  EXPECT_TRUE(view->ShowsEnd());
  if (mWindow != nullptr) mWindow->Close();
  mWindow = nullptr;

  // The reader pages back through the text; the next run's lines arrive below.
  for (int page = 0; page < 2; ++page) platform::PostKey(*gLogWindow->PlatformWindow(), 11);  // Page Up
  platform::DeliverPostedEvents();
  ASSERT_FALSE(view->ShowsEnd());
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("algN")));
  platform::DeliverPostedEvents();
  EXPECT_EQ(shiftLines(gLogWindow->Text()).size(), 131u);
  EXPECT_FALSE(view->ShowsEnd());
  application.reset();
  EXPECT_EQ(gLogWindow, nullptr);
}

TEST_F(ReconstructionWindows, InspectionStepsThroughAStack) {
  TIERecord r;
  r.imageStack = std::make_unique<TImageStack>();
  for (int k = 0; k < 3; ++k) r.imageStack->AddImage(std::make_unique<TImage>(Moved(k, 0)));
  r.baseName = "series";
  r.extension = ".mrc";
  r.numberOfImages = 2;
  r.firstNumber = 1;  // the first image used is the second of the file
  r.allocateArrays(2);
  TImageSeriesInspectionWindow window(&r);
  EXPECT_EQ(window.ImageLabel(0), "series.mrc #2");
  ASSERT_NE(window.ShownSeriesImage(), nullptr);
  EXPECT_FLOAT_EQ(window.ShownSeriesImage()->Pixels()[0], Moved(1, 0).Pixels()[0]);
  window.DoDialogCommand(FourChar("dg19"));
  EXPECT_EQ(window.CurrentImage(), 1);
  EXPECT_FLOAT_EQ(window.ShownSeriesImage()->Pixels()[0], Moved(2, 0).Pixels()[0]);
  window.DoDialogCommand(FourChar("dg19"));
  EXPECT_EQ(window.CurrentImage(), 1);
  window.DoDialogCommand(FourChar("dg17"));
  EXPECT_FALSE(window.ShowsRealSpace());
  window.DoDialogCommand(FourChar("dg16"));
  EXPECT_TRUE(window.ShowsRealSpace());
  // A series whose first file is missing opens without an image and draws nothing.
  TIERecord missing;
  missing.folderPath = mDir.string();
  missing.baseName = "none_";
  missing.numberOfImages = 2;
  TImageSeriesInspectionWindow empty(&missing);
  EXPECT_EQ(empty.ShownSeriesImage(), nullptr);
  empty.Draw();
}

// A series of n images shifted along x, held in the record's stack, as the area window takes it.
void FillAreaSeries(TIERecord& r, int n) {
  r.imageStack = std::make_unique<TImageStack>();
  for (int k = 0; k < n; ++k) r.imageStack->AddImage(std::make_unique<TImage>(Moved(k, 0)));
  r.baseName = "series";
  r.extension = ".mrc";
  r.allocateArrays(n);
}

// A focus file holding a focus that is not a finite number is refused whole, with the value named;
// the window and the record keep their foci.
TEST_F(ReconstructionWindows, AreaWindowRefusesAFocusFileWithAValueNotFinite) {
  TIERecord r;
  FillAreaSeries(r, 3);
  const float before = r.perImage[1].foundFocus;
  std::ofstream(mDir / "focus.txt") << "-2400 nan -2360\n";
  TReconstructionAreaWindow window(&r);
  mMessages.clear();
  EXPECT_FALSE(window.ReadFocusFile(mDir / "focus.txt"));
  EXPECT_EQ(mMessages, std::vector<std::string>{"Focus value 2 of the focus file is nan, not a finite number"});
  EXPECT_FLOAT_EQ(window.FocusValue(1), before);
  EXPECT_FLOAT_EQ(r.perImage[1].foundFocus, before);
  EXPECT_FALSE(r.useCustomFocii);
}

// With the images' own foci in use, stepping to another image with a focus that is no number
// says why and keeps the image and its focus, so that what was typed is not lost.
TEST_F(ReconstructionWindows, AreaWindowKeepsTheImageWhileItsFocusIsNoNumber) {
  TIERecord r;
  FillAreaSeries(r, 3);
  std::ofstream(mDir / "focus.txt") << "-2400 -2380 -2360\n";
  TReconstructionAreaWindow window(&r);
  ASSERT_TRUE(window.ReadFocusFile(mDir / "focus.txt"));
  const struct {
    const char* typed;
    const char* said;
  } cases[] = {{"-2,5", "\"-2,5\" is not a number: type a decimal point (-2.5)"},
               {"1.5e", "\"1.5e\" is not a number"},
               {"", "The focus must be a number of Å"},
               {"1e30", "The focus must be a number of Å"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    window.SetDialogItemText(20, c.typed);
    mMessages.clear();
    window.DoDialogCommand(FourChar("dg19"));
    EXPECT_EQ(mMessages, std::vector<std::string>{c.said});
    EXPECT_EQ(window.CurrentImage(), 0);
    EXPECT_EQ(window.GetDialogItemText(20).value_or(""), c.typed);
    EXPECT_FLOAT_EQ(window.FocusValue(0), -2400.0f);
  }
  window.SetDialogItemText(20, "-2410");
  window.DoDialogCommand(FourChar("dg19"));
  EXPECT_EQ(window.CurrentImage(), 1);
  EXPECT_FLOAT_EQ(window.FocusValue(0), -2410.0f);
}

// A file larger than any focus file is refused from its size, unread, said once.
TEST_F(ReconstructionWindows, AreaWindowRefusesAFileTooLargeToBeAFocusFile) {
  TIERecord r;
  FillAreaSeries(r, 3);
  const float before = r.perImage[1].foundFocus;
  { std::ofstream make(mDir / "focus.txt"); }
  std::filesystem::resize_file(mDir / "focus.txt", kFocusFileKind.limitBytes + 1);  // sparse: nothing written
  TReconstructionAreaWindow window(&r);
  mMessages.clear();
  EXPECT_FALSE(window.ReadFocusFile(mDir / "focus.txt"));
  EXPECT_EQ(mMessages, std::vector<std::string>{"The file focus.txt is too large to be a focus file (1048577 bytes)"});
  EXPECT_FLOAT_EQ(window.FocusValue(1), before);
}

// "Reconstruction area only" (34) is offered at opening, where the reconstruction area is current,
// and whenever the pop-up makes it current again; never for the comparison or vacuum area.
TEST_F(ReconstructionWindows, AreaWindowOffersReconstructionAreaOnlyForThatArea) {
  TIERecord r;
  FillAreaSeries(r, 2);
  TReconstructionAreaWindow window(&r);
  const auto offered = [&window] { return window.PlatformWindow()->IsControlEnabled(platform::QrvsId(34)); };
  EXPECT_EQ(window.GetControlValue(31), 1);
  EXPECT_TRUE(offered());
  struct Case {
    int area;
    bool offered;
  };
  for (const Case c : {Case{2, false}, Case{3, false}, Case{1, true}, Case{3, false}, Case{1, true}}) {
    window.SetControlValue(31, c.area);
    EXPECT_TRUE(window.DoDialogCommand(FourChar("dg31")));
    EXPECT_EQ(offered(), c.offered) << "area " << c.area;
  }
}

TEST_F(ReconstructionWindows, AreaWindowWritesBackOnOkOnly) {
  TIERecord r;
  FillAreaSeries(r, 4);
  const FRect reconstruction = r.reconstructionRect;
  std::ofstream(mDir / "focus.txt") << "-2400 -2380\n-2360\n";
  {
    // Cancel: the typed area and the stepped focus are dropped; the focus file and the switch stay.
    TReconstructionAreaWindow window(&r);
    window.SetControlValue(31, 1);
    window.SetDialogItemText(14, "100");
    window.SetDialogItemText(15, "50");
    EXPECT_TRUE(window.DoDialogCommand(FourChar("dg33")));
    // 100 wide is held to the 64-pixel image; 50 high is centred: rows 7 to 57.
    EXPECT_EQ(window.Area(1), (FRect{7 / 64.0f, 0, 57 / 64.0f, 1}));
    ASSERT_TRUE(window.ReadFocusFile(mDir / "focus.txt"));
    EXPECT_FLOAT_EQ(window.FocusValue(2), -2360.0f);
    window.DoDialogCommand(FourChar("dg19"));
    EXPECT_EQ(window.CurrentImage(), 1);
  }
  EXPECT_EQ(r.reconstructionRect, reconstruction);
  EXPECT_TRUE(r.useCustomFocii);
  EXPECT_FLOAT_EQ(r.perImage[1].foundFocus, -2380.0f);
  EXPECT_FLOAT_EQ(r.perImage[3].foundFocus, r.perImage[3].startingFocus);  // the file held three
  {
    // OK: a whole-image comparison area and a typed reconstruction area reach the record.
    TReconstructionAreaWindow window(&r);
    window.SetControlValue(31, 2);
    window.DoDialogCommand(FourChar("dg31"));
    window.DoDialogCommand(FourChar("dg06"));
    window.SetControlValue(31, 1);
    window.DoDialogCommand(FourChar("dg31"));
    window.SetDialogItemText(14, "0");  // held to one pixel
    window.SetDialogItemText(15, "9999");  // held to the image
    window.DoDialogCommand(FourChar("dg33"));
    window.CollectDialogInput();
  }
  EXPECT_EQ(r.alignmentRect, (FRect{0, 0, 1, 1}));
  EXPECT_EQ(r.reconstructionRect.top, 0.0f);
  EXPECT_EQ(r.reconstructionRect.bottom, 1.0f);
  EXPECT_NEAR(r.reconstructionRect.right - r.reconstructionRect.left, 1.0f / 64, 1e-6);
}

// The mouse tools of the area window, driven by the mouse: pan and zoom about the pane's centre
// (Shift by 2, Option out), the rectangle tool's drag with the size fields, its plain click, the
// adjust tool's move, and the areas written back on OK.
// Over the image pane each tool shows its own cursor, elsewhere the arrow.
TEST_F(ReconstructionWindows, AreaWindowCursorsFollowTheTool) {
  TIERecord r;
  r.imageStack = std::make_unique<TImageStack>();
  for (int k = 0; k < 2; ++k) r.imageStack->AddImage(std::make_unique<TImage>(Moved(k, 0)));
  r.allocateArrays(2);
  TReconstructionAreaWindow window(&r);
  window.DoUpdate();
  platform::TPlatformWindow& w = *window.PlatformWindow();
  const platform::Rect pane = w.ControlBounds(platform::QrvsId(3));
  const platform::Point inside{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  const platform::Point outside{pane.right + 5, pane.top};
  struct TCase {
    int button;
    platform::Point where;
    platform::CursorShape shape;
  };
  const TCase cases[] = {{7, inside, platform::CursorShape::SizeAll},   {8, inside, platform::CursorShape::Cross},
                         {9, inside, platform::CursorShape::ZoomIn},    {10, inside, platform::CursorShape::OpenHand},
                         {10, outside, platform::CursorShape::Arrow},   {8, outside, platform::CursorShape::Arrow}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.button);
    w.ClickControl(platform::QrvsId(c.button));
    platform::PostMouseMove(w, c.where);
    platform::DeliverPostedEvents();
    window.SelectCursor();
    EXPECT_EQ(w.Cursor(), c.shape);
  }
  // Choosing a tool shows its cursor at once.
  w.ClickControl(platform::QrvsId(9));
  EXPECT_EQ(w.Cursor(), platform::CursorShape::ZoomIn);
}

TEST_F(ReconstructionWindows, AreaWindowMouseTools) {
  TIERecord r;
  r.imageStack = std::make_unique<TImageStack>();
  for (int k = 0; k < 2; ++k) r.imageStack->AddImage(std::make_unique<TImage>(Moved(k, 0)));
  r.baseName = "series";
  r.extension = ".mrc";
  r.allocateArrays(2);
  TReconstructionAreaWindow window(&r);
  window.DoUpdate();
  platform::TPlatformWindow& w = *window.PlatformWindow();
  const platform::Rect pane = w.ControlBounds(platform::QrvsId(3));
  const platform::Point centre{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
  auto drag = [&](platform::Point from, std::vector<platform::Point> path, platform::TModifiers keys = {}) {
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(w, from, platform::MouseButton::Primary, keys);
    for (platform::Point p : path) platform::PostMouseMove(w, p, keys);
    platform::PostMouseUp(w, path.empty() ? from : path.back(), platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  };
  // The 64 × 64 image fitted into the pane, centred.
  const double scale = std::min(pane.right - pane.left, pane.bottom - pane.top) / 64.0;
  EXPECT_EQ(window.DisplayRect().left, centre.h - int(64 * scale) / 2);
  auto at = [&](double x, double y) {  // the window point of image pixel (x, y)
    return platform::Point{window.DisplayRect().left + int(std::lround(x * scale)),
                           window.DisplayRect().top + int(std::lround(y * scale))};
  };

  // Pan 30 pixels right; Shift-zoom in by 2 keeps the image point under the pane's centre, so the
  // display centre moves to 60 right of it; Option-Shift zooms back.
  w.ClickControl(platform::QrvsId(10));
  EXPECT_EQ(window.CurrentTool(), 3);
  drag(centre, {{centre.h + 10, centre.v}, {centre.h + 30, centre.v}});
  EXPECT_EQ(window.DisplayCentre().h, centre.h + 30);
  EXPECT_TRUE(w.IsControlEnabled(platform::QrvsId(13)));
  w.ClickControl(platform::QrvsId(9));
  platform::TModifiers shift;
  shift.shift = true;
  drag({centre.h - 50, centre.v + 20}, {}, shift);
  EXPECT_FLOAT_EQ(window.Magnification(), 2.0f);
  EXPECT_EQ(window.DisplayCentre().h, centre.h + 60);
  EXPECT_EQ(window.DisplayRect().right - window.DisplayRect().left, 2 * int(64 * scale * 2) / 2);
  platform::TModifiers optionShift = shift;
  optionShift.option = true;
  drag(centre, {}, optionShift);
  EXPECT_FLOAT_EQ(window.Magnification(), 1.0f);
  EXPECT_EQ(window.DisplayCentre().h, centre.h + 30);
  window.DoDialogCommand(FourChar("dg13"));
  EXPECT_EQ(window.DisplayCentre().h, centre.h);
  EXPECT_FALSE(w.IsControlEnabled(platform::QrvsId(13)));

  // The rectangle tool on the comparison area: image pixels (16, 8) to (48, 40); the size fields
  // follow.
  w.ClickControl(platform::QrvsId(8));
  window.SetControlValue(31, 2);
  window.DoDialogCommand(FourChar("dg31"));
  drag(at(16, 8), {at(30, 20), at(48, 40)});
  EXPECT_NEAR(window.Area(2).left, 0.25, 0.01);
  EXPECT_NEAR(window.Area(2).top, 0.125, 0.01);
  EXPECT_NEAR(window.Area(2).right, 0.75, 0.01);
  EXPECT_NEAR(window.Area(2).bottom, 0.625, 0.01);
  EXPECT_EQ(window.GetDialogItemText(14).value_or(""), "32");
  EXPECT_EQ(window.GetDialogItemText(15).value_or(""), "32");
  EXPECT_EQ(window.GetControlValue(5), 1);

  // The adjust tool moves it 8 image pixels right, inside the image.
  w.ClickControl(platform::QrvsId(7));
  drag(at(32, 24), {at(36, 24), at(40, 24)});
  EXPECT_NEAR(window.Area(2).left, 24 / 64.0, 0.01);
  EXPECT_NEAR(window.Area(2).right, 56 / 64.0, 0.01);
  EXPECT_NEAR(window.Area(2).bottom - window.Area(2).top, 0.5, 0.01);

  // Plain clicks with the rectangle tool: the vacuum area becomes the centred fifth, the
  // reconstruction area the whole image.
  w.ClickControl(platform::QrvsId(8));
  window.SetControlValue(31, 3);
  window.DoDialogCommand(FourChar("dg31"));
  drag(at(10, 10), {});
  EXPECT_EQ(window.Area(3), (FRect{0.4f, 0.4f, 0.6f, 0.6f}));
  window.SetControlValue(31, 1);
  window.DoDialogCommand(FourChar("dg31"));
  drag(at(20, 20), {at(40, 30)});
  EXPECT_NEAR(window.Area(1).right - window.Area(1).left, 20 / 64.0, 0.01);
  drag(at(5, 50), {});
  EXPECT_EQ(window.Area(1), (FRect{0, 0, 1, 1}));
  EXPECT_EQ(window.GetControlValue(6), 1);

  // The Fourier view takes no rectangle tool.
  window.SetControlValue(17, 1);
  window.DoDialogCommand(FourChar("dg17"));
  EXPECT_FALSE(w.IsControlEnabled(platform::QrvsId(8)));
  window.SetControlValue(16, 1);
  window.DoDialogCommand(FourChar("dg16"));
  EXPECT_TRUE(w.IsControlEnabled(platform::QrvsId(8)));

  window.CollectDialogInput();
  EXPECT_NEAR(r.alignmentRect.left, 24 / 64.0, 0.01);
  EXPECT_EQ(r.normalizationRect, (FRect{0.4f, 0.4f, 0.6f, 0.6f}));
  EXPECT_EQ(r.reconstructionRect, (FRect{0, 0, 1, 1}));
}

// A focal series of a two-column cell (a rectangular 3.6 × 5.1 Å one, or a square 4 or 3.905 Å
// one, each with its second column at the centre) written by numpy when the test runs
// (tools/make_lattice_focal_series.py): eleven images in steps of 40 Å from −240 Å (or −200 Å),
// 0.2 Å per pixel, 300 kV, 1 % noise. Reconstruction ▸ Align Image Series… by phase correlation
// with the dialog's other defaults, the box "Neighbours differ by the focus step" ticked (40 Å)
// and not: every image is placed within half a pixel of its drift against the first, and the
// focus weighting changes the shifts measured. Drifts beyond half the cell put the peak of the
// centre column's pseudo-translation nearer zero than the drift, and a lattice whose contrast
// lies mostly in one set of reflections correlates half a cell along an axis nearly as strongly
// as at the drift: a periodic specimen's drift is found modulo a lattice vector of the crystal (a
// whole cell along each axis), never half a cell or half a diagonal off, and the Log says where
// the series cannot tell; a vacancy tells, and every image lies at its drift. A series without
// drift stays within about a tenth of a pixel.
struct TSeriesDriftCase {
  const char* name;
  std::array<std::pair<float, float>, 11> drift;  // (dx, dy) of images 1 … 11 [pixels]
  int seed;
  const char* cell = "3.6,5.1";  // a, b [Å]
  const char* columns = "1,0.5";
  bool moduloCell = false;  // whether a place a whole cell from the drift counts as found
  int size = 128;
  int firstFocus = -240;  // [Å]
  bool vacancy = false;
};

class AlignedLatticeSeries : public ReconstructionWindows, public testing::WithParamInterface<TSeriesDriftCase> {
protected:
  // The shift of every image against the first, as the Log gives it (each image is measured
  // against its neighbour already aligned).
  std::vector<std::pair<float, float>> Align(bool focusStep) {
    mLog.clear();
    mFirstFile = mDir / "lattice" / "lattice_001.tif";
    mFields = {{20, "11"}, {41, "1"}, {23, "0.2"}, {5, "2"}, {7, "40"}, {8, "300"}};
    mValues = {{6, focusStep ? 1 : 0}};
    if (mWindow != nullptr) mWindow->Close();
    mWindow = nullptr;
    EXPECT_TRUE(RunInstalledApplicationCommand(FourChar("algN")));
    EXPECT_EQ(gTIERecord.alignWithFocusStep, focusStep);
    std::vector<std::pair<float, float>> drift;
    std::istringstream lines(mLog);
    for (std::string line; std::getline(lines, line);) {
      long k = 0;
      float dx = 0, dy = 0;
      if (std::sscanf(line.c_str(), "Shift of image # %ld is (%f , %f) pixels", &k, &dx, &dy) == 3)
        drift.emplace_back(dx, dy);
    }
    return drift;
  }
};

TEST_P(AlignedLatticeSeries, EveryImageLiesWithinHalfAPixelOfItsDrift) {
  const TSeriesDriftCase& c = GetParam();
  const std::string python = QRVS_NUMPY_PYTHON;
  ASSERT_FALSE(python.empty()) << "numpy and tifffile are needed (scripts/install-deps installs them)";
  std::string drift;
  for (const auto& [x, y] : c.drift) drift += platform::FormatText("%g,%g ", x, y);
  const std::string command =
      python + " " + QRVS_TOOLS_DIR "/make_lattice_focal_series.py " + (mDir / "lattice").string() +
      platform::FormatText(
          " --size %d --noise 0.01 --cell %s --columns %s "
          "--first-focus %d --seed %d --drift \"%s\"%s",
          c.size, c.cell, c.columns, c.firstFocus, c.seed, drift.c_str(), c.vacancy ? " --vacancy" : "");
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  float cell[2] = {0, 0};
  ASSERT_EQ(std::sscanf(c.cell, "%f,%f", &cell[0], &cell[1]), 2);
  for (float& side : cell) side /= 0.2f;  // [pixels]
  bool still = true;
  for (const auto& [x, y] : c.drift) still = still && x == 0 && y == 0;
  std::vector<std::pair<float, float>> found[2];
  for (const bool focusStep : {true, false}) {
    SCOPED_TRACE(focusStep ? "focus step" : "no focus step");
    found[focusStep ? 1 : 0] = Align(focusStep);
    const auto& f = found[focusStep ? 1 : 0];
    ASSERT_EQ(f.size(), 11u) << mLog;
    float largest = 0;
    bool offByCell = false;
    for (std::size_t k = 0; k < 11; ++k) {
      SCOPED_TRACE(platform::FormatText("image %d", int(k + 1)));
      float ex = f[k].first - (c.drift[k].first - c.drift[0].first);
      float ey = f[k].second - (c.drift[k].second - c.drift[0].second);
      if (c.moduloCell) {
        const float cx = lattice_series::ModuloCell(ex, cell[0]), cy = lattice_series::ModuloCell(ey, cell[1]);
        offByCell = offByCell || cx != ex || cy != ey;
        ex = cx, ey = cy;
      }
      // Without drift an image moves by the noise of the measures before it: a hundredth of a
      // pixel or two each, at Gaussian focus (little contrast) a few.
      EXPECT_LT(std::fabs(ex), still ? 0.1f : 0.5f) << f[k].first << ", " << f[k].second;
      EXPECT_LT(std::fabs(ey), still ? 0.1f : 0.5f) << f[k].first << ", " << f[k].second;
      largest = std::max({largest, std::fabs(ex), std::fabs(ey)});
    }
    // An image a whole cell off is one the series could not place: the Log says so.
    if (offByCell) {
      EXPECT_NE(mLog.find("may lie a lattice translation"), std::string::npos) << mLog;
    }
    std::printf("%s, %s: largest shift error %.3f px\n", c.name, focusStep ? "focus step" : "no focus step",
                double(largest));
  }
  if (!still) {
    EXPECT_NE(found[0], found[1]);
  }
}

const auto kSeriesCaseName = [](const testing::TestParamInfo<TSeriesDriftCase>& info) {
  return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(NoDrift, AlignedLatticeSeries, testing::Values(TSeriesDriftCase{"none", {}, 20261217}),
                         kSeriesCaseName);
INSTANTIATE_TEST_SUITE_P(
    WholePixelDrift, AlignedLatticeSeries,
    testing::Values(TSeriesDriftCase{
        "whole",
        {{{0, 0}, {2, -3}, {-4, 1}, {3, 4}, {-1, -4}, {4, 2}, {-3, -2}, {1, 3}, {-2, 4}, {4, -1}, {-4, -3}}},
        11}),
    kSeriesCaseName);
using lattice_series::RandomDrift;
// Sub-pixel drifts within ±8 and ±10 pixels, two seeds each, on both cells.
INSTANTIATE_TEST_SUITE_P(
    RectangleLargeDrift, AlignedLatticeSeries,
    testing::Values(TSeriesDriftCase{"rectangle_eight", RandomDrift(8, 31), 41, "3.6,5.1", "1,0.5", true},
                    TSeriesDriftCase{"rectangle_eight_seed", RandomDrift(8, 32), 42, "3.6,5.1", "1,0.5", true},
                    TSeriesDriftCase{"rectangle_ten", RandomDrift(10, 33), 43, "3.6,5.1", "1,0.5", true},
                    TSeriesDriftCase{"rectangle_ten_seed", RandomDrift(10, 34), 44, "3.6,5.1", "1,0.5", true}),
    kSeriesCaseName);
INSTANTIATE_TEST_SUITE_P(
    CentredLargeDrift, AlignedLatticeSeries,
    testing::Values(TSeriesDriftCase{"centred_eight", RandomDrift(8, 35), 45, "4,4", "1,0.5", true},
                    TSeriesDriftCase{"centred_eight_seed", RandomDrift(8, 36), 46, "4,4", "1,0.5", true},
                    TSeriesDriftCase{"centred_ten", RandomDrift(10, 37), 47, "4,4", "1,0.5", true},
                    TSeriesDriftCase{"centred_ten_seed", RandomDrift(10, 38), 48, "4,4", "1,0.5", true}),
    kSeriesCaseName);
// The square cell of two columns of weights 1 and 0.6 from −200 Å: its contrast lies mostly in the
// reflections of the centred pseudo-lattice.
constexpr const char* kSquare = "3.905,3.905";
INSTANTIATE_TEST_SUITE_P(SquareNoDrift, AlignedLatticeSeries,
                         testing::Values(TSeriesDriftCase{"square", {}, 61, kSquare, "1,0.6", false, 128, -200},
                                         TSeriesDriftCase{"square_wide", {}, 61, kSquare, "1,0.6", false, 256, -200}),
                         kSeriesCaseName);
INSTANTIATE_TEST_SUITE_P(
    SquareDrift, AlignedLatticeSeries,
    testing::Values(TSeriesDriftCase{"square_five", RandomDrift(5, 102), 62, kSquare, "1,0.6", true, 128, -200},
                    TSeriesDriftCase{"square_eight", RandomDrift(8, 103), 63, kSquare, "1,0.6", true, 128, -200},
                    TSeriesDriftCase{"square_twelve", RandomDrift(12, 104), 64, kSquare, "1,0.6", true, 128, -200}),
    kSeriesCaseName);
INSTANTIATE_TEST_SUITE_P(SquareWideDrift, AlignedLatticeSeries,
                         testing::Values(TSeriesDriftCase{"square_wide_five", RandomDrift(5, 102), 65, kSquare, "1,0.6",
                                                          true, 256, -200}),
                         kSeriesCaseName);
INSTANTIATE_TEST_SUITE_P(
    CentredFromFocus, AlignedLatticeSeries,
    testing::Values(TSeriesDriftCase{"centred_eight_first", RandomDrift(8, 105), 66, "4,4", "1,0.5", true, 128, -200},
                    TSeriesDriftCase{"centred_ten_first", RandomDrift(10, 106), 67, "4,4", "1,0.5", true, 128, -200}),
    kSeriesCaseName);
// The square cell with its column nearest the field's centre missing: the vacancy tells the
// lattice's places apart, and every image lies at its drift itself.
INSTANTIATE_TEST_SUITE_P(VacancyDrift, AlignedLatticeSeries,
                         testing::Values(TSeriesDriftCase{"vacancy_wide", RandomDrift(8, 51), 61, kSquare, "1,0.6",
                                                          false, 256, -200, true}),
                         kSeriesCaseName);

}  // namespace
