// The amplitude window on a record of two beams: the first beam alone plotted at first, a beam
// toggled from the list, the text-file button following the selection, the table written where
// the save panel says, and the engine's file read by the 'dppl' road.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "app/ui/TClipBoard.h"
#include "app/ui/TPicture.h"
#include "app/ui/TPrinter.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PictureFile.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "multislice/StoredAmplitudesFile.h"
#include "multislice/ui/TAmplitudeWindow.h"
#include "tests/app/ui/AppTestSupport.h"
#include "tests/multislice/SimulationTestSupport.h"
#include "tests/support/ui/SmoothedEdges.h"

namespace {

TStoredAmplitudes TwoBeamRun() {
  TStoredAmplitudes s;
  s.reflections = {{0, 0, 0}, {2, 0, 0}};
  s.slices = 4;
  s.sliceThickness = 2.5f;
  s.values = {1.0f, 0.0f, 0.1f, 0.5f, 0.9f, 0.1f, 0.3f, 0.7f, 0.8f, 0.2f, 0.4f, 0.9f, 0.7f, 0.3f, 0.5f, -0.9f};
  s.thicknesses = {2.5f, 2.5f, 2.5f, 2.5f};
  return s;
}

long PlottedPixels(TAmplitudeWindow& window) {
  platform::TPort& port = window.PlatformWindow()->Port();
  const platform::Rect frame = window.PlotFrame();
  // The plot's background as the window holds it, from the corner the axes leave free.
  const platform::RGBColor background = port.GetPixel({frame.left, frame.top});
  long count = 0;
  for (int v = frame.top; v < frame.bottom; v += 2)
    for (int h = frame.left; h < frame.right; h += 2)
      if (port.GetPixel({h, v}) != background) ++count;
  return count;
}

TEST(AmplitudeWindow, SelectionPlotAndTextFile) {
  TScratchHome home("AmplitudeWindow");
  TSimulationMessages captured;
  const auto record = AmplitudeRecordOf(TwoBeamRun());
  ASSERT_TRUE(record);
  TAmplitudeWindow window(*record);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  EXPECT_EQ(window.Selected(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(window.IntensityMode());
  EXPECT_FALSE(window.ShowPhase());
  EXPECT_FLOAT_EQ(window.Data().Phase(3, 1), 1.1f);  // 0.9 then −0.9 continues upward
  EXPECT_GT(PlottedPixels(window), 20);

  // Deselecting the only beam blanks the plot and disables the text file.
  window.ToggleBeam(0);
  EXPECT_EQ(PlottedPixels(window), 0);
  EXPECT_FALSE(window.PlatformWindow()->IsControlEnabled(platform::QrvsId(1)));
  window.ToggleBeam(0);
  window.ToggleBeam(1);
  EXPECT_TRUE(window.PlatformWindow()->IsControlEnabled(platform::QrvsId(1)));

  // Amplitudes with phases, written where the panel says, under the name it proposes.
  window.PlatformWindow()->SetControlValue(platform::QrvsId(16), 1);
  EXPECT_TRUE(window.HandleCommand(platform::FourChar("dg16")));
  EXPECT_TRUE(window.HandleCommand(platform::FourChar("dg14")));
  EXPECT_FALSE(window.IntensityMode());
  EXPECT_GT(PlottedPixels(window), 20);
  std::string proposed;
  const auto file = home.Folder() / "table.txt";
  TQuestionRecorder panel([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::SavePanel) {
      proposed = q.defaultName;
      a.file = file;
      a.button = 1;
    }
    return a;
  });
  ASSERT_TRUE(window.File());
  EXPECT_EQ(proposed, "amplitudes.txt");
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "Thickness\tAmplitude\tPhase[pi]\tAmplitude\tPhase[pi]\t\nT[A]\t[0,0,0]\t[2,0,0]\t\n");
  EXPECT_NE(text.find("10.00\t0.700000\t  0.30000\t0.500000\t  1.10000\t\n"), std::string::npos) << text;
}

TEST(AmplitudeWindow, ThePlotIsSavedCopiedAndPrintedAsShown) {
  TScratchHome home("AmplitudePicture");
  TSimulationMessages captured;
  const auto record = AmplitudeRecordOf(TwoBeamRun());
  ASSERT_TRUE(record);
  TAmplitudeWindow window(*record);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  window.ToggleBeam(1);
  const platform::Rect frame = window.PlotFrame();
  std::string proposed;
  const auto file = home.Folder() / "plot.svg";
  const auto pdf = home.Folder() / "plot.pdf";
  TQuestionRecorder panel([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::SavePanel) {
      proposed = q.defaultName;
      a.file = file;
    }
    if (q.kind == platform::QuestionKind::PrintDialog) a.file = pdf;
    return a;
  });
  ASSERT_TRUE(window.HandleCommand(platform::FourChar("svwn")));
  EXPECT_EQ(proposed, "AmplitudePict.svg");
  std::ifstream in(file, std::ios::binary);
  const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto picture = platform::PictureFromSvg(svg, &error);
  ASSERT_NE(picture, nullptr) << error;
  EXPECT_EQ(picture->Frame(), platform::MakeRect(0, 0, frame.Width(), frame.Height()));
  // The picture read back is the plot the window shows, its lines written as lines: the same
  // pixels but for what smoothing does to them.
  platform::TOffscreenWorld replayed(picture->Frame(), 32);
  picture->Draw(replayed.Port(), replayed.Bounds());
  const platform::TPort& port = window.PlatformWindow()->Port();
  long plotted = 0;
  const platform::RGBColor background = port.GetPixel({frame.left, frame.top});
  for (int v = 0; v < frame.Height(); ++v)
    for (int h = 0; h < frame.Width(); ++h)
      plotted += port.GetPixel({frame.left + h, frame.top + v}) != background ? 1 : 0;
  EXPECT_GT(plotted, 100);
  const qrvs::test_support::TSmoothingDepartures departures = qrvs::test_support::DeparturesBeyondSmoothing(
      port, {frame.left, frame.top}, replayed.Port(), {0, 0}, frame.Width(), frame.Height(), background);
  EXPECT_EQ(departures.outOfPlace, 0);
  EXPECT_EQ(departures.missing, 0);

