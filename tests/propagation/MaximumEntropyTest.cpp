// Maximum-entropy deconvolution: one kernel iteration against a numpy transcription, and a run on
// blurred points.
#include "propagation/MaximumEntropy.h"
#include "propagation/TMEMState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

TArray ReadArray(const std::string& name, long w, long h, ArrayDataType type = kRealArray) {
  std::ifstream in(std::string(QRVS_TEST_DATA_DIR) + "/propagation/" + name, std::ios::binary);
  TArray a(w, h, type);
  const long floats = type == kComplexArray ? 2 * w * h : w * h;
  in.read(reinterpret_cast<char*>(a.mData), std::streamsize(floats * sizeof(float)));
  EXPECT_TRUE(in) << name;
  return a;
}

// The transfer of a periodic Gaussian of standard deviation sigma pixels, unit sum.
TArray GaussianTransfer(long w, long h, double sigma) {
  TArray k(w, h);
  double sum = 0;
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) {
      const double dx = std::min(x, w - x), dy = std::min(y, h - y);
      k.mData[x + y * w] = float(std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
      sum += k.mData[x + y * w];
    }
  for (long i = 0; i < w * h; ++i) k.mData[i] = float(k.mData[i] / sum);
  k.FFT();
  return k;
}

}  // namespace

TEST(MaximumEntropy, TwoIterationsAgreeWithNumpy) {
  TMEMState state(ReadArray("mem8_data.f32", 8, 8), ReadArray("mem8_model.f32", 8, 8),
                  ReadArray("mem8_transfer.f32", 8, 8, kComplexArray));
  state.mMaximumMeanStep = 0.01f;
  state.mRestartCount = 10;
  EXPECT_FLOAT_EQ(state.mFlux, 63.0f);
  for (long k = 1; k <= 2; ++k) {
    EXPECT_EQ(MEMSingleIteration(k, state), MEMStepStatus::kNormal);
    const TArray golden = ReadArray("mem8_it" + std::to_string(k) + ".f32", 8, 24);
    for (long i = 0; i < 64; ++i) {
      EXPECT_NEAR(state.mEstimate.mData[i], golden.mData[i], 2e-4 * std::fabs(golden.mData[i]) + 1e-5) << k << " f " << i;
      EXPECT_NEAR(state.mPrediction.mData[i], golden.mData[64 + i], 2e-4) << k << " p " << i;
      EXPECT_NEAR(state.mHidden.mData[i], golden.mData[128 + i], 2e-4 * std::fabs(golden.mData[128 + i]) + 1e-5) << k << " h " << i;
    }
  }
  // The model's zero stays zero.
  EXPECT_EQ(state.mEstimate.mData[3 + 2 * 8], 0.0f);
}

