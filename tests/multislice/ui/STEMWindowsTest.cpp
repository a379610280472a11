// The STEM command's windows: the parameter dialog's opening values and refusals, the memory
// dialog, a scan from the menu command to its images, and the output window's detector.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "document/TQuorvalisDataObject.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/ui/LayoutCheck.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "multislice/STEMCommand.h"
#include "multislice/STEMImage.h"
#include "multislice/STEMRecord.h"
#include "multislice/TSimulation.h"
#include "multislice/ui/STEMWindows.h"
#include "multislice/ui/TSTEMMemoryDialog.h"
#include "multislice/ui/TSTEMOutputWindow.h"
#include "multislice/ui/TSTEMParameterDialog.h"
#include "graph/TGraphPane.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"

namespace {

using platform::FourChar;
using platform::QrvsId;

std::string Field(const TWindow& w, int id) { return w.GetDialogItemText(id).value_or(""); }

// Types the text into the field as a person would: the dialog reads it after the key.
void Type(TWindow& dialog, int id, const std::string& text) {
  dialog.SetDialogItemText(id, text);
  dialog.DoKeyDownInControl(id, platform::TKeyEvent{});
}

platform::TKeyEvent Arrow(bool right) {
  platform::TKeyEvent key;
  key.charCode = right ? 29 : 28;
  return key;
}

// A 300 kV simulation of silicon [110] whose lens has the spherical aberration [Å].
std::unique_ptr<TSimulation> SiliconAt300(const TTemporaryFolder& folder, float cs) {
  auto sim = SmallSiliconSimulation(folder, true);
  sim->mMicroscope.SetVoltage(300);
  sim->mMicroscope.aberrations.csA = cs;
  return sim;
}

// The opening values: focus −√(Cs λ), aperture 1410 (λ/Cs)^¼ mrad, inner angle 1000 λ/0.45 mrad.
// With Cs = 0.6 mm at 300 kV (λ = 0.019687 Å): −344 Å, 10.7 mrad and 43.7 mrad.
TEST(STEMParameterDialog, OpeningValues) {
  TTemporaryFolder folder;
  struct Case {
    float cs;
    const char *focus, *aperture;
  };
  const Case cases[] = {{6.0e6f, "-344", "10.7"}, {-6.0e6f, "0", "10.7"}, {0.0f, "0", "23.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cs);
    auto sim = SiliconAt300(folder, c.cs);
    STEMRecord record;
    record.detectorInnerAngle = 80;  // reset on every opening
    record.microscope = ProbeLensOf(sim->mMicroscope, 0);
    TSTEMParameterDialog dialog(*sim, record);
    ASSERT_NE(dialog.PlatformWindow(), nullptr);
    EXPECT_NEAR(sim->mMicroscope.wavelength, 0.0196875f, 1e-6f);
    EXPECT_EQ(Field(dialog, 4), c.focus);
    EXPECT_EQ(Field(dialog, 10), c.aperture);
    EXPECT_EQ(Field(dialog, 24), "43.7");
    EXPECT_NEAR(record.probeExtent, record.probePixels * record.probeSampling, 1e-4f);
    // The probe of the record is computed and drawn at once.
    ASSERT_NE(dialog.Probe(), nullptr);
    EXPECT_EQ(dialog.Probe()->mWidth, record.probePixels);
    EXPECT_EQ(dialog.GetControlValue(30), 1);
    EXPECT_EQ(dialog.GetControlValue(5), 1);
    // γ = 90°: the angle correction is on but cannot be changed, and is stored as off.
    EXPECT_EQ(dialog.GetControlValue(53), 1);
    dialog.CollectDialogInput();
    EXPECT_FALSE(record.correctCellAngle);
  }
}

// The dialog shows and takes the azimuths in degrees; the lens keeps them in radians. The
// arrows turn an azimuth by one degree.
TEST(STEMParameterDialog, AzimuthsInDegrees) {
  TTemporaryFolder folder;
  auto sim = SiliconAt300(folder, 6.0e6f);
  STEMRecord record;
  record.microscope = ProbeLensOf(sim->mMicroscope, 0);
  record.probePixels = 64;
  TSTEMParameterDialog dialog(*sim, record);
  Type(dialog, 12, "50");
  Type(dialog, 14, "30");
  Type(dialog, 22, "-120");
  const TAberrations& a = record.microscope.aberrations;
  EXPECT_EQ(a.a1A, 50);
  EXPECT_NEAR(a.a1AngleRad, std::numbers::pi / 6, 1e-12);
  EXPECT_NEAR(a.b2AngleRad, -2 * std::numbers::pi / 3, 1e-12);
  dialog.DoDialogCommand(FourChar("dg15"));
  ASSERT_EQ(dialog.ArrowParameter(), 15);
  dialog.DoKeyDown(Arrow(true));
  EXPECT_NEAR(a.a1AngleRad, 31 * std::numbers::pi / 180, 1e-12);
  EXPECT_EQ(Field(dialog, 14), "31");
}

// Typed values outside their ranges and arrow steps that would leave them change nothing.
TEST(STEMParameterDialog, RefusedValuesAndArrowLimits) {
  TTemporaryFolder folder;
  auto sim = SiliconAt300(folder, 6.0e6f);
  STEMRecord record;
  record.microscope = ProbeLensOf(sim->mMicroscope, 0);
  record.probePixels = 64;
  TSTEMParameterDialog dialog(*sim, record);
  struct Typed {
    int id;
    const char* text;
    std::int32_t pixels, step;
  };
  const Typed typed[] = {{8, "31", 64, 5}, {8, "2049", 64, 5}, {8, "2048", 2048, 5}, {8, "64", 64, 5},
                         {35, "0", 64, 5},  {35, "-3", 64, 5},  {35, "2", 64, 2}};
  for (const Typed& t : typed) {
    SCOPED_TRACE(std::to_string(t.id) + " " + t.text);
    Type(dialog, t.id, t.text);
    EXPECT_EQ(record.probePixels, t.pixels);
    EXPECT_EQ(record.scanStep, t.step);
  }
  // An inner angle equal to the outer one is ignored.
  Type(dialog, 24, "200");
  EXPECT_NEAR(record.detectorInnerAngle, 43.7f, 0.05f);

  // Probe size by the arrows: halves down to 2, doubles up to 2048 and no further.
  dialog.DoDialogCommand(FourChar("dg09"));
  EXPECT_EQ(dialog.ArrowParameter(), 9);
  struct Step {
    std::int32_t from;
    bool right;
    std::int32_t to;
  };
  const Step steps[] = {{4, false, 2}, {2, false, 2}, {256, true, 512}, {2048, true, 2048}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.from);
    record.probePixels = s.from;
    dialog.DoKeyDown(Arrow(s.right));
    EXPECT_EQ(record.probePixels, s.to);
  }
  record.probePixels = 64;
  // The sampling never steps to 0.
  Type(dialog, 6, "0.01");
  dialog.DoKeyDown(Arrow(false));
  EXPECT_FLOAT_EQ(record.probeSampling, 0.01f);
  EXPECT_EQ(Field(dialog, 6), "0.01");
}

// OK refuses an inner detector angle beyond the sampling's largest angle, a sampling whose grid no
// memory holds, and sub-slice counts outside 1 … 5000, keeping the dialog open at the field to
// mend.
TEST(STEMParameterDialog, OkRefusals) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SiliconAt300(folder, 6.0e6f);
  STEMRecord record;
  record.microscope = ProbeLensOf(sim->mMicroscope, 0);
  record.probePixels = 64;
  TSTEMParameterDialog dialog(*sim, record);
  // 0.05 Å allows 1000 λ/(3·0.05) = 131 mrad.
  EXPECT_EQ(Field(dialog, 126), "131");
  EXPECT_EQ(dialog.VerifyInput(), 0);
  Type(dialog, 6, "0.2");  // 33 mrad, below the inner angle
  EXPECT_EQ(dialog.VerifyInput(), 6);
  ASSERT_FALSE(messages.messages.empty());
  EXPECT_EQ(messages.messages.back(), "Probe Sampling is insufficient to allow scattering into the Annular Detector");
  // 10⁻⁶ Å makes a grid of 5.4 × 10⁶ pixels a side over the cell: no memory holds one grating.
  Type(dialog, 6, "1e-6");
  EXPECT_EQ(dialog.VerifyInput(), 6);
  EXPECT_EQ(messages.messages.back().rfind("The STEM calculation needs ", 0), 0u) << messages.messages.back();
  Type(dialog, 6, "0.05");
  for (const char* count : {"0", "5001", "x"}) {
    SCOPED_TRACE(count);
    dialog.SetDialogItemText(138, count);
    EXPECT_EQ(dialog.VerifyInput(), 138);
  }
  dialog.SetDialogItemText(138, "5000");
  EXPECT_EQ(dialog.VerifyInput(), 0);
}

