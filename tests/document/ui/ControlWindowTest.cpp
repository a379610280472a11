// The Display palette driven by clicks: prompts that propose the next output and keep answers
// within the series, images and diffraction patterns placed on the display window, the complex
// form chosen with Option, the cell repeats that reach simulated images, the file button's
// numbered files, and refusals (no results, no layers, actions without a chosen result).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/TObjectInfo.h"
#include "app/UserMessages.h"
#include "app/ui/FilePanels.h"
#include "app/ui/TControlWindow.h"
#include "app/ui/TDisplayWindow.h"
#include "image/TImageInfo.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "multislice/SimulationDisplayHooks.h"
#include "multislice/TDiffractionPattern.h"
#include "multislice/TLayeredSimulation.h"
#include "document/TQuorvalisDataObject.h"
#include "multislice/TSImage.h"
#include "document/ui/ControlWindowCommands.h"
#include "diffraction/ui/TDPDialog.h"
#include "document/ui/TComplexTypeInputDialog.h"
#include "document/ResultOutput.h"
#include "reconstruction/MALParameterFile.h"
#include "reconstruction/TIERecord.h"
#include "multislice/ui/SimulationCalculationWindows.h"
#include "document/ui/SimulationDisplayConnections.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "multislice/TSimulation.h"

namespace {

using platform::FourChar;
using platform::MakeRect;
using platform::Point;

// Answers each integer prompt with the next text of the list (recording the prompt and the value
// it proposed), each save panel with the file and format given, and every other dialog with OK.
struct TPaletteAnswers {
  std::vector<std::string> answers;
  std::vector<std::string> prompts, proposed;
  std::vector<int> radioClicks;
  std::filesystem::path file;
  std::string format;
  std::string malFileName, malFirstNumber, malSampling;
  bool malCancel = false;
  // Save panels: whether each carried Options; with pressOptions the first press runs them and the
  // options dialog shown gets `optionClicks` clicked before its OK.
  std::vector<bool> panelOptions;
  bool pressOptions = false;
  std::vector<std::string> optionDialogs;
  std::vector<int> optionClicks;
  platform::ModalResponder Responder() {
    return [this](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::SavePanel) {
        panelOptions.push_back(q.options);
        if (pressOptions && q.options && panelOptions.size() == 1) {
          a.options = true;
          return a;
        }
        a.file = file;
        for (std::size_t i = 0; i < q.formats.size(); ++i)
          if (q.formats[i] == format) a.format = int(i);
        return a;
      }
      if (q.kind != platform::QuestionKind::Dialog || q.window == nullptr) return a;
      if (q.window->HasControl(platform::ControlId{FourChar("disp"), 1})) return a;
      if (q.layout == "ComplexOutOptions" || q.layout == "DiffOutOptions") {
        optionDialogs.push_back(q.layout);
        for (int control : optionClicks) q.window->ClickControl(platform::QrvsId(control));
      } else if (q.layout == "ComplexOutput") {
        for (int radio : radioClicks) q.window->ClickControl(platform::QrvsId(radio));
      } else if (q.layout == "MALOptions") {
        malFileName = q.window->GetControlText(platform::QrvsId(6));
        malFirstNumber = q.window->GetControlText(platform::QrvsId(7));
        q.window->ClickControl(platform::QrvsId(11));  // 256 × 256
        if (!malSampling.empty()) q.window->SetControlText(platform::QrvsId(3), malSampling);
        if (malCancel) a.command = FourChar("not!");
        else a.command = FourChar("ok  ");
        return a;
      } else {
        prompts.push_back(q.window->GetControlText(platform::QrvsId(2)));
        proposed.push_back(q.window->GetControlText(platform::QrvsId(3)));
        if (!answers.empty()) {
          q.window->SetControlText(platform::QrvsId(3), answers.front());
          answers.erase(answers.begin());
        }
      }
      a.command = FourChar("ok  ");
      return a;
    };
  }
};

