// The plotting kernel drawn into offscreen ports: the coordinate mapping, tick spacing, labels,
// escape instructions, clipping of lines and the frame.

#include "graph/GraphKernel.h"

#include "app/ui/ApplicationFunctions.h"
#include "platform/ui/OffscreenWorld.h"
#include "platform/ui/Port.h"

#include <gtest/gtest.h>

#include <string>
#include <cmath>

namespace {

using platform::MakeRect;
using platform::TOffscreenWorld;

bool IsWhite(const platform::RGBColor& c) { return c.red == 65535 && c.green == 65535 && c.blue == 65535; }

// The standard plot of the graph windows on a 400 × 300 device with world 0…10 × 0…1.
void StandardPlot(bool grid = false) {
  plot::SetDisplayLimits(400, 300);
  plot::physor(0.1f, 0.1f);
  plot::area2d(0.8f, 0.8f);
  plot::graph2d(0, 10, 0, 1, grid, grid);
}

int DifferingPixels(const TOffscreenWorld& a, const TOffscreenWorld& b) {
  int n = 0;
  const platform::Rect r = a.Bounds();
  for (std::int32_t v = r.top; v < r.bottom; ++v)
    for (std::int32_t h = r.left; h < r.right; ++h)
      if (!(a.Port().GetPixel({h, v}) == b.Port().GetPixel({h, v}))) ++n;
  return n;
}

TEST(PlotKernel, MapsWorldToNdcAndDevice) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPortSaver saver(&world.Port());
  StandardPlot();
  EXPECT_FLOAT_EQ(plot::x_wrld_ndc(0), 0.1f);
  EXPECT_FLOAT_EQ(plot::y_wrld_ndc(0), 0.1f);
  EXPECT_EQ(plot::x_abs_pdc(0), 40);
  EXPECT_EQ(plot::y_abs_pdc(0), 270);
  EXPECT_FLOAT_EQ(plot::x_wrld_ndc(10), 0.9f);
  EXPECT_FLOAT_EQ(plot::y_wrld_ndc(1), 0.9f);
  EXPECT_EQ(plot::x_abs_pdc(10), 359);
  EXPECT_EQ(plot::y_abs_pdc(1), 31);
}

TEST(PlotKernel, EmptyOrReversedWorldLeavesNoNaN) {
  plot::SetDisplayLimits(400, 300);
  plot::set_viewport(0.1f, 0.9f, 0.1f, 0.9f);
  for (auto [lo, hi] : {std::pair{2.0f, 2.0f}, std::pair{3.0f, 1.0f}}) {
    plot::set_world(lo, hi, lo, hi);
    plot::set_mapping();
    EXPECT_TRUE(std::isfinite(plot::x_wrld_ndc(lo)));
    EXPECT_TRUE(std::isfinite(plot::y_wrld_ndc(hi)));
    EXPECT_FALSE(plot::TickPlan(lo, hi, 0.8f, 399).valid);
  }
}

TEST(PlotKernel, DecadeStepFollowsItsPixelLength) {
  // One decade (0…10) over 320, 60, 40 and 20 pixels.
  const struct {
    float pixels;
    double step;
  } cases[] = {{320, 1}, {60, 2}, {40, 5}, {20, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pixels);
    const plot::TTickPlan plan = plot::TickPlan(0, 10, 1.0f, c.pixels);
    ASSERT_TRUE(plan.valid);
    EXPECT_DOUBLE_EQ(plan.decade, 10);
    EXPECT_DOUBLE_EQ(plan.step, c.step);
    EXPECT_DOUBLE_EQ(plan.first, 0);
  }
  // The first tick is the first multiple of the step at or above the range's start.
  // 0.35…0.9 over 0.8 of 399 pixels: a decade of 0.1 spans 58 pixels, so the step is 0.02.
  const plot::TTickPlan plan = plot::TickPlan(0.35f, 0.9f, 0.8f, 399);
  EXPECT_NEAR(plan.step, 0.02, 1e-12);
  EXPECT_NEAR(plan.first, 0.36, 1e-7);
}

