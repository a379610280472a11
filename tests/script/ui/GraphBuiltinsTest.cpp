// Scripts that add curves, colours and circles to a graph window they opened with graphxy, and
// the calls that are refused.
#include "app/ui/ApplicationFunctions.h"
#include "app/ui/TWindowList.h"
#include "graph/TGraphWindow.h"
#include "graph/TGraphicsCircle.h"
#include "image/TImage.h"
#include "imagewindow/ImageLookups.h"
#include "script/ScriptRun.h"
#include "tests/support/ui/ApplicationFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Color = platform::RGBColor;

class GraphBuiltins : public qrvs::test_support_ui::ApplicationFixture {
protected:
  // Window tags name the windows' images, as in the program.
  void SetUp() override {
    ApplicationFixture::SetUp();
    qrvs::script::TScriptHooks hooks;
    hooks.findImageWithWindowTag = [](std::string_view tag) { return FindImageWithWindowTag(std::string(tag)); };
    mHooks = qrvs::script::InstallScriptHooks(std::move(hooks));
  }
  void TearDown() override {
    qrvs::script::InstallScriptHooks(std::move(mHooks));
    ApplicationFixture::TearDown();
  }
  // A graph of two 8-pixel images (y = x²) titled `title`; its window.
  TGraphWindow* OpenGraph(const std::string& title) {
    Run("image x = exprsize(8, 1, icol)\nimage y = x*x\ngraphxy(x, y, \"s\", \"m\", \"" + title + "\")");
    EXPECT_EQ(mMessages, "");
    TImage* image = FindImageWithWindowName(title);
    return image != nullptr ? dynamic_cast<TGraphWindow*>(image->GetWindow()) : nullptr;
  }

  static std::size_t GraphWindowCount() {
    const TWindowList* list = GetApplicationWindowList();
    std::size_t n = 0;
    for (int i = 0; list != nullptr && i < list->WindowCount(); ++i)
      n += dynamic_cast<TGraphWindow*>(list->GetTWindow(i)) != nullptr ? 1 : 0;
    return n;
  }

  qrvs::script::TScriptHooks mHooks;
};

std::vector<const TGraphicsCircle*> Circles(TGraphWindow& graph) {
  std::vector<const TGraphicsCircle*> circles;
  for (int i = 0; i < graph.DisplayObjects().Count(); ++i)
    if (const auto* c = dynamic_cast<const TGraphicsCircle*>(graph.DisplayObjects().TObjectList::GetObject(i)))
      circles.push_back(c);
  return circles;
}

struct TCircle {
  float x, y, r;
  Color color;
};

void ExpectCircles(TGraphWindow& graph, const std::vector<TCircle>& expected) {
  const auto circles = Circles(graph);
  ASSERT_EQ(circles.size(), expected.size());
  for (std::size_t i = 0; i < circles.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(circles[i]->centerX, expected[i].x);
    EXPECT_EQ(circles[i]->centerY, expected[i].y);
    EXPECT_EQ(circles[i]->radius, expected[i].r);
    EXPECT_EQ(circles[i]->color, expected[i].color);
    EXPECT_EQ(circles[i]->GetWindow(), &graph);
  }
}

constexpr Color kRed{65535, 0, 0};
constexpr Color kGreen{0, 65535, 0};

