// The back-propagation tomography window opened with 'BprT' from an image window on an exit wave
// read from an MRC file: propagation, filter, maxima, a pick added by hand, histograms, the
// maxima model and its view with the "Peaks.at" file.
#include "propagation/ui/TBackPropagateTomographyWindow.h"
#include "propagation/ui/TBigBangWindow.h"

#include "app/TMessage.h"
#include "app/UserMessages.h"
#include "app/ui/TImageControlWindow.h"
#include "app/ui/TNibToolWindow.h"
#include "app/ui/TSelection.h"
#include "app/ui/ToolPalette.h"
#include "fileformats/ImageFiles.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "image/TImage3D.h"
#include "image/TSectionImage.h"
#include "image/ui/ImageWindowHooks.h"
#include "imagewindow/TImageWindow.h"
#include "imagewindow/TLineTrace.h"
#include "imagewindow/TLineTraceGraph.h"
#include "platform/TickClock.h"
#include "platform/ui/SyntheticEvents.h"
#include "numeric/TArray.h"
#include "numeric/TArray3D.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/PlatformWindow.h"
#include "propagation/TBigBangObject.h"
#include "tests/app/ui/AppTestSupport.h"

#include "tests/multislice/SimulationTestSupport.h"
#include "tests/propagation/TomographyFixtures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::FourChar;
using platform::QrvsId;

std::string Data(const std::string& name) { return TomographyData(name); }
std::vector<float> ReadFloats(const std::string& name) { return ReadTomographyFloats(name); }

bool Enabled(TWindow& w, int id) { return w.PlatformWindow()->IsControlEnabled(QrvsId(id)); }

// Opens the window with 'BprT' from an image window on the wave file, as a user does.
TBackPropagateTomographyWindow* OpenOnWave(std::unique_ptr<TImageWindow>& imageWindow) {
  InstallImageWindowHooks();
  InstallBackPropagationTomography();
  std::unique_ptr<TImage> wave = ImportMRCFile(Data("wave64.mrc"));
  if (!wave) return nullptr;
  imageWindow = std::make_unique<TImageWindow>(wave.release());
  if (!imageWindow->HandleCommand(FourChar("BprT"))) return nullptr;
  return dynamic_cast<TBackPropagateTomographyWindow*>(TWindow::FrontDocumentWindow());
}

void PropagateAndFindMaxima(TBackPropagateTomographyWindow& w);

void Propagate(TBackPropagateTomographyWindow& w) {
  w.SetDialogItemText(10, "300");
  w.SetDialogItemText(11, "0.2");
  w.SetDialogItemText(12, "0.2");
  w.SetDialogItemText(13, "8");
  w.SetDialogItemText(14, "-15");
  w.SetDialogItemText(15, "5");
  w.HandleCommand(FourChar("dg20"));
}

void PropagateAndFindMaxima(TBackPropagateTomographyWindow& w) {
  Propagate(w);
  w.SetDialogItemText(23, "0.1");
  w.SetDialogItemText(22, "10");
  w.HandleCommand(FourChar("dg30"));
}

}  // namespace

TEST(TomographyWindow, PropagatesTheOpenedWaveAndFindsMaxima) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  EXPECT_FALSE(Enabled(*window, 17));
  EXPECT_FALSE(Enabled(*window, 30));
  Propagate(*window);
  TBackPropagatedVolumes& v = window->Volumes();
  ASSERT_TRUE(v.mModulus && v.mPhase);
  const std::vector<float> expected = ReadFloats("wave64_modulus.f32");
  ASSERT_EQ(long(expected.size()), v.mModulus->mData->mCount);
  for (std::size_t i = 0; i < expected.size(); i += 101) ASSERT_NEAR(v.mModulus->mData->mData[i], expected[i], 1e-5);
  char text[32];
  std::snprintf(text, sizeof text, "%f", v.mMaximum);
  EXPECT_EQ(window->GetDialogItemText(27).value_or(""), text);
  EXPECT_EQ(window->GetDialogItemText(70).value_or(""), "-15.00");
  EXPECT_TRUE(Enabled(*window, 17));
  EXPECT_TRUE(Enabled(*window, 53));
  EXPECT_FALSE(Enabled(*window, 60));
  window->Draw();

  // Maxima in the value range of the phase columns.
  window->SetDialogItemText(23, "0.1");
  window->SetDialogItemText(22, "10");
  window->SetDialogItemText(25, "1");
  window->HandleCommand(FourChar("dg30"));
  ASSERT_TRUE(v.mPeaks);
  EXPECT_GT(v.mPeaks->GetCount(), 0);
  for (int id : {28, 31, 42, 60, 75}) EXPECT_TRUE(Enabled(*window, id)) << id;
  // Phases come from the phase volume.
  const TPeak3D* first = v.mPeaks->GetEntry(0);
  EXPECT_EQ(first->phase, v.mPhase->mData->mData[long(first->x) + 64 * (long(first->y) + 64 * long(first->z))]);
  window->Draw();

  // The g² filter makes negative voxels: the root is refused until the next propagation, and
  // the peaks are dropped.
  window->HandleCommand(FourChar("dg19"));
  EXPECT_FALSE(v.mPeaks);
  EXPECT_LT(v.mMinimum, 0.0f);
  EXPECT_FALSE(Enabled(*window, 21));
  EXPECT_FALSE(Enabled(*window, 60));
}

