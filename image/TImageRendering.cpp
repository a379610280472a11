// How an image becomes its 8-bit picture: rendered values, the survey of black and white limits,
// oblique cells, the lookup table, and the operations that re-map a rendered picture.

#include "image/ImageDisplayHooks.h"
#include "image/ImageServices.h"
#include "image/PixelStatistics.h"
#include "image/TDisplaySettings.h"
#include "image/TImage.h"
#include "app/TObjectWindow.h"
#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/Rounding.h"
#include "numeric/WrapIndex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A simulation's display settings, when the image has them, decide its limits, contrast and
// brightness. Returns whether it had them.
bool TakeDisplaySettings(TImage& image) {
  const TDisplaySettings* settings = image.mDisplaySettings;
  if (settings == nullptr) return false;
  image.mFixedLimits = settings->mAutomaticLimits == 0;
  if (image.mFixedLimits) {
    image.mBlackLimit = settings->mBlackLimit;
    image.mWhiteLimit = settings->mWhiteLimit;
  }
  image.mContrast = settings->mContrast;
  image.mBrightness = settings->mBrightness;
  return true;
}

constexpr int kTopGrey = gNumGrays - 1;

// The value of every element as the display shows it: a complex element by the chosen part, a
// real one as it is. The result is real and keeps the storage order of the source.
// Element-wise passes over the display values run in blocks of this many on the helper threads;
// each element's value does not depend on the split. Blocks of 2^14 keep every core busy on the
// 512² spectra that follow a selection.
constexpr long kRenderedValuesPerBlock = 1L << 14;

// v[i] = log(v[i] + add) for every value.
void TakeLogOfRenderedValues(float* v, long count, float add) {
  numeric::ForEachBlock(count, kRenderedValuesPerBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) v[i] = std::log(v[i] + add);
  });
}

// The shown values of the n elements of `data` from element `first` on into out, each v taken as
// log(v + *logAdd) when logAdd is given. Every element's value depends on that element alone.
void ShownValues(const TArray& data, ComplexDisplay display, const float* logAdd, long first, long n, float* out) {
  if (!data.mIsComplex) {
    std::copy(data.mData + first, data.mData + first + n, out);
  } else {
    const float* p = data.mData + 2 * first;
    switch (display) {
      case ComplexDisplay::kModulus:
        for (long i = 0; i < n; ++i) out[i] = std::sqrt(p[2 * i] * p[2 * i] + p[2 * i + 1] * p[2 * i + 1]);
        break;
      case ComplexDisplay::kPhase:
        for (long i = 0; i < n; ++i) out[i] = std::atan2(p[2 * i + 1], p[2 * i]);
        break;
      case ComplexDisplay::kIntensity:
        for (long i = 0; i < n; ++i) out[i] = p[2 * i] * p[2 * i] + p[2 * i + 1] * p[2 * i + 1];
        break;
      case ComplexDisplay::kRealPart:
        for (long i = 0; i < n; ++i) out[i] = p[2 * i];
        break;
      case ComplexDisplay::kImaginaryPart:
        for (long i = 0; i < n; ++i) out[i] = p[2 * i + 1];
        break;
    }
  }
  if (logAdd == nullptr) return;
  const float add = *logAdd;
  for (long i = 0; i < n; ++i) out[i] = std::log(out[i] + add);
}

// A real array of data's size and storage mode for its shown values: `reused` when it is one of
// that size (its values are all written over), else a new one whose values are not set.
std::unique_ptr<TArray> DisplayArrayFor(const TArray& data, std::unique_ptr<TArray> reused) {
  if (!reused || reused->mIsComplex || reused->mBorrowed || reused->mWidth != data.mWidth ||
      reused->mHeight != data.mHeight)
    reused = std::make_unique<TArray>(TArray::Unfilled(data.mWidth, data.mHeight, kRealArray));
  reused->ResetStatistics();
  reused->mStorageMode = data.mStorageMode;
  return reused;
}

// With logAdd, each value v becomes log(v + logAdd) in the same pass (as TakeLogOfRenderedValues
// would take it). Written into `reused` when it fits (DisplayArrayFor).
std::unique_ptr<TArray> RenderedValues(const TArray& data, ComplexDisplay display,
                                       std::optional<float> logAdd = std::nullopt,
                                       std::unique_ptr<TArray> reused = nullptr) {
  // Every value is written below, on the helper threads, which also first touch a new block.
  std::unique_ptr<TArray> result = DisplayArrayFor(data, std::move(reused));
  const float* add = logAdd ? &*logAdd : nullptr;
  float* out = result->mData;
  numeric::ForEachBlock(data.mCount, kRenderedValuesPerBlock, [&](long, long first, long last) {
    ShownValues(data, display, add, first, last - first, out + first);
  });
  return result;
}

// Bilinear interpolation of the four neighbours.
float Bilinear(float p00, float p10, float p01, float p11, float du, float dv) {
  return (1 - dv) * (p00 * (1 - du) + p10 * du) + dv * (p01 * (1 - du) + p11 * du);
}

}  // namespace

platform::Rect TImage::GetImageDisplayRect() const {
  if (!mIsRealSpace || mGamma == 90.0f)
    return platform::MakeRect(0, 0, static_cast<std::int32_t>(mWidth),
                              static_cast<std::int32_t>(mHeight));
  return ShearedExtent();
}