TEST(PlotKernel, LabelExponentsAndTexts) {
  const struct {
    float m;
    long e;
    float value;
    const char* text;
  } cases[] = {
      {0.002f, -3, 0.0015f, "0.0015"}, {0.01f, -2, 0.005f, "0.005"}, {0.5f, -1, 0.25f, "0.25"},
      {1.0f, 0, 0.5f, " 0.50"},        {10.0f, 1, 7.0f, "7"},         {100.0f, 2, 40.0f, "40"},
      {1000.0f, 3, 600.0f, "600"},     {10000.0f, 4, 10000.0f, "1.00"}, {20000.0f, 4, 15000.0f, "1.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m);
    EXPECT_EQ(plot::LabelExponent(c.m), c.e);
    EXPECT_EQ(plot::LabelText(c.value, c.e), c.text);
  }
  EXPECT_EQ(plot::LabelText(0.0f, 4), "0");
  EXPECT_EQ(plot::ExponentText(4), "*10+4");
  EXPECT_EQ(plot::ExponentText(-5), "*10-5");
}

TEST(PlotKernel, ScaledAxisLabelsKeepTheCallersEscapeSetting) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPortSaver saver(&world.Port());
  plot::INSTRUCT = 0;
  plot::INSTRUCTION_SYMBOL = 0;
  plot::SetDisplayLimits(400, 300);
  plot::physor(0.1f, 0.1f);
  plot::area2d(0.8f, 0.8f);
  plot::graph2d(0, 20000, 0, 20000, false, false);
  EXPECT_EQ(plot::INSTRUCT, 0);
  // A '#' in later texts is drawn as it stands.
  TOffscreenWorld a(MakeRect(0, 0, 100, 40), 32), b(MakeRect(0, 0, 100, 40), 32);
  {
    platform::TPortSaver s(&a.Port());
    plot::SetDisplayLimits(100, 40);
    plot::write_legend(0.1f, 0.5f, 1.0f, 0, "a#Eb");
  }
  {
    platform::TPortSaver s(&b.Port());
    b.Port().MoveTo(static_cast<std::int32_t>(plot::x_ndc_pdc(0.1f)), static_cast<std::int32_t>(plot::y_ndc_pdc(0.5f)));
    b.Port().TextFont(GetCurrentFontID());
    b.Port().TextSize(11);
    for (const char* c : {"a", "#", "E", "b"}) b.Port().DrawString(c);
  }
  EXPECT_EQ(DifferingPixels(a, b), 0);
}

TEST(PlotKernel, NarrowRangesEndTheTickLoop) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPortSaver saver(&world.Port());
  plot::SetDisplayLimits(400, 300);
  plot::physor(0.1f, 0.1f);
  plot::area2d(0.8f, 0.8f);
  // Ranges narrower than a float's step: the tick loops must end (a loop that does not leaves
  // this test to ctest's time limit).
  plot::graph2d(1.0e7f, 1.0e7f + 1.0f, 1.0f, 1.0000001f, true, true);
  plot::graph2d(5, 5, 3, 1, true, true);
}

TEST(PlotKernel, EscapeInstructionsRaiseAndRestoreTheBaseline) {
  plot::instrct('%');
  const std::int32_t h = 20, v = 40;
  TOffscreenWorld a(MakeRect(0, 0, 300, 60), 32), b(MakeRect(0, 0, 300, 60), 32);
  {
    platform::TPortSaver s(&a.Port());
    plot::SetDisplayLimits(300, 60);
    const float x = plot::x_pdc_ndc(h);
    const float y = static_cast<float>(60 - v) / 59.0f;  // device row v
    plot::write_legend(x, y, 1.0f, 0, "a%Eb1 Vector [\xC3\x85%EH.5-1%EXHX]");
  }
  {
    platform::TPort& p = b.Port();
    p.MoveTo(h, v);
    p.TextFont(GetCurrentFontID());
    p.TextSize(11);
    // The kernel draws character by character.
    auto draw = [&p](std::string_view text) {
      for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = static_cast<unsigned char>(text[i]) >= 0xC0 ? 2 : 1;
        p.DrawString(text.substr(i, n));
        i += n;
      }
    };
    draw("a");
    p.Move(0, -8);
    draw("1 Vector [\xC3\x85");
    p.Move(0, -8);
    p.TextSize(6);
    draw("-1");
    p.Move(0, 16);
    p.TextSize(11);
    draw("]");
  }
  EXPECT_EQ(DifferingPixels(a, b), 0);
  plot::INSTRUCT = 0;
}

