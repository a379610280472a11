// Reconstruction ▸ Gerchberg-Saxton… as a person runs it: the dialog answered (series chosen,
// conditions typed), the run on the files, and the exit wave it shows; the choosers by file name.

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/TWindow.h"
#include "reconstruction/ui/TIterationImageWindow.h"
#include "image/TImage.h"
#include "specimen/TPhasePlate.h"
#include "imagewindow/TImageWindow.h"
#include "platform/ui/Port.h"
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TQuorvalisApp.h"
#include "tests/reconstruction/ui/FocalSeriesConditions.h"
#include "tests/reconstruction/ui/LatticeSeriesDrift.h"
#include "app/ui/TWindowList.h"
#include "image/TStackImage.h"
#include "image/TImageStack.h"
#include "image/TImage3D.h"
#include "image/ui/ImageWindowHooks.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TFftPlan.h"
#include "platform/FormatText.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "reconstruction/GerchbergSaxtonRun.h"
#include "reconstruction/ImageAlignment.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/ReconstructionParameterFile.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/ReconstructionWindows.h"
#include "reconstruction/ui/TRunFocalSeriesDialog.h"
#include "reconstruction/ui/TRunGerchbergSaxtonSeriesDialog.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

using platform::FourChar;

const std::filesystem::path kSeriesDir = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "focal_series";

class GerchbergSaxtonDialog : public testing::Test {
protected:
  void SetUp() override {
    mDir = std::filesystem::temp_directory_path() /
           ("gsdlg_" + std::to_string(::getpid()) + "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
    for (int k = 1; k <= 7; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "img_%03d.tif", k);
      std::filesystem::copy_file(kSeriesDir / name, mDir / name);
    }
    mHost = ReconstructionHooks();
    InstallImageWindowHooks();
    InstallReconstructionWindows();
    TReconstructionHooks host = ReconstructionHooks();
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    host.showText = [this](std::string_view title, std::string_view text) {
      mTexts.emplace_back(title);
      mReport = text;
    };
    host.showAligned = [this](const TIERecord&, std::vector<std::unique_ptr<TImage>> images) {
      mAligned = int(images.size());
    };
    host.showGraph = [this, graph = host.showGraph](std::string_view title, const std::vector<float>& x,
                                                    const std::vector<float>& y, std::string_view label) {
      mGraphs.emplace_back(title);
      ASSERT_EQ(x.size(), 16u);
      EXPECT_FLOAT_EQ(x[1], 1.0f / (32 * 0.2f));
      EXPECT_NEAR(y[0], 1.0f, 1e-6f);  // every transfer function is 1 at the zero frequency
      graph(title, x, y, label);
    };
    InstallReconstructionHooks(host);
    mKeptRecord = gTIERecord;
  }
  void TearDown() override {
    platform::DeliverPostedEvents();
    // The run's graph and text windows belong to this test: leave none to the next suite.
    while (TWindow* front = TWindow::FrontWindow()) delete front;
    platform::InstallModalResponder(mResponder);
    InstallReconstructionHooks(mHost);
    gTIERecord = mKeptRecord;
    std::filesystem::remove_all(mDir);
  }
  void Answer(std::function<void(TRunGerchbergSaxtonSeriesDialog&, platform::TPlatformWindow&)> fill, bool ok = true) {
    mResponder = platform::InstallModalResponder([this, fill, ok](const platform::TModalQuestion& q) {
      mAsked.push_back(q.kind == platform::QuestionKind::Dialog ? q.layout : q.text);
      // The run's question whether to go on past its cycles: the person stops it there.
      if (q.layout == "ContinueCancelDialog") return platform::TModalAnswer{1, FourChar("not!"), {}, 0};
      if (q.kind == platform::QuestionKind::Dialog) {
        if (auto* d = dynamic_cast<TRunGerchbergSaxtonSeriesDialog*>(TWindow::FromPlatformWindow(q.window)))
          fill(*d, *q.window);
        return platform::TModalAnswer{1, FourChar(ok ? "ok  " : "not!"), {}, 0};
      }
      return platform::TModalAnswer{1, 0, {}, 0};
    });
  }
  const TImage* Shown(const std::string& name) const {
    for (const auto& image : mShown)
      if (image->mName == name) return image.get();
    return nullptr;
  }

  std::filesystem::path mDir;
  std::vector<std::unique_ptr<TImage>> mShown;
  std::vector<std::string> mTexts, mAsked, mGraphs;
  std::string mReport;  // the text of the last report window
  int mAligned = -1;
  TReconstructionHooks mHost;
  qrvs::test_support::CapturedMessages mCaptured;
  platform::ModalResponder mResponder;
  TIERecord mKeptRecord;
};

// |exit − c·truth| / |c·truth| with the complex factor c that fits the true wave (complex64, row
// by row, `count` values) to the exit wave best; 1e9 for an exit wave of another size or kind.
double ErrorAgainstTruth(const TImage& exit, const std::filesystem::path& truthFile, std::size_t count) {
  if (!exit.mData->mIsComplex || std::size_t(exit.mData->mCount) != count) return 1e9;
  std::vector<std::complex<float>> truth(count);
  std::ifstream(truthFile, std::ios::binary).read(reinterpret_cast<char*>(truth.data()), std::streamsize(count * 8));
  const auto* w = reinterpret_cast<const std::complex<float>*>(exit.mData->mData);
  std::complex<double> tw = 0;
  double tt = 0;
  for (std::size_t i = 0; i < count; ++i) {
    tw += std::conj(std::complex<double>(truth[i])) * std::complex<double>(w[i]);
    tt += std::norm(std::complex<double>(truth[i]));
  }
  const std::complex<double> c = tw / tt;
  double e = 0;
  for (std::size_t i = 0; i < count; ++i)
    e += std::norm(std::complex<double>(w[i]) - c * std::complex<double>(truth[i]));
  return std::sqrt(e / (std::norm(c) * tt));
}

using focal_series::TypeConditions;