// Opened on a selection of the wave: the area alone is propagated; squaring and its root, the
// blanking by phase, and the MRC file chosen in the save panel, read back as a volume in Å.
TEST(TomographyWindow, OnASelectionSquareBlankAndSaveAsMrc) {
  InstallImageWindowHooks();
  InstallBackPropagationTomography();
  std::unique_ptr<TImage> wave = ImportMRCFile(Data("wave64.mrc"));
  ASSERT_TRUE(wave);
  const float corner = wave->mData->mData[2 * (8 + 64 * 4)];
  auto imageWindow = std::make_unique<TImageWindow>(wave.release());
  imageWindow->SetSelection(std::make_unique<TSelection>(platform::MakeRect(8, 4, 40, 36), imageWindow.get()));
  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("BprT")));
  std::unique_ptr<TBackPropagateTomographyWindow> window(
      dynamic_cast<TBackPropagateTomographyWindow*>(TWindow::FrontDocumentWindow()));
  ASSERT_TRUE(window);
  TBackPropagatedVolumes& v = window->Volumes();
  ASSERT_TRUE(v.mExitWave);
  EXPECT_EQ(v.mExitWave->mWidth, 32);
  EXPECT_EQ(v.mExitWave->mHeight, 32);
  EXPECT_EQ(v.mExitWave->mData->mData[0], corner);
  Propagate(*window);
  ASSERT_TRUE(v.mModulus && v.mPhase);
  ASSERT_EQ(v.mModulus->mWidth, 32);
  const std::vector<float> modulus(v.mModulus->mData->mData, v.mModulus->mData->mData + v.mModulus->mData->mCount);

  window->HandleCommand(FourChar("dg21"));
  EXPECT_EQ(v.mModulusState, 1);
  for (std::size_t i = 0; i < modulus.size(); i += 37) EXPECT_FLOAT_EQ(v.mModulus->mData->mData[i], modulus[i] * modulus[i]);
  window->HandleCommand(FourChar("dg21"));
  EXPECT_EQ(v.mModulusState, 2);
  for (std::size_t i = 0; i < modulus.size(); i += 37) EXPECT_NEAR(v.mModulus->mData->mData[i], modulus[i], 1e-6);

  window->HandleCommand(FourChar("dg53"));
  long blanked = 0;
  for (std::size_t i = 0; i < modulus.size(); ++i) {
    if (v.mPhase->mData->mData[i] < -0.00001f) {
      EXPECT_EQ(v.mModulus->mData->mData[i], 0.0f);
      ++blanked;
    }
  }
  EXPECT_GT(blanked, 0);
  EXPECT_FALSE(Enabled(*window, 53));

  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("tomography_" + std::to_string(getpid()) + ".mrc");
  {
    TQuestionRecorder answers([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::SavePanel) a.file = file;
      return a;
    });
    window->HandleCommand(FourChar("dg17"));
  }
  std::unique_ptr<TImage3D> saved = TImage3D::ReadMRC(file);
  std::filesystem::remove(file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->mWidth, 32);
  EXPECT_EQ(saved->mHeight, 32);
  EXPECT_EQ(saved->mDepth, 8);
  EXPECT_EQ(saved->mCalibrationUnit, CalibrationUnit::kAngstrom);
  EXPECT_FLOAT_EQ(saved->mXScale, 0.2f);
  EXPECT_FLOAT_EQ(saved->mZScale, 2.5f);
  EXPECT_TRUE(std::equal(saved->mData->mData, saved->mData->mData + saved->mData->mCount, v.mModulus->mData->mData));
}

