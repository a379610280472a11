/*
 * Turns a complex wave into the amplitude image seen at a given defocus, and measures how alike
 * two real images are. The constructor tabulates all that does not depend on defocus; ComputeCTF
 * combines those tables into a transfer function, and CalculateNewPropagatedImage multiplies the
 * wave's spectrum by it. A focus series therefore needs one object and one call per defocus. The
 * transfer function is a shared buffer that each such call overwrites. The correlation function
 * uses none of this state.
 */
#include "propagation/TPropagatedImageFormation.h"

#include "image/TImage.h"
#include "numeric/ElectronConstants.h"
#include "specimen/Aberrations.h"
#include "specimen/TMicroscope.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// The sizes are raised to at least 1 so that the arrays can be made even for sizes the check below
// rejects.
TPropagatedImageFormation::TPropagatedImageFormation(long width, long height, const TImagingParameters& p,
                                                     const TArray* phasePlate)
    : mWidth(std::max(width, 1L)),
      mHeight(std::max(height, 1L)),
      // Every element of the tables is written below (or cleared when the parameters are
      // unusable), and the transfer function by each ComputeCTF: none is cleared first.
      mQ2(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mP1(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mPA(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mET(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mE1(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mE2(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mE3(TArray::Unfilled(mWidth, mHeight, kRealArray)),
      mAP(TArray::Unfilled(mWidth, mHeight, kComplexArray)),
      mTF(TArray::Unfilled(mWidth, mHeight, kComplexArray)) {
  // Written as !(x > 0) so that NaN is rejected too. This path returns before mValid is set, and
  // the zeroed tables make ComputeCTF yield zeros.
  if (width < 1 || height < 1 || !(p.sampling > 0) || !(p.voltage > 0) || !std::isfinite(p.sampling) ||
      (phasePlate != nullptr &&
       (!phasePlate->mIsComplex || phasePlate->mWidth != width || phasePlate->mHeight != height))) {
    for (TArray* a : {&mQ2, &mP1, &mPA, &mET, &mE1, &mE2, &mE3, &mAP, &mTF}) std::fill_n(a->mData, a->FloatCount(), 0.0f);
    return;
  }
  constexpr double pi = std::numbers::pi;
  const double lambda = ElectronWavelength(p.voltage);
  const double cs = kAngstromPerMm * double(p.csMm), c5 = kAngstromPerMm * double(p.c5Mm);
  const double alpha = kRadPerMrad * double(p.divergenceMrad);
  TAberrations round;
  round.csA = cs;
  round.c5A = c5;
  const TAberrationTerms terms = TAberrationTerms::Of(round, lambda);
  const double a1 = TAberrationCoefficients::Of(lambda).defocus;
  const double et = -0.5 * pi * pi * lambda * lambda * double(p.focusSpread) * double(p.focusSpread);
  // The three exponents are the expanded square −π²α²(df·q + cs·λ²·q³)²: s1 goes with df²q², s2
  // with df·q⁴ and s3 with q⁶. They must change together, or the envelope could exceed 1.
  const double s1 = -pi * pi * alpha * alpha;
  const double s2 = -2 * pi * pi * cs * lambda * lambda * alpha * alpha;
  const double s3 = -pi * pi * cs * cs * std::pow(lambda, 4) * alpha * alpha;
  // Frequency steps in 1/Å: 512 pixels of 0.2 Å span 102.4 Å, so du is about 0.00977.
  const double du = 1.0 / (double(width) * p.sampling), dv = 1.0 / (double(height) * p.sampling);
  const double inner2 = double(p.innerAperture) * p.innerAperture, outer2 = double(p.outerAperture) * p.outerAperture;
  for (long j = 0; j < height; ++j) {
    for (long i = 0; i < width; ++i) {
      const long e = i + j * width;
      const double qx = double(i - width / 2) * du, qy = double(j - height / 2) * dv;
      const double q2 = qx * qx + qy * qy, q4 = q2 * q2;
      mQ2.mData[e] = static_cast<float>(q2);
      mP1.mData[e] = static_cast<float>(a1 * q2);
      mPA.mData[e] = static_cast<float>(RoundAberrationPhase(terms, q2));
      mET.mData[e] = static_cast<float>(std::exp(et * q4));
      mE1.mData[e] = static_cast<float>(s1 * q2);
      mE2.mData[e] = static_cast<float>(s2 * q4);
      mE3.mData[e] = static_cast<float>(q2 * q4 * s3);
      // Both aperture limits are inclusive, so an inner aperture of 0 keeps the zero frequency.
      // The phase plate is read in the same centred order as the tables.
      float re = (q2 >= inner2 && q2 <= outer2) ? 1.0f : 0.0f, im = 0.0f;
      if (phasePlate != nullptr) {
        im = re * phasePlate->mData[2 * e + 1];
        re = re * phasePlate->mData[2 * e];
      }
      mAP.mData[2 * e] = re;
      mAP.mData[2 * e + 1] = im;
    }
  }
  mValid = true;
}

// The returned reference is to the member buffer, so its contents last only until the next call.
const TArray& TPropagatedImageFormation::ComputeCTF(float defocus) {
  const double df = defocus;
  // The tables are centred; the transfer function is written straight into transform order, the
  // element of (i, j) at ((i − width/2) mod width, (j − height/2) mod height), into the block it
  // had.
  for (long j = 0; j < mHeight; ++j) {
    const long row = (j - mHeight / 2 + mHeight) % mHeight * mWidth;
    for (long i = 0; i < mWidth; ++i) {
      // For width 4, i = 0, 1, 2, 3 go to columns 2, 3, 0, 1; adding the width keeps the remainder
      // from being negative.
      const long e = i + j * mWidth, t = row + (i - mWidth / 2 + mWidth) % mWidth;
      const double chi = df * mP1.mData[e] + mPA.mData[e];
      const double envelope = double(mET.mData[e]) *
                              std::exp(double(mE3.mData[e]) + (df * df * mE1.mData[e] + df * mE2.mData[e]));
      const double c = std::cos(chi) * envelope, s = -std::sin(chi) * envelope;
      const double ar = mAP.mData[2 * e], ai = mAP.mData[2 * e + 1];
      // The product of envelope · exp(−iχ) and the complex aperture.
      mTF.mData[2 * t] = static_cast<float>(c * ar - s * ai);
      mTF.mData[2 * t + 1] = static_cast<float>(c * ai + s * ar);
    }
  }
  mTF.mStorageMode = kReciprocalSpaceStorage;
  mTF.ResetStatistics();
  return mTF;
}

std::unique_ptr<TImage> TPropagatedImageFormation::CalculateNewPropagatedImage(const TImage& wave, float defocus) {
  if (!mValid || !wave.mData->mIsComplex || wave.mData->mWidth != mWidth || wave.mData->mHeight != mHeight)
    return nullptr;
  ComputeCTF(defocus);
  // Works on a copy, since the transform and the modulus overwrite their array.
  auto image = std::make_unique<TImage>(wave);
  image->SetName(wave.mName);
  TArray& a = *image->mData;
  a.FFT();
  for (long e = 0; e < a.mCount; ++e) {
    const float re = a.mData[2 * e], im = a.mData[2 * e + 1];
    const float tr = mTF.mData[2 * e], ti = mTF.mData[2 * e + 1];
    a.mData[2 * e] = re * tr - im * ti;
    a.mData[2 * e + 1] = re * ti + im * tr;
  }
  a.IFFT(true, true);
  a.Modulus();
  a.ResetStatistics();
  // The image keeps its own complex flag, which must follow the array's after Modulus.
  image->mIsComplex = a.mIsComplex;  // the amplitude is real
  image->mContrast = 1.0f;
  image->mBrightness = 0.5f;
  return image;
}

// Pearson coefficient over the rectangle, or the whole image without one; 0 also stands for input
// that cannot be compared.
float ComputeCrossCorrelationCoefficient(const TImage* a, const TImage* b, const numeric::Rect* rect) {
  if (a == nullptr || b == nullptr) return 0;
  const TArray& x = *a->mData;
  const TArray& y = *b->mData;
  if (x.mWidth != y.mWidth || x.mHeight != y.mHeight || x.mIsComplex || y.mIsComplex) return 0;
  long left = 0, top = 0, right = x.mWidth, bottom = x.mHeight;
  if (rect != nullptr) {
    // Right and bottom are exclusive. A rectangle outside the image or inverted leaves no pixels
    // and ends at the n < 2 return.
    left = std::clamp<long>(rect->left, 0, x.mWidth);
    right = std::clamp<long>(rect->right, 0, x.mWidth);
    top = std::clamp<long>(rect->top, 0, x.mHeight);
    bottom = std::clamp<long>(rect->bottom, 0, x.mHeight);
  }
  double n = 0, sx = 0, sy = 0;
  for (long j = top; j < bottom; ++j)
    for (long i = left; i < right; ++i) {
      sx += x.mData[i + j * x.mWidth];
      sy += y.mData[i + j * x.mWidth];
      n += 1;
    }
  if (n < 2) return 0;
  // Means come first, so a constant offset or positive scale between the images has no effect: 1,
  // 2, 3 against 2, 4, 6 gives 4 / √(2 · 8) = 1.
  const double mx = sx / n, my = sy / n;
  double sxy = 0, sxx = 0, syy = 0;
  for (long j = top; j < bottom; ++j)
    for (long i = left; i < right; ++i) {
      const double dx = x.mData[i + j * x.mWidth] - mx, dy = y.mData[i + j * x.mWidth] - my;
      sxy += dx * dy;
      sxx += dx * dx;
      syy += dy * dy;
    }
  // A constant region has no variance and would divide by zero; the negated test catches NaN as
  // well.
  if (!(sxx > 0) || !(syy > 0)) return 0;
  return static_cast<float>(sxy / std::sqrt(sxx * syy));
}