TEST_F(GerchbergSaxtonDialog, RunsTheSeriesFromTheMenu) {
  ASSERT_TRUE(IsInstalledApplicationCommand(FourChar("gsex")));
  Answer([this](TRunGerchbergSaxtonSeriesDialog& d, platform::TPlatformWindow& w) {
    ASSERT_TRUE(d.ChooseInput(mDir / "img_001.tif"));
    EXPECT_EQ(w.GetControlText(platform::QrvsId(20)), "7");  // the files of the series counted
    TypeConditions(w);
    w.SetControlValue(platform::QrvsId(30), 1);  // iteration windows
    w.SetControlValue(platform::QrvsId(145), 1);  // average transfer shown as a graph
    w.SetControlValue(platform::QrvsId(146), 1);
    w.SetControlValue(platform::QrvsId(147), 1);
  });
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("gsex")));
  ASSERT_FALSE(mAsked.empty());
  EXPECT_EQ(mAsked[0], "TIESeriesGS");
  const TImage* exit = Shown("img_ExitWave");
  ASSERT_NE(exit, nullptr) << mCaptured.reported;
  // Against the true wave, one complex factor removed.
  EXPECT_LE(ErrorAgainstTruth(*exit, kSeriesDir / "truth.c64", 32 * 32), 0.05);
  EXPECT_EQ(mTexts, std::vector<std::string>{"img_Reconstruction"});
  EXPECT_EQ(mAligned, 7);
  // One amplitude and one phase window, updated every iteration; the average transfer graph.
  for (int slot : {0, 1}) {
    TIterationImageWindow* window = IterationImageWindow(slot);
    ASSERT_NE(window, nullptr);
    const std::string title = window->PlatformWindow()->Title();
    EXPECT_EQ(title.rfind(slot == 0 ? "Amplitude Iteration #1 : Amplitude Iteration #" : "Phase Iteration #1 : Phase Iteration #", 0), 0u)
        << title;
    window->Close();
  }
  platform::DeliverPostedEvents();
  EXPECT_EQ(IterationImageWindow(0), nullptr);
  EXPECT_EQ(mGraphs, std::vector<std::string>{"Average CTF Frequency Damping"});

  EXPECT_FLOAT_EQ(gTIERecord.microscope.mCsA, 0.6e7f);
  EXPECT_EQ(gTIERecord.numberIncrement, 1);
}

TEST_F(GerchbergSaxtonDialog, CancelKeepsTheTypedValuesOut) {
  gTIERecord.numberIncrement = 3;
  gTIERecord.chiSquareChangeLimit = 0.5f;
  Answer([](TRunGerchbergSaxtonSeriesDialog&, platform::TPlatformWindow& w) { TypeConditions(w); }, false);
  RunInstalledApplicationCommand(FourChar("gsex"));
  EXPECT_EQ(gTIERecord.numberIncrement, 3);
  EXPECT_FLOAT_EQ(gTIERecord.chiSquareChangeLimit, 0.5f);
  EXPECT_TRUE(mShown.empty());
}

// The stack pop-up lists the windows of stack images and of volume sections, not those of plain
// images; a volume's entry gives the record a stack of its sections.
TEST_F(GerchbergSaxtonDialog, StackPopupListsStacksAndVolumes) {
  // The pop-up reads the application's window list (front window first).
  auto application = std::make_unique<TQuorvalisApp>();
  gTheApp = application.get();
  const std::unique_ptr<TQuorvalisApp*, void (*)(TQuorvalisApp**)> forget(&gTheApp, [](TQuorvalisApp** app) { *app = nullptr; });
  auto stack = std::make_unique<TImageStack>();
  for (int k = 0; k < 3; ++k) stack->AddImage(std::make_unique<TImage>(8, 8));
  stack->mName = "drift.mrc";
  TImageStack* s = stack.get();
  ASSERT_TRUE(TImageStack::Display(stack));
  auto volume = std::make_unique<TImage3D>(16, 12, 5);
  for (long z = 0; z < 5; ++z) volume->mData->Section(z)[0] = float(z + 1);
  volume->mName = "tilt.mrc";
  volume->mFilePath = (mDir / "tilt.mrc").string();
  TImage3D* v = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  auto plain = std::make_unique<TImage>(8, 8);
  plain->mName = "plain";
  plain.release()->Display(nullptr, nullptr);

  TIERecord r;
  {
    TRunGerchbergSaxtonSeriesDialog dialog(&r);
    const std::string volumeTitle = dynamic_cast<TImageWindow*>(v->GetWindow())->PlatformWindow()->Title();
    const std::string stackTitle = dynamic_cast<TImageWindow*>(s->View()->GetWindow())->PlatformWindow()->Title();
    EXPECT_EQ(dialog.StackWindowTitles(), (std::vector<std::string>{volumeTitle, stackTitle}));
    EXPECT_TRUE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(320)));
    ASSERT_TRUE(dialog.ChooseStackWindow(volumeTitle));
    ASSERT_TRUE(r.imageStack);
    ASSERT_EQ(r.imageStack->ImageCount(), 5);
    EXPECT_EQ(r.imageStack->GetImage(4)->Pixels()[0], 5.0f);
    EXPECT_EQ(r.numberOfImages, 5);
    EXPECT_EQ(r.imageWidth, 16);
    EXPECT_EQ(r.baseName, "tilt");
    EXPECT_EQ(r.firstImagePath, (mDir / "tilt.mrc").string());
    ASSERT_TRUE(dialog.ChooseStackWindow(stackTitle));
    EXPECT_EQ(r.imageStack->ImageCount(), 3);
    EXPECT_EQ(r.baseName, "drift");
  }
  for (TImageWindow* window :
       {dynamic_cast<TImageWindow*>(v->GetWindow()), dynamic_cast<TImageWindow*>(s->View()->GetWindow())})
    window->Close();
  TWindowList* list = GetApplicationWindowList();
  for (int i = list->WindowCount() - 1; i >= 0; --i)
    if (auto* w = dynamic_cast<TImageWindow*>(list->GetTWindow(i)); w != nullptr && w->Image()->mName == "plain")
      w->Close();
  TIERecord none;
  TRunGerchbergSaxtonSeriesDialog dialog(&none);
  EXPECT_TRUE(dialog.StackWindowTitles().empty());
  EXPECT_FALSE(dialog.PlatformWindow()->IsControlEnabled(platform::QrvsId(320)));
}

// The phase-plate status is a framed box with its word drawn inside.
TEST_F(GerchbergSaxtonDialog, PhasePlateStatusIsAFramedBox) {
  TIERecord r;
  TRunGerchbergSaxtonSeriesDialog dialog(&r);
  platform::TPlatformWindow& w = *dialog.PlatformWindow();
  const platform::Rect box = w.ControlBounds(platform::QrvsId(214));
  ASSERT_FALSE(box.IsEmpty());
  // The inside of the box, as a count of dark pixels.
  const auto inked = [&] {
    int dark = 0;
    for (int y = box.top + 1; y < box.bottom - 1; ++y)
      for (int x = box.left + 1; x < box.right - 1; ++x) dark += w.Port().GetPixel({x, y}).red < 32768;
    return dark;
  };
  dialog.Draw();
  for (const platform::Point corner : {platform::Point{box.left, box.top}, platform::Point{box.right - 1, box.bottom - 1}})
    EXPECT_EQ(w.Port().GetPixel(corner), platform::kBlack);
  const int none = inked();
  EXPECT_GT(none, 0);
  r.microscope.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.1f, short{2}, 0.02f);
  dialog.Draw();
  EXPECT_GT(inked(), none);  // "Active" has more ink than "None"
}