class ControlWindow : public ::testing::Test {
protected:
  void SetUp() override {
    gDisplayWindow = new TDisplayWindow(MakeRect(200, 120, 900, 700), nullptr);
    mPreviousDisplay = InstallSimulationDisplayHooks({});
    InstallSimulationDisplayConnections();
    InstallSimulationCalculationWindows();
    InstallControlWindowCommands();
    InstallDiffractionPatternWindowHooks();
    gControlWindow = new TControlWindow();
    gLastOutput = -1;
    gAutoIncrementOutput = true;
    mSimulation = SmallSiliconSimulation(mFolder, false);
    gCurrentSimulation = mSimulation.get();
  }
  void TearDown() override {
    gCurrentSimulation = nullptr;
    DeleteWindow(gControlWindow);
    gControlWindow = nullptr;
    delete gDisplayWindow;
    gDisplayWindow = nullptr;
    InstallSimulationDisplayHooks(std::move(mPreviousDisplay));
  }
  bool Compute() {
    return mSimulation->CalculatePotential(false) && mSimulation->CalculateExitWaveFunctions(false) &&
           mSimulation->CalculateImages(false);
  }
  // A click in the middle of the button, with the modifier keys given.
  static void Click(const TControl& button, platform::TModifiers keys = {}) {
    const Point centre{(button.bounds.left + button.bounds.right) / 2, (button.bounds.top + button.bounds.bottom) / 2};
    platform::PostMouseDown(*gControlWindow->PlatformWindow(), centre, platform::MouseButton::Primary, keys);
    platform::PostMouseUp(*gControlWindow->PlatformWindow(), centre, platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  }
  static TControl& Result(int i) { return *gControlWindow->resultButtons[std::size_t(i)]; }
  static TControl& Action(int i) { return *gControlWindow->actionButtons[std::size_t(i)]; }
  static TObject* Newest() { return gDisplayWindow->Objects().GetObject(gDisplayWindow->Objects().Count() - 1); }

  TScratchHome mHome{"ControlWindow"};
  TTemporaryFolder mFolder;
  std::unique_ptr<TSimulation> mSimulation;
  TSimulationDisplayHooks mPreviousDisplay;
};

TEST_F(ControlWindow, PromptsProposeTheNextOutputAndKeepAnswersInTheSeries) {
  TPaletteAnswers answers;
  answers.answers = {"2", "9", "0", "-4"};
  TQuestionRecorder recorder(answers.Responder());
  // Three thicknesses: the first prompt proposes the first, the next the one after the answer.
  Click(Result(TControlWindow::kExitWaveButton));
  EXPECT_EQ(gControlWindow->outputIndex, 1);
  EXPECT_EQ(gControlWindow->selectedResult, TControlWindow::kExitWaveButton);
  EXPECT_TRUE(Result(TControlWindow::kExitWaveButton).selected);
  Click(Result(TControlWindow::kExitWaveButton));
  EXPECT_EQ(gControlWindow->outputIndex, 2);  // 9 of 3: the last
  Click(Result(TControlWindow::kExitWaveButton));
  EXPECT_EQ(gControlWindow->outputIndex, 0);  // 0: the first, never an index below it
  Click(Result(TControlWindow::kImageButton));
  EXPECT_EQ(gControlWindow->outputIndex, 0);
  EXPECT_FALSE(Result(TControlWindow::kExitWaveButton).selected);
  ASSERT_EQ(answers.prompts.size(), 4u);
  EXPECT_EQ(answers.prompts[0], "Display which exit wavefunction (total of 3) ");
  EXPECT_EQ(answers.prompts[3], "Display which image (total of 6) ");
  EXPECT_EQ(answers.proposed, (std::vector<std::string>{"1", "3", "3", "2"}));
  // One potential of a two-dimensional calculation: chosen without a prompt.
  Click(Result(TControlWindow::kPotentialButton));
  EXPECT_EQ(answers.prompts.size(), 4u);
  EXPECT_EQ(gControlWindow->outputType, 1);
  // Cancel forgets the choice; actions are then ignored.
  Click(Action(TControlWindow::kCancelButton));
  EXPECT_EQ(gControlWindow->selectedResult, -1);
  EXPECT_FALSE(Result(TControlWindow::kPotentialButton).selected);
  const int before = gDisplayWindow->Objects().Count();
  Click(Action(TControlWindow::kDisplayButton));
  EXPECT_EQ(gDisplayWindow->Objects().Count(), before);
  EXPECT_FALSE(Action(TControlWindow::kDisplayButton).selected);
}

TEST_F(ControlWindow, DisplaysImagesWithTheRepeatsOfItsFieldsAndDiffractionPatterns) {
  ASSERT_TRUE(Compute());
  auto* window = gControlWindow->PlatformWindow();
  window->SetControlText(platform::ControlId{FourChar("disp"), 1}, "3");
  window->SetControlText(platform::ControlId{FourChar("disp"), 2}, "0");
  // The repeats reach simulated images (the atom overlay reads them); below 1 counts as 1.
  short across = 0, down = 0;
  GetNumberOfDisplayUnits(&across, &down);
  EXPECT_EQ(across, 3);
  EXPECT_EQ(down, 1);
  EXPECT_EQ(window->GetControlText(platform::ControlId{FourChar("disp"), 2}), "1");

  TPaletteAnswers answers;
  answers.answers = {"4", "2"};
  TQuestionRecorder recorder(answers.Responder());
  Click(Result(TControlWindow::kImageButton));
  Click(Action(TControlWindow::kDisplayButton));
  auto* image = dynamic_cast<TSImage*>(Newest());
  ASSERT_NE(image, nullptr);
  const auto& info = dynamic_cast<const TImageInfo&>(*image->mInfo);
  // Image 4: the second thickness (15.36 Å) at the second defocus (−500 Å).
  EXPECT_EQ(info.mNumber, 4);
  EXPECT_NEAR(info.mThickness, 15.36f, 1e-3f);
  EXPECT_NEAR(info.mFocus, -500.0f, 1e-3f);
  EXPECT_NEAR(image->PhysicalWidth(), 3 * 5.43f, 0.05f);
  EXPECT_EQ(gControlWindow->selectedResult, -1);
  EXPECT_FALSE(Action(TControlWindow::kDisplayButton).selected);

  // The diffraction button shows the transform of the chosen exit wave as a pattern that hears
  // the display window's commands ('obin').
  Click(Result(TControlWindow::kDiffractionButton));
  Click(Action(TControlWindow::kDisplayButton));
  auto* pattern = dynamic_cast<TDiffractionPattern*>(Newest());
  ASSERT_NE(pattern, nullptr);
  EXPECT_EQ(pattern->mInfo->mInfoText, " Diffraction Pattern [15A]");
  // It lies in the middle of the display window, and its beams are drawn there.
  platform::TPlatformWindow& display = *gDisplayWindow->PlatformWindow();
  display.UpdateNow();
  const platform::Rect page = gDisplayWindow->PortBounds();
  const platform::Rect r = pattern->mObjectRect;
  EXPECT_NEAR((r.left + r.right) / 2, (page.left + page.right) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, (page.top + page.bottom) / 2, 1);
  int drawn = 0;
  for (const TDPReflection& beam : pattern->Reflections()) {
    if (!beam.drawn) continue;
    ++drawn;
    EXPECT_TRUE(page.Contains({beam.x, beam.y}));
    EXPECT_EQ(display.Port().GetPixel({beam.x, beam.y}), platform::kBlack);
  }
  EXPECT_GT(drawn, 0);
  // Below the intensity scale no beam shows: the palette says why the pattern is blank.
  std::vector<std::string> said;
  TMessageSinks kept = InstallMessageSinks({});
  TMessageSinks recording = kept;
  recording.putMessage = [&](std::string_view text) { said.emplace_back(text); };
  InstallMessageSinks(recording);
  mSimulation->mDPData.mLogIntensityScale = -40;
  Click(Result(TControlWindow::kDiffractionButton));
  Click(Action(TControlWindow::kDisplayButton));
  InstallMessageSinks(kept);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("No beam of this diffraction pattern is strong enough to show", 0), 0u) << said[0];
  EXPECT_EQ(gOutputDisplayMode, DataSpace::kFourierSpace);
}

