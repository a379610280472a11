// The number fields of the exit-wave and deconvolution tools typed into through the X server under
// a window manager (the ctest entry PropagationDialogNumbersUnderWindowManager): the dialogs of the
// potential reconstruction and the two maximum-entropy runs, reached from an opened image, and the
// back-propagation window's fields read by its buttons. A text that is no number, or a number out
// of range, is refused with the field's message and nothing is computed.

#include "tests/quorvalisx/WindowLayersFixture.h"

#include <map>
#include <span>

#include "propagation/MEMRecord.h"
#include "propagation/TPotentialReconstructionRecord.h"
#include "propagation/WPO_MEMRecord.h"
#include "propagation/ui/TBackPropagateTomographyWindow.h"
#include "propagation/ui/TPropagateColumnsWindow.h"

using namespace qrvs::test_layers;

class PropagationDialogNumbers : public DialogNumbers {
protected:
  void SetUp() override {
    DialogNumbers::SetUp();
    if (IsSkipped()) return;
    mKeptMEM = gMEMRecord;
    mKeptWPO = gWPO_MEMRecord;
  }
  void TearDown() override {
    gMEMRecord = mKeptMEM;
    gWPO_MEMRecord = mKeptWPO;
    DialogNumbers::TearDown();
  }

  static bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

  // A square 8-bit image of `side` pixels written by tifffile, opened with File > Open Image…
  // and calibrated at `sampling` A per pixel, as a micrograph of a calibrated camera is.
  TImageWindow* OpenMicrograph(int side, float sampling) {
    if (!WriteTiffs(mHome.Folder(), {{"micrograph.tif", side}})) return nullptr;
    return OpenImage("micrograph.tif", sampling);
  }
  // A complex exit wave of 64 × 64 pixels, written by numpy and tifffile as complex64: a plane
  // wave under a weak grating of columns 10 pixels apart, which raise its modulus and phase.
  TImageWindow* OpenExitWave() {
    const fs::path program = mHome.Folder() / "write_wave.py";
    std::ofstream(program)
        << "import sys, numpy as np, tifffile\n"
           "y, x = np.mgrid[0:64, 0:64]\n"
           "phase = 0.3 * np.exp(-((x % 10 - 5) ** 2 + (y % 10 - 5) ** 2) / 4.0)\n"
           "tifffile.imwrite(sys.argv[1], ((1 + phase) * np.exp(1j * phase)).astype(np.complex64))\n";
    const fs::path file = mHome.Folder() / "wave.tif";
    const std::string command = "/usr/bin/python3 " + program.string() + " " + file.string() + " 2>/dev/null";
    if (std::system(command.c_str()) != 0 || !fs::exists(file)) return nullptr;
    return OpenImage("wave.tif", 0);
  }
  TImageWindow* OpenImage(const char* name, float sampling) {
    const std::vector<TWindow*> before = AllWindows();
    Choose("opim", mHome.Folder() / name);
    const std::vector<TImageWindow*> opened = NewImageWindows(before);
    if (opened.size() != 1 || opened.front()->Image() == nullptr) return nullptr;
    if (sampling > 0) {
      TImage& image = *opened.front()->Image();
      image.mCalibrationUnit = CalibrationUnit::kAngstrom;
      image.mXScale = image.mYScale = sampling;
      image.UpdateCalibrationUnitString();
    }
    return opened.front();
  }

  // The image windows opened since `before`, by the names of their images.
  std::map<std::string, TImageWindow*> OpenedByName(const std::vector<TWindow*>& before) {
    std::map<std::string, TImageWindow*> named;
    for (TImageWindow* w : NewImageWindows(before))
      if (w->Image() != nullptr) named[w->Image()->mName] = w;
    return named;
  }

