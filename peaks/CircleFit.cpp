/*
 * Fits a circle to points in single precision: two direct estimates can supply a start, and an
 * iterative refinement then improves it in place. Each public function first unpacks the array
 * into separate x and y lists, so the arithmetic does not depend on the array's layout. The
 * caller's x0, y0 and r0 carry the circle from estimate to refinement, and an estimate writes them
 * only when it succeeds.
 */
#include "peaks/CircleFit.h"

#include "app/UserMessages.h"
#include "numeric/TArray.h"
#include "app/StopRequests.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct TPoints {
  std::vector<float> x, y;
};

// A complex array interleaves real and imaginary parts, so stride 2 picks the real ones: with
// width 5, the y of point 1 is at (5 + 1) * 2 = 12. Fewer than two rows give empty lists.
TPoints PointsOf(const TArray& a) {
  TPoints p;
  if (a.mHeight < 2) return p;
  const long stride = a.mIsComplex ? 2 : 1;
  for (long i = 0; i < a.mWidth; ++i) {
    p.x.push_back(a.mData[i * stride]);
    p.y.push_back(a.mData[(a.mWidth + i) * stride]);
  }
  return p;
}

float MeanDistance(const TPoints& p, float x0, float y0) {
  float s = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) s += std::hypot(p.x[i] - x0, p.y[i] - y0);
  return p.x.empty() ? 0 : s / float(p.x.size());
}

}  // namespace

bool EstimateCircle1(const TArray& points, float& x0, float& y0, float& r0) {
  const TPoints p = PointsOf(points);
  const auto n = float(p.x.size());
  if (p.x.size() < 3) return false;
  float mx = 0, my = 0, mxx = 0, myy = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    mx += p.x[i], my += p.y[i], mxx += p.x[i] * p.x[i], myy += p.y[i] * p.y[i];
  }
  mx /= n, my /= n, mxx /= n, myy /= n;
  float Saa = 0, Sab = 0, Sac = 0, Sbb = 0, Sbc = 0;
  for (std::size_t i = 0; i < p.x.size(); ++i) {
    // Subtracting the mean equation removes the constant x0² + y0² − r0² and leaves A·x0 + B·y0 =
    // C for each point. The points (0,0), (2,0), (0,2) give the centre (1,1).
    const float A = 2 * (p.x[i] - mx), B = 2 * (p.y[i] - my), C = (p.x[i] * p.x[i] - mxx) + (p.y[i] * p.y[i] - myy);
    Saa += A * A, Sab += A * B, Sac += A * C, Sbb += B * B, Sbc += B * C;
  }
  const float d = Saa * Sbb - Sab * Sab;
  // Written as a negation so that a NaN determinant is refused too.
  if (!(std::fabs(d) > 0)) return false;
  x0 = (Sac * Sbb - Sab * Sbc) / d;
  y0 = (Saa * Sbc - Sab * Sac) / d;
  r0 = MeanDistance(p, x0, y0);
  return true;
}

bool EstimateCircle2(const TArray& points, float& x0, float& y0, float& r0) {
  const TPoints p = PointsOf(points);
  const std::size_t n = p.x.size();
  if (n < 3) return false;
  std::vector<float> m(n - 1), c(n - 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const float dy = p.y[i + 1] - p.y[i];
    // The bisector is y = m·x + c. For (1,0), (0,1), (−1,0) the lines are y = x and y = −x, which
    // cross at the centre (0,0).
    m[i] = -(p.x[i + 1] - p.x[i]) / dy;
    c[i] = ((p.y[i + 1] * p.y[i + 1] + p.x[i + 1] * p.x[i + 1] - p.y[i] * p.y[i] - p.x[i] * p.x[i]) / 2) / dy;
  }
  float sx = 0, sy = 0;
  long count = 0;
  for (std::size_t i = 0; i + 2 < n; ++i) {
    const float x = (c[i] - c[i + 1]) / (m[i + 1] - m[i]), y = m[i + 1] * x + c[i + 1];
    // Points with equal y or three in a line give no intersection.
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    sx += x, sy += y, ++count;
  }
  if (count == 0) return false;
  x0 = sx / float(count), y0 = sy / float(count);
  r0 = MeanDistance(p, x0, y0);
  return true;
}

TCircleFit FitCircle(const TArray& points, float& x0, float& y0, float& r0, long maxPasses, float gamma, bool report,
                     float tolerance, int estimator, std::stop_token runStop) {
  TCircleFit result;
  // A failed estimate leaves the circle passed in as the start.
  if (estimator == 1) EstimateCircle1(points, x0, y0, r0);
  if (estimator == 2) EstimateCircle2(points, x0, y0, r0);
  const TPoints p = PointsOf(points);
  const auto n = float(p.x.size());
  if (p.x.empty() || maxPasses < 1) return result;
  long pass = 1;
  float previous = 1e15f;
  for (;;) {
    float Saa = 0, Sab = 0, Sac = 0, Sbb = 0, Sbc = 0, Scc = 0, Saf = 0, Sbf = 0, Scf = 0, F = 0;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
      const float a = -2 * (p.x[i] - x0), b = -2 * (p.y[i] - y0), c = -2 * r0;
      const float f = (p.x[i] - x0) * (p.x[i] - x0) + (p.y[i] - y0) * (p.y[i] - y0) - r0 * r0;
      Saa += a * a, Sab += a * b, Sac += a * c, Sbb += b * b, Sbc += b * c, Scc += c * c;
      Saf += a * f, Sbf += b * f, Scf += c * f, F += f * f;
    }
    Saa /= n, Sab /= n, Sac /= n, Sbb /= n, Sbc /= n, Scc /= n, Saf /= n, Sbf /= n, Scf /= n;
    // The sums were all taken at the old circle, so updating x0 first does not disturb the steps
    // of y0 and r0.
    x0 -= gamma * ((Sbb * Scc - Sbc * Sbc) * Saf + (Sac * Sbc - Sab * Scc) * Sbf + (Sab * Sbc - Sbb * Sac) * Scf);
    y0 -= gamma * ((Sac * Sbc - Sab * Scc) * Saf + (Saa * Scc - Sac * Sac) * Sbf + (Sab * Sac - Saa * Sbc) * Scf);
    r0 -= gamma * ((Sab * Sbc - Sbb * Sac) * Saf + (Sab * Sac - Saa * Sbc) * Sbf + (Saa * Sbb - Sab * Sab) * Scf);
    result.residual = F;
    // Events run before the test, so a stop they request ends this same pass, with its step
    // already applied.
    ProcessEvents();
    if (runStop.stop_requested()) {
      result.aborted = true;
      break;
    }
    // F == 0 is tested first because F is the divisor. The huge initial value of previous keeps an
    // ordinary first pass from looking converged.
    if (F == 0 || std::fabs((F - previous) / F) < tolerance) break;
    if (++pass > maxPasses) break;
    previous = F;
  }
  result.passes = pass;
  if (report) {
    char text[64];
    std::snprintf(text, sizeof text, "Fitted Circle after %ld iterations\n", pass);
    Report(text);
  }
  return result;
}
