// The transport-of-intensity and Schiske-filter commands from the Reconstruction menu, their
// dialogs answered as a person would: the phase of a known wave from its three images, the
// potential of a weak object from seven, and what a cancelled or refused dialog leaves in the
// record.

#include "app/UserMessages.h"
#include "app/ui/ApplicationCommands.h"
#include "app/ui/TWindow.h"
#include "fileformats/ImageFiles.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/SyntheticEvents.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/ReconstructionWindows.h"
#include "reconstruction/ui/TRunShiskeFilterDialog.h"
#include "reconstruction/ui/TSeriesRunDialog.h"
#include "imagewindow/TAberrationMicroscopeSettingsDialog.h"
#include "specimen/TPhasePlate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

using platform::FourChar;

const std::filesystem::path kData = std::filesystem::path(QRVS_TEST_DATA_DIR) / "reconstruction";

// The file is bare floats in the machine's own byte order, with no header to give a size, so the
// caller must pass the right n: 64 reads 64 × 64 values.
TImage ReadFixture(const std::string& name, long n) {
  TImage image(n, n);
  std::ifstream in(kData / name, std::ios::binary);
  in.read(reinterpret_cast<char*>(image.Pixels()), std::streamsize(n * n * sizeof(float)));
  // The pixels were filled through a raw pointer, so statistics held from before the read must not
  // be kept.
  image.mData->ResetStatistics();
  return image;
}

// Runs a command with its modal dialogs answered by a responder. A test sets mFirstFile, mFields,
// mChecks and mOkAnswers before it starts the command, then reads mAsked for the layouts that came
// up, mShown for the resulting images and mCaptured for the messages. The hooks and gTIERecord are
// global, so SetUp keeps copies and TearDown puts them back for the next test.
class SeriesRunDialogs : public testing::Test {
protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    mDir = std::filesystem::temp_directory_path() / ("series_dialogs_" + std::to_string(::getpid()) + "_" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(mDir);
    // Both sets of hooks are copied before the two Install calls below, so that TearDown returns
    // to the state before this test and not to the installed windows.
    mDisplaySinks = ImageDisplayHooks();
    mHost = ReconstructionHooks();
    InstallImageWindowHooks();
    InstallReconstructionWindows();
    // Copied again after the windows are installed, so that showImage alone is replaced and the
    // other hooks stay as installed.
    TReconstructionHooks host = ReconstructionHooks();
    host.showImage = [this](std::unique_ptr<TImage> image) { mShown.push_back(std::move(image)); };
    InstallReconstructionHooks(host);
    // The call hands back the responder that was in force, which TearDown reinstalls. The lambda
    // holds this, so it must not stay installed after the fixture is gone.
    mResponder = platform::InstallModalResponder([this](const platform::TModalQuestion& q) {
      // Questions that are not dialogs get answer 1 and are not counted in mAsked, so they do not
      // use up an OK.
      if (q.kind != platform::QuestionKind::Dialog) return platform::TModalAnswer{1, 0, {}, 0};
      mAsked.push_back(q.layout);
      auto* dialog = dynamic_cast<TSeriesRunDialog*>(TWindow::FromPlatformWindow(q.window));
      // The file is taken at the first asking alone, and before the fields are typed, so that the
      // numbers from mFields stand over any that taking the file fills in.
      if (dialog != nullptr && !mFirstFile.empty() && mAsked.size() == 1) dialog->TakeFirstImage(mFirstFile);
      // The map is walked by ascending control number, not in the order a test lists the fields:
      // {20, 41, 3} is typed as 3, 20, 41.
      for (const auto& [id, text] : mFields) q.window->SetControlText(platform::QrvsId(id), text);
      for (const auto& [id, value] : mChecks) q.window->SetControlValue(platform::QrvsId(id), value);
      // The button that looks at the series or its areas, pressed once before OK.
      if (mPressSeriesButton && dialog != nullptr && mAsked.size() == 1) dialog->HandleCommand(FourChar("dg99"));
      // mAsked already counts this asking. With mOkAnswers at 1 the first gets OK and the second
      // is cancelled, which ends a dialog that refuses its OK; with 0 the first is cancelled at
      // once.
      const bool ok = mAsked.size() <= mOkAnswers;
      return platform::TModalAnswer{1, FourChar(ok ? "ok  " : "not!"), {}, 0};
    });
    mKeptRecord = gTIERecord;
  }
  void TearDown() override {
    // Events still waiting are delivered while the fixture's responder and showImage are in place,
    // before either is taken away.
    platform::DeliverPostedEvents();
    platform::InstallModalResponder(mResponder);
    InstallReconstructionHooks(mHost);
    InstallImageDisplayHooks(mDisplaySinks);
    gTIERecord = mKeptRecord;
    std::filesystem::remove_all(mDir);
  }
  // The fixture series prefix_1.f32 … as TIFF files prefix_01.tif … in the test's folder.
  void WriteSeries(const std::string& prefix, int n) {
    for (int k = 1; k <= n; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s_%02d.tif", prefix.c_str(), k);
      // A failed ASSERT returns from this helper only; the calling test carries on and is still
      // marked as failed.
      ASSERT_TRUE(WriteImageFile(ReadFixture(prefix + "_" + std::to_string(k) + ".f32", 64), mDir / name,
                                 PrintFileType::kTiffFloat));
    }
  }
  void WriteTIESeries() { WriteSeries("tie", 3); }

