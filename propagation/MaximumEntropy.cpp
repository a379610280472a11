#include "propagation/MaximumEntropy.h"

#include "numeric/KeptWorkspaces.h"
#include "numeric/ParallelBlocks.h"
#include "numeric/TArray.h"
#include "numeric/TFftPlan.h"
#include "propagation/TMEMState.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The largest exponent an estimate pixel may take relative to its model value.
// The exponential is taken in single precision: the estimate is stored as float, and the last
// bits of its values are as free as the order of the sums.
constexpr double kExponentCap = 20.0;
constexpr float kExponentCapF = 20.0f;

// Pixels per block of the element-wise passes. The blocks are fixed, so sums formed per block and
// added in block order are the same for any number of threads.
constexpr long kBlock = 1L << 17;

// Runs pass(first, last) over the pixels block by block on all cores and returns the sum of what
// the blocks return, added in block order.
template <typename Pass>
double SumOverBlocks(long count, Pass pass) {
  std::vector<double> partial(static_cast<std::size_t>(numeric::BlockCount(count, kBlock)), 0.0);
  numeric::ForEachBlock(count, kBlock, [&](long block, long first, long last) {
    partial[static_cast<std::size_t>(block)] = pass(first, last);
  });
  double sum = 0;
  for (const double p : partial) sum += p;
  return sum;
}

template <typename Pass>
void OverBlocks(long count, Pass pass) {
  numeric::ForEachBlock(count, kBlock, [&](long, long first, long last) { pass(first, last); });
}

// One complex work array per thread, kept while the size stays: a run's many blurs then reuse
// memory already touched.
struct TKeptWorkArray {
  std::unique_ptr<TArray> array;
  long KeptBytes() const { return array ? 2 * long(sizeof(float)) * array->mCount : 0; }
};

numeric::TKeptLease<TKeptWorkArray> WorkArray(long w, long h) {
  numeric::TKeptLease<TKeptWorkArray> kept = numeric::KeptPerThread<TKeptWorkArray>();
  if (!kept->array || kept->array->mWidth != w || kept->array->mHeight != h) {
    kept->array.reset();
    kept->array = std::make_unique<TArray>(TArray::Unfilled(w, h, kComplexArray));
  }
  return kept;
}

// The blur of the image the work array holds as (value, 0) pairs: forward transform, product with
// the transfer, inverse transform. The real parts are then N·(B x) (the inverse is unscaled).
void BlurWorkArray(float* a, const TArray& transfer, long w, long h) {
  const long count = w * h;
  TFftPlan::Transform(a, {w, h}, FftDirection::kForward);
  const float* t = transfer.mData;
  if (transfer.mIsComplex) {
    OverBlocks(count, [&](long first, long last) {
      for (long i = first; i < last; ++i) {
        const float re = a[2 * i], im = a[2 * i + 1];
        const float tr = t[2 * i], ti = t[2 * i + 1];
        a[2 * i] = re * tr - im * ti;
        a[2 * i + 1] = re * ti + im * tr;
      }
    });
  } else {
    OverBlocks(count, [&](long first, long last) {
      for (long i = first; i < last; ++i) {
        a[2 * i] *= t[i];
        a[2 * i + 1] *= t[i];
      }
    });
  }
  TFftPlan::Transform(a, {w, h}, FftDirection::kInverse);
}

float InverseCount(long w, long h) { return static_cast<float>(1.0 / (static_cast<double>(w) * static_cast<double>(h))); }

// Fills the work array with the image's values as (value, 0) pairs.
numeric::TKeptLease<TKeptWorkArray> LoadWorkArray(const TArray& x) {
  numeric::TKeptLease<TKeptWorkArray> work = WorkArray(x.mWidth, x.mHeight);
  float* const a = work->array->mData;
  const long step = x.mIsComplex ? 2 : 1;
  const float* in = x.mData;
  OverBlocks(x.mCount, [&](long first, long last) {
    for (long i = first; i < last; ++i) {
      a[2 * i] = in[step * i];
      a[2 * i + 1] = 0;
    }
  });
  return work;
}

// out = B x.
void Blur(const TArray& x, const TArray& transfer, TArray& out) {
  const numeric::TKeptLease<TKeptWorkArray> work = LoadWorkArray(x);
  float* const a = work->array->mData;
  BlurWorkArray(a, transfer, x.mWidth, x.mHeight);
  const float scale = InverseCount(x.mWidth, x.mHeight);
  float* const o = out.mData;
  OverBlocks(x.mCount, [&](long first, long last) {
    for (long i = first; i < last; ++i) o[i] = a[2 * i] * scale;
  });
  out.ResetStatistics();
}

