// Image ▸ Analysis ▸ Aberration Correction… on a complex exit wave: the window it opens, its
// keys, the correction applied to the wave, the aberration file, and its closing with the wave's
// window.

#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TWindow.h"
#include "app/ui/ToolPalette.h"
#include "image/ImageDisplayHooks.h"
#include "image/TImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "platform/TickClock.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/ShownPixels.h"
#include "platform/ui/SyntheticEvents.h"
#include "reconstruction/AberrationCorrectionModel.h"
#include "reconstruction/ReconstructionHooks.h"
#include "reconstruction/TIERecord.h"
#include "reconstruction/ui/ReconstructionWindows.h"
#include "reconstruction/ui/TAberrationCorrectionWindow.h"
#include "tests/platform/PipeWatch.h"
#include "tests/reconstruction/ui/TwoBeamExitWave.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

namespace aberration_window_test {

using platform::FourChar;

using two_beam_wave::TwoBeamExitWave;

class AberrationCorrectionWindowTest : public testing::Test {
protected:
  void SetUp() override {
    mHost = ReconstructionHooks();
    mDisplaySinks = ImageDisplayHooks();
    InstallImageWindowHooks();
    InstallReconstructionWindows();
    mResponder = platform::InstallModalResponder([](const platform::TModalQuestion& q) {
      return platform::TModalAnswer{1, q.kind == platform::QuestionKind::Dialog ? FourChar("ok  ") : 0u, {}, 0};
    });
    mKeptRecord = gTIERecord;
    gTIERecord.sampling = 0.5f;
    gTIERecord.microscope.SetVoltage(300);
  }
  void TearDown() override {
    platform::DeliverPostedEvents();
    platform::InstallModalResponder(mResponder);
    InstallReconstructionHooks(mHost);
    InstallImageDisplayHooks(mDisplaySinks);
    InstallAberrationCorrection({});
    gTIERecord = mKeptRecord;
  }
  // The wave's window and the correction window the menu opened on it.
  std::pair<TImageWindow*, TAberrationCorrectionWindow*> Open() {
    auto* source = new TImageWindow(TwoBeamExitWave());
    EXPECT_TRUE(source->UpdateCommandStatus(FourChar("abcr")));
    EXPECT_TRUE(source->HandleCommand(FourChar("abcr")));
    platform::DeliverPostedEvents();
    auto* window = dynamic_cast<TAberrationCorrectionWindow*>(TWindow::FrontWindow());
    return {source, window};
  }

  TReconstructionHooks mHost;
  TImageDisplayHooks mDisplaySinks;
  qrvs::test_support::CapturedMessages mCaptured;
  platform::ModalResponder mResponder;
  TIERecord mKeptRecord;
};

TEST_F(AberrationCorrectionWindowTest, KeysApplyAndFile) {
  auto [source, window] = Open();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Correction().Side(), 64);
  // The focus-offset radio is chosen: the left arrow raises it by its step of 5 Å.
  window->HandleCommand(FourChar("dg02"));
  platform::PostKey(*window->PlatformWindow(), 28);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(window->Correction().Value(AberrationTerm::kFocusOffset), 5.0f);
  EXPECT_EQ(window->GetDialogItemText(3).value_or(""), "5");
  // Up grows the coma's step by 20.
  window->HandleCommand(FourChar("dg17"));
  platform::PostKey(*window->PlatformWindow(), 30);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(window->Correction().Step(AberrationTerm::kComa), 220.0f);
  platform::PostKey(*window->PlatformWindow(), 29);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(window->Correction().Value(AberrationTerm::kComa), 220.0f);

  // Applied to the wave: the source image becomes the preview's corrected wave.
  window->HandleCommand(FourChar("dg24"));
  const TImage& corrected = *source->Image();
  for (long i = 0; i < 64 * 64; i += 97) {
    const std::complex<float> z(corrected.Pixels()[2 * i], corrected.Pixels()[2 * i + 1]);
    ASSERT_NEAR(std::arg(z), window->Correction().Phase().mData[i], 1e-3);
  }

