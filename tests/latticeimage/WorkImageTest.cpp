// The window spiral, the spiral through the script function, the 8-bit work image, its
// filters, crop, cut, enlargement and sine-weighted doubling, and the extremum map.

#include "LatticeTestSupport.h"

#include "latticeimage/NVBlob.h"
#include "latticeimage/NVGrid.h"
#include "latticeimage/NVMinMax.h"
#include "latticeimage/WindowSpiral.h"
#include "numeric/NVSpiral.h"
#include "script/ScriptRun.h"

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

TEST(WindowSpiral, OrderAndExtent) {
  TCapturedLog log;
  const NVSpiral spiral = MakeWindowSpiral();
  EXPECT_EQ(log.text, "SprialInit: creating spiral.\n");
  ASSERT_EQ(spiral.Count(), 400);
  // The order is by distance from (-0.5, -0.5), not from (0, 0): the first four offsets lie 0.71
  // from that point and the next six 1.58. That is why (-2, -1) comes before (1, 0).
  const std::pair<int, int> first[10] = {{0, 0}, {0, -1}, {-1, -1}, {-1, 0}, {-2, -1}, {-2, 0}, {-1, 1}, {0, 1}, {1, 0}, {1, -1}};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(spiral.GetX(i) - 13, first[i].first);
    EXPECT_EQ(spiral.GetY(i) - 13, first[i].second);
  }
  double farthest = 0, first25 = 0;
  for (int i = 0; i < 400; ++i) {
    const double r = std::hypot(spiral.x(i), spiral.y(i));
    farthest = std::max(farthest, r);
    if (i < 25) first25 = std::max(first25, r);
  }
  // For whole offsets the bounds fall between possible lengths: 12.17 admits √148 but not √149,
  // and 3.61 admits √13 but not 4.
  EXPECT_LE(farthest, 12.17);
  EXPECT_LE(first25, 3.61);
}

// The script gets the spiral as an image of one column per entry, with x in row 0 and y in row 1,
// so radius 3 prints a width of 25 and a height of 2 before the pairs.
TEST(WindowSpiral, ScriptSpiralGivesTheRadiusForm) {
  TCapturedLog log;
  const int status = qrvs::script::ExecuteScript(
      "image s = spiral(3)\nnumber w, h\ngetsize(s, w, h)\nprint(w)\nprint(h)\n"
      "number i\nfor (i = 0; i < 25; i++) print(getpixel(s, i, 0) + \" \" + getpixel(s, i, 1))\n");
  EXPECT_EQ(status, 1) << (log.messages.empty() ? "" : log.messages.front());
  const NVSpiral three(3);
  std::string expected = "25\n2\n";
  for (int i = 0; i < three.Count(); ++i) expected += std::to_string(three.x(i)) + " " + std::to_string(three.y(i)) + "\n";
  EXPECT_EQ(log.text, expected);
  TCapturedLog bad;
  // A radius of 0 is just below the permitted range and must end in a message.
  qrvs::script::ExecuteScript("image s = spiral(0)\n");
  ASSERT_FALSE(bad.messages.empty());
  EXPECT_NE(bad.messages.front().find("The radius of Spiral must lie between 1 and 4096"), std::string::npos);
}