TEST(PlotKernel, FrameAndAxesPixels) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPort& port = world.Port();
  platform::TPortSaver saver(&port);
  port.PenNormal();
  StandardPlot();
  plot::drawframe();
  // The frame is drawn with a doubled pen along the plot area's edges.
  EXPECT_FALSE(IsWhite(port.GetPixel({200, 270})));
  EXPECT_FALSE(IsWhite(port.GetPixel({200, 271})));
  EXPECT_FALSE(IsWhite(port.GetPixel({40, 150})));
  EXPECT_FALSE(IsWhite(port.GetPixel({359, 150})));
  EXPECT_FALSE(IsWhite(port.GetPixel({200, 31})));
  EXPECT_TRUE(IsWhite(port.GetPixel({200, 150})));
  // Steps of 1 (a decade spans 319 pixels): the minor tick at 5 rises 0.01 of the height
  // (3 pixels) from the axis; nothing lies between the ticks.
  const auto x5 = static_cast<std::int32_t>(plot::x_abs_pdc(5));
  EXPECT_FALSE(IsWhite(port.GetPixel({x5, 268})));
  EXPECT_TRUE(IsWhite(port.GetPixel({x5, 265})));
  EXPECT_TRUE(IsWhite(port.GetPixel({static_cast<std::int32_t>(plot::x_abs_pdc(5.5f)), 268})));
}

TEST(PlotKernel, LinesLeavingThePlotKeepTheirSlope) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPort& port = world.Port();
  platform::TPortSaver saver(&port);
  port.PenNormal();
  StandardPlot();
  port.EraseRect(port.Bounds());
  // From the origin to (20, 1), far right of the device: on screen the segment must pass the
  // point (5, 0.25) of the true line, which pulling the end onto the edge would miss.
  plot::line(0, 0, 20, 1);
  const auto h = static_cast<std::int32_t>(plot::x_abs_pdc(5));
  const auto v = static_cast<std::int32_t>(plot::y_abs_pdc(0.25f));
  bool onLine = false;
  for (std::int32_t dv = -1; dv <= 1; ++dv) onLine = onLine || !IsWhite(port.GetPixel({h, v + dv}));
  EXPECT_TRUE(onLine);
  // Wholly outside: nothing drawn.
  port.EraseRect(port.Bounds());
  plot::line(30, 5, 40, 6);
  EXPECT_EQ([&] {
    int n = 0;
    for (std::int32_t y = 0; y < 300; ++y)
      for (std::int32_t x = 0; x < 400; ++x) n += IsWhite(port.GetPixel({x, y})) ? 0 : 1;
    return n;
  }(), 0);
}

TEST(PlotKernel, CurveOfOnePointDrawsOnlyAsBars) {
  TOffscreenWorld world(MakeRect(0, 0, 400, 300), 32);
  platform::TPort& port = world.Port();
  platform::TPortSaver saver(&port);
  StandardPlot();
  port.EraseRect(port.Bounds());
  const float x = 2, y = 0.5f;
  GraphWindowProperties props;
  props.mStyle = kGraphLines;
  plot::curve(&x, &y, 1, props);
  EXPECT_TRUE(IsWhite(port.GetPixel({static_cast<std::int32_t>(plot::x_abs_pdc(2)) + 1,
                                     static_cast<std::int32_t>(plot::y_abs_pdc(0.25f))})));
  props.mStyle = kGraphBars;
  plot::curve(&x, &y, 1, props);
  // One bar of width (xmax − xmin) − 0.1 = 9.9, clipped to the world window.
  EXPECT_FALSE(IsWhite(port.GetPixel({static_cast<std::int32_t>(plot::x_abs_pdc(6)),
                                      static_cast<std::int32_t>(plot::y_abs_pdc(0.25f))})));
  EXPECT_TRUE(IsWhite(port.GetPixel({static_cast<std::int32_t>(plot::x_abs_pdc(1.5f)),
                                     static_cast<std::int32_t>(plot::y_abs_pdc(0.25f))})));
}

}  // namespace
