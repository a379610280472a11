// Line profiles, circle drags and the tool palette of the geometric phase window, driven by posted
// mouse events offscreen; profiles open real graph windows.
#include "gpa/ui/TGeometricPhaseAnalysisWindow.h"

#include "app/ui/TNibToolWindow.h"
#include "app/ui/ToolPalette.h"
#include "graph/TGraphWindow.h"
#include "image/TImage.h"
#include "imagewindow/TLineTraceGraph.h"
#include "platform/ui/ModalQuestions.h"
#include "platform/ui/PlatformWindow.h"
#include "platform/ui/Port.h"
#include "platform/ui/SyntheticEvents.h"
#include "tests/app/ui/AppTestSupport.h"
#include "platform/TickClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace gpa_profile_test {

using platform::FourChar;

constexpr long kW = 65, kH = 49;

float LatticeValue(long x, long y) {
  const double twoPi = 2 * std::numbers::pi;
  return static_cast<float>(std::cos(twoPi * 8 * x / kW) + std::cos(twoPi * 12 * y / kH));
}

class GeometricPhaseProfiles : public ::testing::Test {
protected:
  void SetUp() override {
    previousMaker_ = InstallLineTraceGraphMaker([this](TLineTrace* trace) -> TLineTraceGraph* {
      auto* g = new TGraphWindow(trace);
      graphs_.push_back(g);
      return g;
    });
    palette_ = new TNibToolWindow;
    gToolWindow = palette_;
    SetCurrentTool(kPointerTool);
    std::vector<float> v(kW * kH);
    for (long y = 0; y < kH; ++y)
      for (long x = 0; x < kW; ++x) v[y * kW + x] = LatticeValue(x, y);
    TImage image(kW, kH, v.data());
    window_ = std::make_unique<TGeometricPhaseAnalysisWindow>(image, nullptr);
  }
  void TearDown() override {
    window_.reset();  // the traces go; their graphs stay open until closed here
    for (TGraphWindow* g : graphs_) DeleteWindow(g);
    gToolWindow = nullptr;
    DeleteWindow(palette_);
    InstallLineTraceGraphMaker(previousMaker_);
  }

  platform::Point PortPoint(float x, float y) const {
    float h = 0, v = 0;
    window_->ImagePtToPortPt(x, y, h, v);
    return {static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(std::lround(v))};
  }
  void Drag(float x0, float y0, float x1, float y1, bool shift = false) {
    platform::TPlatformWindow& w = *window_->PlatformWindow();
    platform::TModifiers keys;
    keys.shift = shift;
    platform::AdvanceTicks(100);
    platform::PostMouseDown(w, PortPoint(x0, y0), platform::MouseButton::Primary, keys);
    platform::PostMouseMove(w, PortPoint((x0 + x1) / 2, (y0 + y1) / 2), keys);
    platform::PostMouseMove(w, PortPoint(x1, y1), keys);
    platform::PostMouseUp(w, PortPoint(x1, y1), platform::MouseButton::Primary, keys);
    platform::DeliverPostedEvents();
  }
  void Click(float x, float y) { Drag(x, y, x, y); }
  bool Run(const char* command) { return window_->HandleCommand(FourChar(command)); }
  TLineTrace* Trace() {
    auto& traces = window_->CurrentEntry()->mTraces;
    return traces.empty() ? nullptr : traces.front().get();
  }
  // The graph plots the lattice along the trace's row, one sample per pixel from its left end.
  void ExpectProfileAlongRow(const TGraphWindow& g, long x0, long y, long count, float offset = 0) {
    ASSERT_EQ(g.Graph().Width(), count);
    for (long i = 0; i < count; ++i) ASSERT_NEAR(g.Graph().YRow(0)[i], LatticeValue(x0 + i, y) + offset, 1e-4) << i;
  }

  TLineTraceGraphMaker previousMaker_;
  TNibToolWindow* palette_ = nullptr;
  std::unique_ptr<TGeometricPhaseAnalysisWindow> window_;
  std::vector<TGraphWindow*> graphs_;
};

