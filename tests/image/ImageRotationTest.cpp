// Rotation by any angle and the oblique-cell conversions, against exact turns and hand values.

#include "ImageTestSupport.h"

#include "numeric/Rounding.h"

#include <cmath>
#include <numbers>

using namespace image_test;

namespace {

TImage RotationPattern(long width, long height) {
  return ImageOf(width, height, [](long x, long y) { return static_cast<float>(x + 10 * y + 1); });
}

}  // namespace

TEST(ImageRotation, ExactTurns) {
  struct Case {
    float angle;
    void (TImage::*exact)();
  };
  for (const Case& c : {Case{90, &TImage::RotateRight}, Case{-90, &TImage::RotateLeft}}) {
    SCOPED_TRACE(c.angle);
    TImage a = RotationPattern(5, 3), b = RotationPattern(5, 3);
    a.RotateClockWise(c.angle);
    (b.*c.exact)();
    EXPECT_EQ(a.mWidth, 3);
    EXPECT_EQ(Floats(a), Floats(b));
  }
  for (float angle : {180.0f, -180.0f}) {
    TImage a = RotationPattern(5, 3);
    a.mGamma = 70;
    a.RotateClockWise(angle);
    EXPECT_EQ(a.mGamma, 70);
    for (long y = 0; y < 3; ++y)
      for (long x = 0; x < 5; ++x) EXPECT_EQ(At(a, x, y), static_cast<float>((4 - x) + 10 * (2 - y) + 1));
  }
}

TEST(ImageRotation, AnyAngle) {
  // 0 degrees keeps every pixel and computes the statistics of a real image.
  TImage same = RotationPattern(6, 4);
  same.RotateClockWise(0);
  EXPECT_EQ(Floats(same), Floats(RotationPattern(6, 4)));
  EXPECT_FALSE(same.mSizeChanged);
  EXPECT_EQ(same.mMinimum, 1);
  EXPECT_EQ(same.mMaximum, 36);
  EXPECT_DOUBLE_EQ(same.mMean, (1 + 36) / 2.0);

  // 45 degrees of 100 × 100: near(141.42) square, empty corners; the statistics describe only
  // the pixels from inside the old image.
  TImage big = ImageOf(100, 100, [](long, long) { return 5.0f; });
  big.RotateClockWise(45);
  EXPECT_EQ(big.mWidth, 141);
  EXPECT_EQ(big.mHeight, 141);
  EXPECT_TRUE(big.mSizeChanged);
  EXPECT_EQ(big.GetObjectRect(), platform::MakeRect(0, 0, 141, 141));
  EXPECT_EQ(At(big, 0, 0), 0);
  EXPECT_EQ(At(big, 140, 140), 0);
  EXPECT_FLOAT_EQ(At(big, 70, 70), 5);
  EXPECT_EQ(big.mMaximum, 5);
  EXPECT_GE(big.mMinimum, 0);
  EXPECT_GT(big.mMean, 2.5);  // the 0s of the corners would pull it to 2.5

  // A small clockwise turn of a horizontal line through the centre row: the right end moves down
  // (rows grow downwards), as RotateRight turns it. Centre of a 9-pixel-wide image is column 4.
  TImage line = ImageOf(9, 9, [](long, long y) { return y == 4 ? 1.0f : 0.0f; });
  line.RotateClockWise(30);
  ASSERT_EQ(line.mWidth, numeric::near(9 * std::cos(0.5236f) + 9 * std::sin(0.5236f)));
  const long c = (line.mWidth - 1) / 2;
  // On the line y − c = tan(30°)·(x − c) the turned line lies; two pixels right of the centre it
  // is about one pixel below.
  EXPECT_GT(At(line, c + 2, c + 1), At(line, c + 2, c - 1));
  EXPECT_FLOAT_EQ(At(line, c, c), 1);
}

TEST(ImageRotation, TransformTurnsAboutItsOrigin) {
  // A spectrum with one pair of frequencies (2, 0) and (−2, 0): a quarter turn by the general
  // path (89.999° is not the exact case) moves them to (0, ±2).
  TImage t(8, 8, nullptr, 90, ImageDataType::kComplex32);
  t.mIsRealSpace = false;
  t.mData->mStorageMode = kReciprocalSpaceStorage;
  t.mData->GetRealHK(2, 0)[0] = 1;
  t.mData->GetRealHK(-2, 0)[0] = 1;
  t.RotateClockWise(89.999f);
  ASSERT_EQ(t.mWidth, 8);
  EXPECT_NEAR(t.mData->GetRealHK(0, 2)[0] + t.mData->GetRealHK(0, -2)[0], 2, 1e-3);
  EXPECT_NEAR(t.mData->GetRealHK(2, 0)[0], 0, 1e-3);
}