  std::filesystem::path mDir, mFirstFile;
  std::map<int, std::string> mFields;
  std::map<int, int> mChecks;
  // How many dialogs are answered with OK before the rest are cancelled, counted from the last
  // time mAsked was cleared.
  std::size_t mOkAnswers = 1;
  bool mPressSeriesButton = false;
  std::vector<std::string> mAsked;
  std::vector<std::unique_ptr<TImage>> mShown;
  TImageDisplayHooks mDisplaySinks;
  TReconstructionHooks mHost;
  qrvs::test_support::CapturedMessages mCaptured;
  platform::ModalResponder mResponder;
  TIERecord mKeptRecord;
};

TEST_F(SeriesRunDialogs, TransportOfIntensityFromTheMenu) {
  WriteTIESeries();
  mFirstFile = mDir / "tie_01.tif";
  mFields = {{20, "3"}, {41, "1"}, {3, "300"}, {22, "100"}, {23, "0.5"}, {8, "0"}};
  mChecks = {{25, 1}, {34, 0}};
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("tiex")));
  // One asking means that the first OK was accepted; a refused one would bring the dialog up again
  // and make it two.
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0], "TIESeriesGradient");
  EXPECT_FLOAT_EQ(gTIERecord.regularizationConstant, 1e-13f);
  EXPECT_FLOAT_EQ(gTIERecord.microscope.mFocusStep, 100.0f);
  ASSERT_EQ(mShown.size(), 1u) << (mCaptured.messages.empty() ? mCaptured.reported : mCaptured.messages.back());
  const TImage& phase = *mShown[0];
  EXPECT_EQ(phase.mName, "Phase Image");
  const TImage truth = ReadFixture("tie_phase.f32", 64);
  // Transport of intensity gives the phase only up to an added constant, so both means are taken
  // off before the images are compared.
  double mp = 0, mt = 0;
  for (long i = 0; i < 64 * 64; ++i) mp += phase.Pixels()[i], mt += truth.Pixels()[i];
  double e = 0, s = 0;
  for (long i = 0; i < 64 * 64; ++i) {
    const double t = truth.Pixels()[i] - mt / 4096, d = phase.Pixels()[i] - mp / 4096 - t;
    e += d * d;
    s += t * t;
  }
  // The root-mean-square error relative to the true phase's own variation. Unlike a correlation,
  // it also fails on a wrong scale: a phase 10 % too strong would give 0.1.
  EXPECT_LT(std::sqrt(e / s), 0.05);
  EXPECT_EQ(mCaptured.LastStatus(), "Finished");
}