// The peak motif from the maxima ('dg42'), thresholds through it ('dg44': a correlation of −1
// keeps every peak, one above 1 none) and its side view ('dg48') as a volume window.
TEST(TomographyWindow, MotifThresholdsAndSideView) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  PropagateAndFindMaxima(*window);
  TBackPropagatedVolumes& v = window->Volumes();
  ASSERT_TRUE(v.mPeaks);
  const long found = v.mPeaks->GetCount();
  ASSERT_GT(found, 0);
  window->SetDialogItemText(43, "1");
  window->HandleCommand(FourChar("dg42"));
  ASSERT_TRUE(v.mMotif && v.mMotifVolume);
  EXPECT_EQ(v.mMotif->mWidth, 5);  // 1 Å at 0.2 Å per pixel
  for (const int use3D : {0, 1}) {
    window->SetControlValue(47, use3D);
    window->SetDialogItemText(45, "-1");
    window->HandleCommand(FourChar("dg44"));
    ASSERT_TRUE(v.mPeaks) << use3D;
    EXPECT_EQ(v.mPeaks->GetCount(), found) << use3D;
  }
  window->SetDialogItemText(45, "1.01");
  window->HandleCommand(FourChar("dg44"));
  EXPECT_TRUE(!v.mPeaks || v.mPeaks->GetCount() == 0);

  window->HandleCommand(FourChar("dg48"));
  auto* side = dynamic_cast<TImageWindow*>(TWindow::FrontDocumentWindow());
  ASSERT_TRUE(side);
  ASSERT_TRUE(side->Image());
  EXPECT_EQ(side->Image()->mName.find("3D Peak Motif Side View"), 0u);
  DeleteWindow(side);
}

TEST(TomographyWindow, BadItemsAreSaidAndLeaveNoVolume) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  qrvs::test_support::CapturedMessages captured;
  window->SetDialogItemText(13, "0");
  window->HandleCommand(FourChar("dg20"));
  EXPECT_FALSE(window->Volumes().mModulus);
  EXPECT_EQ(captured.messages,
            (std::vector<std::string>{"The number of sections must be a whole number from 1 to 100000"}));
  // A search without a volume does nothing.
  window->HandleCommand(FourChar("dg30"));
  EXPECT_FALSE(window->Volumes().mPeaks);
}

TEST(TomographyWindow, OptionShiftClickAddsAPeakAndReportsTheDistance) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  PropagateAndFindMaxima(*window);
  ASSERT_TRUE(window->Volumes().mPeaks);
  const long before = window->Volumes().mPeaks->GetCount();
  qrvs::test_support::CapturedMessages captured;
  SetCurrentTool(kPointerTool);
  platform::TMouseEvent click;
  click.modifiers.option = click.modifiers.shift = true;
  click.where = {std::int32_t(std::lround(window->ImageToWindowX(20))), std::int32_t(std::lround(window->ImageToWindowY(22)))};
  window->DoMouseDownInContent(click);
  click.where = {std::int32_t(std::lround(window->ImageToWindowX(30))), std::int32_t(std::lround(window->ImageToWindowY(45)))};
  window->DoMouseDownInContent(click);
  ASSERT_EQ(window->Volumes().mPeaks->GetCount(), before + 2);
  const std::vector<std::string>& status = captured.statuses;
  ASSERT_EQ(status.size(), 2u);
  // The second report measures from the first pick [Å].
  const TPeak3D* a = window->Volumes().mPeaks->GetEntry(before);
  const TPeak3D* b = window->Volumes().mPeaks->GetEntry(before + 1);
  const double d = std::sqrt(std::pow((b->x - a->x) * 0.2, 2) + std::pow((b->y - a->y) * 0.2, 2) + std::pow((b->z - a->z) * 2.5, 2));
  char expected[128];
  std::snprintf(expected, sizeof expected, "Peak at %.2f, %.2f, %.2f, dist = %.2f", b->x * 0.2, b->y * 0.2, b->z * 2.5 + 5,
                d);
  EXPECT_EQ(status[1], expected);
  EXPECT_EQ(window->SelectedPeak(), b);
  // The added peak is the largest voxel near the click: near the column at (20, 22).
  EXPECT_NEAR(a->x, 20, 4);
  EXPECT_NEAR(a->y, 22, 4);
  EXPECT_EQ(window->Volumes().mCrossX, b->x);
  // Option-click on it deletes it and clears the selection.
  platform::TMouseEvent remove;
  remove.modifiers.option = true;
  remove.where = {std::int32_t(std::lround(window->ImageToWindowX(b->x))), std::int32_t(std::lround(window->ImageToWindowY(b->y)))};
  window->DoMouseDownInContent(remove);
  EXPECT_EQ(window->Volumes().mPeaks->GetCount(), before + 1);
  EXPECT_EQ(window->SelectedPeak(), nullptr);
}