// Each result shown as it is or, after the Fourier-transform button, as its transform: a
// simulated image in real space, a diffraction pattern in Fourier space, titled for the result
// (thickness 7.68 Å, defocus -400 Å). On the exit wave's own pattern the button goes back to
// the wave.
TEST_F(ControlWindow, TheFourierButtonShowsTheTransformOfEachResult) {
  ASSERT_TRUE(Compute());
  EXPECT_FALSE(gControlWindow->actionButtons[TControlWindow::kFourierButton]->dimmed);
  struct TCase {
    int button;
    bool option;  // Option-click, with the second form (intensity) chosen
    bool fourier;
    DataSpace space;
    const char* title;
  };
  const TCase cases[] = {
      {TControlWindow::kPotentialButton, false, false, DataSpace::kRealSpace, "Projected Potential"},
      {TControlWindow::kPotentialButton, false, true, DataSpace::kFourierSpace, " Structure Factors"},
      {TControlWindow::kExitWaveButton, false, false, DataSpace::kRealSpace, "XWF Complex at 8A"},
      {TControlWindow::kExitWaveButton, false, true, DataSpace::kFourierSpace, " Diffraction Pattern [8A]"},
      {TControlWindow::kExitWaveButton, true, true, DataSpace::kFourierSpace, " FT of XWF Intensity [8A]"},
      {TControlWindow::kDiffractionButton, false, false, DataSpace::kFourierSpace, " Diffraction Pattern [8A]"},
      {TControlWindow::kDiffractionButton, false, true, DataSpace::kRealSpace, "XWF Complex at 8A"},
      {TControlWindow::kImageButton, false, false, DataSpace::kRealSpace, "Image # 1 F = -400A T = 8A"},
      {TControlWindow::kImageButton, false, true, DataSpace::kFourierSpace, " FT of Image [T=8\u00C5, F=-400A]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + (c.option ? " option" : "") + (c.fourier ? " FFT" : ""));
    TPaletteAnswers answers;
    answers.answers = {"1", "1"};
    answers.radioClicks = {2};  // intensity
    TQuestionRecorder recorder(answers.Responder());
    platform::TModifiers keys;
    keys.option = c.option;
    Click(Result(c.button), keys);
    if (c.fourier) {
      Click(Action(TControlWindow::kFourierButton));
      EXPECT_TRUE(gControlWindow->fourierPressed);
      EXPECT_EQ(gDisplayObjectType, DisplayObjectType(gControlWindow->outputType));
    }
    EXPECT_EQ(gOutputDisplayMode, c.space);
    const int before = gDisplayWindow->Objects().Count();
    Click(Action(TControlWindow::kDisplayButton));
    ASSERT_EQ(gDisplayWindow->Objects().Count(), 1) << before;  // the erase mode is on
    TObject* shown = Newest();
    if (c.space == DataSpace::kFourierSpace)
      EXPECT_NE(dynamic_cast<TDiffractionPattern*>(shown), nullptr);
    else
      EXPECT_NE(dynamic_cast<TSImage*>(shown), nullptr);
    ASSERT_NE(shown->mInfo, nullptr);
    EXPECT_EQ(shown->mInfo->mInfoText, c.title);
    EXPECT_FALSE(gControlWindow->fourierPressed);
    EXPECT_FALSE(Action(TControlWindow::kFourierButton).selected);
  }

  // The file button writes a transform as the pattern's reflection list.
  TPaletteAnswers answers;
  answers.answers = {"2"};
  answers.file = mFolder / "image-ft.txt";
  answers.format = "ASCII";
  TQuestionRecorder recorder(answers.Responder());
  Click(Result(TControlWindow::kImageButton));
  Click(Action(TControlWindow::kFourierButton));
  Click(Action(TControlWindow::kFileButton));
  std::ifstream in(mFolder / "image-ft.txt");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.rfind("h\tk\tl\t", 0), 0u) << text.substr(0, 80);
  auto pattern = mSimulation->MakeDiffractionPattern(DisplayObjectType::kDisplayImage, 1, 1.0f);
  ASSERT_TRUE(pattern);
  EXPECT_EQ(text, pattern->FileText(DPFileOptionsFromOutputOptions()));
}

