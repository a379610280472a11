/*
 * Rewrites the grey values of the work image in place and copies the result to a display image
 * when one is given. Exec works in two passes, first a raw value per pixel and then a linear
 * stretch, because the stretch needs the extremes of the whole image. DefaultBrightness and
 * GreyRange read the image without changing it.
 */
#include "latticeimage/NVFilter.h"

#include "latticeimage/NVImage.h"
#include "latticeimage/NuvarReport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Each pixel halves the weight of those before it, so the last ones count most. Starting at 100,
// the values 100, 200 and 50 lead to 100, 150 and 100; halves are cut off.
int NVFilter::DefaultBrightness(const NVImage& image) {
  if (!image.IsValid()) return 0;
  int b = image.At(0, 0);
  for (int x = 0; x < image.GetSizeX(); ++x)
    for (int y = 0; y < image.GetSizeY(); ++y) b = (b + image.At(x, y)) / 2;
  return b;
}

std::pair<int, int> NVFilter::GreyRange(const NVImage& image) {
  if (!image.IsValid()) return {0, 0};
  const std::uint8_t* p = image.GetPointer();
  const auto [lo, hi] = std::minmax_element(p, p + static_cast<long>(image.GetSizeX()) * image.GetSizeY());
  return {*lo, *hi};
}

void NVFilter::Exec(NVImage& image, float* display, int kind, const TFilterSettings& settings) const {
  NuvarReport("FilterExec: %i\n", kind);
  if (!image.IsValid()) return;
  if (kind == 2) NuvarReport("pos=%f  neg=%f\n", settings.positive, settings.negative);
  if (kind == 4) {
    const auto [lo, hi] = GreyRange(image);
    NuvarReport("Actual min and max: %d and %d\n", lo, hi);
  }
  const long count = static_cast<long>(image.GetSizeX()) * image.GetSizeY();
  std::uint8_t* p = image.GetPointer();
  // 64 bits are needed in the second pass: a span of the full 32-bit range times 255 is about
  // 1.1e12.
  std::vector<std::int64_t> raw(static_cast<std::size_t>(count));
  // Raw values beyond the 32-bit range (tiny amplification factors) are held at its ends.
  const auto whole = [](double v) {
    // Converting NaN to an integer is undefined. It can arise in kind 2 from 0/0, when c and a
    // divisor are both 0.
    if (std::isnan(v)) return std::int64_t{0};
    return static_cast<std::int64_t>(std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
  };
  for (long i = 0; i < count; ++i) {
    const double c = p[i];
    double d = c;
    switch (kind) {
      // Black and white both give 65025 and mid grey 127 gives 32513, so after the stretch both
      // ends are white and the middle is black.
      case 0: d = (255 - c) * (255 - c) + c * c; break;
      case 1: d = c * c; break;
      case 2: d = 100000.0 * std::exp(c / settings.positive) + 100000.0 * std::exp((255 - c) / settings.negative); break;
      case 3: d = std::clamp(c + settings.offset, 0.0, 255.0); break;
      case 4: d = std::clamp((c - 127) * settings.factor + 127, 0.0, 255.0); break;
      default: break;
    }
    raw[static_cast<std::size_t>(i)] = whole(d);
  }
  const auto [lo, hi] = std::minmax_element(raw.begin(), raw.end());
  const std::int64_t dmin = *lo, dmax = *hi;
  NuvarReport("FilterExec: min=%i  max=%i\n", static_cast<int>(dmin), static_cast<int>(dmax));
  for (long i = 0; i < count; ++i) {
    // With extremes 32513 and 65025 a raw value of 49000 becomes 16487 · 255 / 32512 = 129. An
    // image of one raw value turns to 0 throughout, which also avoids dividing by 0.
    const std::int64_t v = dmax == dmin ? 0 : (raw[static_cast<std::size_t>(i)] - dmin) * 255 / (dmax - dmin);
    p[i] = static_cast<std::uint8_t>(v);
    if (display) display[i] = static_cast<float>(v);
  }
}

// No stretch follows, so a second call restores the image.
void NVFilter::Negative(NVImage& image, float* display) const {
  const long count = static_cast<long>(image.GetSizeX()) * image.GetSizeY();
  std::uint8_t* p = image.GetPointer();
  for (long i = 0; i < count; ++i) {
    p[i] = static_cast<std::uint8_t>(255 - p[i]);
    if (display) display[i] = p[i];
  }
}