// The scan area drawn on the cell: a drag from the middle of the cell to beyond its lower right
// corner scans the right half of a and the lower half of the pane, that is the half of b next to
// the origin; a drag inside moves it; a new area without width scans the whole cell.
TEST(STEMParameterDialog, DraggedAreaGivesTheScanFractions) {
  TTemporaryFolder folder;
  auto sim = SiliconAt300(folder, 6.0e6f);
  STEMRecord record;
  record.microscope = ProbeLensOf(sim->mMicroscope, 0);
  record.probePixels = 64;
  record.oversampleImage = false;
  TSTEMParameterDialog dialog(*sim, record);
  platform::TPlatformWindow& window = *dialog.PlatformWindow();
  const TProjectedCell cell = dialog.CellOnScreen();
  const platform::Point from{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  const platform::Point to{cell.right + 5, cell.bottom + 5};
  platform::PostMouseDown(window, from);
  platform::PostMouseMove(window, to);
  platform::PostMouseUp(window, to);
  platform::DeliverPostedEvents();
  ASSERT_TRUE(dialog.ScanArea().has_value());
  EXPECT_NEAR(record.scanArea.left, 0.5, 0.02);
  EXPECT_NEAR(record.scanArea.right, 1.0, 1e-6);
  EXPECT_NEAR(record.scanArea.top, 0.0, 1e-6);
  EXPECT_NEAR(record.scanArea.bottom, 0.5, 0.02);
  // 5.43 Å / 0.05 = 109 pixels, half of them in steps of 5: 11 points; 3.84 Å: 77, 8 points.
  EXPECT_EQ(Field(dialog, 50), "11");
  EXPECT_EQ(Field(dialog, 51), "8");
  // A drag inside the area moves it to the left by a tenth of the cell.
  const platform::Rect area = *dialog.ScanArea();
  const platform::Point inside{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  const int shift = int(std::lround(cell.Width() / 10));
  platform::PostMouseDown(window, inside);
  platform::PostMouseMove(window, {inside.h - shift, inside.v});
  platform::PostMouseUp(window, {inside.h - shift, inside.v});
  platform::DeliverPostedEvents();
  EXPECT_NEAR(record.scanArea.left, 0.4, 0.02);
  EXPECT_NEAR(record.scanArea.bottom, 0.5, 0.02);
  // A new area drawn without width is dropped.
  const platform::Point corner{cell.left + 3, cell.top + 3};
  platform::PostMouseDown(window, corner);
  platform::PostMouseMove(window, {corner.h, corner.v + 20});
  platform::PostMouseUp(window, {corner.h, corner.v + 20});
  platform::DeliverPostedEvents();
  EXPECT_FALSE(dialog.ScanArea().has_value());
  EXPECT_EQ(record.scanArea.left, 0.0f);
  EXPECT_EQ(record.scanArea.right, 1.0f);
  EXPECT_EQ(record.scanArea.top, 0.0f);
  EXPECT_EQ(record.scanArea.bottom, 1.0f);
}

// The memory dialog: the total of the shown choice, OK only while it fits, and no frozen-phonon
// options without frozen phonons.
TEST(STEMMemoryDialog, TotalAndRefusal) {
  STEM_RAM_Need need;
  need.needInMemory = 3'000'000'000ull;
  need.needInMemoryRadial = 9'500'000'000ull;  // beyond 32 bits
  need.needScratchFiles = 1'000'000'000ull;
  need.needScratchFilesRadial = 7'000'000'000ull;
  need.radialProfiles = true;
  need.availableBytes = 4'000'000'000ull;
  {
    TSTEMMemoryDialog dialog(need);
    platform::TPlatformWindow& window = *dialog.PlatformWindow();
    EXPECT_EQ(Field(dialog, 1), "9.5000");
    EXPECT_FALSE(window.IsControlEnabled(QrvsId(100)));
    for (int id : {4, 5, 6}) EXPECT_FALSE(window.IsControlEnabled(QrvsId(id)));
    dialog.SetControlValue(2, 0);
    dialog.DoDialogCommand(FourChar("dg02"));
    EXPECT_EQ(Field(dialog, 1), "3");
    EXPECT_TRUE(window.IsControlEnabled(QrvsId(100)));
    dialog.SetControlValue(3, 2);
    dialog.DoDialogCommand(FourChar("dg03"));
    EXPECT_EQ(Field(dialog, 1), "1");
  }
  // OK pressed on a choice that does not fit leaves the dialog open; Cancel then abandons.
  int asked = 0;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    ++asked;
    platform::TModalAnswer a;
    a.command = asked == 1 ? FourChar("ok  ") : FourChar("not!");
    (void)q;
    return a;
  });
  TSTEMMemoryChoice choice;
  EXPECT_FALSE(RunSTEMMemoryDialog(need, choice));
  EXPECT_EQ(asked, 2);
  // A choice that fits is taken.
  asked = 0;
  TQuestionRecorder scratch([&](const platform::TModalQuestion& q) {
    ++asked;
    q.window->SetControlValue(QrvsId(3), 2);
    q.window->SetControlValue(QrvsId(2), 0);
    platform::TModalAnswer a;
    a.command = FourChar("ok  ");
    return a;
  });
  ASSERT_TRUE(RunSTEMMemoryDialog(need, choice));
  EXPECT_TRUE(choice.scratchFiles);
  EXPECT_FALSE(choice.radialProfiles);
}