// A number field that is no number, or out of range, keeps each series dialog open with the
// field's message, and the button that looks at the series or its areas first opens nothing.
TEST_F(SeriesRunDialogs, AMistypedNumberKeepsTheDialogAndItsSeriesButtonFromActing) {
  WriteTIESeries();
  mFirstFile = mDir / "tie_01.tif";
  mOkAnswers = 1;
  // An empty field is expected to draw the range message, not the one for text that is no number.
  const struct {
    const char* command;
    const char* layout;
    int field;
    const char* typed;
    const char* said;
  } cases[] = {
      {"tiex", "TIESeriesGradient", 3, "3,00", "\"3,00\" is not a number: type a decimal point (3.00)"},
      {"tiex", "TIESeriesGradient", 8, "1e", "\"1e\" is not a number"},
      {"shfl", "ShiskeFilter", 28, "0", "The objective aperture must be above 0 and at most 1000 1/Å"},
      {"shfl", "ShiskeFilter", 4, "1.2 mm", "\"1.2 mm\" is not a number"},
      {"algN", "AlignImageSeries", 10, "", "The largest alignment frequency must be above 0"},
      {"algN", "AlignImageSeries", 8, "20000", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {"cStk", "CreateImageStack", 41, "1.5", "The step of the image numbers must lie between 1 and 32767"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.typed);
    // Each case starts from the kept record, so nothing an earlier command stored can change the
    // message.
    gTIERecord = mKeptRecord;
    // The responder takes the file and presses the series button only while mAsked holds one
    // entry, so the list must be emptied for each case.
    mAsked.clear();
    mCaptured.messages.clear();
    mFields = {{c.field, c.typed}};
    mPressSeriesButton = true;
    ASSERT_TRUE(RunInstalledApplicationCommand(FourChar(c.command)));
    // The dialog, asked again after OK was refused and then cancelled; no area or series window.
    EXPECT_EQ(mAsked, (std::vector<std::string>{c.layout, c.layout}));
    // The message comes twice from the first asking, once for the series button and once for OK.
    // The second asking is cancelled without pressing the button and adds none.
    EXPECT_EQ(mCaptured.messages, (std::vector<std::string>{c.said, c.said}));
    EXPECT_TRUE(mShown.empty());
  }
}

TEST_F(SeriesRunDialogs, CancelLeavesTheRecordAndTwoImagesAreRefused) {
  WriteTIESeries();
  gTIERecord.numberOfImages = 7;
  gTIERecord.microscope.mFocusStep = 55;
  gTIERecord.regularizationConstant = 0.02f;
  gTIERecord.alignmentMethod = AlignmentMethod::kPhaseCorrelation;
  // No file or field is set yet, so the dialog is opened and cancelled with nothing entered by the
  // test.
  mOkAnswers = 0;
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("tiex")));
  EXPECT_EQ(gTIERecord.numberOfImages, 7);
  EXPECT_FLOAT_EQ(gTIERecord.microscope.mFocusStep, 55.0f);
  EXPECT_FLOAT_EQ(gTIERecord.regularizationConstant, 0.02f);
  EXPECT_EQ(gTIERecord.alignmentMethod, AlignmentMethod::kPhaseCorrelation);

  // Two images: OK is refused with the focus on the count, then the dialog is cancelled.
  mAsked.clear();
  mFirstFile = mDir / "tie_01.tif";
  mFields = {{20, "2"}, {41, "1"}};
  mOkAnswers = 1;
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("tiex")));
  ASSERT_FALSE(mCaptured.messages.empty());
  EXPECT_EQ(mCaptured.messages.back(), "The transport of intensity needs a series of at least three images");
  EXPECT_TRUE(mShown.empty());
}

TEST_F(SeriesRunDialogs, SchiskeFilterFromTheMenu) {
  WriteSeries("shk", 7);
  mFirstFile = mDir / "shk_01.tif";
  // The focus starts at -300 in field 5 and rises by the 100 in field 22, so the seventh image
  // lies at -300 + 6 × 100 = 300, the value checked in perImage[6].
  mFields = {{20, "7"}, {3, "300"}, {4, "1"}, {42, "0"}, {5, "-300"}, {22, "100"}, {6, "30"},
             {7, "0"},  {28, "1.2"}, {23, "0.5"}, {8, "0"}, {33, "0.8"}};
  mChecks = {{25, 1}, {34, 0}, {9, 0}, {26, 0}, {45, 0}, {48, 0}};
  ASSERT_TRUE(RunInstalledApplicationCommand(FourChar("shfl")));
  ASSERT_EQ(mAsked.size(), 1u);
  EXPECT_EQ(mAsked[0], "ShiskeFilter");
  EXPECT_FLOAT_EQ(gTIERecord.regularizationConstant, 0.01f);  // 0 typed
  // The 1 typed in field 4 is in millimetres and the record holds ångströms: 1 mm is 1e7 Å.
  EXPECT_FLOAT_EQ(gTIERecord.microscope.mCsA, 1.0e7f);
  EXPECT_FLOAT_EQ(gTIERecord.maxAlignmentFrequency, 0.8f);
  ASSERT_EQ(gTIERecord.perImage.size(), 7u);
  EXPECT_FLOAT_EQ(gTIERecord.perImage[6].foundFocus, 300.0f);
  ASSERT_EQ(mShown.size(), 1u) << (mCaptured.messages.empty() ? mCaptured.reported : mCaptured.messages.back());
  EXPECT_EQ(mShown[0]->mName, "Reconstructed Potential");
  const TImage truth = ReadFixture("shk_potential.f32", 64);
  double ma = 0, mb = 0;
  for (long i = 0; i < 4096; ++i) ma += mShown[0]->Pixels()[i], mb += truth.Pixels()[i];
  double ab = 0, aa = 0, bb = 0;
  for (long i = 0; i < 4096; ++i) {
    const double a = mShown[0]->Pixels()[i] - ma / 4096, b = truth.Pixels()[i] - mb / 4096;
    ab += a * b, aa += a * a, bb += b * b;
  }
  // The correlation coefficient ignores offset and positive scale, so this checks the shape of the
  // potential and not its strength. An image of reversed contrast would give a negative value and
  // fail.
  EXPECT_GE(ab / std::sqrt(aa * bb), 0.99);
}

