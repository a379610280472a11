// The image window's mouse, driven through the platform's events: activation, the tools, zooming
// with the wheel and the magnifying glass, panning and resizing the zoomed image.

#include "ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "graph/TGraphWindow.h"
#include "imagewindow/TLine.h"
#include "imagewindow/TLineTrace.h"

#include <cmath>

namespace {

using namespace imagewindow_test;

TLine* OnlyLine(const TImageWindow& window) {
  return window.DisplayObjects().Count() == 1 ? dynamic_cast<TLine*>(window.DisplayObjects().GetObject(0)) : nullptr;
}

TEST_F(ImageWindows, FirstClickOnABackWindowOnlyBringsItForward) {
  TImageWindow* back = Open(64, 64, [](long, long) { return 0.0f; }, "back");
  TImageWindow* front = Open(64, 64, [](long, long) { return 0.0f; }, "front");
  ASSERT_EQ(TWindow::FrontDocumentWindow(), front);
  SetCurrentTool(kLineTool);
  Drag(*back, {10, 10}, {{30, 30}, {40, 40}});
  EXPECT_EQ(TWindow::FrontDocumentWindow(), back);
  EXPECT_EQ(back->DisplayObjects().Count(), 0);
  EXPECT_EQ(GetCurrentTool(), kLineTool);
  // Now in front, the same drag draws a line and the palette returns to the pointer.
  Drag(*back, {10, 10}, {{30, 30}, {40, 40}});
  EXPECT_EQ(back->DisplayObjects().Count(), 1);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
}

TEST_F(ImageWindows, APressOnThePixelBeyondTheLastIsOffTheImage) {
  TImageWindow* window = Open(40, 30, [](long, long) { return 0.0f; });
  // Magnification 2, moved left by 20: window x 60 is image x 40, the image's width.
  window->SetMagnification(2.0f);
  window->SetZoomAndPan(2.0, -20.0, 0.0);
  SetCurrentTool(kLineTool);
  Drag(*window, {60, 20}, {{70, 30}, {80, 40}});
  EXPECT_EQ(window->DisplayObjects().Count(), 0);
  SetCurrentTool(kLineTool);
  Drag(*window, {57, 20}, {{50, 30}, {40, 40}});  // image x 38.5 → 39: on the image
  EXPECT_EQ(window->DisplayObjects().Count(), 1);
}

TEST_F(ImageWindows, LineToolKeepsLinesOfFourWindowPixelsOrMore) {
  TImageWindow* window = Open(64, 64, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  SetCurrentTool(kLineTool);
  Drag(*window, {10, 10}, {{13, 10}});
  EXPECT_EQ(window->DisplayObjects().Count(), 0);
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  SetCurrentTool(kLineTool);
  Drag(*window, {10, 10}, {{14, 10}});
  TLine* line = OnlyLine(*window);
  ASSERT_NE(line, nullptr);
  EXPECT_FLOAT_EQ(line->GetLength(false), 4.0f);
  EXPECT_TRUE(line->IsSelected());
}

TEST_F(ImageWindows, ShiftKeepsOnlyTheDominantAxisOfAMove) {
  TImageWindow* window = Open(64, 64, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  auto* line = new TLine(10, 20, 30, 20, nullptr, nullptr);
  window->AddDisplayObject(line);
  window->DeSelectAllObjects();
  struct Case {
    Point drag, moved;
  };
  for (const Case c : {Case{{5, 3}, {5, 0}}, Case{{2, 7}, {0, 7}}, Case{{0, 4}, {0, 4}}}) {
    const float x1 = line->x1, y1 = line->y1;
    const Point at{20, static_cast<int>(line->y1)};
    // Pressed without Shift, moved with it: one unselected object moves.
    platform::AdvanceTicks(100);
    platform::PostMouseDown(*window->PlatformWindow(), at);
    platform::PostMouseMove(*window->PlatformWindow(), {at.h + c.drag.h, at.v + c.drag.v}, Keys(true));
    platform::PostMouseUp(*window->PlatformWindow(), {at.h + c.drag.h, at.v + c.drag.v}, platform::MouseButton::Primary, Keys(true));
    platform::DeliverPostedEvents();
    EXPECT_FLOAT_EQ(line->x1 - x1, static_cast<float>(c.moved.h));
    EXPECT_FLOAT_EQ(line->y1 - y1, static_cast<float>(c.moved.v));
    window->DeSelectAllObjects();
  }
}

TEST_F(ImageWindows, WheelZoomsAboutThePixelUnderTheMouse) {
  TImageWindow* window = Open(128, 128, [](long, long) { return 0.0f; });
  const double before = window->Magnification();
  const Point mouse{50, 70};
  Point under = mouse;
  window->WindowToImagePoint(under);
  platform::PostWheel(*window->PlatformWindow(), mouse, 1);
  platform::PostWheel(*window->PlatformWindow(), mouse, 1);
  platform::DeliverPostedEvents();
  EXPECT_NEAR(window->Magnification(), before * 1.1f * 1.1f, 1e-5);
  // The corner of the pixel that was under the mouse is still there.
  EXPECT_NEAR(window->ObjectToScreenX(static_cast<double>(under.h)), mouse.h, 1e-9);
  EXPECT_NEAR(window->ObjectToScreenY(static_cast<double>(under.v)), mouse.v, 1e-9);
  // Many notches at once toward the user never reach a magnification of zero.
  window->DoWheelEvent(mouse, -12);
  EXPECT_GT(window->Magnification(), 0.0);
  EXPECT_FALSE(window->GetImageWindowRect().IsEmpty());
}

TEST_F(ImageWindows, MagnifyingGlassClicksZoomByTheirModifiers) {
  TImageWindow* window = Open(200, 200, [](long, long) { return 0.0f; });
  struct Case {
    const char* name;
    platform::TModifiers keys;
    double factor;
  };
  const Case cases[] = {{"plain", {}, 1.1f},
                        {"Shift", Keys(true), 2.0f},
                        {"Option", Keys(false, true), 1.0f / 1.1f},
                        {"Option-Shift", Keys(true, true), 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->SetZoomAndPan(1.0, 0, 0);
    SetCurrentTool(kMagnifyingGlassTool);
    const Point at{60, 80};
    Click(*window, at, c.keys);
    EXPECT_NEAR(window->Magnification(), c.factor, 1e-9);
    // The clicked pixel stays under the mouse.
    EXPECT_NEAR(window->ObjectToScreenX(60.0), at.h, 1e-6);
    EXPECT_NEAR(window->ObjectToScreenY(80.0), at.v, 1e-6);
    EXPECT_EQ(GetCurrentTool(), kMagnifyingGlassTool);
  }
  // A quick second click restores the unzoomed view.
  Click(*window, {60, 80}, {}, true);
  EXPECT_EQ(window->Magnification(), 1.0);
  EXPECT_EQ(window->PanX(), 0.0);
  EXPECT_EQ(window->GetImageWindowRect(), MakeRect(0, 0, 200, 200));
}

TEST_F(ImageWindows, MagnifyingGlassRectangleFillsTheWindow) {
  TImageWindow* window = Open(400, 400, [](long, long) { return 0.0f; });
  window->SetMagnification(1.0f);
  SetCurrentTool(kMagnifyingGlassTool);
  // 100 × 50 image pixels in a 400 × 400 window: 400/100 = 4 binds (400/50 would be 8).
  Drag(*window, {50, 100}, {{100, 130}, {150, 150}});
  EXPECT_EQ(window->Magnification(), 4.0);
  EXPECT_EQ(window->PanX(), -200.0);                   // the left edge meets the window's
  EXPECT_EQ(window->PanY(), (400 - 250 * 4) / 2.0);    // centred vertically
  // Zoomed out in a small window, a rectangle wider than the window (384 image pixels in 200)
  // still gives a positive magnification.
  window->SetZoomAndPan(0.25, 0, 0);
  window->DoSizeWindow(200, 200);
  SetCurrentTool(kMagnifyingGlassTool);
  Drag(*window, {2, 2}, {{60, 60}, {98, 98}});
  EXPECT_GT(window->Magnification(), 0.0);
}

TEST_F(ImageWindows, DraggingACornerResizesTheZoomedImageAndStaysPositive) {
  TImageWindow* window = Open(100, 50, [](long, long) { return 0.0f; });
  window->SetMagnification(2.0f);
  window->SetZoomAndPan(2.0, 20, 20);
  window->DoWheelEvent({0, 0}, 0);  // brings the image rectangle up to date
  const Rect start = window->GetImageWindowRect();
  SetCurrentTool(kPointerTool);
  // The top-left corner dragged by (−10, −10): 10 higher, the bottom-right corner fixed.
  Drag(*window, {start.left + 2, start.top + 2}, {{start.left - 3, start.top - 3}, {start.left - 8, start.top - 8}});
  const Rect grown = window->GetImageWindowRect();
  EXPECT_EQ(grown.Height(), start.Height() + 10);
  EXPECT_EQ(grown.bottom, start.bottom);
  EXPECT_EQ(grown.right, start.right);
  EXPECT_NEAR(window->Magnification(), 2.0 * (start.Height() + 10) / start.Height(), 1e-5);
  // Dragged far past the opposite corner, the image stops at one pixel.
  Drag(*window, {grown.left + 2, grown.top + 2}, {{grown.left + 200, grown.top + 200}, {grown.left + 400, grown.top + 400}});
  EXPECT_GT(window->Magnification(), 0.0);
  EXPECT_GE(window->GetImageWindowRect().Height(), 1);
}

TEST_F(ImageWindows, PointerOnTheBareImagePans) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  Drag(*window, {50, 50}, {{55, 52}, {60, 57}});
  EXPECT_EQ(window->PanX(), 10.0);
  EXPECT_EQ(window->PanY(), 7.0);
  EXPECT_EQ(window->GetImageWindowRect().left, 10);
}

TEST_F(ImageWindows, PlotToolDrawsATraceWithItsGraph) {
  TImageWindow* window = Open(64, 64, [](long x, long) { return float(x); });
  window->SetZoomAndPan(1.0, 0, 0);
  SetCurrentTool(kPlotTool);
  Drag(*window, {10, 5}, {{15, 5}, {20, 5}});
  auto* trace = dynamic_cast<TLineTrace*>(window->GetLineTrace());
  ASSERT_NE(trace, nullptr);
  ASSERT_EQ(trace->SampleCount(), 10);
  EXPECT_FLOAT_EQ(trace->profile->mData[10 + 3], 13.0f);
  auto* graph = dynamic_cast<TGraphWindow*>(trace->graphWindow);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->LineTrace(), trace);
  // The trace goes with its window; the graph stays, no longer linked.
  window->DeSelectAllObjects();
  trace->Select(true);
  window->DeleteSelectedObjects();
  EXPECT_EQ(graph->LineTrace(), nullptr);
  DeleteWindow(graph);
}

}  // namespace