TEST_F(GerchbergSaxtonDialog, ChoosersByFileName) {
  TIERecord r;
  TRunGerchbergSaxtonSeriesDialog dialog(&r);
  // Multi-image names come first: neither is read as a MAL or parameter file.
  std::ofstream(mDir / "a.mal.dm3") << "not a DM file";
  std::ofstream(mDir / "series.MRC") << "not an MRC file";
  EXPECT_FALSE(dialog.ChooseInput(mDir / "a.mal.dm3"));
  EXPECT_FALSE(dialog.ChooseInput(mDir / "series.MRC"));
  const auto said = [this](const std::string& text) {
    return std::find(mCaptured.messages.begin(), mCaptured.messages.end(), text) != mCaptured.messages.end();
  };
  EXPECT_TRUE(said("Error reading the DM3 File"));
  EXPECT_TRUE(said("Error creating and Image Stack from the specified MRC File"));
  mCaptured.messages.clear();

  // A parameter file: every control shows what it read, so OK keeps it.
  TIERecord saved;
  saved.firstImagePath = (mDir / "img_001.tif").string();
  saved.folderPath = mDir.string();
  saved.baseName = "img_";
  saved.extension = ".tif";
  saved.numberDigits = 2;
  saved.firstNumber = 1;
  saved.numberOfImages = 7;
  saved.numberOfImagesToUse = 7;
  saved.microscope.mCsA = 1.2e7f;
  saved.alignImages = false;
  saved.sampling = 0.25f;
  saved.fileFormat = SourceFileFormat::kTiff;
  saved.allocateArrays(7);
  ASSERT_TRUE(SaveReconstructionParameterFile(mDir / "series_Reconstruction.txt", saved, nullptr));
  ASSERT_TRUE(dialog.ChooseInput(mDir / "series_Reconstruction.txt")) << (mCaptured.messages.empty() ? "" : mCaptured.messages.back());
  EXPECT_EQ(dialog.GetDialogItemText(4).value_or(""), "1.2000");
  EXPECT_EQ(dialog.GetControlValue(34), 0);
  EXPECT_EQ(dialog.GetDialogItemText(13).value_or(""), "img_");
  EXPECT_EQ(dialog.VerifyInput(), 0);
  dialog.CollectDialogInput();
  EXPECT_FLOAT_EQ(r.microscope.mCsA, 1.2e7f);
  EXPECT_FALSE(r.alignImages);
  EXPECT_EQ(r.numberOfImages, 7);
  EXPECT_FLOAT_EQ(r.sampling, 0.25f);
}

// The focal-series dialog runs from its command and keeps what it was given, the phase plate's
// outer radius included; nothing is reconstructed.
TEST_F(GerchbergSaxtonDialog, FocalSeriesDialogFillsTheRecord) {
  ASSERT_TRUE(IsInstalledApplicationCommand(FourChar("fsex")));
  mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
    mAsked.push_back(q.kind == platform::QuestionKind::Dialog ? q.layout : q.text);
    if (q.kind == platform::QuestionKind::Dialog) {
      if (auto* d = dynamic_cast<TRunFocalSeriesDialog*>(TWindow::FromPlatformWindow(q.window))) {
        EXPECT_TRUE(d->TakeFirstImage(mDir / "img_003.tif"));
        q.window->SetControlText(platform::QrvsId(20), "5");
        q.window->SetControlText(platform::QrvsId(5), "-200");
        q.window->SetControlText(platform::QrvsId(22), "50");
        q.window->SetControlText(platform::QrvsId(47), "0.125");
        q.window->SetControlValue(platform::QrvsId(31), 1);
      }
      return platform::TModalAnswer{1, FourChar("ok  "), {}, 0};
    }
    return platform::TModalAnswer{1, 0, {}, 0};
  });
  gTIERecord.numberIncrement = 1;
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("fsex")));
  ASSERT_FALSE(mAsked.empty());
  EXPECT_EQ(mAsked[0], "XWFocalSeries");
  EXPECT_EQ(gTIERecord.baseName, "img_");
  EXPECT_EQ(gTIERecord.firstNumber, 3);
  EXPECT_EQ(gTIERecord.numberDigits, 2);
  EXPECT_EQ(gTIERecord.numberOfImages, 5);
  ASSERT_EQ(gTIERecord.perImage.size(), 5u);
  EXPECT_FLOAT_EQ(gTIERecord.perImage[4].foundFocus, 0.0f);
  EXPECT_FLOAT_EQ(gTIERecord.microscope.mPhasePlateOuterRadius, 0.125f);
  EXPECT_EQ(gTIERecord.alignmentMethod, AlignmentMethod::kCrossCorrelation);
  EXPECT_TRUE(mShown.empty());
}

}  // namespace

