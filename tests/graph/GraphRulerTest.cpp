// Graph rulers: the length read through a graph (a simple stand-in, and a real graph window
// driven by posted mouse events).

#include "tests/imagewindow/ImageWindowTestSupport.h"

#include "app/TDisplayObjectList.h"
#include "graph/TGraphWindow.h"
#include "imagewindow/TGraphRuler.h"

#include <cmath>

namespace {

using imagewindow_test::ImageWindows;
using platform::Point;

// x 0 … 99 over window pixels 50 … 1040 (10 per unit); samples at whole x.
class RulerStandIn : public TGraphRulerHost {
public:
  void RulerGraphToWindow(float x, float y, std::int16_t& h, std::int16_t& v) const override {
    h = static_cast<std::int16_t>(std::lround(50 + 10 * x));
    v = static_cast<std::int16_t>(std::lround(200 - y));
  }
  void RulerWindowToGraph(std::int32_t h, std::int32_t v, float& x, float& y) const override {
    x = static_cast<float>(h - 50) / 10.0f;
    y = static_cast<float>(200 - v);
  }
  void RulerWindowToGraphData(std::int32_t h, std::int32_t v, float& x, float& y) const override {
    RulerWindowToGraph(h, v, x, y);
    x = std::clamp(std::round(x), 0.0f, 99.0f);
  }
  void RulerXDataRange(float& first, float& last) const override { first = 0, last = 99; }
  void RulerYRange(float& ymin, float& ymax) const override { ymin = 0, ymax = 100; }
  long RulerDataColumns() const override { return 100; }
  TImage* RulerImage() const override { return image; }
  bool RulerHasLineTrace() const override { return false; }
  void RulerShowMarkers(float, float) override {}
  void RulerRemoveMarkers() override {}
  TWindow* RulerWindow() const override { return nullptr; }
  platform::Rect RulerBounds() const override { return platform::MakeRect(0, 0, 1100, 300); }
  void RulerRedrawNow() override {}
  TImage* image = nullptr;
};

TEST(GraphRuler, MeasuresBetweenSamplesInTheCalibratedUnit) {
  TImage image(100, 1);
  image.mXScale = 0.5f;
  image.mCalibrationUnit = CalibrationUnit::kNanometre;
  RulerStandIn graph;
  graph.image = &image;
  TGraphRuler ruler(10.0f, 30.0f, &graph, nullptr);
  EXPECT_EQ(ruler.LengthText(), "20.000 nm (40.0 Px)");
  EXPECT_EQ(ruler.GetObjectInfoText(), "Ruler:\nL=20.000 nm(40.0 Px)");
  // Ends between samples snap to the nearest sample.
  TGraphRuler between(10.2f, 29.7f, &graph, nullptr);
  EXPECT_FLOAT_EQ(between.Length(), 20.0f);
  // The line lies nine tenths of the way up.
  EXPECT_FLOAT_EQ(ruler.y, 90.0f);
}

TEST(GraphRuler, UncalibratedWholeSampleGraphsPrintWholePixels) {
  TImage image(100, 1);
  RulerStandIn graph;
  graph.image = &image;
  TGraphRuler ruler(10.0f, 33.0f, &graph, nullptr);
  EXPECT_TRUE(ruler.integerMode);
  EXPECT_EQ(ruler.LengthText(), "23 Px");
  ruler.unitCode = 7;
  EXPECT_EQ(ruler.LengthText(), "");
  EXPECT_EQ(ruler.GetObjectInfoText(), "");
}

TEST(GraphRuler, HitsTheEndsAndTheSpan) {
  TImage image(100, 1);
  RulerStandIn graph;
  graph.image = &image;
  TGraphRuler ruler(10.0f, 30.0f, &graph, nullptr);
  // Ends at window x 150 and 350 on the line at v 110.
  EXPECT_TRUE(ruler.InObject({155, 110}));
  EXPECT_EQ(ruler.hitPart, 1);
  EXPECT_TRUE(ruler.InObject({345, 114}));
  EXPECT_EQ(ruler.hitPart, 2);
  EXPECT_TRUE(ruler.InObject({250, 108}));
  EXPECT_EQ(ruler.hitPart, 3);
  EXPECT_FALSE(ruler.InObject({250, 120}));
  // Crossed ends: the span no longer hits.
  TGraphRuler crossed(30.0f, 10.0f, &graph, nullptr);
  EXPECT_FALSE(crossed.InObject({250, 110}));
  // A nudge keeps the span and stops at the end of the data.
  ruler.Shift(1000, 0);
  EXPECT_FLOAT_EQ(ruler.x2, 99.0f);
  EXPECT_FLOAT_EQ(ruler.x2 - ruler.x1, 20.0f);
}

class GraphRulerWindows : public ImageWindows {
protected:
  void TearDown() override {
    for (TGraphWindow* g : mGraphs) DeleteWindow(g);
    ImageWindows::TearDown();
  }
  TGraphWindow* OpenGraph(long n) {
    auto* image = new TImage(n, 1);
    for (long i = 0; i < n; ++i) image->Pixels()[i] = static_cast<float>(i % 7);
    image->SetName("row");
    image->SetDisplayType(ImageDisplayMode::kLineGraphDisplay);
    auto* g = new TGraphWindow(image);
    mGraphs.push_back(g);
    platform::DeliverPostedEvents();
    return g;
  }
  static Point PixelOf(const TGraphWindow& g, float x) {
    std::int16_t h, v;
    g.GetWindowPositionFromGraphXY(x, 3, h, v);
    return {h, v};
  }
  std::vector<TGraphWindow*> mGraphs;
};

TEST_F(GraphRulerWindows, TheRulerToolMeasuresAndTheSpanStopsAtTheDataEnd) {
  TGraphWindow* g = OpenGraph(101);
  g->Draw();
  SetCurrentTool(kRulerTool);
  Drag(*g, PixelOf(*g, 20), {PixelOf(*g, 30), PixelOf(*g, 45)});
  ASSERT_EQ(g->DisplayObjects().Count(), 1);
  auto* ruler = dynamic_cast<TGraphRuler*>(g->DisplayObjects().GetObject(0));
  ASSERT_NE(ruler, nullptr);
  EXPECT_TRUE(ruler->IsSelected());
  EXPECT_FLOAT_EQ(ruler->Length(), 25.0f);
  EXPECT_EQ(ruler->LengthText(), "25 Px");
  // A press without a move makes no ruler.
  SetCurrentTool(kRulerTool);
  Click(*g, PixelOf(*g, 60));
  EXPECT_EQ(g->DisplayObjects().Count(), 1);
  // The span dragged far right stops at the last sample, its length kept.
  SetCurrentTool(kPointerTool);
  std::int16_t h, v;
  g->GetWindowPositionFromGraphXY(32, ruler->y, h, v);
  const float span = ruler->x2 - ruler->x1;
  Drag(*g, {h, v}, {{h + 20, v}, {g->PlotRect().right + 200, v}});
  EXPECT_NEAR(ruler->x2, 100.0f, 1e-3);
  EXPECT_NEAR(ruler->x2 - ruler->x1, span, 1e-3);
}

}  // namespace
