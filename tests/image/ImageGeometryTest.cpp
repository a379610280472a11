// Quarter turns, transposition, flips, tiling, origin shifts and copies between images, against
// direct index formulas.

#include "ImageTestSupport.h"

#include <array>
#include <functional>

using namespace image_test;

namespace {

// A 3 × 5 complex image whose pixel (x, y) is (x + 10y, −x − 10y): every pixel distinct and
// both parts must travel together.
TImage Numbered(long w, long h) {
  // Values are pushed row by row with x running fastest. They stay distinct only while w is at
  // most 10, because (10, 0) and (0, 1) would both give 10.
  std::vector<std::complex<float>> values;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) values.emplace_back(float(x + 10 * y), float(-x - 10 * y));
  return ComplexImage(w, h, values);
}

}  // namespace

TEST(ImageGeometry, TurnsAgainstIndexFormulas) {
  struct Case {
    const char* name;
    std::function<void(TImage&)> apply;
    // Runs backwards: given a pixel of the turned image and the size W × H before the turn, it
    // returns the pixel that must have landed there.
    std::function<std::pair<long, long>(long x, long y, long W, long H)> source;
  };
  // For the 3 × 5 image, pixel (0, 0) after RotateRight comes from (0, 4), the bottom left corner,
  // and after RotateLeft from (2, 0), the top right one.
  const std::array<Case, 3> cases{{
      {"Transpose", [](TImage& i) { i.Transpose(); },
       [](long x, long y, long, long) { return std::pair{y, x}; }},
      {"RotateRight", [](TImage& i) { i.RotateRight(); },
       [](long x, long y, long, long H) { return std::pair{y, H - 1 - x}; }},
      {"RotateLeft", [](TImage& i) { i.RotateLeft(); },
       [](long x, long y, long W, long) { return std::pair{W - 1 - y, x}; }},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The turns work in place, so an untouched twin is needed to compare with.
    const TImage original = Numbered(3, 5);
    TImage image = Numbered(3, 5);
    // An oblique angle and unequal scales make a turn that resets the angle or forgets to swap the
    // scales show up.
    image.mGamma = 70;
    image.mXScale = 0.1f;
    image.mYScale = 0.2f;
    c.apply(image);
    ASSERT_EQ(image.mWidth, 5);
    ASSERT_EQ(image.mHeight, 3);
    EXPECT_TRUE(image.mSizeChanged);
    EXPECT_EQ(image.mObjectRect, platform::MakeRect(0, 0, 5, 3));  // not the sheared extent
    EXPECT_EQ(image.mGamma, 70);
    // The calibration turns with the pixels.
    EXPECT_EQ(image.mXScale, 0.2f);
    // Five columns of 0.2 each, the former y scale.
    EXPECT_EQ(image.PhysicalWidth(), 1.0f);
    for (long y = 0; y < 3; ++y)
      for (long x = 0; x < 5; ++x) {
        const auto [sx, sy] = c.source(x, y, 3, 5);
        EXPECT_EQ(ComplexAt(image, x, y), ComplexAt(original, sx, sy)) << x << "," << y;
      }
  }
  // With equal sides a turn leaves width and height as they were, so the size flag must stay clear
  // even after two of them.
  TImage square = Numbered(4, 4);
  square.Transpose();
  square.RotateRight();
  EXPECT_FALSE(square.mSizeChanged);
}

TEST(ImageGeometry, TurnsAndFlipsUndoThemselves) {
  const TImage original = Numbered(3, 5);
  TImage image = Numbered(3, 5);
  image.mGamma = 80;
  image.RotateRight();
  image.RotateLeft();
  // Exact equality is fair here because turns only move values and do no arithmetic on them.
  EXPECT_EQ(Floats(image), Floats(original));
  image.FlipHorizontal();
  // Mirroring one axis turns the angle between the axes into its supplement, 180 − 80 = 100, and a
  // second flip brings it back.
  EXPECT_EQ(image.mGamma, 100);
  image.FlipHorizontal();
  EXPECT_EQ(image.mGamma, 80);
  image.FlipVertical();
  image.FlipVertical();
  EXPECT_EQ(Floats(image), Floats(original));
  // One flip along each axis also restores the angle: 80 to 100 to 80.
  image.FlipVertical();
  image.FlipHorizontal();
  EXPECT_EQ(image.mGamma, 80);
}

TEST(ImageGeometry, FlipsAgainstIndexFormulas) {
  // An odd width has a middle column that must map onto itself (x = 2 for width 5); an even width
  // has none.
  for (long w : {4L, 5L}) {
    SCOPED_TRACE(w);
    const TImage original = Numbered(w, 3);
    TImage h = Numbered(w, 3);
    h.FlipHorizontal();
    TImage v = Numbered(w, 3);
    v.FlipVertical();
    for (long y = 0; y < 3; ++y)
      for (long x = 0; x < w; ++x) {
        EXPECT_EQ(ComplexAt(h, x, y), ComplexAt(original, w - 1 - x, y));
        EXPECT_EQ(ComplexAt(v, x, y), ComplexAt(original, x, 2 - y));
      }
    EXPECT_FALSE(h.mSizeChanged);
  }
}

TEST(ImageGeometry, Repeat) {
  TImage image = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
  image.mXScale = 2;
  // One tile each way is a valid request that changes nothing, so the flag must stay clear before
  // the real tiling below.
  image.Repeat(1, 1);
  EXPECT_EQ(image.mWidth, 4);
  EXPECT_FALSE(image.mSizeChanged);
  image.Repeat(2, 3);
  ASSERT_EQ(image.mWidth, 8);
  ASSERT_EQ(image.mHeight, 12);
  // Tiling adds pixels without rescaling them: 8 columns of 2 make 16, and 12 rows of the
  // untouched y scale make 12.
  EXPECT_EQ(image.PhysicalWidth(), 16);
  EXPECT_EQ(image.PhysicalHeight(), 12);
  EXPECT_EQ(image.mXScale, 2);
  EXPECT_TRUE(image.mSizeChanged);  // the window must grow with the tiles
  for (long y = 0; y < 12; ++y)
    for (long x = 0; x < 8; ++x) EXPECT_EQ(At(image, x, y), float(x % 4 + 4 * (y % 4)));

  MessageCapture capture;
  // A count of zero is refused with one message, and the tiled image keeps its size.
  image.Repeat(0, 2);
  EXPECT_EQ(image.mWidth, 8);
  EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(ImageGeometry, ShiftOrigin) {
  struct Case {
    float dx;
    std::vector<float> expected;
  };
  // Each result is new(x) = old(x + dx), cyclic, with linear interpolation between neighbours. For
  // 0.5 the last pixel blends 4 with the wrapped 1 to give 2.5; −7.5 plus two periods of 4 is the
  // same 0.5.
  const std::array<Case, 5> cases{{{1, {2, 3, 4, 1}},
                                   {-1, {4, 1, 2, 3}},
                                   {0.5f, {1.5f, 2.5f, 3.5f, 2.5f}},
                                   {9, {2, 3, 4, 1}},  // two periods and one pixel
                                   {-7.5f, {1.5f, 2.5f, 3.5f, 2.5f}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    TImage row = RealImage(4, 2, {1, 2, 3, 4, 1, 2, 3, 4});
    row.ShiftOrigin(c.dx, 0);
    const std::vector<float> values = Floats(row);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(values[i], c.expected[i]);
  }
  MessageCapture capture;
  TImage image = RealImage(2, 1, {1, 2});
  // A shift that is not a number is refused with one message before any pixel changes.
  image.ShiftOrigin(std::nanf(""), 0);
  EXPECT_EQ(Floats(image), (std::vector<float>{1, 2}));
  EXPECT_EQ(capture.Messages().size(), 1u);
}

TEST(ImageGeometry, ShiftMovesTheObjectNotThePixels) {
  TImage image = RealImage(2, 2, {1, 2, 3, 4});
  image.Shift(5, -3);
  // The rectangle is given as left, top, right, bottom, so both x edges move by 5 and both y edges
  // by −3.
  EXPECT_EQ(image.mObjectRect, platform::MakeRect(5, -3, 7, -1));
  EXPECT_EQ(Floats(image), (std::vector<float>{1, 2, 3, 4}));
}

TEST(ImageGeometry, CopyImage) {
  const TImage source = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
  TImage whole(4, 4);
  CopyImage(source, whole, nullptr, nullptr);
  EXPECT_EQ(Floats(whole), Floats(source));

  TImage piece(2, 2);
  // This rectangle type lists top, left, bottom, right, unlike MakeRect, and its far edges are
  // exclusive. The first value copied is 2 + 4 · 1 = 6.
  const numeric::Rect r{1, 2, 3, 4};  // rows 1..2, columns 2..3
  CopyImage(source, piece, &r, nullptr);
  EXPECT_EQ(Floats(piece), (std::vector<float>{6, 7, 10, 11}));

  MessageCapture capture;
  // Without rectangles the sizes must agree; a mismatch leaves the destination at its initial
  // zeros and posts one message.
  TImage wrong(3, 3);
  CopyImage(source, wrong, nullptr, nullptr);
  EXPECT_EQ(Floats(wrong), std::vector<float>(9, 0));
  EXPECT_EQ(capture.Messages().size(), 1u);

  // Into a destination rectangle: pasted there, the rest untouched.
  TImage target(5, 5);
  const numeric::Rect into{3, 3, 5, 5};
  CopyImage(piece, target, nullptr, &into);
  EXPECT_EQ(At(target, 3, 3), 6);
  EXPECT_EQ(At(target, 4, 4), 11);
  EXPECT_EQ(At(target, 2, 2), 0);
  // Rows and columns 4 to 5 do not fit in a 5 × 5 image, so this is refused too. The capture
  // accumulates, hence two messages by now.
  const numeric::Rect outside{4, 4, 6, 6};
  CopyImage(piece, target, nullptr, &outside);
  EXPECT_EQ(capture.Messages().size(), 2u);
}

TEST(ImageGeometry, CopyImageToImage) {
  const TImage source = ImageOf(4, 4, [](long x, long y) { return float(x + 4 * y); });
  TImage target = ImageOf(4, 4, [](long, long) { return -1.0f; });
  const numeric::Rect from{0, 0, 2, 2};
  const numeric::Rect to{2, 2, 4, 4};
  // With a last argument of 2, target pixel (2 + i, 2 + j) receives source pixel (2i, 2j): (3, 3)
  // gets 2 + 4 · 2 = 10.
  CopyImageToImage(source, from, target, to, 2);
  EXPECT_EQ(At(target, 2, 2), 0);
  EXPECT_EQ(At(target, 3, 2), 2);
  EXPECT_EQ(At(target, 3, 3), 10);
  EXPECT_EQ(At(target, 1, 1), -1);
  EXPECT_TRUE(StatisticsNotComputed(*target.mData));

  // A rectangle past the destination's last column changes nothing, not even the statistics.
  target.SetMeanAndStandardDeviation();
  const std::vector<float> before = Floats(target);
  // Rows 2 to 3 fit, but columns 3 to 4 run past the last column, 3.
  const numeric::Rect past{2, 3, 4, 5};
  CopyImageToImage(source, from, target, past, 1);
  EXPECT_EQ(Floats(target), before);
  EXPECT_FALSE(StatisticsNotComputed(*target.mData));

  // A real source into a complex destination copies nothing but marks the statistics.
  TImage complex(4, 4, nullptr, 90, ImageDataType::kComplex32);
  complex.SetMeanAndStandardDeviation();
  CopyImageToImage(source, from, complex, to, 1);
  // Sixteen complex pixels give 32 floats, all still at their initial zero.
  EXPECT_EQ(Floats(complex), std::vector<float>(32, 0));
  EXPECT_TRUE(StatisticsNotComputed(*complex.mData));
}