// A focal series of a crystal lattice, written by numpy when the test runs
// (tools/make_lattice_focal_series.py): eleven images -200 … +200 Å of a 3.905 Å cell, pixels of
// 0.2 Å, 300 kV, Cs 0. The lattice's contrast reverses through Gaussian focus.
class LatticeFocalSeries : public GerchbergSaxtonDialog {
public:
  // The transforms' plans are measured on first use, and timings on a busy machine can choose other
  // plans, which round differently: the runs keep their plans in one file, as the program keeps
  // them in its preferences, so that every run of these series takes the same plans.
  static void SetUpTestSuite() { TFftPlan::KeepWisdomIn(QRVS_TEST_FOURIER_PLANS); }

protected:
  void WriteSeries(const std::string& options = "") {
    const std::string python = QRVS_NUMPY_PYTHON;
    ASSERT_FALSE(python.empty()) << "numpy and tifffile are needed (scripts/install-deps installs them)";
    const std::string command =
        python + " " + QRVS_TOOLS_DIR "/make_lattice_focal_series.py " + (mDir / "lattice").string() + " " + options;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  struct TRun {
    std::vector<float> shiftsX, shiftsY;  // the total shift of every image, from the log
    std::vector<float> foci;              // the focus found for every image [Å]
    double chiSquare = -1;                // the last chi-square the log gives
    double error = 1;                     // |exit wave − true wave| / |true wave|
    std::vector<float> exitWave;          // the exit wave's values as shown
    std::string log;
  };
  // Runs Reconstruction ▸ Gerchberg-Saxton… on the series with the dialog's defaults: the person
  // chooses the first file and types the conditions the images were taken under.
  TRun RunWithDefaults(bool align, int size, float firstFocus = -200) {
    gTIERecord = TIERecord();
    mShown.clear();
    mCaptured.reported.clear();
    Answer([this, align, firstFocus](TRunGerchbergSaxtonSeriesDialog& d, platform::TPlatformWindow& w) {
      ASSERT_TRUE(d.ChooseInput(mDir / "lattice" / "lattice_001.tif"));
      EXPECT_EQ(w.GetControlText(platform::QrvsId(20)), "11");
      const std::string first = platform::FormatText("%g", firstFocus);
      const std::map<int, const char*> fields{{3, "300"}, {4, "0"}, {42, "0"}, {5, first.c_str()},
                                              {22, "40"}, {6, "0"}, {7, "0"},  {23, "0.2"}};
      for (const auto& [id, text] : fields) w.SetControlText(platform::QrvsId(id), text);
      if (!align) w.SetControlValue(platform::QrvsId(34), 0);
    });
    EXPECT_TRUE(RunInstalledApplicationCommand(FourChar("gsex")));
    TRun run;
    run.log = mCaptured.reported;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
      long k = 0;
      float x = 0, y = 0;
      if (std::sscanf(line.c_str(), "Total Shift of Image %ld : x = %f , y = %f", &k, &x, &y) == 3) {
        run.shiftsX.push_back(x);
        run.shiftsY.push_back(y);
      }
      if (std::sscanf(line.c_str(), "\tImage # %ld\t- Focus:%f", &k, &x) == 2) run.foci.push_back(x);
      if (line.rfind("Cycle #", 0) == 0)
        if (const auto at = line.find("Chi**2="); at != std::string::npos)
          run.chiSquare = std::atof(line.c_str() + at + 7);
    }
    const TImage* exit = Shown("lattice_ExitWave");
    EXPECT_NE(exit, nullptr) << run.log;
    if (exit == nullptr) return run;
    run.exitWave.assign(exit->mData->mData, exit->mData->mData + 2 * exit->mData->mCount);
    run.error = ErrorAgainstTruth(*exit, mDir / "lattice" / "truth.c64", std::size_t(size) * std::size_t(size));
    return run;
  }
};

// The series needs no alignment: with the dialog's alignment on every image stays where it is,
// the Log's initial alignment says so (no image moved by pixels, nothing refused), the fit is as
// good as without alignment, and the exit wave is the true one.
TEST_F(LatticeFocalSeries, ADriftFreeSeriesStaysInRegisterWithTheDefaults) {
  WriteSeries("--size 128");
  const TRun aligned = RunWithDefaults(true, 128);
  ASSERT_EQ(aligned.shiftsX.size(), 11u) << aligned.log;
  for (std::size_t k = 0; k < 11; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_LT(std::fabs(aligned.shiftsX[k]), 0.5f);
    EXPECT_LT(std::fabs(aligned.shiftsY[k]), 0.5f);
  }
  std::istringstream lines(aligned.log);
  int initial = 0;
  for (std::string line; std::getline(lines, line);) {
    long k = 0;
    float x = 0, y = 0;
    if (std::sscanf(line.c_str(), "Shift of image # %ld is (%f , %f) pixels", &k, &x, &y) == 3) {
      ++initial;
      EXPECT_LT(std::fabs(x), 0.5f) << line;
      EXPECT_LT(std::fabs(y), 0.5f) << line;
    }
    EXPECT_EQ(line.find("refused"), std::string::npos) << line;
  }
  EXPECT_EQ(initial, 11) << aligned.log;
  // Every image keeps the focus it was taken at.
  ASSERT_EQ(aligned.foci.size(), 11u) << aligned.log;
  for (std::size_t k = 0; k < 11; ++k) EXPECT_NEAR(aligned.foci[k], -200.0f + 40.0f * float(k), 1.0f) << k + 1;
  // The fit is at least as good as that of the run without alignment (whose images are the
  // recorded ones throughout), and the exit wave the true one within the noise.
  const TRun unaligned = RunWithDefaults(false, 128);
  ASSERT_GT(unaligned.chiSquare, 0) << unaligned.log;
  EXPECT_LE(aligned.chiSquare, 1.05 * unaligned.chiSquare) << aligned.log;
  EXPECT_LT(aligned.error, 0.05);
  EXPECT_LT(unaligned.error, 0.05);
  // The log is UTF-8: the change of chi-square keeps its Δ. The run's first chi-square has no
  // earlier one to change from.
  EXPECT_NE(aligned.log.find("ΔChi**2="), std::string::npos);
  const auto first = aligned.log.find("Cycle #1 , iter. #1: Chi**2=");
  ASSERT_NE(first, std::string::npos);
  const std::string line = aligned.log.substr(first, aligned.log.find('\n', first) - first);
  EXPECT_EQ(line.find("ΔChi**2"), std::string::npos) << line;
}

// Series whose specimen drifted between the images (or not), 1 % noise, 128 × 128 pixels, run with
// the dialog's defaults (alignment by phase correlation, focus search): the run finds every drift
// (relative to the first image) within half a pixel, every focus within 5 Å of the one the image
// was taken at, and the exit wave under the first image within 5 %. A series without drift gives
// an exit wave no worse than the same run with the alignment off.
struct TDriftCase {
  const char* name;
  std::array<std::pair<float, float>, 11> drift;  // (dx, dy) of images 1 … 11 [pixels]
  const char* cell = "3.905,3.905";               // a, b [Å]
  const char* columns = "1,0.5";                  // peaks of the corner and centre columns
  float firstFocus = -200;                        // [Å], then steps of 40 Å
  int seed = 20261217;                            // of the noise
  int size = 128;                                 // [pixels]
  // A corner column taken out near the centre: the specimen is not periodic, every image has one
  // right place (no whole cell counts as found), and the vacancy's phase is that of the run
  // without drift.
  bool vacancy = false;
  // The field holds no whole number of cells and the series repeats across the field's edges, which
  // a lattice translation then moves: here too every image has one right place.
  bool fieldNotWholeCells = false;
};

// The series as the fixture script takes it.
std::string DriftOption(const TDriftCase& c) {
  std::string drift;
  for (const auto& [x, y] : c.drift) drift += platform::FormatText("%g,%g ", x, y);
  return platform::FormatText(
      "--size %d --noise 0.01 --drift \"%s\" --cell %s --columns %s --first-focus %g --seed %d%s", c.size,
      drift.c_str(), c.cell, c.columns, c.firstFocus, c.seed, c.vacancy ? " --vacancy" : "");
}

using lattice_series::ModuloCell;

class DriftingLatticeSeries : public LatticeFocalSeries, public testing::WithParamInterface<TDriftCase> {};