TEST(MaximumEntropy, DeblursFivePoints) {
  const long w = 32, h = 32;
  const TArray transfer = GaussianTransfer(w, h, 2.0);
  TArray truth(w, h);
  for (long i = 0; i < w * h; ++i) truth.mData[i] = 0.2f;
  const long points[5][2] = {{5, 6}, {20, 8}, {12, 16}, {26, 24}, {8, 27}};
  for (const auto& pt : points) truth.mData[pt[0] + pt[1] * w] = 40.0f;
  TArray data(w, h);
  ApplyTransfer(truth, transfer, data);
  std::mt19937 rng(11);
  double mean = 0;
  for (long i = 0; i < w * h; ++i) mean += data.mData[i] / double(w * h);
  const double sigma = 0.01 * mean;
  std::normal_distribution<double> noise(0, sigma);
  for (long i = 0; i < w * h; ++i) data.mData[i] = float((data.mData[i] + noise(rng)) / mean);
  TArray model(w, h);
  for (long i = 0; i < w * h; ++i) model.mData[i] = 1.0f;
  model.mData[0] = 0.0f;
  TMEMState state(data, model, transfer);
  state.mMaximumMeanStep = 1e-3f;
  // The hidden image descends the convex function Ψ(h) = flux·ln Σ m e^(−Bh) + Σ h d, whose
  // gradient is d − Bf: its minimum re-blurs to the data.
  const auto psi = [&] {
    TArray b(w, h);
    ApplyTransfer(state.mHidden, transfer, b);
    double z = 0, hd = 0;
    for (long i = 0; i < w * h; ++i) {
      z += state.mModel.mData[i] * std::exp(-double(b.mData[i]));
      hd += double(state.mHidden.mData[i]) * state.mData.mData[i];
    }
    return state.mFlux * std::log(z) + hd;
  };
  double previous = 1e300, first = 0, previousPsi = psi();
  for (long k = 1; k <= 30; ++k) {
    const MEMStepStatus st = MEMSingleIteration(k, state);
    const double chi2 = ComputeChiSquare(state.mData, state.mPrediction);
    EXPECT_LE(chi2, previous * (1 + 1e-6)) << k << " status " << int(st);
    const double value = psi();
    EXPECT_LT(value, previousPsi) << k;
    previousPsi = value;
    previous = chi2;
    if (k == 1) first = chi2;
  }
  double sum = 0;
  for (long i = 0; i < w * h; ++i) {
    ASSERT_GE(state.mEstimate.mData[i], 0.0f);
    sum += state.mEstimate.mData[i];
  }
  EXPECT_NEAR(sum, state.mFlux, 1e-3 * state.mFlux);
  EXPECT_EQ(state.mEstimate.mData[0], 0.0f);
  // The estimate is the one the hidden image gives when made afresh from it.
  const TArray kept(state.mEstimate);
  MWDCF(state);
  for (long i = 0; i < w * h; ++i) ASSERT_NEAR(kept.mData[i], state.mEstimate.mData[i], 1e-4 * state.mEstimate.mData[i] + 1e-6) << i;
  // The misfit falls steadily but slowly: Ψ is badly conditioned where the blur's transfer is
  // small. On this case it first reaches the noise (χ²/N ≤ 2σ²) after about 170 iterations, and
  // not within 200 even with an exact line search, since Ψ, not χ², is what each step lowers.
  EXPECT_LE(previous, 0.05 * first);
  // Each point stands out more above its neighbourhood than in the data.
  for (const auto& pt : points) {
    const long c = pt[0] + pt[1] * w, side = pt[0] + 2 + pt[1] * w;
    EXPECT_GT(state.mEstimate.mData[c] / state.mEstimate.mData[side], 1.5 * data.mData[c] / data.mData[side]);
  }
}

TEST(MaximumEntropy, SearchDirectionRestarts) {
  TArray one(4, 4);
  TMEMState state(one, one, one);
  for (long i = 0; i < 16; ++i) state.mGradient.mData[i] = 1, state.mDirection.mData[i] = 5;
  struct TCase {
    long iteration, restartCount, steps;
    float s1, s2, expected;
    long stepsAfter;
  };
  const TCase cases[] = {
      {1, 10, 3, 1, 1, 1, 0},      // the first iteration restarts
      {4, 10, 3, 2, 1, 11, 4},     // β = s1/s2 = 2
      {4, 3, 3, 2, 1, 1, 0},       // n_cg steps taken
      {4, 0, 0, 2, 1, 1, 0},       // n_cg 0: steepest descent
      {4, 10, 3, 2, 0, 1, 0},      // s2 = 0
      {4, 10, 3, 2001, 2, 1, 0},   // |β| > 1000
  };
  for (const TCase& c : cases) {
    for (long i = 0; i < 16; ++i) state.mDirection.mData[i] = 5;
    state.mRestartCount = c.restartCount;
    state.mConjugateSteps = c.steps;
    state.mS1 = c.s1;
    state.mS2 = c.s2;
    MWDCDEL(c.iteration, state);
    EXPECT_FLOAT_EQ(state.mDirection.mData[7], c.expected) << c.iteration << " " << c.restartCount;
    EXPECT_EQ(state.mConjugateSteps, c.stepsAfter);
  }
}

TEST(MaximumEntropy, DataMatchedByTheModelStopsWithoutNaN) {
  // A flat model under a flat blur predicts flat data exactly: no direction, no step.
  const TArray transfer = GaussianTransfer(8, 8, 1.0);
  TArray flat(8, 8);
  for (long i = 0; i < 64; ++i) flat.mData[i] = 1.0f;
  TMEMState state(flat, flat, transfer);
  EXPECT_EQ(MEMSingleIteration(1, state), MEMStepStatus::kNoProgress);
  EXPECT_EQ(MEMSingleIteration(2, state), MEMStepStatus::kNoProgress);
  for (long i = 0; i < 64; ++i) EXPECT_NEAR(state.mEstimate.mData[i], 1.0f, 1e-5);
}