  // Each row typed into the command's dialog on the image: refused with the row's message, no
  // window opened, and `unchanged` holds.
  void ExpectEachRefused(TImageWindow& image, const char* command, const char* layout, std::span<const Row> rows,
                         const std::function<void()>& unchanged) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const std::vector<TWindow*> before = AllWindows();
      image.Select();
      ASSERT_TRUE(TypeIntoDialog(command, layout, row));
      EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
      EXPECT_TRUE(NewImageWindows(before).empty());
      unchanged();
    }
  }

  // The row typed into the command's dialog on the image and taken: the windows it opened, by
  // the names of their images.
  std::map<std::string, TImageWindow*> Accepted(TImageWindow& image, const char* command, const char* layout,
                                                const Row& row) {
    const std::vector<TWindow*> before = AllWindows();
    image.Select();
    EXPECT_TRUE(TypeIntoDialog(command, layout, row));
    EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
    return OpenedByName(before);
  }

  // The window of that kind the command on the image opened, once it is on the screen; null
  // when none opened.
  template <class TKind>
  TKind* OpenedWindow(TImageWindow& image, const char* command) {
    const std::vector<TWindow*> before = AllWindows();
    image.Select();
    Choose(command);
    for (TWindow* w : AllWindows())
      if (std::find(before.begin(), before.end(), w) == before.end())
        if (auto* opened = dynamic_cast<TKind*>(w)) {
          EXPECT_TRUE(SettleOnScreen(*opened->PlatformWindow()));
          return opened;
        }
    return nullptr;
  }
  // Each row typed over its field of the window and the button pressed: refused with the row's
  // message, and `unchanged` holds; the field then gets its text back.
  void ExpectButtonRefusesEach(TWindow& window, int button, std::span<const Row> rows,
                               const std::function<void()>& unchanged) {
    platform::TPlatformWindow& platformWindow = *window.PlatformWindow();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.what);
      const std::string kept = window.GetDialogItemText(row.field).value_or("");
      mAlerts.clear();
      TypeIntoWindow(platformWindow, row.field, row.typed);
      PressButton(platformWindow, button, [&] { return !mAlerts.empty(); });
      EXPECT_EQ(mAlerts, std::vector<std::string>{row.refusal});
      unchanged();
      window.SetDialogItemText(row.field, kept);
    }
  }

  // Types the text over the field of a window that is no modal dialog, with xdotool into the
  // window the window manager made active, as a person does over the field's selected text.
  void TypeIntoWindow(platform::TPlatformWindow& window, int field, const std::string& text) {
    window.Select();
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.IsActive(); })) << window.Title();
    window.FocusControl(platform::QrvsId(field));
    window.SelectControlText(platform::QrvsId(field));
    const std::string keys =
        text.empty() ? "xdotool key --delay 30 BackSpace" : "xdotool type --delay 30 -- '" + text + "'";
    ASSERT_EQ(std::system((keys + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil([&] { return window.GetControlText(platform::QrvsId(field)) == text; }))
        << "field " << field << " holds \"" << window.GetControlText(platform::QrvsId(field)) << "\"";
  }
  // Presses the button with Space, as a person may once it has the keyboard focus, and serves
  // events until `done` holds.
  void PressButton(platform::TPlatformWindow& window, int button, const std::function<bool()>& done) {
    window.FocusControl(platform::QrvsId(button));
    ASSERT_EQ(std::system("xdotool key space >/dev/null 2>&1"), 0);
    ASSERT_TRUE(qrvs::test_stacking::ServeUntil(done)) << "button " << button << " did nothing";
  }

  MEMRecord mKeptMEM;
  WPO_MEMRecord mKeptWPO;
};

