#include "reconstruction/TransferKernels.h"

#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <utility>

#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"

namespace {

constexpr double kKernelPi = std::numbers::pi;
constexpr long kCoefficientBlock = 16384;

// The value of element i of a real or complex weight.
std::complex<float> Weight(const TArray& a, long i) {
  return a.mIsComplex ? std::complex<float>(a.mData[2 * i], a.mData[2 * i + 1]) : std::complex<float>(a.mData[i], 0);
}

bool SameSize(const TArray& a, const TArray& b) { return a.mWidth == b.mWidth && a.mHeight == b.mHeight; }

// result becomes the complex centred image built by value(i), moved to FFT order.
template <class F>
void BuildKernel(long w, long h, TArray& result, F value) {
  TArray out = TArray::Unfilled(w, h, kComplexArray);
  auto* d = reinterpret_cast<std::complex<float>*>(out.mData);
  for (long i = 0; i < w * h; ++i) d[i] = value(i);
  out.mStorageMode = kRealSpaceStorage;
  out.ConvertToReciprocalSpaceStorage();
  out.mStorageMode = kReciprocalSpaceStorage;
  result.~TArray();
  new (&result) TArray(std::move(out));
}

}  // namespace

void PropagateImageWave(float dz, float lambda, const TArray& qSquared, const TArray& aperture, TArray& result) {
  if (!SameSize(qSquared, aperture)) {
    PutMessage("Trying to multiply two arrays of unequal size");
    return;
  }
  const float k = float(kKernelPi * double(dz) * double(lambda));
  BuildKernel(qSquared.mWidth, qSquared.mHeight, result, [&](long i) {
    const float phi = qSquared.mData[i] * k;
    return std::complex<float>(std::cos(phi), -std::sin(phi)) * Weight(aperture, i);
  });
}

void ComputeTIECTF(const TTransferCoefficients& c, float z, TArray& result) {
  const TArray& p1 = *c.defocusPhase;
  for (const TArray* a : {c.constantPhase, c.temporalEnvelope, c.focusSquaredExponent, c.focusExponent,
                          c.constantExponent, c.aperture})
    if (!SameSize(p1, *a)) {
      PutMessage("Trying to multiply two arrays of unequal size");
      return;
    }
  const float z2 = z * z;
  BuildKernel(p1.mWidth, p1.mHeight, result, [&](long i) {
    const float phi = p1.mData[i] * z + c.constantPhase->mData[i];
    const float x = std::exp(c.constantExponent->mData[i] +
                             (c.focusSquaredExponent->mData[i] * z2 + c.focusExponent->mData[i] * z));
    const float ex = c.temporalEnvelope->mData[i] * x;
    return std::complex<float>(std::cos(phi) * ex, -std::sin(phi) * ex) * Weight(*c.aperture, i);
  });
}

void FillTransferCoefficients(const TArray& qSquared, float lambda, float cs, float c5, float delta, float alpha,
                              TArray& defocusPhase, TArray& constantPhase, TArray& temporalEnvelope,
                              TArray& focusSquaredExponent, TArray& focusExponent, TArray& constantExponent) {
  const double l = lambda, a2 = double(alpha) * alpha;
  const float fp = float(kKernelPi * l), fc = float(kKernelPi / 2 * cs * l * l * l), f5 = float(kKernelPi / 3 * c5 * std::pow(l, 5));
  const float ft = float(-0.5 * kKernelPi * kKernelPi * l * l * double(delta) * delta);
  const float b2 = float(-kKernelPi * kKernelPi * a2), b1 = float(-2 * kKernelPi * kKernelPi * a2 * cs * l * l),
              b0 = float(-kKernelPi * kKernelPi * a2 * double(cs) * cs * l * l * l * l);
  const long w = qSquared.mWidth, h = qSquared.mHeight;
  TArray* outs[] = {&defocusPhase, &constantPhase, &temporalEnvelope, &focusSquaredExponent, &focusExponent,
                    &constantExponent};
  for (TArray* o : outs) {
    o->~TArray();
    new (o) TArray(TArray::Unfilled(w, h, kRealArray));
  }
  numeric::ForEachBlock(w * h, kCoefficientBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      const float s = qSquared.mData[i], s2 = s * s, s3 = s2 * s;
      defocusPhase.mData[i] = fp * s;
      constantPhase.mData[i] = fc * s2 + (c5 != 0 ? f5 * s3 : 0.0f);
      temporalEnvelope.mData[i] = std::exp(ft * s2);
      focusSquaredExponent.mData[i] = b2 * s;
      focusExponent.mData[i] = b1 * s2;
      constantExponent.mData[i] = b0 * s3;
    }
  });
}

TArray QSquaredImage(long w, long h, float d) {
  TArray q(w, h);
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) {
      const double u = double(i - w / 2) / (double(w) * d), v = double(j - h / 2) / (double(h) * d);
      q.mData[i + j * w] = float(u * u + v * v);
    }
  return q;
}