TEST_P(DriftingLatticeSeries, TheRunFindsTheDriftTheFociAndTheExitWave) {
  const TDriftCase& c = GetParam();
  WriteSeries(DriftOption(c));
  // The whole-cell check's sweeps: the shifts before and after each one's moves.
  std::vector<std::pair<std::vector<TImageShift>, std::vector<TImageShift>>> sweeps;
  TLatticeSweepWatcher unwatched =
      WatchLatticeSweeps([&sweeps](const std::vector<TImageShift>& before, const std::vector<TImageShift>& after) {
        sweeps.emplace_back(before, after);
      });
  const TRun run = RunWithDefaults(true, c.size, c.firstFocus);
  WatchLatticeSweeps(std::move(unwatched));
  ASSERT_EQ(run.shiftsX.size(), 11u) << run.log;
  ASSERT_EQ(run.foci.size(), 11u) << run.log;
  float cell[2] = {0, 0};
  ASSERT_EQ(std::sscanf(c.cell, "%f,%f", &cell[0], &cell[1]), 2);
  for (float& side : cell) side /= 0.2f;  // [pixels]
  float shiftError = 0, focusError = 0;
  for (std::size_t k = 0; k < 11; ++k) {
    SCOPED_TRACE(platform::FormatText("image %d", int(k + 1)));
    // A move by a whole cell leaves the image of a perfect crystal as it was: it counts as found,
    // but not where the specimen has a defect.
    float ex = (run.shiftsX[k] - run.shiftsX[0]) - (c.drift[k].first - c.drift[0].first);
    float ey = (run.shiftsY[k] - run.shiftsY[0]) - (c.drift[k].second - c.drift[0].second);
    if (!c.vacancy && !c.fieldNotWholeCells) {
      ex = ModuloCell(ex, cell[0]);
      ey = ModuloCell(ey, cell[1]);
    }
    const float ez = run.foci[k] - (c.firstFocus + 40.0f * float(k));
    EXPECT_LT(std::fabs(ex), 0.5f);
    EXPECT_LT(std::fabs(ey), 0.5f);
    EXPECT_LT(std::fabs(ez), 5.0f);
    shiftError = std::max({shiftError, std::fabs(ex), std::fabs(ey)});
    focusError = std::max(focusError, std::fabs(ez));
  }
  EXPECT_LT(run.error, 0.05) << run.log;
  // A series in register fits one exit wave as closely as its noise allows: the Log warns of nothing.
  EXPECT_EQ(run.log.find("*** WARNING *** The series fits"), std::string::npos) << run.log;
  // No lattice move takes an image back to a place it had (a move there and back).
  std::map<long, std::vector<std::pair<float, float>>> places;
  std::istringstream lines(run.log);
  for (std::string line; std::getline(lines, line);) {
    long k = 0;
    float x = 0, y = 0;
    if (std::sscanf(line.c_str(), "Image # %ld moved by the lattice translation (%f , %f)", &k, &x, &y) != 3) continue;
    auto& had = places[k];
    if (had.empty()) had.emplace_back(0.0f, 0.0f);
    const std::pair<float, float> to{had.back().first + x, had.back().second + y};
    for (const auto& [hx, hy] : had)
      EXPECT_GT(std::hypot(to.first - hx, to.second - hy), 0.5f) << "image " << k << " moved back\n" << run.log;
    had.push_back(to);
  }
  // No sweep moves an image to a place it had before (there and back); where what is not periodic
  // gives every image one right place, no sweep moves an image anywhere else. Places relative to
  // the first image, which a move of the first image changes for all the others.
  const auto offsets = [](const std::vector<TImageShift>& s) {
    std::vector<std::pair<float, float>> out;
    for (const TImageShift& t : s) out.emplace_back(t.dx - s[0].dx, t.dy - s[0].dy);
    return out;
  };
  const auto isRight = [&c](const std::pair<float, float>& at, std::size_t k) {
    return std::hypot(at.first - (c.drift[k].first - c.drift[0].first),
                      at.second - (c.drift[k].second - c.drift[0].second)) < 1.0f;
  };
  const bool onePlace = c.vacancy || c.fieldNotWholeCells;
  std::vector<std::vector<std::pair<float, float>>> had(11);
  for (std::size_t i = 0; i < sweeps.size(); ++i) {
    ASSERT_EQ(sweeps[i].first.size(), 11u);
    const auto from = offsets(sweeps[i].first), to = offsets(sweeps[i].second);
    // A move of the first image moves every other image alike.
    const auto moveOf = [&](std::size_t k) {
      return std::pair{sweeps[i].second[k].dx - sweeps[i].first[k].dx, sweeps[i].second[k].dy - sweeps[i].first[k].dy};
    };
    bool firstMoved = std::hypot(moveOf(1).first, moveOf(1).second) > 0.5f;
    for (std::size_t k = 2; k < 11; ++k)
      firstMoved =
          firstMoved && std::hypot(moveOf(k).first - moveOf(1).first, moveOf(k).second - moveOf(1).second) < 0.01f;
    int rightBefore = 0, rightAfter = 0;
    for (std::size_t k = 1; k < 11; ++k) {
      SCOPED_TRACE(platform::FormatText("sweep %d, image %d", int(i + 1), int(k + 1)));
      rightBefore += isRight(from[k], k) ? 1 : 0;
      rightAfter += isRight(to[k], k) ? 1 : 0;
      if (had[k].empty()) had[k].push_back(from[k]);
      if (std::hypot(to[k].first - from[k].first, to[k].second - from[k].second) < 0.5f) continue;
      for (const auto& [x, y] : had[k]) {
        EXPECT_GT(std::hypot(to[k].first - x, to[k].second - y), 0.5f) << "moved back";
      }
      had[k].push_back(to[k]);
      if (onePlace && !firstMoved) {
        EXPECT_TRUE(isRight(to[k], k)) << "moved to a wrong place";
      }
    }
    // The first image moved (the others the opposite way): more of them lie right of it than before.
    if (onePlace && firstMoved) {
      EXPECT_GT(rightAfter, rightBefore) << "sweep " << i + 1;
    }
  }
  // What is not periodic decides every image's place: the Log leaves none open.
  if (c.vacancy || c.fieldNotWholeCells) {
    EXPECT_EQ(run.log.find("may lie a lattice translation"), std::string::npos);
  }
  std::printf("%s: largest shift error %.3f px, largest focus error %.1f A, exit-wave error %.2f %%, Chi**2 %.3f\n",
              c.name, shiftError, focusError, 100 * run.error, run.chiSquare);
  const bool driftFree =
      std::all_of(c.drift.begin(), c.drift.end(), [](const auto& d) { return d.first == 0 && d.second == 0; });
  if (c.vacancy && !driftFree) {
    // The phase at the vacancy (against the wave's mean), drifted and not.
    float vx = 0, vy = 0;
    std::ifstream(mDir / "lattice" / "vacancy.txt") >> vx >> vy;
    const auto vacancyPhase = [&](const std::vector<float>& wave) {
      std::complex<double> mean = 0;
      for (std::size_t i = 0; i < wave.size() / 2; ++i) mean += std::complex<double>(wave[2 * i], wave[2 * i + 1]);
      const std::size_t at = std::size_t(std::lround(vx)) + std::size_t(std::lround(vy)) * std::size_t(c.size);
      return std::arg(std::complex<double>(wave[2 * at], wave[2 * at + 1]) * std::conj(mean));
    };
    // The series without drift, its images in register as they were taken (no alignment).
    TDriftCase still = c;
    still.drift = {};
    WriteSeries(DriftOption(still));
    const TRun steady = RunWithDefaults(false, c.size, c.firstFocus);
    ASSERT_EQ(steady.exitWave.size(), run.exitWave.size()) << steady.log;
    const double drifted = vacancyPhase(run.exitWave), fixed = vacancyPhase(steady.exitWave);
    std::printf("%s: phase at the vacancy %.4f rad, %.4f without drift\n", c.name, drifted, fixed);
    EXPECT_NEAR(drifted, fixed, 0.02);
  }
  if (!driftFree) return;
  const TRun unaligned = RunWithDefaults(false, c.size, c.firstFocus);
  std::printf("%s: exit-wave error %.2f %% with the alignment off\n", c.name, 100 * unaligned.error);
  EXPECT_LE(run.error, unaligned.error + 0.002) << run.log;
}