// Reconstruct Potential… on an opened complex exit wave: texts that are no number, an empty
// field, a voltage of no wavelength and a specimen thicker than any are refused with the field's
// message and nothing is reconstructed; a maximum thickness of 28 A typed in full, with 4 A slices
// from 20 A, fits 5, 6 and 7 slices.
TEST_F(PropagationDialogNumbers, PotentialReconstructionRefusesTextsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* wave = OpenExitWave();
  ASSERT_NE(wave, nullptr) << "python3 with numpy and tifffile is needed";
  TPotentialReconstructionRecord& record = gPotentialReconstructionRecord;
  record.maxIterations = 3;
  record.minThickness = 20;
  record.maxThickness = 24;
  record.sliceThickness = 4;
  record.showPotential = record.showProgress = record.saveExitWaves = false;
  const Row rows[] = {
      {"a voltage with a decimal comma", 6, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a voltage of 0 kV", 6, "0", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {"a minimum thickness with a cut exponent", 7, "1.5e", "\"1.5e\" is not a number"},
      {"an empty maximum thickness", 27, "", "Maximum thickness must be greater than 0"},
      {"a maximum thickness of 1e30 Å", 27, "1e30", "The thickness must be at most 100000 Å"},
      {"slices of 0.001 Å from 20 to 24 Å", 8, "0.001",
       "Estimated Slice thickness of 0.001 Å makes 4001 slice counts from the Minimum to the Maximum thickness: at most "
       "100 are fitted in one run"},
      {"iterations with a word after them", 5, "10 x", "\"10 x\" is not a number"},
      {"a weight with a decimal comma", 20, "0,5", "\"0,5\" is not a number: type a decimal point (0.5)"},
  };
  ExpectEachRefused(*wave, "RcnP", "PotentialReconstruction", rows, [&] { EXPECT_EQ(record.maxThickness, 24.0f); });
  const std::map<std::string, TImageWindow*> opened =
      Accepted(*wave, "RcnP", "PotentialReconstruction", {"a maximum thickness of 28 A", 27, "28", nullptr});
  EXPECT_EQ(record.maxThickness, 28.0f);
  for (const char* name :
       {"Optimum Potential for 5 slices", "Optimum Potential for 6 slices", "Optimum Potential for 7 slices"})
    EXPECT_EQ(opened.count(name), 1u) << name;
  EXPECT_EQ(opened.count("Optimum Potential for 8 slices"), 0u);
}

// Maximum Entropy… on an opened micrograph: a step size, count or half width that is no number,
// or no whole number in range, is refused with the field's message and nothing is deconvolved; a
// Gaussian half width of 6 pixels typed in full gives a blurring function that falls to exactly
// one half 6 pixels from its peak.
TEST_F(PropagationDialogNumbers, MaximumEntropyRefusesTextsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* micrograph = OpenMicrograph(128, 0.5f);
  ASSERT_NE(micrograph, nullptr) << "python3 with numpy and tifffile is needed";
  gMEMRecord.iterations = 0;
  gMEMRecord.blurringSource = MEMBlurringSource::kGaussian;
  gMEMRecord.noiseSource = MEMNoiseSource::kPercentage;
  gMEMRecord.showBlurringFunction = true;
  gMEMRecord.gaussianHalfWidth = 8;
  const Row rows[] = {
      {"a step size with a decimal comma", 13, "0,001", "\"0,001\" is not a number: type a decimal point (0.001)"},
      {"a step size of 0", 13, "0", "The step size must be above 0"},
      {"iterations of 2.5", 14, "2.5", "The number of iterations must be a whole number from 0 to 32767"},
      {"iterations of 1e9", 14, "1e9", "The number of iterations must be a whole number from 0 to 32767"},
      {"an empty restart count", 15, "", "The restart count must be a whole number from 1 to 32767"},
      {"a noise percentage with its sign", 10, "10 %", "\"10 %\" is not a number"},
      {"a half width with a cut exponent", 24, "6e", "\"6e\" is not a number"},
      {"a half width of 0", 24, "0", "The half width of the Gaussian must be a whole number of pixels from 1 to 32767"},
  };
  ExpectEachRefused(*micrograph, "mxed", "GeneralizedMEM", rows, [&] { EXPECT_EQ(gMEMRecord.gaussianHalfWidth, 8); });
  const std::map<std::string, TImageWindow*> opened =
      Accepted(*micrograph, "mxed", "GeneralizedMEM", {"a half width of 6", 24, "6", nullptr});
  ASSERT_EQ(opened.count("Blurring Function"), 1u);
  const TImage& blur = *opened.at("Blurring Function")->Image();
  ASSERT_EQ(blur.mWidth, 128);
  // Shown with its peak in the middle: 1 there, one half at the half width along a row.
  const auto at = [&](long x, long y) { return blur.Pixels()[x + y * blur.mWidth]; };
  EXPECT_NEAR(at(64, 64), 1.0f, 1e-6f);
  EXPECT_NEAR(at(64 + 6, 64), 0.5f, 1e-6f);
  EXPECT_NEAR(at(64, 64 - 6), 0.5f, 1e-6f);
}