  // Saved and loaded back after a change.
  const auto file = std::filesystem::temp_directory_path() / ("aberrations_" + std::to_string(::getpid()) + ".txt");
  ASSERT_TRUE(window->SaveAberrationFile(file));
  window->HandleCommand(FourChar("dg02"));
  platform::PostKey(*window->PlatformWindow(), 29);
  platform::DeliverPostedEvents();
  EXPECT_FLOAT_EQ(window->Correction().Value(AberrationTerm::kFocusOffset), 0.0f);
  ASSERT_TRUE(window->LoadAberrationFile(file));
  EXPECT_FLOAT_EQ(window->Correction().Value(AberrationTerm::kFocusOffset), 5.0f);
  std::filesystem::remove(file);

  // The propagated image at the defocus in 201, stepped by 211.
  window->SetControlValue(202, 1);
  window->HandleCommand(FourChar("d202"));
  ASSERT_NE(window->PropagatedImage(), nullptr);
  // The little arrows, clicked: 212 sets the step, the upper arrow of 210 raises the defocus by
  // it, the lower one lowers it, and the arrows return to rest.
  platform::TPlatformWindow& w = *window->PlatformWindow();
  const auto click = [&w](int id, bool upper) {
    const platform::Rect r = w.ControlBounds(platform::QrvsId(id));
    const platform::Point at{(r.right - r.left) / 2, upper ? 2 : r.bottom - r.top - 3};
    platform::PostControlMouseDown(w, platform::QrvsId(id), at);
    platform::PostControlMouseUp(w, platform::QrvsId(id), at);
    platform::DeliverPostedEvents();
  };
  window->SetControlValue(212, 24);
  click(212, true);
  EXPECT_EQ(window->GetDialogItemText(211).value_or(""), "25");
  click(210, true);
  EXPECT_EQ(window->GetDialogItemText(201).value_or(""), "25");
  EXPECT_EQ(window->GetControlValue(210), 0);
  click(210, false);
  click(210, false);
  EXPECT_EQ(window->GetDialogItemText(201).value_or(""), "-25");
  EXPECT_EQ(window->GetControlValue(210), 0);

  // Closing the wave's window closes the correction window with it.
  const int before = platform::ToolkitWindowCount();
  source->Close();
  platform::DeliverPostedEvents();
  EXPECT_EQ(platform::ToolkitWindowCount(), before - 2);
}

// The series the window generates, reread by numpy and set against the coherent images numpy
// forms of the same two-beam wave: |IFFT(FFT(ψ)·exp(−iχ))|² with χ = πλΔg² + (π/2)Csλ³g⁴ at the
// record's starting foci, in order, numbered from firstNumber. A correction applied to the wave
// first does not enter them; both imaging models give the same images of two beams without
// envelopes. The record's fourth focus value is not used.
TEST_F(AberrationCorrectionWindowTest, SeriesReloadedByNumpyMatchesItsFoci) {
  TMicroscope& scope = gTIERecord.microscope;
  scope.mCsA = 1.2e7f;
  scope.mCs5A = 0;
  scope.mFocusSpread = 0;
  scope.mConvergenceRad = 0;
  scope.mAperture = 1.5f;
  gTIERecord.allocateArrays(4);
  const float foci[] = {-120, 35, 210, 500};
  for (int k = 0; k < 4; ++k) gTIERecord.perImage[std::size_t(k)].startingFocus = foci[k];
  gTIERecord.numberOfImagesToUse = 3;
  gTIERecord.firstNumber = 4;
  gTIERecord.numberDigits = 1;

  const auto dir = std::filesystem::temp_directory_path() / ("aberration_numpy_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  platform::InstallModalResponder([&dir](const platform::TModalQuestion& q) {
    platform::TModalAnswer a{1, q.kind == platform::QuestionKind::Dialog ? FourChar("ok  ") : 0u, {}, 0};
    if (q.kind == platform::QuestionKind::SavePanel) a.file = dir / "Series_";
    return a;
  });
  auto [source, window] = Open();
  ASSERT_NE(window, nullptr);
  window->HandleCommand(FourChar("dg02"));
  platform::PostKey(*window->PlatformWindow(), 28);
  platform::DeliverPostedEvents();
  window->HandleCommand(FourChar("dg24"));

  const std::filesystem::path script = dir / "check.py";
  {
    std::ofstream out(script);
    out << "import sys, numpy as np\n"
           "folder, wavelength, cs = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])\n"
           "y, x = np.mgrid[0:64, 0:64]\n"
           "wave = 1 + 0.3 * np.exp(2j * np.pi * (6 * x + 2 * y) / 64)\n"
           "f = np.fft.fftfreq(64, d=0.5)\n"
           "g2 = f[np.newaxis, :] ** 2 + f[:, np.newaxis] ** 2\n"
           "worst = 0\n"
           "for number, focus in zip(sys.argv[4::2], sys.argv[5::2]):\n"
           "    chi = np.pi * wavelength * float(focus) * g2 + 0.5 * np.pi * cs * wavelength ** 3 * g2 ** 2\n"
           "    expected = np.abs(np.fft.ifft2(np.fft.fft2(wave) * np.exp(-1j * chi))) ** 2\n"
           "    image = np.fromfile(folder + '/Series_' + number + '.raw', dtype='<f4').reshape(64, 64)\n"
           "    worst = max(worst, np.abs(image - expected).max())\n"
           "print(worst)\n"
           "sys.exit(0 if worst < 1e-4 else 1)\n";
  }
  char arguments[256];
  std::snprintf(arguments, sizeof arguments, " '%s' %.9g %.9g 04 %g 05 %g 06 %g", dir.string().c_str(),
                double(scope.mWavelength), double(scope.mCsA), double(foci[0]), double(foci[1]), double(foci[2]));
  for (const int linear : {1, 0}) {
    SCOPED_TRACE(linear ? "linear" : "non-linear");
    window->SetControlValue(204, linear);
    window->HandleCommand(FourChar("dg29"));
    EXPECT_EQ(window->GetDialogItemText(30).value_or("?"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "Series_07.raw"));
    const std::string command = "/usr/bin/python3 '" + script.string() + "'" + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  source->Close();
  platform::DeliverPostedEvents();
  std::filesystem::remove_all(dir);
}