constexpr std::array<std::pair<float, float>, 11> kNone{};
const TDriftCase kNoDrift{"none", kNone};
const TDriftCase kWholePixelDrift{
    "whole", {{{0, 0}, {1, -2}, {2, 1}, {-1, 3}, {3, 0}, {0, -3}, {-2, 2}, {1, 1}, {-3, -1}, {2, -2}, {0, 2}}}};
const TDriftCase kSubPixelDrift{"subpixel",
                                {{{0, 0}, {0.4f, -1.3f}, {1.7f, 0.6f}, {-0.8f, 2.2f}, {2.5f, -0.5f}, {0.3f, -2.6f},
                                  {-1.6f, 1.4f}, {0.9f, 0.7f}, {-2.3f, -0.9f}, {1.2f, -1.8f}, {-0.4f, 1.5f}}}};
// A rectangular 3.6 × 5.1 Å cell taken through -240 … +160 Å: image 7 lies at Gaussian focus and
// shows the least contrast of the series.
constexpr const char* kRectangle = "3.6,5.1";
const TDriftCase kRectangleNoDrift{"rectangle", kNone, kRectangle, "1,0.5", -240, 20261217, 256};
const TDriftCase kRectangleNoDriftSeed{"rectangle_seed", kNone, kRectangle, "1,0.5", -240, 7};
const TDriftCase kRectangleDrift{"rectangle_drift",
                                 {{{0, 0},
                                   {0.6f, 0.4f},
                                   {1.3f, 0.7f},
                                   {1.8f, 1.2f},
                                   {2.6f, 1.5f},
                                   {3.1f, 2.1f},
                                   {3.7f, 2.4f},
                                   {4.4f, 2.9f},
                                   {4.9f, 3.3f},
                                   {5.6f, 3.8f},
                                   {6.2f, 4.1f}}},
                                 kRectangle,
                                 "1,0.5",
                                 -240,
                                 11};
// Two columns that differ only in weight: a shift by half the cell diagonal nearly maps the
// lattice onto itself, and the images near Gaussian focus show little else.
const TDriftCase kPseudoTranslation{"pseudo_translation",
                                    {{{0, 0},
                                      {-1.2f, 2.3f},
                                      {0.8f, -1.7f},
                                      {2.4f, 1.1f},
                                      {-2.1f, -0.6f},
                                      {1.6f, 2.8f},
                                      {-0.7f, -2.2f},
                                      {2.9f, 0.3f},
                                      {-1.8f, 1.9f},
                                      {0.5f, -2.7f},
                                      {-2.6f, 0.9f}}},
                                    kRectangle,
                                    "1,0.8",
                                    -240,
                                    3};
const TDriftCase kPseudoTranslationSteady{
    "pseudo_translation_steady", kRectangleDrift.drift, kRectangle, "1,0.9", -240, 9, 256};
const TDriftCase kPseudoTranslationSquare{"pseudo_translation_square",
                                          {{{0, 0},
                                            {1, 1},
                                            {2, -1},
                                            {0, 2},
                                            {-2, 1},
                                            {-1, -2},
                                            {1.5f, 0.5f},
                                            {2.5f, 1.5f},
                                            {-0.5f, 2.5f},
                                            {0.5f, -1.5f},
                                            {1, 0}}},
                                          "3.905,3.905",
                                          "1,0.7",
                                          -240,
                                          5,
                                          256};

using lattice_series::RandomDrift;
// Larger drifts: the two-column cell of weights 1 and 0.6 (the second at the centre) and the
// rectangular one, drifts within ±5 pixels, two seeds each.
const TDriftCase kCentredFive{"centred_five", RandomDrift(5, 1), "3.905,3.905", "1,0.6", -200, 21};
const TDriftCase kCentredFiveSeed{"centred_five_seed", RandomDrift(5, 2), "3.905,3.905", "1,0.6", -200, 22};
const TDriftCase kRectangleFive{"rectangle_five", RandomDrift(5, 5), kRectangle, "1,0.5", -240, 25};
const TDriftCase kRectangleFiveSeed{"rectangle_five_seed", RandomDrift(5, 6), kRectangle, "1,0.5", -240, 26};
// Drifts within ±8 pixels: beyond half the cell's half diagonal, so that the pseudo-translation
// lies nearer than the drift.
const TDriftCase kCentredEight{"centred_eight", RandomDrift(8, 3), "3.905,3.905", "1,0.6", -200, 23};
const TDriftCase kCentredEightSeed{"centred_eight_seed", RandomDrift(8, 4), "3.905,3.905", "1,0.6", -200, 24};
const TDriftCase kRectangleEight{"rectangle_eight", RandomDrift(8, 7), kRectangle, "1,0.5", -240, 27};
const TDriftCase kRectangleEightSeed{"rectangle_eight_seed", RandomDrift(8, 8), kRectangle, "1,0.5", -240, 28};

