/*
 * Computes what is drawn in the defocus plot: the damped transfer curve, the bars of the measured
 * profile and the focus that follows a dragged curve. CDefocusCurve splits the curve into terms
 * fixed by the microscope values, stored once for each sample, and a short evaluation in At that
 * brings in the focus. DefocusWindowCurve is that evaluation over all samples at the record's own
 * focus, so a change to At changes the drawn curve and any search that uses the class alike.
 */
#include "ctf/DefocusPlot.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ctf/CTFRecord.h"
#include "ctf/FocusSettings.h"
#include "numeric/ElectronConstants.h"

CDefocusCurve::CDefocusCurve(const CTFRecord& r, float qStep, long count) {
  // Returning early leaves mSamples empty, which is how Valid reports a record that cannot be
  // used.
  if (!(r.voltage > 0) || count <= 0) return;
  mSamples.resize(static_cast<std::size_t>(count));
  const float lambda = static_cast<float>(ElectronWavelength(r.voltage));
  const float pi = std::numbers::pi_v<float>;
  const float cs = 1e7f * r.csMm;
  const float alpha = 0.001f * r.divergenceMrad;
  // The two half widths need different divisors because the exponents differ: exp(−t²/2) falls to
  // one half at t = √(2 ln 2), exp(−ds²) at ds = √(ln 2).
  const auto halfSpread = static_cast<float>(r.focusSpread / std::sqrt(2.0 * std::log(2.0)));
  const auto halfAlpha = static_cast<float>(pi * alpha / std::sqrt(std::log(2.0)));
  for (long k = 0; k < count; ++k) {
    const float q = static_cast<float>(k) * qStep;
    const float q2 = q * q;
    TSample& sample = mSamples[static_cast<std::size_t>(k)];
    sample.phaseScale = pi * lambda * q2;
    sample.phaseCs = 0.5f * cs * lambda * lambda * q2;
    const float t = sample.phaseScale * halfSpread;
    const float dt = 0.5f * t * t;
    sample.temporal = dt >= 4 ? 0.0f : std::exp(-dt);
    sample.spatialScale = halfAlpha * q;
    sample.spatialCs = cs * lambda * lambda * q2;
  }
}

float CDefocusCurve::At(long k, float focus) const {
  const TSample& sample = mSamples[static_cast<std::size_t>(k)];
  // At reads the stored sample without checking k or Valid, so callers must do so. The phase
  // carries half of the Cs term that the divergence exponent carries whole.
  const float phase = sample.phaseScale * (sample.phaseCs + focus);
  const float ds = sample.spatialScale * (sample.spatialCs + focus);
  const float ds2 = ds * ds;
  // A vanished envelope makes the value (±0)² = 0 whatever the sine of a finite phase is.
  if ((ds2 >= 4 || (sample.temporal == 0 && !std::isnan(ds))) && std::isfinite(phase)) return 0.0f;
  const float es = ds2 >= 4 ? 0.0f : std::exp(-ds2);
  const float v = std::sin(phase) * sample.temporal * es;
  return v * v;
}

std::vector<float> DefocusWindowCurve(const CTFRecord& r, float qStep, long count) {
  const CDefocusCurve curve(r, qStep, count);
  std::vector<float> values;
  if (!curve.Valid()) return values;
  values.resize(static_cast<std::size_t>(count));
  for (long k = 0; k < count; ++k) values[static_cast<std::size_t>(k)] = curve.At(k, r.focus);
  return values;
}

std::vector<short> ProfileBarHeights(const std::vector<float>& profile, long count, int plotHeight) {
  count = std::min<long>(count, static_cast<long>(profile.size()));
  std::vector<short> heights(static_cast<std::size_t>(std::max(count, 0L)), 0);
  double low = 1e14, high = -1e14;
  for (long i = 0; i < count; ++i) {
    const double p = profile[static_cast<std::size_t>(i)];
    if (p > 1) low = std::min(low, p);
    high = std::max(high, p > 1 ? p : 0.0);
  }
  // Without a value above 1, low is still 1e14 and all bars stay at 0.
  if (low > high) return heights;  // nothing above 1
  const bool logarithmic = high - low > 15000;
  if (logarithmic) {
    low = std::log(low);
    high = std::log(high);
  }
  // Lowering the base, after any logarithm, keeps the smallest value visible. For values 10 and
  // 110 in a plot 100 high the base is 7.5 and the factor 80 / 102.5, so the bars are 1 and 80.
  low *= 0.75;
  if (!(high - low > 0)) return heights;
  const double factor = 0.8 * plotHeight / (high - low);
  for (long i = 0; i < count; ++i) {
    const double p = profile[static_cast<std::size_t>(i)];
    if (p <= 1) continue;
    const double v = ((logarithmic ? std::log(p) : p) - low) * factor;
    heights[static_cast<std::size_t>(i)] = static_cast<short>(std::clamp(v, 0.0, 32000.0));
  }
  return heights;
}

float CurveDragFocus(float focus0, float q0, float q, float cs, float lambda) {
  // At q ≤ 0 the division below would have no meaning.
  if (q == q0 || !(q > 0)) return focus0;
  const float q02 = q0 * q0, q2 = q * q;
  // Solves q² (½ Cs λ² q² + f) = q0² (½ Cs λ² q0² + focus0) for f. With Cs = 0, dragging from 0.1
  // to 0.2 turns −1000 Å into −250 Å.
  return focus0 * q02 / q2 + 0.5f * cs * lambda * lambda * (q02 * q02 / q2 - q2);
}