TEST_F(ControlWindow, OptionChoosesTheComplexFormAndTheFileButtonWritesNumberedFiles) {
  ASSERT_TRUE(Compute());
  TPaletteAnswers answers;
  answers.radioClicks = {3};  // amplitude
  answers.answers = {"1"};
  TQuestionRecorder recorder(answers.Responder());
  platform::TModifiers option;
  option.option = true;
  Click(Result(TControlWindow::kExitWaveButton), option);
  EXPECT_EQ(gControlWindow->outputType, 4);
  EXPECT_EQ(gControlWindow->exitWaveForm, 2);
  Click(Action(TControlWindow::kDisplayButton));
  auto* image = dynamic_cast<TSImage*>(Newest());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->mName, "XWF Amplitude at 8A");

  // A montage of the six images written as 16-bit TIFF: si_001.tif … si_006.tif.
  mSimulation->mDisplaySettings.mMontage = true;
  answers.file = mFolder / "si.tif";
  answers.format = "16 Bit Grayscale TIFF";
  Click(Result(TControlWindow::kImageButton));
  Click(Action(TControlWindow::kFileButton));
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(std::filesystem::exists(mFolder / ("si_00" + std::to_string(n) + ".tif"))) << n;
  EXPECT_FALSE(std::filesystem::exists(mFolder / "si_007.tif"));
  EXPECT_EQ(gControlWindow->selectedResult, -1);
}

