// The number fields of the reconstruction dialogs typed into through the X server under a window
// manager (the ctest entry ReconstructionDialogNumbersUnderWindowManager): texts that are no
// number, or numbers the record and the transfer functions cannot keep, are refused with the
// field's message, the dialog stays and the record keeps its values.

#include "tests/quorvalisx/WindowLayersFixture.h"

#include "image/TImageStack.h"
#include "image/TStackImage.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/TAberrationCorrectionWindow.h"
#include "reconstruction/ui/TAlignedImagesWindow.h"
#include "tests/reconstruction/ui/TwoBeamExitWave.h"

using namespace qrvs::test_layers;

namespace {

// The relativistic electron wavelength at 200 kV, h / sqrt(2 m0 e V (1 + e V / 2 m0 c^2)) [Å].
constexpr float kReconstructionWavelengthAt200kV = 0.025079f;

class ReconstructionDialogNumbers : public DialogNumbers {
protected:
  void SetUp() override {
    DialogNumbers::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    mKeptRecord = gTIERecord;
    const fs::path series = fs::path(QRVS_TEST_DATA_DIR) / "reconstruction" / "focal_series";
    fs::create_directories(mHome.Folder() / "series");
    for (const char* name : {"img_001.tif", "img_002.tif", "img_003.tif"})
      fs::copy_file(series / name, mHome.Folder() / "series" / name);
  }
  void TearDown() override {
    DialogNumbers::TearDown();
    gTIERecord = mKeptRecord;
  }
  // The command's dialog with the first image chosen by its button, then cancelled: the record
  // keeps the series the button chose, and the dialog's OK is there the next time.
  void ChooseSeriesIn(const char* command, const char* layout) {
    bool shown = false;
    mLookAtDialog = [&](const std::string& shownLayout, platform::TPlatformWindow& window) {
      TWindow* dialog = TWindow::FromPlatformWindow(&window);
      if (shownLayout != layout || dialog == nullptr) return;
      shown = true;
      dialog->HandleCommand(FourChar("dg18"));
    };
    Choose(command, mHome.Folder() / "series" / "img_001.tif");
    mLookAtDialog = {};
    ASSERT_TRUE(shown);
    ASSERT_TRUE(gTIERecord.seriesSelected);
  }
  // The row's text typed with xdotool over the selected text of a field of a window that is not
  // a modal dialog, brought to the front first.
  static void TypeIntoWindowField(TWindow& window, int field, const std::string& typed) {
    platform::TPlatformWindow& w = *window.PlatformWindow();
    window.Select();
    ASSERT_TRUE(SettleOnScreen(w));
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return w.IsActive(); }));
    w.FocusControl(platform::QrvsId(field));
    w.SelectControlText(platform::QrvsId(field));
    const std::string keys =
        typed.empty() ? "xdotool key --delay 30 BackSpace" : "xdotool type --delay 30 '" + typed + "'";
    ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.GetDialogItemText(field) == typed; }))
        << "the field holds \"" << window.GetDialogItemText(field).value_or("") << "\"";
  }
  static bool HasXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

  TIERecord mKeptRecord;
};

