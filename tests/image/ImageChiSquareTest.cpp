// The chi-square of two images, and of two arrays over a rectangle read in place.

#include "app/UserMessages.h"
#include "image/ImageChiSquare.h"
#include "image/TImage.h"
#include "numeric/Rect.h"
#include "numeric/TArray.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TArray Pattern(long w, long h, double phase) {
  TArray a(w, h);
  for (long i = 0; i < w * h; ++i) a.mData[i] = float(std::sin(0.37 * double(i) + phase) + 0.01 * double(i % 13));
  return a;
}

TEST(ImageChiSquare, ARectangleReadInPlaceEqualsCopiesOfIt) {
  const TArray a = Pattern(40, 30, 0), b = Pattern(40, 30, 0.4);
  numeric::Rect r{4, 6, 27, 35};
  numeric::Rect r2 = r;
  const TImage ca(a, &r), cb(b, &r2);
  EXPECT_EQ(ComputeArrayChiSquare(a, b, r), ComputeImageChiSquare(ca, cb, nullptr));
  // A linear map of the model fits exactly: (b − s·a − o) is 0 everywhere.
  TArray c = a;
  for (long i = 0; i < c.mCount; ++i) c.mData[i] = 2.5f * a.mData[i] - 1.0f;
  EXPECT_NEAR(ComputeArrayChiSquare(a, c, r), 0, 1e-10);
}

TEST(ImageChiSquare, ARectangleOutsideOrComplexArraysAreRefused) {
  const qrvs::test_support::CapturedMessages quiet;
  const TArray a = Pattern(16, 16, 0);
  TArray complex(16, 16, kComplexArray);
  EXPECT_TRUE(std::isnan(ComputeArrayChiSquare(a, a, numeric::Rect{0, 0, 17, 16})));
  EXPECT_TRUE(std::isnan(ComputeArrayChiSquare(a, a, numeric::Rect{4, 4, 4, 8})));
  EXPECT_TRUE(std::isnan(ComputeArrayChiSquare(a, complex, numeric::Rect{0, 0, 8, 8})));
}

}  // namespace