// The menu command from dialog to images: the STEM dialog is answered with a small probe and a
// coarse scan; the scan's three thicknesses come back as images over the cell.
class STEMCommandPath : public testing::Test {
protected:
  void SetUp() override {
    mPreviousSinks = ImageDisplayHooks();
    TImageDisplayHooks sinks = mPreviousSinks;
    sinks.openWindow = [this](TImage& image, ImageDisplayMode mode, const std::string& title) -> TObjectWindow* {
      titles.push_back(image.mName);
      windowTitles.push_back(title);
      modes.push_back(mode);
      widths.push_back(image.PhysicalWidth());
      return nullptr;
    };
    InstallImageDisplayHooks(std::move(sinks));
    InstallSTEMWindows();
    mSavedRecord = gSTEMRecord;
  }
  void TearDown() override {
    InstallSTEMCommandHooks({});
    InstallImageDisplayHooks(std::move(mPreviousSinks));
    gSTEMRecord = mSavedRecord;
  }
  // Answers the STEM dialog: N = 32, sampling 0.2 Å, step 4, radial profiles as asked.
  platform::ModalResponder AnswerSTEMDialog(bool radial) {
    return [radial](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      auto* dialog = dynamic_cast<TSTEMParameterDialog*>(TWindow::FromPlatformWindow(q.window));
      if (dialog == nullptr) {
        a.command = FourChar("not!");
        return a;
      }
      Type(*dialog, 8, "32");
      Type(*dialog, 6, "0.2");
      Type(*dialog, 24, "20");
      Type(*dialog, 35, "4");
      dialog->SetControlValue(445, 0);
      dialog->SetDialogItemText(444, "0");
      dialog->SetControlValue(337, radial ? 1 : 0);
      a.command = FourChar("ok  ");
      return a;
    };
  }
  std::vector<std::string> titles, windowTitles;
  std::vector<ImageDisplayMode> modes;
  std::vector<float> widths;

private:
  TImageDisplayHooks mPreviousSinks;
  STEMRecord mSavedRecord;
};