TEST_F(AberrationCorrectionWindowTest, ChosenCorrectionOutlivesTheWindow) {
  auto [source, window] = Open();
  ASSERT_NE(window, nullptr);
  window->HandleCommand(FourChar("dg12"));
  EXPECT_EQ(window->SelectedTerm(), AberrationTerm::kAstigmatism3);
  window->Close();
  platform::DeliverPostedEvents();
  auto [second, again] = Open();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SelectedTerm(), AberrationTerm::kAstigmatism3);
  EXPECT_EQ(again->GetControlValue(11), 1);
  again->HandleCommand(FourChar("dg02"));
  source->Close();
  second->Close();
  platform::DeliverPostedEvents();
}

// Open… in the window with a named pipe, a device or a file larger than any aberration file
// chosen: refused at once with the file's name, the correction as it was; no wait for a writer,
// no read without end, no reading of a file that cannot be one.
TEST_F(AberrationCorrectionWindowTest, APipeADeviceOrAFileTooLargeChosenAsTheFileIsRefused) {
  auto [source, window] = Open();
  ASSERT_NE(window, nullptr);
  const auto dir = std::filesystem::temp_directory_path() / ("aberration_pipes_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const auto pipe = dir / "aberrations.txt";
  ASSERT_TRUE(test_files::MakeNamedPipe(pipe));
  // A sparse file: nothing of it is written.
  const auto large = dir / "large.txt";
  { std::ofstream make(large); }
  std::filesystem::resize_file(large, kAberrationFileKind.limitBytes + 1);
  const float offset = window->Correction().Value(AberrationTerm::kFocusOffset);
  const struct {
    std::filesystem::path chosen;
    std::string said;
  } cases[] = {
      {pipe, "Unable to open aberrations.txt: it is not a regular file"},
      {"/dev/zero", "Unable to open zero: it is not a regular file"},
      {large, "The file large.txt is too large to be an aberration file (65537 bytes)"},
  };
  for (const auto& [chosen, said] : cases) {
    SCOPED_TRACE(chosen.string());
    mCaptured.messages.clear();
    platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer answer{1, 0, {}, 0};
      if (q.kind == platform::QuestionKind::OpenPanel) answer.file = chosen;
      return answer;
    });
    test_files::TPipeWatch watch(pipe, std::chrono::seconds(10));
    EXPECT_TRUE(window->HandleCommand(FourChar("dg72")));
    EXPECT_FALSE(watch.Released()) << "the window waited for a writer";
    ASSERT_EQ(mCaptured.messages.size(), 1u);
    EXPECT_EQ(mCaptured.messages[0], said);
    EXPECT_EQ(window->Correction().Value(AberrationTerm::kFocusOffset), offset);
  }
  source->Close();
  platform::DeliverPostedEvents();
  std::filesystem::remove_all(dir);
}