TEST(ImageRotation, AdjustAngleShearsRowsThenEqualisesSampling) {
  // gamma 120 with equal sampling: the shear is 0.5 pixel per row exactly, so row k reads the row
  // at l + k/2, periodically (row 2 takes pixel l + 1, its last pixel pixel 0). Then the y
  // sampling (now finer by sin 120°) is made equal to x's, as AdjustSampling does.
  const long w = 6, h = 6;
  TImage oblique = RotationPattern(w, h);
  oblique.mGamma = 120;
  TImage expected = RotationPattern(w, h);
  for (long k = 0; k < h; ++k)
    for (long l = 0; l < w; ++l) {
      const float a = At(oblique, (l + k / 2) % w, k);
      const float b = At(oblique, (l + k / 2 + 1) % w, k);
      expected.Pixels()[l + k * w] = k % 2 == 0 ? a : 0.5f * (a + b);
    }
  EXPECT_EQ(expected.Pixels()[w - 1 + 2 * w], At(oblique, 0, 2));
  expected.mYScale = std::sin(DegreeToRad(120.0f));
  ASSERT_TRUE(expected.AdjustSampling());

  EXPECT_TRUE(oblique.AdjustAngle());
  EXPECT_EQ(oblique.mGamma, 90);
  ASSERT_EQ(oblique.mHeight, expected.mHeight);
  EXPECT_FLOAT_EQ(oblique.mYScale, oblique.mXScale);
  const std::vector<float> got = Floats(oblique), want = Floats(expected);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;

  // gamma 60 shifts rows backwards; every value stays a convex mixture of its row's values.
  TImage acute = RotationPattern(5, 5);
  acute.mGamma = 60;
  acute.mYScale = 1 / std::sin(DegreeToRad(60.0f));  // stays square after the shear
  acute.AdjustAngle();
  ASSERT_EQ(acute.mHeight, 5);
  for (long k = 0; k < 5; ++k)
    for (long l = 0; l < 5; ++l) {
      EXPECT_GE(At(acute, l, k), 10 * k + 1 - 1e-4);
      EXPECT_LE(At(acute, l, k), 10 * k + 5 + 1e-4);
    }
  // A rectangular image is left alone.
  TImage square = RotationPattern(4, 4);
  EXPECT_TRUE(square.AdjustAngle());
  EXPECT_EQ(Floats(square), Floats(RotationPattern(4, 4)));
}

TEST(ImageRotation, MakeObliqueAndUnits) {
  // gamma 120, equal edges: the hexagonal cell, gamma exactly 60 with the height kept, and the
  // rows sheared by one pixel per row.
  TImage hex = RotationPattern(4, 4);
  hex.mGamma = 120;
  hex.MakeOblique();
  EXPECT_EQ(hex.mGamma, 60);
  EXPECT_EQ(hex.PhysicalHeight(), 4);
  const TImage old = RotationPattern(4, 4);
  for (long k = 0; k < 4; ++k)
    for (long l = 0; l < 4; ++l) EXPECT_FLOAT_EQ(At(hex, l, k), At(old, (l + k) % 4, k)) << l << "," << k;
  // A general cell: gamma is the angle of a + b, the height its length.
  TImage cell = RotationPattern(4, 4);
  cell.mGamma = 100;
  cell.SetExtent(4, 2);
  cell.MakeOblique();
  const double g = 100 * std::numbers::pi / 180;
  const double ax = 4 + 2 * std::cos(g), ay = 2 * std::sin(g);
  EXPECT_NEAR(cell.mGamma, std::atan2(ay, ax) * 180 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(cell.PhysicalHeight(), std::hypot(ax, ay), 1e-4);
  for (float gamma : {90.0f, 75.0f}) {
    TImage acute = RotationPattern(4, 4);
    acute.mGamma = gamma;
    acute.MakeOblique();
    EXPECT_EQ(acute.mGamma, gamma);
    EXPECT_EQ(Floats(acute), Floats(old));
  }
  // A cell whose a + b leans backwards is left as it is.
  TImage backwards = RotationPattern(4, 4);
  backwards.mGamma = 150;
  backwards.SetExtent(4, 10);
  backwards.MakeOblique();
  EXPECT_EQ(backwards.mGamma, 150);

  TImage unit = RotationPattern(3, 3);
  EXPECT_TRUE(unit.AdjustNumberOfUnits(1, 1));
  EXPECT_EQ(unit.mWidth, 3);
  EXPECT_TRUE(unit.AdjustNumberOfUnits(2, 2));
  ASSERT_EQ(unit.mWidth, 6);
  EXPECT_EQ(unit.PhysicalWidth(), 6);
  EXPECT_FALSE(unit.mSizeChanged);
  for (long y = 0; y < 6; ++y)
    for (long x = 0; x < 6; ++x) EXPECT_EQ(At(unit, x, y), static_cast<float>(x % 3 + 10 * (y % 3) + 1));
}