TEST(TomographyWindow, HistogramsModelAndPeaksFile) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  PropagateAndFindMaxima(*window);
  ASSERT_TRUE(window->Volumes().mPeaks);
  ASSERT_GT(window->Volumes().mPeaks->GetCount(), 1);

  // Limits or bins that are no number, or not in order, are refused: the dialog stays and is
  // then cancelled, and no histogram is made.
  const char* const limits = "A histogram needs 2 bins or more and a lower limit below the upper limit.";
  const struct {
    int item;
    const char* typed;
    const char* refusal;
  } refused[] = {{3, "10 bins", "\"10 bins\" is not a number"},
                 {3, "1", limits},
                 {2, "-1e30", limits},
                 {2, "3e38", "The limits of a histogram must lie from -1e30 to 1e30"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.typed);
    int asked = 0;
    qrvs::test_support::CapturedMessages captured;
    TQuestionRecorder recorder([&](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind != platform::QuestionKind::Dialog) return a;
      if (++asked == 1 && q.window != nullptr) q.window->SetControlText(platform::QrvsId(r.item), r.typed);
      a.command = FourChar(asked == 1 ? "ok  " : "not!");
      return a;
    });
    TWindow* front = TWindow::FrontWindow();
    window->HandleCommand(FourChar("dg75"));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(captured.messages, std::vector<std::string>{r.refusal});
    EXPECT_EQ(TWindow::FrontWindow(), front);
  }

  // A model cutoff beyond 100 % is refused and no model is made.
  {
    qrvs::test_support::CapturedMessages captured;
    TWindow* front = TWindow::FrontWindow();
    const std::string kept = window->GetDialogItemText(52).value_or("");
    window->SetDialogItemText(52, "150");
    window->HandleCommand(FourChar("dg60"));
    EXPECT_EQ(captured.messages, std::vector<std::string>{"The cutoff of the model's slices must lie from 0 to 100 %"});
    EXPECT_EQ(TWindow::FrontWindow(), front);
    window->SetDialogItemText(52, kept);
  }

  // Both histogram dialogs confirmed: two graph windows in front.
  {
    TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    window->HandleCommand(FourChar("dg75"));
    std::vector<std::string> titles;
    while (auto* graph = dynamic_cast<TGraphWindow*>(TWindow::FrontWindow())) {
      const std::string title = graph->PlatformWindow()->Title();
      titles.push_back(title.substr(title.find("Histogram")));
      delete graph;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Histogram of Phase", "Histogram of Modulus"}));
  }

  // The model of the maxima in its view; saved through its menu as "Peaks.at".
  window->HandleCommand(FourChar("dg60"));
  auto* view = dynamic_cast<TBigBangWindow*>(TWindow::FrontWindow());
  ASSERT_NE(view, nullptr);
  std::unique_ptr<TBigBangWindow> owned(view);
  EXPECT_EQ(view->Model().ColumnCount(), window->Volumes().mPeaks->GetCount());
  EXPECT_FLOAT_EQ(view->Model().C(), 8 * 2.5f);  // the volume's depth, not the typed foci
  const auto file = std::filesystem::temp_directory_path() / ("Peaks_" + std::to_string(::getpid()) + ".at");
  {
    TQuestionRecorder recorder([&](const platform::TModalQuestion&) {
      platform::TModalAnswer a;
      a.file = file;
      return a;
    });
    view->ChooseMenuItem(TBigBangWindow::kSaveItem);
  }
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove(file);
  EXPECT_EQ(text.str(), view->Model().StructureFileText());
  // Layers, backgrounds and the zoom limits.
  view->ChooseMenuItem(TBigBangWindow::kModelLayerItem);
  EXPECT_FALSE(view->ModelLayer());
  view->ChooseMenuItem(TBigBangWindow::kFirstBackgroundItem + 1);
  EXPECT_EQ(view->Background(), 2);
  view->DoWheelEvent({0, 0}, 48);
  EXPECT_NEAR(view->Zoom(), 1.1, 1e-9);
  view->DoWheelEvent({0, 0}, -96000);  // far down: held at the lower limit, never 0 or below
  EXPECT_DOUBLE_EQ(view->Zoom(), 0.2);
  view->ZoomTo(100);
  EXPECT_EQ(view->Zoom(), 8);
  view->ZoomTo(0.01);
  EXPECT_DOUBLE_EQ(view->Zoom(), 0.2);
}