// The file button in the focal-series format: the options dialog names the parameter file after
// the series and offers no single-image number for a montage; Cancel writes nothing, OK writes
// the six square 256 × 256 images and the MAL file that names them, which reads back.
TEST_F(ControlWindow, FileButtonWritesAFocalSeriesWithItsMALFile) {
  ASSERT_TRUE(Compute());
  TPaletteAnswers answers;
  TQuestionRecorder recorder(answers.Responder());
  mSimulation->mDisplaySettings.mMontage = true;
  answers.file = mFolder / "run.mal";
  answers.format = "Focal Series Reconstruction Input File(s)";
  answers.malCancel = true;
  Click(Result(TControlWindow::kImageButton));
  Click(Action(TControlWindow::kFileButton));
  EXPECT_EQ(answers.malFileName, "run.mal");
  EXPECT_FALSE(std::filesystem::exists(mFolder / "run_001.dat"));
  EXPECT_EQ(gControlWindow->selectedResult, -1);

  answers.malCancel = false;
  answers.malSampling = "0.02";
  Click(Result(TControlWindow::kImageButton));
  Click(Action(TControlWindow::kFileButton));
  for (int n = 1; n <= 6; ++n) {
    const auto file = mFolder / ("run_00" + std::to_string(n) + ".dat");
    ASSERT_TRUE(std::filesystem::exists(file)) << n;
    EXPECT_EQ(std::filesystem::file_size(file), 256u * 256u * 2u) << n;
  }
  EXPECT_EQ(gMalOptionsRecord.imageSize, 256);
  std::ifstream in(mFolder / "run.mal", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto mal = ParseMALParameterText(text);
  ASSERT_TRUE(mal.has_value());
  EXPECT_EQ(mal->imageSize, 256);
  EXPECT_EQ(mal->imageCount, 6);
  EXPECT_TRUE(std::filesystem::exists(mFolder / mal->FirstImageName())) << mal->FirstImageName();
  TIERecord record;
  EXPECT_NE(ReadImageSeriesFromMALFile(mFolder / "run.mal", record), nullptr);
}

// The save panel of the file button carries Options while the palette writes exit waves or
// diffraction patterns: for exit waves the complex-output options (amplitude here, written as
// such), for patterns the diffraction options (intensities here, written as such); images get
// no Options.
TEST_F(ControlWindow, TheSavePanelOffersTheOutputOptionsOfExitWavesAndPatterns) {
  ASSERT_TRUE(Compute());
  const TPrintFileOptions kept = gPrintFileOptionRec;
  struct TCase {
    int button;
    bool fourier;
    const char* format;
    const char* file;
    std::vector<int> clicks;
    std::vector<std::string> dialogs;
  };
  const TCase cases[] = {
      {TControlWindow::kImageButton, false, "Floating Point TIFF", "image.tif", {}, {}},
      {TControlWindow::kExitWaveButton, false, "Floating Point TIFF", "wave.tif", {3}, {"ComplexOutOptions"}},
      {TControlWindow::kDiffractionButton, false, "ASCII", "pattern.txt", {4}, {"DiffOutOptions"}},
      {TControlWindow::kImageButton, true, "ASCII", "image-ft.txt", {3}, {"DiffOutOptions"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.file);
    gPrintFileOptionRec = TPrintFileOptions{};
    gPrintFileOptionRec.quantity = 3;
    TPaletteAnswers answers;
    answers.answers = {"1", "1"};
    answers.file = mFolder / c.file;
    answers.format = c.format;
    answers.pressOptions = true;
    answers.optionClicks = c.clicks;
    TQuestionRecorder recorder(answers.Responder());
    Click(Result(c.button));
    if (c.fourier) Click(Action(TControlWindow::kFourierButton));
    Click(Action(TControlWindow::kFileButton));
    const std::vector<bool> panels = c.dialogs.empty() ? std::vector<bool>{false} : std::vector<bool>{true, true};
    EXPECT_EQ(answers.panelOptions, panels);
    EXPECT_EQ(answers.optionDialogs, c.dialogs);
    ASSERT_TRUE(std::filesystem::exists(mFolder / c.file) ||
                std::filesystem::exists(mFolder / (std::filesystem::path(c.file).stem().string() + "_001.tif")));
  }
  // The exit wave was written as its amplitude: one float per pixel, as the image of the same
  // grid, not the two of a complex wave.
  const auto waveBytes = std::filesystem::file_size(mFolder / "wave_001.tif");
  const auto imageBytes = std::filesystem::file_size(mFolder / "image_001.tif");
  EXPECT_LT(waveBytes, imageBytes * 3 / 2);
  EXPECT_GT(waveBytes, imageBytes * 2 / 3);
  // The pattern was written as intensities.
  std::ifstream in(mFolder / "pattern.txt");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto pattern = mSimulation->MakeDiffractionPattern(DisplayObjectType::kDisplayExitWaveComplex, 0, 1.0f);
  ASSERT_TRUE(pattern);
  TDPFileOptions intensities;
  intensities.intensity = true;
  EXPECT_EQ(text, pattern->FileText(intensities));
  EXPECT_NE(text, pattern->FileText(TDPFileOptions{}));
  gPrintFileOptionRec = kept;
}

TEST_F(ControlWindow, RefusesWithoutResultsOrLayers) {
  TQuestionRecorder recorder;
  gCurrentSimulation = nullptr;
  Click(Result(TControlWindow::kImageButton));
  EXPECT_EQ(gControlWindow->selectedResult, -1);
  EXPECT_TRUE(recorder.mQuestions.empty());

  TSimulationMessages captured;
  TLayeredSimulation layered(BareSpecimen(4, 4, 2, 90, 1.0f), MicroscopeAt(200), mFolder / "stack.lay", TLayerList{});
  gCurrentSimulation = &layered;
  Click(Result(TControlWindow::kPotentialButton));
  EXPECT_EQ(gControlWindow->selectedResult, -1);
  EXPECT_FALSE(Result(TControlWindow::kPotentialButton).selected);
  EXPECT_EQ(captured.messages, (std::vector<std::string>{"There are no potentials defined"}));
  gCurrentSimulation = nullptr;
}

TEST_F(ControlWindow, SelectedPicturesAreTheNormalOnesInverted) {
  platform::TPort& port = gControlWindow->PlatformWindow()->Port();
  gControlWindow->Draw();
  TControl& image = Result(TControlWindow::kImageButton);
  std::vector<platform::RGBColor> normal;
  for (int h = image.bounds.left + 2; h < image.bounds.right - 2; h += 3) normal.push_back(port.GetPixel({h, image.bounds.top + 8}));
  gControlWindow->SelectButton(image, true);
  std::size_t i = 0;
  for (int h = image.bounds.left + 2; h < image.bounds.right - 2; h += 3, ++i) {
    const platform::RGBColor c = port.GetPixel({h, image.bounds.top + 8});
    EXPECT_EQ(c.red, 65535 - normal[i].red) << h;
  }
  // The etched separator below the result buttons.
  EXPECT_NEAR(port.GetPixel({30, 54}).green, 40000, 300);
  EXPECT_NEAR(port.GetPixel({30, 55}).green, 50000, 300);
}

}  // namespace

namespace {

TEST(ComplexOutputDialog, StoresTheLimitAndScaleOnOkAndKeepsTheFormOnCancel) {
  const bool limited = gExitWFResolutionLimited, zeroToTwoPi = gExitWavePhaseScaleZeroToTwoPi;
  const float limit = gExitWFResolution;
  gExitWFResolutionLimited = false;
  gExitWavePhaseScaleZeroToTwoPi = false;
  std::string shownLimit;
  {
    // Not limited yet: the field offers 1 / g-max = 0.40 Å; the user asks for 2 Å, 0 … 2π, phase.
    TQuestionRecorder recorder([&shownLimit](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      shownLimit = q.window->GetControlText(platform::QrvsId(10));
      q.window->ClickControl(platform::QrvsId(4));
      q.window->SetControlText(platform::QrvsId(10), "2.00");
      q.window->SetControlValue(platform::QrvsId(12), 1);
      q.window->SetControlValue(platform::QrvsId(20), 2);
      a.command = FourChar("ok  ");
      return a;
    });
    EXPECT_EQ(GetComplexTypeInput(0, 2, 2.5f), 3);
    ASSERT_EQ(recorder.mQuestions.size(), 1u);
    EXPECT_EQ(recorder.mQuestions[0].layout, "ComplexOutput");
  }
  EXPECT_EQ(shownLimit, "0.40");
  EXPECT_TRUE(gExitWFResolutionLimited);
  EXPECT_TRUE(gExitWavePhaseScaleZeroToTwoPi);
  EXPECT_FLOAT_EQ(gExitWFResolution, 0.5f);
  {
    TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
      q.window->ClickControl(platform::QrvsId(2));
      platform::TModalAnswer a;
      a.command = FourChar("not!");
      return a;
    });
    EXPECT_EQ(GetComplexTypeInput(1, 7, 2.5f), 1);
  }
  EXPECT_FLOAT_EQ(gExitWFResolution, 0.5f);
  gExitWFResolutionLimited = limited;
  gExitWavePhaseScaleZeroToTwoPi = zeroToTwoPi;
  gExitWFResolution = limit;
}