  // Copy makes the plot the clipboard's only object, as a drawing.
  TClipBoard clipboard(kClipBoardSize);
  gClipBoard = &clipboard;
  AddObjectToClipBoard(new TObject());
  AddObjectsToClipBoard(new TObject());
  ASSERT_TRUE(window.HandleCommand(platform::FourChar("copy")));
  ASSERT_EQ(GetNumberOfClipBoardObjects(), 1);
  const auto* copied = dynamic_cast<const TPicture*>(GetClipBoardObject(0));
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied->Recorded(), nullptr);
  EXPECT_EQ(copied->GetObjectRect(), picture->Frame());
  gClipBoard = nullptr;

  gHasPageSetup = true;
  ASSERT_TRUE(window.HandleCommand(platform::FourChar("prnt")));
  gHasPageSetup = false;
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_TRUE(captured.messages.empty());
}

TEST(AmplitudeWindow, TheSimulationsFileOpensTheOneWindow) {
  TTemporaryFolder folder;
  TSimulationMessages captured;
  TSimulation simulation(BareSpecimen(4, 4, 4, 90, 2), MicroscopeAt(200), folder / "run.at");
  EXPECT_EQ(PlotAmplitudesAndPhases(simulation), nullptr);
  ASSERT_EQ(captured.messages.size(), 1u);
  EXPECT_EQ(captured.messages[0], "Error opening the file run.aout");
  ASSERT_TRUE(WriteStoredAmplitudesFile(simulation.WorkFilePath(".aout"), TwoBeamRun()));
  TAmplitudeWindow* first = PlotAmplitudesAndPhases(simulation);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gAmplitudeWindow, first);
  EXPECT_EQ(first->Data().beamCount, 2);
  TAmplitudeWindow* second = PlotAmplitudesAndPhases(simulation);
  EXPECT_EQ(gAmplitudeWindow, second);
  delete second;
  EXPECT_EQ(gAmplitudeWindow, nullptr);
}

}  // namespace