// Weak Phase Maximum Entropy… on an opened micrograph of 0.5 A pixels: microscope values that are
// no number or out of range are refused with the field's message and nothing is deconvolved; a
// voltage of 200 kV typed in full gives the transfer function of that wavelength (0.025079 A):
// with no spherical aberration and a defocus of -400 A its first zero lies at
// g = 1/sqrt(lambda |df|) = 0.3157 1/A, between the 20th and the 21st frequency step of 1/64 A
// (at 300 kV it would lie beyond the 22nd).
TEST_F(PropagationDialogNumbers, WeakPhaseMaximumEntropyRefusesTextsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* micrograph = OpenMicrograph(128, 0.5f);
  ASSERT_NE(micrograph, nullptr) << "python3 with numpy and tifffile is needed";
  gWPO_MEMRecord.iterations = 0;
  gWPO_MEMRecord.csMm = 0;
  gWPO_MEMRecord.defocus = -400;
  gWPO_MEMRecord.voltage = 300;
  gWPO_MEMRecord.noiseSource = MEMNoiseSource::kPercentage;
  gWPO_MEMRecord.showCTF = true;
  const Row rows[] = {
      {"a voltage with a decimal comma", 3, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a voltage of 20000 kV", 3, "20000", "The voltage must be greater than 0 kV and at most 10000 kV"},
      {"a spherical aberration with its unit", 4, "1.2 mm", "\"1.2 mm\" is not a number"},
      {"a defocus of 1e30 A", 5, "1e30", "The defocus must lie from -100000 to 100000 Å"},
      {"an empty focal spread", 6, "", "The focal spread must be 0 Å or more"},
      {"a negative convergence", 7, "-0.2", "The convergence must be 0 mrad or more"},
      {"a restart count of 0", 15, "0", "The restart count must be a whole number from 1 to 32767"},
  };
  ExpectEachRefused(*micrograph, "memx", "RunMEM", rows, [&] { EXPECT_EQ(gWPO_MEMRecord.voltage, 300.0f); });
  const std::map<std::string, TImageWindow*> opened =
      Accepted(*micrograph, "memx", "RunMEM", {"a voltage of 200 kV", 3, "200", nullptr});
  EXPECT_EQ(gWPO_MEMRecord.voltage, 200.0f);
  ASSERT_EQ(opened.count("CTF"), 1u);
  const TImage& ctf = *opened.at("CTF")->Image();
  ASSERT_EQ(ctf.mWidth, 128);
  // Along the first row of the transform: sin chi < 0 up to the zero, > 0 after it (df < 0).
  const auto transfer = [&](long k) { return *ctf.mData->GetRealHK(k, 0); };
  for (long k = 1; k <= 20; ++k) EXPECT_LT(transfer(k), 0.0f) << k;
  EXPECT_GT(transfer(21), 0.0f);
}

// The back-propagation window opened on an exit wave: a field its Propagate or Find Maxima button
// reads that holds no number, or a number out of range, is refused with the field's message when
// the button is pressed, and no volume or maxima are made; 4 sections typed in full propagate the
// wave into a volume 4 sections deep.
TEST_F(PropagationDialogNumbers, BackPropagationButtonsRefuseTextsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* wave = OpenExitWave();
  ASSERT_NE(wave, nullptr) << "python3 with numpy and tifffile is needed";
  TBackPropagateTomographyWindow* window = OpenedWindow<TBackPropagateTomographyWindow>(*wave, "BprT");
  ASSERT_NE(window, nullptr);
  platform::TPlatformWindow& platformWindow = *window->PlatformWindow();
  const Row propagations[] = {
      {"a voltage with a decimal comma", 10, "2,5", "\"2,5\" is not a number: type a decimal point (2.5)"},
      {"a sampling of 0", 11, "0", "The samplings must be larger than 0."},
      {"sections of 2.5", 13, "2.5", "The number of sections must be a whole number from 1 to 100000"},
      {"an end focus of 1e30 A", 14, "1e30", "The start and end focus must lie from -100000 to 100000 Å"},
      {"an empty start focus", 15, "", "The start and end focus must lie from -100000 to 100000 Å"},
  };
  ExpectButtonRefusesEach(*window, 20, propagations, [&] { EXPECT_FALSE(window->Volumes().mModulus); });
  mAlerts.clear();
  TypeIntoWindow(platformWindow, 13, "4");
  PressButton(platformWindow, 20, [&] { return window->Volumes().mModulus != nullptr; });
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  ASSERT_TRUE(window->Volumes().mModulus);
  EXPECT_EQ(window->Volumes().mModulus->mDepth, 4);

  const Row searches[] = {
      {"a radius with a word after it", 25, "1 A", "\"1 A\" is not a number"},
      {"a negative radius", 25, "-1", "The radius must be 0 or more."},
      {"a threshold with a decimal comma", 23, "0,1", "\"0,1\" is not a number: type a decimal point (0.1)"},
  };
  ExpectButtonRefusesEach(*window, 30, searches, [&] {
    EXPECT_FALSE(window->Volumes().mPeaks);
    // The volume stays as the propagation left it.
    EXPECT_TRUE(window->Volumes().mModulus);
  });
  TEventScope scope;
  window->HandleCommand(FourChar("clos"));
}

// The propagate-columns window opened on an exit wave and the peaks Find Peaks… found in it: a
// field its Propagate or Fit Circles button reads that holds no number, or a number out of range,
// is refused with the field's message when the button is pressed, and no table or circles are
// made; 4 focus steps typed in full give the columns' values at 5 focus values.
TEST_F(PropagationDialogNumbers, PropagateColumnsButtonsRefuseTextsThatAreNoNumber) {
  if (!HaveXdotool()) GTEST_SKIP() << "xdotool is needed";
  TImageWindow* wave = OpenExitWave();
  ASSERT_NE(wave, nullptr) << "python3 with numpy and tifffile is needed";
  wave->Select();
  AnswerNextDialog({"PeakFind", [](TWindow&) {}});
  Choose("fpks");
  ASSERT_NE(wave->GetPeakList(), nullptr) << "Find Peaks found no peaks";
  TPropagateColumnsWindow* window = OpenedWindow<TPropagateColumnsWindow>(*wave, "ApPk");
  ASSERT_NE(window, nullptr);
  platform::TPlatformWindow& platformWindow = *window->PlatformWindow();
  const Row rows[] = {
      {"focus steps with a decimal comma", 6, "10,5", "\"10,5\" is not a number: type a decimal point (10.5)"},
      {"no focus steps", 6, "0", "The number of focus steps must be a whole number from 1 to 10000"},
      {"a focus step of 0", 7, "0", "The focus step must be a number other than 0 of at most 100000 Å either way"},
      {"a voltage with a cut exponent", 15, "3e", "\"3e\" is not a number"},
      {"an empty sampling", 16, "", "The sampling must be above 0 Å per pixel"},
  };
  ExpectButtonRefusesEach(*window, 5, rows, [&] { EXPECT_FALSE(window->Analysis().HasTable()); });
  mAlerts.clear();
  TypeIntoWindow(platformWindow, 6, "4");
  PressButton(platformWindow, 5, [&] { return window->Analysis().HasTable(); });
  EXPECT_TRUE(mAlerts.empty()) << mAlerts.front();
  EXPECT_EQ(window->Analysis().FocusValues(), 5);
  const Row fits[] = {
      {"an iteration limit of half an iteration", 12, "0.5",
       "The iteration limit must be a whole number from 1 to 2147483647"},
      {"a tolerance with a word after it", 19, "1e-5 x", "\"1e-5 x\" is not a number"},
  };
  ExpectButtonRefusesEach(*window, 2, fits, [&] { EXPECT_FALSE(window->Analysis().HasCircles()); });
  TEventScope scope;
  window->HandleCommand(FourChar("clos"));
}