TEST_F(GeometricPhaseProfiles, GraphFollowsTheTraceAndItsImage) {
  window_->SetCurrentImage("HRTEM Image");
  ASSERT_TRUE(Run("d406"));
  Drag(10, 20, 30, 20);
  EXPECT_EQ(window_->CurrentTool(), 2);
  ASSERT_NE(Trace(), nullptr);
  ASSERT_EQ(graphs_.size(), 1u);
  TGraphWindow& graph = *graphs_[0];
  EXPECT_EQ(graph.LineTrace(), Trace());
  EXPECT_EQ(graph.PlatformWindow()->Title().substr(graph.PlatformWindow()->Title().find(':')), ": LineTrace HRTEM Image");
  ExpectProfileAlongRow(graph, 10, 20, 20);

  // A marker set on the graph shows on the trace at once: a red square about its sample.
  graph.ShowMarkerPositionOnLineTrace(5 * Trace()->calibrationScale, -1);
  float mh = 0, mv = 0;
  window_->ImagePtToPortPt(Trace()->x1 + 5, Trace()->y1, mh, mv);
  EXPECT_EQ(window_->PlatformWindow()->Port().GetPixel({static_cast<std::int32_t>(std::lround(mh)) - 4, static_cast<std::int32_t>(std::lround(mv))}),
            platform::kRed);

  // The arrow drags the end: the same graph follows.
  Drag(30, 20, 40, 20);
  ASSERT_EQ(graphs_.size(), 1u);
  ExpectProfileAlongRow(graph, 10, 20, 30);
  // A drag on the line moves the whole trace; against the image's edge it stops where it was.
  Drag(25, 20, 28, 25);
  EXPECT_NEAR(Trace()->x1, 13, 0.2);
  EXPECT_NEAR(Trace()->y1, 25, 0.2);
  ExpectProfileAlongRow(graph, 13, 25, 30);
  Drag(28, 25, 28, 80);
  EXPECT_NEAR(Trace()->y2, 25, 0.2);
  ExpectProfileAlongRow(graph, 13, 25, 30);

  // The image changes under the trace: the graph follows.
  window_->SetDialogItemText(33, "1");
  ASSERT_TRUE(Run("dg12"));
  ExpectProfileAlongRow(graph, 13, 25, 30, 1.0f);

  // A new profile replaces the old one; the old graph stays open, detached.
  ASSERT_TRUE(Run("d406"));
  Drag(5, 5, 5, 30);
  ASSERT_EQ(window_->CurrentEntry()->mTraces.size(), 1u);
  ASSERT_EQ(graphs_.size(), 2u);
  EXPECT_EQ(graph.LineTrace(), nullptr);
  EXPECT_EQ(graphs_[1]->Graph().Width(), 25);
}

TEST_F(GeometricPhaseProfiles, ShortTraceIsDiscardedAndShiftSnapsToTheDiagonal) {
  window_->SetCurrentImage("HRTEM Image");
  ASSERT_TRUE(Run("d406"));
  Drag(10, 10, 12, 11);
  EXPECT_EQ(Trace(), nullptr);
  EXPECT_TRUE(graphs_.empty());
  ASSERT_TRUE(Run("d406"));
  Drag(10, 10, 30, 10);
  ASSERT_NE(Trace(), nullptr);
  // Near 45° with Shift (30 across, 25 down): the end lands on the diagonal through the start.
  Drag(30, 10, 40, 35, true);
  const float dx = Trace()->x2 - Trace()->x1, dy = Trace()->y2 - Trace()->y1;
  EXPECT_NEAR(dx, 30, 0.3);
  EXPECT_NEAR(dy, dx, 0.3);
  ASSERT_EQ(graphs_.size(), 1u);
  EXPECT_EQ(graphs_[0]->Graph().Width(), std::lround(std::hypot(dx, dy)));
}

TEST_F(GeometricPhaseProfiles, ClosedGraphIsForgottenAndAnEditOpensANewOne) {
  window_->SetCurrentImage("HRTEM Image");
  ASSERT_TRUE(Run("d406"));
  Drag(10, 20, 30, 20);
  ASSERT_EQ(graphs_.size(), 1u);
  DeleteWindow(graphs_[0]);
  graphs_.clear();
  EXPECT_EQ(Trace()->graphWindow, nullptr);
  Drag(30, 20, 35, 20);
  ASSERT_EQ(graphs_.size(), 1u);
  ExpectProfileAlongRow(*graphs_[0], 10, 20, 25);
  // Deleting the trace leaves its graph with the last profile.
  platform::PostKey(*window_->PlatformWindow(), 8);
  platform::DeliverPostedEvents();
  EXPECT_EQ(Trace(), nullptr);
  EXPECT_EQ(graphs_[0]->LineTrace(), nullptr);
  EXPECT_EQ(graphs_[0]->Graph().Width(), 25);
}

// A double click on a selected profile asks for its width; the graph then plots the mean of the
// rows across the line.
TEST_F(GeometricPhaseProfiles, DoubleClickSetsTheWidthAveragedAcross) {
  window_->SetCurrentImage("HRTEM Image");
  ASSERT_TRUE(Run("d406"));
  Drag(10, 20, 30, 20);
  ASSERT_EQ(graphs_.size(), 1u);
  TQuestionRecorder recorder([](const platform::TModalQuestion& q) {
    platform::TModalAnswer a;
    if (q.kind != platform::QuestionKind::Dialog) return a;
    q.window->SetControlText(platform::QrvsId(3), "3");
    a.command = FourChar("ok  ");
    return a;
  });
  platform::TPlatformWindow& w = *window_->PlatformWindow();
  const platform::Point at = PortPoint(20, 20);
  platform::AdvanceTicks(100);
  for (int click = 0; click < 2; ++click) {
    platform::PostMouseDown(w, at);
    platform::PostMouseUp(w, at);
  }
  platform::DeliverPostedEvents();
  EXPECT_EQ(Trace()->width, 3);
  const TGraphData& g = graphs_[0]->Graph();
  ASSERT_EQ(g.Width(), 20);
  for (long i = 0; i < 20; ++i)
    EXPECT_NEAR(g.YRow(0)[i], (LatticeValue(10 + i, 19) + LatticeValue(10 + i, 20) + LatticeValue(10 + i, 21)) / 3, 1e-4) << i;
}