TEST_F(SeriesRunDialogs, SchiskeDialogKeepsTheRecordOnCancel) {
  gTIERecord.firstNumber = 4;
  gTIERecord.lastNumber = 9;
  gTIERecord.regularizationConstant = 0.5f;
  gTIERecord.numberIncrement = 2;
  gTIERecord.imagesAreSimulated = false;
  {
    // The dialog is destroyed at the end of this block without an OK, and the record is checked
    // after that, so a write on closing would show as well.
    TRunShiskeFilterDialog dialog(&gTIERecord);
    // Simulated images are not aligned, and measured ones are.
    dialog.SetControlValue(25, 1);
    // The command is sent by hand after the value is set, in place of the click that would do
    // both.
    dialog.DoDialogCommand(FourChar("dg25"));
    EXPECT_EQ(dialog.GetControlValue(34), 0);
    dialog.SetControlValue(25, 0);
    dialog.DoDialogCommand(FourChar("dg25"));
    EXPECT_EQ(dialog.GetControlValue(34), 1);
  }
  EXPECT_EQ(gTIERecord.firstNumber, 4);
  EXPECT_EQ(gTIERecord.lastNumber, 9);
  EXPECT_EQ(gTIERecord.numberIncrement, 2);
  EXPECT_FLOAT_EQ(gTIERecord.regularizationConstant, 0.5f);
  EXPECT_FALSE(gTIERecord.imagesAreSimulated);
}

// The phase-plate button runs the installed editor on the record's microscope; the box says
// whether a plate acts, and an accepted edit that leaves no plate puts the geometry back.
TEST_F(SeriesRunDialogs, SchiskePhasePlateButton) {
  struct Case {
    bool accept;
    bool makePlate;
    bool active;
    const char* shown;
    float outerRadius;
  };
  // An inactive plate still exists but reads "None". The last two cases differ in the answer
  // alone: accepting with no plate puts the outer radius to 0.001, while declining leaves it at
  // 0.3.
  const Case cases[] = {
      {true, true, true, "Active", 0.3f},
      {true, true, false, "None", 0.3f},
      {true, false, false, "None", 0.001f},
      {false, false, false, "None", 0.3f},
  };
  for (const Case& c : cases) {
    gTIERecord.microscope.mPhasePlate.reset();
    // The radius starts away from 0.001, so that a reset can be told from a value left alone.
    gTIERecord.microscope.mPhasePlateOuterRadius = 0.3f;
    // The editor refers to the loop's c, so the old one is put back before the iteration ends.
    const TPhasePlateEditor old = InstallPhasePlateEditor([&c](TMicroscope& m) {
      if (c.makePlate) {
        m.mPhasePlate = std::make_unique<TPhasePlate>(0.5f, 0.01f, 0.02f, 0, 0.0f);
        m.mPhasePlate->mActive = c.active;
      }
      return c.accept;
    });
    {
      TRunShiskeFilterDialog dialog(&gTIERecord);
      EXPECT_EQ(dialog.GetDialogItemText(214).value_or(""), "None");
      EXPECT_TRUE(dialog.DoDialogCommand(FourChar("d215")));
      EXPECT_EQ(dialog.GetDialogItemText(214).value_or(""), c.shown);
    }
    InstallPhasePlateEditor(old);
    // The dialog is gone by now and was never answered with OK, yet the plate is in the record:
    // the button's edit acts on the record at once and does not wait for the dialog to be
    // accepted.
    EXPECT_EQ(gTIERecord.microscope.mPhasePlate != nullptr, c.makePlate);
    EXPECT_FLOAT_EQ(gTIERecord.microscope.mPhasePlateOuterRadius, c.outerRadius);
  }
  gTIERecord.microscope.mPhasePlate.reset();
}

}  // namespace
