#pragma once
// Shared helpers of the image tests: capturing messages and status text, images made from
// values, and reading pixels back.

#include "app/UserMessages.h"
#include "image/ImageServices.h"
#include "image/TImage.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace image_test {

inline constexpr double kPi = std::numbers::pi;

// Collects what PutMessage and WriteStatus show while it is alive.
class MessageCapture {
public:
  const std::vector<std::string>& Messages() const { return mCaptured.messages; }
  const std::vector<std::string>& Status() const { return mCaptured.statuses; }

private:
  qrvs::test_support::CapturedMessages mCaptured;
};

// A real image of the values, row by row.
inline TImage RealImage(long width, long height, const std::vector<float>& values) {
  return TImage(width, height, values.data(), 90.0f, ImageDataType::kFloat32);
}

// A real image whose pixel (x, y) is f(x, y).
template <typename F>
TImage ImageOf(long width, long height, F f) {
  std::vector<float> values(static_cast<std::size_t>(width * height));
  for (long y = 0; y < height; ++y)
    for (long x = 0; x < width; ++x) values[static_cast<std::size_t>(x + y * width)] = f(x, y);
  return RealImage(width, height, values);
}

inline TImage ComplexImage(long width, long height,
                           const std::vector<std::complex<float>>& values) {
  return TImage(width, height, values.data(), 90.0f, ImageDataType::kComplex32);
}

inline std::vector<float> Floats(const TImage& image) {
  return std::vector<float>(image.Pixels(), image.Pixels() + image.mData->FloatCount());
}

inline float At(const TImage& image, long x, long y) { return image.Pixels()[x + y * image.mWidth]; }

inline std::complex<float> ComplexAt(const TImage& image, long x, long y) {
  const float* p = image.Pixels() + 2 * (x + y * image.mWidth);
  return {p[0], p[1]};
}

inline bool StatisticsNotComputed(const TArray& a) {
  return a.mMean == TArray::kNotComputed && a.mStdDev == TArray::kNotComputed &&
         a.mMin == static_cast<float>(TArray::kNotComputed) &&
         a.mMax == static_cast<float>(TArray::kNotComputed);
}

}  // namespace image_test