void TImage::GenerateLUT() {
  const float c = static_cast<float>(kTopGrey);
  const float a = mContrast;
  const float b = mBrightness;
  for (int k = 0; k < gNumGrays; ++k) {
    if (a == 0) {
      mLut[static_cast<std::size_t>(k)] = kTopGrey;
      continue;
    }
    const float d = a > 0 ? a * static_cast<float>(k) + (b * (a + 1) - a) * c
                          : a * static_cast<float>(k) + c * b * (1 - a);
    mLut[static_cast<std::size_t>(k)] =
        static_cast<std::int32_t>(numeric::near(c - std::min(c, std::max(0.0f, d))));
  }
}

void TImage::UnsaturatedInterval(float& lo, float& hi) const {
  const float a = mContrast;
  const float b = mBrightness;
  if (a >= 0) {
    const float t = (a + 1) * b;
    hi = std::min(1.0f, (1 - t) / a + 1);
    lo = t - a < 0 ? 1 - t / a : 0.0f;
  } else {
    const float t = (a - 1) * b;
    hi = std::min(1.0f, t / a);
    lo = (1 - a) * b > 1 ? (t + 1) / a : 0.0f;
  }
  if (std::isnan(hi)) hi = 1.0f;
}

namespace {

// Rows per block of the passes over a picture that run on several cores.
constexpr long kRowsPerBlock = 64;
// Rows per block of the mapping to grey levels, whose counts do not depend on the split.
constexpr long kMappedRowsPerBlock = 16;

}  // namespace

namespace {

// The grey level (0 to kTopGrey) and the histogram bin (0 to 31) of each of n values: each value
// normalised, (v − black) / range, held to [low, high] (not a number becomes low), then to
// [0, 1], so that the level is GreyLevel's and the bin HistogramBin's of the held value. Four
// values at a time where the processor offers it, with the very same float operations.
void MapDisplayLevels(const float* values, long n, float black, float range, float low, float high,
                      std::uint8_t* levels, std::uint8_t* bins) {
  long x = 0;
#ifdef __SSE2__
  const __m128 vBlack = _mm_set1_ps(black), vRange = _mm_set1_ps(range);
  const __m128 vLow = _mm_set1_ps(low), vHigh = _mm_set1_ps(high);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const __m128 top = _mm_set1_ps(static_cast<float>(kTopGrey)), half = _mm_set1_ps(0.5f);
  const __m128 binCount = _mm_set1_ps(32.0f);
  const __m128i lastBin = _mm_set1_epi32(31);
  for (; x + 4 <= n; x += 4) {
    __m128 f = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(values + x), vBlack), vRange);
    __m128 keep = _mm_cmpge_ps(f, vLow);
    f = _mm_or_ps(_mm_and_ps(keep, f), _mm_andnot_ps(keep, vLow));
    const __m128 above = _mm_cmpgt_ps(f, vHigh);
    f = _mm_or_ps(_mm_and_ps(above, vHigh), _mm_andnot_ps(above, f));
    f = _mm_and_ps(_mm_cmpgt_ps(f, zero), f);
    keep = _mm_cmplt_ps(f, one);
    f = _mm_or_ps(_mm_and_ps(keep, f), _mm_andnot_ps(keep, one));
    const __m128i level = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(f, top), half));
    __m128i bin = _mm_cvttps_epi32(_mm_mul_ps(f, binCount));
    bin = _mm_add_epi32(bin, _mm_cmpgt_epi32(bin, lastBin));  // 32 (f = 1) becomes 31
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(level, bin), _mm_setzero_si128());
    const std::int32_t levelBytes = _mm_cvtsi128_si32(bytes);
    const std::int32_t binBytes = _mm_cvtsi128_si32(_mm_srli_si128(bytes, 4));
    std::memcpy(levels + x, &levelBytes, 4);
    std::memcpy(bins + x, &binBytes, 4);
  }
#endif
  for (; x < n; ++x) {
    float f = (values[x] - black) / range;
    f = f >= low ? f : low;
    f = f > high ? high : f;
    f = f > 0.0f ? f : 0.0f;
    f = f < 1.0f ? f : 1.0f;
    levels[x] = static_cast<std::uint8_t>(static_cast<int>(static_cast<float>(kTopGrey) * f + 0.5f));
    bins[x] = static_cast<std::uint8_t>(std::min(31, static_cast<int>(32.0f * f)));
  }
}

}  // namespace

