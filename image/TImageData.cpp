// Pixel data conversion and the statistics pass of an image.

#include "image/ImageTypes.h"
#include "image/TImage.h"
#include "image/PixelStatistics.h"
#include "numeric/ParallelBlocks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

const std::array<std::string_view, 10> gRawDataTypes = {
    "Integer 1 Bytes Signed", "Integer 1 Bytes Unsigned", "Integer 2 Bytes Signed",
    "Integer 2 Bytes Unsigned", "Integer 4 Bytes Signed", "Integer 4 Bytes Unsigned",
    "Real 4 Bytes", "Real 8 Bytes", "Complex 8 Bytes", "Complex 16 Bytes"};

ImageDataType gImageDataType = ImageDataType::kFloat32;

std::optional<SourceFileFormat> SourceFileFormatOfNumber(std::int32_t number) {
  switch (number) {
    case 0: return SourceFileFormat::kRaw;
    case 1: return SourceFileFormat::kTiff;
    case 2: return SourceFileFormat::kDigitalMicrograph;
    case 3: return SourceFileFormat::kEBN;
    case 4: return SourceFileFormat::kMRC;
    case 6: return SourceFileFormat::kSER;
    default: return std::nullopt;
  }
}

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

namespace {

// The pixel's value for the statistics: a complex pixel's modulus.
template <bool kComplex>
inline float StatisticsValue(const float* p, long i) {
  if constexpr (kComplex)
    return std::sqrt(p[2 * i] * p[2 * i] + p[2 * i + 1] * p[2 * i + 1]);
  else
    return p[i];
}

#ifdef __SSE2__
// BlockSum for the two sums of the statistics, four pixels at a time with the very same
// operations in the same four running sums: (s0, s1) and (s2, s3) in two pairs of doubles. Complex
// pixels give their moduli, sqrt(re·re + im·im) in float as StatisticsValue takes them.
// kDeviation sums the squared float deviations from the mean, else the values themselves (then
// with the extremes; kept per lane, which is the same least and largest).
template <bool kComplex, bool kDeviation>
double BlockSumSSE2(const float* p, long first, long last, double mean, float& least, float& largest) {
  __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
  __m128 lo = _mm_set1_ps(least), hi = _mm_set1_ps(largest);
  const __m128d vMean = _mm_set1_pd(mean);
  const auto term = [&](__m128 pair) {
    const __m128d v = _mm_cvtps_pd(pair);
    if constexpr (kDeviation) {
      const __m128 d = _mm_cvtpd_ps(_mm_sub_pd(v, vMean));
      return _mm_cvtps_pd(_mm_mul_ps(d, d));
    } else {
      return v;
    }
  };
  const auto values = [p](long i) {
    if constexpr (kComplex) {
      const __m128 a = _mm_loadu_ps(p + 2 * i), b = _mm_loadu_ps(p + 2 * i + 4);
      const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
      return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)));
    } else {
      return _mm_loadu_ps(p + i);
    }
  };
  long i = first;
  for (; i + 3 < last; i += 4) {
    const __m128 v = values(i);
    low = _mm_add_pd(low, term(v));
    high = _mm_add_pd(high, term(_mm_movehl_ps(v, v)));
    if constexpr (!kDeviation) {
      lo = _mm_min_ps(v, lo);
      hi = _mm_max_ps(v, hi);
    }
  }
  alignas(16) double sums[4];
  _mm_store_pd(sums, low);
  _mm_store_pd(sums + 2, high);
  alignas(16) float los[4], his[4];
  _mm_store_ps(los, lo);
  _mm_store_ps(his, hi);
  float l = least, h = largest;
  for (int j = 0; j < 4; ++j) {
    l = std::min(l, los[j]);
    h = std::max(h, his[j]);
  }
  for (; i < last; ++i) {
    const float v = StatisticsValue<kComplex>(p, i);
    if constexpr (kDeviation) {
      const auto d = static_cast<float>(v - mean);
      sums[(i - first) & 3] += static_cast<double>(d * d);
    } else {
      sums[(i - first) & 3] += static_cast<double>(v);
      l = std::min(l, v);
      h = std::max(h, v);
    }
  }
  if constexpr (!kDeviation) {
    least = l;
    largest = h;
  }
  return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
#endif

