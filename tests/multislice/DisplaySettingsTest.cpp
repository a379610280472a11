// The contrast curve of a simulation's display settings: identity and inversion, clipping, the
// editor's steps and the curve through two chosen points.

#include <gtest/gtest.h>

#include "image/TDisplaySettings.h"

namespace {

TEST(DisplaySettings, ContrastCurves) {
  struct Case {
    float s, b, x, y;
  };
  const Case cases[] = {
      {1, 0.5f, 0.0f, 0.0f},  {1, 0.5f, 0.3f, 0.3f},   {1, 0.5f, 1.0f, 1.0f},   // identity
      {-1, 0.5f, 0.0f, 1.0f}, {-1, 0.5f, 0.3f, 0.7f},  {-1, 0.5f, 1.0f, 0.0f},  // inversion
      {0, 0.3f, 0.9f, 0.3f},                                                    // flat at B
      {2, 0.5f, 0.1f, 0.0f},  {2, 0.5f, 0.6f, 0.7f},   {2, 0.5f, 0.9f, 1.0f},   // clipped both ends
      {1, 0.7f, 0.5f, 0.9f},                                                    // brighter
  };
  for (const Case& c : cases) {
    TDisplaySettings d;
    d.mContrast = c.s, d.mBrightness = c.b;
    EXPECT_NEAR(d.Grey(c.x), c.y, 1e-6f) << c.s << " " << c.b << " " << c.x;
  }
}

TEST(DisplaySettings, EditorStepsAndLimitPoints) {
  TDisplaySettings d;
  for (int i = 0; i < 10; ++i) d.StepContrast(1);
  EXPECT_NEAR(d.mBrightness, 0.7f, 1e-5f);
  for (int i = 0; i < 30; ++i) d.StepContrast(1);
  EXPECT_EQ(d.mBrightness, 1.0f);
  for (int i = 0; i < 60; ++i) d.StepContrast(0);
  EXPECT_EQ(d.mBrightness, 0.0f);
  for (int i = 0; i < 25; ++i) d.StepContrast(3);
  EXPECT_NEAR(d.mContrast, 6.0f, 1e-4f);  // kept beyond 4
  d.StepContrast(7);
  EXPECT_NEAR(d.mContrast, 6.0f, 1e-4f);

  // Black at 0.2 and white at 0.8: s = 1/0.6 = 5/3, B = 0.5, and the curve passes both points.
  d.SetFromLimitPoints(0.2f, 0.0f, 0.8f, 1.0f);
  EXPECT_NEAR(d.mContrast, 5.0f / 3.0f, 1e-5f);
  EXPECT_NEAR(d.mBrightness, 0.5f, 1e-6f);
  EXPECT_NEAR(d.Grey(0.2f), 0.0f, 1e-5f);
  EXPECT_NEAR(d.Grey(0.8f), 1.0f, 1e-5f);
  // Falling from white to black passes the second point too.
  d.SetFromLimitPoints(0.1f, 1.0f, 0.6f, 0.2f);
  EXPECT_NEAR(d.mContrast, -1.6f, 1e-5f);
  EXPECT_NEAR(d.Grey(0.6f), 0.2f, 1e-5f);
  EXPECT_NEAR(d.Grey(0.1f), 1.0f, 1e-5f);
}

}  // namespace