// β of the new direction, with the restarts (β = 0) and k_cg counted.
float ConjugateFactor(long iteration, TMEMState& s) {
  if (iteration == 1 || s.mConjugateSteps >= s.mRestartCount || s.mS2 == 0) {
    s.mConjugateSteps = 0;
    return 0;
  }
  ++s.mConjugateSteps;
  const float beta = s.mS1 / s.mS2;
  if (std::fabs(beta) > 1000) {
    s.mConjugateSteps = 0;
    return 0;
  }
  return beta;
}

// What the last pass of an evaluation also forms from the new prediction.
enum class TEvaluationTail { kSlope, kGradient };

// Moves h by step·q and makes the estimate and the prediction for the blurred hidden image
// B h₀ + c·B q (B h₀ the state's, kept from the start of the iteration), as the blur is linear:
// f = m·exp(min(−b, 20)) scaled to the flux, p = B f (+ 1 for the weak-phase object). With
// `move` that blur becomes the state's B h. The last pass also forms the slope along q (returned)
// or the gradient g = p − d with s1 (s2 ← s1). The scaling pass fills the work array for the
// prediction's blur.
float Evaluate(TMEMState& s, bool weakPhase, float step, float c, bool move, TEvaluationTail tail) {
  const long w = s.mWidth, h = s.mHeight, count = w * h;
  float* const f = s.mEstimate.mData;
  float* const hidden = s.mHidden.mData;
  float* const bh = s.mBlurredHidden.mData;
  const float* const q = s.mDirection.mData;
  const float* const bq = s.mBlurredDirection.mData;
  const float* const m = s.mModel.mData;
  const double total = SumOverBlocks(count, [&](long first, long last) {
    double sum = 0;
    for (long i = first; i < last; ++i) {
      if (step != 0) hidden[i] = hidden[i] + step * q[i];
      const float b = c == 0 ? bh[i] : bh[i] + c * bq[i];
      if (move) bh[i] = b;
      f[i] = static_cast<float>(double(m[i]) * double(std::exp(std::fmin(-b, kExponentCapF))));
      sum += f[i];
    }
    return sum;
  });
  s.mHidden.ResetStatistics();
  s.mBlurredHidden.ResetStatistics();
  const double factor = s.mFlux > 0 && total > 0 ? double(s.mFlux) / total : 1.0;
  const numeric::TKeptLease<TKeptWorkArray> work = WorkArray(w, h);
  float* const a = work->array->mData;
  OverBlocks(count, [&](long first, long last) {
    for (long i = first; i < last; ++i) {
      if (factor != 1.0) f[i] = static_cast<float>(f[i] * factor);
      a[2 * i] = f[i];
      a[2 * i + 1] = 0;
    }
  });
  s.mEstimate.ResetStatistics();
  BlurWorkArray(a, s.mTransfer, w, h);
  const float scale = InverseCount(w, h);
  float* const p = s.mPrediction.mData;
  float* const g = s.mGradient.mData;
  const float* const d = s.mData.mData;
  const float offset = weakPhase ? 1.0f : 0.0f;
  const double sum = SumOverBlocks(count, [&](long first, long last) {
    double part = 0;
    if (tail == TEvaluationTail::kSlope) {
      for (long i = first; i < last; ++i) {
        p[i] = a[2 * i] * scale + offset;
        part += double(q[i]) * (double(p[i]) - double(d[i]));
      }
    } else {
      for (long i = first; i < last; ++i) {
        p[i] = a[2 * i] * scale + offset;
        g[i] = p[i] - d[i];
        part += double(g[i]) * g[i];
      }
    }
    return part;
  });
  s.mPrediction.ResetStatistics();
  if (tail == TEvaluationTail::kSlope) return static_cast<float>(-sum / double(count));
  s.mS2 = s.mS1;
  s.mS1 = static_cast<float>(sum / double(count));
  s.mGradient.ResetStatistics();
  return 0;
}

// The new direction (MWDCDEL), its squared length and the slope along it at the current point,
// −Σ q g / N; the direction also goes into the work array for its blur.
void NewDirection(long iteration, TMEMState& s, double& squaredLength, float& slope) {
  const float beta = ConjugateFactor(iteration, s);
  float* const q = s.mDirection.mData;
  const float* const g = s.mGradient.mData;
  const numeric::TKeptLease<TKeptWorkArray> work = WorkArray(s.mWidth, s.mHeight);
  float* const a = work->array->mData;
  const long count = s.mDirection.mCount;
  std::vector<double> lengths(static_cast<std::size_t>(numeric::BlockCount(count, kBlock))), slopes(lengths.size());
  numeric::ForEachBlock(count, kBlock, [&](long block, long first, long last) {
    double length = 0, along = 0;
    for (long i = first; i < last; ++i) {
      q[i] = g[i] + beta * q[i];
      length += double(q[i]) * q[i];
      along += double(q[i]) * g[i];
      a[2 * i] = q[i];
      a[2 * i + 1] = 0;
    }
    lengths[static_cast<std::size_t>(block)] = length;
    slopes[static_cast<std::size_t>(block)] = along;
  });
  s.mDirection.ResetStatistics();
  double length = 0, along = 0;
  for (std::size_t b = 0; b < lengths.size(); ++b) length += lengths[b], along += slopes[b];
  squaredLength = length;
  slope = static_cast<float>(-along / double(count));
}