// Σ term(v) over the pixels first … last − 1 in four running sums (elements 4k, 4k + 1, 4k + 2,
// 4k + 3) added in that order at the end: the same for every run, and four times as fast as one
// chain of additions. With kExtremes the least and largest value are kept as well.
template <bool kComplex, bool kExtremes, typename Term>
double BlockSum(const float* p, long first, long last, Term term, float& least, float& largest) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  float lo = least, hi = largest;
  const auto extremes = [&](float v) {
    if constexpr (kExtremes) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  };
  long i = first;
  for (; i + 3 < last; i += 4) {
    const float a = StatisticsValue<kComplex>(p, i), b = StatisticsValue<kComplex>(p, i + 1);
    const float c = StatisticsValue<kComplex>(p, i + 2), d = StatisticsValue<kComplex>(p, i + 3);
    s0 += term(a);
    s1 += term(b);
    s2 += term(c);
    s3 += term(d);
    extremes(a);
    extremes(b);
    extremes(c);
    extremes(d);
  }
  double* sums[4] = {&s0, &s1, &s2, &s3};
  for (; i < last; ++i) {
    const float v = StatisticsValue<kComplex>(p, i);
    *sums[(i - first) & 3] += term(v);
    extremes(v);
  }
  least = lo;
  largest = hi;
  return (s0 + s1) + (s2 + s3);
}

}  // namespace

TPixelStatistics::TPixelStatistics(const TImage& image) {
  if (image.mData->IsEmpty()) return;
  mCount = std::max(0L, std::min(image.mWidth * image.mHeight, image.mData->mCount));
  mPixels = image.mData->mData;
  mComplex = image.mData->mIsComplex;
  mParts.resize(static_cast<std::size_t>(numeric::BlockCount(mCount, kBlock)));
}

void TPixelStatistics::SumBlock(long block) { TakePass(block, false); }

void TPixelStatistics::DeviationBlock(long block) { TakePass(block, true); }

void TPixelStatistics::TakePass(long block, bool deviations) {
  TPart& part = mParts[static_cast<std::size_t>(block)];
  const long first = block * kBlock;
  const long last = std::min(mCount, first + kBlock);
  const float* p = mPixels;
  const double mean = mMean;
#ifdef __SSE2__
  if (deviations)
    part.squares = mComplex ? BlockSumSSE2<true, true>(p, first, last, mean, part.least, part.largest)
                            : BlockSumSSE2<false, true>(p, first, last, mean, part.least, part.largest);
  else
    part.sum = mComplex ? BlockSumSSE2<true, false>(p, first, last, 0.0, part.least, part.largest)
                        : BlockSumSSE2<false, false>(p, first, last, 0.0, part.least, part.largest);
#else
  const auto plain = [](float v) { return static_cast<double>(v); };
  const auto deviation = [mean](float v) {
    const auto d = static_cast<float>(v - mean);
    return static_cast<double>(d * d);
  };
  if (deviations)
    part.squares = mComplex ? BlockSum<true, false>(p, first, last, deviation, part.least, part.largest)
                            : BlockSum<false, false>(p, first, last, deviation, part.least, part.largest);
  else
    part.sum = mComplex ? BlockSum<true, true>(p, first, last, plain, part.least, part.largest)
                        : BlockSum<false, true>(p, first, last, plain, part.least, part.largest);
#endif
}

void TPixelStatistics::StoreMean(TImage& image) {
  image.mMean = 0;
  image.mStandardDeviation = 0;
  image.mMinimum = 1.0e30f;
  image.mMaximum = -1.0e30f;
  if (mCount <= 0) return;
  double sum = 0;
  for (const TPart& part : mParts) {
    sum += part.sum;
    image.mMinimum = std::min(image.mMinimum, part.least);
    image.mMaximum = std::max(image.mMaximum, part.largest);
  }
  mMean = sum / static_cast<double>(mCount);
  image.mMean = mMean;
  if (image.mMean != 0) image.mZeroMean = false;
  image.mData->mMean = image.mMean;
  image.mData->mMin = image.mMinimum;
  image.mData->mMax = image.mMaximum;
}

void TPixelStatistics::StoreDeviation(TImage& image) const {
  if (mCount <= 0) return;
  double squares = 0;
  for (const TPart& part : mParts) squares += part.squares;
  image.mStandardDeviation = std::sqrt(squares / static_cast<double>(mCount));
  image.mData->mStdDev = image.mStandardDeviation;
}

void TImage::SetMeanAndStandardDeviation() {
  TPixelStatistics statistics(*this);
  // Sums are taken per block of pixels and the blocks' sums added in block order, so the result
  // does not depend on the number of cores.
  numeric::ForEachBlock(statistics.Blocks(), 1, [&](long block, long, long) { statistics.SumBlock(block); });
  statistics.StoreMean(*this);
  numeric::ForEachBlock(statistics.Blocks(), 1, [&](long block, long, long) { statistics.DeviationBlock(block); });
  statistics.StoreDeviation(*this);
}
