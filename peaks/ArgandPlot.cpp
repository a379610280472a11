/*
 * Formats the complex value at each peak as text, either as amplitude and phase or as real and
 * imaginary parts averaged over a disc. Positions are rounded by NearestPixel and read through
 * ComplexAt, which handles real-space edges and the wrapping of transforms for both functions. The
 * image has to hold complex data, since elements are read as pairs of floats.
 */
#include "peaks/ArgandPlot.h"

#include "image/TImage.h"
#include "numeric/TArray.h"
#include "peaks/TPeakList.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The complex value at pixel (i, j); false for a pixel outside a real-space image.
bool ComplexAt(const TImage& image, long i, long j, float& re, float& im) {
  const TArray& a = *image.mData;
  const float* c = nullptr;
  if (image.mIsRealSpace) {
    if (i < 0 || j < 0 || i >= a.mWidth || j >= a.mHeight) return false;
    // The parts are interleaved, hence the factor 2: pixel (3, 1) at width 10 starts at float 26.
    c = a.mData + 2 * (i + j * a.mWidth);
  } else {
    // Wrap into the transform, as its indices do.
    const long h = ((i - a.mWidth / 2) % a.mWidth + a.mWidth) % a.mWidth;
    // The remainder keeps the sign of its left operand, so the height is added before the second
    // one: with height 8, j = 1 gives −3 and then 5.
    const long k = ((j - a.mHeight / 2) % a.mHeight + a.mHeight) % a.mHeight;
    c = a.GetRealHK(h, k);
  }
  re = c[0];
  im = c[1];
  return true;
}

// Amplitude and phase at the peak's pixel; a peak outside a real-space image reads the nearest
// edge pixel.
void AmplitudePhase(const TImage& image, float x, float y, float& amplitude, float& phase) {
  long i = NearestPixel(x), j = NearestPixel(y);
  if (image.mIsRealSpace) {
    // Once clamped, the pixel is inside the image and ComplexAt does not refuse it, which is why
    // its result is not tested below.
    i = std::clamp(i, 0L, image.mData->mWidth - 1);
    j = std::clamp(j, 0L, image.mData->mHeight - 1);
  }
  float re = 0, im = 0;
  ComplexAt(image, i, j, re, im);
  amplitude = std::sqrt(re * re + im * im);
  phase = std::atan2(im, re);
}

}  // namespace

std::string ArgandListText(const TImage& image, const TPeakList& peaks, long radius) {
  // −1 selects the other format and is not a size; radius 0 is a disc of one pixel and prints its
  // real and imaginary parts.
  std::string text = radius == -1 ? "Num\tAmplitude\tPhase\n" : "Num\tReal\tImaginary\n";
  char line[128];
  for (long k = 0; k < peaks.Count(); ++k) {
    const TPeak& p = *peaks.GetPeak(k);
    float a = 0, b = 0;
    if (radius == -1) {
      AmplitudePhase(image, p.x, p.y, a, b);
    } else {
      const long i = NearestPixel(p.x), j = NearestPixel(p.y);
      float sumRe = 0, sumIm = 0;
      long count = 0;
      for (long dy = -radius; dy <= radius; ++dy)
        for (long dx = -radius; dx <= radius; ++dx) {
          // Radius 1 keeps 5 of the 9 pixels of the square, radius 2 keeps 13 of 25.
          if (dx * dx + dy * dy > radius * radius) continue;
          float re = 0, im = 0;
          if (!ComplexAt(image, i + dx, j + dy, re, im)) continue;
          sumRe += re;
          sumIm += im;
          ++count;
        }
      // A disc wholly outside a real-space image leaves both values 0, and its line is still
      // written so that numbers keep matching peaks.
      if (count > 0) {
        a = sumRe / float(count);
        b = sumIm / float(count);
      }
    }
    platform::FormatInto(line, sizeof line, "%ld\t%f\t%f\n", k + 1, double(a), double(b));
    text += line;
  }
  return text + "\n";
}

// Reads the single pixel at each peak, without a disc average, a heading or a closing empty line.
std::string ArgandArrayText(const TImage& image, const TPeakArray& peaks) {
  std::string text;
  char line[128];
  for (long k = 0; k < peaks.Count(); ++k) {
    float a = 0, b = 0;
    AmplitudePhase(image, peaks.x[std::size_t(k)], peaks.y[std::size_t(k)], a, b);
    platform::FormatInto(line, sizeof line, "Amplitude: %f\tPhase: %f\n", double(a), double(b));
    text += line;
  }
  return text;
}