// The smallest value goes to 0 and the largest to 255, with the fraction cut off: 15 lies half way
// between 10 and 20, and 127.5 becomes 127. A flat image has no range to divide by and gives
// zeros.
TEST(WorkImage, MapsValuesOntoEightBits) {
  const auto image = MakeImage(3, 1, [](int x, int) { return 10.0f + 5.0f * static_cast<float>(x); });
  const std::vector<std::uint8_t> bytes = MapDataToUnsignedChar(*image);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 127, 255}));
  const auto flat = MakeImage(2, 2, [](int, int) { return 7.0f; });
  EXPECT_EQ(MapDataToUnsignedChar(*flat), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

// The logged maximum is 255 · 255, and the middle pixel fits the same squaring: 128 · 128 · 255 /
// 65025 = 64.25, stored as 64. The display buffer receives the result as well as the image.
TEST(WorkImage, FilterStretchesRawValues) {
  TCapturedLog log;
  NVImage image(3, 1, {0, 128, 255});
  float display[3] = {};
  NVFilter().Exec(image, display, 1, {});
  EXPECT_EQ(image.At(0, 0), 0);
  EXPECT_EQ(image.At(1, 0), 64);
  EXPECT_EQ(image.At(2, 0), 255);
  EXPECT_FLOAT_EQ(display[1], 64.0f);
  EXPECT_NE(log.text.find("FilterExec: min=0  max=65025\n"), std::string::npos);
  NVImage grey(2, 1, {12, 240});
  EXPECT_EQ(NVFilter::GreyRange(grey), std::make_pair(12, 240));
  // Tiny amplification factors overflow the raw values; they are held, not wrapped.
  NVImage steep(3, 1, {0, 100, 255});
  // Here no display buffer is passed. Raw values held at one limit come out equal, so the darkest
  // and the brightest pixel must match; wrapped ones could differ.
  NVFilter().Exec(steep, nullptr, 2, {0.001, 0.001, 0, 1});
  EXPECT_EQ(steep.At(0, 0), steep.At(2, 0));
}

TEST(WorkImage, CropMovesTheImageAndClearsPeaksAndGrid) {
  // The added 255 at the origin makes the range 0 to 255, so the mapping to eight bits has a scale
  // of one.
  const auto image = MakeImage(100, 90, [](int x, int y) { return static_cast<float>((x + 3 * y) % 200) + (x == 0 && y == 0 ? 255.0f : 0.0f); });
  TTestSession t(*image);
  // Read before the crop, which replaces the image; this pixel must become the new (0, 0).
  const std::uint8_t corner = t.session.WorkImage().At(10, 20);
  t.session.Blob().AddPeak(40.5, 50.5, 40, 50);
  t.session.Blob().SetValid(true);
  const int points[4][2] = {{0, 0}, {10, 0}, {0, 10}, {0, 0}};
  // With type 0 the test places the node itself, so that the crop has something to clear.
  t.session.Grid().Exec(1, points, 0);
  t.session.Grid().GetDataX(3, 3) = 5;
  t.session.Grid().GetDataY(3, 3) = 5;
  // The larger corner comes first, yet the area still starts at (10, 20). The far edge is left
  // out: 50 − 10 and 60 − 20 give 40 × 40.
  ASSERT_TRUE(t.session.CropWorkImage(50, 60, 10, 20));
  EXPECT_EQ(t.session.WorkImage().GetSizeX(), 40);
  EXPECT_EQ(t.session.WorkImage().GetSizeY(), 40);
  EXPECT_EQ(t.session.WorkImage().At(0, 0), corner);
  EXPECT_EQ(t.session.DisplayImage().mWidth, 40);
  EXPECT_FALSE(t.session.Blob().IsValid());
  EXPECT_EQ(t.session.Blob().Count(), 0);
  EXPECT_FALSE(t.session.Grid().IsValid());
  EXPECT_EQ(t.session.Grid().GetDataX(3, 3), 0.0);
  // Equal x values enclose no width, so the crop is refused and the image keeps its size.
  EXPECT_FALSE(t.session.CropWorkImage(5, 5, 5, 30));
  EXPECT_EQ(t.session.WorkImage().GetSizeX(), 40);
}

TEST(ExtremumMap, SingleBrightPixel) {
  const auto image = MakeImage(80, 80, [](int x, int y) { return x == 40 && y == 40 ? 200.0f : 0.0f; });
  TTestSession t(*image);
  t.session.MinMax().Exec();
  int maxima = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 80; ++x)
      if (t.session.MinMax().MinMaxXY(x, y) == 1) ++maxima;
  EXPECT_EQ(maxima, 1);
  EXPECT_EQ(t.session.MinMax().MinMaxXY(40, 40), 1);
  // The window x − 5 … x + 4 reaches the bright pixel from 5 pixels before it and 4 after.
  for (int d = 1; d <= 5; ++d) {
    // At d = 5 the two sides differ: pixel 45 looks at 40 … 49 and sees the bright pixel, while
    // pixel 35 looks at 30 … 39 and finds a flat window, which gets no minimum mark.
    SCOPED_TRACE(d);
    EXPECT_EQ(t.session.MinMax().MinMaxXY(40 + d, 40), 2);
    EXPECT_EQ(t.session.MinMax().MinMaxXY(40, 40 + d), 2);
    EXPECT_EQ(t.session.MinMax().MinMaxXY(40 - d, 40) == 2, d <= 4);
    EXPECT_EQ(t.session.MinMax().MinMaxXY(40, 40 - d) == 2, d <= 4);
  }
}

// The maxima are 3 pixels apart, so each lies in the other's window: 33 … 42 about 38 and 36 … 45
// about 41. Only one of them may stand for the pair, or a single peak would be counted twice.
TEST(ExtremumMap, RightOfTwoEqualMaximaRepresents) {
  const auto image = MakeImage(80, 80, [](int x, int y) { return (x == 38 || x == 41) && y == 40 ? 200.0f : 0.0f; });
  TTestSession t(*image);
  t.session.MinMax().Exec();
  EXPECT_EQ(t.session.MinMax().MinMaxXY(41, 40), 1);
  EXPECT_NE(t.session.MinMax().MinMaxXY(38, 40), 1);
}