// Each row: a script run after the graph opened, with G standing for the graph's window tag; the
// message it ends with (none: ""), what is logged, and what the window must then hold.
TEST_F(GraphBuiltins, CurvesColoursAndCirclesReachTheGraphWindow) {
  struct TCase {
    const char* script;
    const char* message;
    const char* log;
    std::function<void(TGraphWindow&, const std::vector<Color>& before)> check;
  };
  const TCase kCases[] = {
      // Two more curves; the tag and a variable bound to the window's image before the call both
      // reach the window's new data image (pixel (3, 2) is (3, 5·3·1) of the added second row).
      {"image h := getnumberedimage(N)\n"
       "compleximage z = complex(exprsize(8, 2, icol), exprsize(8, 2, 5*icol*irow))\naddgraphtograph(G, z)\n"
       "print(imaginary(getpixel(G, 3, 2)))\nprint(imaginary(getpixel(h, 3, 2)))\nprint(getheight(h))",
       "", "15\n15\n3\n",
       [](TGraphWindow& g, const std::vector<Color>&) {
         EXPECT_EQ(g.Graph().mNumGraphs, 3);
         EXPECT_EQ(g.Image()->mData->mHeight, 3);
       }},
      // Two colour rows for three curves: the third keeps its colour; 0.5 rounds to 32768.
      {"compleximage z = complex(exprsize(8, 2, icol), exprsize(8, 2, 1))\naddgraphtograph(G, z)\n"
       "image c = exprsize(3, 2, 0)\nsetpixel(c, 0, 0, 1)\nsetpixel(c, 2, 0, 0.5)\nsetpixel(c, 1, 1, 1)\n"
       "setgraphcolors(G, c)",
       "", "",
       [](TGraphWindow& g, const std::vector<Color>&) {
         ASSERT_EQ(g.Graph().mGraphColors.size(), 3u);
         EXPECT_EQ(g.Graph().mGraphColors[0], (Color{65535, 0, 32768}));
         EXPECT_EQ(g.Graph().mGraphColors[1], kGreen);
         EXPECT_NE(g.Graph().mGraphColors[2], kGreen);
         EXPECT_NE(g.Graph().mGraphColors[2], (Color{65535, 0, 32768}));
       }},
      {"image c = exprsize(3, 1, 0.25)\nsetgraphcolors(G, c)", "", "",
       [](TGraphWindow& g, const std::vector<Color>&) {
         EXPECT_EQ(g.Graph().mGraphColors.at(0), (Color{16384, 16384, 16384}));
       }},
      // Seven arguments colour the circle; five or six leave it red.
      {"addcircletograph(G, 1, 2, 3, 0, 1, 0)\naddcircletograph(G, 4, 5, 0.5, 0, 1)", "", "",
       [](TGraphWindow& g, const std::vector<Color>&) {
         ExpectCircles(g, {{1, 2, 3, kGreen}, {4, 5, 0.5f, kRed}});
       }},
      // A table of four circles (x, y, r of each row), coloured by the rows the colours have.
      {"image t = exprsize(3, 4, icol + 10*irow)\naddcirclestograph(G, t)", "", "",
       [](TGraphWindow& g, const std::vector<Color>&) {
         ExpectCircles(g, {{0, 1, 2, kRed}, {10, 11, 12, kRed}, {20, 21, 22, kRed}, {30, 31, 32, kRed}});
       }},
      {"image t = exprsize(3, 2, icol + 10*irow)\nimage c = exprsize(3, 1, 0)\nsetpixel(c, 1, 0, 1)\n"
       "addcirclestograph(G, t, c)",
       "", "",
       [](TGraphWindow& g, const std::vector<Color>&) {
         ExpectCircles(g, {{0, 1, 2, kGreen}, {10, 11, 12, kRed}});
       }},
      // Refusals, each leaving the window as it was.
      {"addgraphtograph(G)",
       "Wrong number of arguments to AddGraphToGraph(Image existingGraphWindow, image graphToAdd)", "", nullptr},
      {"number n = 1\naddgraphtograph(n, n)",
       "First argument to AddGraphToGraph is not associated with an image in a graphwindow", "", nullptr},
      {"addgraphtograph(G, 3)", "Second argument to AddGraphToGraph is not an image", "", nullptr},
      // A real image has no second value to give a curve of (x, y) pairs: its rows laid into the
      // window's complex data would pair each value with the next as x and y.
      {"image r = exprsize(8, 2, icol)\naddgraphtograph(G, r)",
       "Only graphs of the same kind (both real or both complex) can be combined", "", nullptr},
      {"image a = exprsize(8, 8, icol)\nsetname(a, \"picture\")\nshow(a)\naddgraphtograph(a, a)",
       "The specified image/graph is not a graph window", "", nullptr},
      {"image b = exprsize(8, 1, icol)\nsetgraphcolors(b, b)",
       "The specified image/graph is not yet displayed. It must have a window", "", nullptr},
      {"setgraphcolors(G)", "Wrong number of arguments to SetGraphColors(Image graphWindow, image colors)", "",
       nullptr},
      {"setgraphcolors(G, 2)", "Second argument to SetGraphColors is not an image", "", nullptr},
      {"image c = exprsize(2, 3, 1)\nsetgraphcolors(G, c)",
       "The colors of SetGraphColors must be an image 3 pixels wide, one row for each", "", nullptr},
      {"addcircletograph(G, 1, 2)",
       "Wrong number of arguments to AddCircleToGraph(Image img, number x, number y, number rad)", "", nullptr},
      {"number n = 1\naddcircletograph(n, 0, 0, 1)", "First argument to AddCircleToGraph is not an image", "", nullptr},
      {"addcirclestograph(G)",
       "Wrong number of arguments to AddCirclesToGraph(Image img, image circles [, image colors])", "", nullptr},
      {"addcirclestograph(3, G)", "First argument to AddCirclesToGraph is not an image", "", nullptr},
      {"addcirclestograph(G, 5)", "Second argument to AddCirclesToGraph is not an image", "", nullptr},
      {"image t = exprsize(3, 1, 1)\naddcirclestograph(G, t, \"red\")",
       "Third argument to AddCirclesToGraph is not an image", "", nullptr},
      {"image t = exprsize(2, 4, 1)\naddcirclestograph(G, t)",
       "The circles of AddCirclesToGraph must be an image 3 pixels wide, one row for each", "", nullptr},
      // A variable without an image names no window: nothing happens.
      {"image e\naddgraphtograph(e, e)\nsetgraphcolors(e, e)\naddcircletograph(e, 0, 0, 1)\naddcirclestograph(e, e)\n"
       "print(1)",
       "", "1\n", nullptr},
  };
  int k = 0;
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.script);
    TGraphWindow* graph = OpenGraph("graph " + std::to_string(++k));
    ASSERT_NE(graph, nullptr);
    const std::vector<Color> before = graph->Graph().mGraphColors;
    const int curves = graph->Graph().mNumGraphs;
    std::string script = c.script;
    for (std::size_t at; (at = script.find('G')) != std::string::npos;) script.replace(at, 1, graph->WindowTagText());
    for (std::size_t at; (at = script.find('N')) != std::string::npos;)
      script.replace(at, 1, graph->WindowTagText().substr(1));
    Run(script);
    EXPECT_EQ(mMessages, c.message[0] != '\0' ? std::string(c.message) + "|" : std::string());
    EXPECT_EQ(mLog, c.log);
    if (c.check) {
      c.check(*graph, before);
    } else {
      EXPECT_EQ(graph->Graph().mNumGraphs, curves);
      EXPECT_EQ(graph->Graph().mGraphColors, before);
      EXPECT_TRUE(Circles(*graph).empty());
    }
  }
}