void TImage::MapDisplayArray(bool histogramByValue, bool histogramByGrey, bool clampToUnit, float lo, float hi,
                             TPixelStatistics* statistics) {
  const long deviations = statistics != nullptr ? statistics->Blocks() : 0;
  if (mOffscreen == nullptr || mDisplayArray == nullptr || mDisplayArray->IsEmpty()) {
    numeric::ForEachBlock(deviations, 1, [&](long block, long, long) { statistics->DeviationBlock(block); });
    return;
  }
  TIndexedPicture& picture = *mOffscreen;
  const TArray& display = *mDisplayArray;
  const long w = display.mWidth;
  const long h = display.mHeight;
  const long columns = std::min<long>(w, picture.mWidth);
  const long rows = std::min<long>(h, picture.mHeight);
  const float black = mBlackLimit;
  const float range = mWhiteLimit - mBlackLimit;
  const bool flat = range == 0 || !std::isfinite(range);
  const float flatValue = mSignedMap ? 1.0f : 0.0f;
  // A transform is shown with its zero frequency at the centre: picture column x shows element
  // x + w − w/2 of its row up to column w/2, and x − w/2 from there.
  const long shift = mIsRealSpace ? 0 : w / 2;
  // The table's entry and the histogram bin by grey of each grey level.
  const std::array<std::int32_t, 256>& lut = mLut;
  std::array<std::uint8_t, gNumGrays> levelIndex{};
  std::array<std::uint8_t, gNumGrays> levelGreyBin{};
  for (int level = 0; level < gNumGrays; ++level) {
    const std::int32_t index = lut[static_cast<std::size_t>(level)];
    levelIndex[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(index);
    levelGreyBin[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(
        std::clamp<long>(numeric::near(static_cast<float>(kTopGrey - (index & 255)) * 31.0f / kTopGrey), 0, 31));
  }
  const float low = clampToUnit ? 0.0f : lo;
  const float high = clampToUnit ? 1.0f : hi;
  // A flat image maps every value as (flatValue, 1) maps: one value of 1 with no black.
  const float mapBlack = flat ? 0.0f : black;
  const float mapRange = flat ? 1.0f : range;
  const long blocks = numeric::BlockCount(rows, kMappedRowsPerBlock);
  std::vector<std::array<std::int32_t, 32>> histograms(static_cast<std::size_t>(blocks));
  numeric::ForEachBlock(deviations + blocks, 1, [&](long item, long, long) {
    if (item < deviations) {
      statistics->DeviationBlock(item);
      return;
    }
    const long block = item - deviations;
    const long first = block * kMappedRowsPerBlock;
    const long last = std::min(rows, first + kMappedRowsPerBlock);
    // Neighbouring pixels count into four histograms (x mod 4), so that runs of equal bins do not
    // wait on each other; the four are summed after.
    std::array<std::array<std::int32_t, 32>, 4> counts{};
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(columns)), bins(static_cast<std::size_t>(columns));
    const std::vector<float> flatRow(flat ? static_cast<std::size_t>(columns) : 0, flatValue);
    for (long y = first; y < last; ++y) {
      std::uint8_t* out = picture.Row(static_cast<std::int32_t>(y));
      const float* values = display.mData + (mIsRealSpace ? y : numeric::WrapIndex(y - h / 2, h)) * w;
      if (flat) {
        MapDisplayLevels(flatRow.data(), columns, mapBlack, mapRange, low, high, levels.data(), bins.data());
      } else {
        // The levels of each value do not depend on its neighbours: the two parts of a row are
        // mapped where they lie.
        const long head = std::min(shift, columns);
        MapDisplayLevels(values + w - shift, head, mapBlack, mapRange, low, high, levels.data(), bins.data());
        MapDisplayLevels(values, columns - head, mapBlack, mapRange, low, high, levels.data() + head,
                         bins.data() + head);
      }
      const std::uint8_t* level = levels.data();
      const std::uint8_t* bin = bins.data();
      if (histogramByValue && !histogramByGrey) {
        long x = 0;
        for (; x + 4 <= columns; x += 4)
          for (std::size_t j = 0; j < 4; ++j) {
            out[x + static_cast<long>(j)] = levelIndex[level[x + static_cast<long>(j)]];
            ++counts[j][bin[x + static_cast<long>(j)]];
          }
        for (; x < columns; ++x) {
          out[x] = levelIndex[level[x]];
          ++counts[static_cast<std::size_t>(x & 3)][bin[x]];
        }
        continue;
      }
      for (long x = 0; x < columns; ++x) out[x] = levelIndex[level[x]];
      if (histogramByValue)
        for (long x = 0; x < columns; ++x) ++counts[static_cast<std::size_t>(x & 3)][bin[x]];
      if (histogramByGrey)
        for (long x = 0; x < columns; ++x) ++counts[static_cast<std::size_t>(x & 3)][levelGreyBin[level[x]]];
    }
    std::array<std::int32_t, 32>& histogram = histograms[static_cast<std::size_t>(block)];
    for (std::size_t b = 0; b < histogram.size(); ++b)
      histogram[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
  });
  if (histogramByValue || histogramByGrey)
    for (const auto& histogram : histograms)
      for (std::size_t b = 0; b < histogram.size(); ++b) mDisplayHistogram[b] += histogram[b];
}

namespace {

// The statistics of the pixels, and the automatic switch to a logarithmic display of huge
// ranges (never switched off here).
void TakeStatistics(TImage& image, bool autoLog) {
  image.SetMeanAndStandardDeviation();
  if (autoLog && image.mMaximum - image.mMinimum > 1.0e6f) image.mLogDisplay = true;
  image.mData->ResetStatistics();
}

void ReplaceDisplayArray(TImage& image, TArray* array, bool owned) {
  if (image.mOwnsDisplayArray) delete image.mDisplayArray;
  image.mDisplayArray = array;
  image.mOwnsDisplayArray = owned;
}

// Whether the picture shows the pixels as they are: real, in real space, linear.
bool ShownAsStored(const TImage& image) { return image.mIsRealSpace && !image.mLogDisplay && !image.mData->mIsComplex; }

// The values the picture shows, converted from the pixels: a complex image's shown part, and the
// logarithm of a logarithmic display. For an image that is not ShownAsStored. Written into
// `reused` when it fits (DisplayArrayFor).
std::unique_ptr<TArray> ConvertedForDisplay(const TImage& image, std::unique_ptr<TArray> reused = nullptr) {
  // A transform's logarithm is taken in the pass that renders its values.
  const bool logOfTransform = !image.mIsRealSpace && image.mLogDisplay;
  std::unique_ptr<TArray> copy = RenderedValues(*image.mData, image.mComplexDisplay,
                                                logOfTransform ? std::optional<float>(1.0f) : std::nullopt,
                                                std::move(reused));
  if (image.mIsRealSpace && image.mLogDisplay) {
    float* v = copy->mData;
    const float least = *std::min_element(v, v + copy->mCount);
    const float add = least < 0 ? 1 - least : (least == 0 ? 1.0f : 0.0f);
    TakeLogOfRenderedValues(v, copy->mCount, add);
  }
  return copy;
}

// The image's own display array, taken from it (none when the image does not own one).
std::unique_ptr<TArray> TakeOwnDisplayArray(TImage& image) {
  std::unique_ptr<TArray> own(image.mOwnsDisplayArray ? image.mDisplayArray : nullptr);
  image.mDisplayArray = nullptr;
  image.mOwnsDisplayArray = false;
  return own;
}

// The display array: the pixels themselves when they are shown as they are, else a converted
// copy owned by the image (in the block of the one it had, when that fits). False, and said,
// for an image without pixels.
bool MakeDisplayArray(TImage& image) {
  std::unique_ptr<TArray> own = TakeOwnDisplayArray(image);
  if (ShownAsStored(image)) {
    image.mDisplayArray = image.mData.get();
    return true;
  }
  if (image.mData->IsEmpty()) {
    PutMessage("Memory Allocation Error");
    return false;
  }
  ReplaceDisplayArray(image, ConvertedForDisplay(image, std::move(own)).release(), true);
  return true;
}

// Survey of a transform, stored with its zero frequency at element (0, 0): the mean m and the
// spread σ of the values above 0.01, the largest value apart from the zero frequency (which
// would swamp the white limit) and the least. The default limits put black at m − 3σ, at the
// foot of the diffuse background, and white at the strongest reflection, so that the background
// shows as a dim grey with the lattice's spots bright on it; the entire-image pair keeps the
// brighter black m + 0.2 (largest − m), which leaves only the spots.
//
// Each block of rows sums its own values in one chain, row after row; the blocks are combined
// in their order, so the limits are the same on any number of cores.
struct TTransformSurvey {
  double sum = 0, squares = 0;
  long n = 0;
  float largest = -1e25f, least = 1e25f;

  // Takes in the next row of W values; the zero frequency's row leaves its first value out of
  // the largest.
  void AddRow(const float* row, long W, bool zeroFrequencyRow) {
    double s = sum, q = squares;
    long count = n;
    float lo = least;
    // A value of 0.01 or less (or not a number) adds +0, which leaves the sums as they are: they
    // start at +0 and only grow. The +0 is the value's bits cleared, not a branch, which the
    // background of a spectrum would take at random.
    const auto take = [&](float v) {
      const bool counted = v > 0.01f;
      const double d = std::bit_cast<double>(std::bit_cast<std::uint64_t>(static_cast<double>(v)) &
                                             (std::uint64_t{0} - static_cast<std::uint64_t>(counted)));
      s += d;
      q += d * d;
      count += counted ? 1 : 0;
      lo = std::min(lo, v);
    };
    long x = 0;
    if (zeroFrequencyRow && W > 0) take(row[x++]);
    float hi = largest;
    for (; x < W; ++x) {
      take(row[x]);
      hi = std::max(hi, row[x]);
    }
    sum = s;
    squares = q;
    n = count;
    largest = hi;
    least = lo;
  }

  // The blocks' sums, in block order.
  void Add(const TTransformSurvey& part) {
    sum += part.sum;
    squares += part.squares;
    n += part.n;
    largest = std::max(largest, part.largest);
    least = std::min(least, part.least);
  }
};

// The survey range and extremes of a transform of W × H elements from its blocks' sums.
void ChooseTransformRange(TImage& image, const std::vector<TTransformSurvey>& parts, long W, long H) {
  TTransformSurvey total;
  for (const TTransformSurvey& part : parts) total.Add(part);
  const double mean = total.n > 0 ? total.sum / static_cast<double>(total.n) : 0.0;
  const double spread =
      total.n > 0 ? std::sqrt(std::max(0.0, total.squares / static_cast<double>(total.n) - mean * mean)) : 0.0;
  // A transform of one element has nothing but its zero frequency.
  const float largest = W * H > 1 ? total.largest : total.least;
  const auto m = static_cast<float>(mean);
  const float black = std::min(largest, std::max(total.least, static_cast<float>(mean - 3 * spread)));
  image.mDisplayRange = {black, largest, m + 0.2f * (largest - m), largest};
  image.mMinimum = total.least;
  image.mMaximum = largest;
}

// The display array of a transform and its survey, in one pass: each block of rows is converted
// (ConvertedForDisplay) and then surveyed while it is in the cache. With statistics, their first
// pass runs in the same loop and their mean is stored before the survey's extremes. False, and
// said, for an image without pixels.
bool MakeTransformDisplayArray(TImage& image, TPixelStatistics* statistics) {
  const TArray& data = *image.mData;
  std::unique_ptr<TArray> own = TakeOwnDisplayArray(image);
  if (data.IsEmpty()) {
    if (statistics != nullptr) statistics->StoreMean(image);
    PutMessage("Memory Allocation Error");
    return false;
  }
  std::unique_ptr<TArray> display = DisplayArrayFor(data, std::move(own));
  const long W = data.mWidth;
  const long H = data.mHeight;
  const float logAdd = 1.0f;
  const float* add = image.mLogDisplay ? &logAdd : nullptr;
  float* out = display->mData;
  std::vector<TTransformSurvey> parts(static_cast<std::size_t>(numeric::BlockCount(H, kRowsPerBlock)));
  const long sums = statistics != nullptr ? statistics->Blocks() : 0;
  numeric::ForEachBlock(sums + static_cast<long>(parts.size()), 1, [&](long item, long, long) {
    if (item < sums) {
      statistics->SumBlock(item);
      return;
    }
    const long block = item - sums;
    TTransformSurvey& part = parts[static_cast<std::size_t>(block)];
    for (long y = block * kRowsPerBlock; y < std::min(H, (block + 1) * kRowsPerBlock); ++y) {
      float* row = out + y * W;
      ShownValues(data, image.mComplexDisplay, add, y * W, W, row);
      part.AddRow(row, W, y == 0);
    }
  });
  if (statistics != nullptr) statistics->StoreMean(image);
  ReplaceDisplayArray(image, display.release(), true);
  ChooseTransformRange(image, parts, W, H);
  return true;
}

// Survey of a logarithmic real-space display (a centred power spectrum): the means of the values
// above 0.01 over the whole image and over the cross-hair (the middle row and column), the
// largest value apart from the middle element (the spectrum's zero frequency, which would swamp
// the white limit) and the least.
void SurveyLogarithmicRange(TImage& image) {
  const TArray& display = *image.mDisplayArray;
  const float* d = display.mData;
  const long W = display.mWidth;
  const long H = display.mHeight;
  const long cr = H / 2;
  const long cc = W / 2;
  // Each block of rows sums its own values; the blocks are combined in their order, so the
  // limits are the same on any number of cores.
  struct TSurveySums {
    double all = 0, cross = 0;
    long nAll = 0, nCross = 0;
    float largest = -1e25f, least = 1e25f;
  };
  std::vector<TSurveySums> parts(static_cast<std::size_t>(numeric::BlockCount(H, kRowsPerBlock)));
  numeric::ForEachBlock(H, kRowsPerBlock, [&](long block, long first, long last) {
    TSurveySums& part = parts[static_cast<std::size_t>(block)];
    for (long y = first; y < last; ++y) {
      const float* row = d + y * W;
      double sum = 0;
      long n = 0;
      float largest = part.largest, least = part.least;
      for (long x = 0; x < W; ++x) {
        const float v = row[x];
        if (v > 0.01f) {
          sum += v;
          ++n;
        }
        largest = std::max(largest, v);
        least = std::min(least, v);
      }
      if (y == cr) {
        largest = part.largest;
        for (long x = 0; x < W; ++x)
          if (x != cc) largest = std::max(largest, row[x]);
        part.cross += sum;
        part.nCross += n;
      } else if (cc < W && row[cc] > 0.01f) {
        part.cross += row[cc];
        ++part.nCross;
      }
      part.all += sum;
      part.nAll += n;
      part.largest = largest;
      part.least = least;
    }
  });
  TSurveySums total;
  for (const TSurveySums& part : parts) {
    total.all += part.all;
    total.cross += part.cross;
    total.nAll += part.nAll;
    total.nCross += part.nCross;
    total.largest = std::max(total.largest, part.largest);
    total.least = std::min(total.least, part.least);
  }
  const auto meanAll = static_cast<float>(total.nAll > 0 ? total.all / static_cast<double>(total.nAll) : 0.0);
  const auto meanCross = static_cast<float>(total.nCross > 0 ? total.cross / static_cast<double>(total.nCross) : 0.0);
  image.mDisplayRange = {meanCross, total.largest, meanAll + 0.2f * (total.largest - meanAll), total.largest};
  image.mMinimum = total.least;
  image.mMaximum = total.largest;
}

// Survey of a linear real-space display, after the statistics were taken: the extremes of the
// cross-hair (the middle row and column) and of the whole image. Each block of rows finds its
// own, and minima and maxima do not depend on the order. The statistics just taken over these
// very pixels already hold the whole image's.
void SurveyLinearRange(TImage& image) {
  const TArray& display = *image.mDisplayArray;
  const float* d = display.mData;
  const long W = display.mWidth;
  const long H = display.mHeight;
  const long cr = H / 2;
  const long cc = W / 2;
  image.mDisplayRange = {1e25f, -1e25f, 1e25f, -1e25f};
  const bool known = image.mDisplayArray == image.mData.get() && image.mWidth * image.mHeight == W * H &&
                     image.mMinimum <= image.mMaximum && image.mMaximum < 1e25f && image.mMinimum > -1e25f;
  // Known extremes leave only the middle row and column, read here on this thread.
  const long blocks = known ? 1 : numeric::BlockCount(H, kRowsPerBlock);
  std::vector<std::array<float, 4>> ranges(static_cast<std::size_t>(blocks), image.mDisplayRange);
  const auto survey = [&](long block, long first, long last) {
    std::array<float, 4>& r = ranges[static_cast<std::size_t>(block)];
    for (long y = first; y < last; ++y) {
      const float* row = d + y * W;
      if (!known) {
        float least = r[2], largest = r[3];
        for (long x = 0; x < W; ++x) {
          least = std::min(least, row[x]);
          largest = std::max(largest, row[x]);
        }
        r[2] = least;
        r[3] = largest;
      }
      if (y == cr) {
        for (long x = 0; x < W; ++x) {
          r[0] = std::min(r[0], row[x]);
          r[1] = std::max(r[1], row[x]);
        }
      } else if (cc < W) {
        r[0] = std::min(r[0], row[cc]);
        r[1] = std::max(r[1], row[cc]);
      }
    }
  };
  if (known) {
    survey(0, 0, H);
    image.mDisplayRange[2] = image.mMinimum;
    image.mDisplayRange[3] = image.mMaximum;
  } else {
    numeric::ForEachBlock(H, kRowsPerBlock, survey);
  }
  std::array<float, 4>& range = image.mDisplayRange;
  for (const std::array<float, 4>& r : ranges) {
    range[0] = std::min(range[0], r[0]);
    range[1] = std::max(range[1], r[1]);
    range[2] = std::min(range[2], r[2]);
    range[3] = std::max(range[3], r[3]);
  }
  image.mMinimum = range[2];
  image.mMaximum = range[3];
}

// The limits of the survey mode; a flat cross-hair switches the image to the entire-image survey.
void ChooseSurveyedLimits(TImage& image) {
  const std::array<float, 4>& range = image.mDisplayRange;
  const bool entire = image.mSurveyMode == SurveyMode::kEntireImage;
  image.mBlackLimit = range[entire ? 2 : 0];
  image.mWhiteLimit = range[entire ? 3 : 1];
  if (image.mWhiteLimit - image.mBlackLimit < 0.0001f && !entire && range[3] - range[2] > 0.001f) {
    image.mBlackLimit = range[2];
    image.mWhiteLimit = range[3];
    image.mSurveyMode = SurveyMode::kEntireImage;
  }
}

// A flat image (in either space) has one grey: black, or white for a signed map.
void FillFlatPicture(TImage& image) {
  TIndexedPicture& picture = *image.mOffscreen;
  const long W = image.mData->mWidth;
  const long H = image.mData->mHeight;
  const auto index = static_cast<std::uint8_t>(image.mLut[image.mSignedMap ? kTopGrey : 0]);
  const std::int32_t w = std::min<std::int32_t>(picture.mWidth, static_cast<std::int32_t>(W));
  const std::int32_t h = std::min<std::int32_t>(picture.mHeight, static_cast<std::int32_t>(H));
  for (std::int32_t y = 0; y < h; ++y) std::fill(picture.Row(y), picture.Row(y) + w, index);
  image.mDisplayHistogram[0] += static_cast<std::int32_t>(W * H);
}

// The display array of an oblique cell: the display rectangle's size, every value `fill` until
// the resampling sets it.
std::unique_ptr<TArray> FilledDisplayArray(const platform::Rect& bounds, float fill) {
  auto array = std::make_unique<TArray>(bounds.Width(), bounds.Height(), kRealArray);
  std::fill(array->mData, array->mData + array->mCount, fill);
  return array;
}

// The value at (u, v) from the element (iu, iv) below it and its three neighbours, read by `at`.
template <typename At>
float Interpolated(const At& at, float u, float v, long iu, long iv) {
  return Bilinear(at(iu, iv), at(iu + 1, iv), at(iu, iv + 1), at(iu + 1, iv + 1), u - static_cast<float>(iu),
                  v - static_cast<float>(iv));
}

// An oblique real-space cell resampled into its parallelogram; outside it the maximum, shown at
// the white end.
std::unique_ptr<TArray> ShearedRealSpaceCell(const TImage& image, const platform::Rect& bounds) {
  const float maximum = image.mMaximum;
  std::unique_ptr<TArray> sheared = FilledDisplayArray(bounds, maximum);
  const long W = image.mData->mWidth;
  const long H = image.mData->mHeight;
  const float* src = image.mDisplayArray->mData;
  float g = image.mGamma;
  DegreeToRad(&g);
  const float s = std::sin(g);
  const float c = std::cos(g);
  const float o = image.mGamma <= 90.0f ? 0.0f : -static_cast<float>(H) * c;
  auto at = [&](long u, long v) { return u < 0 || v < 0 || u >= W || v >= H ? maximum : src[u + v * W]; };
  for (long y = 0; y < sheared->mHeight; ++y) {
    const float v = static_cast<float>(y) / s;
    for (long x = 0; x < sheared->mWidth; ++x) {
      const float u = static_cast<float>(x) - (c / s) * static_cast<float>(y) - o;
      const auto iu = static_cast<long>(std::floor(u));
      const auto iv = static_cast<long>(std::floor(v));
      if (iv + 1 < 0 || iv + 1 > H || iu + 1 < 0 || iu + 1 > W) continue;
      sheared->mData[x + y * sheared->mWidth] =
          std::clamp(Interpolated(at, u, v, iu, iv), image.mBlackLimit, image.mWhiteLimit);
    }
  }
  return sheared;
}

// The transform of an oblique cell sheared about its zero frequency; what falls outside the
// transform keeps the black limit.
std::unique_ptr<TArray> ShearedTransformCell(const TImage& image, const platform::Rect& bounds) {
  std::unique_ptr<TArray> sheared = FilledDisplayArray(bounds, image.mBlackLimit);
  const long W = image.mData->mWidth;
  const long H = image.mData->mHeight;
  const float* src = image.mDisplayArray->mData;
  float alpha = 90.0f - image.mGamma;
  DegreeToRad(&alpha);
  const float C = std::cos(alpha);
  const float S = std::sin(alpha);
  auto at = [&](long h, long k) { return src[numeric::WrapIndex(h, W) + numeric::WrapIndex(k, H) * W]; };
  for (long y = 0; y < sheared->mHeight; ++y)
    for (long x = 0; x < sheared->mWidth; ++x) {
      const long h = x - W / 2;
      const long k = y - H / 2;
      const float u = static_cast<float>(h) / C;
      const float v =
          static_cast<float>(k) - static_cast<float>(h) * (S / C) * (static_cast<float>(H) / static_cast<float>(W));
      const auto iu = static_cast<long>(std::floor(u));
      const auto iv = static_cast<long>(std::floor(v));
      if (iu < -W / 2 || iu + 1 > W / 2 || iv < -H / 2 || iv + 1 > H / 2) continue;
      sheared
          ->mData[numeric::WrapIndex(h, sheared->mWidth) + numeric::WrapIndex(k, sheared->mHeight) * sheared->mWidth] =
          std::clamp(Interpolated(at, u, v, iu, iv), image.mBlackLimit, image.mWhiteLimit);
    }
  sheared->mStorageMode = kReciprocalSpaceStorage;
  return sheared;
}

}  // namespace

void TImage::CreateGWorld(bool recompute, bool autoLog) {
  // A transform's statistics are taken in the loops that render it, unless they may first switch
  // its logarithmic display on: their first pass beside the values and the survey, their second
  // beside the mapping to grey levels. The figures are the same bits either way.
  std::optional<TPixelStatistics> alongside;
  if (recompute && !mIsRealSpace && (mLogDisplay || !autoLog))
    alongside.emplace(*this);
  else if (recompute)
    TakeStatistics(*this, autoLog);
  TPixelStatistics* statistics = alongside ? &*alongside : nullptr;
  const bool secondPassTaken = RenderPicture(recompute, statistics);
  if (statistics == nullptr) return;
  if (!secondPassTaken)
    numeric::ForEachBlock(statistics->Blocks(), 1, [&](long block, long, long) { statistics->DeviationBlock(block); });
  statistics->StoreDeviation(*this);
  mData->ResetStatistics();
}

bool TImage::RenderPicture(bool recompute, TPixelStatistics* statistics) {
  // A transform's values are surveyed in the pass that makes them.
  if (!mIsRealSpace) {
    if (!MakeTransformDisplayArray(*this, statistics)) return false;
  } else {
    if (!MakeDisplayArray(*this)) return false;
    // The previous survey stands for a linear display that is not recomputed.
    if (mLogDisplay)
      SurveyLogarithmicRange(*this);
    else if (recompute)
      SurveyLinearRange(*this);
  }
  if (!mFixedLimits) ChooseSurveyedLimits(*this);
  // One picture of the same size is drawn over again: every pixel is mapped below.
  const platform::Rect bounds = GetImageDisplayRect();
  if (!mOffscreen || mOffscreen->mWidth != bounds.Width() || mOffscreen->mHeight != bounds.Height())
    mOffscreen = std::make_unique<TIndexedPicture>(bounds.Width(), bounds.Height());
  TakeDisplaySettings(*this);
  GenerateLUT();
  float lo = 0, hi = 1;
  UnsaturatedInterval(lo, hi);
  // The histogram counts this rendering only.
  mDisplayHistogram.fill(0);
  const float range = mWhiteLimit - mBlackLimit;
  if (range == 0 || !std::isfinite(range)) {
    FillFlatPicture(*this);
    return false;
  }
  if (mGamma != 90.0f) {
    std::unique_ptr<TArray> sheared =
        mIsRealSpace ? ShearedRealSpaceCell(*this, bounds) : ShearedTransformCell(*this, bounds);
    ReplaceDisplayArray(*this, sheared.release(), true);
  }
  const bool neutral = mContrast == 1.0f && mBrightness == 0.5f;
  if (mFixedLimits)
    MapDisplayArray(true, false, true, 0, 1, statistics);
  else
    MapDisplayArray(true, false, false, neutral ? 0.0f : lo,
                    neutral ? std::numeric_limits<float>::infinity() : hi, statistics);
  if (!mFixedLimits && mDisplaySettings != nullptr) {
    mDisplaySettings->mBlackLimit = mBlackLimit;
    mDisplaySettings->mWhiteLimit = mWhiteLimit;
  }
  return true;
}

std::pair<float, float> TImage::ShownValueRange() const {
  if (mData == nullptr || mData->IsEmpty()) return {0.0f, 0.0f};
  // The display array holds these values, unless an oblique cell was resampled into it.
  std::unique_ptr<TArray> converted;
  const TArray* values = mDisplayArray;
  if (values == nullptr || mGamma != 90.0f) {
    if (!ShownAsStored(*this)) converted = ConvertedForDisplay(*this);
    values = converted != nullptr ? converted.get() : mData.get();
  }
  float least = std::numeric_limits<float>::infinity(), largest = -least;
  for (long i = 0; i < values->mCount; ++i) {
    const float v = values->mData[i];
    if (v < least) least = v;
    if (v > largest) largest = v;
  }
  if (!(least <= largest)) return {0.0f, 0.0f};
  return {least, largest};
}

void TImage::Update(bool recompute) {
  const long w = mData->mWidth;
  const long h = mData->mHeight;
  if (w != mWidth || h != mHeight) {
    mWidth = w;
    mHeight = h;
    SetObjectRect(ShearedExtent());
    mSizeChanged = true;
  }
  // The picture is rendered again in place (CreateGWorld keeps one of the right size).
  if (mOffscreen != nullptr) CreateGWorld(recompute, false);
}

// ---- Lookup table, contrast and brightness ----------------------------------------------------

void TImage::UpdateLUT(float contrast, float brightness, float black, float white) {
  mContrast = contrast;
  mBrightness = brightness;
  mBlackLimit = black;
  mWhiteLimit = white;
  if (mOffscreen == nullptr) CreateGWorld(true, true);
  GenerateLUT();
  mDisplayHistogram.fill(0);
  MapDisplayArray(false, true, true, 0, 1);
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mWindow != nullptr)
    redraw(*this);
}

void TImage::ApplyLUT() {
  if (mOffscreen == nullptr) CreateGWorld(true, true);
  MapDisplayArray(false, false, true, 0, 1);
  if (const auto& redraw = ImageDisplayHooks().updateWindow; redraw && mWindow != nullptr)
    redraw(*this);
}

void TImage::SetBlackAndWhiteLimits(float black, float white) {
  mFixedLimits = true;
  mBlackLimit = black;
  mWhiteLimit = white;
}

namespace {

// The shown level H of a normalised value G for a table that is not neutral.
float ShownLevel(float g, float contrast, float brightness, float lo, float hi) {
  g = std::clamp(g, lo, std::max(lo, hi));
  float h = contrast >= 0 ? (g - 1) * contrast + (contrast + 1) * brightness
                          : g * contrast + (1 - contrast) * brightness;
  if (h < lo) h = 0;
  if (h > hi) h = 1;
  return h;
}

// The real value of pixel i (the real part of a complex pixel).
float RealValue(const TArray& data, long i) {
  return data.mIsComplex ? data.mData[2 * i] : data.mData[i];
}

}  // namespace

void TImage::SetContrastAndBrightness(float contrast, float brightness) {
  mContrast = contrast;
  mBrightness = brightness;
  if (mOffscreen == nullptr) return;
  float lo = 0, hi = 1;
  UnsaturatedInterval(lo, hi);
  const bool neutral = contrast == 1.0f && brightness == 0.5f;
  const float range = mMaximum - mMinimum;
  // Rows of an oblique cell are shifted along the cell edge, not resampled.
  float cs = 0, sn = 1;
  if (mGamma != 90.0f) {
    float g = mGamma > 90.0f ? 180.0f - mGamma : mGamma;
    DegreeToRad(&g);
    cs = std::cos(g);
    sn = std::sin(g);
  }
  TIndexedPicture& picture = *mOffscreen;
  for (long r = 0; r < mHeight && r < mData->mHeight; ++r) {
    const long p = mGamma < 90.0f || mGamma == 90.0f ? r : mHeight - r - 1;
    const auto row = static_cast<std::int32_t>(static_cast<float>(p) * sn + 0.5f);
    const auto column = static_cast<std::int32_t>(static_cast<float>(p) * cs + 0.5f);
    if (row < 0 || row >= picture.mHeight) continue;
    for (long x = 0; x < mWidth && x < mData->mWidth; ++x) {
      const std::int32_t px = column + static_cast<std::int32_t>(x);
      if (px < 0 || px >= picture.mWidth) break;
      const float g = range != 0 ? (RealValue(*mData, x + r * mData->mWidth) - mMinimum) / range : 0;
      const float level = neutral ? std::clamp(g, 0.0f, 1.0f)
                                  : std::clamp(ShownLevel(g, contrast, brightness, lo, hi), 0.0f, 1.0f);
      picture.Row(row)[px] = static_cast<std::uint8_t>(static_cast<int>(kTopGrey - kTopGrey * level));
    }
  }
  mBlackLimit = mMinimum;
  mWhiteLimit = mMaximum;
}

void TImage::SetGrayScaleContrast(long levels) {
  const long n = std::min(mWidth * mHeight, mData->mCount);
  if (n <= 0) return;
  float* p = mData->mData;
  const long step = mData->mIsComplex ? 2 : 1;
  float least = p[0], largest = p[0];
  double sum = 0;
  for (long i = 0; i < n; ++i) {
    const float v = p[i * step];
    least = std::min(least, v);
    largest = std::max(largest, v);
    sum += v;
  }
  mMinimum = least;
  mMaximum = largest;
  mMean = sum / static_cast<double>(n);
  float base = mMinimum;
  if (mLogDisplay) {
    base = static_cast<float>(mMean);
    mMinimum = base;
  }
  const float range = mMaximum - base;
  if (!TakeDisplaySettings(*this) && !mFixedLimits) {
    mBlackLimit = base;
    mWhiteLimit = mMaximum;
  }
  float lo = 0, hi = 1;
  UnsaturatedInterval(lo, hi);
  const bool neutral = mContrast == 1.0f && mBrightness == 0.5f;
  const auto scale = static_cast<float>(levels);
  if (mFixedLimits) {
    const float limits = mWhiteLimit - mBlackLimit;
    for (long i = 0; i < n; ++i) {
      float& v = p[i * step];
      // Equal limits leave nothing to scale: every value shows as the black end.
      v = limits != 0 ? scale * std::clamp((v - mBlackLimit) / limits, 0.0f, 1.0f) : 0.0f;
    }
    mData->ResetStatistics();
    return;
  }
  for (long i = 0; i < n; ++i) {
    float& v = p[i * step];
    // A flat image has no range to spread: it becomes 0 rather than 0/0.
    if (range == 0 || !(v >= base))
      v = 0;
    else if (neutral)
      v = scale * (v - base) / range;
    else
      v = scale * ShownLevel((v - base) / range, mContrast, mBrightness, lo, hi);
  }
  mData->ResetStatistics();
  mBlackLimit = base;
  mWhiteLimit = mMaximum;
  if (mDisplaySettings != nullptr) {
    mDisplaySettings->mBlackLimit = mBlackLimit;
    mDisplaySettings->mWhiteLimit = mWhiteLimit;
  }
}

std::unique_ptr<TImage> TImage::Histogram(long n, float low, float high) const {
  if (low == -1.0f && high == -1.0f) {
    low = mData->CMin().re;
    high = mData->CMax().re;
  }
  // A bin width of 0 or less counts nothing meaningful.
  if (n < 2 || !(high > low)) {
    PutMessage("The histogram needs at least two bins and a range of values");
    return nullptr;
  }
  auto result = std::make_unique<TImage>(n + 1, 1, nullptr, 90.0f, ImageDataType::kFloat32);
  const float width = (high - low) / static_cast<float>(n - 1);
  float* bins = result->mData->mData;
  const long step = mData->mIsComplex ? 2 : 1;
  for (long i = 0; i < mData->mCount; ++i) {
    const float v = mData->mData[i * step];
    if (!(v >= low && v <= high)) continue;
    const auto bin = static_cast<long>((v - low) / width);
    if (bin <= n) bins[bin] += 1.0f;
  }
  return result;
}