// Reconstruction > Focal Series…: a voltage, an aberration, a count, a sampling or an aperture
// that is no number, or one of no wavelength, no whole count or no aperture, is refused with the
// field's message and the record keeps its microscope; 200 kV typed in full gives the record the
// electron wavelength at 200 kV.
TEST_F(ReconstructionDialogNumbers, FocalSeriesRefusesTextsThatAreNoNumberAndAVoltageOfNoWavelength) {
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is needed";
  ChooseSeriesIn("fsex", "XWFocalSeries");
  gTIERecord.microscope.SetVoltage(300);
  const TMicroscope kept = gTIERecord.microscope;
  const char* const voltage = "The voltage must be greater than 0 kV and at most 10000 kV";
  const Row rows[] = {
      {"a voltage with a decimal comma", 3, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a voltage of 0 kV", 3, "0", voltage},
      {"a voltage of 1e30 kV", 3, "1e30", voltage},
      {"a Cs with its unit", 4, "1.2 mm", "\"1.2 mm\" is not a number"},
      {"a Cs of 1e30 mm", 4, "1e30", "The spherical aberration must lie from -1000 to 1000 mm"},
      {"a focus with a cut exponent", 5, "4e", "\"4e\" is not a number"},
      {"half an iteration", 14, "2.5", "The number of iterations must lie between 0 and 32767"},
      {"an empty sampling", 23, "", "The sampling must be above 0 Å per pixel"},
      {"an objective aperture of 0", 28, "0", "The objective aperture must be above 0 and at most 1000 1/Å"},
      {"a count of images of 0", 20, "0", "The number of images must lie between 1 and 32767"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(TypeIntoDialog("fsex", "XWFocalSeries", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(gTIERecord.microscope.mVoltage, kept.mVoltage);
    EXPECT_EQ(gTIERecord.microscope.mCsA, kept.mCsA);
    EXPECT_EQ(gTIERecord.microscope.mAperture, kept.mAperture);
  }
  ASSERT_TRUE(TypeIntoDialog("fsex", "XWFocalSeries", {"a voltage of 200 kV", 3, "200", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(gTIERecord.microscope.mVoltage, 200.0f);
  EXPECT_NEAR(gTIERecord.microscope.mWavelength, kReconstructionWavelengthAt200kV, 2e-6f);
}

// Reconstruction > Gerchberg-Saxton…: the same for the run's own counts and limits; nothing
// runs while the dialog refuses a field.
TEST_F(ReconstructionDialogNumbers, GerchbergSaxtonRefusesTextsThatAreNoNumberAndCountsOfNoWholeRun) {
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is needed";
  ChooseSeriesIn("gsex", "TIESeriesGS");
  gTIERecord.microscope.SetVoltage(300);
  const TMicroscope kept = gTIERecord.microscope;
  const TIERecord before = gTIERecord;
  // A space before a minus sign, which the field passes over, keeps xdotool from taking the text
  // for one of its options.
  const Row rows[] = {
      {"a voltage below 0 kV", 3, " -200", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {"a focus step with a decimal comma", 22, "133,3", "\"133,3\" is not a number: type a decimal point (133.3)"},
      {"cycles with a word after them", 50, "3 x", "\"3 x\" is not a number"},
      {"no iterations", 14, "0", "The number of iterations must lie between 1 and 32767"},
      {"an empty count of cycles", 50, "", "The number of cycles must lie between 1 and 32767"},
      {"a spread of focus below 0", 6, " -30", "The spread of focus must lie from 0 to 100000 Å"},
      {"an alignment band limit of 0", 33, "0", "The largest alignment frequency must be above 0"},
      {"a sampling that is not a number", 23, "nan", "\"nan\" is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<TWindow*> windows = AllWindows();
    ASSERT_TRUE(TypeIntoDialog("gsex", "TIESeriesGS", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_TRUE(NewImageWindows(windows).empty()) << "the reconstruction ran";
    EXPECT_EQ(gTIERecord.microscope.mVoltage, kept.mVoltage);
    EXPECT_EQ(gTIERecord.microscope.mFocusStep, kept.mFocusStep);
    EXPECT_EQ(gTIERecord.numberOfCycles, before.numberOfCycles);
    EXPECT_EQ(gTIERecord.numberOfIterations, before.numberOfIterations);
    EXPECT_EQ(gTIERecord.sampling, before.sampling);
  }
}

// Image > Align Stack… on a stack of three images: a focus step, a voltage, a band limit or a
// sampling that is no number, or out of range, is refused with the field's message and the stack
// is not aligned; 200 kV typed in full aligns it with the electron wavelength at 200 kV.
TEST_F(ReconstructionDialogNumbers, StackAlignmentRefusesTextsThatAreNoNumberAndAVoltageOfNoWavelength) {
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is needed";
  ASSERT_TRUE(WriteTiffs(mHome.Folder(), {{"stack.tif", 64}}, 0, 3)) << "python3 with numpy and tifffile is needed";
  const std::vector<TWindow*> before = AllWindows();
  Choose("opim", mHome.Folder() / "stack.tif");
  const std::vector<TImageWindow*> opened = NewImageWindows(before);
  ASSERT_EQ(opened.size(), 1u);
  gTIERecord.microscope.SetVoltage(300);
  gTIERecord.microscope.mFocusStep = 50;
  gTIERecord.maxAlignmentFrequency = 0.5f;
  gTIERecord.sampling = 0.2f;
  const TIERecord kept = gTIERecord;
  const char* const voltage = "The voltage must be greater than 0 kV and at most 10000 kV";
  const Row rows[] = {
      {"a focus step with a decimal comma", 7, "50,5", "\"50,5\" is not a number: type a decimal point (50.5)"},
      {"a focus step of 1e30", 7, "1e30", "The focus step must lie from -1e9 to 1e9 Å"},
      {"a voltage with a cut exponent", 8, "2e", "\"2e\" is not a number"},
      {"a voltage of 0 kV", 8, "0", voltage},
      {"an empty voltage", 8, "", voltage},
      {"a band limit of 0", 10, "0", "The largest alignment frequency must be above 0"},
      {"a sampling with its unit", 23, "0.2 A", "\"0.2 A\" is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    opened.front()->Select();
    ASSERT_TRUE(TypeIntoDialog("alST", "AlignImageStack", row));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(gTIERecord.microscope.mVoltage, kept.microscope.mVoltage);
    EXPECT_EQ(gTIERecord.microscope.mFocusStep, kept.microscope.mFocusStep);
    EXPECT_EQ(gTIERecord.maxAlignmentFrequency, kept.maxAlignmentFrequency);
    EXPECT_EQ(gTIERecord.sampling, kept.sampling);
  }
  opened.front()->Select();
  ASSERT_TRUE(TypeIntoDialog("alST", "AlignImageStack", {"a voltage of 200 kV", 8, "200", nullptr}));
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(gTIERecord.microscope.mVoltage, 200.0f);
  EXPECT_NEAR(gTIERecord.microscope.mWavelength, kReconstructionWavelengthAt200kV, 2e-6f);
}

// The aberration-correction window on an exit wave: a propagation defocus or a defocus step that
// is no number, or out of range, is said when the little arrows step the defocus, and the defocus
// stays as typed; a step of 25 from 100 gives 125.
TEST_F(ReconstructionDialogNumbers, AberrationCorrectionSaysWhyItCannotStepTheDefocus) {
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is needed";
  gTIERecord.sampling = 0.5f;
  gTIERecord.microscope.SetVoltage(300);
  auto* source = new TImageWindow(two_beam_wave::TwoBeamExitWave());
  mDialogOk = true;  // the microscope settings asked first, as they stand
  ASSERT_TRUE(source->HandleCommand(FourChar("abcr")));
  platform::DeliverPostedEvents();
  TAberrationCorrectionWindow* window = nullptr;
  for (TWindow* w : AllWindows())
    if (auto* correction = dynamic_cast<TAberrationCorrectionWindow*>(w)) window = correction;
  ASSERT_NE(window, nullptr);
  const auto stepUp = [&] {
    window->SetControlValue(210, 1);  // the upper arrow, as a click leaves it
    window->HandleCommand(FourChar("d210"));
  };
  const char* const defocus = "The propagation defocus must lie from -1e9 to 1e9 Å";
  const char* const step = "The step of the propagation defocus must be a whole number from 1 to 1e9 Å";
  const struct {
    const char* what;
    const char* defocus;
    const char* step;
    const char* refusal;
  } rows[] = {
      {"a defocus with a decimal comma", "2,5", "10", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a defocus of 1e30", "1e30", "10", defocus},
      {"a step of half an angstrom", "100", "0.5", step},
      {"an empty step", "100", "", step},
      {"a step with a word after it", "100", "10 A", "\"10 A\" is not a number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TypeIntoWindowField(*window, 201, row.defocus);
    TypeIntoWindowField(*window, 211, row.step);
    mAlerts.clear();
    stepUp();
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(window->GetDialogItemText(201).value_or(""), row.defocus);
  }
  // Switching the propagated image on with a defocus that is no number says so.
  TypeIntoWindowField(*window, 201, "4 x");
  mAlerts.clear();
  window->SetControlValue(202, 1);
  window->HandleCommand(FourChar("d202"));
  EXPECT_EQ(mAlerts, std::vector<std::string>{"\"4 x\" is not a number"});
  window->SetControlValue(202, 0);
  TypeIntoWindowField(*window, 201, "100");
  TypeIntoWindowField(*window, 211, "25");
  mAlerts.clear();
  stepUp();
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(window->GetDialogItemText(201).value_or(""), "125");
}

// The aligned-images window: a delay that is no whole number of ticks, or one beyond a minute a
// frame, is said when Play Loop is clicked, and the loop does not start.
TEST_F(ReconstructionDialogNumbers, AlignedImagesSaysWhyItCannotPlayTheLoop) {
  if (!HasXdotool()) GTEST_SKIP() << "xdotool is needed";
  std::vector<std::unique_ptr<TImage>> images;
  for (int k = 0; k < 3; ++k) images.push_back(std::make_unique<TImage>(32, 32));
  auto* window = new TAlignedImagesWindow(gTIERecord, std::move(images));
  const char* const delay = "The delay must be a whole number of ticks (1/60 s) from 0 to 3600";
  const Row rows[] = {
      {"a delay with a decimal comma", 7, "1,5", "\"1,5\" is not a number: type a decimal point (1.5)"},
      {"half a tick", 7, "1.5", delay},
      {"an empty delay", 7, "", delay},
      {"a delay of an hour a frame", 7, "216000", delay},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TypeIntoWindowField(*window, row.field, row.typed);
    mAlerts.clear();
    window->HandleCommand(FourChar("dg04"));
    EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
    EXPECT_EQ(window->PlatformWindow()->GetControlTitle(platform::QrvsId(4)), "Play Loop");
  }
  window->Close();
}

}  // namespace
