/*
 * Slides a template over an image and writes each position's normalised correlation to the pixel
 * under the template's centre. The template's mean and root energy are worked out once, ahead of
 * the loop, while each block's own mean and energy are summed again at its position, so the cost
 * grows with template area times image area. Rows go to numeric::ForEachBlock in chunks; a row
 * reads shared input and writes its own output pixels alone, which is why no lock is taken.
 */
#include "cip/TemplateMatching.h"

#include "app/UserMessages.h"
#include "image/TImage.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::unique_ptr<TImage> FindTemplateInImage(const TImage& templateImage, const TImage& image, bool removeMean,
                                            const std::function<bool(double)>& rowDone) {
  const TArray& t = *templateImage.mData;
  const TArray& a = *image.mData;
  if (t.mIsComplex || a.mIsComplex || t.IsEmpty() || a.IsEmpty()) {
    PutMessage("Template matching needs two images of real pixels");
    return nullptr;
  }
  const long tw = t.mWidth, th = t.mHeight, w = a.mWidth, h = a.mHeight;
  // The template's values, its mean removed on this copy so the template image stays as it is.
  std::vector<float> centred(t.mData, t.mData + tw * th);
  if (removeMean) {
    double sum = 0;
    for (const float v : centred) sum += v;
    const auto mean = static_cast<float>(sum / static_cast<double>(centred.size()));
    for (float& v : centred) v -= mean;
  }
  float et = 0;
  for (const float v : centred) et += v * v;
  const float rootEt = std::sqrt(et);

  auto out = std::make_unique<TImage>(w, h, nullptr, 90.0f, ImageDataType::kFloat32);
  out->mName = "Cross Correlation Image";
  float* o = out->Pixels();
  const long x0 = tw / 2, y0 = th / 2;
  long x1 = w - tw / 2, y1 = h - th / 2;
  // With equal even widths the range would be empty: a 64-wide template on a 64-wide image gives
  // x0 = x1 = 32, and widening it to 33 compares the one position there is. A 9-wide template on
  // an 8-wide image lands here too (4 and 4), which the width check in the loop then skips.
  if (x1 == x0) x1 = x0 + 1;
  if (y1 == y0) y1 = y0 + 1;
  const long rows = y1 > y0 ? y1 - y0 : 0;
  const auto correlateRow = [&](long y) {
    const long top = y - y0;
    // A block that would reach beyond the image (a template larger than it) is not compared.
    if (top + th > h) return;
    for (long x = x0; x < x1; ++x) {
      const long left = x - x0;
      if (left + tw > w) continue;
      float mp = 0;
      if (removeMean) {
        double sum = 0;
        for (long j = 0; j < th; ++j)
          for (long i = 0; i < tw; ++i) sum += a.mData[(top + j) * w + left + i];
        mp = static_cast<float>(sum / static_cast<double>(tw * th));
      }
      float ep = 0, c = 0;
      for (long j = 0; j < th; ++j) {
        const float* row = a.mData + (top + j) * w + left;
        const float* tr = centred.data() + j * tw;
        for (long i = 0; i < tw; ++i) {
          const float p = row[i] - mp;
          ep += p * p;
          c += p * tr[i];
        }
      }
      const float denominator = std::sqrt(ep) * rootEt;
      o[y * w + x] = denominator != 0 ? c / denominator : 0.0f;
    }
  };
  // Rows are independent: a chunk of them runs on all cores, then the progress is told and the
  // user may stop.
  constexpr long kRowsPerChunk = 32;
  for (long first = 0; first < rows; first += kRowsPerChunk) {
    const long count = std::min(kRowsPerChunk, rows - first);
    numeric::ForEachBlock(count, 1, [&](long, long begin, long end) {
      for (long r = begin; r < end; ++r) correlateRow(y0 + first + r);
    });
    // The last chunk is cut to the rows left, so 70 rows report 32/70, 64/70 and 70/70. Stopping
    // drops the rows already done.
    if (rowDone && !rowDone(static_cast<double>(first + count) / static_cast<double>(rows))) return nullptr;
  }
  return out;
}
