// Pixel data conversion and the statistics pass of an image.

#include "image/ImageTypes.h"
#include "image/TImage.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

const std::array<std::string_view, 10> gRawDataTypes = {
    "Integer 1 Bytes Signed", "Integer 1 Bytes Unsigned", "Integer 2 Bytes Signed",
    "Integer 2 Bytes Unsigned", "Integer 4 Bytes Signed", "Integer 4 Bytes Unsigned",
    "Real 4 Bytes", "Real 8 Bytes", "Complex 8 Bytes", "Complex 16 Bytes"};

ImageDataType gImageDataType = ImageDataType::kFloat32;

int BytesPerPixel(ImageDataType type) {
  switch (type) {
    case ImageDataType::kSigned8:
    case ImageDataType::kUnsigned8:
      return 1;
    case ImageDataType::kSigned16:
    case ImageDataType::kUnsigned16:
      return 2;
    case ImageDataType::kSigned32:
    case ImageDataType::kUnsigned32:
    case ImageDataType::kFloat32:
    case ImageDataType::kRGB32:
    case ImageDataType::kComplexSigned16:
      return 4;
    case ImageDataType::kFloat64:
    case ImageDataType::kComplex32:
      return 8;
    case ImageDataType::kComplex64:
      return 16;
    default:
      return 0;
  }
}

bool IsComplexDataType(ImageDataType type) {
  return type == ImageDataType::kComplex32 || type == ImageDataType::kComplex64;
}

namespace {

// Reads element i of type T from a raw buffer that need not be aligned for T.
template <typename T>
T ReadElement(const unsigned char* bytes, long i) {
  T value;
  std::memcpy(&value, bytes + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
  return value;
}

// To the nearest float; doubles beyond the float range become infinities of their sign.
template <typename T>
float ToFloat(T value) {
  if constexpr (std::is_same_v<T, double>) {
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

template <typename T>
void ConvertElements(const unsigned char* bytes, long floatCount, float* out) {
  for (long i = 0; i < floatCount; ++i) out[i] = ToFloat(ReadElement<T>(bytes, i));
}

}  // namespace

void ConvertRawPixels(const void* values, ImageDataType type, long n, float* out) {
  if (n <= 0 || values == nullptr) return;
  const auto* bytes = static_cast<const unsigned char*>(values);
  switch (type) {
    case ImageDataType::kSigned8: ConvertElements<std::int8_t>(bytes, n, out); break;
    case ImageDataType::kUnsigned8: ConvertElements<std::uint8_t>(bytes, n, out); break;
    case ImageDataType::kSigned16: ConvertElements<std::int16_t>(bytes, n, out); break;
    case ImageDataType::kUnsigned16: ConvertElements<std::uint16_t>(bytes, n, out); break;
    case ImageDataType::kSigned32: ConvertElements<std::int32_t>(bytes, n, out); break;
    case ImageDataType::kUnsigned32: ConvertElements<std::uint32_t>(bytes, n, out); break;
    case ImageDataType::kFloat32: std::memcpy(out, bytes, static_cast<std::size_t>(n) * 4); break;
    case ImageDataType::kFloat64: ConvertElements<double>(bytes, n, out); break;
    case ImageDataType::kComplex32:
      std::memcpy(out, bytes, static_cast<std::size_t>(n) * 8);
      break;
    case ImageDataType::kComplex64: ConvertElements<double>(bytes, 2 * n, out); break;
    case ImageDataType::kRGB32:
      // Luminance weights of broadcast television (ITU-R BT.601), rounded to two places.
      for (long i = 0; i < n; ++i) {
        const unsigned char* p = bytes + 4 * i;
        out[i] = static_cast<float>(0.3 * p[1] + 0.59 * p[2] + 0.11 * p[3]);
      }
      break;
    default:
      break;  // no data type, or signed 16-bit pairs, which the readers convert themselves
  }
}

void TImage::SetData(const void* values, ImageDataType type) {
  if (IsComplexDataType(type)) {
    if (!mData->mIsComplex) mData->MakeComplex();
  } else if (mData->mIsComplex) {
    mData->MakeReal();
  }
  mIsComplex = mData->mIsComplex;
  if (!mData->IsEmpty()) ConvertRawPixels(values, type, mWidth * mHeight, mData->mData);
  SetMeanAndStandardDeviation();
}

void TImage::SetMeanAndStandardDeviation() {
  mMean = 0;
  mStandardDeviation = 0;
  mMinimum = 1.0e30f;
  mMaximum = -1.0e30f;
  if (mData->IsEmpty()) return;
  const long n = std::min(mWidth * mHeight, mData->mCount);
  if (n <= 0) return;
  const float* p = mData->mData;
  const bool complex = mData->mIsComplex;
  auto value = [p, complex](long i) {
    return complex ? std::sqrt(p[2 * i] * p[2 * i] + p[2 * i + 1] * p[2 * i + 1]) : p[i];
  };
  double sum = 0;
  for (long i = 0; i < n; ++i) {
    const float v = value(i);
    sum += v;
    mMinimum = std::min(mMinimum, v);
    mMaximum = std::max(mMaximum, v);
  }
  mMean = sum / static_cast<double>(n);
  double squares = 0;
  for (long i = 0; i < n; ++i) {
    const auto d = static_cast<float>(value(i) - mMean);
    squares += d * d;
  }
  mStandardDeviation = std::sqrt(squares / static_cast<double>(n));
  if (mMean != 0) mZeroMean = false;
  mData->mMean = mMean;
  mData->mMin = mMinimum;
  mData->mMax = mMaximum;
  mData->mStdDev = mStandardDeviation;
}