// The rubber bands are drawn in exclusive-or; once a drag is over the pen is normal again, so the
// redrawn overlays show their own colours: the profile red, a selected circle's handles green.
TEST_F(GeometricPhaseProfiles, DragsLeaveThePenAsItWas) {
  platform::TPort& port = window_->PlatformWindow()->Port();
  const auto pixelAt = [&](float x, float y) {
    float h = 0, v = 0;
    window_->ImagePtToPortPt(x, y, h, v);
    return port.GetPixel({static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)});
  };
  Click(40, 24);  // G1, then the circle dragged by a handle
  Drag(44, 24, 46, 24);
  window_->Draw();
  EXPECT_EQ(pixelAt(window_->GCircle(0)->mX + window_->GCircle(0)->mRadius, 24), platform::kGreen);
  window_->SetCurrentImage("HRTEM Image");
  ASSERT_TRUE(Run("d406"));
  Drag(10, 20, 30, 20);
  Drag(30, 20, 40, 20);
  window_->Draw();
  // The profile is dashed: some of its pixels are red.
  int red = 0;
  for (float x = 20; x < 30; x += 0.25f) red += pixelAt(x, Trace()->y1) == platform::kRed;
  EXPECT_GT(red, 5);
  // A reference area drawn, then moved: its frame is green while selected.
  ASSERT_TRUE(Run("d404"));
  Drag(5, 5, 20, 15);
  const TGSelection* area = window_->CurrentEntry()->GetSelection();
  ASSERT_NE(area, nullptr);
  const numeric::Rect drawn = area->rect;
  Drag(10, 10, 12, 13);
  EXPECT_EQ(area->rect.left, drawn.left + 2);
  EXPECT_EQ(area->rect.top, drawn.top + 3);
  window_->Draw();
  float h = 0, v = 0;
  window_->ImagePtToPortPt(static_cast<float>(area->rect.left), static_cast<float>(area->rect.top + 2), h, v);
  EXPECT_EQ(port.GetPixel({static_cast<std::int32_t>(std::lround(h)), static_cast<std::int32_t>(v)}), platform::kGreen);
}

TEST_F(GeometricPhaseProfiles, ArrowMovesAndResizesACircleAndItsReflection) {
  Click(40, 24);  // G1
  TGSelectionCircle* c = window_->GCircle(0);
  ASSERT_NE(c, nullptr);
  // Wide enough for its centre to lie clear of the handles.
  window_->SetDialogItemText(36, "10");
  ASSERT_TRUE(Run("dg38"));
  ASSERT_EQ(c->mRadius, 10.0f);
  Drag(40, 24, 42, 23);
  EXPECT_EQ(c->mX, 42.0f);
  EXPECT_EQ(c->mY, 23.0f);
  EXPECT_NEAR(window_->G1X(), 42, 0.05);
  EXPECT_NEAR(window_->G1Y(), 23, 0.05);
  EXPECT_EQ(window_->GetDialogItemText(21).value_or(""), "10.00");
  EXPECT_EQ(window_->GetDialogItemText(22).value_or(""), "1.00");
  // The right-hand handle pulled out by three pixels.
  Drag(52, 23, 55, 23);
  EXPECT_NEAR(c->mRadius, 13, 0.2);
  EXPECT_EQ(c->mX, 42.0f);
  EXPECT_NEAR(std::stof(window_->GetDialogItemText(36).value_or("0")), 13, 0.2);
}

TEST_F(GeometricPhaseProfiles, WindowFollowsToolsNewlyChosenOnThePalette) {
  window_->SetCurrentImage("HRTEM Image");
  const struct {
    ToolType palette;
    int tool;
  } cases[] = {{kHandTool, 5}, {kSelectionTool, 2}, {kMagnifyingGlassTool, 3}, {kPlotTool, 2}};
  // The selection and profile tools end on the arrow once they have acted.
  for (const auto& c : cases) {
    SetCurrentTool(c.palette);
    Click(20, 20);
    EXPECT_EQ(window_->CurrentTool(), c.tool) << c.palette;
  }
  // The palette unchanged: the window's own buttons keep their tool.
  ASSERT_TRUE(Run("d405"));
  Click(20, 20);
  EXPECT_EQ(window_->CurrentTool(), 5);
}

}  // namespace gpa_profile_test