// The line-trace tool of the palette draws a profile on a pane's image; the trace stays while the
// correction changes (its profile taken again), the pointer picks it, and delete removes it. Any
// other tool leaves the panes alone, and the palette returns to the pointer after a trace.
TEST_F(AberrationCorrectionWindowTest, PaneMouseTools) {
  auto [source, window] = Open();
  ASSERT_NE(window, nullptr);
  auto* palette = new TNibToolWindow;
  gToolWindow = palette;
  window->Select();
  platform::DeliverPostedEvents();
  platform::TPlatformWindow& w = *window->PlatformWindow();
  const platform::Rect pane = w.ControlBounds(platform::QrvsId(101));
  const auto drag = [&w](platform::Point from, platform::Point to) {
    platform::AdvanceTicks(platform::DoubleClickTicks() + 1);
    platform::PostMouseDown(w, from);
    platform::PostMouseMove(w, {(from.h + to.h) / 2, (from.v + to.v) / 2});
    platform::PostMouseMove(w, to);
    platform::PostMouseUp(w, to);
    platform::DeliverPostedEvents();
  };
  const platform::Point from{pane.left + 40, pane.top + 100}, to{pane.left + 200, pane.top + 100};

  SetCurrentTool(kMagnifyingGlassTool);
  drag(from, to);
  EXPECT_EQ(window->PhaseImage().mLineTrace, nullptr);

  SetCurrentTool(kPlotTool);
  drag(from, to);
  ASSERT_NE(window->PhaseImage().mLineTrace, nullptr);
  EXPECT_EQ(window->AmplitudeImage().mLineTrace, nullptr);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  auto* trace = dynamic_cast<TLineTrace*>(window->PhaseImage().mLineTrace.get());
  ASSERT_NE(trace, nullptr);
  ASSERT_NE(trace->profile, nullptr);
  // Along x the wave's phase atan(0.3 sin a / (1 + 0.3 cos a)) swings by ±asin 0.3 = ±0.305 rad
  // (the profile holds the positions, then the values).
  const auto span = [trace] {
    const long n = trace->SampleCount();
    const float* values = trace->profile->mData + n;
    float lo = values[0], hi = lo;
    for (long i = 0; i < n; ++i) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
    return hi - lo;
  };
  EXPECT_NEAR(span(), 0.61f, 0.03f);

  // A correction changes the phase: the trace stays and its profile follows.
  const std::vector<float> before(trace->profile->mData + trace->SampleCount(),
                                  trace->profile->mData + 2 * trace->SampleCount());
  window->HandleCommand(FourChar("dg02"));
  for (int k = 0; k < 4; ++k) platform::PostKey(w, 28);  // 4 × 5 Å
  platform::DeliverPostedEvents();
  ASSERT_EQ(window->PhaseImage().mLineTrace.get(), trace);
  float change = 0;
  for (long i = 0; i < trace->SampleCount(); ++i)
    change = std::max(change, std::abs(trace->profile->mData[trace->SampleCount() + i] - before[std::size_t(i)]));
  // 20 Å of focus turn the side beam (g = 0.1976/Å) by πλΔz g² = 0.0483 rad; the phase moves by
  // that times its steepest slope in a, (0.09 − 0.3)/(1.09 − 0.6) = −0.43 at a = π: 0.0207 rad.
  EXPECT_NEAR(change, 0.0207f, 0.002f);

  // The pointer on the trace selects it; delete removes it.
  drag({(from.h + to.h) / 2, from.v}, {(from.h + to.h) / 2, from.v});
  EXPECT_TRUE(trace->IsSelected());
  platform::PostKey(w, 8);
  platform::DeliverPostedEvents();
  EXPECT_EQ(window->PhaseImage().mLineTrace, nullptr);

  source->Close();
  platform::DeliverPostedEvents();
  gToolWindow = nullptr;
  DeleteWindow(palette);
  platform::DeliverPostedEvents();
}

}  // namespace aberration_window_test