TEST_F(STEMCommandPath, ScanFromTheMenuShowsItsImages) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  bool enabled = false, handled = false;
  EXPECT_TRUE(sim->GetCommandStatus(long(FourChar("stem")), &enabled, nullptr));
  EXPECT_TRUE(enabled);
  TQuestionRecorder answers(AnswerSTEMDialog(false));
  sim->DoCommand(long(FourChar("stem")), &handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], "STEM Image T=7.7\u00C5");
  EXPECT_EQ(titles[2], "STEM Image T=23.0\u00C5");
  // The windows show the thickness whole: its decimals are no file extension.
  EXPECT_EQ(windowTitles[0], "STEM Image T=7.7\u00C5");
  EXPECT_EQ(windowTitles[2], "STEM Image T=23.0\u00C5");
  // The whole cell is scanned: the image spans a = 5.43 Å.
  EXPECT_NEAR(widths[0], 5.43f, 0.3f);
  EXPECT_EQ(gSTEMRecord.scanStep, 4);
  EXPECT_EQ(gSTEMRecord.probePixels, 32);
  // Cancel runs nothing.
  titles.clear();
  TQuestionRecorder cancel([](const platform::TModalQuestion&) {
    platform::TModalAnswer a;
    a.command = FourChar("not!");
    return a;
  });
  sim->DoCommand(long(FourChar("stem")), &handled);
  EXPECT_TRUE(titles.empty());
}