TEST(TomographyWindow, OpensOnTheVolumeOfASectionAndItsMenuShowsHistograms) {
  InstallImageWindowHooks();
  InstallBackPropagationTomography();
  auto volume = std::make_unique<TImage3D>(16, 16, 4, kComplexArray);
  for (long i = 0; i < volume->mData->mCount; ++i) {
    volume->mData->mData[2 * i] = float(i % 11) * 0.1f;
    volume->mData->mData[2 * i + 1] = float(i % 7) * 0.1f - 0.3f;
  }
  auto peaks = std::make_unique<TListArray<TPeak3D>>();
  for (int k = 0; k < 4; ++k) peaks->AddEntry(new TPeak3D{float(3 + k), 5, float(k), 0.2f * float(k + 1), 0.1f * float(k)});
  volume->SetPeakList(std::move(peaks));
  TImage3D* shown = volume.get();
  ASSERT_TRUE(TImage3D::Display(volume, nullptr));
  std::unique_ptr<TImageWindow> imageWindow(dynamic_cast<TImageWindow*>(TWindow::FrontWindow()));
  ASSERT_TRUE(imageWindow);

  // Item 6 of the section's menu: both histograms.
  {
    TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
      platform::TModalAnswer a;
      if (q.kind == platform::QuestionKind::Dialog) a.command = FourChar("ok  ");
      return a;
    });
    EXPECT_TRUE(shown->Section()->DoImage3DMenuItem(6));
    int graphs = 0;
    while (auto* graph = dynamic_cast<TGraphWindow*>(TWindow::FrontWindow())) {
      ++graphs;
      delete graph;
    }
    EXPECT_EQ(graphs, 2);
  }

  ASSERT_TRUE(imageWindow->HandleCommand(FourChar("BprT")));
  std::unique_ptr<TBackPropagateTomographyWindow> window(
      dynamic_cast<TBackPropagateTomographyWindow*>(TWindow::FrontWindow()));
  ASSERT_TRUE(window);
  TBackPropagatedVolumes& v = window->Volumes();
  ASSERT_TRUE(v.mModulus && v.mPhase);
  EXPECT_FALSE(v.mModulus->mPeaks);  // the window's copy starts without the volume's peaks
  EXPECT_FLOAT_EQ(v.mModulus->mData->mData[1], std::hypot(0.1f, -0.2f));
  EXPECT_FALSE(window->PlatformWindow()->IsControlEnabled(QrvsId(20)));
  EXPECT_TRUE(window->PlatformWindow()->IsControlEnabled(QrvsId(17)));
  EXPECT_EQ(window->GetDialogItemText(13).value_or(""), "4");
}

#include "platform/ui/OpenGLSurface.h"

#include "tests/support/OpenGLDrivers.h"

// Under a display with OpenGL: the view shows the model's columns in their hues and the cyan
// cell outline; without OpenGL the test is skipped.
namespace {

platform::Point WindowPoint(TBackPropagateTomographyWindow& w, double x, double y) {
  return {std::int32_t(std::lround(w.ImageToWindowX(x))), std::int32_t(std::lround(w.ImageToWindowY(y)))};
}

// A press at `from`, moves through `path` and the release at its last point, delivered as the
// platform would.
void Drag(TWindow& w, platform::Point from, std::vector<platform::Point> path) {
  platform::TPlatformWindow& pw = *w.PlatformWindow();
  platform::AdvanceTicks(100);
  platform::PostMouseDown(pw, from);
  for (const platform::Point& p : path) platform::PostMouseMove(pw, p);
  platform::PostMouseUp(pw, path.empty() ? from : path.back());
  platform::DeliverPostedEvents();
}

}  // namespace