// graphxy and graph, one call each: the window it opens (found by its title; none expected when
// the title is null), the message it ends with, and the curves, units and title the window holds
// (point 3 of each curve as x, y).
TEST_F(GraphBuiltins, GraphXYTakesItsArgumentsDefaultsAndMessages) {
  struct TPoint {
    float x, y;
  };
  struct TCase {
    const char* script;
    const char* title = nullptr;
    const char* message = nullptr;
    const char* xUnit = nullptr;
    const char* yUnit = nullptr;
    std::vector<TPoint> points = {};  // point 3 of each curve
  };
  const char* const kTwoImages = "image x = exprsize(8, 1, icol)\nimage y = x*x\n";
  const TCase kCases[] = {
      // One complex image: its imaginary parts against its real parts, titled with its name.
      {"compleximage c = complex(exprsize(8, 1, icol), exprsize(8, 1, 2*icol))\nsetname(c, \"pairs\")\ngraph(c)",
       "pairs",
       "",
       "",
       "",
       {{3, 6}}},
      // One real image: its values against themselves.
      {"image r = exprsize(8, 1, icol*icol)\nsetname(r, \"squares\")\ngraphxy(r)", "squares", "", "", "", {{9, 9}}},
      {"compleximage u = complex(exprsize(8, 2, icol), exprsize(8, 2, irow))\nsetname(u, \"\")\ngraphxy(u)",
       "",
       "",
       "",
       "",
       {{3, 0}, {3, 1}}},
      // Two images: units and title as given; else the units empty and the title y's name, or
      // "untitled" when y has none.
      {"graphxy(x, y, \"nm\", \"counts\", \"Profile\")", "Profile", "", "nm", "counts", {{3, 9}}},
      {"graph(x, y, \"nm\")", "untitled", "", "nm", "", {{3, 9}}},
      {"setname(y, \"Intensity\")\ngraphxy(x, y)", "Intensity", "", "", "", {{3, 9}}},
      // One row of x for each row of y.
      {"image y2 = exprsize(8, 2, icol + 10*irow)\nsetname(y2, \"rows\")\ngraphxy(x, y2)",
       "rows",
       "",
       "",
       "",
       {{3, 3}, {3, 13}}},
      // Refusals, none opening a window: counts and widths as thrown texts, the rest as errors that
      // stop the script.
      {"graphxy()", nullptr,
       "Wrong number of arguments to GraphXY(Image,Image [,string xunit] [,string xunit] [,string windowname])|"},
      {"graphxy(3)", nullptr, "Error: First argument to GraphXY is not an image in line 3"},
      {"graphxy(x, \"nm\")", nullptr, "Error: Second argument to GraphXY is not an image in line 3"},
      {"compleximage z = complex(x, y)\ngraphxy(x, z)", nullptr,
       "Error: Second argument to GraphXY is not an image in line 4"},
      {"image e\ngraphxy(x, e)", nullptr, "Error: The Image e does not exist in line 4"},
      {"image e\ngraphxy(e)", nullptr, "Error: The Image e does not exist in line 4"},
      {"image w = exprsize(9, 1, icol)\ngraphxy(x, w)", nullptr, "Images have different width|"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.script);
    const std::size_t graphsBefore = GraphWindowCount();
    Run(std::string(kTwoImages) + c.script);
    if (c.title == nullptr) {
      EXPECT_EQ(mMessages.rfind(c.message, 0), 0u) << mMessages;
      EXPECT_EQ(GraphWindowCount(), graphsBefore);
      continue;
    }
    EXPECT_EQ(mMessages, c.message);
    ASSERT_EQ(GraphWindowCount(), graphsBefore + 1);
    TImage* image = FindImageWithWindowName(c.title);
    auto* graph = image != nullptr ? dynamic_cast<TGraphWindow*>(image->GetWindow()) : nullptr;
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->PlatformWindow()->Title(), graph->WindowTagText() + " : " + c.title);
    EXPECT_EQ(graph->Graph().mXLabel, c.xUnit);
    EXPECT_EQ(graph->Graph().mYLabel, c.yUnit);
    ASSERT_EQ(graph->Graph().mNumGraphs, static_cast<int>(c.points.size()));
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      const TArray& pairs = *graph->Image()->mData;
      EXPECT_EQ(pairs.GetRealHK(3, static_cast<long>(k))[0], c.points[k].x) << k;
      EXPECT_EQ(pairs.GetImagHK(3, static_cast<long>(k))[0], c.points[k].y) << k;
    }
    graph->Close();
  }
}

// A statistics report ends its line in the log: what a script prints next stands on a line of
// its own, not after the last number.
TEST_F(GraphBuiltins, StatisticsReportsEndTheirLogLine) {
  for (const char* command : {"mndv", "stat"}) {
    SCOPED_TRACE(command);
    TGraphWindow* graph = OpenGraph("statistics");
    ASSERT_NE(graph, nullptr);
    mLog.clear();
    ASSERT_TRUE(graph->HandleCommand(platform::FourChar(command)));
    qrvs::script::ExecuteScript("print(1)\n");
    // y = x² over x = 0 … 7: mean 17.5, population deviation 16.6808.
    ASSERT_GE(mLog.size(), 3u);
    EXPECT_EQ(mLog.substr(mLog.size() - 3), "\n1\n") << mLog;
    EXPECT_NE(mLog.find("Std Dev = 16.680"), std::string::npos) << mLog;
    graph->Close();
  }
}

}  // namespace
