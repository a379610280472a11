// Template matching by normalised cross-correlation: a template cut from an image correlates
// exactly 1 where it was cut, below 1 elsewhere, is unaffected by a gain (and, with the means
// removed, by an offset), and is itself left unchanged.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cip/TemplateMatching.h"
#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"

namespace {

TImage Texture(long w, long h, float gain = 1, float offset = 0) {
  std::vector<float> v(static_cast<std::size_t>(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x)
      v[static_cast<std::size_t>(x + y * w)] =
          offset + gain * static_cast<float>(std::sin(0.37 * x + 0.11 * y * y) + 0.5 * std::cos(0.23 * x * y + 1.0));
  return TImage(w, h, v.data(), 90.0f, ImageDataType::kFloat32);
}

TEST(TemplateMatching, CutTemplateScoresOneWhereItWasCut) {
  const TImage image = Texture(48, 40);
  // The 9 × 7 block with top-left corner (20, 12): its centre pixel in the output is (24, 15).
  numeric::Rect r{12, 20, 19, 29};
  for (const bool removeMean : {false, true}) {
    SCOPED_TRACE(removeMean);
    const TImage cut(image, &r);
    const TImage brighter = Texture(48, 40, 2.5f, removeMean ? 7.0f : 0.0f);
    const std::vector<float> before(cut.Pixels(), cut.Pixels() + 63);
    const std::unique_ptr<TImage> c = FindTemplateInImage(cut, brighter, removeMean);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mName, "Cross Correlation Image");
    ASSERT_EQ(c->mData->mWidth, 48);
    ASSERT_EQ(c->mData->mHeight, 40);
    EXPECT_NEAR(c->Pixels()[24 + 15 * 48], 1.0f, 1e-5f);
    long best = 0;
    for (long k = 0; k < 48 * 40; ++k) {
      EXPECT_LE(std::fabs(c->Pixels()[k]), 1.0f + 1e-5f);
      if (c->Pixels()[k] > c->Pixels()[best]) best = k;
    }
    EXPECT_EQ(best, 24 + 15 * 48);
    // Outside the positions where the whole block fits, nothing is compared.
    EXPECT_EQ(c->Pixels()[3 + 2 * 48], 0.0f);
    EXPECT_EQ(c->Pixels()[44 + 37 * 48], 0.0f);
    EXPECT_EQ(std::vector<float>(cut.Pixels(), cut.Pixels() + 63), before);
  }
}

TEST(TemplateMatching, TemplateLargerThanImageAndCancelReadNothingOutside) {
  const TImage small = Texture(4, 4);
  const TImage large = Texture(5, 5);
  std::unique_ptr<TImage> c = FindTemplateInImage(large, small, true);
  ASSERT_TRUE(c);
  for (long k = 0; k < 16; ++k) EXPECT_EQ(c->Pixels()[k], 0.0f);
  int rows = 0;
  EXPECT_FALSE(FindTemplateInImage(small, large, false, [&](double) { return ++rows < 1; }));
  EXPECT_EQ(rows, 1);
}

}  // namespace