// A specimen that is not periodic: the square cell of weights 1 and 0.6 with a corner column taken
// out near the centre, in a field of 6.6 cells, drifts within ±8 pixels from three seeds, each
// with two seeds of the noise.
const TDriftCase kVacancyEight{"vacancy_eight", RandomDrift(8, 51), "3.905,3.905", "1,0.6", -200, 61, 128, true};
const TDriftCase kVacancyEightNoise{
    "vacancy_eight_noise", RandomDrift(8, 51), "3.905,3.905", "1,0.6", -200, 62, 128, true};
const TDriftCase kVacancyEightSecond{
    "vacancy_eight_second", RandomDrift(8, 52), "3.905,3.905", "1,0.6", -200, 61, 128, true};
const TDriftCase kVacancyEightSecondNoise{
    "vacancy_eight_second_noise", RandomDrift(8, 52), "3.905,3.905", "1,0.6", -200, 62, 128, true};
const TDriftCase kVacancyEightThird{
    "vacancy_eight_third", RandomDrift(8, 53), "3.905,3.905", "1,0.6", -200, 61, 128, true};
const TDriftCase kVacancyEightThirdNoise{
    "vacancy_eight_third_noise", RandomDrift(8, 53), "3.905,3.905", "1,0.6", -200, 62, 128, true};

// The same at 256 × 256 pixels (13.1 cells): with the registration alone, one or two images of
// each of these lists ended a whole cell off, the vacancy's phase filled by up to a sixth of a
// column's.
const TDriftCase kVacancyWide{"vacancy_wide", RandomDrift(8, 51), "3.905,3.905", "1,0.6", -200, 61, 256, true};
const TDriftCase kVacancyWideNoise{
    "vacancy_wide_noise", RandomDrift(8, 51), "3.905,3.905", "1,0.6", -200, 62, 256, true};
const TDriftCase kVacancyWideSecond{
    "vacancy_wide_second", RandomDrift(8, 52), "3.905,3.905", "1,0.6", -200, 61, 256, true};
const TDriftCase kVacancyWideSecondNoise{
    "vacancy_wide_second_noise", RandomDrift(8, 52), "3.905,3.905", "1,0.6", -200, 62, 256, true};
const TDriftCase kVacancyWideThird{
    "vacancy_wide_third", RandomDrift(8, 53), "3.905,3.905", "1,0.6", -200, 61, 256, true};
const TDriftCase kVacancyWideThirdNoise{
    "vacancy_wide_third_noise", RandomDrift(8, 53), "3.905,3.905", "1,0.6", -200, 62, 256, true};
// The perfect crystal in the same field: its edges, which a whole cell moves, place every image
// (five of this list ended a cell off with the registration alone, the exit wave 1.3 % off).
const TDriftCase kSquareWideEight{
    "square_wide_eight", RandomDrift(8, 3), "3.905,3.905", "1,0.6", -200, 23, 256, false, true};