// A scan that needs more than half of the memory asks the memory dialog, which refuses OK while
// the choice does not fit: with 1 byte available nothing fits, so only Cancel ends it and no
// image is made.
TEST_F(STEMCommandPath, MemoryDialogRefusesWhatDoesNotFit) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  const platform::ModalResponder stemDialog = AnswerSTEMDialog(false);
  std::vector<std::string> asked;
  int memoryAnswers = 0;
  TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
    asked.push_back(q.layout);
    if (q.layout != "StemSizeOptions") return stemDialog(q);
    EXPECT_FALSE(q.window->IsControlEnabled(QrvsId(100)));
    platform::TModalAnswer a;
    a.command = ++memoryAnswers == 1 ? FourChar("ok  ") : FourChar("not!");
    return a;
  });
  TSTEMRunOptions options;
  options.availableBytes = 1;
  EXPECT_FALSE(RunSTEMCommand(*sim, &options));
  EXPECT_EQ(memoryAnswers, 2);
  EXPECT_EQ(asked, (std::vector<std::string>{"STEM", "StemSizeOptions", "StemSizeOptions"}));
  EXPECT_TRUE(titles.empty());
}

TEST_F(STEMCommandPath, RadialProfilesOpenTheOutputWindow) {
  TTemporaryFolder folder;
  TSimulationMessages messages;
  auto sim = SmallSiliconSimulation(folder, true);
  TQuestionRecorder answers(AnswerSTEMDialog(true));
  EXPECT_TRUE(RunSTEMCommand(*sim));
  EXPECT_TRUE(titles.empty());
  auto* window = dynamic_cast<TSTEMOutputWindow*>(TWindow::FrontDocumentWindow());
  ASSERT_NE(window, nullptr);
  EXPECT_GT(window->Bins(), 2);
  ASSERT_NE(window->ShownImage(), nullptr);
  window->Close();
  platform::DeliverPostedEvents();
}

// The output window on bins of known values: bin b of every scan point holds 2^b, so a detector
// of bins i ≤ b < j gives 2^j − 2^i at every point.
class STEMOutput : public testing::Test {
protected:
  void SetUp() override {
    mSavedRecord = gSTEMRecord;
    gSTEMRecord.sourceSize = 0;
    gSTEMRecord.repeatX = gSTEMRecord.repeatY = 1;
    gSTEMRecord.detectorInnerAngle = 20;
    gSTEMRecord.detectorOuterAngle = 60;
  }
  void TearDown() override { gSTEMRecord = mSavedRecord; }
  TSTEMResult Bins(long nx, long ny, bool line) {
    TSTEMResult r;
    r.bins = 10;
    r.maxAngle = 90;  // 10 mrad per bin
    r.wavelength = 0.0251;
    r.scanX = nx, r.scanY = ny;
    r.pixelX = r.pixelY = 0.5;
    r.angle = 90;
    r.line = line;
    r.lineLength = 0.5 * double(nx);
    r.skewed = true;
    r.thicknesses = {10, 20};
    r.names = {"Discrete STEM Image # 1", "Discrete STEM Image # 2"};
    for (int k = 0; k < 2; ++k) {
      auto v = std::make_unique<TArray3D>(nx, ny, 10, kRealArray);
      for (long b = 0; b < 10; ++b)
        for (long p = 0; p < nx * ny; ++p) v->mData[b * nx * ny + p] = float(std::ldexp(1.0, int(b))) * float(k + 1);
      r.volumes.push_back(std::move(v));
    }
    return r;
  }
  STEMRecord mSavedRecord;
};

