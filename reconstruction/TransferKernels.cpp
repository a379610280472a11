#include "reconstruction/TransferKernels.h"

#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <utility>

#include "app/UserMessages.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "reconstruction/TransferFactors.h"

namespace {

constexpr double kKernelPi = std::numbers::pi;
constexpr long kCoefficientBlock = 16384;

// The value of element i of a real or complex weight.
std::complex<float> Weight(const TArray& a, long i) {
  return a.mIsComplex ? std::complex<float>(a.mData[2 * i], a.mData[2 * i + 1]) : std::complex<float>(a.mData[i], 0);
}

bool SameSize(const TArray& a, const TArray& b) { return a.mWidth == b.mWidth && a.mHeight == b.mHeight; }

// result becomes the complex centred image built by value(i), in FFT order: element (tx, ty)
// holds the centred element ((tx + w/2) mod w, (ty + h/2) mod h). Written there directly: a
// complex result of this size already (a view on a kept block among them) is written where it
// lies, any other is replaced by a new block first. value must not read result.
template <class F>
void BuildKernel(long w, long h, TArray& result, F value) {
  if (!result.mIsComplex || result.mWidth != w || result.mHeight != h || result.mData == nullptr) {
    result.~TArray();
    new (&result) TArray(TArray::Unfilled(w, h, kComplexArray));
  }
  auto* d = reinterpret_cast<std::complex<float>*>(result.mData);
  const long half = w / 2;
  for (long ty = 0; ty < h; ++ty) {
    const long row = (ty + h / 2) % h * w;
    std::complex<float>* to = d + ty * w;
    for (long tx = 0; tx < w - half; ++tx) to[tx] = value(row + tx + half);
    for (long tx = w - half; tx < w; ++tx) to[tx] = value(row + tx + half - w);
  }
  result.mStorageMode = kReciprocalSpaceStorage;
  result.ResetStatistics();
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

void FillTransferCoefficients(const TArray& qSquared, float lambda, float csA, float c5A, float delta, float alpha,
                              TArray& defocusPhase, TArray& constantPhase, TArray& temporalEnvelope,
                              TArray& focusSquaredExponent, TArray& focusExponent, TArray& constantExponent) {
  const TTransferFactors f = TTransferFactors::Of(lambda, csA, c5A, delta, alpha);
  const long w = qSquared.mWidth, h = qSquared.mHeight;
  TArray* outs[] = {&defocusPhase, &constantPhase, &temporalEnvelope, &focusSquaredExponent, &focusExponent,
                    &constantExponent};
  // A real result of this size already (a view on a kept block among them) is written where it
  // lies, any other is replaced by a new block first.
  for (TArray* o : outs) {
    if (o->mIsComplex || o->mWidth != w || o->mHeight != h || o->mData == nullptr) {
      o->~TArray();
      new (o) TArray(TArray::Unfilled(w, h, kRealArray));
    } else {
      o->mStorageMode = kRealSpaceStorage;
      o->ResetStatistics();
    }
  }
  numeric::ForEachBlock(w * h, kCoefficientBlock, [&](long, long first, long last) {
    for (long i = first; i < last; ++i) {
      const float s = qSquared.mData[i];
      defocusPhase.mData[i] = f.DefocusPhaseAt(s);
      constantPhase.mData[i] = f.ConstantPhaseAt(s);
      temporalEnvelope.mData[i] = f.TemporalEnvelopeAt(s);
      focusSquaredExponent.mData[i] = f.FocusSquaredExponentAt(s);
      focusExponent.mData[i] = f.FocusExponentAt(s);
      constantExponent.mData[i] = f.ConstantExponentAt(s);
    }
  });
}

TArray QSquaredImage(long w, long h, float d) {
  TArray q = TArray::Unfilled(w, h, kRealArray);
  WriteQSquaredImage(d, q);
  return q;
}

void WriteQSquaredImage(float d, TArray& q) {
  const long w = q.mWidth, h = q.mHeight;
  for (long j = 0; j < h; ++j)
    for (long i = 0; i < w; ++i) {
      const double u = double(i - w / 2) / (double(w) * d), v = double(j - h / 2) / (double(h) * d);
      q.mData[i + j * w] = float(u * u + v * v);
    }
}