TEST(TomographyWindow, SelectionPlotAndHandToolsOnTheImagePane) {
  // The tools come from the palette; the profile of a trace opens in a graph window.
  auto* palette = new TNibToolWindow;
  gToolWindow = palette;
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  std::vector<TGraphWindow*> graphs;
  const auto previousMaker = InstallLineTraceGraphMaker([&](TLineTrace* trace) -> TLineTraceGraph* {
    graphs.push_back(new TGraphWindow(trace));
    return graphs.back();
  });
  struct TCleanUp {
    std::function<void()> run;
    ~TCleanUp() { run(); }
  } cleanUp{[&] {
    for (TGraphWindow* g : graphs) DeleteWindow(g);
    InstallLineTraceGraphMaker(previousMaker);
    gToolWindow = nullptr;
    DeleteWindow(palette);
  }};
  ASSERT_TRUE(window);
  Propagate(*window);
  ASSERT_TRUE(window->Volumes().mModulus);

  // The selection tool draws a rectangle kept in voxels of the section; the tool returns to the
  // pointer and the maxima search keeps to the rectangle.
  SetCurrentTool(kSelectionTool);
  Drag(*window, WindowPoint(*window, 10, 12), {WindowPoint(*window, 20, 25), WindowPoint(*window, 40, 44)});
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  ASSERT_NE(window->Selection(), nullptr);
  const platform::Rect r = window->Selection()->mSelectionRect;
  EXPECT_NEAR(r.left, 10, 1);
  EXPECT_NEAR(r.top, 12, 1);
  EXPECT_NEAR(r.right, 40, 1);
  EXPECT_NEAR(r.bottom, 44, 1);
  // The pointer moves it by dragging inside.
  Drag(*window, WindowPoint(*window, 25, 28), {WindowPoint(*window, 27, 29), WindowPoint(*window, 30, 31)});
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_NEAR(window->Selection()->mSelectionRect.left, r.left + 5, 1);
  EXPECT_NEAR(window->Selection()->mSelectionRect.top, r.top + 3, 1);
  EXPECT_EQ(window->Selection()->mSelectionRect.right - window->Selection()->mSelectionRect.left, r.right - r.left);
  // Backspace deletes the selected selection.
  ASSERT_TRUE(window->Selection()->IsSelected());
  platform::TKeyEvent backspace;
  backspace.charCode = 8;
  const long section = window->CurrentSection();
  window->DoKeyDown(backspace);
  EXPECT_EQ(window->Selection(), nullptr);
  EXPECT_EQ(window->CurrentSection(), section);

  // The plot tool leaves a line trace of the section with its profile; arrows move the selected
  // trace by a pixel, 'x' deletes it.
  SetCurrentTool(kPlotTool);
  Drag(*window, WindowPoint(*window, 8, 30), {WindowPoint(*window, 30, 30), WindowPoint(*window, 56, 30)});
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  ASSERT_EQ(window->Objects().size(), 1u);
  auto* trace = dynamic_cast<TLineTrace*>(window->Objects().front().get());
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->image, window->Volumes().mModulus->Section());
  ASSERT_TRUE(trace->profile);
  EXPECT_GT(trace->SampleCount(), 40);
  window->Draw();
  ASSERT_TRUE(trace->IsSelected());
  const float y1 = trace->y1;
  platform::TKeyEvent down;
  down.charCode = 31;
  window->DoKeyDown(down);
  EXPECT_FLOAT_EQ(trace->y1, y1 + 1);
  platform::TKeyEvent x;
  x.charCode = 'x';
  window->DoKeyDown(x);
  EXPECT_TRUE(window->Objects().empty());
  // With nothing selected the arrow keys step through the sections.
  window->DoKeyDown(down);
  EXPECT_NE(window->CurrentSection(), section);

  // The hand moves the picture with the mouse; the magnifying glass in and out again returns
  // to the zoom before.
  window->Select();  // the trace's graph window came to the front
  const platform::Rect before = window->DisplayRect();
  SetCurrentTool(kHandTool);
  const platform::Point start = WindowPoint(*window, 32, 32);
  Drag(*window, start, {{start.h + 4, start.v + 2}, {start.h + 10, start.v + 5}});
  const platform::Rect after = window->DisplayRect();
  EXPECT_EQ(after.left - before.left, 10);
  EXPECT_EQ(after.top - before.top, 5);
  const float zoom = window->ZoomFactor();
  window->DoMagnifyingGlass(false, false);
  EXPECT_NEAR(window->ZoomFactor(), zoom * 1.1f, 1e-5);
  window->DoMagnifyingGlass(true, false);
  EXPECT_NEAR(window->ZoomFactor(), zoom, 1e-5);
  SetCurrentTool(kPointerTool);
  window.reset();
  EXPECT_EQ(graphs.size(), 1u);
}