TEST_F(STEMOutput, DraggingTheDetectorRemakesTheImage) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  TSTEMResult result = Bins(6, 4, false);
  TSTEMOutputWindow* window = TSTEMOutputWindow::Open(*sim, gSTEMRecord, result);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(result.volumes.empty());  // taken over
  EXPECT_EQ(window->InnerBin(), 2);
  EXPECT_EQ(window->OuterBin(), 6);
  ASSERT_NE(window->ShownImage(), nullptr);
  EXPECT_FLOAT_EQ(window->ShownImage()->Pixels()[0], 64 - 4);
  // Behind the detector, the projected potential's Fourier coefficients of silicon [110] (edges
  // 5.43 and 3.84 Å): (1, 1) is a spot, (1, 0) and (0, 1) are forbidden and stay black.
  window->DrawDetector();
  platform::TPort& port = window->PlatformWindow()->Port();
  EXPECT_NE(port.GetPixel(window->PanelPointOf(1, 1)), platform::kBlack);
  EXPECT_EQ(port.GetPixel(window->PanelPointOf(1, 0)), platform::kBlack);
  EXPECT_EQ(port.GetPixel(window->PanelPointOf(0, 1)), platform::kBlack);
  // Drag the outer circle inwards to 40 mrad.
  platform::TPlatformWindow& pw = *window->PlatformWindow();
  const platform::Point c = window->PanelCentre();
  const int from = int(std::lround(window->PanelRadius(60))), to = int(std::lround(window->PanelRadius(40)));
  platform::PostMouseDown(pw, {c.h + from, c.v});
  platform::PostMouseMove(pw, {c.h + to, c.v});
  platform::PostMouseUp(pw, {c.h + to, c.v});
  platform::DeliverPostedEvents();
  EXPECT_NEAR(window->OuterAngle(), 40, 1.0);
  EXPECT_EQ(window->OuterBin(), 4);
  EXPECT_FLOAT_EQ(window->ShownImage()->Pixels()[0], 16 - 4);
  EXPECT_EQ(window->GetDialogItemText(201).value_or(""), "40");
  // The outer circle stops at the largest angle of the scan.
  window->DetectorMoved(window->PanelRadius(20), window->PanelRadius(200));
  EXPECT_EQ(window->OuterAngle(), 90);
  EXPECT_EQ(window->OuterBin(), 9);
  // The inner slider is kept below the outer one.
  window->SetControlValue(100, 9);
  window->HandleCommand(FourChar("d100"));
  EXPECT_EQ(window->InnerBin(), 8);
  EXPECT_FLOAT_EQ(window->ShownImage()->Pixels()[0], 512 - 256);
  // The second thickness holds twice the values.
  window->SetControlValue(20, 2);
  window->HandleCommand(FourChar("dg20"));
  EXPECT_FLOAT_EQ(window->ShownImage()->Pixels()[0], 2 * (512 - 256));
  // Single bins wrap round.
  window->SetControlValue(4, 2);
  window->HandleCommand(FourChar("dg04"));
  window->HandleCommand(FourChar("dg03"));
  EXPECT_EQ(window->CurrentBin(), 9);
  EXPECT_FLOAT_EQ(window->ShownImage()->Pixels()[0], 2 * 512);
  window->HandleCommand(FourChar("dg02"));
  EXPECT_EQ(window->CurrentBin(), 0);
  // The bins of the thickness save as one MRC stack of STEM detector data, a section per bin
  // as the window shows it, stepping by the bins' 10 mrad.
  const auto file = folder / "bins.mrc";
  ASSERT_TRUE(window->SaveCurrentSTEMImageStack(file));
  auto stack = TImage3D::ReadMRC(file);
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(stack->mWidth, window->ShownImage()->mWidth);
  EXPECT_EQ(stack->mHeight, window->ShownImage()->mHeight);
  ASSERT_EQ(stack->mDepth, 10);
  EXPECT_EQ(stack->mImageKind, 8);
  EXPECT_FLOAT_EQ(stack->mZScale, 10);
  EXPECT_NEAR(stack->mWavelength, 0.0251, 1e-6);
  const long plane = stack->mWidth * stack->mHeight;
  EXPECT_NEAR(stack->mData->mData[3 * plane], 2 * 8, 1e-3);  // bin 3 of the second thickness
  window->Close();
  platform::DeliverPostedEvents();
}

TEST_F(STEMOutput, ALineScanIsAGraphThatZoomsWithTheWheel) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  TSTEMResult result = Bins(12, 1, true);
  TSTEMOutputWindow* window = TSTEMOutputWindow::Open(*sim, gSTEMRecord, result);
  ASSERT_NE(window, nullptr);
  TGraphPane* pane = window->GraphPane();
  ASSERT_NE(pane, nullptr);
  EXPECT_FLOAT_EQ(pane->Graph().YRow(0)[0], 64 - 4);
  const float width = pane->Graph().mViewMaxX - pane->Graph().mViewMinX;
  const platform::Rect plot = pane->PlotRect();
  window->DoWheelEvent({(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2}, 1);
  EXPECT_LT(pane->Graph().mViewMaxX - pane->Graph().mViewMinX, width);
  window->Close();
  platform::DeliverPostedEvents();
}

}  // namespace