namespace {

// The columns of dark pixels (ink) in a band of rows of the port, gathered into runs of
// neighbouring columns: one run a glyph or a group of touching glyphs; their centres.
std::vector<double> InkCentres(platform::TPort& port, int left, int right, int top, int bottom) {
  std::vector<double> centres;
  int start = -1;
  for (int h = left; h <= right; ++h) {
    bool ink = false;
    for (int v = top; v < bottom && !ink && h < right; ++v) ink = port.GetPixel({h, v}).red < 30000;
    if (ink && start < 0) start = h;
    if (!ink && start >= 0) {
      centres.push_back((start + h - 1) / 2.0);
      start = -1;
    }
  }
  return centres;
}

// The beam list's headings stand each over its column, and the plot's axis title, which names
// its unit Å, stands clear below the tick labels.
TEST(AmplitudeWindow, HeadingsOverTheirColumnsAndTheAxisTitleBelowItsLabels) {
  TSimulationMessages captured;
  const auto record = AmplitudeRecordOf(TwoBeamRun());
  ASSERT_TRUE(record);
  TAmplitudeWindow window(*record);
  ASSERT_NE(window.PlatformWindow(), nullptr);
  window.Draw();
  platform::TPort& port = window.PlatformWindow()->Port();
  const platform::Rect list = window.PlatformWindow()->ControlBounds(platform::QrvsId(3));
  // The headings h, k, l in the rows just above the list; the indices 2 0 0 of the second beam in
  // its row, past the first beam's check mark.
  const std::vector<double> headings = InkCentres(port, list.left + 24, list.right - 16, list.top - 16, list.top - 1);
  const std::vector<double> indices = InkCentres(port, list.left + 24, list.right - 16, list.top + 17, list.top + 32);
  ASSERT_EQ(headings.size(), 3u);
  ASSERT_EQ(indices.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(headings[i], indices[i], 2.0) << i;

  // Below the x axis of the plot (the longest dark row of its lower half): bands of rows with ink,
  // parted by rows without; the tick labels the first, the title the last, with a clear row
  // between.
  const platform::Rect plot = window.PlotFrame();
  const auto inkInRow = [&](int v, int& first, int& last) {
    first = plot.right, last = plot.left - 1;
    for (int h = plot.left; h < plot.right; ++h)
      if (port.GetPixel({h, v}).red < 30000) first = std::min(first, h), last = std::max(last, h);
    return last >= first;
  };
  int axis = plot.top, longest = 0;
  for (int v = (plot.top + plot.bottom) / 2; v < plot.bottom; ++v) {
    int first = 0, last = 0;
    if (inkInRow(v, first, last) && last - first > longest) longest = last - first, axis = v;
  }
  ASSERT_GT(longest, plot.Width() / 2);
  std::vector<std::pair<int, int>> bands;  // first and last row
  for (int v = axis + 6; v < plot.bottom; ++v) {
    int first = 0, last = 0;
    if (!inkInRow(v, first, last)) continue;
    if (bands.empty() || bands.back().second < v - 1) bands.emplace_back(v, v);
    bands.back().second = v;
  }
  ASSERT_GE(bands.size(), 2u) << "the axis title runs into the tick labels";
  // The title's top row holds only the ring of its last letter, Å, at the title's right end.
  int titleLeft = plot.right, titleRight = plot.left, first = 0, last = 0;
  for (int v = bands.back().first; v <= bands.back().second; ++v)
    if (inkInRow(v, first, last)) titleLeft = std::min(titleLeft, first), titleRight = std::max(titleRight, last);
  ASSERT_TRUE(inkInRow(bands.back().first, first, last));
  EXPECT_GT(first, titleRight - (titleRight - titleLeft) / 8) << "no ring over the title's A";
}

}  // namespace