TEST(TomographyWindow, StripsFollowTheImageControlSettingsOfTheSection) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  Propagate(*window);
  TBackPropagatedVolumes& v = window->Volumes();
  ASSERT_TRUE(v.mModulusStrip && v.mModulus);
  TImageDisplaySettingsMessage settings{v.mModulus->Section(), 1.5f, 0.4f, 20, 200};
  TMessage message{long(TImageControlWindow::kAdjustSettings), &settings};
  EXPECT_TRUE(window->ListenToMessage(message));
  EXPECT_EQ(v.mModulusStrip->mContrast, 1.5f);
  EXPECT_EQ(v.mModulusStrip->mBlackLimit, 20.0f);
  EXPECT_EQ(v.mModulusStrip->mWhiteLimit, 200.0f);
  // Settings of another image are not this window's.
  TImageDisplaySettingsMessage other{imageWindow->Image(), 0.5f, 0.5f, 0, 255};
  TMessage foreign{long(TImageControlWindow::kAdjustSettings), &other};
  EXPECT_FALSE(window->ListenToMessage(foreign));
  EXPECT_EQ(v.mModulusStrip->mContrast, 1.5f);
}

// The user's route to the strips' display: the Image Control palette is open (as from start-up)
// when 'BprT' opens the window; after a propagation, and again after a second one over the same
// volumes, the palette shows the section, and its contrast and brightness sliders reach both
// strips.
TEST(TomographyWindow, ImageControlPaletteSlidersReachTheStrips) {
  auto* control = new TImageControlWindow;
  gImageControlWindow = control;
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  TBackPropagatedVolumes& v = window->Volumes();
  for (const int run : {1, 2}) {
    SCOPED_TRACE(run);
    Propagate(*window);
    ASSERT_TRUE(v.mModulus && v.mModulusStrip && v.mPhaseStrip);
    window->Select();
    ASSERT_EQ(control->Image(), v.mModulus->Section());
    control->SetControlValue(6, 30 * run);  // the contrast slider: a slope of 30° or 60°
    control->HandleCommand(FourChar("cont"));
    const float slope = std::tan(float(30 * run) * float(std::numbers::pi) / 180.0f);
    EXPECT_NEAR(v.mModulus->Section()->mContrast, slope, 1e-5);
    EXPECT_NEAR(v.mModulusStrip->mContrast, slope, 1e-5);
    EXPECT_NEAR(v.mPhaseStrip->mContrast, slope, 1e-5);
    control->SetControlValue(7, 20 * run);  // brightness
    control->HandleCommand(FourChar("brit"));
    EXPECT_FLOAT_EQ(v.mModulusStrip->mBrightness, 0.2f * float(run));
    EXPECT_FLOAT_EQ(v.mPhaseStrip->mBrightness, 0.2f * float(run));
  }
  window.reset();
  imageWindow.reset();
  // With the window gone the palette's settings reach no strip and nothing breaks.
  control->HandleCommand(FourChar("nvrt"));
  DeleteWindow(control);
  EXPECT_EQ(gImageControlWindow, nullptr);
}

// Print ('prnt') prints the window's picture: panes, strips and peaks, into the PDF file the
// print dialog names.
TEST(TomographyWindow, PrintsToPdf) {
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  ASSERT_TRUE(window);
  PropagateAndFindMaxima(*window);
  const auto pdf = std::filesystem::temp_directory_path() / ("tomography_print_" + std::to_string(getpid()) + ".pdf");
  std::filesystem::remove(pdf);
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::PrintDialog) a.file = pdf;
    return a;
  });
  EXPECT_TRUE(window->HandleCommand(FourChar("prnt")));
  platform::InstallModalResponder(previous);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  std::filesystem::remove(pdf);
}