namespace {

bool IsRed(platform::RGBColor c) { return c.red > 0xC000 && c.green < 0x4000 && c.blue < 0x4000; }

// The image pane shows the image of the scan from the start, where its layout puts it, and a
// resize leaves nothing of the panes' old places behind.
TEST_F(STEMOutput, ThePanesAreDrawnWhereTheLayoutPutsThem) {
  InstallImageWindowHooks();
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  TSTEMResult result = Bins(6, 4, false);
  // A ramp across the scan in every bin.
  for (auto& v : result.volumes)
    for (long b = 0; b < 10; ++b)
      for (long p = 0; p < 24; ++p) v->mData[b * 24 + p] = float(p % 6);
  TSTEMOutputWindow* window = TSTEMOutputWindow::Open(*sim, gSTEMRecord, result);
  ASSERT_NE(window, nullptr);
  platform::TPlatformWindow& pw = *window->PlatformWindow();
  platform::DeliverPostedEvents();
  pw.UpdateNow();
  const platform::TPort& port = pw.Port();
  const platform::Rect pane = pw.ControlBounds(platform::QrvsId(1));
  ASSERT_GT(pane.Width(), 300);
  // Across the middle of the pane the ramp runs from dark to light.
  const int middle = (pane.top + pane.bottom) / 2;
  const platform::RGBColor left = port.GetPixel({pane.left + 4, middle});
  const platform::RGBColor right = port.GetPixel({pane.right - 4, middle});
  EXPECT_LT(left.red, right.red);
  EXPECT_NE(left, platform::kWhite);
  EXPECT_NE(right, platform::kBlack);
  const auto shown = platform::ShownPixel(pw, {pane.right - 4, middle});
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->red >> 8, right.red >> 8);

  // Wider: whatever moved is drawn afresh; no detector circle is left outside the panel.
  const platform::Rect before = pw.Bounds();
  pw.SetContentSize(before.Width() + 160, before.Height() + 80);
  platform::DeliverPostedEvents();
  pw.UpdateNow();
  const platform::Rect panel = pw.ControlBounds(platform::QrvsId(30));
  const platform::Rect all = port.Bounds();
  int strayRed = 0;
  for (int y = all.top; y < all.bottom; ++y)
    for (int x = all.left; x < all.right; ++x)
      if (!panel.Contains({x, y}) && IsRed(port.GetPixel({x, y}))) ++strayRed;
  EXPECT_EQ(strayRed, 0);
  // The ring sits on the moved panel: red, or the green handle the selected detector shows on
  // its east point.
  const auto drawn = [](platform::RGBColor c) {
    return IsRed(c) || (c.green > 0xC000 && c.red < 0x4000 && c.blue < 0x4000);
  };
  EXPECT_TRUE(drawn(port.GetPixel(platform::Point{window->PanelCentre().h + int(std::lround(window->PanelRadius(60))),
                                                  window->PanelCentre().v})) ||
              drawn(port.GetPixel(platform::Point{window->PanelCentre().h + int(std::lround(window->PanelRadius(60))) - 1,
                                                  window->PanelCentre().v})));
  window->Close();
  platform::DeliverPostedEvents();
}

}  // namespace

namespace {

// The STEM dialog fits a screen of 1280 × 720 (less a panel and the title bar), and every field
// shows its whole value.
TEST(STEMDialogLayout, FitsTheScreenAndShowsWholeValues) {
  TTemporaryFolder folder;
  auto sim = SmallSiliconSimulation(folder, true);
  STEMRecord record;
  record.microscope = ProbeLensOf(sim->mMicroscope, 0);
  TSTEMParameterDialog dialog(*sim, record);
  platform::TPlatformWindow& window = *dialog.PlatformWindow();
  window.Show();
  platform::DeliverPostedEvents();
  const platform::Rect bounds = window.Bounds();
  EXPECT_LE(bounds.Width(), 1280);
  EXPECT_LE(bounds.Height(), 660);
  for (int id = 1; id < 1000; ++id)
    if (window.HasControl(platform::QrvsId(id))) {
      EXPECT_TRUE(window.ControlTextFits(platform::QrvsId(id)))
          << "field " << id << " shows part of \"" << window.GetControlText(platform::QrvsId(id)) << "\"";
    }
}

}  // namespace