// A resolution limit that is no number, or no length a limit can have, is refused while the limit
// is asked for, and the dialog stays; the limit kept is the one before.
TEST(ComplexOutputDialog, ALimitThatIsNoNumberIsRefusedAndTheDialogStays) {
  const bool limited = gExitWFResolutionLimited;
  const float limit = gExitWFResolution;
  const char* const improper = "Improper Value for the resolution limit: it must be a length above 0 Å";
  const struct {
    const char *typed, *said;
  } rows[] = {{"2,00", "\"2,00\" is not a number: type a decimal point (2.00)"},
              {"2 A", "\"2 A\" is not a number"},
              {"0", improper},
              {"", improper},
              {"1e-30", improper}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    std::vector<std::string> said;
    const TMessageSinks sinks =
        InstallMessageSinks({[&](std::string_view t) { said.emplace_back(t); }, nullptr, nullptr, nullptr});
    int asked = 0;
    TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (asked++ == 0) {
        q.window->SetControlValue(platform::QrvsId(12), 1);
        q.window->SetControlText(platform::QrvsId(10), row.typed);
        a.command = FourChar("ok  ");
      } else {
        a.command = FourChar("not!");
      }
      return a;
    });
    GetComplexTypeInput(0, 2, 2.5f);
    InstallMessageSinks(sinks);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(said, std::vector<std::string>{row.said});
    EXPECT_EQ(gExitWFResolutionLimited, limited);
    EXPECT_FLOAT_EQ(gExitWFResolution, limit);
  }
}

}  // namespace