// One iteration. The blur is linear, so the hidden image's blur at the trial point and after the
// correction follows from B h at the start and B q: three blurs an iteration (B q, and B f twice)
// instead of four.
MEMStepStatus Iterate(long iteration, TMEMState& s, bool weakPhase) {
  const long n = s.mWidth * s.mHeight;
  if (iteration == 1) {
    Blur(s.mHidden, s.mTransfer, s.mBlurredHidden);
    Evaluate(s, weakPhase, 0, 0, false, TEvaluationTail::kGradient);
  }
  double squaredLength;
  float slope0;
  NewDirection(iteration, s, squaredLength, slope0);
  const float length = static_cast<float>(std::sqrt(squaredLength) / double(n));
  // A zero direction is a prediction that already equals the data: there is no line to search.
  if (!(length > 0) || !std::isfinite(length)) return MEMStepStatus::kNoProgress;
  float meanStep;
  if (iteration == 1) {
    s.mStepScale = s.mMaximumMeanStep / length;
    meanStep = length;
  } else {
    meanStep = s.mStepScale * length;
  }
  float trial = 1, limit = 10;
  if (meanStep > 0) {
    const float x = s.mMaximumMeanStep / meanStep;
    trial = std::fmin(1.0f, x);
    limit = x < 1 ? 1.0f : std::fmin(10.0f, x);
  }
  // B q from the direction the work array holds.
  {
    const numeric::TKeptLease<TKeptWorkArray> work = WorkArray(s.mWidth, s.mHeight);
    float* const a = work->array->mData;
    BlurWorkArray(a, s.mTransfer, s.mWidth, s.mHeight);
    const float scale = InverseCount(s.mWidth, s.mHeight);
    float* const bq = s.mBlurredDirection.mData;
    OverBlocks(n, [&](long first, long last) {
      for (long i = first; i < last; ++i) bq[i] = a[2 * i] * scale;
    });
    s.mBlurredDirection.ResetStatistics();
  }
  const float slope1 = Evaluate(s, weakPhase, trial * s.mStepScale, trial * s.mStepScale, false, TEvaluationTail::kSlope);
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
  // The correction makes the step from the start of the iteration t·λ·q in all.
  Evaluate(s, weakPhase, (t - trial) * s.mStepScale, t * s.mStepScale, true, TEvaluationTail::kGradient);
  s.mStepScale = static_cast<float>(double(s.mStepScale) * (double(t) + 3.0) * 0.25);
  return status;
}

}  // namespace

void ApplyTransfer(const TArray& x, const TArray& transfer, TArray& out) { Blur(x, transfer, out); }

void MWDCF(TMEMState& s) {
  Blur(s.mHidden, s.mTransfer, s.mBlurredHidden);
  const float* const b = s.mBlurredHidden.mData;
  const float* const m = s.mModel.mData;
  float* const f = s.mEstimate.mData;
  const double total = SumOverBlocks(s.mEstimate.mCount, [&](long first, long last) {
    double sum = 0;
    for (long i = first; i < last; ++i) {
      f[i] = static_cast<float>(double(m[i]) * std::exp(std::fmin(-double(b[i]), kExponentCap)));
      sum += f[i];
    }
    return sum;
  });
  if (s.mFlux > 0 && total > 0) {
    const double factor = double(s.mFlux) / total;
    OverBlocks(s.mEstimate.mCount, [&](long first, long last) {
      for (long i = first; i < last; ++i) f[i] = static_cast<float>(f[i] * factor);
    });
  }
  s.mEstimate.ResetStatistics();
}

void MWDCDEL(long iteration, TMEMState& s) {
  const float beta = ConjugateFactor(iteration, s);
  float* const q = s.mDirection.mData;
  const float* const g = s.mGradient.mData;
  OverBlocks(s.mDirection.mCount, [&](long first, long last) {
    for (long i = first; i < last; ++i) q[i] = g[i] + beta * q[i];
  });
  s.mDirection.ResetStatistics();
}

double ComputeChiSquare(const TArray& data, const TArray& prediction) {
  const float* const d = data.mData;
  const float* const p = prediction.mData;
  return SumOverBlocks(data.mCount, [&](long first, long last) {
    double sum = 0;
    for (long i = first; i < last; ++i) {
      const double e = double(d[i]) - double(p[i]);
      sum += e * e;
    }
    return sum;
  });
}

MEMStepStatus MEMSingleIteration(long iteration, TMEMState& state) { return Iterate(iteration, state, false); }

MEMStepStatus MWDONEIT(long iteration, TMEMState& state) { return Iterate(iteration, state, true); }