// One table; each row a suite of its own, so that each runs in a process of its own.
const auto kCaseName = [](const testing::TestParamInfo<TDriftCase>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(NoDrift, DriftingLatticeSeries, testing::Values(kNoDrift), kCaseName);
INSTANTIATE_TEST_SUITE_P(WholePixelDrift, DriftingLatticeSeries, testing::Values(kWholePixelDrift), kCaseName);
INSTANTIATE_TEST_SUITE_P(SubPixelDrift, DriftingLatticeSeries, testing::Values(kSubPixelDrift), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleNoDrift, DriftingLatticeSeries, testing::Values(kRectangleNoDrift), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleNoDriftSeed, DriftingLatticeSeries, testing::Values(kRectangleNoDriftSeed),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleDrift, DriftingLatticeSeries, testing::Values(kRectangleDrift), kCaseName);
INSTANTIATE_TEST_SUITE_P(PseudoTranslation, DriftingLatticeSeries, testing::Values(kPseudoTranslation), kCaseName);
INSTANTIATE_TEST_SUITE_P(PseudoTranslationSteady, DriftingLatticeSeries, testing::Values(kPseudoTranslationSteady),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(PseudoTranslationSquare, DriftingLatticeSeries, testing::Values(kPseudoTranslationSquare),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(CentredFive, DriftingLatticeSeries, testing::Values(kCentredFive), kCaseName);
INSTANTIATE_TEST_SUITE_P(CentredFiveSeed, DriftingLatticeSeries, testing::Values(kCentredFiveSeed), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleFive, DriftingLatticeSeries, testing::Values(kRectangleFive), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleFiveSeed, DriftingLatticeSeries, testing::Values(kRectangleFiveSeed), kCaseName);
INSTANTIATE_TEST_SUITE_P(CentredEight, DriftingLatticeSeries, testing::Values(kCentredEight), kCaseName);
INSTANTIATE_TEST_SUITE_P(CentredEightSeed, DriftingLatticeSeries, testing::Values(kCentredEightSeed), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleEight, DriftingLatticeSeries, testing::Values(kRectangleEight), kCaseName);
INSTANTIATE_TEST_SUITE_P(RectangleEightSeed, DriftingLatticeSeries, testing::Values(kRectangleEightSeed), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEight, DriftingLatticeSeries, testing::Values(kVacancyEight), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEightNoise, DriftingLatticeSeries, testing::Values(kVacancyEightNoise), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEightSecond, DriftingLatticeSeries, testing::Values(kVacancyEightSecond), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEightSecondNoise, DriftingLatticeSeries, testing::Values(kVacancyEightSecondNoise),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEightThird, DriftingLatticeSeries, testing::Values(kVacancyEightThird), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyEightThirdNoise, DriftingLatticeSeries, testing::Values(kVacancyEightThirdNoise),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWide, DriftingLatticeSeries, testing::Values(kVacancyWide), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWideNoise, DriftingLatticeSeries, testing::Values(kVacancyWideNoise), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWideSecond, DriftingLatticeSeries, testing::Values(kVacancyWideSecond), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWideSecondNoise, DriftingLatticeSeries, testing::Values(kVacancyWideSecondNoise),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWideThird, DriftingLatticeSeries, testing::Values(kVacancyWideThird), kCaseName);
INSTANTIATE_TEST_SUITE_P(VacancyWideThirdNoise, DriftingLatticeSeries, testing::Values(kVacancyWideThirdNoise),
                         kCaseName);
INSTANTIATE_TEST_SUITE_P(SquareWideEight, DriftingLatticeSeries, testing::Values(kSquareWideEight), kCaseName);

// A series one of whose images was taken 160 Å from the focus the series gives it (beyond the
// reach of the focus search) fits one exit wave at no shift as closely as its noise allows: the
// registration tries the other alignments, keeps the one that fits better, and the Log says that
// the series fits well above what its noise allows and names that image as the one that fits
// worst. The other images are still found.
class ForeignImageSeries : public LatticeFocalSeries {};

TEST_F(ForeignImageSeries, TheLogSaysTheSeriesCannotReachItsNoiseAndTheBetterAlignmentIsKept) {
  const TDriftCase c{"foreign", RandomDrift(3, 9), kRectangle, "1,0.5", -240, 29};
  WriteSeries(DriftOption(c));
  // The same specimen and drift 160 Å further on: its third image takes the place of the series'.
  TDriftCase further = c;
  further.firstFocus += 160;
  const std::string command = std::string(QRVS_NUMPY_PYTHON) + " " + QRVS_TOOLS_DIR "/make_lattice_focal_series.py " +
                              (mDir / "further").string() + " " + DriftOption(further);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::copy_file(mDir / "further" / "lattice_003.tif", mDir / "lattice" / "lattice_003.tif",
                             std::filesystem::copy_options::overwrite_existing);
  const TRun run = RunWithDefaults(true, c.size, c.firstFocus);
  ASSERT_EQ(run.shiftsX.size(), 11u) << run.log;
  // Every alternative the registration tried is kept only when it fits better (or as well, with
  // the smaller drift), refused otherwise; the neighbour alignment is among them.
  std::istringstream lines(run.log);
  bool neighbours = false, warned = false;
  for (std::string line; std::getline(lines, line);) {
    char name[64] = {};
    double tried = 0, before = 0;
    if (std::sscanf(line.c_str(), "%63[^:]: Chi**2 = %lf from it, %lf from the registration kept so far", name, &tried,
                    &before) == 3) {
      const bool kept = std::string(name).ends_with(" kept");
      ASSERT_TRUE(kept || std::string(name).ends_with(" refused")) << line;
      if (kept)
        EXPECT_LT(tried, 1.02 * before) << line;
      else
        EXPECT_GT(tried, 0.98 * before) << line;
      neighbours = neighbours || std::string(name).starts_with("Neighbour alignment");
    }
    double reached = 0, allowed = 0, worstFit = 0;
    long worst = 0;
    if (std::sscanf(line.c_str(),
                    "*** WARNING *** The series fits one exit wave to Chi**2 = %lf, well above the %lf its noise "
                    "allows: image # %ld fits worst (Chi**2 = %lf)",
                    &reached, &allowed, &worst, &worstFit) == 4) {
      warned = true;
      EXPECT_GT(reached, 1.5 * allowed) << line;
      EXPECT_NEAR(reached, run.chiSquare, 1e-4) << line;
      // The image taken far from its focus is the one named.
      EXPECT_EQ(worst, 3) << line;
      EXPECT_GT(worstFit, reached) << line;
    }
  }
  EXPECT_TRUE(neighbours) << run.log;
  EXPECT_TRUE(warned) << run.log;
  // The warning follows the focus table and the shifts: the Log scrolled to its end shows it.
  EXPECT_GT(run.log.rfind("*** WARNING *** The series fits"), run.log.rfind("Total Shift of Image")) << run.log;
  EXPECT_GT(run.log.rfind("*** WARNING *** The series fits"), run.log.rfind("- Focus:")) << run.log;
  // The report, which opens over the Log, begins with it.
  EXPECT_EQ(mReport.rfind("*** WARNING *** The series fits", 0), 0u) << mReport;
  for (std::size_t k = 0; k < 11; ++k) {
    if (k == 2) continue;
    SCOPED_TRACE(platform::FormatText("image %d", int(k + 1)));
    EXPECT_LT(std::fabs(ModuloCell(run.shiftsX[k] - run.shiftsX[0] - c.drift[k].first, 18)), 0.5f);
    EXPECT_LT(std::fabs(ModuloCell(run.shiftsY[k] - run.shiftsY[0] - c.drift[k].second, 25.5f)), 0.5f);
  }
  std::printf("foreign: final Chi**2 %.3f, exit-wave error %.2f %%\n", run.chiSquare, 100 * run.error);
}

// The same drifting series run twice gives the same bits, the second time while another
// computation holds the program's threads, so that every loop of the run goes on the run's own
// thread instead of being shared out.
class RepeatedLatticeRun : public LatticeFocalSeries {};

TEST_F(RepeatedLatticeRun, AnotherComputationOnTheThreadsLeavesTheRunAsItWas) {
  WriteSeries(DriftOption(kWholePixelDrift));
  const TRun first = RunWithDefaults(true, 128);
  TRun second;
  {
    std::atomic<bool> started{false}, release{false};
    std::thread other([&] {
      numeric::ForEachBlock(numeric::UsableCores(), 1, [&](long, long, long) {
        started = true;
        started.notify_all();
        release.wait(false);
      });
    });
    started.wait(false);
    second = RunWithDefaults(true, 128);
    release = true;
    release.notify_all();
    other.join();
  }
  ASSERT_FALSE(first.exitWave.empty()) << first.log;
  EXPECT_EQ(first.log, second.log);
  EXPECT_EQ(first.shiftsX, second.shiftsX);
  EXPECT_EQ(first.shiftsY, second.shiftsY);
  EXPECT_EQ(first.foci, second.foci);
  ASSERT_EQ(first.exitWave.size(), second.exitWave.size());
  EXPECT_EQ(std::memcmp(first.exitWave.data(), second.exitWave.data(), first.exitWave.size() * sizeof(float)), 0);
}

// A perfect crystal whose field holds a whole number of cells (7 × 3.657 Å on 128 pixels of
// 0.2 Å) looks the same from every lattice translation: nothing in the series tells an image's
// place from one a cell away. The run finds every drift modulo a cell and the Log says, image by
// image, that its place may be a lattice translation off.
class WholeCellsLatticeSeries : public LatticeFocalSeries {};

TEST_F(WholeCellsLatticeSeries, TheLogLeavesEveryImagesPlaceOpen) {
  const TDriftCase c{"whole_cells", RandomDrift(3, 9), "3.657143,3.657143", "1,0.6", -200, 31};
  WriteSeries(DriftOption(c));
  const TRun run = RunWithDefaults(true, c.size, c.firstFocus);
  ASSERT_EQ(run.shiftsX.size(), 11u) << run.log;
  const float side = 3.657143f / 0.2f;
  for (std::size_t k = 0; k < 11; ++k) {
    SCOPED_TRACE(k + 1);
    EXPECT_LT(std::fabs(ModuloCell((run.shiftsX[k] - run.shiftsX[0]) - c.drift[k].first, side)), 0.5f);
    EXPECT_LT(std::fabs(ModuloCell((run.shiftsY[k] - run.shiftsY[0]) - c.drift[k].second, side)), 0.5f);
    EXPECT_NE(run.log.find(platform::FormatText("Image # %d may lie a lattice translation", int(k + 1))),
              std::string::npos)
        << run.log;
  }
  EXPECT_LT(run.error, 0.05) << run.log;
}