TEST(OutputFiles, BesideTheImageWithSeparatorsReplaced) {
  auto image = MakeImage(40, 40, [](int x, int) { return static_cast<float>(x); }, "run/3\\a");
  TTestSession t(*image);
  // A separator left in the image name would turn it into subfolders that do not exist.
  EXPECT_EQ(t.session.OutputPath("ell.dat"), t.folder.path / "run_3_a_ell.dat");
  TCapturedLog log;
  // A missing folder is not created: the session can still be built, and the failure shows only
  // when an output file is asked for.
  NVSession lost(*image, t.canvas, t.folder.path / "no such folder");
  EXPECT_FALSE(lost.CreateOutput("ell.dat"));
  EXPECT_NE(log.text.find("Cannot create the file"), std::string::npos);
  // Once the image has a file of its own, the default folder is the one that holds that file.
  image->mFileSpec = t.folder.path / "lattice.tif";
  EXPECT_EQ(NVSession::DefaultOutputFolder(*image), t.folder.path);
}

// The work-image operations no command offers: the cut (said on the standard output), the whole-
// factor enlargement and the sine-weighted doubling, each with its refusals. The doubled values
// are worked by hand from the rule new = first + sin(π/4) · (second − first), truncated.
TEST(WorkImage, CutEnlargeAndSineDoubling) {
  const auto image = MakeImage(100, 90, [](int x, int y) { return static_cast<float>((x + 3 * y) % 200); });
  NVImage cut(*image);
  // Taken from the work image, not from the formula, because values up to 199 are stretched to 255
  // on the way in.
  const std::uint8_t corner = cut.At(10, 20);
  const int points[2][2] = {{50, 60}, {10, 20}};
  testing::internal::CaptureStdout();
  ASSERT_TRUE(cut.CutArea(points));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cutting out area (50, 60)-(10, 20)!\n");
  EXPECT_EQ(cut.GetSizeX(), 40);
  EXPECT_EQ(cut.GetSizeY(), 40);
  EXPECT_EQ(cut.At(0, 0), corner);

  struct Case {
    const char* what;
    int width, height;  // the work image, values 10 · (x + 1) + 100 · y
    std::function<bool(NVImage&)> run;
    int newWidth, newHeight;  // 0: refused
    std::vector<int> pixels;  // the result, row-major
    const char* logged;
  };
  // The enlargement repeats pixels by whole factors, 7 / 3 and 5 / 2 both giving 2, so 6 × 4
  // pixels are filled and the last column and row stay 0. The doubling works along x first, then
  // along y on that result; the last column and row have no neighbour to lean towards and are
  // repeated. A side of 1026 would double to 2052, past the limit of 2050.
  const Case cases[] = {
      {"enlarge 3 x 2 to 7 x 5",
       3,
       2,
       [](NVImage& i) { return i.Resize(7, 5); },
       7,
       5,
       {10,  10,  20, 20,  30,  30,  0,   10,  10,  20, 20, 30, 30, 0, 110, 110, 120, 120,
        130, 130, 0,  110, 110, 120, 120, 130, 130, 0,  0,  0,  0,  0, 0,   0,   0},
       ""},
      {"enlarge to a smaller width",
       3,
       2,
       [](NVImage& i) { return i.Resize(2, 5); },
       0,
       0,
       {},
       "Cannot decrease image size ...\n"},
      {"enlarge beyond 2050",
       3,
       2,
       [](NVImage& i) { return i.Resize(2051, 5); },
       0,
       0,
       {},
       "Cannot increase over image maximums ...\n"},
      {"double 2 x 2",
       2,
       2,
       [](NVImage& i) { return i.MagSine(); },
       4,
       4,
       // old 10 20 / 110 120: 10 + 0.7071 · 10 = 17.07; 10 + 0.7071 · 100 = 80.7; 17 + 0.7071 · 100 = 87.7
       {10, 17, 20, 20, 80, 87, 90, 90, 110, 117, 120, 120, 110, 117, 120, 120},
       "Copying main data ...\nStretching X\nStretching Y\nNew Imagesize: 4*4!\n"},
      {"double a side above 1025", 1026, 1, [](NVImage& i) { return i.MagSine(); }, 0, 0, {}, "Image too large ...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> values;
    // The remainder keeps the wide case within a byte; the small cases stay below 256 and are
    // unchanged.
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) values.push_back(static_cast<std::uint8_t>((10 * (x + 1) + 100 * y) % 256));
    NVImage work(c.width, c.height, values);
    TCapturedLog log;
    const bool done = c.run(work);
    EXPECT_EQ(done, c.newWidth != 0);
    EXPECT_EQ(log.text, c.logged);
    // A refused operation must leave the size as it was.
    EXPECT_EQ(work.GetSizeX(), done ? c.newWidth : c.width);
    EXPECT_EQ(work.GetSizeY(), done ? c.newHeight : c.height);
    if (!done) continue;
    // Widened to int so that the pixels compare with the expected list and print as numbers on
    // failure.
    std::vector<int> shown(work.GetPointer(), work.GetPointer() + c.newWidth * c.newHeight);
    EXPECT_EQ(shown, c.pixels);
  }
}