TEST(TomographyWindow, AnOpenSimulationGivesVoltageAndThicknessRange) {
  TTemporaryFolder folder;
  std::unique_ptr<TSimulation> simulation = SmallSiliconSimulation(folder, false);
  gCurrentSimulation = simulation.get();
  std::unique_ptr<TImageWindow> imageWindow;
  std::unique_ptr<TBackPropagateTomographyWindow> window(OpenOnWave(imageWindow));
  gCurrentSimulation = nullptr;
  ASSERT_TRUE(window);
  // Silicon [110] at 200 kV, thicknesses up to 23.04 Å.
  EXPECT_EQ(window->GetDialogItemText(10).value_or(""), "200.0");
  EXPECT_EQ(window->GetDialogItemText(14).value_or(""), "23.04");
  EXPECT_EQ(window->GetDialogItemText(15).value_or(""), "0.00");
}

TEST(MaximaView, DrawsColumnsAndTheCyanOutline) {
  std::string why;
  if (!platform::TOpenGLSurface::Create(8, 8, &why)) GTEST_SKIP() << "No OpenGL here: " << why;
  qrvs::test_support::KeepOpenGLDriversLoaded();
  TImage3D volume(20, 20, 10);
  for (long z = 0; z < 10; ++z) volume.mData->mData[10 + 20 * (10 + 20 * z)] = float(10 - std::abs(z - 5));
  volume.mXScale = volume.mYScale = volume.mZScale = 1;
  volume.mCalibrationUnit = CalibrationUnit::kAngstrom;
  TListArray<TPeak3D> peaks;
  peaks.AddEntry(new TPeak3D{10, 10, 5, 10});
  auto model = std::make_unique<TBigBangObject>(&peaks, 20, 20, 10);
  model->SetSlices(volume, 1.0f, 2.0f);
  std::unique_ptr<TBigBangWindow> view(DisplayMaximaModel(std::move(model)));
  ASSERT_TRUE(view);
  view->Draw();
  ASSERT_NE(view->Surface(), nullptr);
  // The carbon atom sits on the column's maximum: the crystal layer hides the disc's centre.
  const platform::Point middle{view->ContentWidth() / 2, view->ContentHeight() / 2};
  const platform::RGBColor atom = view->Surface()->Pixel(middle);
  EXPECT_TRUE(atom.red == atom.green && atom.green == atom.blue && atom.red > 8000);
  view->ChooseMenuItem(TBigBangWindow::kCrystalLayerItem);
  view->Draw();
  auto count = [&](auto test) {
    int n = 0;
    for (int v = 0; v < view->ContentHeight(); ++v)
      for (int h = 0; h < view->ContentWidth(); ++h) n += test(view->Surface()->Pixel({h, v}));
    return n;
  };
  auto cyan = [](platform::RGBColor c) { return c.red < 8000 && c.green > 20000 && c.blue > 20000; };
  auto reddish = [](platform::RGBColor c) { return c.red > 20000 && c.green < 12000 && c.blue < 12000; };
  EXPECT_GT(count(cyan), 50);
  // Turned 40 degrees about x, the walls of the column's slices show, red at the maximum
  // (palette entry 0).
  platform::TKeyEvent up;
  up.charCode = 30;
  for (int i = 0; i < 40; ++i) view->DoKeyDown(up);
  EXPECT_GT(count(reddish), 20);
  // Without the model layer neither the column nor the outline is drawn.
  view->ChooseMenuItem(TBigBangWindow::kModelLayerItem);
  view->Draw();
  EXPECT_EQ(count(cyan), 0);

  // Print ('prnt') prints a snapshot of the view into the PDF file the print dialog names.
  view->ChooseMenuItem(TBigBangWindow::kModelLayerItem);
  const auto pdf = std::filesystem::temp_directory_path() / ("maxima_view_print_" + std::to_string(getpid()) + ".pdf");
  std::filesystem::remove(pdf);
  const auto previous = platform::InstallModalResponder([&](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind == platform::QuestionKind::PrintDialog) a.file = pdf;
    return a;
  });
  EXPECT_TRUE(view->HandleCommand(FourChar("prnt")));
  platform::InstallModalResponder(previous);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  EXPECT_EQ(view->Snapshot(), nullptr);
  std::filesystem::remove(pdf);

  // Copy puts the picture of the view on the clipboard.
  EXPECT_TRUE(view->HandleCommand(FourChar("copy")));
  ASSERT_TRUE(platform::ClipboardHasImage());
  const std::unique_ptr<platform::TOffscreenWorld> copied = platform::ClipboardImage();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->Bounds().Width(), view->ContentWidth());
  EXPECT_EQ(copied->Port().GetPixel(middle), view->Surface()->Pixel(middle));
}
