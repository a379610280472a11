#include "propagation/MaximumEntropy.h"

#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "propagation/TMEMState.h"

#include <cmath>
#include <memory>

namespace {

// The largest exponent an estimate pixel may take relative to its model value.
constexpr double kExponentCap = 20.0;

void Predict(TMEMState& s, bool weakPhase) {
  ApplyTransfer(s.mEstimate, s.mTransfer, s.mPrediction);
  if (weakPhase)
    for (long i = 0; i < s.mPrediction.mCount; ++i) s.mPrediction.mData[i] += 1.0f;
}

void Evaluate(TMEMState& s, bool weakPhase) {
  MWDCF(s);
  Predict(s, weakPhase);
}

MEMStepStatus Iterate(long iteration, TMEMState& s, bool weakPhase) {
  const long n = s.mWidth * s.mHeight;
  if (iteration == 1) {
    Evaluate(s, weakPhase);
    MWDCGRAD(s);
  }
  MWDCDEL(iteration, s);
  const float length = static_cast<float>(s.mDirection.VectorLength() / double(n));
  // A zero direction is a prediction that already equals the data: there is no line to search.
  if (!(length > 0) || !std::isfinite(length)) return MEMStepStatus::kNoProgress;
  float meanStep;
  if (iteration == 1) {
    s.mStepScale = s.mMaximumMeanStep / length;
    meanStep = length;
  } else {
    meanStep = s.mStepScale * length;
  }
  const float slope0 = MWDCGDST(s);
  float trial = 1, limit = 10;
  if (meanStep > 0) {
    const float x = s.mMaximumMeanStep / meanStep;
    trial = std::fmin(1.0f, x);
    limit = x < 1 ? 1.0f : std::fmin(10.0f, x);
  }
  const TArray start(s.mHidden);
  MWDTAKST(start, s.mDirection, s.mHidden, trial * s.mStepScale);
  Evaluate(s, weakPhase);
  const float slope1 = MWDCGDST(s);
  MEMStepStatus status = MEMStepStatus::kNormal;
  float t = 1;
  if (slope0 == slope1) {
    status = MEMStepStatus::kNoProgress;
  } else {
    const float secant = trial * slope0 / (slope0 - slope1);
    if (secant < limit) {
      if (secant > 0) {
        t = secant;
      } else {
        status = MEMStepStatus::kWrongCurvature;
      }
    } else {
      t = limit;  // also a NaN fraction
    }
  }
  // The step from the start of the iteration is t·λ·q in all.
  MWDTAKST(start, s.mDirection, s.mHidden, t * s.mStepScale);
  Evaluate(s, weakPhase);
  MWDCGRAD(s);
  s.mStepScale = static_cast<float>(double(s.mStepScale) * (double(t) + 3.0) * 0.25);
  return status;
}

}  // namespace

void ApplyTransfer(const TArray& x, const TArray& transfer, TArray& out) {
  const long w = x.mWidth, h = x.mHeight, count = x.mCount;
  // One complex work array per thread, kept while the size stays: a run's many blurs then reuse
  // memory already touched, and each blur is three passes besides its two transforms. The
  // values are those of FFT, product and normalised IFFT of a real copy of x's real parts.
  thread_local std::unique_ptr<TArray> kept;
  if (!kept || kept->mWidth != w || kept->mHeight != h) kept = std::make_unique<TArray>(TArray::Unfilled(w, h, kComplexArray));
  float* const a = kept->mData;
  const long step = x.mIsComplex ? 2 : 1;
  for (long i = 0; i < count; ++i) {
    a[2 * i] = x.mData[step * i];
    a[2 * i + 1] = 0;
  }
  TFftPlan::Transform(a, {w, h}, FftDirection::kForward);
  if (transfer.mIsComplex) {
    for (long i = 0; i < count; ++i) {
      const float re = a[2 * i], im = a[2 * i + 1];
      const float tr = transfer.mData[2 * i], ti = transfer.mData[2 * i + 1];
      a[2 * i] = re * tr - im * ti;
      a[2 * i + 1] = re * ti + im * tr;
    }
  } else {
    for (long i = 0; i < count; ++i) {
      a[2 * i] *= transfer.mData[i];
      a[2 * i + 1] *= transfer.mData[i];
    }
  }
  TFftPlan::Transform(a, {w, h}, FftDirection::kInverse);
  const float scale = static_cast<float>(1.0 / (static_cast<double>(w) * static_cast<double>(h)));
  for (long i = 0; i < count; ++i) out.mData[i] = a[2 * i] * scale;
  out.ResetStatistics();
}

void MWDCF(TMEMState& s) {
  TArray blurred = TArray::Unfilled(s.mWidth, s.mHeight, kRealArray);
  ApplyTransfer(s.mHidden, s.mTransfer, blurred);
  double total = 0;
  for (long i = 0; i < s.mEstimate.mCount; ++i) {
    const double value = double(s.mModel.mData[i]) * std::exp(std::fmin(-double(blurred.mData[i]), kExponentCap));
    s.mEstimate.mData[i] = static_cast<float>(value);
    total += s.mEstimate.mData[i];
  }
  if (s.mFlux > 0 && total > 0) {
    const double scale = double(s.mFlux) / total;
    for (long i = 0; i < s.mEstimate.mCount; ++i) s.mEstimate.mData[i] = static_cast<float>(s.mEstimate.mData[i] * scale);
  }
  s.mEstimate.ResetStatistics();
}

void MWDCGRAD(TMEMState& s) {
  s.mS2 = s.mS1;
  for (long i = 0; i < s.mGradient.mCount; ++i) s.mGradient.mData[i] = s.mPrediction.mData[i] - s.mData.mData[i];
  s.mGradient.ResetStatistics();
  const double length = s.mGradient.VectorLength();
  s.mS1 = static_cast<float>(length * length / double(s.mWidth * s.mHeight));
}

void MWDCDEL(long iteration, TMEMState& s) {
  float beta = 0;
  if (iteration == 1 || s.mConjugateSteps >= s.mRestartCount || s.mS2 == 0) {
    s.mConjugateSteps = 0;
  } else {
    ++s.mConjugateSteps;
    beta = s.mS1 / s.mS2;
    if (std::fabs(beta) > 1000) {
      s.mConjugateSteps = 0;
      beta = 0;
    }
  }
  for (long i = 0; i < s.mDirection.mCount; ++i)
    s.mDirection.mData[i] = s.mGradient.mData[i] + beta * s.mDirection.mData[i];
  s.mDirection.ResetStatistics();
}

float MWDCGDST(const TMEMState& s) {
  double sum = 0;
  for (long i = 0; i < s.mDirection.mCount; ++i)
    sum += double(s.mDirection.mData[i]) * (double(s.mPrediction.mData[i]) - double(s.mData.mData[i]));
  return static_cast<float>(-sum / double(s.mWidth * s.mHeight));
}

void MWDTAKST(const TArray& x, const TArray& y, TArray& out, float t) {
  for (long i = 0; i < out.mCount; ++i) out.mData[i] = x.mData[i] + t * y.mData[i];
  out.ResetStatistics();
}

double ComputeChiSquare(const TArray& data, const TArray& prediction) {
  double sum = 0;
  for (long i = 0; i < data.mCount; ++i) {
    const double d = double(data.mData[i]) - double(prediction.mData[i]);
    sum += d * d;
  }
  return sum;
}

MEMStepStatus MEMSingleIteration(long iteration, TMEMState& state) { return Iterate(iteration, state, false); }

MEMStepStatus MWDONEIT(long iteration, TMEMState& state) { return Iterate(iteration, state, true); }