// The STEM images of a scan of 110 × 99 points over silicon [110] open in windows that show every
// menu's title: a window is as wide as its menu bar, the image at its own size at the top-left.
// On an X server under a window manager (STEMWindowsUnderWindowManager) the five windows, frames
// and title bars included, lie on a 1280 × 800 screen.
TEST(STEMWindowsOnScreen, SmallImagesShowEveryMenuTitle) {
  if (!platform::MenuBarLoaded()) {
    ASSERT_TRUE(platform::LoadMenuBar());
  }
  TTemporaryFolder folder;
  TSimulationMessages messages;
  std::filesystem::copy_file(std::filesystem::path(QRVS_TEST_DATA_DIR) / ".." / ".." / "examples" / "Si110.at",
                             folder / "Si110.at");
  TQuorvalisDataObject document(folder / "Si110.at", nullptr);
  ASSERT_TRUE(document.IsOpen());
  const TImageDisplayHooks previous = ImageDisplayHooks();
  InstallImageWindowHooks();
  std::vector<TImageWindow*> windows;
  TImageDisplayHooks sinks = ImageDisplayHooks();
  sinks.openWindow = [&windows, open = sinks.openWindow](TImage& image, ImageDisplayMode mode,
                                                         const std::string& title) -> TObjectWindow* {
    TObjectWindow* opened = open(image, mode, title);
    if (auto* window = dynamic_cast<TImageWindow*>(opened)) windows.push_back(window);
    return opened;
  };
  InstallImageDisplayHooks(std::move(sinks));

  // Five thicknesses of the scan, square scan steps of 0.01 Å, shown as a run shows them.
  TSTEMResult result;
  result.scanX = 110, result.scanY = 99;
  result.pixelX = result.pixelY = 0.01;
  for (int k = 0; k < 5; ++k) {
    auto sums = std::make_unique<TArray>(110, 99);
    for (long i = 0; i < 110 * 99; ++i) sums->mData[i] = float((i * (k + 3)) % 17);
    result.images.push_back(std::move(sums));
    result.names.push_back("STEM Image T=" + std::to_string(10 * (k + 1)) + ".0\u00C5");
  }
  STEMRecord record;
  record.oversampleImage = false;
  ShowSTEMResult(*document.GetSimulation(), record, result);
  ASSERT_EQ(windows.size(), 5u);
  const int menuBar = platform::MenuBarWidth();
  ASSERT_GT(menuBar, 110);
  for (TImageWindow* window : windows) {
    SCOPED_TRACE(window->PlatformWindow()->Title());
    const std::vector<std::string> problems = platform::MenuBarProblems(*window->PlatformWindow());
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(window->PlatformWindow()->Bounds().Width(), menuBar);
    // The image at its own size, not stretched to the window.
    EXPECT_EQ(window->Zoom(), 1.0);
    EXPECT_EQ(window->GetImageWindowRect(), platform::MakeRect(0, 0, 110, 99));
  }
  if (RunsOnAnXServer()) {
    const auto framed = [&] {
      for (TImageWindow* window : windows) {
        const platform::TPlatformWindow& w = *window->PlatformWindow();
        if (!w.IsExposed() || !w.IsFramed()) return false;
      }
      return true;
    };
    ASSERT_TRUE(ServeEventsUntil(framed));
    const platform::Rect screen = platform::MainScreenBounds();
    ASSERT_EQ(screen.Width(), 1280);
    ASSERT_EQ(screen.Height(), 800);
    for (TImageWindow* window : windows) {
      const platform::Rect frame = window->PlatformWindow()->StructureBounds();
      EXPECT_TRUE(frame.left >= 0 && frame.top >= 0 && frame.right <= screen.right && frame.bottom <= screen.bottom)
          << window->PlatformWindow()->Title() << " at " << frame.left << ", " << frame.top << " - " << frame.right
          << ", " << frame.bottom;
      EXPECT_TRUE(platform::MenuBarProblems(*window->PlatformWindow()).empty());
    }
  }
  for (TImageWindow* window : windows) {
    window->Image()->mModified = false;
    DeleteWindow(window);
  }
  InstallImageDisplayHooks(previous);
  platform::DeliverPostedEvents();
}
