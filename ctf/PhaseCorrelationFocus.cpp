/*
 * Compares two image spectra for a series of trial focus differences. The constructor does the
 * work that does not depend on the trial, storing the product of the spectra and the phase factor
 * of each element. Each update then weights the product, flattens its amplitudes, transforms it
 * back and refills the centred map and the trace, replacing the previous results.
 */
#include "ctf/PhaseCorrelationFocus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"

TPhaseCorrelationFocus::TPhaseCorrelationFocus(const TArray& s1, const TArray& s2, float du2, float dv2,
                                               float wavelength)
    : mWidth(s1.mWidth), mHeight(s1.mHeight) {
  const bool usable = s1.mIsComplex && s2.mIsComplex && s1.mWidth == s2.mWidth && s1.mHeight == s2.mHeight &&
                      s1.mData != nullptr && s2.mData != nullptr;
  if (!usable) {
    // With size zero the map and trace stay empty, and later updates return early.
    mWidth = mHeight = 0;
    return;
  }
  const long count = mWidth * mHeight;
  mProduct.resize(static_cast<std::size_t>(2 * count));
  mChi.resize(static_cast<std::size_t>(count));
  const float* a = s1.mData;
  const float* b = s2.mData;
  const double factor = std::numbers::pi * wavelength;
  for (long y = 0; y < mHeight; ++y)
    for (long x = 0; x < mWidth; ++x) {
      const long i = x + y * mWidth;
      // a is already conjugated: the product is a · b.
      mProduct[static_cast<std::size_t>(2 * i)] = a[2 * i] * b[2 * i] - a[2 * i + 1] * b[2 * i + 1];
      mProduct[static_cast<std::size_t>(2 * i + 1)] = a[2 * i] * b[2 * i + 1] + a[2 * i + 1] * b[2 * i];
      // The centred frequency of this element of FFT order.
      const long cx = x < mWidth - mWidth / 2 ? x : x - mWidth;
      // The upper part of the range holds negative frequencies: for height 8, rows 0 to 3 stay and
      // 4 to 7 become -4 to -1.
      const long cy = y < mHeight - mHeight / 2 ? y : y - mHeight;
      mChi[static_cast<std::size_t>(i)] =
          static_cast<float>(factor * (static_cast<double>(cx * cx) * du2 + static_cast<double>(cy * cy) * dv2));
    }
  // At zero difference the cosine is 1 everywhere, so results exist right after construction.
  Update(0);
}

void TPhaseCorrelationFocus::Update(float focusDifference) {
  const long count = mWidth * mHeight;
  mCentred.assign(static_cast<std::size_t>(count), 0.0f);
  mTrace.assign(static_cast<std::size_t>(std::min(mWidth / 2, 64L)), 0.0f);
  if (count == 0) return;
  std::vector<float> work(mProduct.size());
  for (long i = 0; i < count; ++i) {
    const float c = std::cos(focusDifference * mChi[static_cast<std::size_t>(i)]);
    const float re = mProduct[static_cast<std::size_t>(2 * i)] * c, im = mProduct[static_cast<std::size_t>(2 * i + 1)] * c;
    // The constant avoids 0/0 and damps weak elements: modulus 0.25 becomes 0.5, while 24.75
    // becomes 0.99. The sign of the cosine survives the division.
    const float denominator = std::sqrt(re * re + im * im) + 0.25f;
    work[static_cast<std::size_t>(2 * i)] = re / denominator;
    work[static_cast<std::size_t>(2 * i + 1)] = im / denominator;
  }
  TFftPlan::Transform(work.data(), FftShape{mWidth, mHeight, 1}, FftDirection::kInverse);
  const float scale = 1.0f / static_cast<float>(count);
  for (long y = 0; y < mHeight; ++y)
    for (long x = 0; x < mWidth; ++x) {
      // Moves zero shift to the middle: for width 8, x = 0 goes to 4 and x = 7 to 3.
      const long cx = (x + mWidth / 2) % mWidth, cy = (y + mHeight / 2) % mHeight;
      mCentred[static_cast<std::size_t>(cx + cy * mWidth)] = work[static_cast<std::size_t>(2 * (x + y * mWidth))] * scale;
    }
  const long n = static_cast<long>(mTrace.size());
  for (long k = 0; k < n; ++k) {
    const long s = k - n / 2;
    // work is still in FFT order, so negative shifts wrap to the end of row 0: with width 1024, k
    // = 0 means shift -32, read from column 992.
    const long column = s >= 0 ? s : mWidth + s;
    mTrace[static_cast<std::size_t>(k)] = work[static_cast<std::size_t>(2 * column)] * scale;
  }
}
