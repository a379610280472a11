// The propagator and the transfer function of the series reconstructions against closed forms.

#include "tests/image/ImageTestSupport.h"

#include "numeric/TArray.h"
#include "reconstruction/TransferKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace image_test;

namespace {

// Both sides are even, so the zero frequency falls exactly on pixel (12, 9), and unequal, so
// swapped axes would show up.
constexpr long kW = 24, kH = 18;
constexpr float kSampling = 0.4f, kLambda = 0.019686453f;

// A real weight image in centred layout that differs from pixel to pixel.
TArray Ramp() {
  TArray a(kW, kH);
  // The weights run from 0.25 to about 1.107 and are never zero. Since 24 mod 7 = 3, each row
  // starts three steps further on, so a value read from a neighbouring row or column differs.
  for (long i = 0; i < kW * kH; ++i) a.mData[i] = 0.25f + float(i % 7) / 7.0f;
  return a;
}

// The value of result at the frequency of centred pixel (i, j).
std::complex<float> AtCentredPixel(const TArray& result, long i, long j) {
  // GetRealHK takes signed frequencies: pixel (12, 9) asks for (0, 0) and pixel (0, 0) for (-12,
  // -9).
  const float* p = result.GetRealHK(i - kW / 2, j - kH / 2);
  return {p[0], p[1]};
}

}  // namespace

// A step of 0 leaves no phase, so the values must equal the aperture exactly and only their order
// changes.
TEST(TransferKernels, ZeroStepPropagatorIsTheApertureInFftOrder) {
  const TArray q = QSquaredImage(kW, kH, kSampling);
  const TArray aperture = Ramp();
  TArray p(1, 1);
  PropagateImageWave(0, kLambda, q, aperture, p);
  ASSERT_TRUE(p.mIsComplex);
  EXPECT_EQ(p.mStorageMode, kReciprocalSpaceStorage);
  EXPECT_EQ(p.mData[0], aperture.mData[kW / 2 + (kH / 2) * kW]);  // element 0 = centre pixel
  for (long j = 0; j < kH; ++j)
    for (long i = 0; i < kW; ++i) {
      EXPECT_EQ(AtCentredPixel(p, i, j), std::complex<float>(aperture.mData[i + j * kW], 0)) << i << "," << j;
    }
  // The most negative frequencies land at the Nyquist column and row.
  EXPECT_EQ(p.mData[2 * (kW / 2 + (kH / 2) * kW)], aperture.mData[0]);
}

// With an aperture of ones only the phase is left. At the corner both frequencies are -1.25, which
// gives about -67.6 rad; comparing complex values avoids unwrapping those turns.
TEST(TransferKernels, PropagatorPhase) {
  const TArray q = QSquaredImage(kW, kH, kSampling);
  TArray ones(kW, kH);
  ones = 1.0f;
  TArray p(1, 1);
  const float dz = 350;
  PropagateImageWave(dz, kLambda, q, ones, p);
  for (long j = 0; j < kH; ++j)
    for (long i = 0; i < kW; ++i) {
      const double u = double(i - kW / 2) / (kW * kSampling), v = double(j - kH / 2) / (kH * kSampling);
      const std::complex<double> want = std::polar(1.0, -std::numbers::pi * dz * kLambda * (u * u + v * v));
      EXPECT_LT(std::abs(std::complex<double>(AtCentredPixel(p, i, j)) - want), 2e-5) << i << "," << j;
    }
}

TEST(TransferKernels, TransferFunctionClosedForms) {
  const TArray q = QSquaredImage(kW, kH, kSampling);
  const TArray aperture = Ramp();
  const float cs = 1.2e7f, c5 = 0, z = -250;
  // The first pair switches both envelopes off and leaves the bare phase; the second damps with
  // both.
  for (const auto& [alpha, delta] : {std::pair{0.0f, 0.0f}, std::pair{5e-4f, 45.0f}}) {
    TArray p1(1, 1), p0(1, 1), e(1, 1), b2(1, 1), b1(1, 1), b0(1, 1);
    FillTransferCoefficients(q, kLambda, cs, c5, delta, alpha, p1, p0, e, b2, b1, b0);
    // The struct holds pointers, so the seven arrays must outlive it.
    const TTransferCoefficients c{&p1, &p0, &e, &b2, &b1, &b0, &aperture};
    TArray h(1, 1);
    ComputeTIECTF(c, z, h);
    EXPECT_EQ(h.mStorageMode, kReciprocalSpaceStorage);
    const double l = kLambda;
    for (long j = 0; j < kH; ++j)
      for (long i = 0; i < kW; ++i) {
        const double s = q.mData[i + j * kW], qq = std::sqrt(s);
        // The spatial envelope's exponent, expanded in z, equals −π²α²(zq + Csλ²q³)².
        const double b = b0.mData[i + j * kW] + b1.mData[i + j * kW] * z + b2.mData[i + j * kW] * double(z) * z;
        const double bWant = -std::numbers::pi * std::numbers::pi * alpha * alpha * std::pow(z * qq + cs * l * l * qq * qq * qq, 2);
        // The tolerance turns relative once the exponent exceeds 1 in size: at the corner of the
        // damped case it is about -1573.
        EXPECT_NEAR(b, bWant, 1e-5 * std::max(1.0, std::abs(bWant)));
        const double chi = std::numbers::pi * l * z * s + std::numbers::pi / 2 * cs * l * l * l * s * s;
        const double env = std::exp(-0.5 * std::numbers::pi * std::numbers::pi * l * l * double(delta) * delta * s * s) * std::exp(bWant);
        const std::complex<double> want = double(aperture.mData[i + j * kW]) * env * std::polar(1.0, -chi);
        EXPECT_LT(std::abs(std::complex<double>(AtCentredPixel(h, i, j)) - want), 1e-4) << i << "," << j;
      }
    // At zero frequency the phase and both exponents vanish, so the bare aperture weight is
    // expected without tolerance.
    EXPECT_EQ(AtCentredPixel(h, kW / 2, kH / 2), std::complex<float>(aperture.mData[kW / 2 + kH / 2 * kW], 0));
    TArray again(1, 1);
    ComputeNonLinearTIECTF(c, z, again);
    // The two functions must agree bit for bit over all 864 interleaved real and imaginary floats.
    for (long i = 0; i < 2 * kW * kH; ++i) ASSERT_EQ(again.mData[i], h.mData[i]);
  }
}

TEST(TransferKernels, UnequalSizesAreRefused) {
  const TArray q = QSquaredImage(kW, kH, kSampling);
  TArray small(8, 8);
  // The 4 × 4 size matches neither input, so an output resized before the refusal would be
  // noticed.
  TArray p(4, 4, kComplexArray);
  MessageCapture messages;
  PropagateImageWave(10, kLambda, q, small, p);
  ASSERT_EQ(messages.Messages().size(), 1u);
  EXPECT_EQ(messages.Messages()[0], "Trying to multiply two arrays of unequal size");
  EXPECT_EQ(p.mWidth, 4);
}
