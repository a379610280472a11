// The rectangle selection drawn and edited on an image window with the mouse, and the polygon
// built click by click.

#include "ImageWindowTestSupport.h"

#include "app/TListener.h"
#include "app/ui/TSelection.h"
#include "imagewindow/TPolygonSelection.h"

namespace {

using namespace imagewindow_test;

TEST_F(ImageWindows, SelectionToolDrawsARectangleAndAClickDrawsNone) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  SetCurrentTool(kSelectionTool);
  Drag(*window, {10, 10}, {{30, 20}, {50, 30}});
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(10, 10, 50, 30));
  EXPECT_TRUE(window->Selection()->IsSelected());
  EXPECT_EQ(GetCurrentTool(), kPointerTool);
  EXPECT_EQ(mInfo->ObjectText(), "Selection: \nW=40 H=20\nRect(T,L,B,R):\n10,10,30,50");
  SetCurrentTool(kSelectionTool);
  Click(*window, {60, 60});
  EXPECT_EQ(window->Selection(), nullptr);
}

TEST_F(ImageWindows, EdgesDraggedToTheImageEdgeEndOnItWhateverTheZoom) {
  TImageWindow* window = Open(50, 40, [](long, long) { return 0.0f; });
  window->SetMagnification(3.0f);
  SetCurrentTool(kSelectionTool);
  Drag(*window, {30, 30}, {{60, 60}, {90, 90}});
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(10, 10, 30, 30));
  // The right handle to the image's right edge, and beyond it.
  Drag(*window, {90, 60}, {{120, 60}, {150, 60}});
  EXPECT_EQ(window->Selection()->mSelectionRect.right, 50);
  const int right = window->Selection()->mScreenRect.right;
  Drag(*window, {right, 60}, {{140, 61}, {190, 62}});
  EXPECT_EQ(window->Selection()->mSelectionRect.right, 50);
  // The top handle dragged below the bottom edge: the old bottom becomes the top.
  const Rect s = window->Selection()->mScreenRect;
  Drag(*window, {(s.left + s.right) / 2, s.top}, {{(s.left + s.right) / 2, s.bottom + 10}, {(s.left + s.right) / 2, s.bottom + 20}});
  EXPECT_EQ(window->Selection()->mSelectionRect.top, 30);
  EXPECT_EQ(window->Selection()->mSelectionRect.bottom, 37);  // [110 / 3]
}

TEST_F(ImageWindows, OptionDrawsPowerOfTwoSquaresUpToTheImageEdge) {
  TImageWindow* window = Open(512, 512, [](long, long) { return 0.0f; });
  window->SetMagnification(1.0f);
  SetCurrentTool(kSelectionTool);
  // 300 × 200 gives the largest power of two not above 300: a 256 square at the corner.
  Drag(*window, {10, 10}, {{200, 150}, {310, 210}}, Keys(false, true));
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(10, 10, 266, 266));
  // A 512 square that ends on the image's right and bottom edges is taken.
  SetCurrentTool(kSelectionTool);
  Drag(*window, {0, 0}, {{300, 300}, {520, 520}}, Keys(false, true));
  ASSERT_NE(window->Selection(), nullptr);
  EXPECT_EQ(window->Selection()->mSelectionRect, MakeRect(0, 0, 512, 512));
}

TEST_F(ImageWindows, SelectionHitBandReachesFourPixelsFromTheOutline) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  TSelection selection(MakeRect(20, 20, 60, 60), window);
  EXPECT_TRUE(selection.IsInSelection({30, 17}));   // 3 pixels above, away from the handles
  EXPECT_FALSE(selection.IsSelected());             // ... without selecting it
  EXPECT_FALSE(selection.IsInSelection({30, 15}));  // 5 pixels above
  EXPECT_FALSE(selection.IsInSelection({30, 40}));  // inside, not selected
  EXPECT_TRUE(selection.IsInSelection({20, 40}));   // the left handle selects it
  EXPECT_TRUE(selection.IsSelected());
  EXPECT_TRUE(selection.IsInSelection({30, 40}));
  TSelection flat(MakeRect(20, 20, 20, 60), window);
  for (const Rect& handle : flat.mHandles) EXPECT_TRUE(handle.IsEmpty());
  TSelection info(MakeRect(20, 10, 220, 110), window);
  EXPECT_EQ(info.GetObjectInfoText(), "Selection: \nW=200 H=100\nRect(T,L,B,R):\n10,20,110,220");
}

TEST_F(ImageWindows, PolygonIsBuiltClickByClickAndClosedOnItsFirstCorner) {
  TImageWindow* window = Open(100, 100, [](long, long) { return 0.0f; });
  window->SetZoomAndPan(1.0, 0, 0);
  SetSelectionType(kPolygonSelection);
  const auto build = [&](const std::vector<Point>& clicks) {
    SetCurrentTool(kSelectionTool);
    platform::AdvanceTicks(100);
    platform::TPlatformWindow& w = *window->PlatformWindow();
    for (const Point p : clicks) {
      platform::PostMouseMove(w, p);
      platform::PostMouseDown(w, p);
      platform::PostMouseUp(w, p);
    }
    platform::DeliverPostedEvents();
    return dynamic_cast<TPolygonSelection*>(window->Selection());
  };
  TPolygonSelection* triangle = build({{10, 10}, {40, 10}, {40, 40}, {11, 10}});
  ASSERT_NE(triangle, nullptr);
  EXPECT_TRUE(triangle->closed);
  ASSERT_EQ(triangle->VertexCount(), 3);
  EXPECT_EQ(triangle->GetVertex(1), (FPoint{40, 10}));
  EXPECT_EQ(triangle->mSelectionRect, MakeRect(10, 10, 40, 40));
  EXPECT_TRUE(triangle->IsInside({35, 15}));
  EXPECT_FALSE(triangle->IsInside({15, 35}));
  // Closed 3 pixels from the first corner: one corner, nothing selected.
  EXPECT_EQ(build({{10, 10}, {13, 10}}), nullptr);
  // 4 pixels away is a second corner; two corners enclose nothing either.
  EXPECT_EQ(build({{10, 10}, {14, 10}, {10, 11}}), nullptr);
}

}  // namespace
